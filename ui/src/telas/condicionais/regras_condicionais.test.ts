import { describe, expect, it } from "vitest";
import type { ItemDoCaixa } from "../caixa/regras_caixa";
import { ficouComCliente, lerPrazo, lerVoltou, mudarQuantidade, somarPeca } from "./regras_condicionais";

const item = (variacao_id: number) => ({ variacao_id, descricao: "Blusa", variacao: "M Azul", preco: 5990 }) as ItemDoCaixa;

describe("consignment rules", () => {
  it.each([
    ["3", 3], ["1", 1], ["30", 30], [" 7 ", 7], ["2,5", null], ["0", null], ["31", null], ["", null], ["abc", null],
  ])("reads the period %j as %j", (texto, esperado) => {
    expect(lerPrazo(texto)).toBe(esperado);
  });

  it.each([
    ["2", 3, 2], ["9", 3, 3], ["-1", 3, 0], ["", 3, 0], ["x", 3, 0], ["1.7", 3, 1],
  ])("clamps the returned count %j of %j pieces to %j", (texto, levou, esperado) => {
    expect(lerVoltou(texto, levou)).toBe(esperado);
  });

  it("adds pieces held at 999 and changes them as the cart does", () => {
    let linhas = somarPeca([], item(1), 2);
    linhas = somarPeca(linhas, item(2), 1);
    linhas = somarPeca(linhas, item(1), 998);
    expect(linhas.map((l) => [l.variacao_id, l.quantidade])).toEqual([[1, 999], [2, 1]]);
    expect(mudarQuantidade(linhas, 1, 1)[0].quantidade).toBe(999);
    expect(mudarQuantidade(linhas, 2, -1).map((l) => l.variacao_id)).toEqual([1]);
    expect(mudarQuantidade(linhas, 1, -Infinity).map((l) => l.variacao_id)).toEqual([2]);
  });

  it("totals what stayed with the customer at the price of the day the pieces left", () => {
    const itens = [{ quantidade: 2, preco_unitario: 5990 }, { quantidade: 1, preco_unitario: 12000 }];
    expect(ficouComCliente(itens, [1, 1])).toEqual({ pecas: 1, valor: 5990 });
    expect(ficouComCliente(itens, [2, 1])).toEqual({ pecas: 0, valor: 0 });
  });
});
