import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { SecaoSobre } from "./sobre";

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("about section", () => {
  it("opens the contacts with the version, and '…' while it is unknown", async () => {
    const chamadas = simularPonte({ info_app: () => ({ versao: "1.2.1", demonstracao: false }), abrir_externo: () => null });
    render(<SecaoSobre />);
    fireEvent.click(screen.getByRole("button", { name: /^Suporte no WhatsApp / }));
    expect(await screen.findByText(/Versão 1\.2\.1 ·/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /^Suporte no WhatsApp / }));
    fireEvent.click(screen.getByRole("button", { name: "contato@pellmar.com.br" }));
    expect(chamadas.filter(([c]) => c === "abrir_externo").map(([, a]) => a.url)).toEqual([
      "https://wa.me/5511940001234?text=Ol%C3%A1!%20Preciso%20de%20ajuda%20com%20o%20Balcora%20%E2%80%A6",
      "https://wa.me/5511940001234?text=Ol%C3%A1!%20Preciso%20de%20ajuda%20com%20o%20Balcora%201.2.1",
      "mailto:contato@pellmar.com.br?subject=Balcora%201.2.1",
    ]);
  });

  it.each([
    [{ versaoAtual: "1.2.1", disponivel: null, instalando: false }, "Você já está na versão mais nova (1.2.1).", "status"],
    [{ versaoAtual: "1.2.1", disponivel: { versao: "1.3.0", obrigatoria: false, notas: "" }, instalando: false },
      'Versão 1.3.0 disponível. Use "Atualizar agora" na faixa do alto da tela (gerente ou dono, com o caixa fechado).',
      "status"],
    [new Error("Esta função ainda não está disponível nesta versão do Balcora."),
      "Esta função ainda não está disponível nesta versão do Balcora.", "alert"],
    [undefined, "Não foi possível procurar agora. Confira a internet e tente de novo.", "alert"],
  ])("an update check answered %j shows its sentence, and only an answer wakes the update banner", async (resposta, texto, papel) => {
    let avisos = 0;
    const contar = () => { avisos += 1; };
    window.addEventListener("pm-atualizacao", contar);
    simularPonte({
      atualizacao_procurar: () => {
        if (resposta === undefined) throw new TypeError("quebrou");
        return resposta;
      },
    });
    render(<SecaoSobre />);
    fireEvent.click(screen.getByRole("button", { name: "Procurar atualização agora" }));
    expect((await screen.findByRole(papel)).textContent).toBe(texto);
    window.removeEventListener("pm-atualizacao", contar);
    expect(avisos).toBe(papel === "status" ? 1 : 0);
  });
});
