// The till's pure rules: reading "3*code", the preview of prices the page
// shows while the cart is built (the core prices the sale itself), the totals
// and the payment amounts.
import { formatarPercentual, lerDinheiro, lerPercentual } from "../../shell/ajudantes";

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
  // With the NFC-e on, why this piece cannot go on a note (the core's sentence).
  pendencia_fiscal?: string | null;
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

// The amount of a percentage typed at the till, rounded down: the discount never
// becomes more than the percentage typed, so 10 % of R$ 10,05 is R$ 1,00 and a
// cashier whose ceiling is 10 % may give it (rounded half up it would be 10,05 %).
export const descontoDoPercentual = (valor: number, percentual: number) => Math.floor((valor * percentual) / 10000);

// The discount as the sale sends it and its amount, or null when the text is unreadable.
// A percentage goes as the amount the page showed, so the core prices exactly what the cashier saw.
export function lerDesconto(tipo: TipoDesconto, texto: string, valor: number): { desconto: Desconto; quanto: number } | null {
  if (tipo === "nenhum") return { desconto: { tipo }, quanto: 0 };
  const t = texto.trim() === "" ? "0" : texto;
  if (tipo === "percentual") {
    const p = lerPercentual(t);
    if (p === null) return null;
    const quanto = descontoDoPercentual(valor, p);
    return { desconto: { tipo: "valor", valor: quanto }, quanto };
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
  // The till wrote the amount (the total at "Receber", what was missing when the
  // row was added, the voucher's cover) and the cashier has not typed over it.
  preenchida?: boolean;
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

// What one payment form can take at most: the chosen customer's cashback
// balance, the looked-up voucher's balance. Forms without a ceiling are absent.
export type Tetos = Partial<Record<string, number>>;

// Every row cut to its form's ceiling, typed or not: nobody pays more cashback
// than the customer has. The same list when nothing was cut.
export function cortarAosTetos(linhas: LinhaPagamento[], tetos: Tetos): LinhaPagamento[] {
  let cortou = false;
  const novas = linhas.map((l) => {
    const teto = tetos[l.forma];
    const valor = lerDinheiro(l.texto.trim() === "" ? "0" : l.texto);
    if (teto === undefined || valor === null || valor <= teto) return l;
    cortou = true;
    return { ...l, texto: teto > 0 ? textoValor(teto) : "" };
  });
  return cortou ? novas : linhas;
}

// The rows the till filled follow a new total; what the cashier typed stays as
// typed. In row order, each filled row takes what the typed rows and the filled
// rows before it leave missing, up to its ceiling (empty when nothing is
// missing), so a sale that shrank never shows change for money nobody handed
// over and one that grew is covered again. The same list when nothing changed.
export function seguirTotal(linhas: LinhaPagamento[], total: number, tetos: Tetos): LinhaPagamento[] {
  const cortadas = cortarAosTetos(linhas, tetos);
  const digitado = contasDoPagamento(cortadas.filter((l) => !l.preenchida), total).recebido;
  let coberto = digitado;
  let mudou = cortadas !== linhas;
  const novas = cortadas.map((l) => {
    if (!l.preenchida) return l;
    const quanto = Math.max(0, Math.min(total - coberto, tetos[l.forma] ?? Infinity));
    coberto += quanto;
    const texto = quanto > 0 ? textoValor(quanto) : "";
    if (texto === l.texto) return l;
    mudou = true;
    return { ...l, texto };
  });
  return mudou ? novas : linhas;
}

// The part of the payment a refusal of the sale speaks of, or null when it
// speaks of none: the message goes once that part changes.
export type AssuntoDaRecusa = "crediario" | "vale" | "cashback";
export function assuntoDaRecusa(frase: string): AssuntoDaRecusa | null {
  if (frase.startsWith("Escolha o cliente e o número de parcelas") || frase.startsWith("Limite de crédito insuficiente"))
    return "crediario";
  if (frase.startsWith("O vale-troca ") && frase.includes(" tem saldo de ")) return "vale";
  if (frase.startsWith("O cliente tem ") && frase.endsWith(" de cashback.")) return "cashback";
  return null;
}

// The authorisation field that takes the focus after a refusal, the password
// having been emptied. The core answers an unknown login and a wrong password
// with one sentence (which logins exist is never told), so that sentence sends
// the focus to the password: the login typed stays, and the manager's next keys,
// a password typed again, land hidden. The login is asked for again when it is
// empty or when the sentence refuses the person herself (not allowed, a ceiling
// too low, blocked, changed outside the program): someone else must authorise.
export function campoAposRecusa(frase: string, login: string): "login" | "senha" {
  if (login.trim() === "") return "login";
  const recusaAPessoa = frase.startsWith("Só o gerente ou o dono autorizam")
    || frase.startsWith("Quem autorizou pode dar no máximo") || frase.startsWith("Usuário bloqueado")
    || frase.includes("alterado por fora do programa");
  return recusaAPessoa ? "login" : "senha";
}

// A key that types part of a code (a barcode reader's digits and letters), not a
// command; the space bar stays the buttons' own.
export const teclaDeCodigo = (e: { key: string; ctrlKey: boolean; altKey: boolean; metaKey: boolean }) =>
  e.key.length === 1 && e.key !== " " && !e.ctrlKey && !e.altKey && !e.metaKey;

// The largest note is R$ 200,00: a change of that much or more is a note that does
// not exist, most often a typing slip ("2990" for 29,90) or a barcode read into the field.
export const TROCO_PARA_CONFERIR = 20000;

// Whether the amounts received must be confirmed before the sale completes, and
// which row to go back to: a row typed with more than seven digits and no comma
// (what a barcode read into the field looks like), or a change of R$ 200,00 or
// more (the cash row, else the last one). Null when the amounts can be trusted.
export function recebidoParaConferir(linhas: readonly LinhaPagamento[], total: number): { linha: number } | null {
  const codigo = linhas.findIndex((l) => !l.texto.includes(",") && (l.texto.match(/\d/g)?.length ?? 0) > 7);
  if (codigo >= 0) return { linha: codigo };
  if (contasDoPagamento(linhas, total).troco < TROCO_PARA_CONFERIR) return null;
  const dinheiro = linhas.findIndex((l) => l.forma === "dinheiro");
  return { linha: dinheiro >= 0 ? dinheiro : linhas.length - 1 };
}

// The notice a piece's stock gives at a quantity, or null when there is nothing to say.
export function avisoDeEstoque(item: ItemDoCaixa, quantidade: number): string | null {
  if (item.saldo - quantidade < 0) {
    return `Atenção: o estoque do sistema mostra ${Math.max(0, item.saldo)} de ${item.descricao} (${item.variacao}). `
      + "Confira depois.";
  }
  if (item.fora > 0 && item.saldo - item.fora - quantidade < 0) {
    return `Atenção: ${item.fora} peça(s) de ${item.descricao} (${item.variacao}) estão com cliente em condicional ou `
      + "separadas em orçamento.";
  }
  return null;
}
