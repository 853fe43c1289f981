// Sharing one screen with the attendant. The program itself sends the
// picture (the web view has no peer connection): the page lists the monitors,
// lets the user pick one, reports it with `suporte_captura` and asks the core
// to share it; the core hands the offer to the cloud, passes the attendant's
// answer in when `suporte_estado` brings it, injects the attendant's input
// and tells the page of the rest through the event "suporte-compartilhamento".
import { apiSuporte } from "../../shell/api";
import { ouvir } from "../../shell/ponte";

export type MotivoFim = "atendente" | "captura" | "conexao" | "prazo";
// How a sharing ended as the page tells it: a cause the core or the cloud
// gave, or "livre" when the core had already ended the session itself.
export type FimDoCompartilhamento = MotivoFim | "livre";

export interface EventosCompartilhamento {
  aoConectar(): void;
  aoPedirControle(): void;
  aoSoltarControle(): void;
  aoTerminar(motivo: FimDoCompartilhamento): void;
}

export interface Compartilhamento {
  controlavel: boolean;
  avisarControle(concedido: boolean): void;
  conferir(): void;
  encerrar(): void;
}

// A monitor of this computer, as `suporte_monitores` lists it (the primary first).
export interface MonitorTela {
  indice: number;
  nome: string;
  x: number;
  y: number;
  largura: number;
  altura: number;
  principal: boolean;
}

// Shows the monitors and answers the one the user chose, or null.
export type EscolherTela = (monitores: MonitorTela[]) => Promise<MonitorTela | null>;

// The user closed the picker or gave no screen.
export class TelaNaoEscolhida extends Error {
  constructor() {
    super("Nenhuma tela escolhida.");
  }
}

export const EVENTO_COMPARTILHAMENTO = "suporte-compartilhamento";
export const PAUSA_SEM_RESPOSTA = 1500;
export const PAUSA_COM_RESPOSTA = 10000;

// What the core tells of the sharing.
export interface AvisoCompartilhamento {
  evento: "conectado" | "pedir_controle" | "soltar_controle" | "fim";
  motivo?: MotivoFim;
}

export type Ouvir = (ouvinte: (aviso: AvisoCompartilhamento) => void) => () => void;

// The core's events for the sharing, through the program's channel.
export const OUVIR_DO_PROGRAMA: Ouvir = (ouvinte) =>
  ouvir(EVENTO_COMPARTILHAMENTO, (carga) => ouvinte(carga as AvisoCompartilhamento));

interface EstadoDoAtendente {
  status?: string;
  resposta?: string | null;
}

const MOTIVOS = new Set<MotivoFim>(["atendente", "captura", "conexao", "prazo"]);

export async function CompartilhamentoTela(
  _iceServers: unknown[],
  eventos: EventosCompartilhamento,
  escolher: EscolherTela,
  ouvir: Ouvir = OUVIR_DO_PROGRAMA,
): Promise<Compartilhamento> {
  // Refused at once without an X11 session; the sentence says what to do.
  const monitores = (await apiSuporte.monitores()) as MonitorTela[];
  if (!Array.isArray(monitores) || monitores.length === 0) throw new TelaNaoEscolhida();
  const escolhido = await escolher(monitores);
  if (!escolhido) throw new TelaNaoEscolhida();
  const { controlavel } = (await apiSuporte.captura({
    superficie: "monitor", rotulo: `screen:${escolhido.indice}:0`, largura: escolhido.largura, altura: escolhido.altura,
  })) as { controlavel?: boolean };
  // Only whole monitors are offered, so a monitor not found is one that went away meanwhile.
  if (controlavel !== true) throw new TelaNaoEscolhida();

  let terminou = false;
  let peloUsuario = false;
  let proxima: ReturnType<typeof setTimeout> | null = null;
  let respostaTomada = false;
  let consultando = false;

  const desmontar = () => {
    terminou = true;
    if (proxima !== null) clearTimeout(proxima);
    proxima = null;
    pararDeOuvir();
  };
  const terminarDeFora = (motivo: FimDoCompartilhamento) => {
    if (terminou || peloUsuario) return;
    desmontar();
    eventos.aoTerminar(motivo);
  };
  // Listening before the sharing starts, so no news is missed.
  const pararDeOuvir = ouvir((aviso) => {
    if (terminou || peloUsuario || typeof aviso !== "object" || aviso === null) return;
    switch (aviso.evento) {
      case "conectado":
        eventos.aoConectar();
        break;
      case "pedir_controle":
        eventos.aoPedirControle();
        break;
      case "soltar_controle":
        eventos.aoSoltarControle();
        break;
      case "fim":
        terminarDeFora(aviso.motivo && MOTIVOS.has(aviso.motivo) ? aviso.motivo : "conexao");
        break;
      default:
        break;
    }
  });
  try {
    await apiSuporte.compartilhar();
  } catch (falha) {
    desmontar();
    throw falha;
  }

  // One look at the session in the cloud: the core passes the answer to the
  // sharing itself; the same calls keep the core's contact with the session alive.
  const consultarEstado = async () => {
    if (terminou || consultando) return;
    consultando = true;
    try {
      const r = (await apiSuporte.estado()) as EstadoDoAtendente;
      if (terminou) return;
      if (r.status === "em_andamento") {
        if (r.resposta) respostaTomada = true;
      } else if (r.status === "expirado") {
        terminarDeFora("prazo");
      } else if (r.status !== "aceito") {
        // Ended in the cloud. A core already free ended it itself (its time
        // limit, the banner window, the emergency key), and its news may
        // still be on its way: that end is the one the user is told of, not
        // the attendant's.
        const livre = await apiSuporte.situacao().then((s) => (s as { fase?: unknown } | null)?.fase === "livre", () => false);
        if (terminou) return;
        terminarDeFora(livre ? "livre" : "atendente");
      }
    } catch {
      // the next poll tries again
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
    controlavel: true,
    avisarControle: (concedido) => {
      if (!terminou) apiSuporte.avisarControle(concedido).catch(() => {});
    },
    conferir: () => void consultarEstado(),
    // The core stops the picture when the controller ends the session
    // (`suporte_encerrar`), and tells the attendant a moment later.
    encerrar: () => {
      if (terminou || peloUsuario) return;
      peloUsuario = true;
      desmontar();
    },
  };
}
