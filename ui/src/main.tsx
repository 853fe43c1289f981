import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./shell/estilos.css";
import { App } from "./shell/App";
import { rotuloDaJanela } from "./shell/ponte";
import { FaixaSuporte } from "./telas/faixa_suporte";

const faixa =
  rotuloDaJanela() === "suporte-faixa" || new URLSearchParams(window.location.search).get("janela") === "suporte-faixa";

createRoot(document.getElementById("root")!).render(
  <StrictMode>{faixa ? <FaixaSuporte /> : <App />}</StrictMode>,
);
