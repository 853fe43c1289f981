import { describe, expect, it } from "vitest";
import { itensVisiveis, telaMostrada, telaPedida } from "./menu";

const operador = ["vender"];

describe("menu and screen choice", () => {
  it("shows all seventeen entries to a session without a list", () => {
    expect(itensVisiveis(null)).toHaveLength(17);
    expect(itensVisiveis(undefined)).toHaveLength(17);
  });

  it("hides entries whose action the session lacks", () => {
    const telas = itensVisiveis(operador).map((i) => i.tela);
    expect(telas).toContain("caixa");
    expect(telas).not.toContain("estoque");
    expect(telas).not.toContain("contas");
    expect(telas).toContain("configuracoes");
  });

  it("reads the requested screen from the address", () => {
    expect(telaPedida("?tela=estoque")).toBe("estoque");
    expect(telaPedida("?tela=nada")).toBe("painel");
    expect(telaPedida("")).toBe("painel");
  });

  it("falls back to the first allowed entry, keeping the request", () => {
    expect(telaMostrada("estoque", operador)).toBe("painel");
    expect(telaMostrada("estoque", null)).toBe("estoque");
  });
});
