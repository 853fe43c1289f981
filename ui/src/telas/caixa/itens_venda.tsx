// The sale's lines at the till. A scan changes one line (or adds one), so each
// line is drawn again only when its own values change, and the list not at all
// while the cashier types or a message comes and goes: at a long sale the page
// keeps its frames for the reader instead of redrawing the cart at every key.
import { memo } from "react";
import { formatarDinheiro } from "../../shell/ajudantes";
import type { ItemAvulso, LinhaDoCaixa, PrecoDaLinha } from "./regras_caixa";

const LinhaDaVenda = memo(function LinhaDaVenda(props: {
  linha: LinhaDoCaixa; unitario: number; total: number; motivo: string | null;
  aoMudar: (variacao: number, delta: number) => void;
}) {
  const { linha: l, unitario, total, motivo, aoMudar } = props;
  const nome = `${l.descricao} ${l.variacao}`;
  return (
    <tr>
      <td className="caixa-peca">
        <div className="escolha-nome">{l.descricao}</div>
        <div className="nota">{l.variacao} · {l.codigo}</div>
        {unitario < l.preco && motivo ? <div className="valor-ok pequeno">{motivo}</div> : null}
        {l.pendencia_fiscal ? <div className="valor-erro pequeno">{l.pendencia_fiscal}</div> : null}
      </td>
      <td className="caixa-qtd">
        <button type="button" className="botao-secundario mini" aria-label={`Tirar uma de ${nome}`}
          onClick={() => aoMudar(l.variacao_id, -1)}>−</button>
        <span className="numero">{l.quantidade}</span>
        <button type="button" className="botao-secundario mini" aria-label={`Mais uma de ${nome}`}
          onClick={() => aoMudar(l.variacao_id, 1)}>+</button>
      </td>
      <td className="numero">
        {unitario < l.preco ? <div className="riscado">{formatarDinheiro(l.preco)}</div> : null}
        {formatarDinheiro(unitario)}
      </td>
      <td className="numero">{formatarDinheiro(total)}</td>
      <td><button type="button" className="botao-secundario mini" aria-label={`Tirar ${nome} da venda`}
        onClick={() => aoMudar(l.variacao_id, -Infinity)}>×</button></td>
    </tr>
  );
});

// `aoMudarQuantidade` and `aoTirarAvulso` must keep their identity between
// renders (the lines compare them to know whether to draw again). An empty sale
// hides the table instead of taking it out of the page: the engine keeps a few
// KB of its own for every table it drew, so one table is made per screen, not
// one per sale.
export const ItensDaVenda = memo(function ItensDaVenda(props: {
  linhas: readonly LinhaDoCaixa[]; avulsos: readonly ItemAvulso[]; precos: readonly PrecoDaLinha[];
  oculta?: boolean;
  aoMudarQuantidade: (variacao: number, delta: number) => void; aoTirarAvulso: (indice: number) => void;
}) {
  const { linhas, avulsos, precos, oculta, aoMudarQuantidade, aoTirarAvulso } = props;
  return (
    <table className="tabela" hidden={oculta}>
      <caption className="so-leitor">Itens da venda</caption>
      <thead><tr><th>Peça</th><th className="centro-texto">Qtd.</th><th className="numero">Unitário</th>
        <th className="numero">Total</th><th><span className="so-leitor">Tirar</span></th></tr></thead>
      <tbody>
        {linhas.map((l, i) => (
          <LinhaDaVenda key={l.variacao_id} linha={l} unitario={precos[i].unitario} total={precos[i].total}
            motivo={precos[i].motivo} aoMudar={aoMudarQuantidade} />
        ))}
        {avulsos.map((a, i) => (
          <tr key={`avulsa-${i}`}>
            <td className="caixa-peca"><div className="escolha-nome">{a.descricao}</div>
              <div className="nota">Venda avulsa · fora do estoque</div></td>
            <td className="caixa-qtd"><span className="numero">1</span></td>
            <td className="numero">{formatarDinheiro(a.valor)}</td>
            <td className="numero">{formatarDinheiro(a.valor)}</td>
            <td><button type="button" className="botao-secundario mini"
              aria-label={`Tirar a venda avulsa ${a.descricao}`} onClick={() => aoTirarAvulso(i)}>×</button></td>
          </tr>
        ))}
      </tbody>
    </table>
  );
});
