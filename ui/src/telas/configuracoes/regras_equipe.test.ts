import { describe, expect, it } from "vitest";
import {
  acoesPadraoDoPerfil, contarLetras, gruposDeAcoes, mensagemTempo, permissoesParaGravar, podeGerenciarPerfil,
} from "./regras_equipe";
import type { Perfil } from "../../shell/api";

const todas = gruposDeAcoes.flatMap((g) => g.acoes.map((a) => a.acao));

describe("team rules", () => {
  it.each<[Perfil, string[]]>([
    ["operador", ["vender", "acessar_gerencia"]],
    ["fiscal", ["vender", "acessar_gerencia"]],
    ["gerente", [...todas.filter((a) => a !== "criar_categoria" && a !== "cancelar_venda"), "acessar_gerencia"]],
    ["dono", [...todas, "acessar_gerencia"]],
  ])("defaults of %s", (perfil, esperadas) => {
    expect(acoesPadraoDoPerfil(perfil)).toEqual(esperadas);
  });

  it("has fifteen codes for the owner, in table order", () => {
    expect(acoesPadraoDoPerfil("dono")).toHaveLength(15);
  });

  it.each<[Perfil, Perfil, boolean]>([
    ["dono", "dono", true], ["dono", "gerente", true], ["dono", "operador", true],
    ["gerente", "operador", true], ["gerente", "fiscal", true], ["gerente", "gerente", false], ["gerente", "dono", false],
    ["fiscal", "operador", false], ["operador", "operador", false],
  ])("%s manages %s: %s", (proprio, outro, pode) => {
    expect(podeGerenciarPerfil(proprio, outro)).toBe(pode);
  });

  it.each<[Perfil, string[], string[] | null]>([
    ["dono", ["vender"], null],
    ["operador", ["vender", "acessar_gerencia"], null],
    ["operador", ["acessar_gerencia", "vender"], null],
    ["operador", [], []],
    ["operador", ["vender", "acessar_gerencia", "ver_relatorios"], ["vender", "ver_relatorios"]],
    ["fiscal", ["desconto_alto", "vender"], ["desconto_alto", "vender"]],
    ["gerente", acoesPadraoDoPerfil("gerente"), null],
    ["gerente", acoesPadraoDoPerfil("gerente").filter((a) => a !== "contas_pagar"),
      acoesPadraoDoPerfil("gerente").filter((a) => a !== "contas_pagar" && a !== "acessar_gerencia")],
  ])("%s with %j sends %j", (perfil, escolhidas, esperado) => {
    expect(permissoesParaGravar(perfil, escolhidas)).toEqual(esperado);
  });

  it.each([[0, "A sessão não fecha mais sozinha."], [30, "A sessão fecha depois de 30 minutos sem uso."]])(
    "time-out %i says %s", (minutos, texto) => expect(mensagemTempo(minutos)).toBe(texto));

  it("counts code points", () => {
    expect(contarLetras("troca 😀")).toBe(7);
  });
});
