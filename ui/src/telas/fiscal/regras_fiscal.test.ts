import { describe, expect, it } from "vitest";
import {
  UFS, categoriasDosProdutos, crc16, escolherCst, escolherIbsCbs, escolherPisCofins, filtrarProdutos, lerTaxa, perfilNovo,
  pixDeTeste, resumoDoPerfil, textoSimples, type Perfil, type ProdutoFiscal,
} from "./regras_fiscal";

const normal = perfilNovo("normal");

describe("fiscal screen rules", () => {
  it("lists the 27 states in the order of their names", () => {
    expect(UFS).toHaveLength(27);
    expect(UFS.map(([, n]) => n)).toEqual([...UFS.map(([, n]) => n)].sort((a, b) => a.localeCompare(b, "pt-BR")));
  });

  it.each<[Perfil, string]>([
    [normal, "ICMS 18% · CFOP 5102 · PIS 1,65% / COFINS 7,6% · IBS/CBS 000001"],
    [perfilNovo("simples_nacional"), "CSOSN 102 · CFOP 5102"],
    [{ ...normal, icms: { tipo: "cst00", aliquota: 1200, fcp: 200 }, pis_cofins: { tipo: "sem_valor", cst: 4 }, ibs_cbs: null },
      "ICMS 12% + FCP 2% · CFOP 5102 · PIS/COFINS CST 04"],
    [{ ...normal, icms: { tipo: "cst_isento", cst: 40 }, c_benef: "RJ800001", pis_cofins: { tipo: "outras" },
      ibs_cbs: { tipo: "reduzida", c_class_trib: "200003", reducao: 6000 } },
      "CST 40 (isento) · CFOP 5102 · cBenef RJ800001 · IBS/CBS 200003 (−60%)"],
    [{ ...normal, icms: { tipo: "cst60" }, ibs_cbs: null }, "CST 60 (ST) · CFOP 5102 · PIS 1,65% / COFINS 7,6%"],
  ])("summary %#", (perfil, texto) => expect(resumoDoPerfil(perfil)).toBe(texto));

  it.each([["12,5", 1250], ["", 0], ["18", 1800], ["0,333", 33], ["abc", 0]])("rate %s reads %i", (t, v) =>
    expect(lerTaxa(t)).toBe(v));

  it("the ICMS choice sets its variant and clears cBenef only for 00 and 60", () => {
    const isento = escolherCst({ ...normal, c_benef: "PR800001" }, "41");
    expect([isento.icms, isento.c_benef]).toEqual([{ tipo: "cst_isento", cst: 41 }, "PR800001"]);
    expect(escolherCst(isento, "00")).toMatchObject({ icms: { tipo: "cst00", aliquota: 1800 }, c_benef: null });
    expect(escolherCst(isento, "60")).toMatchObject({ icms: { tipo: "cst60" }, c_benef: null });
  });

  it.each([
    ["01", { tipo: "tributado", aliquota_pis: 165, aliquota_cofins: 760 }],
    ["49", { tipo: "outras" }],
    ["06", { tipo: "sem_valor", cst: 6 }],
  ])("PIS/COFINS %s", (cst, esperado) => expect(escolherPisCofins(normal, cst).pis_cofins).toEqual(esperado));

  it.each([
    ["000001", "200", { tipo: "reduzida", c_class_trib: "200003", reducao: 10000 }],
    ["200010", "200", { tipo: "reduzida", c_class_trib: "200010", reducao: 10000 }],
    ["200010", "410", { tipo: "sem_incidencia", c_class_trib: "410001" }],
    ["200010", "000", { tipo: "integral", c_class_trib: "000001" }],
    ["000001", "", null],
  ])("cClassTrib %s with the choice %s", (atual, escolha, esperado) => {
    expect(escolherIbsCbs({ ...normal, ibs_cbs: { tipo: "integral", c_class_trib: atual } }, escolha).ibs_cbs).toEqual(esperado);
  });

  it("keeps a reduced profile's own reduction", () => {
    const p: Perfil = { ...normal, ibs_cbs: { tipo: "reduzida", c_class_trib: "200003", reducao: 6000 } };
    expect(escolherIbsCbs(p, "200").ibs_cbs).toEqual(p.ibs_cbs);
  });

  const produto = (id: number, descricao: string, ncm: string | null, perfil_id: number | null, categoria_id = 1): ProdutoFiscal =>
    ({ id, descricao, categoria_id, categoria: `Cat ${categoria_id}`, ncm, cest: null, origem: 0, perfil_id });
  const produtos = [produto(1, "Ação de graças", null, 1, 2), produto(2, "Caneca", "69120000", 1), produto(3, "Boné", "65050022", null, 3)];

  it.each([
    ["", true, [1, 3]],
    ["", false, [1, 2, 3]],
    ["acao", false, [1]],
    ["6912", false, [2]],
    ["  BONÉ ", true, [3]],
    ["xyz", false, []],
  ])("search %j, only pending %s", (busca, so, ids) =>
    expect(filtrarProdutos(produtos, busca, so).map((p) => p.id)).toEqual(ids));

  it("offers the categories of all listed products in order of appearance", () => {
    expect(categoriasDosProdutos(produtos).map((c) => c.id)).toEqual([2, 1, 3]);
  });

  it.each([["Loja Açaí", 25, "Loja Acai"], ["São Paulo", 15, "Sao Paulo"], ["@@##", 25, ""],
    ["Rio  de   Janeiro e mais", 15, "Rio de Janeiro"], ["Ab-c. D/e", 25, "Ab-c. De"]])(
    "plain %j", (texto, limite, esperado) => expect(textoSimples(texto, limite)).toBe(esperado));

  it("computes CRC-16/CCITT-FALSE", () => expect(crc16("123456789")).toBe("29B1"));

  it("builds the test PIX text for R$ 1,00", () => {
    const t = pixDeTeste("loja@exemplo.com.br", "Loja Açaí", "São Paulo")!;
    expect(t.slice(0, -4)).toBe(
      "000201" + "2641" + "0014br.gov.bcb.pix" + "0119loja@exemplo.com.br" + "52040000" + "5303986" + "54041.00"
      + "5802BR" + "5909Loja Acai" + "6009Sao Paulo" + "62070503***" + "6304");
    expect(t.slice(-4)).toBe(crc16(t.slice(0, -4)));
    expect(pixDeTeste("loja@exemplo.com.br", "!!!", "São Paulo")).toBeNull();
  });
});
