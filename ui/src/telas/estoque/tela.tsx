// The stock screen: entries, adjustments and a blind inventory for managers,
// and the movement history for everyone who reaches it.
import { useEffect, useState, type FormEvent } from "react";
import { apiEstoque, apiProdutos, type Movimento, type Produto, type Sessao } from "../../shell/api";
import { sessaoPerdida } from "../../shell/erros";
import { CampoRotulado, Mensagem } from "../../shell/widgets";
import type { LinhaEtiqueta } from "../fila_etiquetas";
import { rotuloVariacao } from "../produtos/regras_produtos";
import { SeletorProduto } from "./seletor";
import { ImportacaoNota } from "./importacao_nota";
import {
  lerGrade, linhasDeEtiqueta, motivoDoLancamento, motivosAjuste, rotulosMovimento, textoMomento, textoQuantidade,
  type Leitura,
} from "./regras_estoque";
import { useFalha } from "../../shell/falha";

type Aba = "entrada" | "nota" | "ajuste" | "inventario" | "historico";

const ABAS: { aba: Aba; rotulo: string; gerencia: boolean }[] = [
  { aba: "entrada", rotulo: "Entrada de mercadoria", gerencia: true },
  { aba: "nota", rotulo: "Entrada pela nota (XML)", gerencia: true },
  { aba: "ajuste", rotulo: "Ajuste", gerencia: true },
  { aba: "inventario", rotulo: "Inventário", gerencia: true },
  { aba: "historico", rotulo: "Histórico", gerencia: false },
];

const COLUNA: Record<"entrada" | "ajuste" | "inventario", string> = {
  entrada: "Recebido", ajuste: "Ajuste (+ ou −)", inventario: "Contado",
};

interface Aviso {
  tipo: "ok" | "erro";
  texto: string;
}

export function TelaEstoque(props: {
  usuario: Sessao;
  aoSessaoPerdida: () => void;
  aoImprimirEtiquetas: (linhas: readonly LinhaEtiqueta[]) => void;
}) {
  const gerencia = props.usuario.perfil === "gerente" || props.usuario.perfil === "dono";
  const { aoSessaoPerdida } = props;
  const [aba, setAba] = useState<Aba>(gerencia ? "entrada" : "historico");
  const [produto, setProduto] = useState<Produto | null>(null);
  const [quantidades, setQuantidades] = useState<Record<number, string>>({});
  const [detalhe, setDetalhe] = useState("");
  const [motivo, setMotivo] = useState<string>(motivosAjuste[0]);
  const [conferindo, setConferindo] = useState(false);
  const [historico, setHistorico] = useState<Movimento[] | null>(null);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  const [etiquetas, setEtiquetas] = useState<LinhaEtiqueta[] | null>(null);
  const [enviando, setEnviando] = useState(false);

  const falhou = useFalha(aoSessaoPerdida, setMensagem);

  const produtoId = produto?.id ?? null;
  useEffect(() => {
    if (aba !== "historico") return;
    let vivo = true;
    apiEstoque.historico(produtoId).then((h) => vivo && setHistorico(h), (f) => vivo && falhou(f));
    return () => { vivo = false; };
  }, [aba, produtoId, falhou]);

  const mudarAba = (nova: Aba) => {
    setAba(nova);
    if (nova === "nota") setProduto(null);
    setQuantidades({});
    setDetalhe("");
    setConferindo(false);
    setMensagem(null);
    setEtiquetas(null);
  };

  const escolher = (p: Produto) => {
    setProduto(p);
    setQuantidades({});
    setConferindo(false);
    setMensagem(null);
    setEtiquetas(null);
  };

  const reler = async (id: number) => setProduto(await apiProdutos.obter(id));

  async function lancar(e: FormEvent) {
    e.preventDefault();
    if (!produto || (aba !== "entrada" && aba !== "ajuste" && aba !== "inventario")) return;
    setMensagem(null);
    const leituras = lerGrade(produto, quantidades, aba === "ajuste");
    if (typeof leituras === "string") {
      setMensagem({ tipo: "erro", texto: leituras });
      return;
    }
    if (aba === "inventario") {
      if (!leituras.some((l) => l.preenchida))
        setMensagem({ tipo: "erro", texto: "Digite a quantidade contada de pelo menos uma variação." });
      else setConferindo(true);
      return;
    }
    setEnviando(true);
    try {
      const itens = leituras.filter((l) => l.valor !== 0).map((l) => ({ variacao_id: l.variacao_id, quantidade: l.valor }));
      const n = await apiEstoque.lancar({ tipo: aba, motivo: motivoDoLancamento(aba, motivo, detalhe), itens });
      if (aba === "entrada") {
        const dadas = Object.fromEntries(leituras.map((l) => [l.variacao_id, l.valor]));
        setEtiquetas(linhasDeEtiqueta(produto, dadas).filter((l) => l.quantidade > 0));
      }
      await reler(produto.id);
      setQuantidades({});
      setDetalhe("");
      setMensagem({
        tipo: "ok",
        texto: aba === "ajuste" ? "Ajuste lançado." : `Entrada lançada em ${n} ${n === 1 ? "variação" : "variações"}.`,
      });
    } catch (falha) {
      falhou(falha);
    } finally {
      setEnviando(false);
    }
  }

  async function gravarInventario() {
    if (!produto) return;
    const leituras = lerGrade(produto, quantidades, false);
    if (typeof leituras === "string") {
      setMensagem({ tipo: "erro", texto: leituras });
      return;
    }
    setEnviando(true);
    try {
      const r = await apiEstoque.inventario({
        observacao: detalhe,
        contagens: leituras.filter((l) => l.preenchida).map((l) => ({ variacao_id: l.variacao_id, contado: l.valor })),
      });
      await reler(produto.id);
      setQuantidades({});
      setDetalhe("");
      setConferindo(false);
      setMensagem({
        tipo: "ok",
        texto: r.ajustadas === 0 ? `Inventário gravado: ${r.conferidas} conferidas, tudo certo.`
          : `Inventário gravado: ${r.conferidas} conferidas, ${r.ajustadas} ajustadas (faltaram ${r.faltas}, sobraram ${r.sobras}).`,
      });
    } catch (falha) {
      falhou(falha);
    } finally {
      setEnviando(false);
    }
  }

  const ativas = produto ? produto.variacoes.filter((v) => v.ativa) : [];
  const pecas = etiquetas ? etiquetas.reduce((s, l) => s + l.quantidade, 0) : 0;

  return (
    <section className="tela-estoque">
      <h1>Estoque</h1>
      <div className="abas" role="tablist" aria-label="Estoque">
        {ABAS.filter((a) => gerencia || !a.gerencia).map((a) => (
          <button key={a.aba} type="button" role="tab" aria-selected={aba === a.aba}
            className={aba === a.aba ? "aba atual" : "aba"} onClick={() => mudarAba(a.aba)}>{a.rotulo}</button>
        ))}
      </div>
      {gerencia ? null : <p className="nota">Entradas, ajustes e inventário são feitos pelo gerente ou pelo dono.</p>}
      {aba === "nota" ? (
        <ImportacaoNota aoErro={(texto) => { if (sessaoPerdida(texto)) aoSessaoPerdida(); }} />
      ) : (
        <div className="cartao">
          <SeletorProduto id="estoque-busca" aoEscolher={escolher} aoErro={(t) => falhou(t)} />
          {produto ? (
            <p>
              <b>{produto.descricao}</b>
              {aba === "historico" ? (
                <> <button type="button" className="botao-link" onClick={() => setProduto(null)}>ver todos os produtos</button></>
              ) : null}
            </p>
          ) : null}
        </div>
      )}
      {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
      {etiquetas && etiquetas.length > 0 ? (
        <div>
          <button type="button" className="botao-secundario" onClick={() => props.aoImprimirEtiquetas(etiquetas)}>
            {`Imprimir etiquetas destas ${pecas} peças`}
          </button>
        </div>
      ) : null}
      {produto && (aba === "entrada" || aba === "ajuste" || aba === "inventario") && !conferindo ? (
        <form className="cartao" aria-label={COLUNA[aba]} onSubmit={lancar} noValidate>
          <table className="tabela">
            <caption className="so-leitor">Variações do produto</caption>
            <thead>
              <tr><th>Variação</th><th>Código</th>{aba !== "inventario" ? <th>Saldo atual</th> : null}<th>{COLUNA[aba]}</th></tr>
            </thead>
            <tbody>
              {ativas.map((v) => {
                const rotulo = rotuloVariacao(v.tamanho, v.cor);
                return (
                  <tr key={v.id}>
                    <td>{rotulo}</td>
                    <td className="nota">{v.codigo}</td>
                    {aba !== "inventario" ? <td>{v.saldo}</td> : null}
                    <td>
                      <input className="entrada curta" inputMode="numeric" aria-label={`${COLUNA[aba]} de ${rotulo}`}
                        placeholder={aba === "ajuste" ? "0" : undefined} value={quantidades[v.id] ?? ""}
                        onChange={(e) => setQuantidades({ ...quantidades, [v.id]: e.target.value })} />
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          <div className="rodape-grade">
            {aba === "ajuste" ? (
              <CampoRotulado id="estoque-motivo" rotulo="Motivo do ajuste">
                <select id="estoque-motivo" className="entrada" value={motivo} onChange={(e) => setMotivo(e.target.value)}>
                  {motivosAjuste.map((m) => <option key={m} value={m}>{m}</option>)}
                </select>
              </CampoRotulado>
            ) : null}
            <CampoRotulado id="estoque-detalhe" rotulo={aba === "entrada" ? "Nota fiscal ou fornecedor (opcional)"
              : aba === "inventario" ? "Observação (opcional)"
              : motivo === "Outro motivo" ? "Explique o motivo" : "Detalhe (opcional)"}>
              <input id="estoque-detalhe" className="entrada" maxLength={150} value={detalhe}
                onChange={(e) => setDetalhe(e.target.value)} />
            </CampoRotulado>
            <button type="submit" className="botao-primario" disabled={enviando}>
              {aba === "entrada" ? "Lançar entrada" : aba === "ajuste" ? "Lançar ajuste" : "Conferir diferenças"}
            </button>
          </div>
          {aba === "inventario" ? (
            <p className="nota">Conte as peças sem olhar o saldo do sistema. Variações em branco não entram no inventário.</p>
          ) : null}
        </form>
      ) : null}
      {produto && aba === "inventario" && conferindo ? (
        <Diferencas produto={produto} leituras={lerGrade(produto, quantidades, false) as Leitura[]} enviando={enviando}
          aoVoltar={() => setConferindo(false)} aoGravar={gravarInventario} />
      ) : null}
      {aba === "historico" ? <Historico historico={historico} /> : null}
    </section>
  );
}

function Diferencas(props: { produto: Produto; leituras: Leitura[]; enviando: boolean; aoVoltar: () => void; aoGravar: () => void }) {
  return (
    <div className="cartao">
      <table className="tabela">
        <caption className="so-leitor">Diferenças do inventário</caption>
        <thead><tr><th>Variação</th><th>No sistema</th><th>Contado</th><th>Diferença</th></tr></thead>
        <tbody>
          {props.leituras.filter((l) => l.preenchida).map((l) => {
            const v = props.produto.variacoes.find((x) => x.id === l.variacao_id)!;
            const dif = l.valor - v.saldo;
            return (
              <tr key={l.variacao_id}>
                <td>{rotuloVariacao(v.tamanho, v.cor)}</td>
                <td>{v.saldo}</td>
                <td>{l.valor}</td>
                <td className={dif > 0 ? "positivo" : dif < 0 ? "negativo" : "nota"}>{dif === 0 ? "certo" : textoQuantidade(dif)}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <div className="linha-botoes">
        <button type="button" className="botao-secundario" onClick={props.aoVoltar}>Voltar à contagem</button>
        <button type="button" className="botao-primario" disabled={props.enviando} onClick={props.aoGravar}>Gravar inventário</button>
      </div>
    </div>
  );
}

function Historico(props: { historico: Movimento[] | null }) {
  const h = props.historico;
  if (h === null) return <p className="nota">Carregando…</p>;
  if (h.length === 0) return <p className="nota">Nenhum movimento de estoque ainda.</p>;
  return (
    <div className="cartao">
      {h.length >= 300 ? (
        <p className="nota">O histórico mostra os 300 movimentos mais recentes. Para ver os de um produto, escolha o produto na busca.</p>
      ) : null}
      <table className="tabela">
        <caption className="so-leitor">Histórico de estoque</caption>
        <thead><tr><th>Quando</th><th>Produto</th><th>Tipo</th><th>Quantidade</th><th>Motivo</th><th>Quem</th></tr></thead>
        <tbody>
          {h.map((m) => (
            <tr key={m.id}>
              <td>{textoMomento(m.quando)}</td>
              <td>{m.produto}<span className="nota">{` · ${rotuloVariacao(m.tamanho, m.cor)}`}</span></td>
              <td>{rotulosMovimento[m.tipo] ?? m.tipo}</td>
              <td className={m.quantidade < 0 ? "negativo" : "positivo"}>{textoQuantidade(m.quantidade)}</td>
              <td>{m.motivo ?? "—"}</td>
              <td>{m.usuario}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
