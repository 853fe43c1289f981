import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { GraficoBarras, QrCodeSvg, alturaDaBarra } from "./widgets";
import { matrizQr } from "./qrcode";

afterEach(cleanup);

describe("QrCodeSvg", () => {
  it("draws one unit square per dark module inside a four-module margin", () => {
    render(<QrCodeSvg texto="PIX" />);
    const svg = screen.getByRole("img", { name: "QR Code do PIX" });
    const n = matrizQr("PIX").length;
    expect(svg.getAttribute("viewBox")).toBe(`0 0 ${n + 8} ${n + 8}`);
    expect(svg.getAttribute("width")).toBe("200");
    const escuros = matrizQr("PIX").flat().filter(Boolean).length;
    expect(svg.querySelectorAll("rect")).toHaveLength(escuros + 1);
  });
});

describe("GraficoBarras", () => {
  it("says so when there are no bars", () => {
    render(<GraficoBarras titulo="Vendas" barras={[]} />);
    expect(screen.getByText("Sem vendas no período.")).toBeTruthy();
  });

  it.each([
    [0, 100, 0],
    [100, 100, 156],
    [50, 100, 78],
    [1, 1000, 2],
  ])("bar of %d with largest %d is %d px high", (valor, maior, altura) => {
    expect(alturaDaBarra(valor, maior, 160)).toBe(altura);
  });

  it("labels every k-th bar, k being the bars divided by 7 rounded up", () => {
    const barras = Array.from({ length: 15 }, (_, i) => ({ rotulo: `d${i}`, valor: i, texto: `${i}` }));
    const { container } = render(<GraficoBarras titulo="Vendas" barras={barras} />);
    const rotulos = [...container.querySelectorAll(".grafico-rotulo")].map((e) => e.textContent).filter(Boolean);
    expect(rotulos).toEqual(["d0", "d3", "d6", "d9", "d12"]);
    expect(screen.getByText("Passe o mouse numa barra para ver o valor.")).toBeTruthy();
  });
});
