// The remote-support controller around the main window's interface: it looks
// for requests, asks the user, starts and ends the sharing, asks about the
// mouse and keyboard, and shows the red strip and the notices.
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { apiSuporte } from "../../shell/api";
import { textoDoErro } from "../../shell/erros";
import { canal, ouvir } from "../../shell/ponte";
import { CanalAvisosSuporte, type AvisoSuporte } from "./canal_avisos";
import {
  CompartilhamentoTela, TelaNaoEscolhida, type Compartilhamento, type EscolherTela, type EventosCompartilhamento,
  type MonitorTela, type MotivoFim,
} from "./compartilhamento";
import {
  BarraSuporte, DialogoAvisoSuporte, DialogoControleSuporte, DialogoEscolherTela, DialogoPedidoSuporte,
} from "./dialogos";

export interface PedidoSuporte {
  id: string;
  atendente: string;
  expiraEm: string | null;
}

export interface RespostaPendente {
  disponivel: boolean;
  motivo: string | null;
  pedido: PedidoSuporte | null;
  aviso: AvisoSuporte | null;
}

export interface SituacaoSuporte {
  fase: "livre" | "aceito" | "em_andamento";
  id: string | null;
  atendente: string | null;
  controle: boolean;
  controlavel: boolean;
  segundos: number;
  teclaEmergencia: boolean;
}

export type EstadoSuporte =
  | { tipo: "parado" }
  | { tipo: "pedido"; pedido: PedidoSuporte }
  | { tipo: "conectando"; atendente: string }
  | { tipo: "andamento"; atendente: string; inicio: number; controle: boolean; controlavel: boolean;
    pedindoControle: boolean };

export type Iniciar = (iceServers: unknown[], eventos: EventosCompartilhamento, escolher: EscolherTela)
  => Promise<Compartilhamento>;

export const AVISOS_DO_FIM: Record<MotivoFim, string> = {
  atendente: "O atendente encerrou o atendimento. Ninguém mais está vendo a sua tela.",
  captura: "Você parou de compartilhar a tela. O atendimento foi encerrado.",
  conexao: "A ligação com o atendente caiu. O atendimento foi encerrado; se ainda precisar, peça ao atendente para pedir de novo.",
  prazo: "O atendente não conectou a tempo. Se ainda precisar, peça a ele para pedir de novo.",
};
export const AVISO_LIVRE = "O atendimento de suporte foi encerrado. Ninguém mais está vendo a sua tela.";
export const AVISO_TECLA = "Atendimento encerrado pela tecla de emergência.";
export const AVISO_ENCERRADO = "Atendimento encerrado. Ninguém mais está vendo a sua tela.";
export const AVISO_SEM_TELA =
  "Você não escolheu uma tela para mostrar, então o atendimento não começou. Se ainda precisar, peça ao atendente para pedir de novo.";
const FALHA_INICIO = "Não foi possível começar o atendimento. Peça ao atendente para pedir de novo.";
const FALHA_RECUSA = "Não foi possível avisar o atendente da recusa. Nada foi compartilhado.";
const FALHA_CONTROLE = "Não foi possível liberar o mouse e o teclado. Tente de novo.";

export const UMA_HORA = 3600000;
export const VINTE_SEGUNDOS = 20000;

// Looking for a request; outside a controller it only asks the core.
export const ContextoSuporte = createContext<{ verificar: () => Promise<RespostaPendente> }>({
  verificar: () => apiSuporte.pendente(),
});

export function useSuporte() {
  return useContext(ContextoSuporte);
}

// The core's "suporte-mudou"; its content is not read. Outside the program
// nothing announces a change, since the simulated situation never changes.
const ouvintesSimulados = new Set<() => void>();

export function ouvirSuporteMudou(ouvinte: () => void): () => void {
  if (!canal()) {
    ouvintesSimulados.add(ouvinte);
    return () => {
      ouvintesSimulados.delete(ouvinte);
    };
  }
  return ouvir("suporte-mudou", () => ouvinte());
}

// The core's emergency key is ending the session: told just before the
// change itself, so the notice can say why. Nothing announces it outside the program.
export function ouvirTeclaEmergencia(ouvinte: () => void): () => void {
  if (!canal()) return () => {};
  return ouvir("suporte-emergencia", () => ouvinte());
}

const ignorar = () => {};
const mesmoAviso = (a: AvisoSuporte | null, b: AvisoSuporte) => a !== null && a.url === b.url && a.canal === b.canal;

export function ProvedorSuporte(props: { children: ReactNode; iniciar?: Iniciar }) {
  const iniciar = props.iniciar ?? CompartilhamentoTela;
  const [estado, setEstado] = useState<EstadoSuporte>({ tipo: "parado" });
  const [aviso, setAviso] = useState<string | null>(null);
  const [teclaEmergencia, setTeclaEmergencia] = useState(false);
  // Late answers act on the state as it is when they arrive.
  const atual = useRef<EstadoSuporte>(estado);
  const sessao = useRef<Compartilhamento | null>(null);
  const canalAvisos = useRef<{ aviso: AvisoSuporte; parar: () => void } | null>(null);
  const acordar = useRef<() => void>(ignorar);
  // The screen picker while it is open: the monitors and who waits for the choice.
  const [escolha, setEscolha] = useState<MonitorTela[] | null>(null);
  const escolhaPendente = useRef<((m: MonitorTela | null) => void) | null>(null);
  const responderEscolha = useCallback((m: MonitorTela | null) => {
    const r = escolhaPendente.current;
    escolhaPendente.current = null;
    setEscolha(null);
    r?.(m);
  }, []);
  const escolher = useCallback<EscolherTela>((monitores) => new Promise((resolver) => {
    escolhaPendente.current?.(null);
    escolhaPendente.current = resolver;
    setEscolha(monitores);
  }), []);

  const mudar = useCallback((novo: EstadoSuporte) => {
    atual.current = novo;
    setEstado(novo);
  }, []);

  const verificar = useCallback(async (): Promise<RespostaPendente> => {
    const r = (await apiSuporte.pendente()) as RespostaPendente;
    if (r.aviso && !mesmoAviso(canalAvisos.current?.aviso ?? null, r.aviso)) {
      canalAvisos.current?.parar();
      const novo = r.aviso;
      canalAvisos.current = { aviso: novo, parar: CanalAvisosSuporte(novo, () => acordar.current()) };
    }
    const e = atual.current;
    if (r.pedido && (e.tipo === "parado" || e.tipo === "pedido")) {
      if (e.tipo !== "pedido" || e.pedido.id !== r.pedido.id) {
        mudar({ tipo: "pedido", pedido: r.pedido });
        apiSuporte.atencao().catch(ignorar);
      }
    } else if (!r.pedido && r.disponivel && e.tipo === "pedido") {
      mudar({ tipo: "parado" });
    }
    return r;
  }, [mudar]);

  const terminar = useCallback((texto: string | null) => {
    responderEscolha(null);
    const s = sessao.current;
    sessao.current = null;
    s?.encerrar();
    mudar({ tipo: "parado" });
    if (texto !== null) setAviso(texto);
    apiSuporte.encerrar().catch(ignorar);
  }, [mudar, responderEscolha]);

  const lerTecla = useCallback(async () => {
    const s = (await apiSuporte.situacao()) as SituacaoSuporte;
    setTeclaEmergencia(s.teclaEmergencia === true);
    return s;
  }, []);

  const retirarControle = useCallback((avisarAtendente: boolean) => {
    const e = atual.current;
    if (e.tipo !== "andamento") return;
    mudar({ ...e, controle: false, pedindoControle: false });
    if (avisarAtendente) sessao.current?.avisarControle(false);
    apiSuporte.controle(false).catch(ignorar);
  }, [mudar]);

  const eventos = useRef<EventosCompartilhamento>({
    aoConectar: ignorar, aoPedirControle: ignorar, aoSoltarControle: ignorar, aoTerminar: ignorar,
  });
  eventos.current.aoConectar = () => {
    const e = atual.current;
    if (e.tipo !== "conectando") return;
    mudar({ tipo: "andamento", atendente: e.atendente, inicio: Date.now(), controle: false,
      controlavel: sessao.current?.controlavel ?? false, pedindoControle: false });
    lerTecla().catch(ignorar);
  };
  eventos.current.aoPedirControle = () => {
    const e = atual.current;
    if (e.tipo !== "andamento") return;
    if (!e.controlavel || e.controle) {
      sessao.current?.avisarControle(e.controle);
      return;
    }
    mudar({ ...e, pedindoControle: true });
    apiSuporte.atencao().catch(ignorar);
  };
  eventos.current.aoSoltarControle = () => retirarControle(false);
  eventos.current.aoTerminar = (motivo) => terminar(motivo === "livre" ? AVISO_LIVRE : AVISOS_DO_FIM[motivo]);

  const aceitar = async () => {
    const e = atual.current;
    if (e.tipo !== "pedido") return;
    mudar({ tipo: "conectando", atendente: e.pedido.atendente });
    try {
      const { iceServers } = (await apiSuporte.aceitar(e.pedido.id)) as { iceServers: unknown[] };
      const nova = await iniciar(iceServers, {
        aoConectar: () => eventos.current.aoConectar(),
        aoPedirControle: () => eventos.current.aoPedirControle(),
        aoSoltarControle: () => eventos.current.aoSoltarControle(),
        aoTerminar: (m) => eventos.current.aoTerminar(m),
      }, escolher);
      if (atual.current.tipo !== "conectando") {
        nova.encerrar();
        return;
      }
      sessao.current = nova;
    } catch (falha) {
      const agora = atual.current.tipo;
      if (agora === "conectando") mudar({ tipo: "parado" });
      if (agora === "conectando" || agora === "parado") apiSuporte.encerrar().catch(ignorar);
      // Ended meanwhile (Cancelar on the strip, the emergency key): the start
      // failing because of it adds nothing to what that end said.
      if (agora !== "conectando") return;
      setAviso(falha instanceof TelaNaoEscolhida ? AVISO_SEM_TELA : textoDoErro(falha, FALHA_INICIO));
    }
  };

  const recusar = () => {
    const e = atual.current;
    if (e.tipo !== "pedido") return;
    mudar({ tipo: "parado" });
    apiSuporte.recusar(e.pedido.id).catch((falha: unknown) => setAviso(textoDoErro(falha, FALHA_RECUSA)));
  };

  const permitir = async () => {
    const e = atual.current;
    if (e.tipo !== "andamento") return;
    mudar({ ...e, pedindoControle: false });
    try {
      const s = (await apiSuporte.controle(true)) as SituacaoSuporte;
      setTeclaEmergencia(s.teclaEmergencia === true);
      const agora = atual.current;
      if (agora.tipo === "andamento") mudar({ ...agora, controle: s.controle });
      sessao.current?.avisarControle(s.controle);
    } catch (falha) {
      sessao.current?.avisarControle(false);
      setAviso(textoDoErro(falha, FALHA_CONTROLE));
    }
  };

  const negar = () => {
    const e = atual.current;
    if (e.tipo !== "andamento") return;
    mudar({ ...e, pedindoControle: false });
    sessao.current?.avisarControle(false);
  };

  // Start: a session left by an earlier page cannot go on, its capture is gone.
  useEffect(() => {
    let vivo = true;
    (async () => {
      try {
        const s = (await apiSuporte.situacao()) as SituacaoSuporte;
        if (vivo && s.fase !== "livre" && sessao.current === null) await apiSuporte.encerrar();
      } catch {
        // the next occasion tries again
      }
      if (vivo) verificar().catch(ignorar);
    })();
    const hora = setInterval(() => verificar().catch(ignorar), UMA_HORA);
    acordar.current = () => {
      if (sessao.current) sessao.current.conferir();
      else verificar().catch(ignorar);
    };
    return () => {
      vivo = false;
      clearInterval(hora);
      acordar.current = ignorar;
      canalAvisos.current?.parar();
      canalAvisos.current = null;
      const s = sessao.current;
      sessao.current = null;
      s?.encerrar();
    };
  }, [verificar]);

  // While a request is on screen, one withdrawn by the attendant goes away.
  useEffect(() => {
    if (estado.tipo !== "pedido") return undefined;
    const t = setInterval(() => verificar().catch(ignorar), VINTE_SEGUNDOS);
    return () => clearInterval(t);
  }, [estado.tipo, verificar]);

  // The core changed something: the banner window ended the session or took
  // the mouse and keyboard back, the emergency key, a time limit.
  useEffect(() => ouvirSuporteMudou(() => {
    lerTecla().then((s) => {
      const e = atual.current;
      if (s.fase === "livre" && sessao.current && (e.tipo === "conectando" || e.tipo === "andamento")) {
        terminar(AVISO_LIVRE);
      } else if (e.tipo === "andamento" && e.controle && !s.controle) {
        mudar({ ...e, controle: false });
        sessao.current?.avisarControle(false);
      }
    }, ignorar);
  }), [lerTecla, terminar, mudar]);

  // The core's emergency key, from the acceptance on (with Ctrl and Alt, the
  // usual X11 keymaps never let the page see F12 itself).
  useEffect(() => ouvirTeclaEmergencia(() => {
    const e = atual.current;
    if (e.tipo === "conectando" || e.tipo === "andamento") terminar(AVISO_TECLA);
  }), [terminar]);

  // Ctrl+Alt+F12 inside the main window ends the session at once.
  const ativo = estado.tipo === "conectando" || estado.tipo === "andamento";
  useEffect(() => {
    if (!ativo) return undefined;
    const tecla = (e: KeyboardEvent) => {
      if (e.key !== "F12" || !e.ctrlKey || !e.altKey) return;
      e.preventDefault();
      e.stopPropagation();
      terminar(AVISO_TECLA);
    };
    window.addEventListener("keydown", tecla, true);
    return () => window.removeEventListener("keydown", tecla, true);
  }, [ativo, terminar]);

  return (
    <ContextoSuporte.Provider value={{ verificar }}>
      <div className="suporte-pagina">
        {estado.tipo === "conectando" || estado.tipo === "andamento"
          ? <BarraSuporte atendente={estado.atendente} inicio={estado.tipo === "andamento" ? estado.inicio : null}
            controle={estado.tipo === "andamento" && estado.controle} teclaEmergencia={teclaEmergencia}
            aoEncerrar={() => terminar(atual.current.tipo === "andamento" ? AVISO_ENCERRADO : null)}
            aoRetirarControle={() => retirarControle(true)} />
          : null}
        <div className="suporte-conteudo">{props.children}</div>
      </div>
      {estado.tipo === "pedido"
        ? <DialogoPedidoSuporte atendente={estado.pedido.atendente} aoAceitar={() => void aceitar()}
          aoRecusar={recusar} />
        : null}
      {estado.tipo === "conectando" && escolha !== null
        ? <DialogoEscolherTela monitores={escolha} aoEscolher={(m) => responderEscolha(m)}
          aoCancelar={() => responderEscolha(null)} />
        : null}
      {estado.tipo === "andamento" && estado.pedindoControle
        ? <DialogoControleSuporte atendente={estado.atendente} teclaEmergencia={teclaEmergencia}
          aoPermitir={() => void permitir()} aoNegar={negar} />
        : null}
      {aviso !== null && estado.tipo !== "pedido"
        ? <DialogoAvisoSuporte texto={aviso} aoFechar={() => setAviso(null)} />
        : null}
    </ContextoSuporte.Provider>
  );
}
