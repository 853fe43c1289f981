// A stand-in for the program's bridge in the screens' tests: answers each
// command from a table (an Error answered is thrown as the command's sentence)
// and keeps the calls made.
export type Respostas = Record<string, (args: any) => unknown>;

export function simularPonte(respostas: Respostas): [string, any][] {
  const chamadas: [string, any][] = [];
  window.__BALCORA__ = {
    janela: "main",
    invoke: async (comando, args) => {
      chamadas.push([comando, args]);
      const r = respostas[comando]?.(args);
      if (r instanceof Error) throw r.message;
      return r;
    },
    listen: async () => () => {}, emit: async () => {}, emitTo: async () => {},
    setTitle: async () => {}, startDragging: async () => {},
  };
  return chamadas;
}
