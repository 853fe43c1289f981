import { useEffect, useState, type FormEvent } from "react";
import { apiSessao, type SituacaoRecuperacao } from "./api";
import { textoDoErro } from "./erros";
import { CampoRotulado, Mensagem } from "./widgets";
import { NUMERO_SUPORTE } from "./config";

export function TelaRecuperarSenha(props: { aoVoltar: (aviso?: string) => void }) {
  const [situacao, setSituacao] = useState<SituacaoRecuperacao | null>(null);
  const [erro, setErro] = useState<string | null>(null);
  const [enviadoPara, setEnviadoPara] = useState<string | null>(null);
  const [enviando, setEnviando] = useState(false);
  const [dono, setDono] = useState("");
  const [codigo, setCodigo] = useState("");
  const [senha, setSenha] = useState("");
  const [repetida, setRepetida] = useState("");
  const [conferindo, setConferindo] = useState(false);

  useEffect(() => {
    let vivo = true;
    apiSessao.recuperacao().then(
      (s) => {
        if (!vivo) return;
        setSituacao(s);
        setDono(s.donos?.[0]?.login ?? "");
      },
      (falha) => vivo && setErro(textoDoErro(falha, "Não foi possível conferir a recuperação de senha.")),
    );
    return () => { vivo = false; };
  }, []);

  async function pedirCodigo() {
    setEnviando(true);
    setErro(null);
    try {
      setEnviadoPara(await apiSessao.recuperarPedir());
    } catch (falha) {
      setErro(textoDoErro(falha, "Não foi possível mandar o código."));
    } finally {
      setEnviando(false);
    }
  }

  async function trocar(e: FormEvent) {
    e.preventDefault();
    if (senha !== repetida) return setErro("As duas senhas não são iguais.");
    setConferindo(true);
    setErro(null);
    try {
      await apiSessao.recuperarConfirmar(codigo, dono, senha);
      props.aoVoltar("Senha trocada. Entre com a senha nova.");
    } catch (falha) {
      setErro(textoDoErro(falha, "Não foi possível trocar a senha."));
    } finally {
      setConferindo(false);
    }
  }

  const donos = situacao?.donos ?? [];
  let corpo;
  if (!situacao) {
    corpo = erro ? null : <p className="nota">Conferindo…</p>;
  } else if (!situacao.disponivel) {
    corpo = <Mensagem tipo="info">{situacao.motivo}</Mensagem>;
  } else if (enviadoPara === null) {
    corpo = (
      <>
        <p>
          Vamos mandar um código de 6 números para o WhatsApp <strong>{situacao.celular}</strong>, o celular do dono
          cadastrado na conta deste programa.
        </p>
        <p className="nota">
          É funcionário e esqueceu a senha? Peça ao dono ou ao gerente: eles trocam a sua senha em Equipe e configurações.
        </p>
        <button type="button" className="botao-primario" disabled={enviando} onClick={pedirCodigo}>
          {enviando ? "Enviando…" : "Mandar o código no WhatsApp"}
        </button>
      </>
    );
  } else {
    const unico = donos.length === 1 ? donos[0] : null;
    corpo = (
      <form onSubmit={trocar} autoComplete="off" noValidate>
        <Mensagem tipo="ok">{`Código enviado para ${enviadoPara}. Ele vale por alguns minutos.`}</Mensagem>
        {donos.length > 1 ? (
          <CampoRotulado id="rec-dono" rotulo="Usuário do dono">
            <select id="rec-dono" className="entrada" value={dono} onChange={(e) => setDono(e.target.value)}>
              {donos.map((d) => <option key={d.login} value={d.login}>{`${d.nome} (${d.login})`}</option>)}
            </select>
          </CampoRotulado>
        ) : unico ? (
          <p>Usuário do dono: <strong>{unico.login}</strong> ({unico.nome})</p>
        ) : null}
        <CampoRotulado id="rec-codigo" rotulo="Código do WhatsApp">
          <input id="rec-codigo" className="entrada" autoFocus inputMode="numeric" maxLength={6} autoComplete="off"
            value={codigo} onChange={(e) => setCodigo(e.target.value.replace(/\D/g, "").slice(0, 6))} />
        </CampoRotulado>
        <CampoRotulado id="rec-senha" rotulo="Senha nova" dica="Pelo menos 6 caracteres.">
          <input id="rec-senha" type="password" className="entrada" autoComplete="new-password"
            value={senha} onChange={(e) => setSenha(e.target.value)} />
        </CampoRotulado>
        <CampoRotulado id="rec-repetida" rotulo="Repita a senha nova">
          <input id="rec-repetida" type="password" className="entrada" autoComplete="new-password"
            value={repetida} onChange={(e) => setRepetida(e.target.value)} />
        </CampoRotulado>
        <button type="submit" className="botao-primario" disabled={conferindo || codigo.length !== 6 || senha === ""}>
          {conferindo ? "Conferindo…" : "Trocar a senha"}
        </button>
        <div className="linha">
          <button type="button" className="botao-link" disabled={enviando} onClick={pedirCodigo}>
            Não chegou? Mandar outro código
          </button>
        </div>
      </form>
    );
  }

  return (
    <div className="cartao entrada-cartao">
      <h2>Recuperar a senha do dono</h2>
      <p className="nota">Com um código no WhatsApp da conta.</p>
      {corpo}
      {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
      <p className="nota linha">
        {`Trocou de celular ou não tem mais acesso ao WhatsApp? Fale com o suporte da Pellmar: ${NUMERO_SUPORTE}. A PM nunca pede o código que chega no seu WhatsApp.`}
      </p>
      <button type="button" className="botao-link" onClick={() => props.aoVoltar()}>Voltar para a entrada</button>
    </div>
  );
}
