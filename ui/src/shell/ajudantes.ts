// Reading and writing money, percentages, dates and documents the way every
// screen shows them. Money is an integer number of centavos; percentages are
// integers in hundredths of a percent (12,5 % is 1250).

export type Dinheiro = number;

function agrupar(inteiro: string): string {
  let saida = "";
  for (let i = 0; i < inteiro.length; i++) {
    if (i > 0 && (inteiro.length - i) % 3 === 0) saida += ".";
    saida += inteiro[i];
  }
  return saida;
}

export function formatarDinheiro(centavos: Dinheiro): string {
  const negativo = centavos < 0;
  const abs = Math.abs(Math.trunc(centavos));
  const reais = Math.floor(abs / 100).toString();
  const resto = (abs % 100).toString().padStart(2, "0");
  return `${negativo ? "-" : ""}R$ ${agrupar(reais)},${resto}`;
}

export function lerDinheiro(texto: string): Dinheiro | null {
  let t = texto.trim();
  if (t.startsWith("R$")) t = t.slice(2).replace(/^\s+/, "");
  t = t.replaceAll(".", "");
  const m = /^(\d+)(?:,(\d{1,2}))?$/.exec(t);
  if (!m) return null;
  const valor = Number(m[1]) * 100 + Number((m[2] ?? "").padEnd(2, "0"));
  return Number.isSafeInteger(valor) ? valor : null;
}

export function formatarPercentual(valor: number): string {
  // The sign is written apart so that a value above -1 % keeps it.
  const sinal = valor < 0 ? "-" : "";
  const inteiro = Math.trunc(Math.abs(valor) / 100);
  const centesimos = Math.abs(valor) % 100;
  if (centesimos === 0) return `${sinal}${inteiro}%`;
  if (centesimos % 10 === 0) return `${sinal}${inteiro},${centesimos / 10}%`;
  return `${sinal}${inteiro},${centesimos.toString().padStart(2, "0")}%`;
}

export function lerPercentual(texto: string): number | null {
  const t = texto.trim().replace("%", "").trim();
  const m = /^(\d{1,3})(?:,(\d{1,2}))?$/.exec(t);
  if (!m) return null;
  const valor = Number(m[1]) * 100 + Number((m[2] ?? "").padEnd(2, "0"));
  return valor > 10000 ? null : valor;
}

export function aplicarPercentual(valor: Dinheiro, percentual: number): Dinheiro {
  return Math.floor((valor * percentual + 5000) / 10000);
}

export function descontoLimitado(valor: Dinheiro, percentual: number): Dinheiro {
  const bruto = Math.floor((valor * Math.min(percentual, 3000)) / 10000);
  return Math.max(0, Math.min(bruto, valor - 1));
}

export function textoData(dia: string): string {
  const partes = dia.slice(0, 10).split("-");
  if (partes.length !== 3) return dia;
  return `${partes[2]}/${partes[1]}/${partes[0]}`;
}

const dois = (n: number) => n.toString().padStart(2, "0");

export function dataLocal(instante: Date): string {
  return `${instante.getFullYear().toString().padStart(4, "0")}-${dois(instante.getMonth() + 1)}-${dois(instante.getDate())}`;
}

export function textoDuracao(segundos: number): string {
  const s = Number.isFinite(segundos) && segundos > 0 ? Math.floor(segundos) : 0;
  const horas = Math.floor(s / 3600);
  const minSeg = `${dois(Math.floor((s % 3600) / 60))}:${dois(s % 60)}`;
  return horas > 0 ? `${horas}:${minSeg}` : minSeg;
}

export function mascaraCpf(texto: string): string {
  if (!/^\d{11}$/.test(texto)) return texto;
  return `${texto.slice(0, 3)}.${texto.slice(3, 6)}.${texto.slice(6, 9)}-${texto.slice(9)}`;
}

export function cpfValido(texto: string): boolean {
  const d = texto.replace(/\D/g, "");
  if (d.length !== 11 || /^(\d)\1{10}$/.test(d)) return false;
  const digito = (n: number) => {
    let soma = 0;
    for (let i = 0; i < n; i++) soma += Number(d[i]) * (n + 1 - i);
    const r = (soma * 10) % 11;
    return r === 10 ? 0 : r;
  };
  return digito(9) === Number(d[9]) && digito(10) === Number(d[10]);
}

export function mascaraCelular(texto: string): string {
  const d = texto.replace(/\D/g, "").slice(0, 11);
  if (d.length === 0) return "";
  if (d.length <= 2) return `(${d}`;
  if (d.length <= 7) return `(${d.slice(0, 2)}) ${d.slice(2)}`;
  return `(${d.slice(0, 2)}) ${d.slice(2, 7)}-${d.slice(7)}`;
}

export function juntarEspacos(texto: string): string {
  return texto.split(/\s+/).filter((p) => p !== "").join(" ");
}

export function validarNomeLoja(texto: string): string | null {
  const nome = juntarEspacos(texto);
  if (nome === "") return "Digite o nome da loja.";
  if ([...nome].length > 40) return "O nome da loja pode ter no máximo 40 caracteres.";
  return null;
}

export function prazoVencido(dia: string, prazo: { data: string; dias: number }): boolean {
  const base = new Date(`${prazo.data.slice(0, 10)}T00:00:00Z`);
  base.setUTCDate(base.getUTCDate() + prazo.dias);
  return dia.slice(0, 10) >= base.toISOString().slice(0, 10);
}

export type FormaPagamento =
  | "dinheiro" | "pix" | "debito" | "credito" | "crediario" | "vale_troca" | "cashback";

export const rotulosFormaPagamento: ReadonlyArray<[FormaPagamento, string]> = [
  ["dinheiro", "Dinheiro"],
  ["pix", "PIX"],
  ["debito", "Cartão de débito"],
  ["credito", "Cartão de crédito"],
  ["crediario", "Crediário"],
  ["vale_troca", "Vale-troca"],
  ["cashback", "Cashback"],
];

// Whether the session holds a right. The core decides by the right, so the
// screens follow the session's own list and fall back to the profile (the
// manager and the owner) only for a session that carries none.
export function temAcesso(s: { perfil: string; acessos?: string[] | null }, acesso: string): boolean {
  if (s.acessos) return s.acessos.includes(acesso);
  return s.perfil === "gerente" || s.perfil === "dono";
}
