import { describe, expect, it } from "vitest";
import { detalheAtendimento, duracaoAtendimento, quandoAtendimento, rotuloStatus, type ItemHistorico } from "./historico";

const item = (extra: Partial<ItemHistorico> = {}): ItemHistorico => ({
  id: "a1", status: "encerrado", atendente: "Marta", computador: "CAIXA-1", pedidoEm: "2026-03-10T13:00:00Z",
  iniciadoEm: "2026-03-10T13:02:00Z", encerradoEm: "2026-03-10T13:27:00Z", encerradoPor: "cliente", controle: false,
  ...extra,
});

describe("support history lines", () => {
  it.each([
    ["encerrado", "2026-03-10T13:02:00Z", ["Atendido", "ok"]],
    ["encerrado", null, ["Não chegou a conectar", "neutro"]],
    ["recusado", null, ["Recusado neste computador", "neutro"]],
    ["cancelado", null, ["Cancelado pelo atendente", "neutro"]],
    ["expirado", null, ["Ninguém respondeu a tempo", "neutro"]],
    ["pedido", null, ["Aguardando resposta", "aviso"]],
    ["aceito", null, ["Em andamento", "info"]],
    ["em_andamento", "2026-03-10T13:02:00Z", ["Em andamento", "info"]],
  ])("status %s started %s reads %s", (status, iniciadoEm, rotulo) => {
    expect(rotuloStatus({ status, iniciadoEm })).toEqual(rotulo);
  });

  it.each([
    [20, "menos de 1 min"],
    [29, "menos de 1 min"],
    [30, "1 min"],
    [25 * 60, "25 min"],
    [59.6 * 60, "1 h 00 min"],
    [125 * 60, "2 h 05 min"],
    [-120, null],
  ])("%s seconds last %s", (segundos, texto) => {
    const inicio = Date.parse("2026-03-10T13:02:00Z");
    expect(duracaoAtendimento(new Date(inicio).toISOString(), new Date(inicio + segundos * 1000).toISOString())).toBe(texto);
  });

  it.each([
    [null, "2026-03-10T13:27:00Z"],
    ["2026-03-10T13:02:00Z", null],
    ["ontem", "2026-03-10T13:27:00Z"],
  ])("no duration from %s to %s", (inicio, fim) => {
    expect(duracaoAtendimento(inicio, fim)).toBeNull();
  });

  it.each([
    [item(), "Marta · computador CAIXA-1 · 25 min"],
    [item({ computador: "" }), "Marta · 25 min"],
    [item({ iniciadoEm: null }), "Marta · computador CAIXA-1"],
  ])("detail %#", (i, texto) => {
    expect(detalheAtendimento(i)).toBe(texto);
  });

  it("dates the start, else the request, in the Brazilian form; a dash without either", () => {
    const esperado = (iso: string) => new Date(iso).toLocaleString("pt-BR", {
      day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit", minute: "2-digit" });
    expect(quandoAtendimento(item())).toBe(esperado("2026-03-10T13:02:00Z"));
    expect(quandoAtendimento(item()).slice(0, 10)).toBe("10/03/2026");
    expect(quandoAtendimento(item({ iniciadoEm: null }))).toBe(esperado("2026-03-10T13:00:00Z"));
    expect(quandoAtendimento(item({ iniciadoEm: null, pedidoEm: null }))).toBe("—");
  });
});
