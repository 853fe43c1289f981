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
    ["Sua sessão expirou. Entre de novo.", 1],
    ["Entre com seu usuário e senha.", 1],
    ["Seu usuário não tem permissão para esta ação.", 0],
    [new Error("canal"), 0],
  ])("recognises a lost session once, for every command, and still rejects: %s", async (frase, vezes) => {
    canalQueRecusa(frase);
    const ouvinte = vi.fn();
    const deixar = aoPerderSessao(ouvinte);
    await expect(invocar("caixa_situacao")).rejects.toBe(frase);
    expect(ouvinte).toHaveBeenCalledTimes(vezes);
    deixar();
    await expect(invocar("caixa_situacao")).rejects.toBe(frase);
    expect(ouvinte).toHaveBeenCalledTimes(vezes);
  });
});
