import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { Sessao } from "../../shell/api";
import { TelaCaixa } from "./tela";
import { ESPERA_NOVA_VENDA_MS } from "./pagamento";

const sessao: Sessao = { nome: "Bruno", perfil: "operador", acessos: null, vendedorId: 2 };
const caneca = {
  variacao_id: 11, produto_id: 1, descricao: "Caneca", variacao: "Único", codigo: "789", preco: 2990, saldo: 1,
  fora: 0, promocoes: [], atacado: null,
};
const situacao = {
  computador: "CAIXA-1", turno: { id: 1, aberto_por: "bruno", aberto_em: "2026-03-05 13:00:00", fundo: 10000 },
  vendedores: [{ id: 2, codigo: "02", nome: "Marina", comissao: 500, ativo: true }], limite_desconto: 1000,
  impressora_configurada: true,
};
const vendida = {
  venda: { numero: 9, resumo: { total: 5980, troco: 4020 }, vendedor: "Marina", cliente: null, parcelas: [],
    vale_troca: null, cashback_ganho: 0, cashback_vence: null, repetida: false },
  nfce: null, aviso_fiscal: null, aviso_impressao: null,
};

let chamadas: [string, any][] = [];
function abrir(respostas: Record<string, (a: any) => unknown>) {
  chamadas = [];
  const base: Record<string, (a: any) => unknown> = {
    caixa_situacao: () => situacao, crediario_regras_obter: () => ({ parcelas_max: 6 }),
    caixa_ler: (a) => (a.codigo === "789" ? caneca : null), ...respostas,
  };
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando, args) => { chamadas.push([comando, args]); return base[comando]?.(args); },
    listen: async () => () => {}, emit: async () => {}, emitTo: async () => {},
    setTitle: async () => {}, startDragging: async () => {},
  };
  render(<TelaCaixa usuario={sessao} aoSessaoPerdida={vi.fn()} inicio={null} aoUsarInicio={vi.fn()} />);
}
const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);

async function lancar(texto: string) {
  fireEvent.change(await screen.findByLabelText("Código ou nome da peça"), { target: { value: texto } });
  fireEvent.click(screen.getByRole("button", { name: "Lançar" }));
  await screen.findByRole("button", { name: "Tirar Caneca Único da venda" });
}

afterEach(() => {
  vi.useRealTimers();
  cleanup();
  delete window.__BALCORA__;
});

describe("till screen", () => {
  it("codes read faster than their answers all count, each whole", async () => {
    const pires = { ...caneca, variacao_id: 12, descricao: "Pires", codigo: "790" };
    const esperando: { codigo: string; responder: () => void }[] = [];
    abrir({
      caixa_ler: (a) => new Promise((r) => {
        esperando.push({ codigo: a.codigo, responder: () => r(a.codigo === "790" ? pires : caneca) });
      }),
    });
    const leitor = (await screen.findByLabelText("Código ou nome da peça")) as HTMLInputElement;
    for (const codigo of ["789", "790", "789"]) {
      // Each code typed whole into an empty field, its Enter before any answer.
      expect(leitor.value).toBe("");
      fireEvent.change(leitor, { target: { value: codigo } });
      fireEvent.click(screen.getByRole("button", { name: "Lançar" }));
      await act(async () => {});
    }
    expect(esperando.map((e) => e.codigo)).toEqual(["789", "790", "789"]);
    // The second answer lands before the first; all three count.
    for (const k of [1, 0, 2]) await act(async () => { esperando[k].responder(); });
    expect(screen.getByRole("button", { name: "Tirar Caneca Único da venda" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Tirar Pires Único da venda" })).toBeTruthy();
    expect(screen.getByText("3 peças")).toBeTruthy();
  });

  it("draws one table of lines for the whole day, hidden while the sale is empty or concluded", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    abrir({ caixa_vender: () => vendida });
    await lancar("789");
    const tabela = screen.getByRole("table", { name: "Itens da venda" });
    for (let venda = 0; venda < 2; venda++) {
      fireEvent.keyDown(window, { key: "F10" });
      fireEvent.click(await screen.findByRole("button", { name: "Concluir venda" }));
      await screen.findByText("Venda nº 9 concluída");
      expect(screen.queryByRole("table", { name: "Itens da venda" })).toBeNull();
      await act(() => vi.advanceTimersByTimeAsync(ESPERA_NOVA_VENDA_MS));
      fireEvent.click(screen.getByRole("button", { name: "Nova venda" }));
      expect(await screen.findByText("Passe o código de barras da peça para começar a venda.")).toBeTruthy();
      expect(screen.queryByRole("table", { name: "Itens da venda" })).toBeNull();
      await lancar("789");
      expect(screen.getByRole("table", { name: "Itens da venda" })).toBe(tabela);
    }
  });

  it("a refused till (a station) shows the refusal alone, not the wait above it", async () => {
    const recusa = "Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).";
    abrir({ caixa_situacao: () => { throw recusa; } });
    expect((await screen.findByRole("alert")).textContent).toBe(recusa);
    expect(screen.queryByText("Abrindo o caixa…")).toBeNull();
  });

  it("keeps the sale's key across a failed try, so the retry cannot sell twice", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let tentativas = 0;
    abrir({ caixa_vender: () => {
      tentativas += 1;
      if (tentativas === 1) throw "O caixa está fechado. Abra o caixa para vender.";
      return vendida;
    } });
    await lancar("2*789");
    expect(await screen.findByText(/o estoque do sistema mostra 1 de Caneca \(Único\)/)).toBeTruthy();
    fireEvent.keyDown(window, { key: "F10" });
    const dinheiro = await screen.findByLabelText("Valor em Dinheiro");
    expect((dinheiro as HTMLInputElement).value).toBe("59,80");
    fireEvent.change(dinheiro, { target: { value: "100,00" } });
    fireEvent.click(screen.getByRole("button", { name: "Concluir venda" }));
    expect(await screen.findByText("O caixa está fechado. Abra o caixa para vender.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Concluir venda" }));
    expect(await screen.findByText("Venda nº 9 concluída")).toBeTruthy();
    const [primeira, segunda] = chamou("caixa_vender");
    expect(segunda).toEqual(primeira);
    expect(primeira.pedido).toMatchObject({
      itens: [{ variacao_id: 11, quantidade: 2 }], desconto: { tipo: "nenhum" },
      pagamentos: [{ forma: "dinheiro", valor: 10000 }], vendedor_id: 2, cliente_id: null, parcelas: null,
      vale_troca: null, cpf_nota: null, condicional_id: null, orcamento_id: null, avulsos: [],
    });
    expect(primeira.autorizacao).toBeNull();
    // "Nova venda" answers only after a pause, so a second hurried Enter never
    // hides the change; then it makes a new key and drops the salesperson.
    const nova = screen.getByRole("button", { name: "Nova venda" });
    fireEvent.click(nova);
    expect(screen.getByText("Venda nº 9 concluída")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(ESPERA_NOVA_VENDA_MS));
    fireEvent.click(nova);
    await lancar("789");
    fireEvent.keyDown(window, { key: "F10" });
    fireEvent.click(await screen.findByRole("button", { name: "Concluir venda" }));
    await screen.findByText("Venda nº 9 concluída");
    const terceira = chamou("caixa_vender")[2];
    expect(terceira.pedido.chave).not.toBe(primeira.pedido.chave);
    expect(terceira.pedido.vendedor_id).toBeNull();
  });

  it("a reprint gives the focus back to Nova venda, so the next Enter does not print again", async () => {
    abrir({ caixa_vender: () => vendida, caixa_reimprimir: () => null, venda_imprimir_presente: () => null });
    await lancar("789");
    fireEvent.keyDown(window, { key: "F10" });
    fireEvent.click(await screen.findByRole("button", { name: "Concluir venda" }));
    for (const [botao, frase] of [["Reimprimir cupom", "Cupom enviado para a impressora."],
      ["Cupom de presente", "Cupom de presente enviado para a impressora."]]) {
      const imprimir = await screen.findByRole("button", { name: botao });
      imprimir.focus();
      fireEvent.click(imprimir);
      expect(document.activeElement).toBe(screen.getByRole("button", { name: "Nova venda" }));
      expect(await within(screen.getByRole("region", { name: "Venda concluída" })).findByText(frase)).toBeTruthy();
    }
    expect(chamou("caixa_reimprimir")).toEqual([{ numero: 9 }]);
  });

  it("asks for the manager when the core demands it and sends the typed credentials", async () => {
    abrir({ caixa_vender: (a) => {
      if (a.autorizacao === null) throw "Desconto acima do seu limite: peça a senha do gerente ou do dono.";
      return vendida;
    } });
    await lancar("789");
    fireEvent.change(screen.getByLabelText("Desconto"), { target: { value: "percentual" } });
    fireEvent.change(screen.getByLabelText("Percentual"), { target: { value: "20" } });
    fireEvent.click(screen.getByRole("button", { name: "Receber · F10" }));
    fireEvent.click(await screen.findByRole("button", { name: "Concluir venda" }));
    // The login of whoever authorises is where the next key goes.
    const login = await screen.findByLabelText("Usuário de quem autoriza");
    await waitFor(() => expect(document.activeElement).toBe(login));
    fireEvent.change(login, { target: { value: "diego" } });
    const senha = screen.getByLabelText("Senha de quem autoriza") as HTMLInputElement;
    fireEvent.change(senha, { target: { value: "3333" } });
    fireEvent.click(screen.getByRole("button", { name: "Autorizar e concluir" }));
    await screen.findByText("Venda nº 9 concluída");
    const [, segunda] = chamou("caixa_vender");
    expect(segunda.autorizacao).toEqual({ login: "diego", senha: "3333" });
    // The percentage goes as the amount the page showed: 20 % of R$ 29,90.
    expect(segunda.pedido.desconto).toEqual({ tipo: "valor", valor: 598 });
  });

  // After each refusal the password is empty and the focus is where the next
  // keys belong: the password again when the login stays (the core's one
  // sentence for a wrong password or an unknown login), the login, selected,
  // when it is empty or the person was refused.
  it.each([
    ["Usuário ou senha incorretos.", "diego", "Senha de quem autoriza"],
    ["Usuário ou senha incorretos.", "", "Usuário de quem autoriza"],
    ["Só o gerente ou o dono autorizam desconto acima do limite ou o uso do cashback.", "bruno",
      "Usuário de quem autoriza"],
    ["Quem autorizou pode dar no máximo 20% de desconto.", "diego", "Usuário de quem autoriza"],
    ["Usuário bloqueado por excesso de tentativas. Aguarde 5 minutos.", "diego", "Usuário de quem autoriza"],
    ["Limite de crédito insuficiente: disponível R$ 10,00, compra de R$ 29,90.", "diego", "Senha de quem autoriza"],
  ])("after %s with the login %j the focus goes to %s", async (frase, login, campo) => {
    abrir({ caixa_vender: (a) => {
      throw a.autorizacao === null ? "Desconto acima do seu limite: peça a senha do gerente ou do dono." : frase;
    } });
    await lancar("789");
    fireEvent.change(screen.getByLabelText("Desconto"), { target: { value: "percentual" } });
    fireEvent.change(screen.getByLabelText("Percentual"), { target: { value: "20" } });
    fireEvent.keyDown(window, { key: "F10" });
    fireEvent.click(await screen.findByRole("button", { name: "Concluir venda" }));
    const campoLogin = await screen.findByLabelText("Usuário de quem autoriza") as HTMLInputElement;
    const senha = screen.getByLabelText("Senha de quem autoriza") as HTMLInputElement;
    fireEvent.change(campoLogin, { target: { value: login } });
    fireEvent.change(senha, { target: { value: "0000" } });
    const autorizar = screen.getByRole("button", { name: "Autorizar e concluir" });
    autorizar.focus();
    fireEvent.click(autorizar);
    await waitFor(() => expect(chamou("caixa_vender")).toHaveLength(2));
    const alvo = screen.getByLabelText(campo) as HTMLInputElement;
    await waitFor(() => expect(document.activeElement).toBe(alvo));
    expect([senha.value, campoLogin.value]).toEqual(["", login]);
    if (alvo === campoLogin) expect([alvo.selectionStart, alvo.selectionEnd]).toEqual([0, login.length]);
  });

  // A payment row taken out by the keyboard leaves the focus in the panel.
  it("taking a payment row out keeps the focus on a row, else on the first form", async () => {
    abrir({});
    await lancar("789");
    fireEvent.keyDown(window, { key: "F10" });
    fireEvent.click(await screen.findByRole("button", { name: "PIX" }));
    fireEvent.click(screen.getByRole("button", { name: "Cartão de débito" }));
    fireEvent.click(screen.getByRole("button", { name: "Tirar Dinheiro" }));
    expect(document.activeElement).toBe(screen.getByLabelText("Valor em PIX"));
    fireEvent.click(screen.getByRole("button", { name: "Tirar Cartão de débito" }));
    expect(document.activeElement).toBe(screen.getByLabelText("Valor em PIX"));
    fireEvent.change(screen.getByLabelText("Valor em PIX"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Tirar PIX" }));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Dinheiro" }));
    fireEvent.click(screen.getByRole("button", { name: "Dinheiro" }));
    fireEvent.click(screen.getByRole("button", { name: "Cartão de crédito" }));
    fireEvent.click(screen.getByRole("button", { name: "Tirar Cartão de crédito" }));
    expect(document.activeElement).toBe(screen.getByLabelText("Valor em Dinheiro"));
  });

  it.each([
    ["percentual", "100", "O desconto precisa ser menor que o valor da venda."],
    ["valor", "35,00", "O desconto precisa ser menor que o valor da venda."],
    ["valor", "abc", "Desconto inválido: use números como 10 (%) ou 15,00 (R$)."],
  ])("a discount %s %s is refused at Receber", async (tipo, texto, frase) => {
    abrir({});
    await lancar("789");
    fireEvent.change(screen.getByLabelText("Desconto"), { target: { value: tipo } });
    fireEvent.change(screen.getByLabelText(tipo === "valor" ? "Valor (R$)" : "Percentual"), { target: { value: texto } });
    fireEvent.keyDown(window, { key: "F10" });
    expect(await screen.findByText(frase)).toBeTruthy();
    expect(screen.queryByText("Pagamento")).toBeNull();
  });

  it("an F10 right after a scan keeps the focus on the payment: the scan's return to the reader gives way", async () => {
    abrir({});
    const leitor = await screen.findByLabelText("Código ou nome da peça");
    vi.useFakeTimers();
    fireEvent.change(leitor, { target: { value: "789" } });
    fireEvent.click(screen.getByRole("button", { name: "Lançar" }));
    await act(async () => {});
    expect(screen.getByRole("button", { name: "Tirar Caneca Único da venda" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "F10" });
    const dinheiro = screen.getByLabelText("Valor em Dinheiro");
    expect(document.activeElement).toBe(dinheiro);
    act(() => { vi.runAllTimers(); });
    expect(document.activeElement).toBe(dinheiro);
  });

  // A cashier's F10 (and Enter) can beat the lookup's answer: the payment opens
  // once the piece is in, and the Enter concludes there; Esc takes the F10
  // back; a reading that brings no piece drops both, its sentence kept.
  it.each([
    ["789", ["F10"], "pagamento"],
    ["789", ["F10", "Enter"], "vendida"],
    ["789", ["F10", "Escape"], "itens"],
    ["111", ["F10"], "Código 111 não encontrado no cadastro."],
    ["111", ["F10", "Enter"], "Código 111 não encontrado no cadastro."],
  ])("keys before the answer to %s: %j", async (codigo, teclas, depois) => {
    const respostas: (() => void)[] = [];
    abrir({
      caixa_ler: (a) => new Promise((r) => { respostas.push(() => r(a.codigo === "789" ? caneca : null)); }),
      caixa_vender: () => vendida,
    });
    const leitor = await screen.findByLabelText("Código ou nome da peça");
    fireEvent.change(leitor, { target: { value: codigo } });
    fireEvent.click(screen.getByRole("button", { name: "Lançar" }));
    await act(async () => {});
    for (const key of teclas) fireEvent.keyDown(document.activeElement!, { key });
    await act(async () => {});
    expect(screen.queryByText(/Passe pelo menos uma peça/)).toBeNull();
    expect(screen.queryByLabelText("Valor em Dinheiro")).toBeNull();
    await act(async () => { respostas[0](); });
    if (depois === "vendida") expect(await screen.findByText("Venda nº 9 concluída")).toBeTruthy();
    else if (depois === "itens") expect(screen.getByRole("button", { name: "Tirar Caneca Único da venda" })).toBeTruthy();
    else if (depois !== "pagamento") expect(await screen.findByText(depois)).toBeTruthy();
    expect(document.activeElement === screen.queryByLabelText("Valor em Dinheiro")).toBe(depois === "pagamento");
    expect(screen.queryByText(/Passe pelo menos uma peça/)).toBeNull();
    expect(chamou("caixa_vender").map((v) => v.pedido.itens))
      .toEqual(depois === "vendida" ? [[{ variacao_id: 11, quantidade: 1 }]] : []);
  });

  it("a code read while the sale is being concluded goes into the next sale, whole", async () => {
    let concluir = () => {};
    abrir({ caixa_vender: () => new Promise((r) => { concluir = () => r(vendida); }) });
    await lancar("789");
    fireEvent.keyDown(window, { key: "F10" });
    const dinheiro = await screen.findByLabelText("Valor em Dinheiro") as HTMLInputElement;
    fireEvent.click(screen.getByRole("button", { name: "Concluir venda" }));
    await act(async () => {});
    // The next customer's piece, typed into the payment's field before the answer.
    for (const key of [..."789", "Enter", ..."79"]) fireEvent.keyDown(dinheiro, { key });
    expect(dinheiro.value).toBe("29,90");
    await act(async () => { concluir(); });
    expect(chamou("caixa_ler").map((a) => a.codigo)).toEqual(["789", "789"]);
    expect(screen.queryByText("Venda nº 9 concluída")).toBeNull();
    expect(screen.getByText("1 peça")).toBeTruthy();
    const leitor = screen.getByLabelText("Código ou nome da peça") as HTMLInputElement;
    expect([leitor.value, document.activeElement]).toEqual(["79", leitor]);
  });

  it("F10 gives the cash amount the focus; an amount that cannot be meant waits for a confirmation", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    abrir({ caixa_vender: () => vendida });
    await lancar("789");
    fireEvent.keyDown(window, { key: "F10" });
    const dinheiro = await screen.findByLabelText("Valor em Dinheiro") as HTMLInputElement;
    expect(document.activeElement).toBe(dinheiro);
    expect([dinheiro.selectionStart, dinheiro.selectionEnd]).toEqual([0, 5]);
    fireEvent.change(dinheiro, { target: { value: "2990" } });
    fireEvent.click(screen.getByRole("button", { name: "Concluir venda" }));
    const pergunta = await screen.findByRole("alertdialog", { name: "Confira o troco" });
    expect(pergunta.textContent).toContain("TrocoR$ 2.960,10");
    expect(document.activeElement?.textContent).toBe("Está certo, concluir");
    // Esc goes back to the amount, the panel stays open and nothing was sold.
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(document.activeElement).toBe(dinheiro);
    expect(chamou("caixa_vender")).toEqual([]);
    // The Enter of the burst that asked (a keyboard press, no click) does not
    // confirm; a click does at once, and a deliberate Enter after the pause.
    for (const confirmar of [
      (b: HTMLElement) => fireEvent.click(b, { detail: 1 }),
      async (b: HTMLElement) => {
        await act(() => vi.advanceTimersByTimeAsync(ESPERA_NOVA_VENDA_MS));
        fireEvent.click(b);
      },
    ]) {
      cleanup();
      abrir({ caixa_vender: () => vendida });
      await lancar("789");
      fireEvent.keyDown(window, { key: "F10" });
      fireEvent.change(await screen.findByLabelText("Valor em Dinheiro"), { target: { value: "2990" } });
      fireEvent.click(screen.getByRole("button", { name: "Concluir venda" }));
      const certo = await screen.findByRole("button", { name: "Está certo, concluir" });
      expect(certo.getAttribute("aria-disabled")).toBe("true");
      fireEvent.click(certo);
      await act(async () => {});
      expect(chamou("caixa_vender")).toEqual([]);
      await confirmar(certo);
      await screen.findByText("Venda nº 9 concluída");
      expect(chamou("caixa_vender")[0].pedido.pagamentos).toEqual([{ forma: "dinheiro", valor: 299000 }]);
    }
  });

  // The core's refusal speaks of one part of the payment: it stays while
  // something else changes and goes once that part changes.
  it.each([
    ["O vale-troca VT7K2M9Q tem saldo de R$ 10,00.", "Vale-troca", "Valor em Vale-troca"],
    ["O cliente tem R$ 5,00 de cashback.", "Cashback", "Valor em Cashback"],
    ["Escolha o cliente e o número de parcelas do crediário.", "Crediário", "Valor em Crediário"],
    ["Limite de crédito insuficiente: disponível R$ 10,00, compra de R$ 29,90.", "Crediário", "Valor em Crediário"],
  ])("%s leaves with its cause", async (frase, forma, campo) => {
    abrir({ caixa_vender: () => { throw frase; } });
    await lancar("789");
    fireEvent.keyDown(window, { key: "F10" });
    fireEvent.click(await screen.findByRole("button", { name: "Tirar Dinheiro" }));
    fireEvent.click(screen.getByRole("button", { name: forma }));
    fireEvent.click(screen.getByRole("button", { name: "Concluir venda" }));
    expect(await screen.findByText(frase)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "+ CPF/CNPJ na nota" }));
    expect(screen.getByText(frase)).toBeTruthy();
    fireEvent.change(screen.getByLabelText(campo), { target: { value: "29,9" } });
    await waitFor(() => expect(screen.queryByText(frase)).toBeNull());
  });

  it("a message leaves with what made it", async () => {
    abrir({
      vale_consultar: (a) => {
        if (a.codigo === "X") throw "Código de vale-troca inválido.";
        return { codigo: a.codigo, valor: 5000, saldo: 5000, criado_em: "01/12/2026" };
      },
    });
    // The stock notice goes when the line is back within stock.
    await lancar("2*789");
    expect(await screen.findByText(/o estoque do sistema mostra 1 de Caneca/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Tirar uma de Caneca Único" }));
    expect(screen.queryByText(/o estoque do sistema mostra/)).toBeNull();
    // The voucher's refusal goes when the code changes, and stays away once a voucher is found.
    fireEvent.keyDown(window, { key: "F10" });
    fireEvent.click(await screen.findByRole("button", { name: "Vale-troca" }));
    fireEvent.change(screen.getByLabelText("Código do vale-troca"), { target: { value: "X" } });
    fireEvent.click(screen.getByRole("button", { name: "Consultar" }));
    expect(await screen.findByText("Código de vale-troca inválido.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Código do vale-troca"), { target: { value: "VT7K2M9Q" } });
    expect(screen.queryByText("Código de vale-troca inválido.")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Consultar" }));
    expect(await screen.findByText("Saldo do vale: R$ 50,00")).toBeTruthy();
    // The closing count's error goes when the count is typed and asks for confirmation.
    fireEvent.click(screen.getByRole("button", { name: "Voltar aos itens" }));
    fireEvent.click(screen.getByRole("button", { name: "Limpar venda" }));
    fireEvent.click(screen.getByRole("button", { name: "Fechar caixa" }));
    const contado = await screen.findByLabelText("Dinheiro contado na gaveta (R$)");
    fireEvent.submit(contado.closest("form")!);
    expect(await screen.findByText("Digite quanto dinheiro você contou na gaveta (ex.: 352,50).")).toBeTruthy();
    fireEvent.change(contado, { target: { value: "460" } });
    expect(screen.queryByText(/Digite quanto dinheiro/)).toBeNull();
    fireEvent.submit(contado.closest("form")!);
    expect(await screen.findByText(/Confirma R\$ 460,00 contados\?/)).toBeTruthy();
    expect(screen.queryAllByRole("alert")).toHaveLength(0);
  });

  it("a code read while a till button or nothing has the focus goes to the reader; the space bar stays the button's", async () => {
    abrir({});
    await lancar("789");
    const leitor = screen.getByLabelText("Código ou nome da peça");
    for (const [nome, tecla, foco] of [
      ["Limpar venda", "7", leitor], ["Sangria", "A", leitor], ["Limpar venda", " ", null],
    ] as const) {
      const botao = screen.getByRole("button", { name: nome });
      botao.focus();
      fireEvent.keyDown(botao, { key: tecla });
      expect(document.activeElement).toBe(foco ?? botao);
    }
    // The button clicked is gone with what it cleared ("Limpar venda"): the focus is on nothing.
    (document.activeElement as HTMLElement).blur();
    expect(document.activeElement).toBe(document.body);
    fireEvent.keyDown(document.body, { key: "7" });
    expect(document.activeElement).toBe(leitor);
  });

  it("opening the shift shows one error at a time", async () => {
    abrir({ caixa_situacao: () => ({ ...situacao, turno: null }), caixa_abrir: () => { throw "Sem permissão para abrir o caixa."; } });
    const fundo = await screen.findByLabelText("Fundo de troco (R$)");
    fireEvent.change(fundo, { target: { value: "150,00" } });
    fireEvent.click(screen.getByRole("button", { name: "Abrir caixa" }));
    expect(await screen.findByText("Sem permissão para abrir o caixa.")).toBeTruthy();
    fireEvent.change(fundo, { target: { value: "abc" } });
    fireEvent.click(screen.getByRole("button", { name: "Abrir caixa" }));
    expect(screen.getAllByRole("alert").map((e) => e.textContent)).toEqual(["Valor inválido: use números como 100,00."]);
    fireEvent.change(fundo, { target: { value: "150" } });
    expect(screen.queryAllByRole("alert")).toHaveLength(0);
  });

  it("a PIX share blocks concluding until the charge is shown and confirmed", async () => {
    abrir({ caixa_pix: () => ({ copia_e_cola: "000201PIX", nome: "Loja", chave: "x" }), caixa_vender: () => vendida });
    await lancar("789");
    fireEvent.keyDown(window, { key: "F10" });
    fireEvent.click(await screen.findByRole("button", { name: "PIX" }));
    const pix = await screen.findByLabelText("Valor em PIX");
    expect((pix as HTMLInputElement).value).toBe("");
    fireEvent.change(pix, { target: { value: "10,00" } });
    const concluir = screen.getByRole("button", { name: "Concluir venda" }) as HTMLButtonElement;
    expect(concluir.disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Mostrar QR Code do PIX" }));
    fireEvent.click(await screen.findByRole("checkbox"));
    expect(concluir.disabled).toBe(false);
    expect(chamou("caixa_pix")).toEqual([{ valor: 1000 }]);
    fireEvent.change(pix, { target: { value: "12,00" } });
    expect(concluir.disabled).toBe(true);
    expect(screen.getByRole("button", { name: "Mostrar QR Code do PIX" })).toBeTruthy();
  });
});
