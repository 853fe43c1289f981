// Stand-ins for what the web view gives the sharing: a capture whose track
// reports what a real one would, and a peer connection whose states the test
// moves by hand. Every message sent on the data channel is kept.
import type { Meios } from "./compartilhamento";

export class TrilhaFalsa extends EventTarget {
  kind = "video";
  parada = false;
  constructor(public label: string, private ajustes: Record<string, unknown>) {
    super();
  }
  getSettings() {
    return this.ajustes;
  }
  stop() {
    this.parada = true;
  }
}

export class CanalFalso {
  readyState: RTCDataChannelState = "connecting";
  enviados: unknown[] = [];
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  constructor(public label: string, public opcoes: RTCDataChannelInit | undefined) {}
  send(texto: string) {
    this.enviados.push(JSON.parse(texto));
  }
  abrir() {
    this.readyState = "open";
    this.onopen?.();
  }
  fechar() {
    this.readyState = "closed";
    this.onclose?.();
  }
  receber(data: unknown) {
    this.onmessage?.({ data });
  }
}

export class ConexaoFalsa extends EventTarget {
  iceGatheringState: RTCIceGatheringState = "gathering";
  connectionState: RTCPeerConnectionState = "new";
  localDescription: { type: string; sdp: string } | null = null;
  remoteDescription: { type: string; sdp: string } | null = null;
  canais: CanalFalso[] = [];
  transceptores: [unknown, RTCRtpTransceiverInit | undefined][] = [];
  respostas: string[] = [];
  recusarResposta = false;
  fechada = false;
  constructor(public configuracao: RTCConfiguration) {
    super();
  }
  createDataChannel(rotulo: string, opcoes?: RTCDataChannelInit) {
    const c = new CanalFalso(rotulo, opcoes);
    this.canais.push(c);
    return c;
  }
  addTransceiver(trilha: unknown, opcoes?: RTCRtpTransceiverInit) {
    this.transceptores.push([trilha, opcoes]);
  }
  async createOffer() {
    return { type: "offer", sdp: "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n" };
  }
  async setLocalDescription(d: { type: string; sdp: string }) {
    this.localDescription = d;
  }
  async setRemoteDescription(d: { type: string; sdp: string }) {
    this.respostas.push(d.sdp);
    if (this.recusarResposta) throw new Error("resposta inválida");
    this.remoteDescription = d;
  }
  close() {
    this.fechada = true;
  }
  juntarCandidatos() {
    this.localDescription = { type: "offer", sdp: `${this.localDescription?.sdp ?? ""}a=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n` };
    this.iceGatheringState = "complete";
    this.dispatchEvent(new Event("icegatheringstatechange"));
  }
  mudarEstado(estado: RTCPeerConnectionState) {
    this.connectionState = estado;
    this.dispatchEvent(new Event("connectionstatechange"));
  }
}

export interface MeiosFalsos extends Meios {
  trilha: TrilhaFalsa;
  conexoes: ConexaoFalsa[];
}

// A capture of a whole monitor by default; `superficie` "window" for a window,
// `semVideo` for a stream without a picture, `recusar` for a closed picker.
export function meiosFalsos(opcoes: { superficie?: string; semVideo?: boolean; recusar?: boolean;
  candidatosProntos?: boolean } = {}): MeiosFalsos {
  const ajustes: Record<string, unknown> = { width: 1920, height: 1080 };
  if (opcoes.superficie !== "") ajustes.displaySurface = opcoes.superficie ?? "monitor";
  const trilha = new TrilhaFalsa("screen:0:0", ajustes);
  const conexoes: ConexaoFalsa[] = [];
  return {
    trilha,
    conexoes,
    capturar: async () => {
      if (opcoes.recusar) throw new DOMException("cancelado", "NotAllowedError");
      const trilhas = opcoes.semVideo ? [] : [trilha];
      return { getVideoTracks: () => trilhas, getTracks: () => trilhas } as unknown as MediaStream;
    },
    conectar: (configuracao) => {
      const c = new ConexaoFalsa(configuracao);
      if (opcoes.candidatosProntos ?? true) c.iceGatheringState = "complete";
      conexoes.push(c);
      return c as unknown as RTCPeerConnection;
    },
  };
}
