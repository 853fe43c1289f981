// The period report: sales, products and size grid, store credit and stock,
// with period presets and printing of the open tab.
import { useCallback, useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { apiRelatorios } from "../../shell/api";
import { formatarDinheiro, textoData } from "../../shell/ajudantes";
import { useFalha } from "../../shell/falha";
import { IconeDoMenu } from "../../shell/icones";
import { imprimir } from "../../shell/impressao";
import { CabecalhoImpressao, CartaoNumero, GraficoBarras, Mensagem, Pilula } from "../../shell/widgets";
import { rotuloDaForma } from "../painel/tela";
import {
  atalhosDePeriodo, barrasPorDia, barrasPorHora, contagem, margemBruta, periodoDoAtalho, textoMargem,
  type VendasDaHora, type VendasDoDia,
} from "./regras_relatorios";

export interface Relatorio {
  vendas: {
    vendas: number; canceladas: number; faturamento: number; descontos: number; pecas: number; ticket_medio: number;
    devolvido: number; receita_com_custo: number; custo: number;
    por_dia: VendasDoDia[]; por_hora: VendasDaHora[]; por_forma: { forma: string; valor: number }[];
  };
  produtos: { produto_id: number; descricao: string; categoria: string; pecas: number; receita: number;
    custo: number | null; classe: "A" | "B" | "C" }[];
  categorias: { categoria: string; pecas: number; receita: number }[];
  tamanhos: { tamanho: string; pecas: number }[];
  crediario: { a_vencer: number; vencido_ate_30: number; vencido_31_a_60: number; vencido_mais_60: number;
    clientes_em_atraso: number; recebido: number; encargos: number };
  estoque: { pecas: number; valor_custo: number; valor_venda: number; abaixo_minimo: number; zerados: number };
  parados: { produto_id: number; descricao: string; categoria: string; saldo: number; valor_custo: number;
    ultima_venda: string | null }[];
}

type Aba = "vendas" | "produtos" | "crediario" | "estoque";
const ABAS: ReadonlyArray<[Aba, string]> = [
  ["vendas", "Vendas"], ["produtos", "Produtos e grade"], ["crediario", "Crediário"], ["estoque", "Estoque"],
];
const TITULOS: Record<Aba, string> = {
  vendas: "Relatório de vendas", produtos: "Relatório de produtos", crediario: "Relatório do crediário",
  estoque: "Relatório de estoque",
};
const TOM_DA_CLASSE = { A: "ok", B: "info", C: "neutro" } as const;

function AbaVendas(props: { r: Relatorio; de: string; ate: string }) {
  const v = props.r.vendas;
  const margem = margemBruta(v.receita_com_custo, v.receita_com_custo > 0 ? v.custo : null);
  return (
    <section aria-label={TITULOS.vendas} className="relatorio-aba">
      <div className="grade-cartoes">
        <CartaoNumero rotulo="Faturamento" valor={formatarDinheiro(v.faturamento)}
          detalhe={`${contagem(v.vendas, "venda", "vendas")} · ${contagem(v.pecas, "peça", "peças")}`} />
        <CartaoNumero rotulo="Ticket médio" valor={formatarDinheiro(v.ticket_medio)} />
        <CartaoNumero rotulo="Margem bruta" valor={textoMargem(margem)}
          detalhe={margem === null ? "Sem custo nas vendas do período" : `Custo ${formatarDinheiro(v.custo)}`} />
        <CartaoNumero rotulo="Descontos e trocas" valor={formatarDinheiro(v.descontos + v.devolvido)}
          detalhe={`Descontos ${formatarDinheiro(v.descontos)} · trocas ${formatarDinheiro(v.devolvido)}`
            + (v.canceladas > 0 ? ` · ${v.canceladas} cancelada(s)` : "")} />
      </div>
      {/* Each box is headed by its chart's own title. */}
      <div className="duas-caixas">
        <div className="cartao">
          <GraficoBarras titulo="Faturamento por dia" barras={barrasPorDia(props.de, props.ate, v.por_dia)} />
        </div>
        <div className="cartao">
          <GraficoBarras titulo="Vendas por hora do dia" barras={barrasPorHora(v.por_hora)} />
        </div>
      </div>
      <div className="cartao">
        <table className="tabela" aria-label="Recebido por forma de pagamento">
          <thead><tr><th>Forma de pagamento</th><th className="direita">Recebido</th></tr></thead>
          <tbody>
            {v.por_forma.map((f) => (
              <tr key={f.forma}><td>{rotuloDaForma(f.forma)}</td><td className="direita">{formatarDinheiro(f.valor)}</td></tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

function AbaProdutos(props: { r: Relatorio }) {
  const { produtos, categorias, tamanhos } = props.r;
  return (
    <section aria-label={TITULOS.produtos} className="relatorio-aba">
      <div className="cartao">
        {produtos.length === 5000 ? <p className="nota">Mostrando os 5.000 produtos de maior faturamento no período.</p> : null}
        <table className="tabela" aria-label="Produtos vendidos">
          <thead>
            <tr><th>Curva</th><th>Produto</th><th className="direita">Peças</th><th className="direita">Faturamento</th>
              <th className="direita">Margem</th></tr>
          </thead>
          <tbody>
            {produtos.length === 0 ? <tr><td colSpan={5} className="nota">Nenhuma venda no período.</td></tr> : null}
            {produtos.map((p) => (
              <tr key={p.produto_id}>
                <td><Pilula tom={TOM_DA_CLASSE[p.classe] ?? "neutro"}>{p.classe}</Pilula></td>
                <td><b>{p.descricao}</b><div className="nota pequena">{p.categoria}</div></td>
                <td className="direita">{p.pecas}</td>
                <td className="direita">{formatarDinheiro(p.receita)}</td>
                <td className="direita">{textoMargem(margemBruta(p.receita, p.custo))}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="nota">
          Curva A: os produtos que somam 80% do faturamento (não podem faltar). B: os próximos 15%. C: o resto.
        </p>
      </div>
      <div className="duas-caixas">
        <div className="cartao">
          <table className="tabela" aria-label="Vendas por categoria">
            <thead><tr><th>Categoria</th><th className="direita">Peças</th><th className="direita">Faturamento</th></tr></thead>
            <tbody>
              {categorias.map((c) => (
                <tr key={c.categoria}><td>{c.categoria}</td><td className="direita">{c.pecas}</td>
                  <td className="direita">{formatarDinheiro(c.receita)}</td></tr>
              ))}
            </tbody>
          </table>
        </div>
        <div className="cartao">
          <table className="tabela" aria-label="Peças vendidas por tamanho">
            <thead><tr><th>Tamanho</th><th className="direita">Peças vendidas</th></tr></thead>
            <tbody>
              {tamanhos.length === 0 ? <tr><td colSpan={2} className="nota">Nenhuma peça com tamanho vendida.</td></tr> : null}
              {tamanhos.map((t) => <tr key={t.tamanho}><td><b>{t.tamanho}</b></td><td className="direita">{t.pecas}</td></tr>)}
            </tbody>
          </table>
          <p className="nota">Use para comprar a grade certa na próxima reposição.</p>
        </div>
      </div>
    </section>
  );
}

function AbaCrediario(props: { r: Relatorio }) {
  const c = props.r.crediario;
  const alerta = (v: number) => (v !== 0 ? "alerta" : undefined);
  return (
    <section aria-label={TITULOS.crediario} className="relatorio-aba">
      <div className="grade-cartoes">
        <CartaoNumero rotulo="A vencer" valor={formatarDinheiro(c.a_vencer)} />
        <CartaoNumero rotulo="Vencido até 30 dias" valor={formatarDinheiro(c.vencido_ate_30)} tom={alerta(c.vencido_ate_30)} />
        <CartaoNumero rotulo="Vencido de 31 a 60 dias" valor={formatarDinheiro(c.vencido_31_a_60)} tom={alerta(c.vencido_31_a_60)} />
        <CartaoNumero rotulo="Vencido há mais de 60 dias" valor={formatarDinheiro(c.vencido_mais_60)}
          tom={alerta(c.vencido_mais_60)} />
      </div>
      <p>
        {`${c.clientes_em_atraso} cliente(s) em atraso hoje. No período foram recebidos ${formatarDinheiro(c.recebido)}`
          + ` em parcelas, dos quais ${formatarDinheiro(c.encargos)} de multa e juros.`}
      </p>
    </section>
  );
}

function AbaEstoque(props: { r: Relatorio }) {
  const { estoque: e, parados } = props.r;
  return (
    <section aria-label={TITULOS.estoque} className="relatorio-aba">
      <div className="grade-cartoes">
        <CartaoNumero rotulo="Peças em estoque" valor={e.pecas} />
        <CartaoNumero rotulo="Estoque a preço de custo" valor={formatarDinheiro(e.valor_custo)} />
        <CartaoNumero rotulo="Estoque a preço de venda" valor={formatarDinheiro(e.valor_venda)} />
        <CartaoNumero rotulo="Grade em alerta" valor={e.abaixo_minimo + e.zerados}
          detalhe={`${e.zerados} zerada(s) · ${e.abaixo_minimo} no mínimo`} tom={e.zerados !== 0 ? "alerta" : undefined} />
      </div>
      <div className="cartao">
        <h3>Parados no período (com estoque e sem venda)</h3>
        {parados.length === 200 ? <p className="nota">Mostrando os 200 produtos parados de maior valor em estoque.</p> : null}
        <table className="tabela" aria-label="Produtos parados">
          <thead>
            <tr><th>Produto</th><th className="direita">Em estoque</th><th className="direita">Dinheiro parado (custo)</th>
              <th>Última venda</th></tr>
          </thead>
          <tbody>
            {parados.length === 0
              ? <tr><td colSpan={4} className="nota">Todos os produtos com estoque venderam no período.</td></tr> : null}
            {parados.map((p) => (
              <tr key={p.produto_id}>
                <td>{p.descricao}<div className="nota pequena">{p.categoria}</div></td>
                <td className="direita">{p.saldo}</td>
                <td className="direita">{formatarDinheiro(p.valor_custo)}</td>
                <td>{p.ultima_venda === null ? "nunca vendeu" : textoData(p.ultima_venda)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

export function TelaRelatorios(props: { nomeLoja: string; aoSessaoPerdida: () => void }) {
  const [periodo, setPeriodo] = useState(() => periodoDoAtalho("mes", new Date()));
  const [aba, setAba] = useState<Aba>("vendas");
  const [relatorio, setRelatorio] = useState<Relatorio | null>(null);
  const [erro, setErro] = useState<string | null>(null);
  const [impressoEm, setImpressoEm] = useState(() => new Date());
  const falhou = useFalha(props.aoSessaoPerdida, useCallback((m: { texto: string }) => setErro(m.texto), []));

  const pedir = useCallback((p: { de: string; ate: string }) => {
    apiRelatorios.relatorio(p).then((r) => { setRelatorio(r as Relatorio); setErro(null); }, falhou);
  }, [falhou]);

  useEffect(() => {
    pedir(periodoDoAtalho("mes", new Date()));
  }, [pedir]);

  const usarAtalho = (id: Parameters<typeof periodoDoAtalho>[0]) => {
    const p = periodoDoAtalho(id, new Date());
    setPeriodo(p);
    pedir(p);
  };

  return (
    <section className="tela-relatorios">
      <CabecalhoImpressao loja={props.nomeLoja} titulo={TITULOS[aba]} periodo={periodo} impressoEm={impressoEm} />
      <div className="cartao barra-relatorio nao-imprimir">
        {atalhosDePeriodo.map(([id, rotulo]) => (
          <button key={id} type="button" className="botao-secundario" onClick={() => usarAtalho(id)}>{rotulo}</button>
        ))}
        <label className="campo-rotulo" htmlFor="relatorio-de">De</label>
        <input id="relatorio-de" type="date" className="entrada data" value={periodo.de}
          onChange={(e) => setPeriodo({ ...periodo, de: e.target.value })} />
        <label className="campo-rotulo" htmlFor="relatorio-ate">Até</label>
        <input id="relatorio-ate" type="date" className="entrada data" value={periodo.ate}
          onChange={(e) => setPeriodo({ ...periodo, ate: e.target.value })} />
        <button type="button" className="botao-primario" onClick={() => pedir(periodo)}>Ver</button>
        <span className="espaco" />
        <button type="button" className="botao-secundario com-icone" onClick={() => {
          // The printed header reads the time of this print, not of the screen's last drawing.
          flushSync(() => setImpressoEm(new Date()));
          imprimir().catch(falhou);
        }}>
          <IconeDoMenu tela="impressora" /> Imprimir
        </button>
      </div>
      <p className="nota">
        {`Período: ${textoData(periodo.de)} a ${textoData(periodo.ate)}. Vendas canceladas não entram; trocas aparecem como devolução.`}
      </p>
      {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
      <div className="abas nao-imprimir" role="tablist" aria-label="Relatórios">
        {ABAS.map(([id, rotulo]) => (
          <button key={id} type="button" role="tab" aria-selected={aba === id} className={`aba${aba === id ? " atual" : ""}`}
            onClick={() => setAba(id)}>{rotulo}</button>
        ))}
      </div>
      {relatorio === null ? (erro ? null : <p className="nota">Carregando…</p>)
        : aba === "vendas" ? <AbaVendas r={relatorio} de={periodo.de} ate={periodo.ate} />
        : aba === "produtos" ? <AbaProdutos r={relatorio} />
        : aba === "crediario" ? <AbaCrediario r={relatorio} />
        : <AbaEstoque r={relatorio} />}
    </section>
  );
}
