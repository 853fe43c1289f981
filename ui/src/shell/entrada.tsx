import { useState, type FormEvent } from "react";
import { apiSessao, type Sessao } from "./api";
import { textoDoErro } from "./erros";
import { CampoRotulado, Coroa, Mensagem } from "./widgets";
import { DEMO_GERENTE, DEMO_SUPERVISOR, FABRICANTE, NUMERO_SUPORTE } from "./config";
import { TelaRecuperarSenha } from "./recuperar";

export function TelaEntrada(props: { nomeLoja: string; demonstracao: boolean; aoEntrar: (s: Sessao) => void }) {
  const [login, setLogin] = useState("");
  const [senha, setSenha] = useState("");
  const [erro, setErro] = useState<string | null>(null);
  const [aviso, setAviso] = useState<string | null>(null);
  const [entrando, setEntrando] = useState(false);
  const [recuperando, setRecuperando] = useState(false);

  async function enviar(e: FormEvent) {
    e.preventDefault();
    setEntrando(true);
    try {
      const sessao = await apiSessao.entrar(login, senha);
      props.aoEntrar(sessao);
    } catch (falha) {
      setSenha("");
      setErro(textoDoErro(falha, "Não foi possível entrar."));
    } finally {
      setEntrando(false);
    }
  }

  return (
    <div className="entrada-tela">
      <header className="entrada-topo">
        <div className="nome">{props.nomeLoja}</div>
        <div className="logo-marca"><Coroa /> Balcora</div>
      </header>
      <main className="entrada-meio">
        {recuperando ? (
          <TelaRecuperarSenha
            aoVoltar={(novoAviso) => {
              setRecuperando(false);
              setErro(null);
              setAviso(novoAviso ?? null);
            }}
          />
        ) : (
          <form className="cartao entrada-cartao" onSubmit={enviar} autoComplete="off" noValidate>
            <h2>Entrar</h2>
            <p className="nota">Use o seu usuário e senha da equipe.</p>
            <CampoRotulado id="login" rotulo="Usuário">
              <input id="login" className="entrada" autoFocus autoComplete="off" autoCapitalize="off" spellCheck={false}
                value={login} onChange={(e) => setLogin(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="senha" rotulo="Senha">
              <input id="senha" type="password" className="entrada" autoComplete="off"
                value={senha} onChange={(e) => setSenha(e.target.value)} />
            </CampoRotulado>
            {aviso ? <Mensagem tipo="ok">{aviso}</Mensagem> : null}
            {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
            <button type="submit" className="botao-primario" disabled={entrando}>Entrar</button>
            <div className="linha">
              <button type="button" className="botao-link" onClick={() => setRecuperando(true)}>
                Esqueci minha senha
              </button>
            </div>
            <p className="nota linha">
              Ao sair do computador, clique em Sair.
              {props.demonstracao
                ? ` Demonstração: gerente ${DEMO_GERENTE.login} / ${DEMO_GERENTE.senha}; supervisor ${DEMO_SUPERVISOR.login} / ${DEMO_SUPERVISOR.senha}.`
                : null}
            </p>
          </form>
        )}
      </main>
      <footer className="entrada-rodape">
        Balcora · Desenvolvido por {FABRICANTE} · Suporte: {NUMERO_SUPORTE}
      </footer>
    </div>
  );
}
