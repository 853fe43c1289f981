// The customers screen's pure rules: the list badge, the phone as shown, the
// available credit, the settlement's discount and what the session may do.
import { descontoLimitado, type Dinheiro } from "../../shell/ajudantes";
import type { ParcelaCrediario, Sessao } from "../../shell/api";

// Whoever may change credit limits and authorise settlement discounts. The core
// decides by the permission, so the screen follows the session's own rights and
// falls back to the profile only for a session that carries none.
export function temGerenciaCrediario(s: Sessao): boolean {
  if (s.acessos) return s.acessos.includes("gerenciar_crediario");
  return s.perfil === "gerente" || s.perfil === "dono";
}

export function seloDoCliente(c: { ativo: boolean; vencidas: number }): { tom: "erro" | "ok" | "neutro"; texto: string } {
  if (!c.ativo) return { tom: "neutro", texto: "Inativo" };
  if (c.vencidas > 0) return { tom: "erro", texto: `${c.vencidas} vencida${c.vencidas > 1 ? "s" : ""}` };
  return { tom: "ok", texto: "Em dia" };
}

export function telefoneMostrado(t: string): string {
  if (/^\d{11}$/.test(t)) return `(${t.slice(0, 2)}) ${t.slice(2, 7)}-${t.slice(7)}`;
  if (/^\d{10}$/.test(t)) return `(${t.slice(0, 2)}) ${t.slice(2, 6)}-${t.slice(6)}`;
  return t;
}

export const disponivel = (limite: Dinheiro, emAberto: Dinheiro): Dinheiro => Math.max(0, limite - emAberto);

// Reais with two decimals and a comma, no thousands separator (800,00).
export const textoDinheiroCampo = (centavos: Dinheiro) => (centavos / 100).toFixed(2).replace(".", ",");

// The settlement's discount rate in hundredths of a percent, or null when the
// text is not a rate from 0 % to 30 %.
export function lerTaxaQuitacao(texto: string): number | null {
  const t = texto.trim();
  if (t === "") return 0;
  const n = Number(t.replace(",", "."));
  if (!Number.isFinite(n)) return null;
  const taxa = Math.round(n * 100);
  return taxa >= 0 && taxa <= 3000 ? taxa : null;
}

// Only instalments due after today are discounted.
export function descontoDaParcela(p: ParcelaCrediario, hoje: string, taxa: number): Dinheiro {
  return p.vencimento > hoje ? descontoLimitado(p.valor, taxa) : 0;
}
