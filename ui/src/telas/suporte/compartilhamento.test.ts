import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { simularPonte } from "../ponte_de_teste";
import {
  CompartilhamentoTela, TelaNaoEscolhida, classificarMensagem, esperarCandidatos, type MotivoFim,
} from "./compartilhamento";
import { ConexaoFalsa, meiosFalsos } from "./meios_de_teste";

const respostaSdp = "v=0\r\no=atendente 2 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";

function eventos() {
  const fins: MotivoFim[] = [];
  return {
    fins,
    aoConectar: vi.fn(),
    aoPedirControle: vi.fn(),
    aoSoltarControle: vi.fn(),
    aoTerminar: vi.fn((m: MotivoFim) => fins.push(m)),
  };
}

// Starts a sharing whose `suporte_estado` answers come from `estados` in turn
// (the last one repeats); an Error is thrown as the command's sentence.
async function comecar(estados: unknown[] = [{ status: "aceito", resposta: null }],
  opcoes: Parameters<typeof meiosFalsos>[0] = {}, respostas: Record<string, (a: any) => unknown> = {}) {
  let n = 0;
  const chamadas = simularPonte({
    suporte_captura: (a) => ({ controlavel: a.captura.superficie === "monitor" }),
    suporte_oferta: () => null,
    suporte_estado: () => estados[Math.min(n++, estados.length - 1)],
    suporte_entrada: () => null,
    ...respostas,
  });
  const meios = meiosFalsos(opcoes);
  const ev = eventos();
  const h = await CompartilhamentoTela([{ urls: ["stun:127.0.0.1:3478"] }], ev, meios);
  const conexao = meios.conexoes[0];
  const canal = conexao.canais[0];
  const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);
  return { h, ev, meios, conexao, canal, chamou, chamadas };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__BALCORA__;
});

describe("classifying a data-channel message", () => {
  it.each([
    ['{"t":"mouse","a":"mover","x":0.5,"y":0.5}', "entrada"],
    ['{"t":"mouse"}', "entrada"],
    ['{"t":"tecla","a":"apertar","code":"KeyA"}', "entrada"],
    ['{"t":"roda","x":0,"y":0,"dy":120}', "entrada"],
    ['{"t":"pedir_controle"}', "pedir_controle"],
    ['{"t":"soltar_controle"}', "soltar_controle"],
    ['{"t":"fim"}', "fim"],
    ['{"t":"fim","x":1}', null],
    ['{"t":"pedir_controle","motivo":"x"}', null],
    ['[{"t":"fim"}]', null],
    ["null", null],
    ["12", null],
    ['"fim"', null],
    ["{não é json", null],
    ['{"t":"desenhar"}', null],
    ['{"t":5}', null],
    [`{"t":"mouse","z":"${"a".repeat(600)}"}`, null],
    [`{"t":"mouse","z":"${"é".repeat(247)}"}`, null],
    [`{"t":"mouse","z":"${"a".repeat(492)}"}`, "entrada"],
    [new ArrayBuffer(8), null],
  ])("%s → %s", (dado, classe) => {
    expect(classificarMensagem(dado)).toBe(classe);
  });
});

describe("waiting for the candidates", () => {
  it("does not wait when the gathering is complete, waits for it, and gives up after ten seconds", async () => {
    const feito = vi.fn();
    const pronta = new ConexaoFalsa({});
    pronta.iceGatheringState = "complete";
    await esperarCandidatos(pronta as unknown as RTCPeerConnection);

    const juntando = new ConexaoFalsa({});
    esperarCandidatos(juntando as unknown as RTCPeerConnection).then(feito);
    await vi.advanceTimersByTimeAsync(4000);
    expect(feito).not.toHaveBeenCalled();
    juntando.juntarCandidatos();
    await vi.advanceTimersByTimeAsync(0);
    expect(feito).toHaveBeenCalledTimes(1);

    const parada = new ConexaoFalsa({});
    const desistiu = vi.fn();
    esperarCandidatos(parada as unknown as RTCPeerConnection).then(desistiu);
    await vi.advanceTimersByTimeAsync(9999);
    expect(desistiu).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(desistiu).toHaveBeenCalledTimes(1);
  });
});

describe("starting a sharing", () => {
  it.each([
    ["the picker closed", { recusar: true }],
    ["a capture without a picture", { semVideo: true }],
  ])("%s fails with TelaNaoEscolhida before any command", async (_, opcoes) => {
    const chamadas = simularPonte({});
    const meios = meiosFalsos(opcoes);
    await expect(CompartilhamentoTela([], eventos(), meios)).rejects.toBeInstanceOf(TelaNaoEscolhida);
    expect(chamadas).toEqual([]);
  });

  it.each([
    ["monitor", true],
    ["window", false],
    ["", false],
  ])("reports a %s capture, opens pm-suporte and greets the attendant (controlável %s)", async (superficie, controlavel) => {
    const { h, ev, conexao, canal, chamou, meios } = await comecar(undefined, { superficie });
    expect(chamou("suporte_captura")).toEqual([
      { captura: { superficie, rotulo: "screen:0:0", largura: 1920, altura: 1080 } },
    ]);
    expect(h.controlavel).toBe(controlavel);
    expect(conexao.configuracao).toEqual({ iceServers: [{ urls: ["stun:127.0.0.1:3478"] }] });
    expect([canal.label, canal.opcoes]).toEqual(["pm-suporte", { ordered: true }]);
    expect(conexao.transceptores).toHaveLength(1);
    expect(conexao.transceptores[0][0]).toBe(meios.trilha);
    expect(conexao.transceptores[0][1]?.direction).toBe("sendonly");
    expect(chamou("suporte_oferta")).toEqual([{ sdp: conexao.localDescription!.sdp }]);
    expect(ev.aoConectar).not.toHaveBeenCalled();
    canal.abrir();
    expect(canal.enviados).toEqual([{ t: "ola", largura: 1920, altura: 1080, controlavel }]);
    expect(ev.aoConectar).toHaveBeenCalledTimes(1);
  });

  it("hands over one offer with the candidates gathered, without trickling them", async () => {
    const chamadas = simularPonte({ suporte_captura: () => ({ controlavel: true }), suporte_oferta: () => null });
    const meios = meiosFalsos({ candidatosProntos: false });
    const inicio = CompartilhamentoTela([], eventos(), meios);
    await vi.advanceTimersByTimeAsync(2000);
    expect(chamadas.map(([c]) => c)).toEqual(["suporte_captura"]);
    meios.conexoes[0].juntarCandidatos();
    await inicio;
    const ofertas = chamadas.filter(([c]) => c === "suporte_oferta");
    expect(ofertas).toHaveLength(1);
    expect(ofertas[0][1].sdp).toMatch(/^v=0\r\n[^]*a=candidate:/);
  });

  it.each([
    ["suporte_captura", "Não há atendimento de suporte em andamento."],
    ["suporte_oferta", "Não foi possível preparar o compartilhamento da tela. Tente de novo."],
  ])("a refusal of %s is the start's failure; the capture stops and the connection closes", async (comando, frase) => {
    simularPonte({ suporte_captura: () => ({ controlavel: true }), suporte_oferta: () => null,
      [comando]: () => new Error(frase) });
    const meios = meiosFalsos();
    await expect(CompartilhamentoTela([], eventos(), meios)).rejects.toBe(frase);
    expect(meios.trilha.parada).toBe(true);
    expect(meios.conexoes[0].fechada).toBe(false);
    await vi.advanceTimersByTimeAsync(250);
    expect(meios.conexoes[0].fechada).toBe(true);
  });
});

describe("polling the session", () => {
  it("polls every 1.5 s until the answer, applies it once, then every 10 s", async () => {
    const aceito = { status: "aceito", resposta: null };
    const andamento = { status: "em_andamento", resposta: respostaSdp };
    const { conexao, chamou } = await comecar([aceito, aceito, aceito, aceito, aceito, andamento,
      { status: "em_andamento", resposta: "v=0\r\noutra resposta qualquer que não vale mais nada aqui\r\n" }]);
    await vi.advanceTimersByTimeAsync(1499);
    expect(chamou("suporte_estado")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(chamou("suporte_estado")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1500 * 5);
    expect(chamou("suporte_estado")).toHaveLength(6);
    expect(conexao.respostas).toEqual([respostaSdp]);
    await vi.advanceTimersByTimeAsync(9999);
    expect(chamou("suporte_estado")).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(1);
    expect(chamou("suporte_estado")).toHaveLength(7);
    await vi.advanceTimersByTimeAsync(10000);
    expect(chamou("suporte_estado")).toHaveLength(8);
    expect(conexao.respostas).toEqual([respostaSdp]);
  });

  it.each([
    ["expirado", "prazo"],
    ["encerrado", "atendente"],
    ["cancelado", "atendente"],
    ["recusado", "atendente"],
    ["pedido", "atendente"],
  ])("status %s ends the sharing with %s", async (status, motivo) => {
    const { ev, meios, chamou } = await comecar([{ status, resposta: null }]);
    await vi.advanceTimersByTimeAsync(1500);
    expect(ev.fins).toEqual([motivo]);
    expect(meios.trilha.parada).toBe(true);
    await vi.advanceTimersByTimeAsync(60000);
    expect(chamou("suporte_estado")).toHaveLength(1);
    expect(ev.aoTerminar).toHaveBeenCalledTimes(1);
  });

  it("ignores a failing poll before the answer; an answer the connection rejects ends with conexao", async () => {
    const { ev, conexao, chamou } = await comecar([new Error("Sem conexão com a Pellmar. Confira a internet e tente de novo."),
      { status: "em_andamento", resposta: respostaSdp }]);
    conexao.recusarResposta = true;
    await vi.advanceTimersByTimeAsync(1500);
    expect(ev.fins).toEqual([]);
    await vi.advanceTimersByTimeAsync(1500);
    expect(chamou("suporte_estado")).toHaveLength(2);
    expect(ev.fins).toEqual(["conexao"]);
  });

  it("ignores a failing poll after the answer was applied", async () => {
    const { ev, chamou } = await comecar([{ status: "em_andamento", resposta: respostaSdp }, new Error("Sem conexão.")]);
    await vi.advanceTimersByTimeAsync(1500 + 10000 + 10000);
    expect(chamou("suporte_estado")).toHaveLength(3);
    expect(ev.fins).toEqual([]);
  });

  it("conferir polls at once, and never while another poll runs", async () => {
    let soltar: (v: unknown) => void = () => {};
    const { h, chamou } = await comecar(undefined, {}, {
      suporte_estado: () => new Promise((r) => { soltar = r; }),
    });
    h.conferir();
    h.conferir();
    await vi.advanceTimersByTimeAsync(0);
    expect(chamou("suporte_estado")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1500);
    expect(chamou("suporte_estado")).toHaveLength(1);
    soltar({ status: "aceito", resposta: null });
    await vi.advanceTimersByTimeAsync(0);
    h.conferir();
    await vi.advanceTimersByTimeAsync(0);
    expect(chamou("suporte_estado")).toHaveLength(2);
  });
});

describe("while the sharing runs", () => {
  it("passes input events on unchanged and calls the owner for control and for the end", async () => {
    const { ev, canal, chamou } = await comecar();
    canal.abrir();
    const mover = '{"t":"mouse","a":"mover","x":0.25,"y":0.75}';
    canal.receber(mover);
    canal.receber('{"t":"mouse"}');
    canal.receber('{"t":"pedir_controle"}');
    canal.receber('{"t":"soltar_controle"}');
    canal.receber('{"t":"fim","x":1}');
    await vi.advanceTimersByTimeAsync(0);
    expect(chamou("suporte_entrada")).toEqual([{ mensagem: mover }, { mensagem: '{"t":"mouse"}' }]);
    expect([ev.aoPedirControle.mock.calls.length, ev.aoSoltarControle.mock.calls.length]).toEqual([1, 1]);
    expect(ev.fins).toEqual([]);
    canal.receber('{"t":"fim"}');
    expect(ev.fins).toEqual(["atendente"]);
    canal.receber('{"t":"pedir_controle"}');
    canal.fechar();
    expect(ev.aoPedirControle).toHaveBeenCalledTimes(1);
    expect(ev.fins).toEqual(["atendente"]);
  });

  it.each([
    ["the channel closing", "atendente"],
    ["the capture stopped in the web view", "captura"],
    ["the connection failing", "conexao"],
  ])("%s ends with %s", async (causa, motivo) => {
    const { ev, canal, conexao, meios } = await comecar();
    if (motivo === "atendente") canal.fechar();
    if (motivo === "captura") meios.trilha.dispatchEvent(new Event("ended"));
    if (motivo === "conexao") conexao.mudarEstado("failed");
    expect(ev.fins).toEqual([motivo]);
    await vi.advanceTimersByTimeAsync(250);
    expect(conexao.fechada).toBe(true);
  });

  it("forgives a disconnection that comes back within 12 s, and ends one that lasts 12 s", async () => {
    const { ev, conexao } = await comecar();
    conexao.mudarEstado("disconnected");
    await vi.advanceTimersByTimeAsync(11000);
    conexao.mudarEstado("connected");
    await vi.advanceTimersByTimeAsync(20000);
    expect(ev.fins).toEqual([]);
    conexao.mudarEstado("disconnected");
    await vi.advanceTimersByTimeAsync(11999);
    expect(ev.fins).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(ev.fins).toEqual(["conexao"]);
  });

  it("tells the attendant about control only while the channel is open and the sharing lasts", async () => {
    const { h, canal } = await comecar();
    h.avisarControle(true);
    canal.abrir();
    h.avisarControle(true);
    h.avisarControle(false);
    canal.fechar();
    h.avisarControle(true);
    expect(canal.enviados.slice(1)).toEqual([{ t: "controle", concedido: true }, { t: "controle", concedido: false }]);
  });

  it("the user's end stops the picture at once, says fim 1.5 s later, closes 250 ms after and calls nothing", async () => {
    const { h, ev, canal, conexao, meios, chamou } = await comecar();
    canal.abrir();
    h.encerrar();
    h.encerrar();
    expect(meios.trilha.parada).toBe(true);
    await vi.advanceTimersByTimeAsync(1499);
    expect(canal.enviados).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(canal.enviados.slice(1)).toEqual([{ t: "fim" }]);
    expect(conexao.fechada).toBe(false);
    await vi.advanceTimersByTimeAsync(250);
    expect(conexao.fechada).toBe(true);
    canal.fechar();
    conexao.mudarEstado("failed");
    await vi.advanceTimersByTimeAsync(60000);
    expect(ev.aoTerminar).not.toHaveBeenCalled();
    expect(chamou("suporte_estado")).toHaveLength(1);
  });
});

describe("the capture asked for at the click", () => {
  it("is what the sharing takes, and a dropped one stops its picture", async () => {
    const { anteciparCaptura, descartarCaptura, MEIOS_DO_NAVEGADOR } = await import("./compartilhamento");
    const meios = meiosFalsos();
    const pedidos: unknown[] = [];
    vi.stubGlobal("navigator", { mediaDevices: { getDisplayMedia: (c: unknown) => {
      pedidos.push(c);
      return meios.capturar();
    } } });
    anteciparCaptura();
    expect(pedidos).toEqual([{ video: { frameRate: 15, cursor: "always" }, audio: false }]);
    expect((await MEIOS_DO_NAVEGADOR.capturar()).getVideoTracks()[0]).toBe(meios.trilha);
    expect(pedidos).toHaveLength(1);
    await MEIOS_DO_NAVEGADOR.capturar();
    expect(pedidos).toHaveLength(2);
    anteciparCaptura();
    descartarCaptura();
    await vi.advanceTimersByTimeAsync(0);
    expect(meios.trilha.parada).toBe(true);
    descartarCaptura();
    vi.unstubAllGlobals();
  });
});
