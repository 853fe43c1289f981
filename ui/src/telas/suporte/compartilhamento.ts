// Sharing one screen with the attendant: the picture goes straight to the
// attendant's console over a peer connection, and the core only carries the
// one offer, the one answer and the attendant's input events.
import { apiSuporte } from "../../shell/api";

export type MotivoFim = "atendente" | "captura" | "conexao" | "prazo";

export interface EventosCompartilhamento {
  aoConectar(): void;
  aoPedirControle(): void;
  aoSoltarControle(): void;
  aoTerminar(motivo: MotivoFim): void;
}

export interface Compartilhamento {
  controlavel: boolean;
  avisarControle(concedido: boolean): void;
  conferir(): void;
  encerrar(): void;
}

// The user closed the picker, refused the capture, or gave no picture.
export class TelaNaoEscolhida extends Error {
  constructor() {
    super("Nenhuma tela escolhida.");
  }
}

export const QUADROS_POR_SEGUNDO = 15;
export const PAUSA_SEM_RESPOSTA = 1500;
export const PAUSA_COM_RESPOSTA = 10000;
export const ESPERA_CANDIDATOS = 10000;
export const GRACA_DESCONECTADO = 12000;
export const PAUSA_ANTES_DO_FIM = 1500;
export const PAUSA_ANTES_DE_FECHAR = 250;
export const MAIOR_MENSAGEM = 512;

// What the web view gives: the capture and the peer connection. Tests hand
// in their own (a canvas stream that reports a monitor, a scripted peer).
export interface Meios {
  capturar(): Promise<MediaStream>;
  conectar(configuracao: RTCConfiguration): RTCPeerConnection;
}

// The only place that asks the web view for the picture: video only, the
// pointer always drawn, 15 frames a second; the web view shows its picker.
export function capturarTela(): Promise<MediaStream> {
  const video = { frameRate: QUADROS_POR_SEGUNDO, cursor: "always" } as MediaTrackConstraints;
  return navigator.mediaDevices.getDisplayMedia({ video, audio: false });
}

// WebKitGTK opens the picker only within about a second of the user's click,
// and accepting asks the cloud first: the picker is therefore asked for at
// the click, and the sharing takes that capture when it starts.
let antecipada: Promise<MediaStream> | null = null;

export function anteciparCaptura(): void {
  antecipada = capturarTela();
  antecipada.catch(() => {});
}

// An acceptance that failed before the sharing started drops the capture.
export function descartarCaptura(): void {
  const p = antecipada;
  antecipada = null;
  p?.then((fluxo) => fluxo.getTracks().forEach((t) => t.stop()), () => {});
}

export const MEIOS_DO_NAVEGADOR: Meios = {
  capturar: () => {
    const p = antecipada ?? capturarTela();
    antecipada = null;
    return p;
  },
  conectar: (configuracao) => new RTCPeerConnection(configuracao),
};

export type Classe = "entrada" | "pedir_controle" | "soltar_controle" | "fim" | null;

const ENTRADAS = new Set(["mouse", "roda", "tecla"]);
const SOZINHAS = new Set(["pedir_controle", "soltar_controle", "fim"]);

// What one data-channel message asks for; null when it is to be ignored.
// Input events go on unchecked: the core reads and checks them itself.
export function classificarMensagem(dado: unknown): Classe {
  if (typeof dado !== "string") return null;
  if (new TextEncoder().encode(dado).length > MAIOR_MENSAGEM) return null;
  let valor: unknown;
  try {
    valor = JSON.parse(dado);
  } catch {
    return null;
  }
  if (typeof valor !== "object" || valor === null || Array.isArray(valor)) return null;
  const t = (valor as Record<string, unknown>).t;
  if (typeof t !== "string") return null;
  if (ENTRADAS.has(t)) return "entrada";
  if (SOZINHAS.has(t) && Object.keys(valor).length === 1) return t as Classe;
  return null;
}

// Every candidate travels inside the one offer: wait for the gathering to
// finish, at most ten seconds.
export function esperarCandidatos(conexao: RTCPeerConnection, limite = ESPERA_CANDIDATOS): Promise<void> {
  if (conexao.iceGatheringState === "complete") return Promise.resolve();
  return new Promise((resolver) => {
    const fim = () => {
      clearTimeout(prazo);
      conexao.removeEventListener("icegatheringstatechange", mudou);
      resolver();
    };
    const mudou = () => {
      if (conexao.iceGatheringState === "complete") fim();
    };
    const prazo = setTimeout(fim, limite);
    conexao.addEventListener("icegatheringstatechange", mudou);
  });
}

const tamanho = (v: number | undefined) => (typeof v === "number" && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);

interface EstadoDoAtendente {
  status?: string;
  resposta?: string | null;
}

export async function CompartilhamentoTela(
  iceServers: unknown[],
  eventos: EventosCompartilhamento,
  meios: Meios = MEIOS_DO_NAVEGADOR,
): Promise<Compartilhamento> {
  let fluxo: MediaStream;
  try {
    fluxo = await meios.capturar();
  } catch {
    throw new TelaNaoEscolhida();
  }
  const trilha = fluxo.getVideoTracks()[0];
  const conexao = meios.conectar({ iceServers: iceServers as RTCIceServer[] });

  let terminou = false;
  let peloUsuario = false;
  let canal: RTCDataChannel | null = null;
  let proxima: ReturnType<typeof setTimeout> | null = null;
  let graca: ReturnType<typeof setTimeout> | null = null;
  let respostaTomada = false;
  let consultando = false;

  const pararTrilhas = () => fluxo.getTracks().forEach((t) => t.stop());
  const desmontar = () => {
    terminou = true;
    if (proxima !== null) clearTimeout(proxima);
    if (graca !== null) clearTimeout(graca);
    proxima = graca = null;
    pararTrilhas();
    setTimeout(() => {
      try {
        conexao.close();
      } catch {
        // already closed
      }
    }, PAUSA_ANTES_DE_FECHAR);
  };
  const enviar = (mensagem: object) => {
    try {
      if (canal?.readyState === "open") canal.send(JSON.stringify(mensagem));
    } catch {
      // the attendant is gone; the end follows from the channel itself
    }
  };
  const terminarDeFora = (motivo: MotivoFim) => {
    if (terminou || peloUsuario) return;
    desmontar();
    eventos.aoTerminar(motivo);
  };

  if (!trilha) {
    desmontar();
    throw new TelaNaoEscolhida();
  }
  let controlavel = false;
  try {
    const ajustes = trilha.getSettings() as MediaTrackSettings & { displaySurface?: string };
    const largura = tamanho(ajustes.width);
    const altura = tamanho(ajustes.height);
    const resposta = (await apiSuporte.captura({
      superficie: ajustes.displaySurface ?? "", rotulo: trilha.label, largura, altura,
    })) as { controlavel?: boolean };
    controlavel = resposta?.controlavel === true;
    canal = conexao.createDataChannel("pm-suporte", { ordered: true });
    conexao.addTransceiver(trilha, { direction: "sendonly", streams: [fluxo] });
    canal.onopen = () => {
      if (terminou || peloUsuario) return;
      enviar({ t: "ola", largura, altura, controlavel });
      eventos.aoConectar();
    };
    await conexao.setLocalDescription(await conexao.createOffer());
    await esperarCandidatos(conexao);
    await apiSuporte.oferta(conexao.localDescription?.sdp ?? "");
  } catch (falha) {
    if (!terminou) desmontar();
    throw falha;
  }

  canal.onmessage = (evento: MessageEvent) => {
    if (terminou) return;
    switch (classificarMensagem(evento.data)) {
      case "entrada":
        apiSuporte.entrada(evento.data).catch(() => {});
        break;
      case "pedir_controle":
        eventos.aoPedirControle();
        break;
      case "soltar_controle":
        eventos.aoSoltarControle();
        break;
      case "fim":
        terminarDeFora("atendente");
        break;
      default:
        break;
    }
  };
  canal.onclose = () => terminarDeFora("atendente");
  trilha.addEventListener("ended", () => terminarDeFora("captura"));
  conexao.addEventListener("connectionstatechange", () => {
    if (graca !== null) clearTimeout(graca);
    graca = null;
    if (terminou) return;
    if (conexao.connectionState === "failed") terminarDeFora("conexao");
    else if (conexao.connectionState === "disconnected") {
      graca = setTimeout(() => terminarDeFora("conexao"), GRACA_DESCONECTADO);
    }
  });

  // One look at the session in the cloud; the same calls keep the core's
  // contact with the session alive.
  const consultarEstado = async () => {
    if (terminou || consultando) return;
    consultando = true;
    try {
      const r = (await apiSuporte.estado()) as EstadoDoAtendente;
      if (terminou) return;
      if (r.status === "em_andamento") {
        if (!respostaTomada && r.resposta) {
          respostaTomada = true;
          await conexao.setRemoteDescription({ type: "answer", sdp: r.resposta });
        }
      } else if (r.status !== "aceito") {
        terminarDeFora(r.status === "expirado" ? "prazo" : "atendente");
      }
    } catch {
      if (!terminou && respostaTomada && !conexao.remoteDescription) terminarDeFora("conexao");
    } finally {
      consultando = false;
    }
  };
  const agendar = () => {
    if (terminou) return;
    proxima = setTimeout(() => {
      proxima = null;
      void consultarEstado().finally(agendar);
    }, respostaTomada ? PAUSA_COM_RESPOSTA : PAUSA_SEM_RESPOSTA);
  };
  agendar();

  return {
    controlavel,
    avisarControle: (concedido) => {
      if (!terminou) enviar({ t: "controle", concedido });
    },
    conferir: () => void consultarEstado(),
    encerrar: () => {
      if (terminou || peloUsuario) return;
      peloUsuario = true;
      pararTrilhas();
      setTimeout(() => {
        enviar({ t: "fim" });
        desmontar();
      }, PAUSA_ANTES_DO_FIM);
    },
  };
}
