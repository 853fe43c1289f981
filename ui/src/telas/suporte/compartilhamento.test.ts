import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { simularPonte, type Respostas } from "../ponte_de_teste";
import {
  CompartilhamentoTela, TelaNaoEscolhida, type AvisoCompartilhamento, type FimDoCompartilhamento, type MonitorTela,
  type Ouvir,
} from "./compartilhamento";

const MONITORES: MonitorTela[] = [
  { indice: 1, nome: "HDMI-1", x: 1280, y: 0, largura: 1920, altura: 1080, principal: true },
  { indice: 0, nome: "DVI-1", x: 0, y: 0, largura: 1280, altura: 1024, principal: false },
];
const XORG = "O suporte remoto precisa da sessão \"Xorg\" do computador.";

function eventos() {
  const fins: FimDoCompartilhamento[] = [];
  return {
    fins,
    aoConectar: vi.fn(),
    aoPedirControle: vi.fn(),
    aoSoltarControle: vi.fn(),
    aoTerminar: vi.fn((m: FimDoCompartilhamento) => fins.push(m)),
  };
}

// The core's events, delivered by hand; `ouvindo` tells whether the sharing still listens.
function canalDeAvisos() {
  let ouvinte: ((a: AvisoCompartilhamento) => void) | null = null;
  const ouvir: Ouvir = (f) => {
    ouvinte = f;
    return () => {
      ouvinte = null;
    };
  };
  return { ouvir, avisar: (a: AvisoCompartilhamento) => ouvinte?.(a), ouvindo: () => ouvinte !== null };
}

// Starts a sharing whose `suporte_estado` answers come from `estados` in turn
// (the last one repeats); the user picks `escolha` (its index in the list, or null).
async function comecar(opcoes: { estados?: unknown[]; escolha?: number | null; respostas?: Respostas } = {}) {
  const estados = opcoes.estados ?? [{ status: "aceito", resposta: null }];
  let n = 0;
  const chamadas = simularPonte({
    suporte_monitores: () => MONITORES,
    suporte_captura: () => ({ controlavel: true }),
    suporte_compartilhar: () => ({ largura: 1920, altura: 1080 }),
    suporte_estado: () => estados[Math.min(n++, estados.length - 1)],
    suporte_avisar_controle: () => null,
    ...opcoes.respostas,
  });
  const ev = eventos();
  const avisos = canalDeAvisos();
  const escolher = vi.fn(async (lista: MonitorTela[]) => {
    const i = opcoes.escolha === undefined ? 0 : opcoes.escolha;
    return i === null ? null : lista[i];
  });
  const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);
  const inicio = CompartilhamentoTela([], ev, escolher, avisos.ouvir);
  return { inicio, ev, avisos, escolher, chamou, chamadas };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__BALCORA__;
});

describe("starting", () => {
  it("shows the monitors, reports the chosen one as a whole screen and asks the core to share it", async () => {
    const { inicio, escolher, chamou, chamadas } = await comecar({ escolha: 1 });
    const h = await inicio;
    expect(escolher).toHaveBeenCalledWith(MONITORES);
    expect(chamou("suporte_captura")).toEqual([
      { captura: { superficie: "monitor", rotulo: "screen:0:0", largura: 1280, altura: 1024 } },
    ]);
    expect(chamadas.map(([c]) => c)).toEqual(["suporte_monitores", "suporte_captura", "suporte_compartilhar"]);
    expect(h.controlavel).toBe(true);
  });

  it.each([
    ["the picker closed", { escolha: null }],
    ["no monitor at all", { respostas: { suporte_monitores: () => [] } }],
    ["the monitor went away meanwhile", { respostas: { suporte_captura: () => ({ controlavel: false }) } }],
  ])("%s: no screen was chosen and nothing is shared", async (_, opcoes) => {
    const { inicio, chamou, avisos } = await comecar(opcoes);
    await expect(inicio).rejects.toBeInstanceOf(TelaNaoEscolhida);
    expect(chamou("suporte_compartilhar")).toEqual([]);
    expect(avisos.ouvindo()).toBe(false);
  });

  it.each([
    ["suporte_monitores", XORG],
    ["suporte_compartilhar", "Não foi possível preparar o compartilhamento da tela. Tente de novo."],
  ])("a refusal of %s reaches the controller as the core's sentence", async (comando, frase) => {
    const { inicio, avisos } = await comecar({ respostas: { [comando]: () => new Error(frase) } });
    await expect(inicio).rejects.toBe(frase);
    expect(avisos.ouvindo()).toBe(false);
  });
});

describe("the core's news", () => {
  it("connection, control asked and given back, the attendant's end once; nothing after the end", async () => {
    const { inicio, ev, avisos } = await comecar();
    await inicio;
    avisos.avisar({ evento: "conectado" });
    avisos.avisar({ evento: "pedir_controle" });
    avisos.avisar({ evento: "soltar_controle" });
    expect([ev.aoConectar, ev.aoPedirControle, ev.aoSoltarControle].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
    avisos.avisar({ evento: "fim", motivo: "atendente" });
    avisos.avisar({ evento: "fim", motivo: "conexao" });
    avisos.avisar({ evento: "pedir_controle" });
    expect(ev.fins).toEqual(["atendente"]);
    expect(ev.aoPedirControle).toHaveBeenCalledTimes(1);
  });

  it("an end without a known cause counts as the connection", async () => {
    const { inicio, ev, avisos } = await comecar();
    await inicio;
    avisos.avisar({ evento: "fim" });
    expect(ev.fins).toEqual(["conexao"]);
  });

  it("tells the attendant about control through the core", async () => {
    const { inicio, chamou } = await comecar();
    const h = await inicio;
    h.avisarControle(true);
    h.avisarControle(false);
    expect(chamou("suporte_avisar_controle")).toEqual([{ concedido: true }, { concedido: false }]);
  });
});

describe("polling the session", () => {
  it("every 1.5 s until the answer came, then every 10 s", async () => {
    const estados = [
      ...Array(5).fill({ status: "aceito", resposta: null }),
      { status: "em_andamento", resposta: "v=0\r\n" },
    ];
    const { inicio, chamou } = await comecar({ estados });
    await inicio;
    await vi.advanceTimersByTimeAsync(6 * 1500);
    expect(chamou("suporte_estado")).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(9999);
    expect(chamou("suporte_estado")).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(1);
    expect(chamou("suporte_estado")).toHaveLength(7);
  });

  it.each([
    ["expirado", "prazo"],
    ["encerrado", "atendente"],
    ["cancelado", "atendente"],
  ])("status %s ends with %s and stops polling", async (status, motivo) => {
    const { inicio, ev, chamou } = await comecar({ estados: [{ status, resposta: null }] });
    await inicio;
    await vi.advanceTimersByTimeAsync(1500);
    expect(ev.fins).toEqual([motivo]);
    await vi.advanceTimersByTimeAsync(60000);
    expect(chamou("suporte_estado")).toHaveLength(1);
  });

  // The core's own end (its time limit, say) reaches the cloud before the
  // core's news reaches the page: the poll must not take it for the attendant's.
  it.each([
    [{ fase: "livre" }, "livre"],
    [{ fase: "em_andamento" }, "atendente"],
    [new Error("sem resposta"), "atendente"],
  ])("ended in the cloud while the core answers %j: ends with %s", async (situacao, motivo) => {
    const { inicio, ev } = await comecar({
      estados: [{ status: "encerrado", resposta: null }],
      respostas: { suporte_situacao: () => situacao },
    });
    await inicio;
    await vi.advanceTimersByTimeAsync(1500);
    expect(ev.fins).toEqual([motivo]);
  });

  it("a failing poll is ignored and the next one tries again", async () => {
    let n = 0;
    const { inicio, ev, chamou } = await comecar({
      respostas: { suporte_estado: () => (n++ === 0 ? new Error("sem internet") : { status: "aceito", resposta: null }) },
    });
    await inicio;
    await vi.advanceTimersByTimeAsync(3000);
    expect(chamou("suporte_estado")).toHaveLength(2);
    expect(ev.fins).toEqual([]);
  });
});

describe("the user's end", () => {
  it("stops polling and listening, and reports nothing back", async () => {
    const { inicio, ev, avisos, chamou } = await comecar();
    const h = await inicio;
    h.encerrar();
    expect(avisos.ouvindo()).toBe(false);
    avisos.avisar({ evento: "fim", motivo: "atendente" });
    await vi.advanceTimersByTimeAsync(60000);
    expect(chamou("suporte_estado")).toHaveLength(0);
    expect(ev.aoTerminar).not.toHaveBeenCalled();
  });
});
