import { describe, expect, it } from "vitest";
import type { ItemDaNota } from "../../shell/api";
import { decisaoPadrao, montarDecisoes, nomeSugerido, pecasDaNota } from "./regras_nota";

const item = (extra: Partial<ItemDaNota> = {}): ItemDaNota => ({
  numero: 1, codigo: "F-1", ean: null, descricao: "CAMISETA  BASICA ALGODAO M", ncm: "61091000", unidade: "UN",
  quantidade: 120000, custoTotal: 30000, fatorNota: null, sugestao: null, ...extra,
});

describe("invoice rules", () => {
  it.each<[number, number, number | null]>([
    [20000, 12, 24], [20000, 0, null], [20000, 10001, null], [20000, 1.5, null], [15000, 1, null], [15000, 2, 3],
    [0, 5, null],
  ])("quantity %i with factor %s gives %j pieces", (q, f, r) => expect(pecasDaNota(q, f)).toBe(r));

  it("suggests a capitalised name", () => {
    expect(nomeSugerido("  CAMISETA  BASICA\\tALGODAO M ".replace("\\t", "\t"))).toBe("Camiseta Basica Algodao M");
  });

  it("starts an unmatched item as new, at twice the unit cost by default", () => {
    const d = decisaoPadrao(item({ custoTotal: 30000 }), 100);
    expect(d).toMatchObject({ acao: "novo", codigo: "", fator: "1", descricao: "Camiseta Basica Algodao M", preco: "50,00",
      usarCodigo: false });
  });

  it("starts a matched item as the store's product with the suggestion's factor", () => {
    const d = decisaoPadrao(item({ ean: "7891000100110", fatorNota: 6,
      sugestao: { descricao: "Relógio", codigo: "7891000100110", fator: 12, origem: "codigo_barras" } }), 100);
    expect(d).toMatchObject({ acao: "existente", codigo: "7891000100110", fator: "12", usarCodigo: true });
  });

  it.each([
    [{ acao: "existente", codigo: " ", fator: "1" }, "Item 1: informe o código do produto na loja."],
    [{ acao: "existente", codigo: "X", fator: "0" }, "Item 1: o fator não dá peças inteiras (ex.: caixa com 12 = 12)."],
    [{ acao: "novo", categoriaId: null }, "Item 1: escolha a categoria do produto novo."],
    [{ acao: "novo", categoriaId: 3, preco: "0" }, "Item 1: informe o preço de venda."],
  ])("decision %j stops with %s", (parte, frase) => {
    const d = { ...decisaoPadrao(item(), 100), ...parte } as ReturnType<typeof decisaoPadrao>;
    expect(montarDecisoes([item()], { 1: d })).toBe(frase);
  });

  it("builds the decisions in the invoice's order", () => {
    const itens = [item(), item({ numero: 2 }), item({ numero: 3, ean: "789" })];
    const ds = {
      1: { ...decisaoPadrao(itens[0], 100), acao: "ignorar" as const },
      2: { ...decisaoPadrao(itens[1], 100), acao: "existente" as const, codigo: " AB1 ", fator: "12" },
      3: { ...decisaoPadrao(itens[2], 100), categoriaId: 4, tamanho: " M ", cor: "" },
    };
    expect(montarDecisoes(itens, ds)).toEqual([
      { acao: "ignorar", item: 1 },
      { acao: "existente", item: 2, codigo: "AB1", fator: 12 },
      { acao: "novo", item: 3, descricao: "Camiseta Basica Algodao M", categoria_id: 4, preco: 5000, fator: 1, tamanho: "M",
        cor: "", usar_codigo_da_nota: true },
    ]);
  });
});
