// The till's pure rules: reading "3*code", the preview of prices the page
// shows while the cart is built (the core prices the sale itself), the totals
// and the payment amounts.
import { aplicarPercentual, formatarPercentual, lerDinheiro, lerPercentual } from "../../shell/ajudantes";

export type RegraPromocao =
  | { tipo: "percentual"; percentual: number }
  | { tipo: "leve_pague"; leve: number; pague: number };

export interface PromocaoDoItem {
  nome: string;
  regra: RegraPromocao;
}

export interface ItemDoCaixa {
  variacao_id: number;
  produto_id: number;
  descricao: string;
  variacao: string;
  codigo: string;
  preco: number;
  saldo: number;
  fora: number;
  promocoes: PromocaoDoItem[];
  atacado: { preco: number; minimo: number } | null;
}

export type LinhaDoCaixa = ItemDoCaixa & { quantidade: number };

export interface ItemAvulso {
  descricao: string;
  valor: number;
}

export function lerCodigoComQuantidade(texto: string): { quantidade: number; codigo: string } | null {
  const m = /^\s*(?:(\d{1,3})\s*[*xX]\s*)?([A-Za-z0-9]{1,20})\s*$/.exec(texto);
  if (!m) return null;
  const quantidade = m[1] === undefined ? 1 : Number(m[1]);
  if (quantidade < 1 || quantidade > 999) return null;
  return { quantidade, codigo: m[2].toUpperCase() };
}

export interface Preco {
  unitario: number;
  desconto: number;
  motivo: string | null;
}

export function melhorPreco(
  preco: number, quantidade: number, promocoes: readonly PromocaoDoItem[],
  atacado: { preco: number; minimo: number } | null,
): Preco {
  let melhor: Preco = { unitario: preco, desconto: 0, motivo: null };
  let melhorTotal = preco * quantidade;
  const oferecer = (c: Preco) => {
    const total = c.unitario * quantidade - c.desconto;
    if (total < melhorTotal && c.unitario > 0) {
      melhor = c;
      melhorTotal = total;
    }
  };
  for (const p of promocoes) {
    const r = p.regra;
    if (r.tipo === "percentual") {
      const abatimento = Math.floor((preco * Math.min(r.percentual, 9000) + 5000) / 10000);
      oferecer({ unitario: preco - abatimento, desconto: 0,
        motivo: `${p.nome} · ${formatarPercentual(r.percentual)} de desconto` });
    } else if (r.pague < r.leve && r.leve > 0) {
      const gratis = Math.floor(quantidade / r.leve) * (r.leve - r.pague);
      if (gratis > 0)
        oferecer({ unitario: preco, desconto: preco * gratis, motivo: `${p.nome} · Leve ${r.leve} pague ${r.pague}` });
    }
  }
  if (atacado && quantidade >= atacado.minimo && atacado.preco < preco)
    oferecer({ unitario: atacado.preco, desconto: 0, motivo: `Atacado a partir de ${atacado.minimo} peças` });
  return melhor;
}

export interface ItemOrcado {
  variacao_id: number;
  quantidade: number;
  preco_unitario: number;
}

export function precosOrcados(orcado: readonly ItemOrcado[], linhas: readonly LinhaDoCaixa[]): Map<number, number> {
  const soma = new Map<number, number>();
  for (const l of linhas) soma.set(l.variacao_id, (soma.get(l.variacao_id) ?? 0) + l.quantidade);
  if (orcado.length === 0 || !orcado.every((o) => soma.get(o.variacao_id) === o.quantidade)) return new Map();
  return new Map(orcado.map((o) => [o.variacao_id, o.preco_unitario]));
}

export interface PrecoDaLinha {
  unitario: number;
  motivo: string | null;
  total: number;
}

export function precosDaVenda(
  linhas: readonly LinhaDoCaixa[], orcados: Map<number, number>, orcamentoId: number | null,
): { linhas: PrecoDaLinha[]; promocao: number } {
  const porProduto = new Map<number, LinhaDoCaixa[]>();
  for (const l of linhas) porProduto.set(l.produto_id, [...(porProduto.get(l.produto_id) ?? []), l]);
  const escolha = new Map<number, { melhor: Preco; orcado: boolean }>();
  let promocao = 0;
  for (const [id, doProduto] of porProduto) {
    const primeira = doProduto[0];
    const q = doProduto.reduce((s, l) => s + l.quantidade, 0);
    const melhor = melhorPreco(primeira.preco, q, primeira.promocoes, primeira.atacado);
    const totalPromocao = melhor.unitario * q - melhor.desconto;
    const algumOrcado = doProduto.some((l) => orcados.has(l.variacao_id));
    const totalOrcado = doProduto.reduce(
      (s, l) => s + Math.min(orcados.get(l.variacao_id) ?? melhor.unitario, melhor.unitario) * l.quantidade, 0);
    const orcado = algumOrcado && totalOrcado < totalPromocao;
    if (!orcado) promocao += melhor.desconto;
    escolha.set(id, { melhor, orcado });
  }
  return {
    promocao,
    linhas: linhas.map((l) => {
      const { melhor, orcado } = escolha.get(l.produto_id)!;
      const cotado = orcados.get(l.variacao_id);
      if (orcado && cotado !== undefined && cotado < melhor.unitario)
        return { unitario: cotado, motivo: orcamentoId === null ? "Orçamento" : `Orçamento nº ${orcamentoId}`,
          total: cotado * l.quantidade };
      return { unitario: melhor.unitario, motivo: melhor.unitario < l.preco ? melhor.motivo : null,
        total: melhor.unitario * l.quantidade };
    }),
  };
}

export type TipoDesconto = "nenhum" | "percentual" | "valor";
export type Desconto = { tipo: "nenhum" } | { tipo: "percentual" | "valor"; valor: number };

// The discount as the sale sends it and its amount, or null when the text is unreadable.
export function lerDesconto(tipo: TipoDesconto, texto: string, valor: number): { desconto: Desconto; quanto: number } | null {
  if (tipo === "nenhum") return { desconto: { tipo }, quanto: 0 };
  const t = texto.trim() === "" ? "0" : texto;
  if (tipo === "percentual") {
    const p = lerPercentual(t);
    return p === null ? null : { desconto: { tipo, valor: p }, quanto: aplicarPercentual(valor, p) };
  }
  const v = lerDinheiro(t);
  return v === null ? null : { desconto: { tipo, valor: v }, quanto: v };
}

export interface Totais {
  pecas: number;
  subtotal: number;
  promocao: number;
  valor: number;
  desconto: { desconto: Desconto; quanto: number } | null;
  total: number;
}

export function totaisDaVenda(
  linhas: readonly LinhaDoCaixa[], avulsos: readonly ItemAvulso[], precos: { linhas: PrecoDaLinha[]; promocao: number },
  tipo: TipoDesconto, texto: string,
): Totais {
  const subtotal = precos.linhas.reduce((s, p) => s + p.total, 0) + avulsos.reduce((s, a) => s + a.valor, 0);
  const valor = subtotal - precos.promocao;
  const desconto = lerDesconto(tipo, texto, valor);
  return {
    pecas: linhas.reduce((s, l) => s + l.quantidade, 0), subtotal, promocao: precos.promocao, valor, desconto,
    total: Math.max(0, valor - (desconto?.quanto ?? 0)),
  };
}

// Two decimals with a comma and no thousands separator: R$ 1.234,50 is 1234,50.
export const textoValor = (centavos: number) => (centavos / 100).toFixed(2).replace(".", ",");

export function novaChaveVenda(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  let aleatorio = "";
  for (let i = 0; i < 12; i++) aleatorio += Math.floor(Math.random() * 16).toString(16);
  return `${Date.now().toString(16)}-${aleatorio}`;
}

export interface LinhaPagamento {
  forma: string;
  texto: string;
}

// Received, missing and change over the payment rows; an unreadable row counts 0.
export function contasDoPagamento(linhas: readonly LinhaPagamento[], total: number) {
  const valores = linhas.map((l) => lerDinheiro(l.texto.trim() === "" ? "0" : l.texto));
  const recebido = valores.reduce<number>((s, v) => s + (v ?? 0), 0);
  const pix = linhas.findIndex((l) => l.forma === "pix");
  return {
    valores,
    recebido,
    falta: Math.max(0, total - recebido),
    troco: Math.max(0, recebido - total),
    pix: pix < 0 ? 0 : valores[pix] ?? 0,
  };
}
