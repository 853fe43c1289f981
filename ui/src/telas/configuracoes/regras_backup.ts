// What the backup section reads from the store and the rules it shows them by:
// the reason labels, the sizes, the date and time of a backup and how healthy
// the local backups are.

export interface ArquivoBackup {
  arquivo: string;
  nome: string;
  local: "padrao" | "extra";
  criadoEm: string;
  motivo: string;
  tamanho: number;
  loja: string;
  computador: string;
  app: string;
  chaveId: string | null;
}

export interface NuvemBackup {
  ativa: boolean;
  texto: string | null;
  por: string | null;
  em: string | null;
  ultimoEnvioEm: string | null;
  ultimoErro: string | null;
}

export interface SituacaoBackup {
  disponivel: boolean;
  ativo: boolean;
  intervaloHoras: number;
  pastaPadrao: string | null;
  pastaExtra: string | null;
  chaveId: string | null;
  recuperacaoVistaEm: string | null;
  emAndamento: boolean;
  ultimoErro: string | null;
  ultimoAviso: string | null;
  caixaDaRede: boolean;
  backups: ArquivoBackup[];
  nuvem: NuvemBackup;
}

export const rotulosMotivoBackup: Readonly<Record<string, string>> = {
  automatico: "Automático",
  fechamento: "Fechamento do expediente",
  manual: "Manual",
  "antes-de-restaurar": "Antes de restaurar",
  "antes-de-atualizar": "Antes de atualizar",
  antes_atualizar: "Antes de atualizar",
};

export function rotuloMotivo(motivo: string): string {
  return Object.hasOwn(rotulosMotivoBackup, motivo) ? rotulosMotivoBackup[motivo] : motivo;
}

export const intervalosBackup = [1, 2, 4, 6, 8, 12, 24] as const;

export function rotuloIntervalo(horas: number): string {
  return horas === 1 ? "1 hora" : `${horas} horas`;
}

const MIB = 1024 * 1024;

// From one MiB up in MB with one decimal, below in whole KB (at least 1).
export function textoTamanho(bytes: number): string {
  if (bytes >= MIB) return `${(bytes / MIB).toFixed(1).replace(".", ",")} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

const dois = (n: number) => String(n).padStart(2, "0");

// A time stamp as the local day/month/year and hour:minute.
export function textoDataHora(carimbo: string): string {
  const d = new Date(carimbo);
  if (Number.isNaN(d.getTime())) return carimbo;
  return `${dois(d.getDate())}/${dois(d.getMonth() + 1)}/${d.getFullYear()} ${dois(d.getHours())}:${dois(d.getMinutes())}`;
}

export type SaudeBackup = "ok" | "atrasado" | "critico";

type DadosDaSaude = Pick<SituacaoBackup, "backups" | "intervaloHoras" | "chaveId">;

// The newest backup of the store in use: made with its key. A restored store's
// folder also lists the copy of the store it replaced, and an extra folder may
// hold other stores' backups; none of them protects this one.
function ultimoDaLoja(situacao: DadosDaSaude): ArquivoBackup | undefined {
  return situacao.backups.find((b) => b.chaveId === situacao.chaveId);
}

export function saudeDoBackup(situacao: DadosDaSaude, agora: Date): SaudeBackup {
  const ultimo = ultimoDaLoja(situacao);
  if (!ultimo) return "critico";
  const horas = Math.max(0, (agora.getTime() - new Date(ultimo.criadoEm).getTime()) / 3_600_000);
  if (horas > 24) return "critico";
  if (horas > situacao.intervaloHoras + 1) return "atrasado";
  return "ok";
}

// The line that tells how recent the newest backup is.
export function linhaDaSaude(situacao: DadosDaSaude, agora: Date): string {
  const ultimo = ultimoDaLoja(situacao);
  if (!ultimo) return "Nenhum backup feito ainda";
  const base = `Último backup: ${textoDataHora(ultimo.criadoEm)} (${rotuloMotivo(ultimo.motivo)})`;
  return saudeDoBackup(situacao, agora) === "critico" ? `${base} — mais de 24 horas sem backup!` : base;
}
