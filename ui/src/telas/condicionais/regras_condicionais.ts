// Pure rules of the consignment screen: the pieces read for a new loan, the
// return period, the returned counts and what stayed with the customer.
import type { ItemDoCaixa, LinhaDoCaixa } from "../caixa/regras_caixa";

export const LIMITE_PECAS = 999;

// A piece read again raises its line, held at the limit; a new one is appended.
export function somarPeca(linhas: readonly LinhaDoCaixa[], item: ItemDoCaixa, quantidade: number): LinhaDoCaixa[] {
  const atual = linhas.find((l) => l.variacao_id === item.variacao_id);
  if (!atual) return [...linhas, { ...item, quantidade: Math.min(LIMITE_PECAS, quantidade) }];
  return linhas.map((l) => (l === atual ? { ...l, quantidade: Math.min(LIMITE_PECAS, l.quantidade + quantidade) } : l));
}

// The same arithmetic as the till's cart buttons: −Infinity removes the line.
export function mudarQuantidade(linhas: readonly LinhaDoCaixa[], variacao: number, delta: number): LinhaDoCaixa[] {
  return linhas.flatMap((l) => {
    if (l.variacao_id !== variacao) return [l];
    const q = delta === -Infinity ? 0 : Math.min(LIMITE_PECAS, l.quantidade + delta);
    return q <= 0 ? [] : [{ ...l, quantidade: q }];
  });
}

// The period in days, a whole number from 1 to 30, or null.
export function lerPrazo(texto: string): number | null {
  const t = texto.trim();
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= 30 ? n : null;
}

// A returned count as typed: a non-number counts as 0, anything else is held in 0..levou.
export function lerVoltou(texto: string, levou: number): number {
  const n = Math.trunc(Number(texto.trim()));
  if (texto.trim() === "" || !Number.isFinite(n)) return 0;
  return Math.max(0, Math.min(levou, n));
}

export function ficouComCliente(
  itens: readonly { quantidade: number; preco_unitario: number }[], voltou: readonly number[],
): { pecas: number; valor: number } {
  return itens.reduce((s, i, k) => {
    const ficou = i.quantidade - (voltou[k] ?? 0);
    return { pecas: s.pecas + ficou, valor: s.valor + ficou * i.preco_unitario };
  }, { pecas: 0, valor: 0 });
}
