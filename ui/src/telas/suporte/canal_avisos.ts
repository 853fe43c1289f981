// The cloud's realtime channel, used only as a doorbell: any news about this
// computer's support makes the interface look again, at most every 3 seconds.
export interface AvisoSuporte {
  url: string;
  canal: string;
}

export const BATIDA = 25000;
export const PRIMEIRA_ESPERA = 5000;
export const MAIOR_ESPERA = 300000;
export const INTERVALO_ACORDAR = 3000;
export const MAIOR_AVISO = 4096;

type Socket = Pick<WebSocket, "send" | "close" | "onopen" | "onmessage" | "onerror" | "onclose">;

// Whether one message on the socket is news for `topico`.
export function eNovidade(dado: unknown, topico: string): boolean {
  if (typeof dado !== "string" || dado.length > MAIOR_AVISO) return false;
  let m: unknown;
  try {
    m = JSON.parse(dado);
  } catch {
    return false;
  }
  if (typeof m !== "object" || m === null || Array.isArray(m)) return false;
  const { topic, event, payload } = m as Record<string, unknown>;
  if (topic !== topico || event !== "broadcast") return false;
  if (typeof payload !== "object" || payload === null) return false;
  const tipo = (payload as Record<string, unknown>).event;
  return tipo === "pedido" || tipo === "mudou";
}

export function CanalAvisosSuporte(
  aviso: AvisoSuporte,
  aoAvisar: () => void,
  abrir: (url: string) => Socket = (url) => new WebSocket(url),
): () => void {
  const topico = `realtime:${aviso.canal}`;
  let ref = 0;
  let espera = PRIMEIRA_ESPERA;
  let jaAbriu = false;
  let parado = false;
  let socket: Socket | null = null;
  let batida: ReturnType<typeof setInterval> | null = null;
  let religar: ReturnType<typeof setTimeout> | null = null;
  let adiado: ReturnType<typeof setTimeout> | null = null;
  let ultimo = Number.NEGATIVE_INFINITY;

  const enviar = (s: Socket, topic: string, event: string, payload: object) => {
    ref += 1;
    try {
      s.send(JSON.stringify({ topic, event, payload, ref: String(ref) }));
    } catch {
      // the close that follows brings the reconnection
    }
  };
  const acordar = () => {
    if (adiado !== null) return;
    const agora = Date.now();
    if (agora - ultimo >= INTERVALO_ACORDAR) {
      ultimo = agora;
      aoAvisar();
      return;
    }
    adiado = setTimeout(() => {
      adiado = null;
      ultimo = Date.now();
      aoAvisar();
    }, ultimo + INTERVALO_ACORDAR - agora);
  };
  const agendarReconexao = () => {
    if (parado) return;
    religar = setTimeout(() => {
      religar = null;
      conectar();
    }, espera);
    espera = Math.min(espera * 2, MAIOR_ESPERA);
  };
  const conectar = () => {
    if (parado) return;
    let s: Socket;
    try {
      s = abrir(aviso.url);
    } catch {
      agendarReconexao();
      return;
    }
    socket = s;
    s.onopen = () => {
      espera = PRIMEIRA_ESPERA;
      enviar(s, topico, "phx_join", {
        config: { broadcast: { ack: false, self: false }, presence: { key: "" }, postgres_changes: [] },
      });
      batida = setInterval(() => enviar(s, "phoenix", "heartbeat", {}), BATIDA);
      // News may have come while the socket was down.
      if (jaAbriu) acordar();
      jaAbriu = true;
    };
    s.onmessage = (e: MessageEvent) => {
      if (eNovidade(e.data, topico)) acordar();
    };
    s.onerror = () => {};
    s.onclose = () => {
      if (batida !== null) clearInterval(batida);
      batida = null;
      socket = null;
      agendarReconexao();
    };
  };

  conectar();
  return () => {
    parado = true;
    if (batida !== null) clearInterval(batida);
    if (religar !== null) clearTimeout(religar);
    if (adiado !== null) clearTimeout(adiado);
    const s = socket;
    socket = null;
    if (s) {
      s.onclose = null;
      s.onmessage = null;
      try {
        s.close();
      } catch {
        // nothing to close
      }
    }
  };
}
