// "Rede da loja": this computer's role in the store's local network. A
// standalone computer becomes the server or pairs as a station; the server
// hands out pairing codes and looks after its stations; a station watches
// its link to the server. Every button is one network command, and the
// status each command answers is what the section draws.
import { useEffect, useRef, useState, type FormEvent } from "react";
import {
  apiRede, apiSessao,
  type EstacaoPareada, type LojaEncontrada, type Sessao, type SituacaoFirewall, type SituacaoRede,
} from "../../shell/api";
import { noAplicativo } from "../../shell/ponte";
import { CampoRotulado, Pilula } from "../../shell/widgets";
import { estacaoLigada, recarregarPagina, soDigitos, tempoDesde, validadeCodigo } from "./regras_rede";
import { LinhaMensagem, Secao, useMensagem } from "./secao";

const ATUALIZAR_MS = 5000;
const RECARREGAR_MS = 3000;

export function SecaoRede(props: { aoSessaoPerdida: () => void }) {
  const { aoSessaoPerdida } = props;
  const [sessao, setSessao] = useState<Sessao | null>(null);
  const [situacao, setSituacao] = useState<SituacaoRede | null>(null);
  const { mensagem, setMensagem, falhou } = useMensagem(aoSessaoPerdida);
  const [ocupado, setOcupado] = useState(false);
  const [porta, setPorta] = useState("47800");
  const [endereco, setEndereco] = useState("");
  const [codigo, setCodigo] = useState("");
  const [removendo, setRemovendo] = useState<string | null>(null);
  const [agora, setAgora] = useState(() => Date.now());
  const [encontrados, setEncontrados] = useState<LojaEncontrada[] | null>(null);
  const [procurando, setProcurando] = useState(false);
  const [firewall, setFirewall] = useState<SituacaoFirewall | null>(null);
  // Answers that arrive after the section went away are dropped.
  const vivo = useRef(true);
  // Grows with every status a button's command answers: a refresh asked
  // before it would otherwise bring back the older picture.
  const geracao = useRef(0);

  useEffect(() => {
    vivo.current = true;
    return () => { vivo.current = false; };
  }, []);

  useEffect(() => {
    apiSessao.situacao().then((s) => {
      if (!vivo.current || !s) return;
      setSessao(s);
      if (s.perfil !== "gerente" && s.perfil !== "dono") return;
      apiRede.situacao().then((r) => { if (vivo.current) setSituacao(r); }, (f) => { if (vivo.current) falhou(f); });
    }, () => {});
  }, [falhou]);

  const papel = situacao?.papel;
  useEffect(() => {
    if (papel !== "servidor" && papel !== "caixa") return;
    const relogio = setInterval(() => {
      const pedida = geracao.current;
      setAgora(Date.now());
      apiRede.situacao().then((r) => {
        if (vivo.current && geracao.current === pedida) setSituacao(r);
      }, () => {});
    }, ATUALIZAR_MS);
    return () => clearInterval(relogio);
  }, [papel]);

  const ehServidor = papel === "servidor";
  useEffect(() => {
    if (!ehServidor) return;
    apiRede.firewall().then((f) => { if (vivo.current) setFirewall(f); }, () => {});
  }, [ehServidor]);

  if (!sessao || !situacao || (sessao.perfil !== "gerente" && sessao.perfil !== "dono")) return null;

  // A button's command: busy meanwhile, its answer kept, its success text shown.
  async function executar<T>(acao: () => Promise<T>, guardar: (r: T) => void, sucesso?: string): Promise<boolean> {
    setOcupado(true);
    setMensagem(null);
    try {
      const r = await acao();
      if (!vivo.current) return false;
      guardar(r);
      if (sucesso) setMensagem({ tipo: "ok", texto: sucesso });
      return true;
    } catch (falha) {
      if (vivo.current) falhou(falha);
      return false;
    } finally {
      if (vivo.current) setOcupado(false);
    }
  }
  const mostrar = (r: SituacaoRede) => {
    geracao.current += 1;
    setSituacao(r);
    setAgora(Date.now());
  };
  const rede = (acao: () => Promise<SituacaoRede>, sucesso?: string) => executar(acao, mostrar, sucesso);

  async function procurar() {
    setMensagem(null);
    setProcurando(true);
    try {
      const lista = await apiRede.procurar();
      if (vivo.current) setEncontrados(lista);
    } catch (falha) {
      if (vivo.current) falhou(falha);
    } finally {
      if (vivo.current) setProcurando(false);
    }
  }

  const podeParear = !ocupado && codigo.length === 6 && endereco.trim() !== "";
  async function parear(e: FormEvent) {
    e.preventDefault();
    if (!podeParear) return;
    const ok = await rede(() => apiRede.parear(endereco, codigo),
      "Estação pareada com o servidor. O programa vai recarregar: entre com um usuário do servidor.");
    if (!ok) return;
    setCodigo("");
    if (noAplicativo()) setTimeout(recarregarPagina, RECARREGAR_MS);
  }

  function ligar(e: FormEvent) {
    e.preventDefault();
    rede(() => apiRede.virarServidor(porta === "" ? 0 : Number(porta)), "Servidor da loja ligado.");
  }

  function remover(estacao: EstacaoPareada) {
    rede(() => apiRede.removerEstacao(estacao.id), `${estacao.nome} removido.`).then(() => {
      if (vivo.current) setRemovendo(null);
    });
  }

  return (
    <Secao titulo="Rede da loja">
      <p className="nota">
        Um computador fica como servidor da loja e as estações se ligam a ele com um código. A ligação é cifrada e só
        estações pareadas entram.
      </p>
      <LinhaMensagem mensagem={mensagem} />
      {situacao.papel === "sozinho" ? (
        <div className="rede-cartoes">
          <div className="rede-cartao">
            <h3>Este computador é o servidor da loja</h3>
            <p className="nota">
              Use um computador que fica sempre ligado (normalmente o da gerência). Se ele tiver firewall ligado, o Balcora
              mostra como liberar a porta da loja (com a senha de administrador do computador).
            </p>
            <form className="rede-porta" onSubmit={ligar} noValidate>
              <CampoRotulado id="rede-porta" rotulo="Porta">
                <input id="rede-porta" className="entrada" inputMode="numeric" value={porta}
                  onChange={(e) => setPorta(soDigitos(e.target.value, 5))} />
              </CampoRotulado>
              <button type="submit" className="botao-primario" disabled={ocupado}>Ligar servidor</button>
            </form>
          </div>
          <div className="rede-cartao">
            <h3>Ligar esta estação ao servidor</h3>
            <p className="nota">
              Só um computador novo (sem dados cadastrados) vira estação: ele passa a usar os dados e usuários do
              servidor. No servidor, gere o código; aqui, digite o endereço que aparece lá e o código.
            </p>
            <button type="button" className="botao-secundario" disabled={ocupado || procurando} onClick={procurar}>
              {procurando ? "Procurando…" : "Procurar servidor na rede"}
            </button>
            <ServidoresEncontrados encontrados={encontrados} endereco={endereco} aoEscolher={setEndereco} />
            <form className="rede-parear" onSubmit={parear} autoComplete="off" noValidate>
              <CampoRotulado id="rede-endereco" rotulo="Endereço do servidor">
                <input id="rede-endereco" className="entrada" placeholder="ex.: 192.168.0.10" autoComplete="off"
                  spellCheck={false} value={endereco} onChange={(e) => setEndereco(e.target.value)} />
              </CampoRotulado>
              <CampoRotulado id="rede-codigo" rotulo="Código de pareamento">
                <input id="rede-codigo" className="entrada" inputMode="numeric" placeholder="6 números"
                  autoComplete="off" value={codigo} onChange={(e) => setCodigo(soDigitos(e.target.value, 6))} />
              </CampoRotulado>
              <button type="submit" className="botao-primario" disabled={!podeParear}>Parear</button>
            </form>
          </div>
        </div>
      ) : situacao.papel === "servidor" ? (
        <PainelServidor situacao={situacao} firewall={firewall} agora={agora} ocupado={ocupado} removendo={removendo}
          aoGerarCodigo={() => rede(apiRede.gerarCodigo)}
          aoLiberarFirewall={() => executar(apiRede.liberarFirewall, setFirewall, "Firewall liberado para o servidor da loja.")}
          aoPedirRemocao={setRemovendo} aoRemover={remover}
          aoDesligar={() => rede(apiRede.sozinho, "Servidor desligado.")} />
      ) : situacao.servidor ? (
        <PainelEstacao situacao={situacao} agora={agora} ocupado={ocupado}
          aoSincronizar={() => rede(apiRede.sincronizar)}
          aoDesligar={() => rede(apiRede.sozinho, "Esta estação saiu da rede.")} />
      ) : null}
    </Secao>
  );
}

function ServidoresEncontrados(props: {
  encontrados: LojaEncontrada[] | null;
  endereco: string;
  aoEscolher: (endereco: string) => void;
}) {
  const lista = props.encontrados;
  if (lista === null) return null;
  if (lista.length === 0) {
    return (
      <p className="nota">Nenhum servidor encontrado. Confira se ele está ligado e digite o endereço que aparece nele.</p>
    );
  }
  return (
    <div className="rede-encontrados">
      <div className="campo-rotulo" id="rede-encontrados">Servidores encontrados</div>
      <ul aria-labelledby="rede-encontrados">
        {lista.map((s) => {
          const escolhido = s.endereco === props.endereco;
          return (
            <li key={`${s.computador}|${s.endereco}`}>
              <button type="button" className={escolhido ? "rede-encontrado escolhido" : "rede-encontrado"}
                aria-pressed={escolhido} onClick={() => props.aoEscolher(s.endereco)}>
                <span><b>{s.loja || "Servidor da loja"}</b>{` · ${s.computador} · ${s.endereco}`}</span>
                {s.versao !== 1 ? (
                  <span className="aviso-texto">Versão diferente: atualize os dois computadores.</span>
                ) : null}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function PainelServidor(props: {
  situacao: SituacaoRede;
  firewall: SituacaoFirewall | null;
  agora: number;
  ocupado: boolean;
  removendo: string | null;
  aoGerarCodigo: () => void;
  aoLiberarFirewall: () => void;
  aoPedirRemocao: (id: string | null) => void;
  aoRemover: (estacao: EstacaoPareada) => void;
  aoDesligar: () => void;
}) {
  const { situacao: s, firewall, ocupado } = props;
  const ativas = s.estacoes.filter((e) => e.removidaEm === null).length;
  return (
    <>
      <div className="rede-faixa">
        <div>
          <div className="rede-faixa-titulo">Servidor da loja ligado</div>
          <div>
            {"Endereço para as estações: "}
            <b>{s.enderecoLocal ?? `IP deste computador, porta ${s.porta}`}</b>
            {s.minhaImpressao ? ` · chave ${s.minhaImpressao}` : ""}
          </div>
        </div>
        <button type="button" className="botao-primario" disabled={ocupado} onClick={props.aoGerarCodigo}>
          Gerar código de pareamento
        </button>
      </div>
      <p className="nota">
        O servidor liga sozinho quando você entra neste computador. Ao fechar a janela, ele continua funcionando no ícone ao lado do relógio
        (para desligar de vez: clique com o botão direito no ícone › Sair).
      </p>
      {firewall?.perfilRede === "pública" ? (
        <p className="rede-alerta">
          A rede deste computador está marcada como <b>Pública</b>: as estações não conseguem se ligar. Nas configurações
          de rede do computador, marque a rede da loja como <b>Privada</b> (ou confiável).
        </p>
      ) : null}
      {firewall === null ? null : firewall.regra ? (
        <p className="nota">Firewall: a porta do servidor da loja está liberada.</p>
      ) : (
        <div className="rede-alerta rede-alerta-acao">
          <span>
            Falta liberar a porta do servidor da loja no firewall deste computador. O sistema vai pedir a senha de
            administrador uma vez.
          </span>
          <button type="button" className="botao-secundario" disabled={ocupado} onClick={props.aoLiberarFirewall}>
            Liberar no firewall
          </button>
        </div>
      )}
      {s.codigo ? (
        <div className="rede-codigo" role="group" aria-label="Código de pareamento">
          <div className="rede-codigo-digitos">{s.codigo.codigo}</div>
          <p>
            {`Digite este código na estação. Vale por ${validadeCodigo(s.codigo.segundos)} e para uma estação só (${s.codigo.tentativas} tentativas).`}
          </p>
        </div>
      ) : null}
      <h3 className="rede-titulo-estacoes">{`Estações pareadas (${ativas})`}</h3>
      {s.estacoes.length === 0 ? (
        <p className="nota">Nenhuma estação pareada ainda.</p>
      ) : (
        <ul className="lista-usuarios rede-estacoes" aria-label="Estações pareadas">
          {s.estacoes.map((e) => (
            <LinhaEstacao key={e.id} estacao={e} agora={props.agora} ocupado={ocupado}
              confirmando={props.removendo === e.id} aoPedirRemocao={props.aoPedirRemocao} aoRemover={props.aoRemover} />
          ))}
        </ul>
      )}
      <div className="rede-botoes">
        <button type="button" className="botao-secundario" disabled={ocupado || ativas > 0} onClick={props.aoDesligar}>
          Desligar servidor
        </button>
        {ativas > 0 ? <span className="nota">Remova as estações antes</span> : null}
      </div>
    </>
  );
}

function LinhaEstacao(props: {
  estacao: EstacaoPareada;
  agora: number;
  ocupado: boolean;
  confirmando: boolean;
  aoPedirRemocao: (id: string | null) => void;
  aoRemover: (estacao: EstacaoPareada) => void;
}) {
  const e = props.estacao;
  const removida = e.removidaEm !== null;
  const ligada = estacaoLigada(e, props.agora);
  return (
    <li className={removida ? "usuario inativo" : "usuario"}>
      <div className="rede-estacao">
        <IconeLigacao ligada={ligada} />
        <div className="usuario-dados">
          <div className="usuario-nome">
            {e.nome}
            {removida ? <Pilula tom="neutro">removido</Pilula>
              : <Pilula tom={ligada ? "ok" : "aviso"}>{ligada ? "ligado" : "sem contato"}</Pilula>}
          </div>
          <div className="nota">
            {`${e.ultimoIp ?? "sem IP"} · chave ${e.impressao} · último contato ${tempoDesde(e.ultimoContato, props.agora)}`}
          </div>
        </div>
      </div>
      {removida ? null : props.confirmando ? (
        <div className="usuario-botoes rede-confirmar">
          <span>{`Remover ${e.nome}? Ele não entra mais até parear de novo.`}</span>
          <button type="button" className="botao-secundario rede-remover" disabled={props.ocupado}
            onClick={() => props.aoRemover(e)}>Remover</button>
          <button type="button" className="botao-secundario" onClick={() => props.aoPedirRemocao(null)}>Voltar</button>
        </div>
      ) : (
        <div className="usuario-botoes">
          <button type="button" className="botao-secundario" aria-label={`Remover ${e.nome}`} disabled={props.ocupado}
            onClick={() => props.aoPedirRemocao(e.id)}>Remover</button>
        </div>
      )}
    </li>
  );
}

// A screen with a link wave when the station talks to the server, crossed out when it does not.
function IconeLigacao(props: { ligada: boolean }) {
  return (
    <svg className={props.ligada ? "rede-icone ligada" : "rede-icone"} width="20" height="20" viewBox="0 0 16 16"
      aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round"
      strokeLinejoin="round">
      <path d={props.ligada ? "M2 3h12v8H2zM6 14h4M8 11v3M6 7a3 3 0 0 1 4 0M7.3 8.6a1 1 0 0 1 1.4 0"
        : "M2 3h12v8H2zM6 14h4M8 11v3M1.5 1.5l13 13"} />
    </svg>
  );
}

function PainelEstacao(props: {
  situacao: SituacaoRede;
  agora: number;
  ocupado: boolean;
  aoSincronizar: () => void;
  aoDesligar: () => void;
}) {
  const s = props.situacao.servidor!;
  return (
    <>
      <div className={s.conectado ? "rede-estado ligado" : "rede-estado sem-ligacao"}>
        <div className="rede-estado-titulo">{s.conectado ? `Ligado ao servidor ${s.nome}` : "Sem ligação com o servidor"}</div>
        <div>{`${s.endereco} · chave do servidor ${s.impressao}`}</div>
        {s.conectado ? null : (
          <>
            {s.aviso ? <div>{s.aviso}</div> : null}
            <div>A estação continua mostrando os dados; o que ficar pendente vai quando a ligação voltar.</div>
          </>
        )}
        <div>
          {`${s.pendentes === 0 ? "Tudo enviado ao servidor" : `${s.pendentes} registro(s) esperando envio`}`
            + ` · última sincronização ${tempoDesde(s.ultimaSinc, props.agora)}`}
        </div>
      </div>
      <p className="nota">
        Os dados de trabalho da loja ficam no servidor e são alterados lá. Esta estação recebe do servidor o nome da loja
        e os usuários.
      </p>
      <div className="rede-botoes">
        <button type="button" className="botao-secundario" disabled={props.ocupado} onClick={props.aoSincronizar}>
          Sincronizar agora
        </button>
        <button type="button" className="botao-secundario" disabled={props.ocupado} onClick={props.aoDesligar}>
          Desligar da rede
        </button>
      </div>
    </>
  );
}
