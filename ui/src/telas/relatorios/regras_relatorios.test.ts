import { describe, expect, it } from "vitest";
import {
  avisoCondicionais, avisoContas, barrasPorDia, barrasPorHora, comparacaoComOntem, contagem, dataPorExtenso, margemBruta,
  periodoDoAtalho, saudacao, textoMargem,
} from "./regras_relatorios";

describe("panel and report rules", () => {
  it.each([[0, "Bom dia"], [11, "Bom dia"], [12, "Boa tarde"], [17, "Boa tarde"], [18, "Boa noite"], [23, "Boa noite"]])(
    "at %i h the greeting is %s", (hora, texto) => expect(saudacao(hora)).toBe(texto));

  it("writes today's date in long form with a capital first letter", () => {
    expect(dataPorExtenso(new Date(2026, 11, 17, 10))).toBe("Quinta-feira, 17 de dezembro de 2026");
  });

  it.each([
    [15000, 20000, "-25% sobre ontem até esta hora"],
    [11200, 10000, "+12% sobre ontem até esta hora"],
    [10000, 10000, "+0% sobre ontem até esta hora"],
    [1, 200, "-99% sobre ontem até esta hora"], // -99,5: an exact half goes up
    [0, 300, "-100% sobre ontem até esta hora"],
    [5000, 0, "Ontem até esta hora: sem vendas"],
  ])("today %i against yesterday %i: %s", (hoje, ontem, texto) => expect(comparacaoComOntem(hoje, ontem)).toBe(texto));

  it.each([
    [10000, 5750, "42,5%"],
    [10000, 10500, "-5,0%"],
    [3, 2, "33,3%"],
    [2000, 1999, "0,1%"], // 0,5 tenth rounds up
    [10000, null, "—"],
    [0, 0, "—"],
    [-100, 50, "—"],
  ])("revenue %i and cost %s give the margin %s", (receita, custo, texto) =>
    expect(textoMargem(margemBruta(receita, custo))).toBe(texto));

  it("writes the singular only for exactly one", () => {
    expect([0, 1, 2].map((n) => contagem(n, "peça", "peças"))).toEqual(["0 peças", "1 peça", "2 peças"]);
  });

  it("walks every day of a period under 92 days, zero days included", () => {
    const barras = barrasPorDia("2026-01-30", "2026-02-02", [{ dia: "2026-01-31", vendas: 2, total: 12345 }]);
    expect(barras).toEqual([
      { rotulo: "30/01", valor: 0, texto: "R$ 0,00 em 0 venda(s)" },
      { rotulo: "31/01", valor: 12345, texto: "R$ 123,45 em 2 venda(s)" },
      { rotulo: "01/02", valor: 0, texto: "R$ 0,00 em 0 venda(s)" },
      { rotulo: "02/02", valor: 0, texto: "R$ 0,00 em 0 venda(s)" },
    ]);
  });

  it.each([
    ["2026-01-01", "2026-04-01", 91], // 91 days: one bar each
    ["2026-01-01", "2026-04-02", 1], // 92 days: only the days with sales
    ["2026-03-08", "2026-03-08", 1], // a day across no clock change
    ["2026-10-31", "2026-11-02", 3],
    ["", "2026-04-02", 1], // an emptied start date: the days as they came
  ])("from %s to %s the day chart has %i bars", (de, ate, n) => {
    expect(barrasPorDia(de, ate, [{ dia: "2026-01-05", vendas: 1, total: 100 }])).toHaveLength(n);
  });

  it("leaves the day chart empty only for a long period without sales", () => {
    expect(barrasPorDia("2026-01-01", "2026-12-31", [])).toEqual([]);
  });

  it.each([
    [[], "8h", "20h", 13],
    [[{ hora: 7, vendas: 1, total: 500 }, { hora: 22, vendas: 3, total: 900 }], "7h", "22h", 16],
  ])("hour bars %#", (porHora, primeira, ultima, n) => {
    const barras = barrasPorHora(porHora);
    expect([barras[0].rotulo, barras.at(-1)!.rotulo, barras.length]).toEqual([primeira, ultima, n]);
  });

  it("an hour bar measures the count of sales and reads both figures", () => {
    const barras = barrasPorHora([{ hora: 10, vendas: 3, total: 4590 }]);
    expect(barras[2]).toEqual({ rotulo: "10h", valor: 3, texto: "3 venda(s) · R$ 45,90" });
  });

  it.each([
    ["hoje", "2026-03-10", "2026-03-10"],
    ["7dias", "2026-03-04", "2026-03-10"],
    ["mes", "2026-03-01", "2026-03-10"],
    ["mes_passado", "2026-02-01", "2026-02-28"],
  ] as const)("the preset %s runs from %s to %s", (atalho, de, ate) => {
    expect(periodoDoAtalho(atalho, new Date(2026, 2, 10, 23, 30))).toEqual({ de, ate });
  });

  it("last month of January is December of the year before", () => {
    expect(periodoDoAtalho("mes_passado", new Date(2026, 0, 15))).toEqual({ de: "2025-12-01", ate: "2025-12-31" });
  });

  it.each([
    [1, "1 condicional passou do prazo de devolução. Toque para ver."],
    [3, "3 condicionais passaram do prazo de devolução. Toque para ver."],
  ])("consignment alert for %i", (n, texto) => expect(avisoCondicionais(n)).toBe(texto));

  it.each([
    [{ vencidas: 2, valor_vencidas: 30000, vence_hoje: 1, valor_hoje: 5000 },
      "Contas a pagar: 2 vencida(s), R$ 300,00. 1 vence(m) hoje, R$ 50,00. Toque para ver."],
    [{ vencidas: 0, valor_vencidas: 0, vence_hoje: 1, valor_hoje: 5000 }, "Contas a pagar: 1 vence(m) hoje, R$ 50,00. Toque para ver."],
  ])("payables alert %#", (resumo, texto) => expect(avisoContas(resumo)).toBe(texto));
});
