// What the App root keeps for the life of the page besides the start-up data:
// the requested screen, the hand-off to the till and the label queue. Every
// change goes through one pure transition so the rules stay in one place.
import type { TelaId } from "./menu";
import { juntarNaFila, type LinhaEtiqueta } from "../telas/fila_etiquetas";

// A consignment or a quote handed to the till, waiting to be loaded there.
export type Inicio = { tipo: "condicional" | "orcamento"; id: number } | null;

export interface Navegacao {
  tela: TelaId;
  inicio: Inicio;
  fila: LinhaEtiqueta[];
}

export type AcaoNavegacao =
  | { tipo: "ir"; tela: TelaId }
  | { tipo: "aoCaixa"; inicio: NonNullable<Inicio> }
  | { tipo: "usarInicio" }
  | { tipo: "imprimirEtiquetas"; linhas: readonly LinhaEtiqueta[] }
  | { tipo: "mudarFila"; fila: LinhaEtiqueta[] };

export function navegacaoInicial(tela: TelaId): Navegacao {
  return { tela, inicio: null, fila: [] };
}

export function navegar(estado: Navegacao, acao: AcaoNavegacao): Navegacao {
  switch (acao.tipo) {
    case "ir":
      return { ...estado, tela: acao.tela };
    // A new hand-off replaces one that the till has not used yet.
    case "aoCaixa":
      return { ...estado, inicio: { ...acao.inicio }, tela: "caixa" };
    case "usarInicio":
      return { ...estado, inicio: null };
    case "imprimirEtiquetas":
      return { ...estado, fila: juntarNaFila(estado.fila, acao.linhas), tela: "etiquetas" };
    case "mudarFila":
      return { ...estado, fila: acao.fila };
  }
}
