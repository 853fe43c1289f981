import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { App } from "./App";
import { AvisoAtualizacao, mensagensDeIntegridade } from "./moldura";

type Respostas = Record<string, (args: any) => unknown>;

// A program channel whose commands answer from a table; a function that
// throws rejects the call with what it threw, as the core does.
function programa(respostas: Respostas) {
  const chamadas: [string, unknown][] = [];
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando, args) => {
      chamadas.push([comando, args]);
      const r = respostas[comando];
      if (!r) throw "Esta função ainda não está disponível nesta versão do Balcora.";
      return r(args);
    },
    listen: async () => () => {},
    emit: async () => {},
    emitTo: async () => {},
    setTitle: async () => {},
    startDragging: async () => {},
  };
  return chamadas;
}

const loja = { nome: "Loja da Ana", razao_social: null, cnpj: null, telefone: null, cep: null };
const inicio = (extra: Respostas = {}): Respostas => ({
  obter_loja: () => loja,
  info_app: () => ({ versao: "1.2.1", demonstracao: false }),
  gestao_situacao: () => null,
  instalacao_precisa_dono: () => false,
  atualizacao_situacao: () => ({ versaoAtual: "1.2.1", disponivel: null, instalando: false }),
  ...extra,
});

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("App start", () => {
  it("shows a start-up failure's sentence, or the fallback when it is not a text", async () => {
    programa(inicio({ obter_loja: () => { throw "Não foi possível ler os dados da loja."; } }));
    render(<App />);
    expect(await screen.findByRole("heading", { name: "Não foi possível ler os dados da loja." })).toBeTruthy();
    cleanup();
    programa(inicio({ info_app: () => { throw new Error("canal"); } }));
    render(<App />);
    expect(await screen.findByRole("heading", { name: "Não foi possível abrir os dados da loja." })).toBeTruthy();
  });

  it.each([
    [null, true, "Como sua loja se chama?"],
    [loja, true, "Crie o usuário do dono"],
    [loja, false, "Entrar"],
  ])("store %#: first run or login", async (l, precisa, titulo) => {
    programa(inicio({ obter_loja: () => l, instalacao_precisa_dono: () => precisa }));
    render(<App />);
    expect(await screen.findByRole("heading", { name: titulo })).toBeTruthy();
  });

  it("refuses a blank store name before calling the core", async () => {
    const chamadas = programa(inicio({ obter_loja: () => null, instalacao_precisa_dono: () => true }));
    render(<App />);
    fireEvent.click(await screen.findByRole("button", { name: "Continuar" }));
    expect(await screen.findByText("Digite o nome da loja.")).toBeTruthy();
    expect(chamadas.map(([c]) => c)).not.toContain("configurar_nome_loja");
  });

  it.each([true, false])("the login hint names the seeded manager and fiscal user only in demonstration (%s)", async (demo) => {
    programa(inicio({ info_app: () => ({ versao: "1.2.1", demonstracao: demo }) }));
    render(<App />);
    const linha = (await screen.findByText(/^Ao sair do computador, clique em Sair\./)).textContent;
    expect(linha).toBe(demo
      ? "Ao sair do computador, clique em Sair. Demonstração: gerente diego / 3333; supervisor carla / 2222."
      : "Ao sair do computador, clique em Sair.");
  });

  it("empties the password after a refused login and keeps the login", async () => {
    programa(inicio({ gestao_entrar: () => { throw "Usuário ou senha incorretos."; } }));
    render(<App />);
    const login = (await screen.findByLabelText("Usuário")) as HTMLInputElement;
    const senha = screen.getByLabelText("Senha") as HTMLInputElement;
    fireEvent.change(login, { target: { value: "ana" } });
    fireEvent.change(senha, { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "Entrar" }));
    expect(await screen.findByText("Usuário ou senha incorretos.")).toBeTruthy();
    expect(senha.value).toBe("");
    expect(login.value).toBe("ana");
  });

  it("opens the frame on the requested screen only when the session may see it", async () => {
    window.history.replaceState(null, "", "/index.html?tela=estoque");
    programa(inicio({ gestao_situacao: () => ({ nome: "Bia", perfil: "operador", acessos: ["vender"], vendedorId: null }) }));
    render(<App />);
    expect(await screen.findByRole("heading", { name: /^(Bom dia|Boa tarde|Boa noite), Bia$/ })).toBeTruthy();
    expect(screen.queryByRole("button", { name: /Estoque/ })).toBeNull();
    cleanup();
    programa(inicio({ gestao_situacao: () => ({ nome: "Ana", perfil: "dono", acessos: null, vendedorId: null }) }));
    render(<App />);
    expect(await screen.findByRole("heading", { name: "Estoque" })).toBeTruthy();
    expect(document.title).toBe("Loja da Ana — Balcora");
    window.history.replaceState(null, "", "/index.html");
  });
});

describe("update banner", () => {
  const disponivel = (obrigatoria: boolean) =>
    programa({
      atualizacao_situacao: () => ({
        versaoAtual: "1.2.1",
        disponivel: { versao: "1.3.0", obrigatoria, notas: "" },
        instalando: false,
      }),
    });

  it("a mandatory update cannot be dismissed and its dialog closes with Fechar", async () => {
    disponivel(true);
    render(<AvisoAtualizacao podeInstalar={false} />);
    expect(await screen.findByText("Atualização obrigatória: versão 1.3.0 (você está na 1.2.1).")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Lembrar mais tarde" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Ver novidades" }));
    expect(screen.getByText("Melhorias e correções.")).toBeTruthy();
    expect(screen.getByText("Peça ao gerente ou ao dono para atualizar.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Fechar" })).toBeTruthy();
  });

  it("a manager may install; an optional update can be dismissed", async () => {
    disponivel(false);
    render(<AvisoAtualizacao podeInstalar={true} />);
    expect(await screen.findByText("Nova versão 1.3.0 disponível.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Ver novidades" }));
    expect(screen.getByRole("button", { name: "Atualizar agora" })).toBeTruthy();
    fireEvent.click(screen.getAllByRole("button", { name: "Lembrar mais tarde" })[0]);
    await waitFor(() => expect(screen.queryByText("Nova versão 1.3.0 disponível.")).toBeNull());
  });
});

describe("integrity banner", () => {
  it.each([
    [null, { violados: 0, refeito: false }, []],
    [7, null, ["O registro de auditoria nº 7 foi apagado ou alterado por fora do programa."]],
    [null, { violados: 1, refeito: false }, ["1 usuário foi alterado por fora do programa e não pode entrar."]],
    [null, { violados: 3, refeito: true }, [
      "3 usuários foram alterados por fora do programa e não podem entrar.",
      "A proteção dos usuários foi refeita neste computador (normal só se o sistema foi reinstalado ou se um backup foi restaurado em outro computador).",
    ]],
  ])("auditoria %j, selo %j", (auditoria, selo, esperado) => {
    expect(mensagensDeIntegridade(auditoria, selo)).toEqual(esperado);
  });
});

describe("first run, owner", () => {
  it.each([
    ["seis6", "seis6", "A senha do dono precisa ter pelo menos 6 caracteres."],
    ["segredo", "segreda", "As duas senhas não são iguais."],
  ])("%j / %j is refused before the call", async (senha, repetida, frase) => {
    const chamadas = programa(inicio({ instalacao_precisa_dono: () => true }));
    render(<App />);
    fireEvent.change(await screen.findByLabelText("Senha (mínimo 6 caracteres)"), { target: { value: senha } });
    fireEvent.change(screen.getByLabelText("Repita a senha"), { target: { value: repetida } });
    fireEvent.click(screen.getByRole("button", { name: "Criar e entrar" }));
    expect(await screen.findByText(frase)).toBeTruthy();
    expect(chamadas.map(([c]) => c)).not.toContain("instalacao_criar_dono");
  });
});

describe("owner password recovery", () => {
  const ana = { login: "ana", nome: "Ana Souza" };
  const abrir = async (donos: { login: string; nome: string }[], extra: Respostas = {}) => {
    const chamadas = programa(inicio({
      senha_recuperar_situacao: () => ({ disponivel: true, motivo: null, celular: "(11) 9****-4321", donos }),
      senha_recuperar_pedir: () => "(11) 9****-4321",
      ...extra,
    }));
    render(<App />);
    fireEvent.click(await screen.findByRole("button", { name: "Esqueci minha senha" }));
    fireEvent.click(await screen.findByRole("button", { name: "Mandar o código no WhatsApp" }));
    await screen.findByText("Código enviado para (11) 9****-4321. Ele vale por alguns minutos.");
    return chamadas;
  };

  it("one owner shows no list; two start on the first", async () => {
    await abrir([ana]);
    expect(screen.queryByLabelText("Usuário do dono")).toBeNull();
    expect(screen.getByText(/^Usuário do dono:/).textContent).toBe("Usuário do dono: ana (Ana Souza)");
    cleanup();
    await abrir([ana, { login: "rui", nome: "Rui" }]);
    const lista = screen.getByLabelText("Usuário do dono") as HTMLSelectElement;
    expect(lista.value).toBe("ana");
    expect([...lista.options].map((o) => o.text)).toEqual(["Ana Souza (ana)", "Rui (rui)"]);
  });

  it("keeps only digits in the code and needs six of them", async () => {
    await abrir([ana]);
    const codigo = screen.getByLabelText("Código do WhatsApp") as HTMLInputElement;
    const trocar = screen.getByRole("button", { name: "Trocar a senha" }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText("Senha nova"), { target: { value: "novasenha" } });
    fireEvent.change(codigo, { target: { value: "12a34b5" } });
    expect(codigo.value).toBe("12345");
    expect(trocar.disabled).toBe(true);
    fireEvent.change(codigo, { target: { value: "123456" } });
    expect(trocar.disabled).toBe(false);
  });

  it("back on the login after a change, with the notice", async () => {
    const chamadas = await abrir([ana], { senha_recuperar_confirmar: () => null });
    fireEvent.change(screen.getByLabelText("Código do WhatsApp"), { target: { value: "123456" } });
    fireEvent.change(screen.getByLabelText("Senha nova"), { target: { value: "novasenha" } });
    fireEvent.change(screen.getByLabelText("Repita a senha nova"), { target: { value: "novasenha" } });
    fireEvent.click(screen.getByRole("button", { name: "Trocar a senha" }));
    expect(await screen.findByText("Senha trocada. Entre com a senha nova.")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Entrar" })).toBeTruthy();
    expect(chamadas.find(([c]) => c === "senha_recuperar_confirmar")?.[1]).toEqual(
      { codigo: "123456", login: "ana", senha: "novasenha" });
  });
});

describe("lost session", () => {
  it("any command answering that the session is gone brings the login back", async () => {
    programa(inicio({
      gestao_situacao: () => ({ nome: "Ana", perfil: "dono", acessos: null, vendedorId: null }),
      selo_situacao: () => { throw "Sua sessão expirou. Entre de novo."; },
    }));
    render(<App />);
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeTruthy();
  });
});
