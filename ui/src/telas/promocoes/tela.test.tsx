import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { Sessao } from "../../shell/api";
import { simularPonte, type Respostas } from "../ponte_de_teste";
import { AvisosDeCampo } from "../../shell/validacao";
import { TelaPromocoes, textoDaRegra } from "./tela";

const sessao = (perfil: Sessao["perfil"], acessos: string[] | null = null): Sessao =>
  ({ nome: "Ana", perfil, acessos, vendedorId: null });
const promocoes = [
  { id: 1, nome: "Verão", regra: { tipo: "percentual", percentual: 1250 }, alvo: "Categoria: Bonés", inicio: "2026-12-01",
    fim: "2026-12-17", situacao: "em_vigor" },
  { id: 2, nome: "Meias", regra: { tipo: "leve_pague", leve: 3, pague: 2 }, alvo: "Produto: Meia", inicio: "2026-11-01",
    fim: "2026-11-30", situacao: "encerrada" },
];

let chamadas: [string, any][] = [];
function abrir(usuario: Sessao, respostas: Respostas = {}) {
  const base: Respostas = {
    promocoes_listar: () => promocoes,
    categorias_listar: () => [{ id: 3, nome: "Bonés", de_fabrica: true }],
    produtos_listar: () => [{ id: 7, descricao: "Boné", ativo: true }, { id: 8, descricao: "Velho", ativo: false }],
  };
  chamadas = simularPonte({ ...base, ...respostas });
  render(<TelaPromocoes usuario={usuario} aoSessaoPerdida={vi.fn()} />);
}
const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("promotions screen", () => {
  it("writes the rule as the till does", () => {
    expect(textoDaRegra({ tipo: "percentual", percentual: 1250 })).toBe("12,5% de desconto");
    expect(textoDaRegra({ tipo: "leve_pague", leve: 3, pague: 2 })).toBe("Leve 3 pague 2");
  });

  it("offers ending only running promotions, and no form without the right to register products", async () => {
    abrir(sessao("gerente", ["vender"]));
    expect(await screen.findByText("12,5% de desconto")).toBeTruthy();
    expect(screen.getByText("Encerrada")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Encerrar" })).toBeNull();
    expect(screen.getByText("Só quem cadastra produtos cria e encerra promoções.")).toBeTruthy();
    cleanup();
    abrir(sessao("operador", ["vender", "cadastrar_produtos"]), { promocao_encerrar: () => null });
    fireEvent.click(await screen.findByRole("button", { name: "Encerrar" }));
    expect(await screen.findByText('Promoção "Verão" encerrada. As vendas já feitas ficam como foram.')).toBeTruthy();
    expect(chamou("promocao_encerrar")).toEqual([{ id: 1 }]);
  });

  it("a date that came out empty is named in Portuguese, and nothing is sent", async () => {
    chamadas = simularPonte({ promocoes_listar: () => [], categorias_listar: () => [], produtos_listar: () => [] });
    render(<><TelaPromocoes usuario={sessao("dono")} aoSessaoPerdida={vi.fn()} /><AvisosDeCampo /></>);
    const form = await screen.findByRole("form", { name: "Nova promoção" });
    fireEvent.change(within(form).getByLabelText("Termina em (inclusive)"), { target: { value: "" } });
    fireEvent.click(within(form).getByRole("button", { name: "Criar promoção" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Termina em (inclusive): digite a data.");
    expect(chamou("promocao_criar")).toEqual([]);
  });

  it("asks the owner's password when the command wants it, then creates", async () => {
    let vez = 0;
    abrir(sessao("operador", ["vender", "cadastrar_produtos"]), {
      promocao_criar: () => (vez++ === 0 ? new Error("Seu limite é 10%. Peça a senha do dono.") : null),
    });
    const form = await screen.findByRole("form", { name: "Nova promoção" });
    fireEvent.change(within(form).getByLabelText("Desconto (%)"), { target: { value: "12,345" } });
    fireEvent.click(within(form).getByRole("button", { name: "Criar promoção" }));
    expect(await screen.findByText("Desconto inválido: use números como 20 ou 12,5.")).toBeTruthy();
    fireEvent.change(within(form).getByLabelText("Desconto (%)"), { target: { value: "15" } });
    fireEvent.click(within(form).getByRole("button", { name: "Criar promoção" }));
    expect(await screen.findByText("Escolha o produto ou a categoria da promoção.")).toBeTruthy();
    fireEvent.change(within(form).getByLabelText("Vale para"), { target: { value: "produto" } });
    expect(within(form).queryByRole("option", { name: "Velho" })).toBeNull();
    fireEvent.change(within(form).getByLabelText("Produto"), { target: { value: "7" } });
    fireEvent.change(within(form).getByLabelText("Nome (sai no cupom)"), { target: { value: " Boné 15 " } });
    fireEvent.click(within(form).getByRole("button", { name: "Criar promoção" }));
    expect(await screen.findByText("Seu limite é 10%. Peça a senha do dono.")).toBeTruthy();
    fireEvent.change(within(form).getByLabelText("Usuário do dono"), { target: { value: "helena" } });
    fireEvent.change(within(form).getByLabelText("Senha do dono"), { target: { value: "444444" } });
    fireEvent.click(within(form).getByRole("button", { name: "Autorizar e criar promoção" }));
    expect(await screen.findByText('Promoção "Boné 15" criada. O caixa já aplica no período.')).toBeTruthy();
    expect(within(form).queryByLabelText("Senha do dono")).toBeNull();
    const [primeira, segunda] = chamou("promocao_criar");
    expect(primeira.autorizacao).toBeNull();
    expect(segunda).toEqual({ promocao: { nome: " Boné 15 ", regra: { tipo: "percentual", percentual: 1500 },
      produto_id: 7, categoria_id: null, inicio: primeira.promocao.inicio, fim: primeira.promocao.fim },
      autorizacao: { login: "helena", senha: "444444" } });
  });
});
