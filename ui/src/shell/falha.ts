// The screens' common failure rule: the sentence (or the fallback), the way
// back to the login when it says the session is gone, shown as the screen's
// error. Answers the text shown.
import { useCallback, useState } from "react";
import { sessaoPerdida, textoDoErro } from "./erros";

export function useFalha(aoSessaoPerdida: () => void, mostrar: (m: { tipo: "erro"; texto: string }) => void) {
  return useCallback((falha: unknown, padrao?: string) => {
    const texto = textoDoErro(falha, padrao);
    if (sessaoPerdida(texto)) aoSessaoPerdida();
    mostrar({ tipo: "erro", texto });
    return texto;
  }, [aoSessaoPerdida, mostrar]);
}

// A screen's list read by `ler` (a stable function): null until it arrives,
// and `recusada` once its reading was refused (a station keeps no store data
// of its own), so the screen shows the refusal alone instead of a wait that
// never ends or empty tables that look like the store's.
export function useListaRecusavel<T>(ler: (busca: string) => Promise<T[]>, falhou: (falha: unknown) => unknown) {
  const [lista, setLista] = useState<T[] | null>(null);
  const [recusada, setRecusada] = useState(false);
  const buscar = useCallback((busca: string) => ler(busca).then((l) => {
    setRecusada(false);
    setLista(l);
  }, (falha) => {
    setRecusada(true);
    falhou(falha);
  }), [ler, falhou]);
  return { lista, recusada, buscar };
}
