import { describe, expect, it } from "vitest";
import {
  cpfValido, descontoLimitado, formatarDinheiro, formatarPercentual, lerDinheiro, lerPercentual,
  mascaraCelular, mascaraCpf, textoData, textoDuracao, validarNomeLoja, prazoVencido, aplicarPercentual, temAcesso,
} from "./ajudantes";

describe("lerDinheiro", () => {
  it.each([
    ["100,00", 10000],
    ["R$ 1.234,5", 123450],
    ["R$1.234,56", 123456],
    ["  12  ", 1200],
    ["0,05", 5],
    ["12,345", null],
    ["-5", null],
    ["1,2,3", null],
    ["", null],
    ["R$", null],
    ["12,", null],
    ["1 000", null],
  ])("%j → %j", (texto, valor) => expect(lerDinheiro(texto)).toBe(valor));
});

describe("formatarDinheiro", () => {
  it.each([
    [0, "R$ 0,00"],
    [5, "R$ 0,05"],
    [123456, "R$ 1.234,56"],
    [100000000, "R$ 1.000.000,00"],
    [-250, "-R$ 2,50"],
  ])("%d → %s", (c, t) => expect(formatarDinheiro(c)).toBe(t));

  it("reads back what it writes", () => {
    for (const c of [0, 1, 99, 100, 123456, 987654321]) expect(lerDinheiro(formatarDinheiro(c))).toBe(c);
  });
});

describe("formatarPercentual", () => {
  it.each([
    [1200, "12%"],
    [1250, "12,5%"],
    [1205, "12,05%"],
    [0, "0%"],
    [5, "0,05%"],
    [10000, "100%"],
    [-1250, "-12,5%"],
    [-50, "-0,5%"],
  ])("%d → %s", (v, t) => expect(formatarPercentual(v)).toBe(t));
});

describe("lerPercentual", () => {
  it.each([
    ["100", 10000],
    ["5%", 500],
    [" 12,5 % ", 1250],
    ["0,05", 5],
    ["100,01", null],
    ["1000", null],
    ["", null],
    ["%", null],
    ["-1", null],
    ["12,345", null],
  ])("%j → %j", (t, v) => expect(lerPercentual(t)).toBe(v));
});

describe("other helpers", () => {
  it("limits an early-settlement discount", () => {
    expect(descontoLimitado(100, 10000)).toBe(30);
    expect(descontoLimitado(1, 5000)).toBe(0);
    expect(descontoLimitado(1000, 1000)).toBe(100);
  });
  it("rounds a percentage half up", () => {
    expect(aplicarPercentual(15, 5000)).toBe(8);
    expect(aplicarPercentual(14, 5000)).toBe(7);
  });
  it("masks and checks CPFs", () => {
    expect(mascaraCpf("52998224725")).toBe("529.982.247-25");
    expect(mascaraCpf("5299822472")).toBe("5299822472");
    expect(mascaraCpf("529982247250")).toBe("529982247250");
    expect(cpfValido("529.982.247-25")).toBe(true);
    expect(cpfValido("52998224724")).toBe(false);
    expect(cpfValido("00000000000")).toBe(false);
  });
  it.each([
    ["", ""],
    ["1", "(1"],
    ["119", "(11) 9"],
    ["11987654321", "(11) 98765-4321"],
    ["(11) 98765-43219", "(11) 98765-4321"],
  ])("mascaraCelular %j → %j", (t, m) => expect(mascaraCelular(t)).toBe(m));
  it("writes dates and durations", () => {
    expect(textoData("2026-12-16T10:00:00Z")).toBe("16/12/2026");
    expect(textoData("ontem")).toBe("ontem");
    expect(textoDuracao(-3)).toBe("00:00");
    expect(textoDuracao(75)).toBe("01:15");
    expect(textoDuracao(3675)).toBe("1:01:15");
  });
  it("checks the store name and deadlines", () => {
    expect(validarNomeLoja("   ")).toBe("Digite o nome da loja.");
    expect(validarNomeLoja("a".repeat(41))).toBe("O nome da loja pode ter no máximo 40 caracteres.");
    expect(validarNomeLoja("  Loja   da  Ana ")).toBeNull();
    expect(prazoVencido("2026-03-02", { data: "2026-02-28", dias: 2 })).toBe(true);
    expect(prazoVencido("2026-03-01", { data: "2026-02-28", dias: 2 })).toBe(false);
  });
});

describe("temAcesso", () => {
  it.each([
    [{ perfil: "gerente", acessos: null }, "configurar_loja", true],
    [{ perfil: "operador", acessos: null }, "configurar_loja", false],
    [{ perfil: "gerente", acessos: ["acessar_gerencia"] }, "configurar_loja", false],
    [{ perfil: "operador", acessos: ["acessar_gerencia"] }, "acessar_gerencia", true],
  ])("%j holding %s: %s", (sessao, acesso, esperado) => {
    expect(temAcesso(sessao, acesso)).toBe(esperado);
  });
});
