import { describe, expect, it } from "vitest";
import {
  contasDoPagamento, lerCodigoComQuantidade, lerDesconto, melhorPreco, precosDaVenda, precosOrcados,
  recebidoParaConferir, seguirTotal, type LinhaDoCaixa, type PromocaoDoItem,
} from "./regras_caixa";

describe("lerCodigoComQuantidade", () => {
  it.each([
    ["789", { quantidade: 1, codigo: "789" }],
    ["3*789123", { quantidade: 3, codigo: "789123" }],
    [" 12 x 34 ", { quantidade: 12, codigo: "34" }],
    ["2Xabc9", { quantidade: 2, codigo: "ABC9" }],
    ["999*1", { quantidade: 999, codigo: "1" }],
    ["0*123", null],
    ["1000*789", null],
    ["camiseta preta", null],
    ["3*", null],
    ["A".repeat(21), null],
  ])("%s", (texto, esperado) => expect(lerCodigoComQuantidade(texto)).toEqual(esperado));
});

// The same cases the core's pricing is checked against.
const leve3pague2: PromocaoDoItem = { nome: "Leve mais", regra: { tipo: "leve_pague", leve: 3, pague: 2 } };
const vinte: PromocaoDoItem = { nome: "Outono", regra: { tipo: "percentual", percentual: 2000 } };
const atacado5 = { preco: 4200, minimo: 5 };
const linha = (variacao: number, quantidade: number, promocoes: PromocaoDoItem[] = [],
  atacado: { preco: number; minimo: number } | null = null): LinhaDoCaixa => ({
  variacao_id: variacao, produto_id: 1, descricao: "Camisa", variacao: "M", codigo: `C${variacao}`, preco: 5000,
  saldo: 10, fora: 0, promocoes, atacado, quantidade,
});

describe("precosDaVenda", () => {
  it.each<[string, LinhaDoCaixa[], [number, number][], [number, string | null][], number]>([
    ["leve-pague vence percentual e atacado", [linha(1, 7, [leve3pague2, vinte], atacado5)], [], [[5000, null]], 10000],
    ["leve-pague para 2 peças não dá nada", [linha(1, 2, [leve3pague2])], [], [[5000, null]], 0],
    ["as cores do produto somam as peças", [linha(1, 3, [leve3pague2]), linha(2, 3, [leve3pague2])], [],
      [[5000, null], [5000, null]], 10000],
    ["empate fica com a promoção anterior",
      [linha(1, 1, [{ nome: "Primeira", regra: { tipo: "percentual", percentual: 1000 } },
        { nome: "Segunda", regra: { tipo: "percentual", percentual: 1000 } }], { preco: 4500, minimo: 1 })], [],
      [[4500, "Primeira · 10% de desconto"]], 0],
    ["atacado abaixo do mínimo não conta", [linha(1, 4, [], atacado5)], [], [[5000, null]], 0],
    ["atacado a partir do mínimo", [linha(1, 5, [], atacado5)], [], [[4200, "Atacado a partir de 5 peças"]], 0],
    ["atacado não abaixo do preço nunca conta", [linha(1, 9, [], { preco: 5000, minimo: 2 })], [], [[5000, null]], 0],
    ["percentual acima de 90% vale 90%",
      [linha(1, 1, [{ nome: "Queima", regra: { tipo: "percentual", percentual: 9500 } }])], [],
      [[500, "Queima · 95% de desconto"]], 0],
    ["orçamento acima da promoção paga a promoção", [linha(1, 1, [vinte])], [[1, 4500]],
      [[4000, "Outono · 20% de desconto"]], 0],
    ["orçamento abaixo da promoção paga o orçamento", [linha(1, 1, [vinte])], [[1, 3500]],
      [[3500, "Orçamento nº 42"]], 0],
    ["leve-pague vence o orçamento", [linha(1, 2, [leve3pague2]), linha(2, 1, [leve3pague2])], [[1, 3000]],
      [[5000, null], [5000, null]], 5000],
    ["orçamento vence o leve-pague", [linha(1, 2, [leve3pague2]), linha(2, 1, [leve3pague2])], [[1, 2000]],
      [[2000, "Orçamento nº 42"], [5000, null]], 0],
  ])("%s", (_nome, linhas, orcado, esperado, promocao) => {
    const r = precosDaVenda(linhas, new Map(orcado), 42);
    expect(r.linhas.map((l) => [l.unitario, l.motivo])).toEqual(esperado);
    r.linhas.forEach((l, i) => expect(l.total).toBe(l.unitario * linhas[i].quantidade));
    expect(r.promocao).toBe(promocao);
  });

  it("10% beats wholesale at 2 pieces, wholesale wins from 3", () => {
    const dez: PromocaoDoItem = { nome: "Dez", regra: { tipo: "percentual", percentual: 1000 } };
    expect(melhorPreco(5000, 2, [dez], { preco: 4000, minimo: 3 }).unitario).toBe(4500);
    expect(melhorPreco(5000, 3, [dez], { preco: 4000, minimo: 3 }).unitario).toBe(4000);
  });

  it("quoted prices hold only while every quoted quantity is in the cart", () => {
    const orcado = [{ variacao_id: 1, quantidade: 2, preco_unitario: 3000 }];
    expect(precosOrcados(orcado, [linha(1, 2), linha(5, 1)])).toEqual(new Map([[1, 3000]]));
    expect(precosOrcados(orcado, [linha(1, 3)]).size).toBe(0);
    expect(precosOrcados([], [linha(1, 3)]).size).toBe(0);
  });
});

describe("desconto e pagamento", () => {
  it.each<[Parameters<typeof lerDesconto>[0], string, number | null]>([
    ["nenhum", "", 0], ["percentual", "10", 500], ["percentual", "12,5%", 625], ["percentual", "", 0],
    ["percentual", "101", null], ["valor", "15,00", 1500], ["valor", "abc", null],
  ])("%s %s", (tipo, texto, quanto) => expect(lerDesconto(tipo, texto, 5000)?.quanto ?? null).toBe(quanto));

  it("missing amount, change and the PIX share", () => {
    expect(contasDoPagamento([{ forma: "dinheiro", texto: "100,00" }], 5000))
      .toMatchObject({ recebido: 10000, falta: 0, troco: 5000, pix: 0 });
    expect(contasDoPagamento([{ forma: "dinheiro", texto: "abc" }, { forma: "pix", texto: "10,00" }], 5000))
      .toMatchObject({ valores: [null, 1000], recebido: 1000, falta: 4000, troco: 0, pix: 1000 });
  });
});

describe("percentual digitado vira valor", () => {
  // [value, typed percentage, discount]: never more than the percentage typed.
  it.each<[number, string, number]>([
    [1005, "10", 100], // 100,5 centavos: R$ 1,00, within a 10 % ceiling (R$ 1,01 would be 10,05 %)
    [1005, "15", 150],
    [1999, "10", 199],
    [5, "10", 0],
    [5000, "12,5", 625],
    [10000, "33,33%", 3333],
    [2990, "100", 2990],
  ])("%i a %s%%", (valor, texto, quanto) => {
    const lido = lerDesconto("percentual", texto, valor)!;
    expect(lido).toEqual({ desconto: { tipo: "valor", valor: quanto }, quanto });
    const p = Number(texto.replace("%", "").replace(",", ".")) * 100;
    expect(quanto * 10000).toBeLessThanOrEqual(valor * p);
    expect((quanto + 1) * 10000).toBeGreaterThan(valor * p);
  });
});

describe("recebido para conferir", () => {
  const dinheiro = (texto: string) => [{ forma: "dinheiro", texto }];
  // [rows, total, row to go back to or null when the sale completes at once]
  it.each<[string, { forma: string; texto: string }[], number, number | null]>([
    ["nota comum", dinheiro("50,00"), 2990, null],
    ["nota de 200 para R$ 0,01", dinheiro("200,00"), 1, null],
    ["troco de R$ 199,99", dinheiro("229,89"), 2990, null],
    ["troco de R$ 200,00", dinheiro("229,90"), 2990, 0],
    ["2990 digitado para R$ 29,90", dinheiro("2990"), 2990, 0],
    ["código lido no campo", dinheiro("7891000100141"), 2990, 0],
    ["sete dígitos sem vírgula numa venda grande", dinheiro("1234567"), 123456700, null],
    ["oito dígitos sem vírgula numa venda maior", dinheiro("12345678"), 1234567800, 0],
    ["oito dígitos com vírgula", dinheiro("123456,78"), 12345678, null],
    ["código no PIX, troco no dinheiro", [{ forma: "dinheiro", texto: "10,00" }, { forma: "pix", texto: "78910001" }],
      2990, 1],
    ["troco alto volta ao dinheiro", [{ forma: "dinheiro", texto: "500,00" }, { forma: "pix", texto: "10,00" }],
      2990, 0],
    ["falta receber", dinheiro("10,00"), 2990, null],
  ])("%s", (_nome, linhas, total, linha) =>
    expect(recebidoParaConferir(linhas, total)).toEqual(linha === null ? null : { linha }));
});

describe("valor preenchido segue o total", () => {
  // A row the till filled is "forma=texto*"; a typed one has no star.
  const linhas = (texto: string) => texto.split(" ").filter((t) => t !== "").map((t) => {
    const [forma, valor] = t.split("=");
    return { forma, texto: valor.replace("*", ""), preenchida: valor.endsWith("*") };
  });
  const escrever = (ls: { forma: string; texto: string; preenchida?: boolean }[]) =>
    ls.map((l) => `${l.forma}=${l.texto}${l.preenchida ? "*" : ""}`).join(" ");
  // [case, rows, new total, ceilings, rows after]
  it.each<[string, string, number, Record<string, number>, string]>([
    ["tirar a peça mais cara", "dinheiro=159,80*", 2990, {}, "dinheiro=29,90*"],
    ["desconto de 10,00 para 9,98", "dinheiro=70,00 credito=89,80*", 15982, {}, "dinheiro=70,00 credito=89,82*"],
    ["a venda cresce", "dinheiro=29,90*", 15980, {}, "dinheiro=159,80*"],
    ["o digitado fica", "dinheiro=200,00", 2990, {}, "dinheiro=200,00"],
    ["o digitado cobre tudo: o preenchido esvazia", "dinheiro=50,00 pix=109,80*", 2990, {}, "dinheiro=50,00 pix=*"],
    ["o preenchido vazio cobre o que falta", "dinheiro=100,00 pix=*", 12000, {}, "dinheiro=100,00 pix=20,00*"],
    ["em ordem: o primeiro preenchido leva o total", "dinheiro=100,00* debito=*", 8000, {},
      "dinheiro=80,00* debito=*"],
    ["o cashback para no saldo, o resto vai adiante", "cashback=20,00* dinheiro=80,00*", 15000, { cashback: 2000 },
      "cashback=20,00* dinheiro=130,00*"],
    ["o vale para no saldo consultado", "vale_troca=50,00* dinheiro=*", 9000, { vale_troca: 8000 },
      "vale_troca=80,00* dinheiro=10,00*"],
    ["o cashback digitado acima do saldo é cortado", "cashback=50,00 dinheiro=50,00", 10000, { cashback: 3000 },
      "cashback=30,00 dinheiro=50,00"],
    ["valor ilegível digitado fica", "dinheiro=abc pix=29,90*", 1000, {}, "dinheiro=abc pix=10,00*"],
    ["venda zerada", "dinheiro=29,90*", 0, {}, "dinheiro=*"],
  ])("%s", (_nome, antes, total, tetos, depois) =>
    expect(escrever(seguirTotal(linhas(antes), total, tetos))).toBe(depois));

  it("nada muda: a mesma lista", () => {
    const ls = linhas("dinheiro=10,00 pix=19,90*");
    expect(seguirTotal(ls, 2990, {})).toBe(ls);
  });
});
