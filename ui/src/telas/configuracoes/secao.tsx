// What the settings sections share: the card with its title and the one
// message line, and how a failed command becomes that line's text.
import { useState, type ReactNode } from "react";
import { useFalha } from "../../shell/falha";
import { Mensagem } from "../../shell/widgets";

export interface MensagemSecao {
  tipo: "ok" | "erro" | "novo";
  texto: string;
}

export function LinhaMensagem(props: { mensagem: MensagemSecao | null }) {
  const m = props.mensagem;
  if (!m) return null;
  return <Mensagem tipo={m.tipo === "novo" ? "info" : m.tipo}>{m.texto}</Mensagem>;
}

export function Secao(props: { titulo: string; acoes?: ReactNode; children: ReactNode }) {
  return (
    <section className="cartao secao-config" aria-label={props.titulo}>
      <div className="secao-topo">
        <h2>{props.titulo}</h2>
        {props.acoes}
      </div>
      {props.children}
    </section>
  );
}

// The message line and the common failure rule: the sentence (or the
// fallback), the session-loss test, shown as the section's error.
export function useMensagem(aoSessaoPerdida: () => void) {
  const [mensagem, setMensagem] = useState<MensagemSecao | null>(null);
  const falhou = useFalha(aoSessaoPerdida, setMensagem);
  return { mensagem, setMensagem, falhou };
}
