import { describe, expect, it } from "vitest";
import { codigoEan13, digitoVerificador } from "./ean13";

// Reads the modules back into digits, as a scanner would, to check the drawing.
function ler(modulos: number[]): string {
  const bits = modulos.join("");
  const L = ["0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111", "0001011"];
  const inv = (p: string) => [...p].map((b) => (b === "1" ? "0" : "1")).join("");
  const R = L.map(inv);
  const G = R.map((p) => [...p].reverse().join(""));
  const PAR = ["LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"];
  expect(bits.slice(0, 3)).toBe("101");
  expect(bits.slice(45, 50)).toBe("01010");
  expect(bits.slice(92)).toBe("101");
  let paridade = "";
  let esquerda = "";
  for (let i = 0; i < 6; i++) {
    const p = bits.slice(3 + 7 * i, 10 + 7 * i);
    if (L.includes(p)) { paridade += "L"; esquerda += L.indexOf(p); } else { paridade += "G"; esquerda += G.indexOf(p); }
  }
  let direita = "";
  for (let i = 0; i < 6; i++) direita += R.indexOf(bits.slice(50 + 7 * i, 57 + 7 * i));
  return `${PAR.indexOf(paridade)}${esquerda}${direita}`;
}

describe("EAN-13", () => {
  it.each([["789100010011", 0], ["200000000026", 8], ["400638133393", 1], ["000000000000", 0]])(
    "check digit of %s is %i", (doze, d) => expect(digitoVerificador(doze)).toBe(d));

  it.each(["7891000100110", "2000000000268", "4006381333931", "0000000000000", "5901234123457"])(
    "%s draws 95 modules that read back", (codigo) => {
      const m = codigoEan13(codigo)!;
      expect(m).toHaveLength(95);
      expect(ler(m)).toBe(codigo);
    });

  it.each(["7891000100111", "789100010011", "78910001001100", "ABC1000100110", "12345678", ""])(
    "%j has no bars", (codigo) => expect(codigoEan13(codigo)).toBeNull());
});
