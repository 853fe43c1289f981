import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { Sessao } from "../../shell/api";
import { simularPonte, type Respostas } from "../ponte_de_teste";
import { TelaPainel } from "./tela";

const painel = {
  vendas: 3, faturamento: 15000, pecas: 1, ticket_medio: 5000, ontem_ate_agora: 20000, por_forma: [{ forma: "pix", valor: 15000 }],
  mais_vendidos: [{ descricao: "Boné", pecas: 1, receita: 15000 }], crediario_vencido: 4500, clientes_em_atraso: 2,
  estoque_em_alerta: 0, caixa_aberto: false, hoje: "2026-12-17",
};
const sessao = (perfil: Sessao["perfil"], acessos: string[] | null = null): Sessao =>
  ({ nome: "Ana Maria Souza", perfil, acessos, vendedorId: null });

let chamadas: [string, any][] = [];
function abrir(usuario: Sessao, respostas: Respostas = {}) {
  chamadas = simularPonte({
    condicionais_listar: () => [{ situacao: "vencido" }, { situacao: "aberto" }],
    contas_resumo: () => ({ vencidas: 0, valor_vencidas: 0, vence_hoje: 2, valor_hoje: 9000, proximos_7_dias: 0 }),
    painel_dia: () => painel,
    ...respostas,
  });
  const aoIr = vi.fn();
  render(<TelaPainel usuario={usuario} aoIr={aoIr} />);
  return aoIr;
}
afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("day panel", () => {
  it("shows a manager today's numbers, the alerts that open their screens and the five shortcuts", async () => {
    const aoIr = abrir(sessao("gerente"));
    expect(await screen.findByText("-25% sobre ontem até esta hora")).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toMatch(/^(Bom dia|Boa tarde|Boa noite), Ana$/);
    expect(screen.getByText("1 peça")).toBeTruthy();
    expect(screen.getByText("2 cliente(s) em atraso")).toBeTruthy();
    expect(screen.getByText("O caixa deste computador está fechado. Abra o caixa para começar a vender.")).toBeTruthy();
    expect(screen.getByText("1 pç · R$ 150,00")).toBeTruthy();
    fireEvent.click(await screen.findByText("1 condicional passou do prazo de devolução. Toque para ver."));
    fireEvent.click(screen.getByText("Contas a pagar: 2 vence(m) hoje, R$ 90,00. Toque para ver."));
    expect(aoIr.mock.calls).toEqual([["condicionais"], ["contas"]]);
    expect(screen.getAllByRole("button", { name: /^(Caixa|Trocas|Clientes e crediário|Produtos e grade|Relatórios)/ }))
      .toHaveLength(5);
  });

  it.each([
    ["operador", null, []],
    ["fiscal", ["contas_pagar"], ["condicionais_listar", "contas_resumo"]],
  ] as const)("a %s sees no numbers and no reports card", async (perfil, acessos, extra) => {
    abrir(sessao(perfil, acessos as string[] | null));
    await screen.findByText("1 condicional passou do prazo de devolução. Toque para ver.");
    expect(screen.queryByText("Números de hoje")).toBeNull();
    expect(screen.queryByRole("button", { name: /^Relatórios/ })).toBeNull();
    expect(chamadas.map(([c]) => c).sort()).toEqual(extra.length ? [...extra] : ["condicionais_listar"]);
  });

  it("shows the refusal of the numbers in their place and ignores the alerts' failures", async () => {
    abrir(sessao("gerente", ["contas_pagar"]), {
      painel_dia: () => new Error("Sem permissão para ver relatórios."),
      condicionais_listar: () => new Error("falhou"), contas_resumo: () => new Error("falhou"),
    });
    expect(await screen.findByText("Sem permissão para ver relatórios.")).toBeTruthy();
    expect(screen.queryByText("Números de hoje")).toBeNull();
    expect(screen.queryByText(/Toque para ver/)).toBeNull();
  });
});
