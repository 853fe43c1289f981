// The day panel's and the period report's rules: greeting, change against
// yesterday, gross margin, the bars of the day and hour charts, the period
// presets and the words that follow a count.
import { dataLocal, formatarDinheiro, textoData } from "../../shell/ajudantes";
import type { Barra } from "../../shell/widgets";

// Integer division rounded to the nearest, an exact half going up.
function arredondar(numerador: number, denominador: number): number {
  return Math.floor((2 * numerador + denominador) / (2 * denominador));
}

export function saudacao(hora: number): string {
  if (hora < 12) return "Bom dia";
  if (hora < 18) return "Boa tarde";
  return "Boa noite";
}

export function dataPorExtenso(instante: Date): string {
  const t = new Intl.DateTimeFormat("pt-BR", { weekday: "long", day: "numeric", month: "long", year: "numeric" })
    .format(instante);
  return t.charAt(0).toUpperCase() + t.slice(1);
}

export function comparacaoComOntem(faturamento: number, ontem: number): string {
  if (ontem <= 0) return "Ontem até esta hora: sem vendas";
  const v = arredondar((faturamento - ontem) * 100, ontem);
  return `${v >= 0 ? "+" : ""}${v}% sobre ontem até esta hora`;
}

// Tenths of a percent, or none without a cost or a positive revenue.
export function margemBruta(receita: number, custo: number | null): number | null {
  if (custo === null || receita <= 0) return null;
  return arredondar((receita - custo) * 1000, receita);
}

export function textoMargem(decimos: number | null): string {
  if (decimos === null) return "—";
  const sinal = decimos < 0 ? "-" : "";
  const a = Math.abs(decimos);
  return `${sinal}${Math.floor(a / 10)},${a % 10}%`;
}

export function contagem(n: number, singular: string, plural: string): string {
  return `${n} ${n === 1 ? singular : plural}`;
}

export interface VendasDoDia { dia: string; vendas: number; total: number }
export interface VendasDaHora { hora: number; vendas: number; total: number }

const LIMITE_DIAS = 92;

function diaLocal(texto: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texto);
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
}

function barraDoDia(d: VendasDoDia): Barra {
  return {
    rotulo: textoData(d.dia).slice(0, 5),
    valor: d.total,
    texto: `${formatarDinheiro(d.total)} em ${d.vendas} venda(s)`,
  };
}

// Every day of the period with its sales (zero when none), or, for a period
// of 92 days or more, only the days that had sales.
export function barrasPorDia(de: string, ate: string, porDia: VendasDoDia[]): Barra[] {
  const inicio = diaLocal(de);
  const dias: VendasDoDia[] = [];
  if (inicio !== null) {
    const atual = new Date(inicio);
    while (dias.length < LIMITE_DIAS) {
      const dia = dataLocal(atual);
      if (dia > ate) break;
      dias.push(porDia.find((p) => p.dia === dia) ?? { dia, vendas: 0, total: 0 });
      atual.setDate(atual.getDate() + 1);
    }
  }
  return (inicio === null || dias.length >= LIMITE_DIAS ? porDia : dias).map(barraDoDia);
}

export function barrasPorHora(porHora: VendasDaHora[]): Barra[] {
  const horas = porHora.map((h) => h.hora);
  const primeira = Math.min(8, ...horas);
  const ultima = Math.max(20, ...horas);
  const barras: Barra[] = [];
  for (let hora = primeira; hora <= ultima; hora++) {
    const h = porHora.find((p) => p.hora === hora) ?? { hora, vendas: 0, total: 0 };
    barras.push({ rotulo: `${hora}h`, valor: h.vendas, texto: `${h.vendas} venda(s) · ${formatarDinheiro(h.total)}` });
  }
  return barras;
}

export type Atalho = "hoje" | "7dias" | "mes" | "mes_passado";
export const atalhosDePeriodo: ReadonlyArray<[Atalho, string]> = [
  ["hoje", "Hoje"],
  ["7dias", "Últimos 7 dias"],
  ["mes", "Este mês"],
  ["mes_passado", "Mês passado"],
];

export function periodoDoAtalho(atalho: Atalho, agora: Date): { de: string; ate: string } {
  const hoje = dataLocal(agora);
  const ano = agora.getFullYear();
  const mes = agora.getMonth();
  switch (atalho) {
    case "hoje":
      return { de: hoje, ate: hoje };
    case "7dias":
      return { de: dataLocal(new Date(ano, mes, agora.getDate() - 6)), ate: hoje };
    case "mes":
      return { de: dataLocal(new Date(ano, mes, 1)), ate: hoje };
    case "mes_passado":
      return { de: dataLocal(new Date(ano, mes - 1, 1)), ate: dataLocal(new Date(ano, mes, 0)) };
  }
}

export function avisoCondicionais(vencidos: number): string {
  const inicio = vencidos === 1 ? "1 condicional passou" : `${vencidos} condicionais passaram`;
  return `${inicio} do prazo de devolução. Toque para ver.`;
}

export interface ResumoContas {
  vencidas: number;
  valor_vencidas: number;
  vence_hoje: number;
  valor_hoje: number;
  proximos_7_dias?: number;
}

export function avisoContas(r: ResumoContas): string {
  let t = "Contas a pagar: ";
  if (r.vencidas > 0) t += `${r.vencidas} vencida(s), ${formatarDinheiro(r.valor_vencidas)}. `;
  if (r.vence_hoje > 0) t += `${r.vence_hoje} vence(m) hoje, ${formatarDinheiro(r.valor_hoje)}.`;
  return `${t} Toque para ver.`;
}
