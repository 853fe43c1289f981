import { describe, expect, it } from "vitest";
import type { ParcelaCrediario, Sessao } from "../../shell/api";
import {
  descontoDaParcela, disponivel, lerTaxaQuitacao, seloDoCliente, telefoneMostrado, temGerenciaCrediario, textoDinheiroCampo,
} from "./regras_clientes";

const parcela = (valor: number, vencimento: string): ParcelaCrediario => ({
  id: 1, venda: 3, numero: 1, de: 2, vencimento, valor, dias_atraso: 0, multa: 0, juros: 0, total: valor, desconto: 0,
  paga_em: null, forma: null,
});

describe("customers screen rules", () => {
  it.each([
    [{ ativo: true, vencidas: 1 }, "erro", "1 vencida"],
    [{ ativo: true, vencidas: 2 }, "erro", "2 vencidas"],
    [{ ativo: true, vencidas: 0 }, "ok", "Em dia"],
    [{ ativo: false, vencidas: 3 }, "neutro", "Inativo"],
  ])("badges %o", (c, tom, texto) => expect(seloDoCliente(c)).toEqual({ tom, texto }));

  it.each([
    ["11987654321", "(11) 98765-4321"],
    ["1133334444", "(11) 3333-4444"],
    ["123", "123"],
  ])("shows the phone %s", (t, esperado) => expect(telefoneMostrado(t)).toBe(esperado));

  it("never shows a negative available credit", () => {
    expect(disponivel(50000, 70000)).toBe(0);
    expect(disponivel(80000, 30000)).toBe(50000);
    expect(textoDinheiroCampo(80000)).toBe("800,00");
    expect(textoDinheiroCampo(125050)).toBe("1250,50");
  });

  it.each([
    ["", 0], ["0", 0], ["10", 1000], ["12,5", 1250], ["30", 3000], ["30,5", null], ["-1", null], ["abc", null],
  ])("reads the settlement rate %s", (t, esperado) => expect(lerTaxaQuitacao(t)).toBe(esperado));

  it("discounts only instalments due after today, never to zero", () => {
    expect(descontoDaParcela(parcela(1, "2026-12-20"), "2026-12-17", 1000)).toBe(0);
    expect(descontoDaParcela(parcela(10000, "2026-12-20"), "2026-12-17", 1000)).toBe(1000);
    expect(descontoDaParcela(parcela(10000, "2026-12-17"), "2026-12-17", 1000)).toBe(0);
  });

  it("follows the session's own rights over credit, the profile only without them", () => {
    const s = (perfil: Sessao["perfil"], acessos: string[] | null): Sessao => ({ nome: "A", perfil, acessos, vendedorId: null });
    expect(temGerenciaCrediario(s("operador", ["vender", "gerenciar_crediario"]))).toBe(true);
    expect(temGerenciaCrediario(s("gerente", ["vender"]))).toBe(false);
    expect(temGerenciaCrediario(s("gerente", null))).toBe(true);
    expect(temGerenciaCrediario(s("operador", null))).toBe(false);
  });
});
