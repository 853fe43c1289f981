import { describe, expect, it } from "vitest";
import { configParaSalvar, type ConfigImpressora } from "./tela";

const base: ConfigImpressora = {
  conexao: { tipo: "nenhuma" }, colunas: 42, pagina: "cp850", guilhotina: false, gaveta: true, qr_nativo: true, imprimir_cupom: true,
};

describe("printer configuration to save", () => {
  it.each([
    [{ tipo: "windows", nome: "" } as const, { tipo: "windows", nome: "EPSON TM-T20" }],
    [{ tipo: "rede", ip: "", porta: 0 } as const, { tipo: "rede", ip: "192.168.0.50", porta: 9100 }],
    [{ tipo: "nenhuma" } as const, { tipo: "nenhuma" }],
    [{ tipo: "simulada" } as const, { tipo: "simulada" }],
  ])("connection %#", (conexao, esperado) => {
    const c = configParaSalvar({ ...base, conexao }, "EPSON TM-T20", " 192.168.0.50 ", "9100");
    expect(c).toEqual({ ...base, conexao: esperado });
  });

  it.each([["", 0], ["abc", 0], ["9100x", 0], [" 9101 ", 9101]])("port %j is sent as %i", (porta, n) => {
    const c = configParaSalvar({ ...base, conexao: { tipo: "rede", ip: "", porta: 0 } }, "", "10.0.0.2", porta);
    expect(c.conexao).toEqual({ tipo: "rede", ip: "10.0.0.2", porta: n });
  });
});
