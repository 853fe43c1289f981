import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { Loja, Sessao } from "./api";
import { itensDoMenu, type TelaId } from "./menu";
import type { AcaoNavegacao } from "./navegacao";
import { propsDasTelas, retornosDeNavegacao } from "./tela_atual";
import { App } from "./App";

// Each screen stands in as a heading that records what it was given, so that
// the wiring is checked apart from the screens themselves.
const recebidas = vi.hoisted(() => new Map<string, Record<string, any>>());
vi.mock("../telas/painel/tela", () => ({
  TelaPainel: (props: Record<string, any>) => {
    recebidas.set("painel", props);
    return <h1>tela painel</h1>;
  },
}));
vi.mock("../telas/relatorios/tela", () => ({
  TelaRelatorios: (props: Record<string, any>) => {
    recebidas.set("relatorios", props);
    return <h1>tela relatorios</h1>;
  },
}));
vi.mock("../telas/vendedores/tela", () => ({
  TelaVendedores: (props: Record<string, any>) => {
    recebidas.set("vendedores", props);
    return <h1>tela vendedores</h1>;
  },
}));
vi.mock("../telas/contas/tela", () => ({
  TelaContas: (props: Record<string, any>) => {
    recebidas.set("contas", props);
    return <h1>tela contas</h1>;
  },
}));
vi.mock("../telas/fiscal/tela", () => ({
  TelaFiscal: (props: Record<string, any>) => {
    recebidas.set("fiscal", props);
    return <h1>tela fiscal</h1>;
  },
}));
vi.mock("../telas/impressora/tela", () => ({
  TelaImpressora: (props: Record<string, any>) => {
    recebidas.set("impressora", props);
    return <h1>tela impressora</h1>;
  },
}));
vi.mock("../telas/etiquetas/tela", () => ({
  TelaEtiquetas: (props: Record<string, any>) => {
    recebidas.set("etiquetas", props);
    return <h1>tela etiquetas</h1>;
  },
}));
vi.mock("../telas/estoque/tela", () => ({
  TelaEstoque: (props: Record<string, any>) => {
    recebidas.set("estoque", props);
    return <h1>tela estoque</h1>;
  },
}));
vi.mock("../telas/caixa/tela", () => ({
  TelaCaixa: (props: Record<string, any>) => {
    recebidas.set("caixa", props);
    return <h1>tela caixa</h1>;
  },
}));
vi.mock("../telas/consulta/tela", () => ({
  TelaConsulta: (props: Record<string, any>) => {
    recebidas.set("consulta", props);
    return <h1>tela consulta</h1>;
  },
}));
vi.mock("../telas/trocas/tela", () => ({
  TelaTrocas: (props: Record<string, any>) => {
    recebidas.set("trocas", props);
    return <h1>tela trocas</h1>;
  },
}));
vi.mock("../telas/produtos/tela", () => ({
  TelaProdutos: (props: Record<string, any>) => {
    recebidas.set("produtos", props);
    return <h1>tela produtos</h1>;
  },
}));
vi.mock("../telas/configuracoes/tela", () => ({
  TelaConfiguracoes: (props: Record<string, any>) => {
    recebidas.set("configuracoes", props);
    return <h1>tela configuracoes</h1>;
  },
}));

vi.mock("../telas/clientes/tela", () => ({
  TelaClientes: (props: Record<string, any>) => {
    recebidas.set("clientes", props);
    return <h1>tela clientes</h1>;
  },
}));
vi.mock("../telas/promocoes/tela", () => ({
  TelaPromocoes: (props: Record<string, any>) => {
    recebidas.set("promocoes", props);
    return <h1>tela promocoes</h1>;
  },
}));
vi.mock("../telas/orcamentos/tela", () => ({
  TelaOrcamentos: (props: Record<string, any>) => {
    recebidas.set("orcamentos", props);
    return <h1>tela orcamentos</h1>;
  },
}));
vi.mock("../telas/condicionais/tela", () => ({
  TelaCondicionais: (props: Record<string, any>) => {
    recebidas.set("condicionais", props);
    return <h1>tela condicionais</h1>;
  },
}));

const loja: Loja = { nome: "Loja da Ana", razao_social: null, cnpj: null, telefone: null, cep: null };
const sessao = (perfil: Sessao["perfil"]): Sessao => ({ nome: "Ana", perfil, acessos: null, vendedorId: null });

describe("props of each screen", () => {
  const contexto = (perfil: Sessao["perfil"] = "operador") => {
    const acoes: AcaoNavegacao[] = [];
    const c = {
      usuario: sessao(perfil),
      loja,
      navegacao: { tela: "painel" as TelaId, inicio: { tipo: "orcamento" as const, id: 4 }, fila: [] },
      retornos: retornosDeNavegacao((a: AcaoNavegacao) => acoes.push(a)),
      aoSessaoPerdida: () => {},
      aoAlterarEmpresa: () => {},
    };
    return { c, acoes, props: propsDasTelas(c) };
  };

  const sessaoSo = ["aoSessaoPerdida"];
  const comUsuario = ["aoSessaoPerdida", "usuario"];
  it.each<[TelaId, string[]]>([
    ["painel", ["aoIr", "usuario"]],
    ["caixa", ["aoSessaoPerdida", "aoUsarInicio", "inicio", "usuario"]],
    ["consulta", sessaoSo], ["trocas", sessaoSo], ["relatorios", ["aoSessaoPerdida", "nomeLoja"]], ["vendedores", sessaoSo],
    ["contas", sessaoSo], ["fiscal", sessaoSo], ["impressora", sessaoSo],
    ["clientes", comUsuario], ["produtos", comUsuario], ["promocoes", comUsuario],
    ["condicionais", ["aoAcertarNoCaixa", "aoSessaoPerdida"]],
    ["orcamentos", ["aoSessaoPerdida", "aoVenderNoCaixa"]],
    ["estoque", ["aoImprimirEtiquetas", "aoSessaoPerdida", "usuario"]],
    ["etiquetas", ["aoMudarFila", "fila", "nomeLoja"]],
    ["configuracoes", ["aoAlterarEmpresa", "aoSessaoPerdida", "empresa", "podeAlterarCashback", "podeAlterarEmpresa", "podeVerCashback"]],
  ])("%s receives %j", (tela, chaves) => {
    expect(Object.keys(contexto().props[tela]).sort()).toEqual(chaves);
  });

  it("covers every menu entry", () => {
    expect(Object.keys(contexto().props).sort()).toEqual(itensDoMenu.map((i) => i.tela).sort());
  });

  it("turns each screen's request into the root's transition", () => {
    const { props, acoes } = contexto();
    props.condicionais.aoAcertarNoCaixa(7);
    props.orcamentos.aoVenderNoCaixa(3);
    props.caixa.aoUsarInicio();
    props.painel.aoIr("relatorios");
    props.etiquetas.aoMudarFila([]);
    props.estoque.aoImprimirEtiquetas([]);
    expect(acoes).toEqual([
      { tipo: "aoCaixa", inicio: { tipo: "condicional", id: 7 } },
      { tipo: "aoCaixa", inicio: { tipo: "orcamento", id: 3 } },
      { tipo: "usarInicio" },
      { tipo: "ir", tela: "relatorios" },
      { tipo: "mudarFila", fila: [] },
      { tipo: "imprimirEtiquetas", linhas: [] },
    ]);
    expect(props.caixa.inicio).toEqual({ tipo: "orcamento", id: 4 });
    expect([props.etiquetas.nomeLoja, props.relatorios.nomeLoja]).toEqual(["Loja da Ana", "Loja da Ana"]);
  });

  it.each<[Sessao["perfil"], boolean]>([["dono", true], ["gerente", true], ["fiscal", false], ["operador", false]])(
    "%s may rename the company: %s", (perfil, pode) => {
      expect(contexto(perfil).props.configuracoes.podeAlterarEmpresa).toBe(pode);
    });
});

describe("App root state across screens", () => {
  afterEach(() => {
    cleanup();
    recebidas.clear();
    delete window.__BALCORA__;
  });

  const abrir = async (perfil: Sessao["perfil"] = "dono") => {
    const respostas: Record<string, () => unknown> = {
      obter_loja: () => loja,
      info_app: () => ({ versao: "1.2.1", demonstracao: false }),
      gestao_situacao: () => sessao(perfil),
      instalacao_precisa_dono: () => false,
      atualizacao_situacao: () => ({ versaoAtual: "1.2.1", disponivel: null, instalando: false }),
      auditoria_conferir: () => null,
      selo_situacao: () => ({ violados: 0, refeito: false }),
    };
    window.__BALCORA__ = {
      janela: "main",
      invoke: async (comando) => respostas[comando]?.(),
      listen: async () => () => {},
      emit: async () => {},
      emitTo: async () => {},
      setTitle: async () => {},
      startDragging: async () => {},
    };
    render(<App />);
    await screen.findByRole("heading", { name: "tela painel" });
  };
  const ir = async (rotulo: string, tela: TelaId) => {
    fireEvent.click(screen.getByRole("button", { name: new RegExp(rotulo) }));
    await screen.findByRole("heading", { name: `tela ${tela}` });
  };
  const linha = { variacao_id: 9, descricao: "Blusa", variacao: "P", preco: 30, codigo: "", quantidade: 2 };

  it("keeps the label queue when the screen changes and merges the stock screen's lines", async () => {
    await abrir();
    await ir("Estoque", "estoque");
    act(() => recebidas.get("estoque")!.aoImprimirEtiquetas([linha]));
    await screen.findByRole("heading", { name: "tela etiquetas" });
    expect(recebidas.get("etiquetas")!.fila).toEqual([linha]);
    await ir("Estoque", "estoque");
    act(() => recebidas.get("estoque")!.aoImprimirEtiquetas([{ ...linha, quantidade: 1, preco: 28 }]));
    await screen.findByRole("heading", { name: "tela etiquetas" });
    expect(recebidas.get("etiquetas")!.fila).toEqual([{ ...linha, quantidade: 3, preco: 28 }]);
  });

  it("hands a quote to the till, which clears it once used, with stable callbacks", async () => {
    await abrir();
    await ir("Orçamentos", "orcamentos");
    act(() => recebidas.get("orcamentos")!.aoVenderNoCaixa(12));
    await screen.findByRole("heading", { name: "tela caixa" });
    expect(recebidas.get("caixa")!.inicio).toEqual({ tipo: "orcamento", id: 12 });
    const usar = recebidas.get("caixa")!.aoUsarInicio;
    act(() => usar());
    expect(recebidas.get("caixa")!.inicio).toBeNull();
    // The same callbacks after the change, so a screen's effects do not re-run.
    expect(recebidas.get("caixa")!.aoUsarInicio).toBe(usar);
    expect(recebidas.get("caixa")!.aoSessaoPerdida).toBe(recebidas.get("orcamentos")!.aoSessaoPerdida);
  });

  it("hands a consignment loan to the till", async () => {
    await abrir();
    await ir("Condicional", "condicionais");
    act(() => recebidas.get("condicionais")!.aoAcertarNoCaixa(5));
    await screen.findByRole("heading", { name: "tela caixa" });
    expect(recebidas.get("caixa")!.inicio).toEqual({ tipo: "condicional", id: 5 });
  });

  it("a lost session shows the login; a renamed company retitles the window", async () => {
    await abrir();
    await ir("Equipe e configurações", "configuracoes");
    act(() => recebidas.get("configuracoes")!.aoAlterarEmpresa({ ...loja, nome: "Ana Modas" }));
    expect(document.title).toBe("Ana Modas — Balcora");
    act(() => recebidas.get("configuracoes")!.aoSessaoPerdida());
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeTruthy();
  });
});
