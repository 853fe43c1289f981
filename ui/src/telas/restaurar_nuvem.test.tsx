import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { simularPonte } from "./ponte_de_teste";
import { DialogoRestaurarNuvem, pontosDaResposta } from "./restaurar_nuvem";

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

const PONTOS = [
  { id: "0190f5a2-0000-7000-8000-000000000001", criadoEm: "2026-12-16T22:30:00Z", tamanho: 3355443,
    motivo: "fechamento", computador: "CAIXA-1" },
  { id: "0190f5a2-0000-7000-8000-000000000002", criadoEm: "2026-12-15T13:05:00Z", tamanho: 100,
    motivo: "antes_atualizar", computador: "ESCRITORIO" },
];

// A command that answers only when the test says so.
function adiado() {
  let resolver!: (v: unknown) => void;
  let rejeitar!: (v: unknown) => void;
  const promessa = new Promise((s, r) => { resolver = s; rejeitar = r; });
  return { promessa, resolver, rejeitar };
}

const botao = (nome: string) => screen.getByRole("button", { name: nome }) as HTMLButtonElement;
const campo = (rotulo: string | RegExp) => screen.getByLabelText(rotulo) as HTMLInputElement;

async function ateCodigo(celular = "") {
  fireEvent.change(campo("Celular do dono, com WhatsApp"), { target: { value: celular } });
  fireEvent.click(botao("Enviar código pelo WhatsApp"));
  return screen.findByLabelText(/^Código de 6 números enviado pelo WhatsApp para /);
}

describe("cloud restore dialog", () => {
  it("goes from the phone to the chosen restore point and waits for the restart", async () => {
    const pedido = adiado();
    const chamadas = simularPonte({
      backup_nuvem_pedir_codigo: () => pedido.promessa,
      backup_nuvem_confirmar: () => ({ backups: PONTOS, diasGuardados: 30 }),
      backup_nuvem_restaurar: () => new Promise(() => {}),
    });
    render(<DialogoRestaurarNuvem aoFechar={vi.fn()} />);
    expect(screen.getByRole("dialog", { name: "Restaurar meus dados da nuvem" })).toBeTruthy();
    expect(document.activeElement).toBe(campo("Celular do dono, com WhatsApp"));

    // An empty field lets the store use the account's phone, and the label shows the one it used.
    fireEvent.click(botao("Enviar código pelo WhatsApp"));
    expect(await screen.findByRole("button", { name: "Aguarde…" })).toHaveProperty("disabled", true);
    pedido.resolver("(11) 98765-4321");
    const codigo = await screen.findByLabelText("Código de 6 números enviado pelo WhatsApp para (11) 98765-4321");
    expect(document.activeElement).toBe(codigo);

    fireEvent.change(codigo, { target: { value: "12a34-5" } });
    expect((codigo as HTMLInputElement).value).toBe("12345");
    expect(botao("Confirmar").disabled).toBe(true);
    fireEvent.change(codigo, { target: { value: "1234567" } });
    expect((codigo as HTMLInputElement).value).toBe("123456");
    fireEvent.click(botao("Confirmar"));

    const grupo = await screen.findByRole("group", { name: "Escolha o ponto de restauração" });
    const opcoes = screen.getAllByRole("radio") as HTMLInputElement[];
    expect(opcoes.map((o) => o.checked)).toEqual([true, false]);
    expect(grupo.textContent).toContain("16/12/2026 19:30Fechamento do expediente · CAIXA-1 · 3,2 MB");
    expect(grupo.textContent).toContain("15/12/2026 10:05Antes de atualizar · ESCRITORIO · 1 KB");
    fireEvent.click(opcoes[1]);
    expect(opcoes[1].closest("label")?.className).toContain("escolhido");
    fireEvent.click(botao("Restaurar este backup"));

    expect(await screen.findByText("Baixando e conferindo o backup… o programa vai reiniciar com os dados da loja."))
      .toBeTruthy();
    expect(chamadas).toEqual([
      ["backup_nuvem_pedir_codigo", { celular: null }],
      ["backup_nuvem_confirmar", { celular: "(11) 98765-4321", codigo: "123456" }],
      ["backup_nuvem_restaurar", { backupId: PONTOS[1].id }],
    ]);
  });

  it("masks the phone while it is typed and sends it trimmed", async () => {
    const chamadas = simularPonte({ backup_nuvem_pedir_codigo: () => "(21) 91234-5678" });
    render(<DialogoRestaurarNuvem aoFechar={vi.fn()} />);
    const celular = campo("Celular do dono, com WhatsApp");
    expect(celular.maxLength).toBe(16);
    for (const [digitado, mostrado] of [
      ["1", "(1"],
      ["21", "(21"],
      ["219", "(21) 9"],
      ["2191234", "(21) 91234"],
      ["21912345", "(21) 91234-5"],
      ["21912345678", "(21) 91234-5678"],
      ["219123456789", "(21) 91234-5678"],
      ["abc", ""],
    ]) {
      fireEvent.change(celular, { target: { value: digitado } });
      expect(celular.value, digitado).toBe(mostrado);
    }
    fireEvent.change(celular, { target: { value: "21912345678" } });
    fireEvent.click(botao("Enviar código pelo WhatsApp"));
    await screen.findByLabelText(/^Código de 6 números/);
    expect(chamadas).toEqual([["backup_nuvem_pedir_codigo", { celular: "(21) 91234-5678" }]]);

    // Back to the phone, the text stays and the code starts empty again.
    fireEvent.click(botao("Trocar celular"));
    expect(campo("Celular do dono, com WhatsApp").value).toBe("(21) 91234-5678");
    fireEvent.click(botao("Enviar código pelo WhatsApp"));
    expect((await screen.findByLabelText(/^Código de 6 números/) as HTMLInputElement).value).toBe("");
  });

  it("shows each refusal inside the dialog and keeps the step", async () => {
    const codigo = adiado();
    simularPonte({
      backup_nuvem_pedir_codigo: (a) => a.celular === null
        ? new Error("Digite o celular do dono, o mesmo da conta PM.") : "(11) 98765-4321",
      backup_nuvem_confirmar: () => codigo.promessa,
    });
    const aoFechar = vi.fn();
    render(<DialogoRestaurarNuvem aoFechar={aoFechar} />);
    fireEvent.click(botao("Enviar código pelo WhatsApp"));
    expect((await screen.findByRole("alert")).textContent).toBe("Digite o celular do dono, o mesmo da conta PM.");
    expect(botao("Enviar código pelo WhatsApp").disabled).toBe(false);

    // A new submission clears the old error.
    const campoCodigo = await ateCodigo("11987654321");
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.change(campoCodigo, { target: { value: "000000" } });
    fireEvent.click(botao("Confirmar"));
    expect(botao("Conferindo…").disabled).toBe(true);
    codigo.rejeitar("Código errado ou vencido. Peça um código novo.");
    expect((await screen.findByRole("alert")).textContent).toBe("Código errado ou vencido. Peça um código novo.");
    expect(campo(/^Código de 6 números/).value).toBe("000000");
    fireEvent.click(botao("Trocar celular"));
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(botao("Cancelar"));
    expect(aoFechar).toHaveBeenCalledOnce();
  });

  it("tells the owner when the cloud holds no copy", async () => {
    simularPonte({ backup_nuvem_pedir_codigo: () => "(11) 98765-4321", backup_nuvem_confirmar: () => ({ backups: [] }) });
    const aoFechar = vi.fn();
    render(<DialogoRestaurarNuvem aoFechar={aoFechar} />);
    fireEvent.change(await ateCodigo(), { target: { value: "123456" } });
    fireEvent.click(botao("Confirmar"));
    expect(await screen.findByText("Não há backups desta loja na nuvem.")).toBeTruthy();
    expect(screen.queryByRole("radio")).toBeNull();
    fireEvent.click(botao("Fechar"));
    expect(aoFechar).toHaveBeenCalledOnce();
  });

  it("after a failed restore goes back to the same points and choice", async () => {
    let falha: unknown = "O backup baixado não confere (arquivo incompleto ou alterado). Tente de novo.";
    const chamadas = simularPonte({
      backup_nuvem_pedir_codigo: () => "(11) 98765-4321",
      backup_nuvem_confirmar: () => ({ backups: PONTOS }),
      backup_nuvem_restaurar: () => Promise.reject(falha),
    });
    render(<DialogoRestaurarNuvem aoFechar={vi.fn()} />);
    fireEvent.change(await ateCodigo(), { target: { value: "123456" } });
    fireEvent.click(botao("Confirmar"));
    fireEvent.click((await screen.findAllByRole("radio"))[1]);
    for (const texto of [falha, "Não foi possível concluir. Tente de novo."]) {
      fireEvent.click(botao("Restaurar este backup"));
      expect((await screen.findByRole("alert")).textContent).toBe(texto);
      expect(screen.queryByText(/^Baixando e conferindo/)).toBeNull();
      fireEvent.click(botao("Voltar"));
      expect((screen.getAllByRole("radio") as HTMLInputElement[]).map((o) => o.checked)).toEqual([false, true]);
      expect(screen.queryByRole("alert")).toBeNull();
      falha = { erro: "não é uma frase" };
    }
    expect(chamadas.filter(([c]) => c === "backup_nuvem_restaurar").map(([, a]) => a.backupId))
      .toEqual([PONTOS[1].id, PONTOS[1].id]);
  });

  it("reads the restore points from the reply however the store hands it over", () => {
    for (const [resposta, n] of [
      [{ backups: PONTOS }, 2],
      [JSON.stringify({ backups: PONTOS }), 2],
      [{ backups: null }, 0],
      [{}, 0],
      [null, 0],
      ["não é json", 0],
    ] as const) expect(pontosDaResposta(resposta), JSON.stringify(resposta)).toHaveLength(n);
  });
});
