// The store network section's small rules: when a station counts as linked,
// how long ago something happened, how much time a pairing code has left and
// what the numeric fields keep of what is typed.
import type { EstacaoPareada } from "../../shell/api";

// A station talks to the server every 15 seconds; three missed turns mean
// the link is gone.
const CONTATO_RECENTE_MS = 45_000;

function instante(quando: string | null): number | null {
  if (quando === null) return null;
  const t = Date.parse(quando);
  return Number.isNaN(t) ? null : t;
}

export function estacaoLigada(estacao: EstacaoPareada, agora: number): boolean {
  const contato = instante(estacao.ultimoContato);
  return estacao.removidaEm === null && contato !== null && agora - contato < CONTATO_RECENTE_MS;
}

export function tempoDesde(quando: string | null, agora: number): string {
  const t = instante(quando);
  if (t === null) return "nunca";
  const n = Math.max(0, Math.round((agora - t) / 1000));
  if (n < 60) return "agora";
  if (n < 3600) return `há ${Math.floor(n / 60)} min`;
  if (n < 86400) return `há ${Math.floor(n / 3600)} h`;
  const d = Math.floor(n / 86400);
  return d === 1 ? "há 1 dia" : `há ${d} dias`;
}

export function validadeCodigo(segundos: number): string {
  return `${Math.floor(segundos / 60)}:${String(segundos % 60).padStart(2, "0")}`;
}

// Only the ASCII digits stay, at most `maximo` of them.
export function soDigitos(texto: string, maximo: number): string {
  return texto.replace(/[^0-9]/g, "").slice(0, maximo);
}

// After pairing the store's users are the server's: the page starts over.
export function recarregarPagina() {
  window.location.reload();
}
