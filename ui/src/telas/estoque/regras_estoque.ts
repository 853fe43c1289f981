// The stock screen's pure rules: reading typed quantities, the label lines of
// an entry, and how movements are written.
import type { Produto } from "../../shell/api";
import type { LinhaEtiqueta } from "../fila_etiquetas";
import { rotuloVariacao } from "../produtos/regras_produtos";

export const motivosAjuste = ["Peça avariada", "Furto ou perda", "Correção de contagem", "Devolução ao fornecedor",
  "Brinde ou uso da loja", "Outro motivo"] as const;

export const rotulosMovimento: Record<string, string> = {
  inicial: "Estoque inicial", entrada: "Entrada", ajuste: "Ajuste", venda: "Venda", troca: "Troca",
};

// Empty is 0; one to seven digits (a leading "-" only with a sign) is the
// number; anything else is null (invalid).
export function lerQuantidadeDigitada(texto: string, comSinal: boolean): number | null {
  const t = texto.trim();
  if (t === "") return 0;
  const forma = comSinal ? /^-?\d{1,7}$/ : /^\d{1,7}$/;
  return forma.test(t) ? Number(t) : null;
}

export interface Leitura {
  variacao_id: number;
  valor: number;
  preenchida: boolean;
}

// Each active variation in order; the first invalid text is the sentence.
export function lerGrade(produto: Produto, quantidades: Record<number, string>, comSinal: boolean): Leitura[] | string {
  const leituras: Leitura[] = [];
  for (const v of produto.variacoes.filter((x) => x.ativa)) {
    const texto = quantidades[v.id] ?? "";
    const valor = lerQuantidadeDigitada(texto, comSinal);
    if (valor === null) return `Quantidade inválida em ${rotuloVariacao(v.tamanho, v.cor)}: use números inteiros.`;
    leituras.push({ variacao_id: v.id, valor, preenchida: texto.trim() !== "" });
  }
  return leituras;
}

export function motivoDoLancamento(aba: "entrada" | "ajuste", motivo: string, detalhe: string): string {
  if (aba === "ajuste" && motivo !== "Outro motivo")
    return detalhe.trim() !== "" ? `${motivo}: ${detalhe.trim()}` : motivo;
  return detalhe;
}

// One line per active variation: the number given for it (0 when none), or
// its balance when no numbers are given at all; never below 0.
export function linhasDeEtiqueta(produto: Produto, quantidades?: Record<number, number>): LinhaEtiqueta[] {
  return produto.variacoes.filter((v) => v.ativa).map((v) => ({
    variacao_id: v.id, descricao: produto.descricao, variacao: rotuloVariacao(v.tamanho, v.cor), preco: produto.preco,
    codigo: v.codigo, quantidade: Math.max(0, quantidades ? quantidades[v.id] ?? 0 : v.saldo),
  }));
}

export function textoQuantidade(n: number): string {
  return n > 0 ? `+${n}` : String(n);
}

const dois = (n: number) => String(n).padStart(2, "0");

// A UTC moment shown in local time as day/month/year hours:minutes.
// A stamp without a zone (SQLite's "YYYY-MM-DD HH:MM:SS") is UTC too.
export function textoMomento(quando: string): string {
  const comZona = /[zZ]|[+-]\d\d:?\d\d$/.test(quando) ? quando : `${quando.replace(" ", "T")}Z`;
  const d = new Date(comZona);
  if (Number.isNaN(d.getTime())) return quando;
  return `${dois(d.getDate())}/${dois(d.getMonth() + 1)}/${d.getFullYear()} ${dois(d.getHours())}:${dois(d.getMinutes())}`;
}
