import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { Produto } from "../../shell/api";
import type { LinhaEtiqueta } from "../fila_etiquetas";
import { filaComContagens, formatosEtiqueta, regrasDeImpressao, TelaEtiquetas } from "./tela";

const produto: Produto = {
  id: 1, descricao: "Blusa", categoria_id: 1, preco: 5990, custo: 0, garantia_meses: null, ativo: true, atacado: null,
  variacoes: [
    { id: 10, tamanho: "P", cor: "", codigo: "2000000000268", estoque_minimo: 2, saldo: 5, ativa: true, fora: 0 },
    { id: 11, tamanho: "M", cor: "", codigo: "2000000000275", estoque_minimo: 2, saldo: 0, ativa: true, fora: 0 },
    { id: 12, tamanho: "G", cor: "", codigo: "7891000100111", estoque_minimo: 2, saldo: -2, ativa: true, fora: 0 },
  ],
};
const linha = (quantidade: number): LinhaEtiqueta =>
  ({ variacao_id: 99, descricao: "Caneca", variacao: "Único", preco: 2990, codigo: "7891000100141", quantidade });

function abrir(fila: LinhaEtiqueta[]) {
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando) => (comando === "produtos_listar"
      ? [{ id: 1, descricao: "Blusa", categoria_id: 1, categoria: "X", preco: 5990, custo: 0, ativo: true, variacoes: 3,
          estoque: 3, em_alerta: 0 }]
      : produto),
    listen: async () => () => {}, emit: async () => {}, emitTo: async () => {},
    setTitle: async () => {}, startDragging: async () => {},
  };
  const aoMudarFila = vi.fn();
  render(<TelaEtiquetas nomeLoja="Loja" fila={fila} aoMudarFila={aoMudarFila} />);
  return aoMudarFila;
}

async function escolherBlusa() {
  fireEvent.change(screen.getByLabelText("Buscar produto"), { target: { value: "blusa" } });
  fireEvent.click(screen.getByRole("button", { name: "Buscar" }));
  fireEvent.click(await screen.findByRole("button", { name: /Blusa/ }, { timeout: 10000 }));
  await screen.findByLabelText("Etiquetas de P", undefined, { timeout: 10000 });
}

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("labels screen", () => {
  it("opens with the balances, never below 0, and queues one line of 5", async () => {
    const aoMudarFila = abrir([]);
    await escolherBlusa();
    expect(["P", "M", "G"].map((v) => (screen.getByLabelText(`Etiquetas de ${v}`) as HTMLInputElement).value))
      .toEqual(["5", "0", "0"]);
    fireEvent.click(screen.getByRole("button", { name: "Pôr na fila" }));
    expect(aoMudarFila).toHaveBeenCalledWith([expect.objectContaining({ variacao_id: 10, quantidade: 5, preco: 5990 })]);
  });

  it.each([
    [[linha(990)], "5", "Imprima no máximo 1000 etiquetas por vez."],
    [[linha(990)], "", [linha(990), expect.objectContaining({ variacao_id: 11, quantidade: 10 })]],
    [[], "12345", "Quantidade de etiquetas inválida: use números inteiros."],
    [[], "1,5", "Quantidade de etiquetas inválida: use números inteiros."],
  ])("queue %j plus P %j and M 10 gives %j", (fila, contagem, esperado) => {
    expect(filaComContagens(fila, produto, { 10: contagem, 11: "10", 12: "0" })).toEqual(esperado);
  });

  it("shows the refusal and keeps the queue", async () => {
    const aoMudarFila = abrir([]);
    await escolherBlusa();
    fireEvent.change(screen.getByLabelText("Etiquetas de P"), { target: { value: "1,5" } });
    fireEvent.click(screen.getByRole("button", { name: "Pôr na fila" }));
    expect(await screen.findByText("Quantidade de etiquetas inválida: use números inteiros.")).toBeTruthy();
    expect(aoMudarFila).not.toHaveBeenCalled();
  });

  it("draws bars for a valid code and the digits twice for another; an empty queue cannot print", () => {
    abrir([linha(1), { ...linha(1), variacao_id: 98, codigo: "7891000100142" }]);
    expect(screen.getByRole("img", { name: "Código de barras 7891000100141" })).toBeTruthy();
    expect(screen.getAllByText("7891000100142")).toHaveLength(2);
    cleanup();
    abrir([]);
    expect((screen.getByRole("button", { name: /Imprimir 0 etiquetas/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("prints A4 labels in sheets of 24 and the roll one label a page, each at the paper's printable width", () => {
    abrir([linha(30)]);
    const area = screen.getByLabelText("Prévia das etiquetas");
    expect([...area.querySelectorAll(".folha-etiquetas")].map((f) => f.children.length)).toEqual([30]);
    fireEvent.change(screen.getByLabelText("Formato"), { target: { value: "a4" } });
    expect([...area.querySelectorAll(".folha-etiquetas")].map((f) => f.children.length)).toEqual([24, 6]);
    expect(regrasDeImpressao(formatosEtiqueta.a4)).toContain("@page { size: 210mm 297mm; margin: 10mm 7mm 10mm 7mm; }");
    expect(regrasDeImpressao(formatosEtiqueta.a4)).toContain(".area-impressao { width: 196mm; }");
    expect(regrasDeImpressao(formatosEtiqueta.rolo)).toContain(".area-impressao { width: 40mm; }");
  });
});
