import { describe, expect, it } from "vitest";
import type { EstacaoPareada } from "../../shell/api";
import { estacaoLigada, soDigitos, tempoDesde, validadeCodigo } from "./regras_rede";

const agora = Date.parse("2026-03-10T15:00:00.000Z");
const antes = (segundos: number) => new Date(agora - segundos * 1000).toISOString();
const estacao = (extra: Partial<EstacaoPareada>): EstacaoPareada => ({
  id: "1", nome: "CAIXA-1", impressao: "ab12-cd34-ef56-7890", pareadaEm: antes(90000), ultimoIp: "192.168.0.21",
  ultimoContato: antes(10), removidaEm: null, ...extra,
});

describe("store network rules", () => {
  it.each([
    ["contact 44 s ago", {}, 44, true],
    ["contact 45 s ago", {}, 45, false],
    ["never in contact", { ultimoContato: null }, 0, false],
    ["removed a moment after its contact", { removidaEm: antes(1) }, 1, false],
  ])("a station with %s is linked: %s", (_, extra, segundos, ligada) => {
    expect(estacaoLigada(estacao({ ultimoContato: antes(segundos), ...extra }), agora)).toBe(ligada);
  });

  it.each([
    [null, "nunca"],
    [-30, "agora"],
    [59, "agora"],
    [61, "há 1 min"],
    [3599, "há 59 min"],
    [3600, "há 1 h"],
    [86400, "há 1 dia"],
    [172800, "há 2 dias"],
  ])("%s seconds ago reads %s", (segundos, texto) => {
    expect(tempoDesde(segundos === null ? null : antes(segundos), agora)).toBe(texto);
  });

  it.each([[600, "10:00"], [599, "9:59"], [65, "1:05"], [9, "0:09"]])("%i seconds of code read %s", (s, texto) => {
    expect(validadeCodigo(s)).toBe(texto);
  });

  it.each([
    ["4a78b00", 5, "47800"],
    ["1234567", 6, "123456"],
    ["12 34-5", 6, "12345"],
    ["１２３", 6, ""],
  ])("typing %j keeps %i digits at most: %j", (texto, maximo, fica) => {
    expect(soDigitos(texto, maximo)).toBe(fica);
  });
});
