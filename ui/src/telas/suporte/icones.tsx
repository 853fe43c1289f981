// The line icons of remote support, drawn on a 24 × 24 grid.
const TRACOS = {
  tela: "M3 4h18v12H3zM8 20h8M12 16v4M9 10l3-3l3 3M12 7v6",
  ponteiro: "M5 3l14 7l-6 2l-2 6z",
  olho: "M2 12s3.5-7 10-7s10 7 10 7s-3.5 7-10 7S2 12 2 12zM12 9a3 3 0 1 1 0 6a3 3 0 0 1 0-6z",
  escudo: "M12 3l8 3v6c0 4.5-3.4 8-8 9c-4.6-1-8-4.5-8-9V6zM12 8v5M12 16h.01",
  fone: "M4 14v-2a8 8 0 0 1 16 0v2M4 14h3v6H5a1 1 0 0 1-1-1zM20 14h-3v6h2a1 1 0 0 0 1-1z",
  atualizar: "M20 11a8 8 0 0 0-14.5-4.5L4 8M4 4v4h4M4 13a8 8 0 0 0 14.5 4.5L20 16M20 20v-4h-4",
} as const;

export function IconeSuporte(props: { nome: keyof typeof TRACOS; tamanho?: number; className?: string }) {
  const t = props.tamanho ?? 20;
  return (
    <svg width={t} height={t} viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor"
      strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round" className={props.className}>
      <path d={TRACOS[props.nome]} />
    </svg>
  );
}
