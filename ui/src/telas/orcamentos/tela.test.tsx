import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within, waitFor } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { TelaOrcamentos } from "./tela";

const orcamento = (situacao: string) => ({
  id: 9, cliente: "Maria Souza", criado_em: "16/12/2026 10:30", usuario: "diego", validade: "2026-12-23", situacao,
  total: 15980, itens: [{ variacao_id: 3, descricao: "Boné", variacao: "Preto", quantidade: 2, preco_unitario: 7990 }],
});

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("quotes screen", () => {
  it("lists, shows, cancels and hands a quote to the till", async () => {
    let situacao = "aberto";
    const chamadas = simularPonte({
      orcamentos_listar: () => [{ id: 9, cliente: "Maria Souza", validade: "2026-12-23", reservar: true, situacao,
        pecas: 2, total: 15980 }],
      orcamento_obter: () => orcamento(situacao),
      orcamento_cancelar: () => { situacao = "cancelado"; return null; },
    });
    const aoVender = vi.fn();
    render(<TelaOrcamentos aoSessaoPerdida={vi.fn()} aoVenderNoCaixa={aoVender} />);
    fireEvent.click(await screen.findByRole("button", { name: /nº 9 · Maria Souza/ }));
    const ficha = await screen.findByRole("region", { name: "Orçamento nº 9" });
    expect(screen.getByText("2 peça(s) · válido até 23/12/2026 · peças separadas")).toBeTruthy();
    expect(within(ficha).getByText("Feito em 16/12/2026 10:30 por diego · válido até 23/12/2026")).toBeTruthy();
    expect(within(ficha).getByText("2 × Boné · Preto")).toBeTruthy();
    fireEvent.click(within(ficha).getByRole("button", { name: "Vender no caixa" }));
    expect(aoVender).toHaveBeenCalledWith(9);
    fireEvent.click(within(ficha).getByRole("button", { name: "Cliente desistiu" }));
    expect(await screen.findByText(
      "Orçamento nº 9 cancelado. As peças reservadas voltaram para a prateleira.")).toBeTruthy();
    expect(chamadas.filter(([c]) => c === "orcamento_cancelar").map(([, a]) => a)).toEqual([{ id: 9 }]);
    await waitFor(() => expect(screen.queryByRole("button", { name: "Cliente desistiu" })).toBeNull());
    expect(screen.getByRole("button", { name: "Imprimir" })).toBeTruthy();
  });

  it("lets an expired quote be printed but not sold or cancelled", async () => {
    simularPonte({
      orcamentos_listar: () => [{ id: 9, cliente: "Maria Souza", validade: "2026-12-01", reservar: false,
        situacao: "vencido", pecas: 2, total: 15980 }],
      orcamento_obter: () => orcamento("vencido"),
      orcamento_imprimir: () => null,
    });
    render(<TelaOrcamentos aoSessaoPerdida={vi.fn()} aoVenderNoCaixa={vi.fn()} />);
    fireEvent.click(await screen.findByRole("button", { name: /nº 9 · Maria Souza/ }));
    const ficha = await screen.findByRole("region", { name: "Orçamento nº 9" });
    expect(within(ficha).queryByRole("button", { name: "Vender no caixa" })).toBeNull();
    fireEvent.click(within(ficha).getByRole("button", { name: "Imprimir" }));
    expect(await screen.findByText("Orçamento enviado para a impressora.")).toBeTruthy();
  });
});
