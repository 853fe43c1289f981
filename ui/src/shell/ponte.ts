import { sessaoPerdida } from "./erros";

// The page's side of the program's command channel. The desktop host puts
// `__BALCORA__` into the page before any script runs; outside the program it
// is absent and nothing can be called.

export interface CanalDoPrograma {
  janela: string;
  invoke(comando: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(evento: string, ouvinte: (carga: unknown) => void): Promise<() => void>;
  emit(evento: string, carga?: unknown): Promise<void>;
  emitTo(janela: string, evento: string, carga?: unknown): Promise<void>;
  setTitle(titulo: string): Promise<void>;
  startDragging(): Promise<void>;
  // The web view's print dialog for this page, on the paper given (the A4
  // sheet with margins of 8 mm when none); settles when the job is done.
  print?(pagina?: PaginaImpressao): Promise<void>;
}

declare global {
  interface Window {
    __BALCORA__?: CanalDoPrograma;
  }
}

export function canal(): CanalDoPrograma | undefined {
  return typeof window === "undefined" ? undefined : window.__BALCORA__;
}

// Listens to one of the program's events; the returned function stops it, even
// when called before the channel has confirmed the subscription.
export function ouvir(evento: string, ouvinte: (carga: unknown) => void): () => void {
  const c = canal();
  if (!c) return () => {};
  let sair: (() => void) | null = null;
  let saiu = false;
  c.listen(evento, ouvinte).then((f) => {
    if (saiu) f();
    else sair = f;
  }, () => {});
  return () => {
    saiu = true;
    sair?.();
  };
}

export function noAplicativo(): boolean {
  return canal() !== undefined;
}

export function rotuloDaJanela(): string | undefined {
  return canal()?.janela;
}

// Who wants to know that the staff session is gone (the App, to go back to
// the login). Recognised here once, for every command, instead of by each screen.
const ouvintesDaSessao = new Set<() => void>();

export function aoPerderSessao(ouvinte: () => void): () => void {
  ouvintesDaSessao.add(ouvinte);
  return () => {
    ouvintesDaSessao.delete(ouvinte);
  };
}

// Outside the program, the browser preview answers in its place when it was
// set up; inside, the program always does.
type Simulador = (comando: string, args?: Record<string, unknown>) => Promise<unknown>;
let simulador: Simulador | null = null;

export function usarSimulador(s: Simulador | null): void {
  simulador = s;
}

// The support history shows a missing session in place, as its own message,
// instead of sending the page back to the login.
const SESSAO_MOSTRADA_NO_LUGAR = new Set(["suporte_historico"]);

export function invocar<T>(comando: string, args?: Record<string, unknown>): Promise<T> {
  const c = canal();
  const resposta = c ? c.invoke(comando, args)
    : simulador ? simulador(comando, args) : Promise.reject(new Error("fora do programa"));
  return (resposta as Promise<T>).catch((falha: unknown) => {
    if (typeof falha === "string" && sessaoPerdida(falha) && !SESSAO_MOSTRADA_NO_LUGAR.has(comando)) {
      ouvintesDaSessao.forEach((ouvinte) => ouvinte());
    }
    throw falha;
  });
}

// A paper and its margins (top, right, bottom, left), in millimetres.
export interface PaginaImpressao {
  largura: number;
  altura: number;
  margens: [number, number, number, number];
}
