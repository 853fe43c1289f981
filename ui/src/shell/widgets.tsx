import { useState, type ReactNode } from "react";
import { dataLocal, textoData } from "./ajudantes";
import { matrizQr } from "./qrcode";

export function CampoRotulado(props: { id: string; rotulo: string; dica?: ReactNode; children: ReactNode }) {
  return (
    <div className="campo">
      <label htmlFor={props.id} className="campo-rotulo">{props.rotulo}</label>
      {props.children}
      {props.dica ? <div className="campo-dica">{props.dica}</div> : null}
    </div>
  );
}

export function Mensagem(props: { tipo?: "erro" | "ok" | "info"; children: ReactNode }) {
  const tipo = props.tipo ?? "info";
  return (
    <p className={`mensagem mensagem-${tipo}`} role={tipo === "erro" ? "alert" : "status"}>
      {props.children}
    </p>
  );
}

export function Pilula(props: { tom: "ok" | "aviso" | "erro" | "info" | "neutro"; children: ReactNode }) {
  return (
    <span className={`pilula pilula-${props.tom}`}>
      <span className="pilula-ponto" aria-hidden="true" />
      {props.children}
    </span>
  );
}

export function CartaoNumero(props: { rotulo: string; valor: ReactNode; detalhe?: ReactNode; tom?: string }) {
  return (
    <div className="cartao cartao-numero">
      <div className="cartao-numero-rotulo">{props.rotulo}</div>
      <div className={`cartao-numero-valor${props.tom === "alerta" ? " alerta" : ""}`}>{props.valor}</div>
      {props.detalhe ? <div className="cartao-numero-detalhe">{props.detalhe}</div> : null}
    </div>
  );
}

export function QrCodeSvg(props: { texto: string; tamanho?: number }) {
  const tamanho = props.tamanho ?? 200;
  const m = matrizQr(props.texto);
  const lado = m.length + 8;
  const quadrados: ReactNode[] = [];
  m.forEach((linha, r) =>
    linha.forEach((escuro, c) => {
      if (escuro) quadrados.push(<rect key={`${r}-${c}`} x={c + 4} y={r + 4} width={1} height={1} fill="#000" />);
    }),
  );
  return (
    <svg
      role="img"
      aria-label="QR Code do PIX"
      width={tamanho}
      height={tamanho}
      viewBox={`0 0 ${lado} ${lado}`}
      shapeRendering="crispEdges"
    >
      <rect x={0} y={0} width={lado} height={lado} fill="#fff" />
      {quadrados}
    </svg>
  );
}

export interface Barra {
  rotulo: string;
  valor: number;
  texto: string;
}

export function alturaDaBarra(valor: number, maior: number, altura: number): number {
  if (valor <= 0) return 0;
  return Math.max(2, (valor / maior) * (altura - 4));
}

export function GraficoBarras(props: { titulo: string; barras: Barra[]; altura?: number }) {
  const altura = props.altura ?? 160;
  const [sob, setSob] = useState<number | null>(null);
  if (props.barras.length === 0) {
    return (
      <div className="grafico">
        <div className="grafico-titulo">{props.titulo}</div>
        <p className="grafico-vazio">Sem vendas no período.</p>
      </div>
    );
  }
  const maior = Math.max(1, ...props.barras.map((b) => b.valor));
  const passo = Math.ceil(props.barras.length / 7);
  const atual = sob !== null ? props.barras[sob] : null;
  return (
    <div className="grafico">
      <div className="grafico-titulo">{props.titulo}</div>
      <div className="grafico-leitura" aria-hidden="true">
        {atual ? `${atual.rotulo} · ${atual.texto}` : "Passe o mouse numa barra para ver o valor."}
      </div>
      <div className="grafico-area" style={{ height: altura }} aria-hidden="true">
        {[25, 50, 75].map((p) => (
          <div key={p} className="grafico-guia" style={{ bottom: `${p}%` }} />
        ))}
        <div className="grafico-barras">
          {props.barras.map((b, i) => (
            <div
              key={i}
              className="grafico-barra"
              style={{ height: alturaDaBarra(b.valor, maior, altura) }}
              onMouseEnter={() => setSob(i)}
              onMouseLeave={() => setSob(null)}
            />
          ))}
        </div>
      </div>
      <div className="grafico-rotulos" aria-hidden="true">
        {props.barras.map((b, i) => (
          <span key={i} className="grafico-rotulo">{i % passo === 0 ? b.rotulo : ""}</span>
        ))}
      </div>
      {/* Read aloud on screen; on paper, where nothing points at a bar, it
          prints the values of the bars that have one. */}
      <table className="so-leitor grafico-valores">
        <caption>{props.titulo}</caption>
        <tbody>
          {props.barras.map((b, i) => (
            <tr key={i} className={b.valor > 0 ? undefined : "sem-valor"}><th scope="row">{b.rotulo}</th><td>{b.texto}</td></tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function Coroa(props: { tamanho?: number }) {
  const t = props.tamanho ?? 14;
  return (
    <svg width={t} height={t} viewBox="0 0 24 24" aria-hidden="true" className="coroa">
      <path d="M3 18h18l-1.5-10-4.5 4-3-7-3 7-4.5-4z" fill="none" stroke="#E0A82E" strokeWidth={2}
        strokeLinejoin="round" />
    </svg>
  );
}

// The shared looks, as class names of the style sheet.
export const estilos = {
  input: "entrada",
  select: "entrada",
  primario: "botao-primario",
  secundario: "botao-secundario",
  cartao: "cartao",
} as const;

// The top of a printed report: whose it is, which report and period, and when
// it was printed. Only paper shows it.
export function CabecalhoImpressao(props: { loja: string; titulo: string; periodo: { de: string; ate: string };
  impressoEm: Date }) {
  const d = props.impressoEm;
  const hora = `${String(d.getHours()).padStart(2, "0")}h${String(d.getMinutes()).padStart(2, "0")}`;
  return (
    <header className="cabecalho-impressao">
      <div>
        <div className="cabecalho-impressao-loja">{props.loja}</div>
        <div>{`${props.titulo} · ${textoData(props.periodo.de)} a ${textoData(props.periodo.ate)}`}</div>
      </div>
      <div className="nota">{`Impresso em ${textoData(dataLocal(d))} às ${hora}`}</div>
    </header>
  );
}
