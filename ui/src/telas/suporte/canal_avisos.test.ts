import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CanalAvisosSuporte, eNovidade } from "./canal_avisos";

const aviso = { url: "wss://nuvem.exemplo/realtime/v1/websocket?apikey=k&vsn=1.0.0", canal: "suporte:abc" };
const topico = "realtime:suporte:abc";

class SocketFalso {
  enviados: { topic: string; event: string; payload: unknown; ref: string }[] = [];
  fechado = false;
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;
  send(texto: string) {
    this.enviados.push(JSON.parse(texto));
  }
  close() {
    this.fechado = true;
  }
}

function rodar(falhar = false) {
  const sockets: SocketFalso[] = [];
  const aberturas: number[] = [];
  const avisos: number[] = [];
  const parar = CanalAvisosSuporte(aviso, () => avisos.push(Date.now()), (url) => {
    expect(url).toBe(aviso.url);
    aberturas.push(Date.now());
    if (falhar) throw new Error("sem rede");
    const s = new SocketFalso();
    sockets.push(s);
    return s as unknown as WebSocket;
  });
  return { sockets, aberturas, avisos, parar };
}

const novidade = (evento: string, topic = topico) =>
  JSON.stringify({ topic, event: "broadcast", payload: { event: evento, payload: {} }, ref: null });

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("what counts as news", () => {
  it.each([
    [novidade("pedido"), true],
    [novidade("mudou"), true],
    [novidade("outra"), false],
    [novidade("pedido", "realtime:suporte:outro"), false],
    [JSON.stringify({ topic: topico, event: "phx_reply", payload: { status: "ok" }, ref: "1" }), false],
    [JSON.stringify({ topic: topico, event: "broadcast", payload: null }), false],
    [JSON.stringify([topico, "broadcast"]), false],
    ["não é json", false],
    [novidade("pedido").replace("}", `,"x":"${"a".repeat(4096)}"}`), false],
    [new ArrayBuffer(4), false],
  ])("%#", (dado, e) => {
    expect(eNovidade(dado, topico)).toBe(e);
  });
});

describe("the realtime wake-up", () => {
  it("joins on open and beats every 25 s, counting refs across reconnections", async () => {
    const { sockets, parar } = rodar();
    const s = sockets[0];
    s.onopen!();
    expect(s.enviados).toEqual([{
      topic: topico, event: "phx_join", ref: "1",
      payload: { config: { broadcast: { ack: false, self: false }, presence: { key: "" }, postgres_changes: [] } },
    }]);
    await vi.advanceTimersByTimeAsync(50000);
    expect(s.enviados.slice(1)).toEqual([
      { topic: "phoenix", event: "heartbeat", payload: {}, ref: "2" },
      { topic: "phoenix", event: "heartbeat", payload: {}, ref: "3" },
    ]);
    s.onclose!();
    await vi.advanceTimersByTimeAsync(25000);
    expect(s.enviados).toHaveLength(3);
    expect(sockets).toHaveLength(2);
    sockets[1].onopen!();
    expect(sockets[1].enviados[0].ref).toBe("4");
    parar();
  });

  it("five news in one second wake once at once and once 3 s later; replies wake nobody", async () => {
    const { sockets, avisos } = rodar();
    const s = sockets[0];
    s.onopen!();
    expect(avisos).toEqual([]);
    vi.setSystemTime(10000);
    s.onmessage!({ data: JSON.stringify({ topic: topico, event: "phx_reply", payload: {}, ref: "1" }) });
    for (let i = 0; i < 5; i++) {
      s.onmessage!({ data: novidade(i % 2 ? "mudou" : "pedido") });
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(avisos).toEqual([10000]);
    await vi.advanceTimersByTimeAsync(3000);
    expect(avisos).toEqual([10000, 13000]);
    await vi.advanceTimersByTimeAsync(10000);
    s.onmessage!({ data: novidade("pedido") });
    expect(avisos).toEqual([10000, 13000, 24000]);
  });

  it("retries a failing socket after 5, 10, 20, 40, 80, 160 and then every 300 s", async () => {
    const { aberturas, parar } = rodar(true);
    await vi.advanceTimersByTimeAsync(4999);
    expect(aberturas).toEqual([0]);
    await vi.advanceTimersByTimeAsync(1215 * 1000 - 4999);
    const passos = aberturas.slice(1).map((t, i) => (t - aberturas[i]) / 1000);
    expect(passos).toEqual([5, 10, 20, 40, 80, 160, 300, 300, 300]);
    parar();
    await vi.advanceTimersByTimeAsync(3600 * 1000);
    expect(aberturas).toHaveLength(10);
  });

  it("a reopened socket starts the delay over and wakes once for what it may have missed", async () => {
    const { sockets, avisos, aberturas } = rodar();
    sockets[0].onopen!();
    sockets[0].onclose!();
    await vi.advanceTimersByTimeAsync(5000);
    sockets[1].onclose!();
    await vi.advanceTimersByTimeAsync(10000);
    sockets[2].onopen!();
    expect(avisos).toEqual([15000]);
    sockets[2].onclose!();
    await vi.advanceTimersByTimeAsync(5000);
    expect(aberturas).toEqual([0, 5000, 15000, 20000]);
  });

  it("stopping closes the socket quietly and cancels the beat and a postponed wake-up", async () => {
    const { sockets, avisos, aberturas, parar } = rodar();
    const s = sockets[0];
    s.onopen!();
    s.onmessage!({ data: novidade("pedido") });
    s.onmessage!({ data: novidade("pedido") });
    parar();
    expect(s.fechado).toBe(true);
    expect([s.onclose, s.onmessage]).toEqual([null, null]);
    await vi.advanceTimersByTimeAsync(600000);
    expect(avisos).toHaveLength(1);
    expect(s.enviados).toHaveLength(1);
    expect(aberturas).toHaveLength(1);
  });
});
