// EAN-13 drawn by the page: the 95 modules of a valid code, or none.
const L = ["0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111", "0001011"];
const G = L.map((p) => [...p].reverse().map((b) => (b === "1" ? "0" : "1")).join("")); // R reversed
const R = L.map((p) => [...p].map((b) => (b === "1" ? "0" : "1")).join(""));
// Which of the second to seventh digits take the L (odd) or the G (even) set, by the first digit.
const PARIDADE = ["LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"];

export function digitoVerificador(doze: string): number {
  const soma = [...doze].reduce((s, d, i) => s + Number(d) * (i % 2 === 0 ? 1 : 3), 0);
  return (10 - (soma % 10)) % 10;
}

// The modules as 0/1, or null when the code is not a valid EAN-13.
export function codigoEan13(codigo: string): number[] | null {
  if (!/^\d{13}$/.test(codigo)) return null;
  if (digitoVerificador(codigo.slice(0, 12)) !== Number(codigo[12])) return null;
  const d = [...codigo].map(Number);
  const paridade = PARIDADE[d[0]];
  let bits = "101";
  for (let i = 1; i <= 6; i++) bits += (paridade[i - 1] === "L" ? L : G)[d[i]];
  bits += "01010";
  for (let i = 7; i <= 12; i++) bits += R[d[i]];
  bits += "101";
  return [...bits].map(Number);
}

// Guard bars reach lower than the digits' bars.
export function ehGuarda(modulo: number): boolean {
  return modulo <= 2 || (modulo >= 45 && modulo <= 49) || modulo >= 92;
}
