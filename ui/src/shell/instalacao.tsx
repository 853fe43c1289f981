import { useState, type FormEvent } from "react";
import { apiLoja, apiSessao, type Loja, type Sessao } from "./api";
import { juntarEspacos, validarNomeLoja } from "./ajudantes";
import { textoDoErro } from "./erros";
import { CampoRotulado, Coroa, Mensagem } from "./widgets";
import { NUMERO_SUPORTE, FABRICANTE } from "./config";
import { DialogoRestaurarNuvem } from "../telas/restaurar_nuvem";

const PASSOS = ["Dados da loja", "Usuário do dono", "Equipe e permissões", "Estações da rede", "Backup na nuvem"];

function PainelPassos(props: { passo: 1 | 2 }) {
  return (
    <aside className="instalacao-lado nao-imprimir">
      <div className="instalacao-marca"><Coroa tamanho={26} /> Balcora</div>
      <div>Instalação no computador servidor da loja</div>
      <ol className="passos">
        {PASSOS.map((nome, i) => {
          const n = i + 1;
          const feito = n < props.passo;
          return (
            <li key={nome} className={`passo${feito ? " feito" : ""}`} aria-current={n === props.passo ? "step" : undefined}>
              <span className="passo-num">{feito ? "✓" : `${n}.`}</span>
              <span>
                {nome}
                {n > 2 ? <small>depois, em Configurações</small> : null}
              </span>
            </li>
          );
        })}
      </ol>
      <div className="instalacao-rodape">
        Dúvidas na instalação? Fale com a {FABRICANTE} · WhatsApp {NUMERO_SUPORTE}
      </div>
    </aside>
  );
}

function PassoLoja(props: { aoSalvarLoja: (loja: Loja) => void }) {
  const [nome, setNome] = useState("");
  const [erro, setErro] = useState<string | null>(null);
  const [salvando, setSalvando] = useState(false);
  const [restaurar, setRestaurar] = useState(false);

  async function enviar(e: FormEvent) {
    e.preventDefault();
    const problema = validarNomeLoja(nome);
    if (problema) {
      setErro(problema);
      return;
    }
    setSalvando(true);
    try {
      props.aoSalvarLoja(await apiLoja.configurarNomeLoja(nome));
    } catch (falha) {
      setErro(textoDoErro(falha, "Não foi possível salvar. Tente de novo."));
    } finally {
      setSalvando(false);
    }
  }

  const previa = juntarEspacos(nome) || "Nome da sua loja";
  return (
    <div className="instalacao-corpo">
      <form className="instalacao-form" onSubmit={enviar} noValidate>
        <div className="legenda">Passo 1 de 2</div>
        <h1>Como sua loja se chama?</h1>
        <p className="nota">
          É o nome fantasia. Ele aparece em destaque em todas as telas, no título da janela, nos relatórios e nas
          mensagens aos clientes.
        </p>
        <CampoRotulado
          id="nome-loja"
          rotulo="Nome fantasia da loja"
          dica={erro ? <span className="erro" role="alert">{erro}</span> : "Até 40 caracteres. Pode ser diferente da razão social."}
        >
          <input
            id="nome-loja"
            className="entrada"
            autoFocus
            maxLength={60}
            value={nome}
            onChange={(e) => { setNome(e.target.value); setErro(null); }}
          />
        </CampoRotulado>
        <p className="nota">
          Depois da instalação, só o dono ou o gerente pode trocar o nome, em Configurações. A troca vale para todas as
          estações na hora.
        </p>
        <div className="caixa-destaque">
          <strong>Trocou de computador?</strong>
          {" Se a loja já usava o Balcora com backup na nuvem, recupere todos os dados aqui."}
          <div style={{ marginTop: 10 }}>
            <button type="button" className="botao-secundario" onClick={() => setRestaurar(true)}>
              Restaurar meus dados da nuvem
            </button>
          </div>
        </div>
        <button type="submit" className="botao-primario" disabled={salvando}>
          {salvando ? "Salvando…" : "Continuar"}
        </button>
      </form>
      <div className="instalacao-previa" aria-label="Prévia: como vai aparecer">
        <h3>Prévia: como vai aparecer</h3>
        <div className="previa-menu">
          <div className="logo-nome">{previa}</div>
          <div className="logo-marca"><Coroa /> Balcora</div>
        </div>
        <div className="legenda">Menu e topo de todas as telas</div>
        <div className="previa-relatorio">
          <strong>{previa}</strong>
          <div>Relatório de exemplo</div>
          <div className="legenda" style={{ marginTop: 24 }}>Relatório gerado pelo Balcora · Pellmar</div>
        </div>
      </div>
      {restaurar ? <DialogoRestaurarNuvem aoFechar={() => setRestaurar(false)} /> : null}
    </div>
  );
}

function PassoDono(props: { aoCriarDono: (sessao: Sessao) => void }) {
  const [nome, setNome] = useState("");
  const [login, setLogin] = useState("");
  const [senha, setSenha] = useState("");
  const [repetida, setRepetida] = useState("");
  const [erro, setErro] = useState<string | null>(null);
  const [criando, setCriando] = useState(false);
  const mudar = (f: (v: string) => void) => (e: { target: { value: string } }) => { f(e.target.value); setErro(null); };

  async function enviar(e: FormEvent) {
    e.preventDefault();
    if (senha.length < 6) return setErro("A senha do dono precisa ter pelo menos 6 caracteres.");
    if (senha !== repetida) return setErro("As duas senhas não são iguais.");
    setCriando(true);
    try {
      props.aoCriarDono(await apiSessao.criarDono(nome, login, senha));
    } catch (falha) {
      setErro(textoDoErro(falha, "Não foi possível criar o usuário."));
    } finally {
      setCriando(false);
    }
  }

  return (
    <div className="instalacao-corpo">
      <form className="instalacao-form" onSubmit={enviar} noValidate autoComplete="off">
        <div className="legenda">Passo 2 de 2</div>
        <h1>Crie o usuário do dono</h1>
        <p className="nota">
          É o primeiro usuário da loja, com acesso a tudo. Com ele você cadastra gerentes, supervisores e operadores.
        </p>
        <CampoRotulado id="dono-nome" rotulo="Nome do dono">
          <input id="dono-nome" className="entrada" autoFocus autoComplete="off" value={nome} onChange={mudar(setNome)} />
        </CampoRotulado>
        <CampoRotulado id="dono-login" rotulo="Usuário (para entrar no sistema)">
          <input id="dono-login" className="entrada" autoComplete="off" autoCapitalize="off" spellCheck={false}
            value={login} onChange={mudar(setLogin)} />
        </CampoRotulado>
        <div className="lado-a-lado">
          <CampoRotulado id="dono-senha" rotulo="Senha (mínimo 6 caracteres)">
            <input id="dono-senha" type="password" className="entrada" autoComplete="new-password" value={senha} onChange={mudar(setSenha)} />
          </CampoRotulado>
          <CampoRotulado id="dono-repetida" rotulo="Repita a senha">
            <input id="dono-repetida" type="password" className="entrada" autoComplete="new-password" value={repetida} onChange={mudar(setRepetida)} />
          </CampoRotulado>
        </div>
        <p className="nota">Guarde essa senha em lugar seguro. A Pellmar nunca pede sua senha por telefone ou WhatsApp.</p>
        {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
        <button type="submit" className="botao-primario" disabled={criando}>Criar e entrar</button>
      </form>
    </div>
  );
}

export function TelaInstalacao(props: {
  passo: 1 | 2;
  aoSalvarLoja: (loja: Loja) => void;
  aoCriarDono: (sessao: Sessao) => void;
}) {
  return (
    <div className="instalacao">
      <PainelPassos passo={props.passo} />
      {props.passo === 1 ? <PassoLoja aoSalvarLoja={props.aoSalvarLoja} /> : <PassoDono aoCriarDono={props.aoCriarDono} />}
    </div>
  );
}
