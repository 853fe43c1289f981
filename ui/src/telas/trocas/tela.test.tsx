import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TelaTrocas } from "./tela";

const venda = {
  numero: 41, data: "2026-12-10", data_hora: "10/12/2026 15:20", dias: 1, cliente: "Marina", vendedor: null,
  cancelada: false, subtotal: 15980, total: 14980,
  itens: [
    { item: 1, variacao_id: 10, descricao: "Camiseta básica", variacao: "M · Preta", codigo: "1", quantidade: 2,
      trocado: 0, preco_unitario: 7990, garantia_meses: 0, garantia_ate: null },
    { item: 2, variacao_id: 20, descricao: "Relógio digital", variacao: "Único", codigo: "2", quantidade: 1,
      trocado: 1, preco_unitario: 0, garantia_meses: 3, garantia_ate: "2027-03-10" },
  ],
};
const troca = { venda: 41, vale: "VT7K2M9Q", valor: 7490, pecas: 1, volta_estoque: true, comissao_estornada: 0,
  aviso_impressao: "Impressora sem papel." };

function abrir(perfil: string, respostas: Record<string, (args: any) => unknown>) {
  const chamadas: [string, any][] = [];
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando, args: any) => {
      chamadas.push([comando, args]);
      if (comando === "gestao_situacao") return { nome: "x", perfil, vendedorId: null };
      return respostas[comando]?.(args) ?? null;
    },
    listen: async () => () => {}, emit: async () => {}, emitTo: async () => {},
    setTitle: async () => {}, startDragging: async () => {},
  };
  render(<TelaTrocas aoSessaoPerdida={vi.fn()} />);
  return chamadas;
}
async function buscar(texto: string) {
  fireEvent.change(screen.getByLabelText("Número da venda (está no cupom)"), { target: { value: texto } });
  fireEvent.click(screen.getByRole("button", { name: "Buscar venda" }));
}

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("exchange screen", () => {
  it("an operator registers an exchange with the manager's password and sees the voucher", async () => {
    const chamadas = abrir("operador", { troca_venda: () => venda, troca_registrar: () => troca });
    await buscar("nº 41");
    expect(await screen.findByText("Venda nº 41")).toBeTruthy();
    expect(screen.getByText("10/12/2026 15:20 · comprada há 1 dia · cliente Marina")).toBeTruthy();
    expect(screen.getByText("Total pago R$ 149,80 (com desconto de R$ 10,00)")).toBeTruthy();
    expect(screen.getByText("até 10/03/2027")).toBeTruthy();
    expect(screen.getByText("Já trocado")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Devolver de Camiseta básica M · Preta"), { target: { value: " 1 " } });
    const botao = screen.getByRole("button", { name: "Registrar troca e gerar vale" });
    fireEvent.click(botao);
    expect(screen.getByText("Peça ao gerente ou ao dono para digitar o usuário e a senha dele.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Gerente ou dono (usuário)"), { target: { value: " ana " } });
    fireEvent.change(screen.getByLabelText("Senha"), { target: { value: "1111" } });
    fireEvent.click(botao);
    expect(await screen.findByText("VT7K2M9Q")).toBeTruthy();
    expect(chamadas.find(([c]) => c === "troca_registrar")![1]).toEqual({
      pedido: { venda: 41, itens: [{ item: 1, quantidade: 1 }], motivo: "tamanho_ou_cor", observacao: "" },
      autorizacao: { login: "ana", senha: "1111" },
    });
    expect(screen.getByText("1 peça(s) voltaram ao estoque")).toBeTruthy();
    expect(screen.getByText("O vale não saiu na impressora: Impressora sem papel. Anote o código.")).toBeTruthy();
    expect(screen.queryByText("Venda nº 41")).toBeNull();
  });

  it("Enter in the manager's password registers the exchange", async () => {
    const chamadas = abrir("operador", { troca_venda: () => venda, troca_registrar: () => troca });
    await buscar("41");
    fireEvent.change(await screen.findByLabelText("Devolver de Camiseta básica M · Preta"), { target: { value: "1" } });
    fireEvent.change(screen.getByLabelText("Gerente ou dono (usuário)"), { target: { value: "ana" } });
    fireEvent.change(screen.getByLabelText("Senha"), { target: { value: "1111" } });
    fireEvent.keyDown(screen.getByLabelText("Senha"), { key: "Enter" });
    expect(await screen.findByText("VT7K2M9Q")).toBeTruthy();
    expect(chamadas.filter(([c]) => c === "troca_registrar")).toHaveLength(1);
  });

  it.each([
    ["", null, "Digite o número da venda que está no cupom."],
    ["77", null, "Venda nº 77 não encontrada."],
    ["41", { ...venda, cancelada: true }, "A venda nº 41 foi cancelada: não aceita troca."],
  ])("searching %j shows the error", async (texto, resposta, frase) => {
    abrir("gerente", { troca_venda: () => resposta });
    await buscar(texto);
    expect(await screen.findByText(frase)).toBeTruthy();
    expect(screen.queryByText("Venda nº 41")).toBeNull();
  });

  it("a manager registers without the authorisation fields and looks a voucher up", async () => {
    const chamadas = abrir("gerente", {
      troca_venda: () => venda, troca_registrar: () => ({ ...troca, aviso_impressao: null }),
      vale_consultar: (a) => (a.codigo === "VT7K2M9Q" ? { codigo: "VT7K2M9Q", valor: 7490, saldo: 2000, criado_em: "10/12/2026" } : null),
    });
    await buscar("41");
    await screen.findByText("Venda nº 41");
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.queryByLabelText("Gerente ou dono (usuário)")).toBeNull();
    fireEvent.change(screen.getByLabelText("Motivo"), { target: { value: "outro" } });
    fireEvent.change(screen.getByLabelText("Explique o motivo"), { target: { value: "Presente repetido" } });
    fireEvent.change(screen.getByLabelText("Devolver de Camiseta básica M · Preta"), { target: { value: "2" } });
    fireEvent.click(screen.getByRole("button", { name: "Registrar troca e gerar vale" }));
    await screen.findByText("Troca registrada");
    expect(chamadas.find(([c]) => c === "troca_registrar")![1]).toEqual({
      pedido: { venda: 41, itens: [{ item: 1, quantidade: 2 }], motivo: "outro", observacao: "Presente repetido" },
      autorizacao: null,
    });
    fireEvent.change(screen.getByLabelText("Código do vale"), { target: { value: "XX" } });
    fireEvent.click(screen.getByRole("button", { name: "Consultar" }));
    expect(await screen.findByText("Vale-troca não encontrado.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Código do vale"), { target: { value: "VT7K2M9Q" } });
    fireEvent.click(screen.getByRole("button", { name: "Consultar" }));
    expect(await screen.findByText("Valor R$ 74,90 · saldo R$ 20,00")).toBeTruthy();
    expect(screen.queryByText("Vale-troca não encontrado.")).toBeNull();
    expect(screen.getByText("Emitido em 10/12/2026")).toBeTruthy();
  });
});
