// The page of the banner window "suporte-faixa": the red strip alone, on top
// of everything while a session runs, with the session's own elapsed time.
import { useEffect, useRef, useState } from "react";
import { apiSuporte } from "../../shell/api";
import { BarraSuporte } from "./dialogos";
import { ouvirSuporteMudou, type SituacaoSuporte } from "./provedor";

export const LEITURA_DA_FAIXA = 2000;

const ignorar = () => {};

export function FaixaSuporte() {
  const [situacao, setSituacao] = useState<SituacaoSuporte | null>(null);
  // One start per session, so the time shown continues the session's.
  const inicios = useRef(new Map<string, number>());

  useEffect(() => {
    let vivo = true;
    const aplicar = (s: SituacaoSuporte) => {
      if (!vivo) return;
      if (s.fase === "em_andamento" && s.id && !inicios.current.has(s.id)) {
        inicios.current.set(s.id, Date.now() - s.segundos * 1000);
      }
      setSituacao(s);
    };
    const ler = () => {
      apiSuporte.situacao().then(aplicar, ignorar);
    };
    ler();
    const t = setInterval(ler, LEITURA_DA_FAIXA);
    const sair = ouvirSuporteMudou(ler);
    return () => {
      vivo = false;
      clearInterval(t);
      sair();
    };
  }, []);

  const inicio = situacao?.id ? inicios.current.get(situacao.id) : undefined;
  if (!situacao || situacao.fase !== "em_andamento" || inicio === undefined) return null;
  return (
    <BarraSuporte flutuante atendente={situacao.atendente ?? "Atendente"} inicio={inicio}
      controle={situacao.controle} teclaEmergencia={situacao.teclaEmergencia}
      aoEncerrar={() => {
        apiSuporte.encerrar().catch(ignorar);
      }}
      aoRetirarControle={() => {
        apiSuporte.retirarControle().then((s: SituacaoSuporte) => setSituacao(s), ignorar);
      }} />
  );
}
