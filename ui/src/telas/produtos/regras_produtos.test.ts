import { describe, expect, it } from "vitest";
import {
  cabeNoLimite, dimensoesDaFoto, lerQuantidade, linhaNova, margemDoPreco, montarGrade, nomeDeCategoria, rotuloVariacao,
  validarNomeCategoria, type LinhaGrade,
} from "./regras_produtos";

describe("product rules", () => {
  it.each([["P", "Preta", "P · Preta"], ["P", "", "P"], ["", "Preta", "Preta"], ["", "", "Único"]])(
    "label of %j %j is %s", (t, c, r) => expect(rotuloVariacao(t, c)).toBe(r));

  it.each([[0, 0, "—"], [-5, 0, "—"], [4990, 2240, "55,1%"], [1000, 1500, "-50,0%"], [1000, 0, "100,0%"]])(
    "margin of %i over %i is %s", (p, c, r) => expect(margemDoPreco(p, c)).toBe(r));

  it.each([
    ["  capas   de chuva ", "Capas De Chuva"], ["kit UV", "Kit UV"], ["TV", "TV"], ["CALÇAS", "Calças"],
    ["a", "A"], ["x/Y", "X/y"],
  ])("category %j becomes %j", (t, r) => expect(nomeDeCategoria(t)).toBe(r));

  it.each([
    ["   ", "Digite o nome da categoria."],
    ["Meias & Cia.", "Use só letras, números, espaço e os sinais - & / no nome da categoria."],
    ["a".repeat(41), "O nome da categoria pode ter no máximo 40 caracteres."],
    ["Cama/Mesa & Banho-2", null],
  ])("category %j gives %j", (t, r) => expect(validarNomeCategoria(t)).toBe(r));

  it.each([["12", 12], [" 0 ", 0], ["", -1], ["1.5", -1], ["12345678", -1], ["-2", -1]])(
    "quantity %j is %i", (t, r) => expect(lerQuantidade(t)).toBe(r));

  it.each([[4000, 3000, 640, 480], [300, 200, 300, 200], [3000, 4000, 480, 640], [5000, 3, 640, 1], [641, 641, 640, 640]])(
    "photo %i×%i is drawn at %i×%i", (l, a, rl, ra) => expect(dimensoesDaFoto(l, a)).toEqual({ largura: rl, altura: ra }));

  it("takes Base64 up to 200 KiB of JPEG", () => {
    expect(cabeNoLimite("A".repeat(273066))).toBe(true);
    expect(cabeNoLimite("A".repeat(273068))).toBe(false);
  });
});

describe("the grid", () => {
  const salva = (id: number, t: string, c: string): LinhaGrade => ({ ...linhaNova(t, c), id, saldo: 3 });
  const rotulos = (ls: LinhaGrade[]) => ls.map((l) => rotuloVariacao(l.tamanho, l.cor));

  it.each<[string, string, string[]]>([
    ["P, M", "Preta, Branca", ["P · Preta", "P · Branca", "M · Preta", "M · Branca"]],
    ["p, P", "", ["P"]],
    ["", "preta, Preta, Branca", ["preta", "Branca"]],
    [" , ", "", ["Único"]],
  ])("sizes %j and colours %j", (t, c, r) => {
    expect(rotulos(montarGrade(t, c, [linhaNova("", "")]))).toEqual(r);
  });

  it("keeps saved lines first and what was typed in unsaved lines still in the grid", () => {
    const digitada = { ...linhaNova("P", ""), codigo: "789", estoqueInicial: "5" };
    const linhas = [salva(1, "G", ""), digitada, linhaNova("M", "")];
    const depois = montarGrade("P", "", linhas);
    expect(rotulos(depois)).toEqual(["G", "P"]);
    expect(depois[1]).toBe(digitada);
    // Adding the first colour changes every pair: unsaved lines start afresh.
    const comCor = montarGrade("P", "Azul", depois);
    expect(rotulos(comCor)).toEqual(["G", "P · Azul"]);
    expect(comCor[1].codigo).toBe("");
  });
});
