import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { Loja, Sessao, UsuarioDaLista } from "../../shell/api";
import { TelaConfiguracoes } from "./tela";

const loja: Loja = { nome: "Loja da Ana", razao_social: null, cnpj: null, telefone: null, cep: null };
const sessao = (perfil: Sessao["perfil"], nome = "Ana"): Sessao => ({ nome, perfil, acessos: null, vendedorId: null });
const usuario = (id: number, login: string, perfil: UsuarioDaLista["perfil"], extra: Partial<UsuarioDaLista> = {}) =>
  ({ id, login, nome: login, perfil, ativo: true, bloqueado: false, acessos: ["vender"], personalizado: false,
     vendedorId: null, ...extra }) as UsuarioDaLista;

let chamadas: [string, unknown][] = [];
function abrir(perfil: Sessao["perfil"], respostas: Record<string, (args: any) => unknown> = {}) {
  chamadas = [];
  const base: Record<string, (args: any) => unknown> = {
    gestao_situacao: () => sessao(perfil),
    politica_troca_obter: () => "Trocas em 7 dias.",
    usuarios_listar: () => [usuario(1, "ana", "dono"), usuario(2, "gui", "gerente"), usuario(3, "bia", "operador",
      { bloqueado: true, personalizado: true })],
    vendedores_listar: () => [],
    sessao_tempo: () => 30,
    cashback_regras_obter: () => ({ percentual: 0, validade_dias: 30 }),
    ...respostas,
  };
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando, args) => {
      chamadas.push([comando, args]);
      return base[comando]?.(args);
    },
    listen: async () => () => {}, emit: async () => {}, emitTo: async () => {},
    setTitle: async () => {}, startDragging: async () => {},
  };
  const aoAlterar = vi.fn();
  const aoSessaoPerdida = vi.fn();
  render(<TelaConfiguracoes empresa={loja} podeAlterarEmpresa={perfil === "dono" || perfil === "gerente"}
    aoAlterarEmpresa={aoAlterar} aoSessaoPerdida={aoSessaoPerdida} />);
  return { aoAlterar, aoSessaoPerdida };
}
const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("store name", () => {
  it("stays disabled for a name that normalises to the current one", () => {
    abrir("dono");
    fireEvent.change(screen.getByLabelText("Nome fantasia da loja"), { target: { value: "  Loja   da Ana " } });
    expect((screen.getByRole("button", { name: "Salvar nome" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ["x".repeat(41), "O nome da loja pode ter no máximo 40 caracteres.", false],
    ["   ", "Digite o nome da loja.", false],
    ["y".repeat(40), "Nome alterado. Ele já aparece em todas as telas.", true],
  ])("%s gives %s", async (nome, texto, enviou) => {
    const { aoAlterar } = abrir("gerente", { alterar_nome_empresa: (a) => ({ ...loja, nome: a.nome }) });
    fireEvent.change(screen.getByLabelText("Nome fantasia da loja"), { target: { value: nome } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar nome" }));
    expect(await screen.findByText(texto)).toBeTruthy();
    expect(chamou("alterar_nome_empresa").length).toBe(enviou ? 1 : 0);
    expect(aoAlterar).toHaveBeenCalledTimes(enviou ? 1 : 0);
  });

  it("shows both sections read-only to an operator, with their notes", async () => {
    abrir("operador");
    expect(await screen.findByText("Só o dono ou o gerente pode trocar o nome.")).toBeTruthy();
    expect(screen.getByText("Só o dono ou o gerente pode mudar a política.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Salvar nome" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Salvar política" })).toBeNull();
    // The team and the backup sections each ask for the session.
    await waitFor(() => expect(chamou("gestao_situacao").length).toBe(2));
    expect(screen.queryByText("Equipe e acessos")).toBeNull();
    expect(chamou("usuarios_listar")).toEqual([]);
    expect(chamou("backup_situacao")).toEqual([]);
  });
});

describe("exchange policy", () => {
  it("counts code points and blocks more than 300", async () => {
    abrir("dono");
    const campo = screen.getByLabelText("Texto da política");
    await waitFor(() => expect((campo as HTMLTextAreaElement).value).toBe("Trocas em 7 dias."));
    fireEvent.change(campo, { target: { value: "a".repeat(299) + "😀😀" } });
    expect(screen.getByText("301/300 letras").className).toContain("erro");
    expect((screen.getByRole("button", { name: "Salvar política" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ["", "Sem política: o cupom volta à frase padrão."],
    ["Trocas em 30 dias.  ", "Política salva. Ela sai nos próximos cupons."],
  ])("saving %j shows the stored text and %s", async (texto, mensagem) => {
    abrir("dono", { politica_troca_salvar: (a) => a.texto.trim() });
    const campo = screen.getByLabelText("Texto da política") as HTMLTextAreaElement;
    await waitFor(() => expect(campo.value).toBe("Trocas em 7 dias."));
    fireEvent.change(campo, { target: { value: texto } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar política" }));
    expect(await screen.findByText(mensagem)).toBeTruthy();
    expect(campo.value).toBe(texto.trim());
    expect((screen.getByRole("button", { name: "Salvar política" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("team and access", () => {
  it("offers a manager only operators and supervisors, and his own password", async () => {
    abrir("gerente", { gestao_situacao: () => sessao("gerente", "gui") });
    await screen.findByText("Usuários da loja");
    expect(screen.queryByRole("button", { name: "Editar ana" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Editar gui" })).toBeNull();
    expect(screen.getByRole("button", { name: "Senha de gui" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Editar bia" })).toBeTruthy();
    expect(screen.getByText("bloqueado por senha errada")).toBeTruthy();
    expect(screen.getByText("bia · Vendedor / operador · acessos escolhidos")).toBeTruthy();
    expect(screen.getByText("Gerentes e donos só podem ser cadastrados ou alterados pelo dono.")).toBeTruthy();
    expect(screen.queryByLabelText("Sessão da equipe fecha sozinha")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Novo usuário" }));
    const perfis = within(screen.getByLabelText("Perfil")).getAllByRole("option").map((o) => o.textContent);
    expect(perfis).toEqual(["Vendedor / operador", "Supervisor"]);
  });

  it("creates a user with the defaults as null and refuses different passwords before the call", async () => {
    abrir("dono", { usuarios_criar: () => 9 });
    fireEvent.click(await screen.findByRole("button", { name: "Novo usuário" }));
    const dialogo = screen.getByRole("dialog", { name: "Usuário" });
    fireEvent.change(within(dialogo).getByLabelText("Login (para entrar)"), { target: { value: " Caio " } });
    fireEvent.change(within(dialogo).getByLabelText("Nome"), { target: { value: "Caio" } });
    fireEvent.change(within(dialogo).getByLabelText("Senha"), { target: { value: "1234" } });
    fireEvent.change(within(dialogo).getByLabelText("Repita a senha"), { target: { value: "1235" } });
    fireEvent.click(within(dialogo).getByRole("button", { name: "Cadastrar" }));
    expect(await within(dialogo).findByText("As senhas não conferem.")).toBeTruthy();
    fireEvent.change(within(dialogo).getByLabelText("Repita a senha"), { target: { value: "1234" } });
    fireEvent.click(within(dialogo).getByLabelText("Ver relatórios e painel"));
    fireEvent.click(within(dialogo).getByLabelText("Ver relatórios e painel"));
    fireEvent.click(within(dialogo).getByRole("button", { name: "Cadastrar" }));
    expect(await screen.findByText("Usuário caio cadastrado.")).toBeTruthy();
    expect(chamou("usuarios_criar")).toEqual([{ usuario: {
      login: " Caio ", nome: "Caio", perfil: "operador", senha: "1234", permissoes: null, vendedor_id: null } }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(chamou("usuarios_listar").length).toBe(2);
  });

  it("changes the time-out at once and keeps the old value on a refusal", async () => {
    let recusar = false;
    abrir("dono", { sessao_definir_tempo: () => { if (recusar) throw "Só o dono muda o tempo de sessão."; return null; } });
    const escolha = (await screen.findByLabelText("Sessão da equipe fecha sozinha")) as HTMLSelectElement;
    expect(escolha.value).toBe("30");
    fireEvent.change(escolha, { target: { value: "0" } });
    expect(await screen.findByText("A sessão não fecha mais sozinha.")).toBeTruthy();
    recusar = true;
    fireEvent.change(escolha, { target: { value: "60" } });
    expect(await screen.findByText("Só o dono muda o tempo de sessão.")).toBeTruthy();
    expect(escolha.value).toBe("0");
    expect(chamou("sessao_definir_tempo")).toEqual([{ minutos: 0 }, { minutos: 60 }]);
  });

  it("a lost session on a refusal calls back and still shows the sentence", async () => {
    const { aoSessaoPerdida } = abrir("dono", {
      usuarios_redefinir_senha: () => { throw "Sua sessão expirou. Entre com seu usuário de novo."; } });
    fireEvent.click(await screen.findByRole("button", { name: "Senha de bia" }));
    const dialogo = screen.getByRole("dialog", { name: "Usuário" });
    expect(within(dialogo).getByText("Nova senha para bia")).toBeTruthy();
    fireEvent.click(within(dialogo).getByRole("button", { name: "Redefinir senha" }));
    expect(await within(dialogo).findByText("Sua sessão expirou. Entre com seu usuário de novo.")).toBeTruthy();
    expect(aoSessaoPerdida).toHaveBeenCalled();
  });
});
