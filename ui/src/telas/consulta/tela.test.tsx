import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { TelaConsulta } from "./tela";

const bone = {
  variacao_id: 70, produto_id: 7, descricao: "Boné aba curva", variacao: "Preto", codigo: "2000000000017",
  preco: 5990, saldo: 7, fora: 0, atacado: { preco: 4990, minimo: 6 },
  promocoes: [{ nome: "Verão", regra: { tipo: "percentual", percentual: 1000 } },
    { nome: "Kit", regra: { tipo: "leve_pague", leve: 3, pague: 2 } }],
};

function abrir(ler: (codigo: string) => unknown) {
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando, args: any) => (comando === "caixa_ler" ? ler(args.codigo) : null),
    listen: async () => () => {}, emit: async () => {}, emitTo: async () => {},
    setTitle: async () => {}, startDragging: async () => {},
  };
  render(<TelaConsulta aoSessaoPerdida={vi.fn()} />);
}
function consultar(texto: string) {
  fireEvent.change(screen.getByLabelText("Código de barras"), { target: { value: texto } });
  fireEvent.click(screen.getByRole("button", { name: "Consultar" }));
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__BALCORA__;
});

describe("price check", () => {
  it("shows the price of the day, the offers, and clears itself 20 seconds later", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    abrir(() => bone);
    consultar(" 2000000000017 ");
    expect(await screen.findByText("R$ 53,91")).toBeTruthy();
    expect(screen.getByText("Verão · 10% de desconto")).toBeTruthy();
    expect(screen.getByText("Kit: Leve 3 pague 2")).toBeTruthy();
    expect(screen.getByText("Atacado: R$ 49,90 cada a partir de 6 peças")).toBeTruthy();
    expect(screen.getByText("Preço à vista · código 2000000000017")).toBeTruthy();
    expect((screen.getByLabelText("Código de barras") as HTMLInputElement).value).toBe("");
    await act(() => vi.advanceTimersByTimeAsync(19_000));
    expect(screen.queryByText("Boné aba curva")).not.toBeNull();
    // The clock also runs with real time, and the wait starts when the effect runs after the paint,
    // which a busy machine delays: the clearing is awaited, not expected at one exact instant.
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    await waitFor(() => expect(screen.queryByText("Boné aba curva")).toBeNull());
    expect(screen.getByText("O preço aparece aqui assim que o código for lido.")).toBeTruthy();
  });

  it("an unknown code asks for a salesperson", async () => {
    abrir(() => null);
    consultar("123");
    expect(await screen.findByText("Produto não encontrado. Peça ajuda a um vendedor.")).toBeTruthy();
  });
});
