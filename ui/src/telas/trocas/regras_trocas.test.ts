import { describe, expect, it } from "vitest";
import { avisoDoVale, itensDaTroca, numeroDaVenda, type VendaParaTroca } from "./regras_trocas";

const linha = (item: number) => ({
  item, variacao_id: item * 10, descricao: "Peça", variacao: "M", codigo: "1", quantidade: 3, trocado: 0,
  preco_unitario: 1000, garantia_meses: 0, garantia_ate: null,
});
const venda: VendaParaTroca = {
  numero: 12, data: "2026-12-01", data_hora: "01/12/2026 10:00", dias: 3, cliente: null, vendedor: null,
  cancelada: false, subtotal: 3000, total: 3000, itens: [linha(1), linha(2), linha(3)],
};

describe("exchange rules", () => {
  it.each([
    ["12", 12], [" nº 0012 ", 12], ["", 0], ["abc", 0], ["0", 0],
  ])("the sale number of %j is %d", (texto, numero) => {
    expect(numeroDaVenda(texto)).toBe(numero);
  });

  it.each([
    [{ 3: " 2 ", 1: "1", 2: "0" }, { itens: [{ item: 1, quantidade: 1 }, { item: 3, quantidade: 2 }] }],
    [{ 1: "", 2: "0" }, { erro: "Informe quantas peças de cada item o cliente está devolvendo." }],
    [{ 1: "1,5" }, { erro: "Quantidade inválida: use números inteiros." }],
    [{ 1: "-1" }, { erro: "Quantidade inválida: use números inteiros." }],
    [{ 1: "1000" }, { erro: "Quantidade inválida: use números inteiros." }],
    [{ 9: "1" }, { erro: "Informe quantas peças de cada item o cliente está devolvendo." }],
  ])("quantities %j give %j", (quantidades, esperado) => {
    expect(itensDaTroca(venda, quantidades)).toEqual(esperado);
  });

  it.each([
    ["Impressora sem papel.", "O vale não saiu na impressora: Impressora sem papel. Anote o código."],
    ["Sem impressora", "O vale não saiu na impressora: Sem impressora. Anote o código."],
  ])("the printer warning %j", (aviso, frase) => {
    expect(avisoDoVale(aviso)).toBe(frase);
  });
});
