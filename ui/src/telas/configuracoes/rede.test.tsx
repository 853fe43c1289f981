import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { EstacaoPareada, ServidorDaEstacao, SituacaoRede } from "../../shell/api";
import { simularPonte, type Respostas } from "../ponte_de_teste";
import { recarregarPagina } from "./regras_rede";
import { SecaoRede } from "./rede";

vi.mock("./regras_rede", async (original) => ({
  ...(await original<typeof import("./regras_rede")>()),
  recarregarPagina: vi.fn(),
}));

const T0 = Date.parse("2026-03-10T15:00:00.000Z");
const antes = (segundos: number) => new Date(T0 - segundos * 1000).toISOString();
const situacao = (papel: SituacaoRede["papel"], extra: Partial<SituacaoRede> = {}): SituacaoRede => ({
  papel, porta: 47800, computador: "GERENCIA", minhaImpressao: null, enderecoLocal: null, servidor: null,
  estacoes: [], codigo: null, ...extra,
});
const estacao = (id: string, nome: string, extra: Partial<EstacaoPareada> = {}): EstacaoPareada => ({
  id, nome, impressao: `${id}${id}${id}${id}-0000-1111-2222`, pareadaEm: antes(90000), ultimoIp: "192.168.0.21",
  ultimoContato: antes(10), removidaEm: null, ...extra,
});
const servidor = (extra: Partial<ServidorDaEstacao>): ServidorDaEstacao => ({
  endereco: "192.168.0.10:47800", nome: "GERENCIA", impressao: "aaaa-bbbb-cccc-dddd", conectado: true,
  segundosDesdeContato: 3, aviso: null, pendentes: 0, ultimaSinc: antes(61), ...extra,
});

// The answers of the page's promises and of any timer due within `ms`.
const passar = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const botao = (nome: string) => screen.getByRole("button", { name: nome }) as HTMLButtonElement;
const campo = (rotulo: string) => screen.getByLabelText(rotulo) as HTMLInputElement;
const digitar = (rotulo: string, texto: string) => fireEvent.change(campo(rotulo), { target: { value: texto } });

async function abrir(respostas: Respostas, perfil = "dono") {
  const chamadas = simularPonte({
    gestao_situacao: () => ({ nome: "Ana", perfil, acessos: null, vendedorId: null }),
    rede_firewall: () => ({ regra: true, perfilRede: "privada" }),
    ...respostas,
  });
  const aoSessaoPerdida = vi.fn();
  render(<SecaoRede aoSessaoPerdida={aoSessaoPerdida} />);
  await passar();
  const chamou = (comando: string) => chamadas.filter(([c]) => c === comando).map(([, a]) => a);
  return { chamou, aoSessaoPerdida };
}

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.mocked(recarregarPagina).mockClear();
  delete window.__BALCORA__;
});

describe("standalone computer", () => {
  it("runs no refresh, keeps five digits of the port and becomes the server on it", async () => {
    const { chamou } = await abrir({
      rede_situacao: () => situacao("sozinho"),
      rede_virar_servidor: (a) => a.porta === 0 ? new Error("Use uma porta de 1024 a 65535 (o padrão é 47800).")
        : situacao("servidor", { porta: a.porta, enderecoLocal: "192.168.0.10:47801", minhaImpressao: "1a2b-3c4d-5e6f-7a8b" }),
    });
    expect(screen.getByRole("heading", { name: "Este computador é o servidor da loja" })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Ligar esta estação ao servidor" })).toBeTruthy();
    expect(campo("Porta").value).toBe("47800");
    await passar(20000);
    expect(chamou("rede_situacao").length).toBe(1);

    digitar("Porta", "");
    fireEvent.click(botao("Ligar servidor"));
    await passar();
    expect(screen.getByRole("alert").textContent).toBe("Use uma porta de 1024 a 65535 (o padrão é 47800).");
    expect(screen.getByRole("heading", { name: "Este computador é o servidor da loja" })).toBeTruthy();

    digitar("Porta", "4a780199");
    expect(campo("Porta").value).toBe("47801");
    fireEvent.click(botao("Ligar servidor"));
    expect(botao("Ligar servidor").disabled).toBe(true);
    await passar();
    expect(screen.getByRole("status").textContent).toBe("Servidor da loja ligado.");
    expect(document.querySelector(".rede-faixa")!.textContent).toBe("Servidor da loja ligado"
      + "Endereço para as estações: 192.168.0.10:47801 · chave 1a2b-3c4d-5e6f-7a8bGerar código de pareamento");
    expect(screen.getByText("Firewall: a porta do servidor da loja está liberada.")).toBeTruthy();
    expect(chamou("rede_virar_servidor")).toEqual([{ porta: 0 }, { porta: 47801 }]);

    await passar(10000);
    expect(chamou("rede_situacao").length).toBe(3);
    expect(chamou("rede_firewall").length).toBe(1);
  });

  it("finds servers, takes the chosen address, and pairs with the address as typed", async () => {
    let achados = 0;
    const { chamou } = await abrir({
      rede_situacao: () => situacao("sozinho"),
      rede_procurar: () => achados++ === 0 ? [] : [
        { loja: "Ana Modas", computador: "GERENCIA", endereco: "192.168.0.10:47800", versao: 1 },
        { loja: "", computador: "CAIXA-2", endereco: "192.168.0.11:47800", versao: 0 },
        { loja: "Outra", computador: "PC", endereco: "10.0.0.5:47800", versao: 2 },
      ],
      rede_parear: () => situacao("caixa", { servidor: servidor({}) }),
    });
    fireEvent.click(botao("Procurar servidor na rede"));
    expect(botao("Procurando…").disabled).toBe(true);
    await passar();
    expect(screen.getByText(
      "Nenhum servidor encontrado. Confira se ele está ligado e digite o endereço que aparece nele.")).toBeTruthy();

    fireEvent.click(botao("Procurar servidor na rede"));
    await passar();
    const lista = within(screen.getByRole("list", { name: "Servidores encontrados" }));
    const opcoes = lista.getAllByRole("button");
    expect(opcoes.map((o) => o.textContent)).toEqual([
      "Ana Modas · GERENCIA · 192.168.0.10:47800",
      "Servidor da loja · CAIXA-2 · 192.168.0.11:47800Versão diferente: atualize os dois computadores.",
      "Outra · PC · 10.0.0.5:47800Versão diferente: atualize os dois computadores.",
    ]);
    fireEvent.click(opcoes[1]);
    expect(campo("Endereço do servidor").value).toBe("192.168.0.11:47800");
    expect(opcoes.map((o) => o.getAttribute("aria-pressed"))).toEqual(["false", "true", "false"]);

    digitar("Código de pareamento", "12a34");
    expect(campo("Código de pareamento").value).toBe("1234");
    expect(botao("Parear").disabled).toBe(true);
    digitar("Código de pareamento", "0012345");
    expect(campo("Código de pareamento").value).toBe("001234");
    digitar("Endereço do servidor", "   ");
    expect(botao("Parear").disabled).toBe(true);
    digitar("Endereço do servidor", "192.168.0.10:47801");
    expect(opcoes.map((o) => o.getAttribute("aria-pressed"))).toEqual(["false", "false", "false"]);
    fireEvent.click(botao("Parear"));
    await passar();
    expect(chamou("rede_parear")).toEqual([{ endereco: "192.168.0.10:47801", codigo: "001234" }]);
    expect(screen.getByRole("status").textContent)
      .toBe("Estação pareada com o servidor. O programa vai recarregar: entre com um usuário do servidor.");
    expect(screen.getByText("Ligado ao servidor GERENCIA")).toBeTruthy();
    expect(screen.queryByLabelText("Código de pareamento")).toBeNull();
    await passar(2999);
    expect(recarregarPagina).not.toHaveBeenCalled();
    await passar(1);
    expect(recarregarPagina).toHaveBeenCalledTimes(1);
  });
});

describe("store server", () => {
  it("shows the code it generates, the stations' link by their last contact, and refreshes both", async () => {
    let agora = situacao("servidor", { estacoes: [
      estacao("a", "CAIXA-1", { ultimoContato: antes(40) }),
      estacao("b", "CAIXA-2", { ultimoContato: antes(45) }),
      estacao("c", "CAIXA-3", { ultimoContato: null, ultimoIp: null }),
      estacao("d", "CAIXA-ANTIGO", { removidaEm: antes(500) }),
    ] });
    const com = (codigo: SituacaoRede["codigo"]) => ({ ...agora, codigo });
    const { chamou } = await abrir({
      rede_situacao: () => agora,
      rede_gerar_codigo: () => (agora = com({ codigo: "012345", segundos: 600, tentativas: 5 })),
    });
    expect(document.querySelector(".rede-faixa b")!.textContent).toBe("IP deste computador, porta 47800");
    expect(screen.queryByRole("group", { name: "Código de pareamento" })).toBeNull();
    fireEvent.click(botao("Gerar código de pareamento"));
    await passar();
    expect(screen.queryByRole("status")).toBeNull();
    const codigo = screen.getByRole("group", { name: "Código de pareamento" });
    expect(codigo.textContent).toBe(
      "012345Digite este código na estação. Vale por 10:00 e para uma estação só (5 tentativas).");

    expect(screen.getByRole("heading", { name: "Estações pareadas (3)" })).toBeTruthy();
    const linhas = () => within(screen.getByRole("list", { name: "Estações pareadas" })).getAllByRole("listitem")
      .map((l) => l.textContent);
    const chave = (id: string) => `${id}${id}${id}${id}-0000-1111-2222`;
    expect(linhas()).toEqual([
      `CAIXA-1ligado192.168.0.21 · chave ${chave("a")} · último contato agoraRemover`,
      `CAIXA-2sem contato192.168.0.21 · chave ${chave("b")} · último contato agoraRemover`,
      `CAIXA-3sem contatosem IP · chave ${chave("c")} · último contato nuncaRemover`,
      `CAIXA-ANTIGOremovido192.168.0.21 · chave ${chave("d")} · último contato agora`,
    ]);
    expect(screen.queryByRole("button", { name: "Remover CAIXA-ANTIGO" })).toBeNull();
    expect(botao("Desligar servidor").disabled).toBe(true);
    expect(screen.getByText("Remova as estações antes")).toBeTruthy();

    // Five seconds on, CAIXA-1's contact is 45 s old; the code shows the time the store counts.
    agora = com({ codigo: "012345", segundos: 65, tentativas: 4 });
    await passar(5000);
    expect(linhas()[0]).toContain("CAIXA-1sem contato");
    expect(codigo.textContent).toContain("Vale por 1:05 e para uma estação só (4 tentativas).");
    agora = com(null);
    await passar(5000);
    expect(screen.queryByRole("group", { name: "Código de pareamento" })).toBeNull();
    expect(chamou("rede_situacao").length).toBe(3);
  });

  it("asks before removing, closes the question whatever the answer, then switches off", async () => {
    const ativa = situacao("servidor", { estacoes: [estacao("a", "CAIXA-1")] });
    let remocoes = 0;
    const { chamou } = await abrir({
      rede_situacao: () => ativa,
      rede_remover_estacao: () => remocoes++ === 0 ? new Error("Caixa não encontrado ou já removido.")
        : situacao("servidor", { estacoes: [estacao("a", "CAIXA-1", { removidaEm: antes(0) })] }),
      rede_sozinho: () => situacao("sozinho"),
    });
    const pergunta = "Remover CAIXA-1? Ele não entra mais até parear de novo.";
    fireEvent.click(botao("Remover CAIXA-1"));
    expect(screen.getByText(pergunta)).toBeTruthy();
    fireEvent.click(botao("Voltar"));
    expect(screen.queryByText(pergunta)).toBeNull();

    fireEvent.click(botao("Remover CAIXA-1"));
    fireEvent.click(botao("Remover"));
    await passar();
    expect(screen.getByRole("alert").textContent).toBe("Caixa não encontrado ou já removido.");
    expect(screen.queryByText(pergunta)).toBeNull();
    expect(screen.getByRole("heading", { name: "Estações pareadas (1)" })).toBeTruthy();

    fireEvent.click(botao("Remover CAIXA-1"));
    fireEvent.click(botao("Remover"));
    await passar();
    expect(screen.getByRole("status").textContent).toBe("CAIXA-1 removido.");
    expect(screen.getByRole("heading", { name: "Estações pareadas (0)" })).toBeTruthy();
    expect(screen.getByText("removido")).toBeTruthy();
    expect(chamou("rede_remover_estacao")).toEqual([{ id: "a" }, { id: "a" }]);

    fireEvent.click(botao("Desligar servidor"));
    await passar();
    expect(screen.getByRole("status").textContent).toBe("Servidor desligado.");
    expect(screen.getByRole("heading", { name: "Este computador é o servidor da loja" })).toBeTruthy();
    const pedidas = chamou("rede_situacao").length;
    await passar(20000);
    expect(chamou("rede_situacao").length).toBe(pedidas);
  });

  it("drops a refresh asked before a button's answer", async () => {
    let soltar: (s: SituacaoRede) => void = () => {};
    let pedidas = 0;
    await abrir({
      rede_situacao: () => pedidas++ === 0 ? situacao("servidor")
        : new Promise<SituacaoRede>((r) => { soltar = r; }),
      rede_sozinho: () => situacao("sozinho"),
    });
    await passar(5000);
    fireEvent.click(botao("Desligar servidor"));
    await passar();
    soltar(situacao("servidor"));
    await passar();
    expect(screen.getByRole("heading", { name: "Este computador é o servidor da loja" })).toBeTruthy();
  });

  it.each([
    ["pública", true, true, "line"],
    ["pública", false, true, "box"],
    ["privada", false, false, "box"],
    [null, true, false, "line"],
  ])("network %s with the rule %s: public warning %s, firewall %s", async (perfilRede, regra, aviso, forma) => {
    await abrir({ rede_situacao: () => situacao("servidor"), rede_firewall: () => ({ regra, perfilRede }) });
    const publica = document.querySelector("p.rede-alerta");
    expect(publica?.textContent ?? null).toBe(aviso ? "A rede deste computador está marcada como Pública: as estações "
      + "não conseguem se ligar. Nas configurações de rede do computador, marque a rede da loja como Privada (ou "
      + "confiável)." : null);
    expect(screen.queryByText("Firewall: a porta do servidor da loja está liberada.") !== null)
      .toBe(forma === "line");
    expect(screen.queryByRole("button", { name: "Liberar no firewall" }) !== null).toBe(forma === "box");
  });

  it("opens the firewall after a refused confirmation", async () => {
    let vezes = 0;
    const { chamou } = await abrir({
      rede_situacao: () => situacao("servidor"),
      rede_firewall: () => ({ regra: false, perfilRede: "privada" }),
      rede_liberar_firewall: () => vezes++ === 0
        ? new Error("O firewall não foi liberado: a senha de administrador foi recusada ou a confirmação falhou.")
        : { regra: true, perfilRede: "privada" },
    });
    expect(screen.getByText("Falta liberar a porta do servidor da loja no firewall deste computador. O sistema vai "
      + "pedir a senha de administrador uma vez.")).toBeTruthy();
    fireEvent.click(botao("Liberar no firewall"));
    expect(botao("Liberar no firewall").disabled).toBe(true);
    await passar();
    expect(screen.getByRole("alert").textContent)
      .toBe("O firewall não foi liberado: a senha de administrador foi recusada ou a confirmação falhou.");
    fireEvent.click(botao("Liberar no firewall"));
    await passar();
    expect(screen.getByRole("status").textContent).toBe("Firewall liberado para o servidor da loja.");
    expect(screen.getByText("Firewall: a porta do servidor da loja está liberada.")).toBeTruthy();
    expect(chamou("rede_firewall").length).toBe(1);
  });
});

describe("station", () => {
  it.each([
    ["linked", servidor({}), [
      "Ligado ao servidor GERENCIA",
      "192.168.0.10:47800 · chave do servidor aaaa-bbbb-cccc-dddd",
      "Tudo enviado ao servidor · última sincronização há 1 min",
    ]],
    ["cut off", servidor({ conectado: false, aviso: "O servidor não respondeu. Confira se ele está ligado e na mesma rede.",
      pendentes: 3, ultimaSinc: null }), [
      "Sem ligação com o servidor",
      "192.168.0.10:47800 · chave do servidor aaaa-bbbb-cccc-dddd",
      "O servidor não respondeu. Confira se ele está ligado e na mesma rede.",
      "A estação continua mostrando os dados; o que ficar pendente vai quando a ligação voltar.",
      "3 registro(s) esperando envio · última sincronização nunca",
    ]],
  ])("%s: its link, never the pairing form, and its two buttons", async (_, srv, linhas) => {
    const { chamou } = await abrir({
      rede_situacao: () => situacao("caixa", { servidor: srv }),
      rede_sincronizar: () => situacao("caixa", { servidor: srv }),
      rede_sozinho: () => situacao("sozinho"),
    });
    expect([...document.querySelector(".rede-estado")!.children].map((l) => l.textContent)).toEqual(linhas);
    expect(screen.queryByLabelText("Código de pareamento")).toBeNull();
    fireEvent.click(botao("Sincronizar agora"));
    await passar();
    expect(chamou("rede_sincronizar").length).toBe(1);
    expect(screen.queryByRole("status")).toBeNull();
    fireEvent.click(botao("Desligar da rede"));
    await passar();
    expect(screen.getByRole("status").textContent).toBe("Esta estação saiu da rede.");
    expect(screen.getByLabelText("Código de pareamento")).toBeTruthy();
  });
});

describe("failures and profiles", () => {
  it("shows nothing to a supervisor and asks nothing of the network", async () => {
    const { chamou } = await abrir({ rede_situacao: () => situacao("sozinho") }, "fiscal");
    expect(screen.queryByRole("region")).toBeNull();
    expect(chamou("rede_situacao")).toEqual([]);
  });

  it("a failed first read sends a lost session to the login and shows nothing", async () => {
    const { aoSessaoPerdida } = await abrir({
      rede_situacao: () => new Error("Sua sessão expirou. Entre com seu usuário de novo.") });
    expect(aoSessaoPerdida).toHaveBeenCalled();
    expect(screen.queryByRole("region")).toBeNull();
  });

  it("keeps a failed refresh silent and a button's lost session goes to the login", async () => {
    let pedidas = 0;
    const { aoSessaoPerdida } = await abrir({
      rede_situacao: () => pedidas++ === 0 ? situacao("servidor") : new Error("Erro ao ler ou gravar no banco de dados."),
      rede_gerar_codigo: () => new Error("Sua sessão expirou. Entre com seu usuário de novo."),
    });
    await passar(10000);
    expect(pedidas).toBe(3);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Servidor da loja ligado")).toBeTruthy();
    expect(aoSessaoPerdida).not.toHaveBeenCalled();
    fireEvent.click(botao("Gerar código de pareamento"));
    await passar();
    expect(screen.getByRole("alert").textContent).toBe("Sua sessão expirou. Entre com seu usuário de novo.");
    expect(aoSessaoPerdida).toHaveBeenCalledTimes(1);
  });
});
