// The menu's line icons, one per screen, drawn on a 16 × 16 grid.
import type { TelaId } from "./menu";

const TRACOS: Record<TelaId, string> = {
  painel: "M2 9h4v5H2zM6.5 5h3v9h-3zM10 2h4v12h-4z",
  caixa: "M2 6h12v8H2zM4 3h8v3M5 9h2M9 9h2M5 11.5h6",
  consulta: "M7 2.5a4.5 4.5 0 1 1 0 9a4.5 4.5 0 0 1 0-9zM10.5 10.5L14 14",
  clientes: "M6 7a2.5 2.5 0 1 0 0-5a2.5 2.5 0 0 0 0 5zM1.5 14c0-3 2-4.5 4.5-4.5s4.5 1.5 4.5 4.5M11 3.5a2 2 0 1 1 0 4M12 9.5c1.5.4 2.5 1.8 2.5 4",
  condicionais: "M3 5h10l-1 9H4zM6 5V3.5a2 2 0 0 1 4 0V5",
  orcamentos: "M3.5 1.5h6l3 3v10h-9zM9.5 1.5v3h3M5.5 8h5M5.5 10.5h5",
  trocas: "M2 5h10l-2.5-2.5M14 11H4l2.5 2.5",
  produtos: "M8 1.5l6 3v7l-6 3l-6-3v-7zM2 4.5l6 3l6-3M8 7.5v7",
  estoque: "M2 3h12v3H2zM3 6v8h10V6M6.5 9h3",
  etiquetas: "M2 2h6l6 6l-6 6l-6-6zM5.5 5.5h.01",
  promocoes: "M12.5 3.5l-9 9M5 3a1.5 1.5 0 1 1 0 3a1.5 1.5 0 0 1 0-3zM11 10a1.5 1.5 0 1 1 0 3a1.5 1.5 0 0 1 0-3z",
  relatorios: "M2 14V2M2 14h12M5 11l3-4l2.5 2.5L14 4",
  vendedores: "M8 7a2.5 2.5 0 1 0 0-5a2.5 2.5 0 0 0 0 5zM3 14.5c0-3 2.2-5 5-5s5 2 5 5M8 9.5l-1 2l1 1.5l1-1.5z",
  contas: "M2.5 4h11v8h-11zM2.5 6.5h11M4.5 10h3",
  fiscal: "M3.5 1.5h9v13l-2-1.3l-2.5 1.3l-2.5-1.3l-2 1.3zM6 5h4M6 7.5h4M6 10h2",
  impressora: "M4 6V2h8v4M3 6h10a1 1 0 0 1 1 1v4h-2M4 11H2V7a1 1 0 0 1 1-1M4 9h8v5H4z",
  configuracoes: "M8 5.5a2.5 2.5 0 1 1 0 5a2.5 2.5 0 0 1 0-5zM8 1v2M8 13v2M1 8h2M13 8h2M3 3l1.5 1.5M11.5 11.5L13 13M3 13l1.5-1.5M11.5 4.5L13 3",
};

export function IconeDoMenu(props: { tela: TelaId }) {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor"
      strokeWidth="1.4" strokeLinecap="round" strokeLinejoin="round">
      <path d={TRACOS[props.tela]} />
    </svg>
  );
}

export function Mais() {
  return (
    <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2"
      strokeLinecap="round">
      <path d="M8 3v10M3 8h10" />
    </svg>
  );
}
