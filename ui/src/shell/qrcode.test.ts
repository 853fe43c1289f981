import { describe, expect, it } from "vitest";
import jsQR from "jsqr";
import { matrizQr } from "./qrcode";

// Draws the matrix with its four-module margin, as the widget does, at a few
// pixels per module, and reads it back with an independent decoder.
function decodificar(m: boolean[][]): string | null {
  const escala = 4;
  const lado = (m.length + 8) * escala;
  const pixels = new Uint8ClampedArray(lado * lado * 4).fill(255);
  m.forEach((linha, r) =>
    linha.forEach((escuro, c) => {
      if (!escuro) return;
      for (let dy = 0; dy < escala; dy++)
        for (let dx = 0; dx < escala; dx++) {
          const i = (((r + 4) * escala + dy) * lado + (c + 4) * escala + dx) * 4;
          pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
        }
    }),
  );
  return jsQR(pixels, lado, lado)?.data ?? null;
}

const PIX =
  "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865406123.455802BR5913Arvoredo Var6009Sao Paulo62070503***6304ABCD";

describe("QR code", () => {
  it.each([["a"], [PIX], ["Camiseta básica · R$ 49,90"]])("decodes back %j", (texto) => {
    expect(decodificar(matrizQr(texto))).toBe(texto);
  });

  it("takes the smallest version that holds the text at level M", () => {
    // Version 1-M holds 14 bytes, version 2-M holds 26.
    expect(matrizQr("x".repeat(14)).length).toBe(21);
    expect(matrizQr("x".repeat(15)).length).toBe(25);
  });
});
