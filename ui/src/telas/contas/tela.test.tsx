import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { TelaContas, contaAberta, perguntaDePagamento, situacoesDeConta } from "./tela";

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});
const digitar = (rotulo: string, texto: string) => fireEvent.change(screen.getByLabelText(rotulo), { target: { value: texto } });

describe("bills screen", () => {
  it.each([
    ["caixa", "Tirar R$ 1.234,50 da gaveta e dar como paga?"],
    ["fora", "Confirmar que R$ 1.234,50 foram pagos pelo banco ou PIX?"],
  ] as const)("asks before paying from %s", (forma, texto) => expect(perguntaDePagamento(forma, 123450)).toBe(texto));

  it("only open bills take actions", () => {
    expect(Object.keys(situacoesDeConta).filter((s) => contaAberta(s as never))).toEqual(["aberta", "vence_hoje", "vencida"]);
  });

  it.each([
    ["0", null, ""], ["0,00", null, ""], ["", null, ""],
    ["1.234,5", 123450, "Conta lançada."], ["280", 28000, "3 contas lançadas, uma por mês."],
  ])("a bill of %j", async (valor, centavos, mensagem) => {
    const chamadas = simularPonte({
      contas_listar: () => [], contas_resumo: () => ({ vencidas: 0, valor_vencidas: 0, vence_hoje: 0, valor_hoje: 0, proximos_7_dias: 0 }),
      fluxo_caixa: () => new Error("Sem permissão."),
      conta_lancar: (a) => Array.from({ length: a.conta.vezes }, (_, i) => i),
    });
    render(<TelaContas aoSessaoPerdida={vi.fn()} />);
    expect(await screen.findByText("Só o gerente ou o dono veem o fluxo.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Lançar conta" }));
    digitar("Descrição", "Aluguel");
    digitar("Valor (R$)", valor);
    if (centavos === 28000) digitar("Repetir (meses)", "3");
    const vencimento = (screen.getByLabelText("Vencimento") as HTMLInputElement).value;
    fireEvent.click(screen.getByRole("button", { name: "Lançar" }));
    const lancadas = () => chamadas.filter(([c]) => c === "conta_lancar").map(([, a]) => a.conta);
    if (centavos === null) {
      expect(await screen.findByText("Valor inválido: use números como 280,00.")).toBeTruthy();
      expect(lancadas()).toEqual([]);
      return;
    }
    expect(await screen.findByText(mensagem)).toBeTruthy();
    expect(lancadas()).toEqual([{ descricao: "Aluguel", fornecedor: "", vencimento, valor: centavos, vezes: centavos === 28000 ? 3 : 1 }]);
    fireEvent.click(screen.getByRole("button", { name: "Lançar conta" }));
    expect((screen.getByLabelText("Vencimento") as HTMLInputElement).value).toBe(vencimento);
    expect((screen.getByLabelText("Valor (R$)") as HTMLInputElement).value).toBe("");
  });
});
