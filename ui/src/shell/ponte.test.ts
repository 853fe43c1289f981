import { afterEach, describe, expect, it, vi } from "vitest";
import { aoPerderSessao, invocar } from "./ponte";

function canalQueRecusa(frase: unknown) {
  window.__BALCORA__ = {
    janela: "main",
    invoke: async () => { throw frase; },
    listen: async () => () => {},
    emit: async () => {},
    emitTo: async () => {},
    setTitle: async () => {},
    startDragging: async () => {},
  };
}

afterEach(() => {
  delete window.__BALCORA__;
});

describe("invocar", () => {
  it.each([
    ["caixa_situacao", "Sua sessão expirou. Entre de novo.", 1],
    ["caixa_situacao", "Entre com seu usuário e senha.", 1],
    ["caixa_situacao", "Seu usuário não tem permissão para esta ação.", 0],
    ["caixa_situacao", new Error("canal"), 0],
    // The support history says so in its own place.
    ["suporte_historico", "Entre com seu usuário e senha.", 0],
  ])("recognises a lost session once, for every command but one, and still rejects: %s %s", async (comando, frase, vezes) => {
    canalQueRecusa(frase);
    const ouvinte = vi.fn();
    const deixar = aoPerderSessao(ouvinte);
    await expect(invocar(comando)).rejects.toBe(frase);
    expect(ouvinte).toHaveBeenCalledTimes(vezes);
    deixar();
    await expect(invocar(comando)).rejects.toBe(frase);
    expect(ouvinte).toHaveBeenCalledTimes(vezes);
  });
});
