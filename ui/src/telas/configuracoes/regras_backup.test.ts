import { describe, expect, it } from "vitest";
import {
  linhaDaSaude, rotuloIntervalo, rotuloMotivo, saudeDoBackup, textoDataHora, textoTamanho, type ArquivoBackup,
} from "./regras_backup";

const agora = new Date("2026-03-10T15:00:00Z");
const horasAtras = (h: number) => new Date(agora.getTime() - h * 3_600_000).toISOString();
const CHAVE = "0123456789abcdef";
const arquivo = (criadoEm: string, motivo = "automatico", chaveId = CHAVE) => ({ criadoEm, motivo, chaveId }) as ArquivoBackup;

describe("backup health", () => {
  it.each([
    [5, 4, "ok"],
    [5.5, 4, "atrasado"],
    [25, 4, "critico"],
    [24, 24, "ok"],
    [-2, 1, "ok"],
  ])("a newest backup %s hours old every %s hours is %s", (horas, intervaloHoras, saude) => {
    expect(saudeDoBackup({ backups: [arquivo(horasAtras(horas))], intervaloHoras, chaveId: CHAVE }, agora)).toBe(saude);
  });

  it("reads the newest backup's time and reason, with the 24-hour warning only when one exists", () => {
    // Brasília is UTC-3 in March.
    expect(linhaDaSaude({ backups: [arquivo(horasAtras(25), "manual")], intervaloHoras: 4, chaveId: CHAVE }, agora))
      .toBe("Último backup: 09/03/2026 11:00 (Manual) — mais de 24 horas sem backup!");
    expect(linhaDaSaude({ backups: [arquivo(horasAtras(1), "fechamento")], intervaloHoras: 4, chaveId: CHAVE }, agora))
      .toBe("Último backup: 10/03/2026 11:00 (Fechamento do expediente)");
    expect(saudeDoBackup({ backups: [], intervaloHoras: 4, chaveId: CHAVE }, agora)).toBe("critico");
    expect(linhaDaSaude({ backups: [], intervaloHoras: 4, chaveId: CHAVE }, agora)).toBe("Nenhum backup feito ainda");
  });

  it("counts only the backups of the store in use, made with its key", () => {
    // A restored store: the newest file is the copy of the store it replaced.
    const restaurada = [arquivo(horasAtras(0.1), "antes-de-restaurar", "fedcba9876543210"), arquivo(horasAtras(30), "manual")];
    expect(linhaDaSaude({ backups: restaurada, intervaloHoras: 4, chaveId: CHAVE }, agora))
      .toBe("Último backup: 09/03/2026 06:00 (Manual) — mais de 24 horas sem backup!");
    // Until this store makes one, it has none; nor has a store without a key yet.
    for (const chaveId of [CHAVE, null]) {
      expect(saudeDoBackup({ backups: restaurada.slice(0, 1), intervaloHoras: 4, chaveId }, agora)).toBe("critico");
      expect(linhaDaSaude({ backups: restaurada.slice(0, 1), intervaloHoras: 4, chaveId }, agora))
        .toBe("Nenhum backup feito ainda");
    }
  });
});

describe("backup display rules", () => {
  it.each([
    [1_048_575, "1024 KB"],
    [1_048_576, "1,0 MB"],
    [3_355_443, "3,2 MB"],
    [100, "1 KB"],
    [0, "1 KB"],
  ])("%s bytes read %s", (bytes, texto) => {
    expect(textoTamanho(bytes)).toBe(texto);
  });

  it.each([
    ["automatico", "Automático"],
    ["antes-de-restaurar", "Antes de restaurar"],
    ["antes_atualizar", "Antes de atualizar"],
    ["constructor", "constructor"],
    ["outro", "outro"],
  ])("reason %s reads %s", (motivo, rotulo) => {
    expect(rotuloMotivo(motivo)).toBe(rotulo);
  });

  it("writes intervals and time stamps the Brazilian way", () => {
    expect([1, 2, 24].map(rotuloIntervalo)).toEqual(["1 hora", "2 horas", "24 horas"]);
    expect(textoDataHora("2026-01-02T03:04:00Z")).toBe("02/01/2026 00:04");
    expect(textoDataHora("sem data")).toBe("sem data");
  });
});
