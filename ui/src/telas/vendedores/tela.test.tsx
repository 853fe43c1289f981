import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { TelaVendedores, taxaNoCampo } from "./tela";

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});
const digitar = (rotulo: string, texto: string) => fireEvent.change(screen.getByLabelText(rotulo), { target: { value: texto } });

describe("salespeople screen", () => {
  it.each([
    ["2,5", 250], ["", 0], ["31", 3100], ["2.5", null], ["2,555", null], ["101", null],
  ])("the rate %j is sent as %s", async (texto, taxa) => {
    const chamadas = simularPonte({ vendedores_listar: () => [], vendedor_salvar: () => ({ id: 1, codigo: 7, nome: "Rita", comissao: 250, ativo: true }) });
    render(<TelaVendedores aoSessaoPerdida={vi.fn()} />);
    fireEvent.click(await screen.findByRole("button", { name: "Novo vendedor" }));
    digitar("Nome", "Rita");
    digitar("Comissão (%)", texto);
    fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
    if (taxa === null) {
      expect(await screen.findByText("Comissão inválida: use números como 5 ou 2,5.")).toBeTruthy();
      expect(chamadas.filter(([c]) => c === "vendedor_salvar")).toEqual([]);
    } else {
      expect(await screen.findByText("Vendedor nº 7 cadastrado: Rita.")).toBeTruthy();
      expect(chamadas.filter(([c]) => c === "vendedor_salvar").map(([, a]) => a))
        .toEqual([{ id: null, dados: { nome: "Rita", comissao: taxa, ativo: true } }]);
    }
  });

  it("asks the commissions each time their tab is chosen and totals them", async () => {
    const chamadas = simularPonte({
      vendedores_listar: () => [],
      comissoes: () => [{ vendedor_id: 1, codigo: 3, nome: "Rita", vendas: 2, total: 10000, devolvido: 5000, comissao: -125 }],
    });
    render(<TelaVendedores aoSessaoPerdida={vi.fn()} />);
    for (const aba of ["Comissões", "Vendedores", "Comissões"]) fireEvent.click(await screen.findByRole("tab", { name: aba }));
    expect(await screen.findByText("−R$ 50,00")).toBeTruthy();
    expect(screen.getAllByText("-R$ 1,25")).toHaveLength(2);
    expect(chamadas.filter(([c]) => c === "comissoes")).toHaveLength(2);
  });

  it.each([[250, "2,5"], [500, "5"], [1025, "10,25"], [0, "0"]])("rate %i shows as %s in the form", (taxa, texto) =>
    expect(taxaNoCampo(taxa)).toBe(texto));
});
