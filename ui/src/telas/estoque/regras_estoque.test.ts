import { describe, expect, it } from "vitest";
import type { Produto } from "../../shell/api";
import { lerGrade, lerQuantidadeDigitada, linhasDeEtiqueta, motivoDoLancamento, textoMomento } from "./regras_estoque";

const produto: Produto = {
  id: 1, descricao: "Blusa", categoria_id: 1, preco: 5990, custo: 0, garantia_meses: null, ativo: true, atacado: null,
  variacoes: [
    { id: 10, tamanho: "P", cor: "", codigo: "A", estoque_minimo: 2, saldo: 4, ativa: true, fora: 0 },
    { id: 11, tamanho: "M", cor: "", codigo: "B", estoque_minimo: 2, saldo: -1, ativa: true, fora: 0 },
    { id: 12, tamanho: "G", cor: "", codigo: "C", estoque_minimo: 2, saldo: 9, ativa: false, fora: 0 },
  ],
};

describe("stock rules", () => {
  it.each<[string, boolean, number | null]>([
    ["", false, 0], [" 3 ", false, 3], ["-2", false, null], ["-2", true, -2], ["1.5", true, null],
    ["12345678", false, null], ["--1", true, null],
  ])("%j with sign %s reads %j", (t, s, r) => expect(lerQuantidadeDigitada(t, s)).toBe(r));

  it("reads the active variations and stops at the first invalid text", () => {
    expect(lerGrade(produto, { 10: "3", 12: "x" }, false)).toEqual([
      { variacao_id: 10, valor: 3, preenchida: true }, { variacao_id: 11, valor: 0, preenchida: false }]);
    expect(lerGrade(produto, { 10: "-2" }, false)).toBe("Quantidade inválida em P: use números inteiros.");
  });

  it.each<["entrada" | "ajuste", string, string, string]>([
    ["ajuste", "Correção de contagem", " contagem de sábado ", "Correção de contagem: contagem de sábado"],
    ["ajuste", "Peça avariada", "  ", "Peça avariada"],
    ["ajuste", "Outro motivo", "", ""],
    ["entrada", "Peça avariada", "NF 123 ", "NF 123 "],
  ])("%s with %j and %j sends %j", (aba, m, d, r) => expect(motivoDoLancamento(aba, m, d)).toBe(r));

  it("builds label lines from given numbers or from the balances", () => {
    expect(linhasDeEtiqueta(produto, { 10: 3 }).map((l) => [l.variacao, l.quantidade])).toEqual([["P", 3], ["M", 0]]);
    expect(linhasDeEtiqueta(produto).map((l) => l.quantidade)).toEqual([4, 0]);
  });

  it("shows a moment in local time", () => {
    expect(textoMomento("2026-03-05T13:07:00Z")).toBe("05/03/2026 10:07");
    expect(textoMomento("2026-03-05 13:07:00")).toBe("05/03/2026 10:07");
  });
});
