// The purchase-invoice import's pure rules: pieces per invoice line, the
// decision each item starts with, and the decisions as the command takes them.
import type { Decisao, ItemDaNota } from "../../shell/api";
import { formatarDinheiro, lerDinheiro } from "../../shell/ajudantes";

export interface DecisaoDigitada {
  acao: "existente" | "novo" | "ignorar";
  codigo: string;
  fator: string;
  descricao: string;
  categoriaId: number | null;
  preco: string;
  tamanho: string;
  cor: string;
  usarCodigo: boolean;
}

// Quantities come in ten-thousandths of the invoice unit.
export function pecasDaNota(quantidade: number, fator: number): number | null {
  if (!Number.isInteger(fator) || fator < 1 || fator > 10000) return null;
  const total = quantidade * fator;
  if (total <= 0 || total % 10000 !== 0) return null;
  return total / 10000;
}

export function custoUnitario(custoTotal: number, pecas: number | null): number {
  return pecas ? Math.round(custoTotal / pecas) : 0;
}

export function nomeSugerido(descricao: string): string {
  return descricao.toLowerCase().replace(/\s+/g, " ").trim()
    .replace(/(^|\s)(\S)/g, (_, antes: string, letra: string) => antes + letra.toUpperCase()).slice(0, 120);
}

export function decisaoPadrao(item: ItemDaNota, margem: number): DecisaoDigitada {
  const fator = item.sugestao?.fator ?? item.fatorNota ?? 1;
  const unitario = custoUnitario(item.custoTotal, pecasDaNota(item.quantidade, fator));
  return {
    acao: item.sugestao ? "existente" : "novo",
    codigo: item.sugestao?.codigo ?? "",
    fator: String(fator),
    descricao: nomeSugerido(item.descricao),
    categoriaId: null,
    preco: unitario > 0 ? formatarDinheiro(Math.round(unitario * (1 + margem / 100))).replace("R$", "").trim() : "",
    tamanho: "",
    cor: "",
    usarCodigo: item.ean !== null,
  };
}

// The decisions in the invoice's order, or the first problem's sentence.
export function montarDecisoes(itens: readonly ItemDaNota[], digitadas: Record<number, DecisaoDigitada>): Decisao[] | string {
  const decisoes: Decisao[] = [];
  for (const item of itens) {
    const d = digitadas[item.numero];
    if (d.acao === "ignorar") {
      decisoes.push({ acao: "ignorar", item: item.numero });
      continue;
    }
    const fator = Number(d.fator.trim() === "" ? NaN : d.fator);
    if (pecasDaNota(item.quantidade, fator) === null)
      return `Item ${item.numero}: o fator não dá peças inteiras (ex.: caixa com 12 = 12).`;
    if (d.acao === "existente") {
      if (d.codigo.trim() === "") return `Item ${item.numero}: informe o código do produto na loja.`;
      decisoes.push({ acao: "existente", item: item.numero, codigo: d.codigo.trim(), fator });
      continue;
    }
    if (d.categoriaId === null) return `Item ${item.numero}: escolha a categoria do produto novo.`;
    const preco = lerDinheiro(d.preco);
    if (preco === null || preco <= 0) return `Item ${item.numero}: informe o preço de venda.`;
    decisoes.push({
      acao: "novo", item: item.numero, descricao: d.descricao, categoria_id: d.categoriaId, preco, fator,
      tamanho: d.tamanho.trim(), cor: d.cor.trim(), usar_codigo_da_nota: d.usarCodigo,
    });
  }
  return decisoes;
}
