import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import {
  TelaNaoEscolhida, type Compartilhamento, type EscolherTela, type EventosCompartilhamento, type MonitorTela,
} from "./compartilhamento";
import {
  AVISOS_DO_FIM, AVISO_ENCERRADO, AVISO_LIVRE, AVISO_SEM_TELA, AVISO_TECLA, ProvedorSuporte, type SituacaoSuporte,
} from "./provedor";

const ID = "0d6a7a44-2b0c-4a39-9d4e-1f5c2b7a9e10";
const pedido = (id = ID, atendente = "Marta") => ({ id, atendente, expiraEm: null });
const pendente = (p: unknown = pedido(), extra = {}) => ({ disponivel: true, motivo: null, pedido: p, aviso: null, ...extra });
const situacao = (extra: Partial<SituacaoSuporte> = {}): SituacaoSuporte => ({
  fase: "livre", id: null, atendente: null, controle: false, controlavel: false, segundos: 0, teclaEmergencia: false,
  ...extra,
});

const passar = (ms = 0) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});

// The controller with the core's answers in `respostas` and a sharing that
// the test drives through `eventos`.
async function montar(respostas: Record<string, (a: any) => unknown> = {}, opcoes: { controlavel?: boolean;
  iniciar?: (eventos: EventosCompartilhamento, escolher: EscolherTela) => Promise<Compartilhamento> } = {}) {
  const r: Record<string, (a: any) => unknown> = {
    suporte_situacao: () => situacao(),
    suporte_pendente: () => pendente(),
    suporte_atencao: () => null,
    suporte_aceitar: () => ({ iceServers: [{ urls: ["stun:127.0.0.1:3478"] }] }),
    suporte_recusar: () => null,
    suporte_encerrar: () => situacao(),
    suporte_controle: (a) => situacao({ fase: "em_andamento", controle: a.concedido, teclaEmergencia: true }),
    ...respostas,
  };
  const chamadas = simularPonte(r);
  const ouvintes: [string, (carga: unknown) => void][] = [];
  window.__BALCORA__ = { ...window.__BALCORA__!, listen: async (evento: string, f: (carga: unknown) => void) => {
    ouvintes.push([evento, f]);
    return () => {};
  } };
  const compartilhamento = {
    controlavel: opcoes.controlavel ?? true, avisos: [] as boolean[],
    avisarControle: vi.fn((c: boolean) => compartilhamento.avisos.push(c)), conferir: vi.fn(), encerrar: vi.fn(),
  };
  let eventos: EventosCompartilhamento | null = null;
  const iniciar = vi.fn(async (_: unknown[], ev: EventosCompartilhamento, escolher: EscolherTela) => {
    eventos = ev;
    return opcoes.iniciar ? opcoes.iniciar(ev, escolher) : compartilhamento;
  });
  const vista = render(<ProvedorSuporte iniciar={iniciar}><p>aplicação</p></ProvedorSuporte>);
  await passar();
  const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);
  const anunciar = (nome: string) => act(async () => {
    ouvintes.forEach(([evento, f]) => evento === nome && f(null));
    await vi.advanceTimersByTimeAsync(0);
  });
  const mudou = () => anunciar("suporte-mudou");
  const emergencia = () => anunciar("suporte-emergencia");
  return { chamou, iniciar, compartilhamento, eventos: () => eventos!, mudou, emergencia, vista, respostas: r };
}

const dialogo = () => screen.queryByRole("alertdialog");
const faixa = () => screen.queryByRole("status", { name: "Suporte remoto" });
const clicar = async (texto: string) => {
  fireEvent.click(screen.getByRole("button", { name: texto }));
  await passar();
};

// From the request to the running session, the data channel open.
async function emAndamento(respostas = {}, opcoes = {}) {
  const m = await montar(respostas, opcoes);
  await clicar("Aceitar");
  await act(async () => m.eventos().aoConectar());
  await passar();
  return m;
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-03-10T13:00:00Z") });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__BALCORA__;
});

describe("looking for requests", () => {
  it("ends a session left by an earlier page, then asks once, the same request twice showing one dialog", async () => {
    const { chamou } = await montar({ suporte_situacao: () => situacao({ fase: "em_andamento", id: ID }) });
    expect(chamou("suporte_encerrar")).toHaveLength(1);
    expect(dialogo()).toHaveProperty("textContent", expect.stringContaining("Marta, da Pellmar, pede para ver a sua tela"));
    expect(screen.getByRole("button", { name: "Recusar" })).toBe(document.activeElement);
    await passar(20000);
    expect(chamou("suporte_pendente")).toHaveLength(2);
    expect(chamou("suporte_atencao")).toHaveLength(1);
  });

  it("takes a withdrawn request off within 20 s, and shows a new one in its place", async () => {
    let resposta: unknown = pendente();
    const { chamou } = await montar({ suporte_pendente: () => resposta });
    resposta = pendente(pedido("1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed", "Rui"));
    await passar(20000);
    expect(dialogo()?.textContent).toContain("Rui, da Pellmar");
    expect(chamou("suporte_atencao")).toHaveLength(2);
    resposta = pendente(null);
    await passar(20000);
    expect(dialogo()).toBeNull();
    await passar(60000);
    expect(chamou("suporte_pendente")).toHaveLength(3);
    await passar(3600000 - 80000);
    expect(chamou("suporte_pendente")).toHaveLength(4);
  });

  it("keeps the request shown when support is not available", async () => {
    let resposta: unknown = pendente();
    await montar({ suporte_pendente: () => resposta });
    resposta = { disponivel: false, motivo: "Sem conexão.", pedido: null, aviso: null };
    await passar(20000);
    expect(dialogo()).not.toBeNull();
  });

  it("refuses at once; a refusal that cannot be sent becomes the notice", async () => {
    const { chamou } = await montar({ suporte_recusar: () => new Error("Sem conexão com a Pellmar. Confira a internet e tente de novo.") });
    await clicar("Recusar");
    expect(chamou("suporte_recusar")).toEqual([{ id: ID }]);
    expect(dialogo()?.textContent).toContain("Sem conexão com a Pellmar. Confira a internet e tente de novo.");
    await clicar("Entendi");
    expect(dialogo()).toBeNull();
  });
});

describe("accepting", () => {
  it("waits for the attendant, then shows the running session with its time and the emergency key", async () => {
    const { chamou, iniciar, eventos } = await montar({
      suporte_situacao: () => situacao({ fase: "em_andamento", id: ID, teclaEmergencia: true }) });
    await clicar("Aceitar");
    expect(chamou("suporte_aceitar")).toEqual([{ id: ID }]);
    expect(iniciar.mock.calls[0][0]).toEqual([{ urls: ["stun:127.0.0.1:3478"] }]);
    expect(faixa()?.textContent).toContain("Aguardando Marta, da Pellmar, conectar para ver esta tela…");
    expect(screen.getByRole("button", { name: "Cancelar" })).toBeTruthy();
    expect(screen.queryByRole("timer")).toBeNull();
    await act(async () => eventos().aoConectar());
    await passar();
    expect(faixa()?.textContent).toContain("Marta, da Pellmar, está vendo esta tela");
    expect(faixa()?.textContent).toContain("Ctrl+Alt+F12 encerra");
    await passar(75000);
    expect(screen.getByRole("timer", { name: "Tempo de atendimento" }).textContent).toBe("01:15");
    expect(screen.getByRole("button", { name: "Encerrar" })).toBeTruthy();
  });

  it.each([
    ["no screen chosen", {}, () => Promise.reject(new TelaNaoEscolhida()), AVISO_SEM_TELA],
    ["a refused offer", {}, () => Promise.reject("Não foi possível preparar o compartilhamento da tela. Tente de novo."),
      "Não foi possível preparar o compartilhamento da tela. Tente de novo."],
    ["a web view error", {}, () => Promise.reject(new Error("NotSupportedError")),
      "Não foi possível começar o atendimento. Peça ao atendente para pedir de novo."],
    ["a refused acceptance", { suporte_aceitar: () => new Error("Já existe um atendimento de suporte aberto neste computador.") },
      undefined, "Já existe um atendimento de suporte aberto neste computador."],
  ])("a start ending in %s stops, ends the core's session and says why", async (_, respostas, falha, aviso) => {
    const { chamou } = await montar(respostas, falha ? { iniciar: falha as never } : {});
    await clicar("Aceitar");
    expect(faixa()).toBeNull();
    expect(chamou("suporte_encerrar")).toHaveLength(1);
    expect(dialogo()?.textContent).toContain(aviso);
  });

  const TELAS: MonitorTela[] = [
    { indice: 1, nome: "HDMI-1", x: 1280, y: 0, largura: 1920, altura: 1080, principal: true },
    { indice: 0, nome: "DVI-1", x: 0, y: 0, largura: 1280, altura: 1024, principal: false },
  ];
  it("shows its own screen picker, the primary screen first and focused, and hands the choice to the sharing", async () => {
    const escolhas: (MonitorTela | null)[] = [];
    const ok = { controlavel: true, avisarControle: vi.fn(), conferir: vi.fn(), encerrar: vi.fn() };
    await montar({}, { iniciar: async (_, escolher) => {
      escolhas.push(await escolher(TELAS));
      return ok;
    } });
    await clicar("Aceitar");
    expect(dialogo()?.querySelector("h2")?.textContent).toBe("Qual tela o atendente vai ver?");
    const telas = screen.getAllByRole("button").filter((b) => b.className === "botao-tela");
    expect(telas.map((b) => b.getAttribute("aria-label")))
      .toEqual(["Tela principal, HDMI-1 · 1920 × 1080", "Tela 2, DVI-1 · 1280 × 1024"]);
    expect(document.activeElement).toBe(telas[0]);
    fireEvent.click(telas[1]);
    await passar();
    expect(escolhas).toEqual([TELAS[1]]);
    expect(dialogo()).toBeNull();
    expect(faixa()?.textContent).toContain("Aguardando Marta");
  });

  it("closing the picker is no screen chosen; Cancelar on the strip closes it without a notice", async () => {
    for (const fechar of ["picker", "strip"]) {
      const { chamou } = await montar({}, { iniciar: async (_, escolher) => {
        if (!(await escolher(TELAS))) throw new TelaNaoEscolhida();
        throw new Error("não devia chegar aqui");
      } });
      await clicar("Aceitar");
      if (fechar === "picker") fireEvent.click(dialogo()!.querySelector(".dialogo-botoes button")!);
      else fireEvent.click(faixa()!.querySelector("button")!);
      await passar();
      expect(chamou("suporte_encerrar").length).toBeGreaterThan(0);
      expect(faixa()).toBeNull();
      if (fechar === "picker") expect(dialogo()?.textContent).toContain(AVISO_SEM_TELA);
      else expect(dialogo()).toBeNull();
      cleanup();
    }
  });

  it("a sharing that finishes starting after Cancelar is ended at once, without a notice", async () => {
    let terminar: (c: Compartilhamento) => void = () => {};
    const atrasado = { controlavel: true, avisarControle: vi.fn(), conferir: vi.fn(), encerrar: vi.fn() };
    const { chamou } = await montar({}, { iniciar: () => new Promise((r) => { terminar = r; }) });
    await clicar("Aceitar");
    await clicar("Cancelar");
    expect(chamou("suporte_encerrar")).toHaveLength(1);
    await act(async () => terminar(atrasado));
    expect(atrasado.encerrar).toHaveBeenCalledTimes(1);
    expect(dialogo()).toBeNull();
    expect(faixa()).toBeNull();
  });
});

describe("mouse and keyboard", () => {
  it("asks, grants as the core answers, tells the attendant, and takes it back from the strip", async () => {
    const { chamou, compartilhamento, eventos } = await emAndamento();
    await act(async () => eventos().aoPedirControle());
    expect(dialogo()?.textContent).toContain("Marta pede para usar o mouse e o teclado deste computador");
    expect(dialogo()?.textContent).toContain("use o botão da faixa vermelha.");
    expect(chamou("suporte_atencao")).toHaveLength(2);
    await clicar("Permitir");
    expect(chamou("suporte_controle")).toEqual([{ concedido: true }]);
    expect(compartilhamento.avisos).toEqual([true]);
    expect(faixa()?.textContent).toContain("Marta, da Pellmar, está vendo esta tela e usando o mouse e o teclado");
    await act(async () => eventos().aoPedirControle());
    expect(dialogo()).toBeNull();
    expect(compartilhamento.avisos).toEqual([true, true]);
    await clicar("Retirar mouse e teclado");
    expect(compartilhamento.avisos).toEqual([true, true, false]);
    expect(chamou("suporte_controle")).toEqual([{ concedido: true }, { concedido: false }]);
    expect(screen.queryByRole("button", { name: "Retirar mouse e teclado" })).toBeNull();
  });

  it("answers at once without asking when a window, not a screen, is shared", async () => {
    const { chamou, compartilhamento, eventos } = await emAndamento({}, { controlavel: false });
    await act(async () => eventos().aoPedirControle());
    expect(dialogo()).toBeNull();
    expect(compartilhamento.avisos).toEqual([false]);
    expect(chamou("suporte_controle")).toEqual([]);
  });

  it.each([
    ["Não permitir", undefined, null],
    ["Permitir", () => new Error("Para o atendente usar o mouse e o teclado, compartilhe a tela inteira (não uma janela)."),
      "Para o atendente usar o mouse e o teclado, compartilhe a tela inteira (não uma janela)."],
    ["Permitir", () => Promise.reject(new Error("transporte")), "Não foi possível liberar o mouse e o teclado. Tente de novo."],
  ])("%s (core %s) tells the attendant no", async (botao, controle, aviso) => {
    const { compartilhamento, eventos } = await emAndamento(controle ? { suporte_controle: controle } : {});
    await act(async () => eventos().aoPedirControle());
    await clicar(botao);
    expect(compartilhamento.avisos).toEqual([false]);
    if (aviso) expect(dialogo()?.textContent).toContain(aviso);
    else expect(dialogo()).toBeNull();
  });

  it("follows control dropped by the core, and the attendant giving it back", async () => {
    const m = await emAndamento();
    await act(async () => m.eventos().aoPedirControle());
    await clicar("Permitir");
    m.respostas.suporte_situacao = () => situacao({ fase: "em_andamento", id: ID, controle: false });
    await m.mudou();
    expect(screen.queryByRole("button", { name: "Retirar mouse e teclado" })).toBeNull();
    expect(m.compartilhamento.avisos).toEqual([true, false]);
    await act(async () => m.eventos().aoPedirControle());
    await clicar("Permitir");
    await act(async () => m.eventos().aoSoltarControle());
    expect(screen.queryByRole("button", { name: "Retirar mouse e teclado" })).toBeNull();
    expect(m.compartilhamento.avisos).toEqual([true, false, true]);
  });
});

describe("ending", () => {
  it.each(Object.entries(AVISOS_DO_FIM))("the sharing ending with %s shows its notice", async (motivo, aviso) => {
    const { chamou, eventos } = await emAndamento();
    await act(async () => eventos().aoTerminar(motivo as never));
    expect(faixa()).toBeNull();
    expect(dialogo()?.textContent).toContain(aviso);
    expect(chamou("suporte_encerrar")).toHaveLength(1);
  });

  it.each([
    ["Encerrar on the strip", AVISO_ENCERRADO],
    ["Ctrl+Alt+F12", AVISO_TECLA],
    ["the core reporting free", AVISO_LIVRE],
    ["the core's emergency key", AVISO_TECLA],
  ])("%s ends the sharing and the core's session", async (causa, aviso) => {
    const m = await emAndamento();
    if (causa === "Encerrar on the strip") await clicar("Encerrar");
    if (causa === "Ctrl+Alt+F12") {
      const tecla = new KeyboardEvent("keydown", { key: "F12", ctrlKey: true, altKey: true, bubbles: true, cancelable: true });
      act(() => {
        document.body.dispatchEvent(tecla);
      });
      expect(tecla.defaultPrevented).toBe(true);
      await passar();
    }
    if (causa === "the core reporting free") await m.mudou();
    if (causa === "the core's emergency key") {
      await m.emergencia();
      // the end's own news that follows changes nothing
      m.respostas.suporte_situacao = () => situacao();
      await m.mudou();
    }
    expect(m.compartilhamento.encerrar).toHaveBeenCalledTimes(1);
    expect(faixa()).toBeNull();
    expect(dialogo()?.textContent).toContain(aviso);
    expect(m.chamou("suporte_encerrar")).toHaveLength(1);
  });

  it("the core's emergency key while connecting ends with its notice: the picker open, the start failing, the sharing started", async () => {
    let escolha: Promise<MonitorTela | null> | null = null;
    const noSeletor = await montar({}, { iniciar: async (_, escolher) => {
      escolha = escolher([{ indice: 0, nome: "HDMI-1", x: 0, y: 0, largura: 1600, altura: 900, principal: true }]);
      if (!(await escolha)) throw new TelaNaoEscolhida();
      return noSeletor.compartilhamento;
    } });
    await clicar("Aceitar");
    expect(dialogo()?.textContent).toContain("Qual tela");
    await noSeletor.emergencia();
    expect(await escolha).toBeNull();
    await passar();
    expect([faixa(), dialogo()?.textContent]).toEqual([null, expect.stringContaining(AVISO_TECLA)]);
    noSeletor.vista.unmount();

    // The core's start refused because the key ended the session meanwhile.
    let recusar: (e: Error) => void = () => {};
    const iniciando = await montar({}, { iniciar: () => new Promise((_, r) => { recusar = r; }) });
    await clicar("Aceitar");
    await iniciando.emergencia();
    await act(async () => recusar(new Error("Não há atendimento de suporte em andamento.")));
    await passar();
    expect(dialogo()?.textContent).toContain(AVISO_TECLA);
    iniciando.vista.unmount();

    const iniciada = await montar();
    await clicar("Aceitar");
    expect(faixa()?.textContent).toContain("Aguardando");
    await iniciada.emergencia();
    expect(iniciada.compartilhamento.encerrar).toHaveBeenCalledTimes(1);
    expect([faixa(), dialogo()?.textContent]).toEqual([null, expect.stringContaining(AVISO_TECLA)]);
    expect(iniciada.chamou("suporte_encerrar")).toHaveLength(1);
  });

  it("Cancelar while waiting ends without a notice; closing the page ends a running sharing", async () => {
    const m = await montar();
    await clicar("Aceitar");
    await clicar("Cancelar");
    expect(m.compartilhamento.encerrar).toHaveBeenCalledTimes(1);
    expect([faixa(), dialogo()]).toEqual([null, null]);
    const outro = await emAndamento();
    outro.vista.unmount();
    expect(outro.compartilhamento.encerrar).toHaveBeenCalledTimes(1);
  });
});

describe("the realtime doorbell", () => {
  it("keeps one channel per address and looks again (or polls the sharing) at each wake-up", async () => {
    const sockets: { url: string; fechado: boolean; onopen?: () => void; onmessage?: (e: { data: string }) => void;
      send: () => void; close: () => void }[] = [];
    vi.stubGlobal("WebSocket", function (this: any, url: string) {
      Object.assign(this, { url, fechado: false, send: () => {}, close: () => { this.fechado = true; } });
      sockets.push(this);
    });
    const aviso = { url: "wss://nuvem/realtime/v1/websocket?apikey=k&vsn=1.0.0", canal: "suporte:abc" };
    let resposta: unknown = pendente(null, { aviso });
    const m = await montar({ suporte_pendente: () => resposta });
    expect(sockets.map((s) => s.url)).toEqual([aviso.url]);
    const tocar = () => act(async () => {
      sockets.at(-1)!.onmessage!({ data: JSON.stringify({ topic: `realtime:${resposta && (resposta as any).aviso.canal}`,
        event: "broadcast", payload: { event: "pedido" } }) });
      await vi.advanceTimersByTimeAsync(0);
    });
    resposta = pendente(pedido(), { aviso });
    await tocar();
    expect(sockets).toHaveLength(1);
    expect(dialogo()).not.toBeNull();
    await clicar("Aceitar");
    await passar(3000);
    await tocar();
    expect(m.compartilhamento.conferir).toHaveBeenCalledTimes(1);
    expect(m.chamou("suporte_pendente")).toHaveLength(2);
    await clicar("Cancelar");
    resposta = pendente(null, { aviso: { ...aviso, canal: "suporte:def" } });
    await passar(3600000);
    expect(sockets.map((s) => s.fechado)).toEqual([true, false]);
    vi.unstubAllGlobals();
  });

  it("keeps a notice behind a new request's dialog until it is answered", async () => {
    let resposta: unknown = pendente(null);
    const m = await montar({ suporte_pendente: () => resposta });
    resposta = pendente();
    await passar(3600000);
    await clicar("Aceitar");
    await act(async () => m.eventos().aoTerminar("prazo"));
    resposta = pendente(pedido("1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed", "Rui"));
    await passar(3600000);
    expect(dialogo()?.textContent).toContain("Rui, da Pellmar");
    await clicar("Recusar");
    expect(dialogo()?.textContent).toContain(AVISOS_DO_FIM.prazo);
  });
});
