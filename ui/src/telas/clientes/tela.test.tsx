import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ClienteComCrediario, ParcelaCrediario, Sessao } from "../../shell/api";
import { simularPonte, type Respostas } from "../ponte_de_teste";
import { TelaClientes } from "./tela";

const sessao = (perfil: Sessao["perfil"], acessos: string[] | null = null): Sessao =>
  ({ nome: "Ana", perfil, acessos, vendedorId: null });
const parcela = (id: number, numero: number, vencimento: string, valor: number, extra: Partial<ParcelaCrediario> = {}) =>
  ({ id, venda: 12, numero, de: 3, vencimento, valor, dias_atraso: 0, multa: 0, juros: 0, total: valor, desconto: 0,
    paga_em: null, forma: null, ...extra });
const linha = { id: 5, nome: "Maria Souza", cpf: "52998224725", telefone: "11987654321", endereco: "", limite: 80000,
  ativo: true, nascimento: null, em_aberto: 30000, vencidas: 1 };
const cliente: ClienteComCrediario = {
  ...linha, hoje: "2026-12-17",
  abertas: [
    parcela(41, 1, "2026-12-07", 10000, { dias_atraso: 10, multa: 200, juros: 33, total: 10233 }),
    parcela(42, 2, "2026-12-17", 10000),
    parcela(43, 3, "2027-01-17", 10000),
  ],
  pagas: [],
};

let chamadas: [string, any][] = [];
function abrir(usuario: Sessao, respostas: Respostas = {}) {
  const base: Respostas = {
    clientes_listar: () => [linha, { ...linha, id: 6, nome: "João Inativo", ativo: false, vencidas: 2 }],
    cliente_obter: () => cliente,
    crediario_regras_obter: () => ({ juros_mora: 100, tolerancia_dias: 0, parcelas_max: 6,
      texto: "juros de mora de 1% ao mês", pode_alterar: false }),
    aniversariantes: () => [],
  };
  chamadas = simularPonte({ ...base, ...respostas });
  render(<TelaClientes usuario={usuario} aoSessaoPerdida={vi.fn()} />);
}
const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("customers screen", () => {
  it("a refused list (a station keeps no customers) shows the refusal alone, nothing left loading", async () => {
    const recusa = "Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).";
    const recusar = () => { throw recusa; };
    abrir(sessao("dono"), { clientes_listar: recusar, aniversariantes: recusar, crediario_regras_obter: recusar });
    expect((await screen.findByRole("alert")).textContent).toBe(recusa);
    await waitFor(() => expect(chamou("aniversariantes")).toHaveLength(1));
    expect(screen.queryByText("Carregando…")).toBeNull();
    expect(screen.queryByRole("button", { name: "Novo cliente" })).toBeNull();
    expect(screen.getAllByRole("alert")).toHaveLength(1);
  });

  it("lists customers with their badges and opens the store-credit detail", async () => {
    abrir(sessao("operador"));
    // The search is the screen's first act: it has the focus.
    expect(document.activeElement).toBe(screen.getByLabelText("Buscar cliente"));
    const maria = await screen.findByRole("button", { name: /Maria Souza/ });
    expect(within(maria).getByText("1 vencida")).toBeTruthy();
    expect(screen.getByText("Inativo")).toBeTruthy();
    expect(screen.getByText(/Qualquer parcela vencida bloqueia nova compra no crediário\./)).toBeTruthy();
    fireEvent.click(maria);
    const detalhe = await screen.findByRole("region", { name: "Crediário de Maria Souza" });
    expect(within(detalhe).getByText("CPF 529.982.247-25 · tel. (11) 98765-4321")).toBeTruthy();
    expect(within(detalhe).getByText("Limite R$ 800,00 · disponível R$ 500,00")).toBeTruthy();
    expect(within(detalhe).getByText("Vencida há 10 dias")).toBeTruthy();
    expect(within(detalhe).queryByRole("button", { name: "Apagar dados (LGPD)" })).toBeNull();
    expect(within(detalhe).queryByRole("button", { name: /Excluir/ })).toBeNull();
  });

  it("receives one instalment and reads the customer again", async () => {
    abrir(sessao("operador"), {
      crediario_receber: () => ({ parcela: { ...cliente.abertas[0], forma: "pix" }, restante_em_aberto: 20000,
        aviso_impressao: "impressora desligada" }),
    });
    fireEvent.click(await screen.findByRole("button", { name: /Maria Souza/ }));
    fireEvent.click(await screen.findByRole("button", { name: "Receber parcela 1 de 3 da venda 12" }));
    const painel = screen.getByRole("region", { name: "Receber parcela" });
    expect(within(painel).getByText("R$ 100,00 + multa R$ 2,00 + juros R$ 0,33 (10 dias de atraso)")).toBeTruthy();
    fireEvent.click(within(painel).getByRole("button", { name: "PIX" }));
    expect(await screen.findByText(
      "Parcela 1/3 recebida: R$ 102,33 em PIX (multa R$ 2,00 + juros R$ 0,33). Ainda em aberto: R$ 200,00.")).toBeTruthy();
    expect(screen.getByText("O recibo não saiu: impressora desligada")).toBeTruthy();
    expect(chamou("crediario_receber")).toEqual([{ parcelaId: 41, forma: "pix" }]);
    expect(chamou("cliente_obter")).toHaveLength(2);
    expect(screen.queryByRole("region", { name: "Receber parcela" })).toBeNull();
  });

  it("saves a new customer with the limit read in reais, and refuses bad input", async () => {
    abrir(sessao("gerente"), { cliente_salvar: () => linha });
    fireEvent.click(await screen.findByRole("button", { name: "Novo cliente" }));
    fireEvent.change(screen.getByLabelText("Nome completo"), { target: { value: "Maria Souza" } });
    fireEvent.change(screen.getByLabelText("CPF"), { target: { value: "529.982.247-26" } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar cliente" }));
    expect(await screen.findByText("CPF inválido: confira os números digitados.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("CPF"), { target: { value: "529.982.247-25" } });
    fireEvent.change(screen.getByLabelText("Limite de crédito (R$)"), { target: { value: "12,345" } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar cliente" }));
    expect(await screen.findByText("Limite inválido: use números como 500,00.")).toBeTruthy();
    expect(chamou("cliente_salvar")).toHaveLength(0);
    fireEvent.change(screen.getByLabelText("Limite de crédito (R$)"), { target: { value: "1.250,5" } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar cliente" }));
    expect(await screen.findByText("Cliente Maria Souza cadastrado.")).toBeTruthy();
    await screen.findByRole("region", { name: "Crediário de Maria Souza" });
    expect(chamou("cliente_salvar")).toEqual([{ id: null, dados: { nome: "Maria Souza", cpf: "529.982.247-25",
      telefone: "", endereco: "", limite: 125050, ativo: true, nascimento: null } }]);
  });

  it("enables the limit by the right over credit, not by the profile", async () => {
    abrir(sessao("gerente", ["vender"]));
    fireEvent.click(await screen.findByRole("button", { name: "Novo cliente" }));
    expect(screen.getByLabelText("Limite de crédito (R$)").matches(":disabled")).toBe(true);
    expect(screen.getByText("Só o gerente ou o dono definem o limite.")).toBeTruthy();
    cleanup();
    abrir(sessao("operador", ["vender", "gerenciar_crediario"]));
    fireEvent.click(await screen.findByRole("button", { name: "Novo cliente" }));
    expect(screen.getByLabelText("Limite de crédito (R$)").matches(":disabled")).toBe(false);
  });

  it("settles with a discount authorised by a manager for an operator", async () => {
    abrir(sessao("operador"), {
      crediario_quitar: () => ({ parcelas: [{}, {}, {}], pago: 29233, desconto: 1000, restante_em_aberto: 0,
        aviso_impressao: null }),
    });
    fireEvent.click(await screen.findByRole("button", { name: /Maria Souza/ }));
    fireEvent.click(await screen.findByRole("button", { name: "Quitar várias / antecipar" }));
    const painel = screen.getByRole("form", { name: "Quitar parcelas" });
    expect(within(painel).getByText(/3\/3 · vence 17\/01\/2027 · R\$ 100,00 · pode ter desconto/)).toBeTruthy();
    expect(within(painel).getByText(/2\/3 · vence 17\/12\/2026 · R\$ 100,00$/)).toBeTruthy();
    expect(within(painel).queryByLabelText("Senha")).toBeNull();
    fireEvent.change(within(painel).getByLabelText("Desconto nas parcelas a vencer (%)"), { target: { value: "10" } });
    expect(within(painel).getByText("R$ 292,33")).toBeTruthy();
    fireEvent.click(within(painel).getByRole("button", { name: "Dinheiro" }));
    expect(await within(painel).findByText("O desconto precisa do usuário e da senha do gerente ou do dono.")).toBeTruthy();
    fireEvent.change(within(painel).getByLabelText("Usuário do gerente ou dono"), { target: { value: " diego " } });
    fireEvent.change(within(painel).getByLabelText("Senha"), { target: { value: "3333" } });
    fireEvent.click(within(painel).getByRole("button", { name: "Dinheiro" }));
    expect(await screen.findByText(
      "3 parcela(s) quitada(s): R$ 292,33 (desconto de R$ 10,00). Ainda em aberto: R$ 0,00.")).toBeTruthy();
    expect(chamou("crediario_quitar")).toEqual([{ clienteId: 5, parcelas: [41, 42, 43], forma: "dinheiro",
      descontoTaxa: 1000, autorizacao: { login: "diego", senha: "3333" } }]);
  });

  it("removes the personal data on the owner's confirmation, and she leaves the birthdays at once", async () => {
    let removida = false;
    abrir(sessao("dono"), {
      cliente_remover_dados: () => { removida = true; return null; },
      aniversariantes: () => (removida ? []
        : [{ id: 5, nome: "Maria Souza", telefone: "11987654321", dia: 29, saldo_cashback: 0 }]),
    });
    const bloco = await screen.findByRole("region", { name: "Aniversariantes" });
    expect(await within(bloco).findByText(/Maria Souza/)).toBeTruthy();
    fireEvent.click(await screen.findByRole("button", { name: /Maria Souza/ }));
    fireEvent.click(await screen.findByRole("button", { name: "Apagar dados (LGPD)" }));
    const dialogo = screen.getByRole("alertdialog", { name: "Apagar os dados pessoais" });
    expect(within(dialogo).getByText("Apagar os dados pessoais de Maria Souza?")).toBeTruthy();
    fireEvent.click(within(dialogo).getByRole("button", { name: "Apagar os dados" }));
    expect(await screen.findByText("Dados pessoais apagados. O histórico de vendas ficou guardado.")).toBeTruthy();
    expect(chamou("cliente_remover_dados")).toEqual([{ id: 5 }]);
    await waitFor(() => expect(screen.queryByRole("region", { name: "Crediário de Maria Souza" })).toBeNull());
    await waitFor(() => expect(within(bloco).queryByText(/Maria Souza/)).toBeNull());
  });
});

describe("birthdays block", () => {
  afterEach(() => vi.useRealTimers());

  it("starts on the current month and marks today's birthday", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 5, 10, 0));
    abrir(sessao("operador"), {
      aniversariantes: ({ mes }) => (mes === 12
        ? [{ id: 5, nome: "Maria Souza", telefone: "11987654321", dia: 5, saldo_cashback: 1250 }] : []),
    });
    const bloco = await screen.findByRole("region", { name: "Aniversariantes" });
    expect((within(bloco).getByLabelText("Mês") as HTMLSelectElement).value).toBe("12");
    expect(await within(bloco).findByText("05")).toBeTruthy();
    expect(bloco.querySelector(".destaque")?.textContent).toBe(" · hoje!");
    expect(within(bloco).getByText("cashback R$ 12,50")).toBeTruthy();
    fireEvent.change(within(bloco).getByLabelText("Mês"), { target: { value: "3" } });
    expect(await within(bloco).findByText(
      "Nenhum cliente faz aniversário em março. Informe a data de nascimento no cadastro.")).toBeTruthy();
  });
});
