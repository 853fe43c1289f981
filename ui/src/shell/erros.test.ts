import { describe, expect, it } from "vitest";
import { sessaoPerdida, textoDoErro } from "./erros";

describe("sessaoPerdida", () => {
  it.each([
    ["Entre com seu usuário e senha.", true],
    ["Sua sessão expirou. Entre de novo.", true],
    ["SUA SESSÃO EXPIROU.", true],
    ["Sua Sessão Expirou. Entre de novo.", true],
    ["Entre na gerência primeiro.", true],
    ["A sessão da gerência terminou.", true],
    ["A sessão ficou indisponível. Entre de novo.", true],
    ["Seu usuário não tem permissão para esta ação.", false],
    ["Usuário ou senha incorretos.", false],
    ["", false],
  ])("%j → %s", (t, v) => expect(sessaoPerdida(t)).toBe(v));
});

describe("textoDoErro", () => {
  it("keeps a sentence and falls back for anything else", () => {
    expect(textoDoErro("O caixa está fechado.")).toBe("O caixa está fechado.");
    expect(textoDoErro(new Error("x"))).toBe("Não foi possível concluir. Tente de novo.");
    expect(textoDoErro(undefined, "Outra.")).toBe("Outra.");
  });
});
