import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./shell/estilos.css";
import { App } from "./shell/App";
import { noAplicativo, rotuloDaJanela, usarSimulador } from "./shell/ponte";
import { carregarTelas } from "./shell/tela_atual";
import { AvisosDeCampo } from "./shell/validacao";
import { FaixaSuporte } from "./telas/suporte/faixa";
import { ProvedorSuporte } from "./telas/suporte/provedor";

const faixa =
  rotuloDaJanela() === "suporte-faixa" || new URLSearchParams(window.location.search).get("janela") === "suporte-faixa";

// In a plain browser the preview's stand-in answers the commands; it is
// loaded only there.
const pronto = noAplicativo() ? Promise.resolve() : import("./previa/simulador").then((m) => {
  usarSimulador(m.criarSimulador(undefined, new URLSearchParams(window.location.search).get("instalacao") === "1"));
});

pronto.then(() => {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>{faixa ? <FaixaSuporte /> : <ProvedorSuporte><App /><AvisosDeCampo /></ProvedorSuporte>}</StrictMode>,
  );
  // The screens' chunks come after the first page is on screen.
  if (!faixa) requestAnimationFrame(() => setTimeout(() => void carregarTelas().catch(() => {}), 0));
});
