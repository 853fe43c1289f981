import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { ProvedorSuporte } from "../suporte/provedor";
import { SecaoSuporteRemoto } from "./suporte_remoto";

const DEMO = "Na demonstração não há suporte remoto: os dados são fictícios.";
const item = (extra = {}) => ({
  id: "a1", status: "encerrado", atendente: "Marta", computador: "CAIXA-1", pedidoEm: "2026-03-10T13:00:00Z",
  iniciadoEm: "2026-03-10T13:02:00Z", encerradoEm: "2026-03-10T13:27:00Z", encerradoPor: "cliente", controle: false,
  ...extra,
});

function abrir(respostas: Record<string, (a: any) => unknown>) {
  const chamadas = simularPonte({ suporte_historico: () => [], ...respostas });
  render(<SecaoSuporteRemoto />);
  return chamadas;
}

const mensagem = () => screen.findByText((_, e) => !!e?.classList.contains("mensagem"));

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("remote support section", () => {
  it("explains the service with its protections", async () => {
    abrir({});
    const secao = screen.getByRole("region", { name: "Suporte remoto" });
    expect(secao.textContent).toContain("Quando você chama o suporte, o atendente pode pedir para ver a sua tela e ajudar daqui mesmo, sem instalar nada.");
    expect(secao.textContent).toContain("Enquanto durar, uma faixa vermelha fica no alto da tela com o botão Encerrar. A tecla Ctrl+Alt+F12 também encerra na hora.");
    expect(secao.textContent).toContain("A PM nunca liga pedindo acesso. Só aceite se foi você quem chamou o suporte.");
    expect(await screen.findByText("Nenhum atendimento remoto até agora.")).toBeTruthy();
  });

  it.each([
    [{ disponivel: true, motivo: null, pedido: { id: "x", atendente: "Marta", expiraEm: null }, aviso: null },
      "mensagem-ok", "Marta pediu para ver a sua tela. Responda na pergunta que apareceu."],
    [{ disponivel: true, motivo: null, pedido: null, aviso: null }, "mensagem-ok",
      "Nenhum pedido de suporte no momento. Combine com o atendente e clique de novo quando ele pedir."],
    [{ disponivel: false, motivo: DEMO, pedido: null, aviso: null }, "mensagem-info", DEMO],
    [{ disponivel: false, motivo: null, pedido: null, aviso: null }, "mensagem-info",
      "O suporte remoto não está disponível neste computador."],
    [new Error("Sem conexão com a Pellmar. Confira a internet e tente de novo."), "mensagem-erro",
      "Sem conexão com a Pellmar. Confira a internet e tente de novo."],
    [null, "mensagem-erro", "Não foi possível verificar agora. Confira a internet e tente de novo."],
  ])("a look answered %# shows %s", async (resposta, classe, texto) => {
    let responder: (v: unknown) => void = () => {};
    abrir({ suporte_pendente: () => new Promise((r) => { responder = r; }) });
    fireEvent.click(screen.getByRole("button", { name: "Verificar pedido de suporte" }));
    const botao = screen.getByRole("button", { name: "Verificando…" });
    expect(botao).toHaveProperty("disabled", true);
    await act(async () => responder(resposta instanceof Error ? Promise.reject(resposta.message)
      : resposta ?? Promise.reject(new Error("canal"))));
    const m = await mensagem();
    expect([m.className, m.textContent]).toEqual([`mensagem ${classe}`, texto]);
    expect(screen.getByRole("button", { name: "Verificar pedido de suporte" })).toHaveProperty("disabled", false);
  });

  it("lists the account's sessions with their status, control and duration", async () => {
    abrir({ suporte_historico: () => [
      item({ controle: true }),
      item({ id: "a2", iniciadoEm: null, encerradoEm: null, computador: "" }),
      item({ id: "a3", status: "pedido", iniciadoEm: null, encerradoEm: null }),
    ] });
    const lista = await screen.findByRole("list", { name: "Atendimentos de suporte remoto" });
    const linhas = within(lista).getAllByRole("listitem").map((l) => l.textContent);
    expect(linhas[0]).toMatch(/^10\/03\/2026.*Marta · computador CAIXA-1 · 25 minUsou mouse e tecladoAtendido$/);
    expect(linhas[1]).toMatch(/^10\/03\/2026.*MartaNão chegou a conectar$/);
    expect(linhas[2]).toMatch(/Marta · computador CAIXA-1Aguardando resposta$/);
  });

  it.each([
    ["Entre com seu usuário e senha.", "Entre com seu usuário e senha."],
    [DEMO, DEMO],
    [null, "Não foi possível ler os atendimentos agora."],
  ])("a history that fails with %s reads %s in place", async (frase, texto) => {
    abrir({ suporte_historico: () => (frase ? new Error(frase) : Promise.reject(new Error("canal"))) });
    expect(screen.getByText("Carregando…")).toBeTruthy();
    expect((await screen.findByText(texto)).className).toBe("nota");
  });

  it("inside the controller, a pending request opens its dialog", async () => {
    simularPonte({
      suporte_situacao: () => ({ fase: "livre", id: null, atendente: null, controle: false, controlavel: false,
        segundos: 0, teclaEmergencia: false }),
      suporte_pendente: () => ({ disponivel: true, motivo: null, pedido: null, aviso: null }),
      suporte_historico: () => [],
      suporte_atencao: () => null,
    });
    render(<ProvedorSuporte><SecaoSuporteRemoto /></ProvedorSuporte>);
    await screen.findByText("Nenhum atendimento remoto até agora.");
    window.__BALCORA__ = { ...window.__BALCORA__!, invoke: async (c: string) => (c === "suporte_pendente"
      ? { disponivel: true, motivo: null, pedido: { id: "x", atendente: "Rui", expiraEm: null }, aviso: null } : null) };
    fireEvent.click(screen.getByRole("button", { name: "Verificar pedido de suporte" }));
    expect((await screen.findByRole("alertdialog")).textContent).toContain("Rui, da Pellmar, pede para ver a sua tela");
    expect((await mensagem()).textContent).toBe("Rui pediu para ver a sua tela. Responda na pergunta que apareceu.");
  });
});
