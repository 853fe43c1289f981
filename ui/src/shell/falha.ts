// The screens' common failure rule: the sentence (or the fallback), the way
// back to the login when it says the session is gone, shown as the screen's
// error. Answers the text shown.
import { useCallback } from "react";
import { sessaoPerdida, textoDoErro } from "./erros";

export function useFalha(aoSessaoPerdida: () => void, mostrar: (m: { tipo: "erro"; texto: string }) => void) {
  return useCallback((falha: unknown, padrao?: string) => {
    const texto = textoDoErro(falha, padrao);
    if (sessaoPerdida(texto)) aoSessaoPerdida();
    mostrar({ tipo: "erro", texto });
    return texto;
  }, [aoSessaoPerdida, mostrar]);
}
