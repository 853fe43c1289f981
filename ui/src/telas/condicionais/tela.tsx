// The consignment screen: loans of pieces a customer takes home to try. A new
// loan is registered with its pieces and period; an open one records what came
// back and hands what the customer kept over to the till.
import { useCallback, useEffect, useState } from "react";
import {
  apiCondicionais, type ClienteDaLista, type CondicionalDaLista, type CondicionalLido,
} from "../../shell/api";
import { formatarDinheiro, textoData } from "../../shell/ajudantes";
import { CampoRotulado, Mensagem, Pilula } from "../../shell/widgets";
import type { LinhaDoCaixa } from "../caixa/regras_caixa";
import { LeitorPecas } from "../caixa/leitor_pecas";
import { EscolhaCliente } from "../caixa/escolha_cliente";
import { ficouComCliente, lerPrazo, lerVoltou } from "./regras_condicionais";
import { useFalha } from "../../shell/falha";

const SELOS = {
  aberto: ["aviso", "Com o cliente"],
  vencido: ["erro", "Prazo vencido"],
  vendido: ["ok", "Acertado (venda)"],
  devolvido: ["neutro", "Devolvido"],
} as const;

function Selo(props: { situacao: CondicionalDaLista["situacao"] }) {
  const [tom, texto] = SELOS[props.situacao] ?? SELOS.devolvido;
  return <Pilula tom={tom}>{texto}</Pilula>;
}

type Aviso = { tipo: "ok" | "erro" | "info"; texto: string };

function FormNovoCondicional(props: {
  aoRegistrado: (aberto: { condicional: CondicionalLido; aviso_impressao: string | null }) => void;
  aoFechar: () => void;
  aoErro: (texto: string) => void;
  aoFalha: (falha: unknown) => void;
}) {
  const [cliente, setCliente] = useState<ClienteDaLista | null>(null);
  const [pecas, setPecas] = useState<LinhaDoCaixa[]>([]);
  const [prazo, setPrazo] = useState("3");
  const [observacao, setObservacao] = useState("");
  const [enviando, setEnviando] = useState(false);
  const total = pecas.reduce((s, p) => s + p.quantidade, 0);
  const valor = pecas.reduce((s, p) => s + p.quantidade * p.preco, 0);

  async function registrar() {
    if (!cliente) return props.aoErro("Escolha o cliente que vai levar as peças.");
    const dias = lerPrazo(prazo);
    if (dias === null) return props.aoErro("O prazo para devolver vai de 1 a 30 dias.");
    setEnviando(true);
    try {
      props.aoRegistrado(await apiCondicionais.abrir({
        cliente_id: cliente.id, vendedor_id: null, prazo_dias: dias, observacao,
        itens: pecas.map((p) => ({ variacao_id: p.variacao_id, quantidade: p.quantidade })),
      }));
    } catch (falha) {
      props.aoFalha(falha);
    } finally {
      setEnviando(false);
    }
  }

  return (
    <section className="cartao cond-form" aria-label="Novo condicional">
      <h2>Novo condicional</h2>
      <EscolhaCliente cliente={cliente} aoEscolher={setCliente} aoErro={props.aoErro} id="cond-cliente"
        rotulo="Cliente (nome ou CPF)" />
      <LeitorPecas pecas={pecas} aoMudar={setPecas} aoErro={props.aoErro} />
      <div className="cond-campos">
        <CampoRotulado id="cond-prazo" rotulo="Prazo para devolver (dias)">
          <input id="cond-prazo" className="entrada" inputMode="numeric" value={prazo} onChange={(e) => setPrazo(e.target.value)} />
        </CampoRotulado>
        <CampoRotulado id="cond-obs" rotulo="Observação (opcional)">
          <input id="cond-obs" className="entrada" maxLength={200} value={observacao} onChange={(e) => setObservacao(e.target.value)} />
        </CampoRotulado>
      </div>
      <p className="nota">
        {`${total} peça(s) · ${formatarDinheiro(valor)}. O comprovante sai em duas vias para o cliente assinar.`}
      </p>
      <div className="linha-botoes">
        <button type="button" className="botao-primario" disabled={enviando || pecas.length === 0} onClick={registrar}>
          Registrar e imprimir
        </button>
        <button type="button" className="botao-secundario" onClick={props.aoFechar}>Cancelar</button>
      </div>
    </section>
  );
}

function FichaCondicional(props: {
  condicional: CondicionalLido;
  aoAcertarNoCaixa: (id: number) => void;
  aoFechado: (c: CondicionalLido) => void;
  aoReimpresso: () => void;
  aoFalha: (falha: unknown) => void;
}) {
  const c = props.condicional;
  // The counts start from the recorded returns each time a loan is shown (the
  // parent gives each showing its own key).
  const [voltou, setVoltou] = useState(() => c.itens.map((i) => i.devolvida));
  const [enviando, setEnviando] = useState(false);
  const aberto = c.situacao === "aberto" || c.situacao === "vencido";
  const ficou = ficouComCliente(c.itens, voltou);

  async function acertar() {
    setEnviando(true);
    try {
      const lido: CondicionalLido = await apiCondicionais.devolver(c.id,
        c.itens.map((i, k) => ({ variacao_id: i.variacao_id, quantidade: voltou[k] })));
      if (lido.situacao === "devolvido") props.aoFechado(lido);
      else props.aoAcertarNoCaixa(c.id);
    } catch (falha) {
      props.aoFalha(falha);
    } finally {
      setEnviando(false);
    }
  }

  async function reimprimir() {
    try {
      await apiCondicionais.imprimir(c.id);
      props.aoReimpresso();
    } catch (falha) {
      props.aoFalha(falha);
    }
  }

  return (
    <section className="cartao cond-form" aria-label={`Condicional nº ${c.id}`}>
      <h2>{`Condicional nº ${c.id} · ${c.cliente}`}</h2>
      <div className="nota">
        {`Saiu em ${c.saiu_em} com ${c.usuario} · devolver até ${textoData(c.prazo)}${c.telefone ? ` · ${c.telefone}` : ""}`}
      </div>
      {c.observacao ? <div className="nota">{`Obs.: ${c.observacao}`}</div> : null}
      <div><Selo situacao={c.situacao} /></div>
      <table className="tabela">
        <thead><tr><th>Peça</th><th className="numero">Levou</th><th className="numero">Voltou</th>
          <th className="numero">Preço</th></tr></thead>
        <tbody>
          {c.itens.map((i, k) => (
            <tr key={i.variacao_id}>
              <td>{`${i.descricao} · ${i.variacao}`}</td>
              <td className="numero">{i.quantidade}</td>
              <td className="numero">
                {aberto ? (
                  <input className="entrada campo-qtd" type="number" min={0} max={i.quantidade} value={voltou[k]}
                    aria-label={`Voltou de ${i.descricao} ${i.variacao}`}
                    onChange={(e) => {
                      const n = lerVoltou(e.target.value, i.quantidade);
                      setVoltou((v) => v.map((x, j) => (j === k ? n : x)));
                    }} />
                ) : i.devolvida}
              </td>
              <td className="numero">{formatarDinheiro(i.preco_unitario)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {aberto ? (
        <>
          <p className="nota">
            {`Ficou com o cliente: ${ficou.pecas} peça(s) · ${formatarDinheiro(ficou.valor)} pelo preço do dia em que `
              + "saíram (no caixa vale o preço de hoje, com as promoções)."}
          </p>
          <div className="linha-botoes">
            <button type="button" className="botao-secundario" disabled={enviando}
              onClick={() => setVoltou(c.itens.map((i) => i.quantidade))}>Voltou tudo</button>
            <button type="button" className="botao-primario" disabled={enviando} onClick={acertar}>
              {ficou.pecas > 0 ? "Acertar: cobrar no caixa" : "Fechar: voltou tudo"}
            </button>
            <button type="button" className="botao-secundario" onClick={reimprimir}>Reimprimir</button>
          </div>
        </>
      ) : (
        <p className="nota">
          {c.venda_id !== null ? `Acertado na venda nº ${c.venda_id}.` : "O cliente devolveu todas as peças."}
        </p>
      )}
    </section>
  );
}

export function TelaCondicionais(props: { aoSessaoPerdida: () => void; aoAcertarNoCaixa: (id: number) => void }) {
  const { aoSessaoPerdida } = props;
  const [lista, setLista] = useState<CondicionalDaLista[] | null>(null);
  const [escolhido, setEscolhido] = useState<CondicionalLido | null>(null);
  const [novo, setNovo] = useState(false);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  // Bumped whenever a loan is shown, so its returned counts start afresh.
  const [vez, setVez] = useState(0);

  const erro = useCallback((texto: string) => setMensagem({ tipo: "erro", texto }), []);
  const falhou = useFalha(aoSessaoPerdida, setMensagem);

  const recarregar = useCallback(() => apiCondicionais.listar().then(setLista, falhou), [falhou]);
  useEffect(() => {
    recarregar();
  }, [recarregar]);

  async function abrir(id: number) {
    try {
      const lido: CondicionalLido | null = await apiCondicionais.obter(id);
      setEscolhido(lido);
      setVez((v) => v + 1);
      setNovo(false);
      setMensagem(null);
    } catch (falha) {
      falhou(falha);
    }
  }

  const c = escolhido;
  return (
    <section className="tela-condicionais clientes-colunas">
      <div className="cartao clientes-lista">
        <h1>Peças com clientes</h1>
        <button type="button" className="botao-primario cond-novo" onClick={() => {
          setNovo(true);
          setEscolhido(null);
          setMensagem(null);
        }}>Novo condicional</button>
        {lista === null ? (
          <p className="nota">Carregando…</p>
        ) : lista.length === 0 ? (
          <p className="nota">Nenhum condicional ainda. Quando o cliente levar peças para provar em casa, registre aqui.</p>
        ) : (
          <ul className="lista-clientes">
            {lista.map((r) => (
              <li key={r.id}>
                <button type="button" className="cliente-linha" aria-pressed={c?.id === r.id} onClick={() => abrir(r.id)}>
                  <span className="cliente-nome">{`nº ${r.id} · ${r.cliente}`}</span>
                  <span className="cliente-aberto">
                    {`${r.com_cliente > 0 ? `${r.com_cliente} de ${r.pecas} peça(s) com o cliente` : `${r.pecas} peça(s)`}`
                      + ` · devolver até ${textoData(r.prazo)}`}
                  </span>
                  <span className="linha-botoes"><Selo situacao={r.situacao} /><b>{formatarDinheiro(r.valor)}</b></span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="clientes-detalhe">
        {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
        {novo ? (
          <FormNovoCondicional aoErro={erro} aoFalha={falhou} aoFechar={() => setNovo(false)}
            aoRegistrado={(aberto) => {
              setNovo(false);
              setEscolhido(aberto.condicional);
              setVez((v) => v + 1);
              recarregar();
              const n = aberto.condicional.id;
              setMensagem(aberto.aviso_impressao
                ? { tipo: "info", texto: `Condicional nº ${n} registrado. O comprovante não saiu: ${aberto.aviso_impressao}` }
                : { tipo: "ok", texto: `Condicional nº ${n} registrado. O comprovante saiu para o cliente assinar.` });
            }} />
        ) : c ? (
          <FichaCondicional key={`${c.id}-${vez}`} condicional={c} aoAcertarNoCaixa={props.aoAcertarNoCaixa} aoFalha={falhou}
            aoFechado={(lido) => {
              setEscolhido(lido);
              recarregar();
              setMensagem({ tipo: "ok", texto: "Tudo voltou: o condicional foi fechado sem venda." });
            }}
            aoReimpresso={() => {
              setMensagem({ tipo: "ok", texto: "Comprovante enviado para a impressora." });
              recarregar();
            }} />
        ) : (
          <p className="cartao nota">Escolha um condicional na lista para fazer o acerto, ou registre um novo.</p>
        )}
      </div>
    </section>
  );
}
