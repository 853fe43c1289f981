import { describe, expect, it } from "vitest";
import { navegacaoInicial, navegar, type AcaoNavegacao, type Navegacao } from "./navegacao";
import type { LinhaEtiqueta } from "../telas/fila_etiquetas";

const linha = (variacao_id: number, quantidade: number): LinhaEtiqueta =>
  ({ variacao_id, descricao: "Calça", variacao: "38", preco: 120, codigo: "", quantidade });
const base: Navegacao = { tela: "condicionais", inicio: null, fila: [linha(1, 2)] };

describe("navegar", () => {
  it.each<[string, Navegacao, AcaoNavegacao, Navegacao]>([
    ["a consignment goes to the till", base, { tipo: "aoCaixa", inicio: { tipo: "condicional", id: 7 } },
      { ...base, tela: "caixa", inicio: { tipo: "condicional", id: 7 } }],
    ["a new hand-off replaces one not yet used", { ...base, tela: "orcamentos", inicio: { tipo: "condicional", id: 7 } },
      { tipo: "aoCaixa", inicio: { tipo: "orcamento", id: 3 } },
      { ...base, tela: "caixa", inicio: { tipo: "orcamento", id: 3 } }],
    ["the till's use clears the hand-off and stays", { ...base, tela: "caixa", inicio: { tipo: "orcamento", id: 3 } },
      { tipo: "usarInicio" }, { ...base, tela: "caixa" }],
    ["changing screen keeps the hand-off and the queue", { ...base, inicio: { tipo: "orcamento", id: 3 } },
      { tipo: "ir", tela: "painel" }, { ...base, tela: "painel", inicio: { tipo: "orcamento", id: 3 } }],
    ["the stock screen's labels merge into the queue and open the labels", { ...base, tela: "estoque" },
      { tipo: "imprimirEtiquetas", linhas: [linha(1, 3), linha(2, 0), linha(4, 1)] },
      { ...base, tela: "etiquetas", fila: [linha(1, 5), linha(4, 1)] }],
    ["the labels screen replaces the queue", { ...base, tela: "etiquetas" }, { tipo: "mudarFila", fila: [] },
      { ...base, tela: "etiquetas", fila: [] }],
  ])("%s", (_caso, antes, acao, depois) => {
    expect(navegar(antes, acao)).toEqual(depois);
  });

  it("starts on the requested screen with no hand-off and an empty queue", () => {
    expect(navegacaoInicial("estoque")).toEqual({ tela: "estoque", inicio: null, fila: [] });
  });
});
