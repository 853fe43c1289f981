import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { Produto, Sessao } from "../../shell/api";
import { TelaProdutos } from "./tela";

const sessao = (perfil: Sessao["perfil"]): Sessao => ({ nome: "Ana", perfil, acessos: null, vendedorId: null });
const produto: Produto = {
  id: 7, descricao: "Boné", categoria_id: 3, preco: 5990, custo: 2400, garantia_meses: null, ativo: true, atacado: null,
  variacoes: [{ id: 70, tamanho: "", cor: "Preto", codigo: "2000000000017", estoque_minimo: 2, saldo: 7, ativa: true, fora: 1 }],
};

let chamadas: [string, any][] = [];
function abrir(perfil: Sessao["perfil"], respostas: Record<string, (a: any) => unknown> = {}) {
  chamadas = [];
  const base: Record<string, (a: any) => unknown> = {
    categorias_listar: () => [{ id: 3, nome: "Bonés", de_fabrica: true }, { id: 20, nome: "Kit UV", de_fabrica: false }],
    produtos_listar: () => [{ id: 7, descricao: "Boné", categoria_id: 3, categoria: "Bonés", preco: 5990, custo: 2400,
      ativo: true, variacoes: 1, estoque: 7, em_alerta: 0 }],
    produto_obter: () => produto,
    produto_foto: () => null,
    ...respostas,
  };
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando, args) => { chamadas.push([comando, args]); return base[comando]?.(args); },
    listen: async () => () => {}, emit: async () => {}, emitTo: async () => {},
    setTitle: async () => {}, startDragging: async () => {},
  };
  render(<TelaProdutos usuario={sessao(perfil)} aoSessaoPerdida={vi.fn()} />);
}
const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("products screen", () => {
  it("shows an operator the product read-only", async () => {
    abrir("operador");
    expect(screen.queryByRole("button", { name: "Novo produto" })).toBeNull();
    fireEvent.click(await screen.findByRole("button", { name: "Abrir Boné" }));
    expect(await screen.findByText("Somente consulta")).toBeTruthy();
    expect(screen.getByText("1 fora (condicional/reserva)")).toBeTruthy();
    expect(screen.getByLabelText("Descrição").matches(":disabled")).toBe(true);
    expect(screen.queryByRole("button", { name: "Salvar produto" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Excluir" })).toBeNull();
    expect(screen.queryByText("Escolher foto")).toBeNull();
  });

  it.each([
    ["operador", "Nenhum produto cadastrado ainda. Quem cadastra é o gerente ou o dono."],
    ["gerente", "Nenhum produto cadastrado ainda. Clique em \"Novo produto\"."],
  ] as const)("an empty catalogue tells the %s what can be done", async (perfil, texto) => {
    abrir(perfil, { produtos_listar: () => [] });
    expect(await screen.findByText(texto)).toBeTruthy();
  });

  it("a refused list (a station keeps no catalogue) shows the refusal alone, with nothing to add", async () => {
    const recusa = "Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).";
    abrir("dono", { produtos_listar: () => { throw recusa; } });
    expect((await screen.findByRole("alert")).textContent).toBe(recusa);
    expect(screen.queryByRole("button", { name: "Novo produto" })).toBeNull();
    expect(screen.queryByText("Carregando produtos…")).toBeNull();
    expect(screen.queryByText(/Nenhum produto cadastrado/)).toBeNull();
  });

  it.each([
    ["abc", "", "", "Preço de venda inválido: use números como 49,90."],
    ["49,90", "x", "", "Custo inválido: use números como 22,40."],
    ["49,90", "", "34,90", "Preço de atacado: preencha o preço e a quantidade mínima (ou deixe os dois em branco)."],
  ])("price %j, cost %j, wholesale %j stop with a sentence", async (preco, custo, atacado, frase) => {
    abrir("gerente");
    fireEvent.click(await screen.findByRole("button", { name: "Novo produto" }));
    fireEvent.change(screen.getByLabelText("Preço de venda (R$)"), { target: { value: preco } });
    fireEvent.change(screen.getByLabelText("Custo (R$)"), { target: { value: custo } });
    fireEvent.change(screen.getByLabelText("Preço de atacado (R$, opcional)"), { target: { value: atacado } });
    fireEvent.click(screen.getByRole("button", { name: "Cadastrar produto" }));
    expect(await screen.findByText(frase)).toBeTruthy();
    expect(chamou("produto_salvar")).toEqual([]);
  });

  it("saves a new product with one line 'Único', a blank minimum as −1, and reopens it", async () => {
    abrir("dono", { produto_salvar: () => 7 });
    fireEvent.click(await screen.findByRole("button", { name: "Novo produto" }));
    fireEvent.change(screen.getByLabelText("Descrição"), { target: { value: "Boné" } });
    fireEvent.change(screen.getByLabelText("Preço de venda (R$)"), { target: { value: "59,90" } });
    fireEvent.change(screen.getByLabelText("Estoque mínimo de Único"), { target: { value: "" } });
    fireEvent.change(screen.getByLabelText("Código de Único"), { target: { value: " 789 " } });
    fireEvent.click(screen.getByRole("button", { name: "Cadastrar produto" }));
    expect(await screen.findByText("Produto cadastrado.")).toBeTruthy();
    expect(chamou("produto_salvar")).toEqual([{ id: null, produto: {
      descricao: "Boné", categoria_id: 3, preco: 5990, custo: 0, garantia_meses: null, ativo: true, atacado: null,
      variacoes: [{ id: null, tamanho: "", cor: "", codigo: "789", estoque_minimo: -1, estoque_inicial: 0, ativa: true }] } }]);
    expect(chamou("produto_obter")).toEqual([{ id: 7 }]);
    expect(await screen.findByRole("button", { name: "Salvar produto" })).toBeTruthy();
  });

  it("creates a category as typed and shows how it will look", async () => {
    abrir("dono", { categoria_criar: (a) => ({ id: 21, nome: "Capas De Chuva", de_fabrica: false }) });
    fireEvent.click(await screen.findByRole("button", { name: "Novo produto" }));
    fireEvent.click(screen.getByRole("button", { name: "Nova categoria" }));
    const caixa = screen.getByRole("dialog", { name: "Nova categoria" });
    fireEvent.change(within(caixa).getByLabelText("Nome da categoria"), { target: { value: "Meias & Cia." } });
    expect(within(caixa).getByText("Use só letras, números, espaço e os sinais - & / no nome da categoria.")).toBeTruthy();
    fireEvent.change(within(caixa).getByLabelText("Nome da categoria"), { target: { value: " capas  de chuva" } });
    expect(within(caixa).getByText("Capas De Chuva")).toBeTruthy();
    fireEvent.click(within(caixa).getByRole("button", { name: "Criar categoria" }));
    expect(await screen.findByText("Categoria \"Capas De Chuva\" criada.")).toBeTruthy();
    expect(chamou("categoria_criar")).toEqual([{ nome: " capas  de chuva" }]);
  });
});

describe("exclusion button", () => {
  it.each([
    [{ resultado: "tem_historico", historico: ["vendas", "trocas"] },
      "Não dá para excluir: este produto já tem vendas, trocas. Desative em vez de excluir (o histórico fica guardado)."],
    [{ resultado: "nao_encontrado" }, "O cadastro não foi encontrado. Atualize a tela."],
  ])("answer %j shows its sentence and keeps the product open", async (resposta, frase) => {
    abrir("gerente", { cadastro_excluir: () => resposta });
    fireEvent.click(await screen.findByRole("button", { name: "Abrir Boné" }));
    fireEvent.click(await screen.findByRole("button", { name: "Excluir" }));
    const confirmar = screen.getByRole("alertdialog", { name: "Confirmar exclusão" });
    fireEvent.click(within(confirmar).getByRole("button", { name: "Excluir de vez" }));
    expect(await screen.findByText(frase)).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(screen.getByRole("heading", { name: "Boné" })).toBeTruthy();
    expect(chamou("cadastro_excluir")).toEqual([{ qual: "produto", id: 7 }]);
  });

  it("after an exclusion closes the form and searches again", async () => {
    abrir("gerente", { cadastro_excluir: () => ({ resultado: "excluido" }) });
    fireEvent.click(await screen.findByRole("button", { name: "Abrir Boné" }));
    fireEvent.click(await screen.findByRole("button", { name: "Excluir" }));
    fireEvent.click(screen.getByRole("button", { name: "Excluir de vez" }));
    expect(await screen.findByText("Cadastro excluído.")).toBeTruthy();
    expect(await screen.findByRole("heading", { name: "Produtos e grade" })).toBeTruthy();
    expect(chamou("produtos_listar").length).toBe(2);
  });
});
