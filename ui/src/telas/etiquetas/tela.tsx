// The labels screen: a print queue built from a product's variations or from
// the stock screen, drawn by the page with EAN-13 bars and printed through
// the web view's print dialog.
import { useState } from "react";
import type { Produto } from "../../shell/api";
import { formatarDinheiro } from "../../shell/ajudantes";
import { imprimir } from "../../shell/impressao";
import type { PaginaImpressao } from "../../shell/ponte";
import { textoDoErro } from "../../shell/erros";
import { Mensagem } from "../../shell/widgets";
import { IconeDoMenu } from "../../shell/icones";
import { Lixeira } from "../excluir_cadastro";
import { juntarNaFila, type LinhaEtiqueta } from "../fila_etiquetas";
import { SeletorProduto } from "../estoque/seletor";
import { linhasDeEtiqueta } from "../estoque/regras_estoque";
import { codigoEan13, ehGuarda } from "./ean13";

type Formato = "rolo" | "a4";

interface FormatoEtiqueta {
  nome: string;
  papel: PaginaImpressao;
  largura: number;
  altura: number;
  // Labels a sheet holds (a page break after each sheet), or none: a page break after each label.
  porFolha: number | null;
}

export const formatosEtiqueta: Record<Formato, FormatoEtiqueta> = {
  rolo: { nome: "Rolo de etiquetas 40 × 25 mm", papel: { largura: 40, altura: 25, margens: [0, 0, 0, 0] }, largura: 40,
    altura: 25, porFolha: null },
  a4: { nome: "Folha A4 (etiquetas de 63,5 × 33,9 mm)", papel: { largura: 210, altura: 297, margens: [10, 7, 10, 7] },
    largura: 63.5, altura: 33.9, porFolha: 24 },
};

// The print rules of a format. The engine scales the page's width to the
// paper's printable width, so the print area is made exactly that wide: the
// labels then print at their own size. It also rounds a page's height down to
// whole pixels where it places forced breaks, so a roll label is printed a
// pixel short of its page: exactly as tall, it would spill onto a second page.
// A forced break holds only between plain blocks: after an item of a flex box
// or after a grid the engine drops it, and the next sheet ran on under the
// last row, cutting a row at the page's end. So in print the sheets stand one
// under the other as blocks, and a sheet's rows wrap (see the style sheet).
export function regrasDeImpressao(f: FormatoEtiqueta): string {
  const { largura, altura, margens } = f.papel;
  const util = largura - margens[1] - margens[3];
  const quebras = f.porFolha === null
    ? `.etiquetas .folha-etiquetas { display: block; } .etiqueta { break-after: page; height: calc(${f.altura}mm - 1px) !important; }`
    : ".area-impressao.etiquetas { display: block; } "
      + ".folha-etiquetas { break-after: page; } .folha-etiquetas:last-child { break-after: auto; }";
  return `@media print { @page { size: ${largura}mm ${altura}mm; margin: ${margens.map((m) => `${m}mm`).join(" ")}; } `
    + `body.com-area-impressao .area-impressao { width: ${util}mm; } ${quebras} }`;
}

export const LIMITE_ETIQUETAS = 1000;

const total = (fila: readonly LinhaEtiqueta[]) => fila.reduce((s, l) => s + l.quantidade, 0);

// The queue with a product's typed counts added, or the sentence that keeps
// the queue as it was (a count that is not up to four digits, or more than
// the limit in all).
export function filaComContagens(fila: readonly LinhaEtiqueta[], produto: Produto, contagens: Record<number, string>)
  : LinhaEtiqueta[] | string {
  const numeros: Record<number, number> = {};
  for (const [id, texto] of Object.entries(contagens)) {
    const t = texto.trim();
    if (t !== "" && !/^\d{1,4}$/.test(t)) return "Quantidade de etiquetas inválida: use números inteiros.";
    numeros[Number(id)] = t === "" ? 0 : Number(t);
  }
  const nova = juntarNaFila(fila, linhasDeEtiqueta(produto, numeros));
  if (total(nova) > LIMITE_ETIQUETAS) return `Imprima no máximo ${LIMITE_ETIQUETAS} etiquetas por vez.`;
  return nova;
}

// The symbol's own blank margins (11 modules before, 7 after): without them a
// reader cannot tell where the code starts when labels sit side by side.
const MARGEM_ESQUERDA = 11;
const LARGURA_COM_MARGENS = MARGEM_ESQUERDA + 95 + 7;

export function CodigoDeBarras(props: { codigo: string }) {
  const modulos = codigoEan13(props.codigo);
  if (!modulos) return <div className="codigo-texto">{props.codigo}</div>;
  return (
    <svg className="barras" role="img" aria-label={`Código de barras ${props.codigo}`} viewBox={`0 0 ${LARGURA_COM_MARGENS} 30`}
      preserveAspectRatio="none" shapeRendering="crispEdges">
      <rect x={0} y={0} width={LARGURA_COM_MARGENS} height={30} fill="#fff" />
      {modulos.map((m, i) => (m
        ? <rect key={i} x={MARGEM_ESQUERDA + i} y={0} width={1} height={ehGuarda(i) ? 30 : 26} fill="#000" />
        : null))}
    </svg>
  );
}

// The labels in sheets of `porFolha` (one sheet when none).
function folhas<T>(itens: T[], porFolha: number | null): T[][] {
  if (porFolha === null) return [itens];
  return Array.from({ length: Math.ceil(itens.length / porFolha) }, (_, i) => itens.slice(i * porFolha, (i + 1) * porFolha));
}

function Etiqueta(props: { linha: LinhaEtiqueta; nomeLoja: string; formato: Formato }) {
  const f = formatosEtiqueta[props.formato];
  return (
    <div className="etiqueta" style={{ width: `${f.largura}mm`, height: `${f.altura}mm` }}>
      <div className="etiqueta-topo">
        <span className="etiqueta-loja">{props.nomeLoja}</span>
        <span className="etiqueta-variacao">{props.linha.variacao}</span>
      </div>
      <div className="etiqueta-descricao">{props.linha.descricao}</div>
      <div className="etiqueta-preco">{formatarDinheiro(props.linha.preco)}</div>
      <div className="etiqueta-codigo">
        <CodigoDeBarras codigo={props.linha.codigo} />
        <div className="etiqueta-numeros">{props.linha.codigo}</div>
      </div>
    </div>
  );
}

export function TelaEtiquetas(props: { nomeLoja: string; fila: LinhaEtiqueta[]; aoMudarFila: (fila: LinhaEtiqueta[]) => void }) {
  const [produto, setProduto] = useState<Produto | null>(null);
  const [contagens, setContagens] = useState<Record<number, string>>({});
  const [formato, setFormato] = useState<Formato>("rolo");
  const [erro, setErro] = useState<string | null>(null);
  const soma = total(props.fila);
  const f = formatosEtiqueta[formato];

  const escolher = (p: Produto) => {
    setProduto(p);
    setErro(null);
    setContagens(Object.fromEntries(linhasDeEtiqueta(p).map((l) => [l.variacao_id, String(l.quantidade)])));
  };

  function porNaFila() {
    if (!produto) return;
    const nova = filaComContagens(props.fila, produto, contagens);
    if (typeof nova === "string") {
      setErro(nova);
      return;
    }
    props.aoMudarFila(nova);
    setProduto(null);
    setErro(null);
  }

  const mudarLinha = (i: number, quantidade: number) =>
    props.aoMudarFila(props.fila.map((l, j) => (j === i ? { ...l, quantidade } : l)));

  return (
    <section className="tela-etiquetas">
      <style>{regrasDeImpressao(f)}</style>
      <div className="nao-imprimir">
        <h1>Etiquetas</h1>
        <div className="cartao">
          <SeletorProduto id="etiquetas-busca" aoEscolher={escolher} aoErro={setErro} />
          {produto ? (
            <>
              <p><b>{produto.descricao}</b></p>
              <table className="tabela">
                <caption className="so-leitor">Quantas etiquetas de cada variação</caption>
                <thead><tr><th>Variação</th><th>Em estoque</th><th>Etiquetas</th></tr></thead>
                <tbody>
                  {linhasDeEtiqueta(produto).map((l) => (
                    <tr key={l.variacao_id}>
                      <td>{l.variacao}</td>
                      <td>{l.quantidade}</td>
                      <td>
                        <input className="entrada curta" inputMode="numeric" aria-label={`Etiquetas de ${l.variacao}`}
                          value={contagens[l.variacao_id] ?? "0"}
                          onChange={(e) => setContagens({ ...contagens, [l.variacao_id]: e.target.value })} />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <button type="button" className="botao-primario" onClick={porNaFila}>Pôr na fila</button>
            </>
          ) : null}
        </div>
        {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
        <div className="cartao fila">
          <div className="fila-topo">
            <h2>Fila de impressão</h2>
            <span className="nota">{soma === 1 ? "1 etiqueta" : `${soma} etiquetas`}</span>
            <label className="campo-rotulo" htmlFor="etiquetas-formato">Formato</label>
            <select id="etiquetas-formato" className="entrada" value={formato} onChange={(e) => setFormato(e.target.value as Formato)}>
              {(Object.keys(formatosEtiqueta) as Formato[]).map((k) => <option key={k} value={k}>{formatosEtiqueta[k].nome}</option>)}
            </select>
            {props.fila.length > 0 ? (
              <button type="button" className="botao-secundario" onClick={() => props.aoMudarFila([])}>Limpar fila</button>
            ) : null}
            <button type="button" className="botao-primario" disabled={soma === 0}
              onClick={() => imprimir(f.papel).catch((falha: unknown) => setErro(textoDoErro(falha)))}>
              <IconeDoMenu tela="impressora" /> {`Imprimir ${soma} etiquetas`}
            </button>
          </div>
          {props.fila.length === 0 ? (
            <p className="nota">
              A fila está vazia. Busque um produto acima, ou lance uma entrada de mercadoria e use "Imprimir etiquetas destas peças".
            </p>
          ) : (
            <table className="tabela">
              <caption className="so-leitor">Fila de etiquetas</caption>
              <tbody>
                {props.fila.map((l, i) => (
                  <tr key={l.variacao_id}>
                    <td>{l.descricao}<span className="nota">{` · ${l.variacao}`}</span></td>
                    <td>{formatarDinheiro(l.preco)}</td>
                    <td>
                      <input className="entrada curta" inputMode="numeric" aria-label={`Quantidade de ${l.descricao} ${l.variacao}`}
                        value={String(l.quantidade)}
                        onChange={(e) => { if (/^\d{0,4}$/.test(e.target.value)) mudarLinha(i, Number(e.target.value || "0")); }} />
                    </td>
                    <td>
                      <button type="button" className="botao-secundario" aria-label={`Tirar ${l.descricao} ${l.variacao} da fila`}
                        onClick={() => props.aoMudarFila(props.fila.filter((_, j) => j !== i))}><Lixeira /></button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
        {soma > 0 ? <h2>Prévia</h2> : null}
      </div>
      {soma > 0 ? (
        <div className={`area-impressao etiquetas etiquetas-${formato}`} aria-label="Prévia das etiquetas">
          {folhas(props.fila.flatMap((l) => Array.from({ length: l.quantidade }, (_, k) => (
            <Etiqueta key={`${l.variacao_id}-${k}`} linha={l} nomeLoja={props.nomeLoja} formato={formato} />
          ))), f.porFolha).map((folha, i) => <div key={i} className="folha-etiquetas">{folha}</div>)}
        </div>
      ) : null}
      <p className="nota nao-imprimir">
        Na janela de impressão, escolha a impressora de etiquetas (ou a comum, para A4) e deixe a escala em 100%. Códigos que não
        são EAN-13 saem só com os números.
      </p>
    </section>
  );
}
