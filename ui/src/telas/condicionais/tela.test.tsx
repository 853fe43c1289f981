import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within, waitFor } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { TelaCondicionais } from "./tela";

const item = (variacao_id: number, descricao: string, quantidade: number, devolvida: number) => ({
  variacao_id, descricao, variacao: "M Azul", quantidade, devolvida, preco_unitario: 5990,
});
const condicional = (id: number, situacao: string, itens: ReturnType<typeof item>[]) => ({
  id, cliente_id: 4, cliente: "Maria Souza", telefone: "11988887777", usuario: "diego", saiu_em: "16/12/2026 10:30",
  prazo: "2026-12-19", observacao: "", situacao, venda_id: null, itens,
});
const linha = (id: number) => ({ id, cliente: "Maria Souza", prazo: "2026-12-19", situacao: "aberto", pecas: 3,
  com_cliente: 3, valor: 17970 });
const cliente = { id: 4, nome: "Maria Souza", cpf: "12345678909", telefone: "", em_aberto: 0, vencidas: 0 };
const lido = { variacao_id: 11, produto_id: 1, descricao: "Blusa", variacao: "M Azul", codigo: "789", preco: 5990,
  saldo: 5, fora: 0, promocoes: [], atacado: null };

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

const mudar = (rotulo: string, valor: string) =>
  fireEvent.change(screen.getByLabelText(rotulo), { target: { value: valor } });

describe("consignment screen", () => {
  it("registers a loan with the customer, pieces and period, refusing a bad period", async () => {
    const chamadas = simularPonte({
      condicionais_listar: () => [],
      clientes_listar: () => [cliente],
      caixa_ler: ({ codigo }) => (codigo === "789" ? lido : null),
      condicional_abrir: () => ({ condicional: condicional(7, "aberto", [item(11, "Blusa", 2, 0)]),
        aviso_impressao: "impressora desligada" }),
    });
    render(<TelaCondicionais aoSessaoPerdida={vi.fn()} aoAcertarNoCaixa={vi.fn()} />);
    expect(await screen.findByText(/Nenhum condicional ainda/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Novo condicional" }));
    // The customer comes first: the search has the focus.
    expect(document.activeElement).toBe(screen.getByLabelText("Cliente (nome ou CPF)"));
    mudar("Código de barras da peça", "2*789");
    fireEvent.click(screen.getByRole("button", { name: "Lançar" }));
    expect(await screen.findByText("2 peça(s) · R$ 119,80. O comprovante sai em duas vias para o cliente assinar."))
      .toBeTruthy();
    mudar("Código de barras da peça", "555");
    fireEvent.click(screen.getByRole("button", { name: "Lançar" }));
    expect(await screen.findByText("Código 555 não encontrado no cadastro.")).toBeTruthy();
    // The refused code stays selected, so the next reading replaces it.
    const leitor = screen.getByLabelText("Código de barras da peça") as HTMLInputElement;
    expect([leitor.value, leitor.selectionStart, leitor.selectionEnd]).toEqual(["555", 0, 3]);
    fireEvent.click(screen.getByRole("button", { name: "Registrar e imprimir" }));
    expect(await screen.findByText("Escolha o cliente que vai levar as peças.")).toBeTruthy();
    mudar("Cliente (nome ou CPF)", "maria");
    fireEvent.click(screen.getByRole("button", { name: "Buscar" }));
    fireEvent.click(await screen.findByRole("button", { name: "Maria Souza · 123.456.789-09" }));
    for (const prazo of ["2,5", "0", "31", ""]) {
      mudar("Prazo para devolver (dias)", prazo);
      fireEvent.click(screen.getByRole("button", { name: "Registrar e imprimir" }));
      expect(await screen.findByText("O prazo para devolver vai de 1 a 30 dias.")).toBeTruthy();
    }
    mudar("Prazo para devolver (dias)", "5");
    fireEvent.click(screen.getByRole("button", { name: "Registrar e imprimir" }));
    expect(await screen.findByText(
      "Condicional nº 7 registrado. O comprovante não saiu: impressora desligada")).toBeTruthy();
    expect(chamadas.filter(([c]) => c === "condicional_abrir").map(([, a]) => a)).toEqual([{ condicional: {
      cliente_id: 4, vendedor_id: null, prazo_dias: 5, observacao: "", itens: [{ variacao_id: 11, quantidade: 2 }] } }]);
    expect(screen.getByRole("region", { name: "Condicional nº 7" })).toBeTruthy();
  });

  it("closes a loan when everything came back and hands a kept piece to the till", async () => {
    let situacao = "aberto";
    const chamadas = simularPonte({
      condicionais_listar: () => [linha(7), linha(8)],
      condicional_obter: ({ id }) => (id === 7
        ? condicional(7, situacao, [item(11, "Blusa", 2, 0), item(12, "Saia", 1, 0)])
        : condicional(8, "aberto", [item(11, "Blusa", 2, 1)])),
      condicional_devolver: ({ id, devolvidas }) => {
        const todas = devolvidas.every((d: { quantidade: number }, k: number) => d.quantidade === [2, 1][k]);
        if (todas) situacao = "devolvido";
        return condicional(id, situacao, [item(11, "Blusa", 2, devolvidas[0].quantidade),
          item(12, "Saia", 1, devolvidas[1].quantidade)]);
      },
    });
    const aoAcertar = vi.fn();
    render(<TelaCondicionais aoSessaoPerdida={vi.fn()} aoAcertarNoCaixa={aoAcertar} />);
    fireEvent.click(await screen.findByRole("button", { name: /nº 7 · Maria Souza/ }));
    const ficha = await screen.findByRole("region", { name: "Condicional nº 7" });
    mudar("Voltou de Blusa M Azul", "9");
    expect((screen.getByLabelText("Voltou de Blusa M Azul") as HTMLInputElement).value).toBe("2");
    expect(within(ficha).getByText(/^Ficou com o cliente: 1 peça\(s\) · R\$ 59,90/)).toBeTruthy();
    fireEvent.click(within(ficha).getByRole("button", { name: "Acertar: cobrar no caixa" }));
    await waitFor(() => expect(aoAcertar).toHaveBeenCalledWith(7));

    // Another loan starts from its own recorded returns.
    fireEvent.click(screen.getByRole("button", { name: /nº 8 · Maria Souza/ }));
    await screen.findByRole("region", { name: "Condicional nº 8" });
    expect((screen.getByLabelText("Voltou de Blusa M Azul") as HTMLInputElement).value).toBe("1");

    fireEvent.click(screen.getByRole("button", { name: /nº 7 · Maria Souza/ }));
    const outra = await screen.findByRole("region", { name: "Condicional nº 7" });
    fireEvent.click(within(outra).getByRole("button", { name: "Voltou tudo" }));
    fireEvent.click(within(outra).getByRole("button", { name: "Fechar: voltou tudo" }));
    expect(await screen.findByText("Tudo voltou: o condicional foi fechado sem venda.")).toBeTruthy();
    expect(screen.getByText("O cliente devolveu todas as peças.")).toBeTruthy();
    expect(aoAcertar).toHaveBeenCalledTimes(1);
    expect(chamadas.filter(([c]) => c === "condicional_devolver").map(([, a]) => a)).toEqual([
      { id: 7, devolvidas: [{ variacao_id: 11, quantidade: 2 }, { variacao_id: 12, quantidade: 0 }] },
      { id: 7, devolvidas: [{ variacao_id: 11, quantidade: 2 }, { variacao_id: 12, quantidade: 1 }] },
    ]);
  });

  it("keeps the counts entered when recording the returns fails", async () => {
    simularPonte({
      condicionais_listar: () => [linha(8)],
      condicional_obter: () => condicional(8, "vencido", [item(11, "Blusa", 2, 0)]),
      condicional_devolver: () => new Error("Este condicional já foi acertado."),
    });
    render(<TelaCondicionais aoSessaoPerdida={vi.fn()} aoAcertarNoCaixa={vi.fn()} />);
    fireEvent.click(await screen.findByRole("button", { name: /nº 8 · Maria Souza/ }));
    await screen.findByRole("region", { name: "Condicional nº 8" });
    mudar("Voltou de Blusa M Azul", "1");
    fireEvent.click(screen.getByRole("button", { name: "Acertar: cobrar no caixa" }));
    expect(await screen.findByText("Este condicional já foi acertado.")).toBeTruthy();
    expect((screen.getByLabelText("Voltou de Blusa M Azul") as HTMLInputElement).value).toBe("1");
  });
});
