import { describe, expect, it } from "vitest";
import { contaAberta, perguntaDePagamento, situacoesDeConta } from "./tela";
import { taxaNoCampo } from "../vendedores/tela";

describe("bills and salespeople helpers", () => {
  it.each([
    ["caixa", "Tirar R$ 1.234,50 da gaveta e dar como paga?"],
    ["fora", "Confirmar que R$ 1.234,50 foram pagos pelo banco ou PIX?"],
  ] as const)("asks before paying from %s", (forma, texto) => expect(perguntaDePagamento(forma, 123450)).toBe(texto));

  it("only open bills take actions", () => {
    expect(Object.keys(situacoesDeConta).filter((s) => contaAberta(s as never))).toEqual(["aberta", "vence_hoje", "vencida"]);
  });

  it.each([[250, "2,5"], [500, "5"], [1025, "10,25"], [0, "0"]])("rate %i shows as %s in the form", (taxa, texto) =>
    expect(taxaNoCampo(taxa)).toBe(texto));
});
