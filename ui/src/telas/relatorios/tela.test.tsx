import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { dataLocal } from "../../shell/ajudantes";
import { simularPonte } from "../ponte_de_teste";
import { TelaRelatorios } from "./tela";

const relatorio = {
  vendas: { vendas: 1, canceladas: 2, faturamento: 10000, descontos: 500, pecas: 2, ticket_medio: 10000, devolvido: 1000,
    receita_com_custo: 10000, custo: 5750, por_dia: [], por_hora: [], por_forma: [{ forma: "outra", valor: 10000 }] },
  produtos: [{ produto_id: 1, descricao: "Boné", categoria: "Acessórios", pecas: 2, receita: 10000, custo: null, classe: "A" }],
  categorias: [], tamanhos: [],
  crediario: { a_vencer: 0, vencido_ate_30: 100, vencido_31_a_60: 0, vencido_mais_60: 0, clientes_em_atraso: 1, recebido: 2000,
    encargos: 30 },
  estoque: { pecas: 10, valor_custo: 100, valor_venda: 200, abaixo_minimo: 1, zerados: 2 },
  parados: [{ produto_id: 2, descricao: "Meia", categoria: "Roupas", saldo: 4, valor_custo: 800, ultima_venda: null }],
};

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("reports screen", () => {
  it("asks this month's report at once; a failure keeps the report under the sentence; tabs ask nothing", async () => {
    let falhar = false;
    const chamadas = simularPonte({ relatorio: () => (falhar ? new Error("Data inválida: use dia/mês/ano.") : relatorio) });
    render(<TelaRelatorios nomeLoja="Loja da Ana" aoSessaoPerdida={vi.fn()} />);
    expect(await screen.findByText("42,5%")).toBeTruthy();
    const hoje = dataLocal(new Date());
    expect(chamadas).toEqual([["relatorio", { periodo: { de: `${hoje.slice(0, 8)}01`, ate: hoje } }]]);
    expect(screen.getByText("Descontos R$ 5,00 · trocas R$ 10,00 · 2 cancelada(s)")).toBeTruthy();
    expect(screen.getByText("1 venda · 2 peças")).toBeTruthy();
    expect(screen.getByText("outra")).toBeTruthy();

    falhar = true;
    fireEvent.change(screen.getByLabelText("De"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Ver" }));
    expect(await screen.findByText("Data inválida: use dia/mês/ano.")).toBeTruthy();
    expect(screen.getByText(/^Período: a \d\d\/\d\d\/\d{4}\./)).toBeTruthy();
    expect(screen.getByText("42,5%")).toBeTruthy();

    fireEvent.click(screen.getByRole("tab", { name: "Produtos e grade" }));
    expect(screen.getByText("—")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Estoque" }));
    expect(screen.getByText("nunca vendeu")).toBeTruthy();
    expect(screen.getByText("2 zerada(s) · 1 no mínimo")).toBeTruthy();
    // The printed header follows the open tab and the period in the fields.
    expect(document.querySelector(".cabecalho-impressao")?.textContent).toMatch(
      new RegExp(`^Loja da AnaRelatório de estoque ·  a ${hoje.slice(8)}/${hoje.slice(5, 7)}/${hoje.slice(0, 4)}Impresso em \\d\\d/`));
    expect(chamadas).toHaveLength(2);
  });
});
