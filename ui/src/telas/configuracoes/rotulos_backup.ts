// How the backup screens write a backup's reason and size.

export const rotulosMotivoBackup: Readonly<Record<string, string>> = {
  automatico: "Automático",
  fechamento: "Fechamento do expediente",
  manual: "Manual",
  "antes-de-restaurar": "Antes de restaurar",
  "antes-de-atualizar": "Antes de atualizar",
  // The word the cloud keeps for the same reason.
  antes_atualizar: "Antes de atualizar",
};

// A reason the table does not know is shown as it came.
export function rotuloMotivoBackup(motivo: string): string {
  return Object.hasOwn(rotulosMotivoBackup, motivo) ? rotulosMotivoBackup[motivo] : motivo;
}

const MEBI = 1024 * 1024;

export function textoTamanho(bytes: number): string {
  if (bytes >= MEBI) return `${(bytes / MEBI).toFixed(1).replace(".", ",")} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}
