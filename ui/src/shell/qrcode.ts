import qrcode from "qrcode-generator";

// Level M, the smallest version that holds the text, byte mode over the
// text's UTF-8 bytes (the library's own byte conversion drops the high byte).
export function matrizQr(texto: string): boolean[][] {
  const bytes = new TextEncoder().encode(texto);
  let binario = "";
  for (const b of bytes) binario += String.fromCharCode(b);
  const qr = qrcode(0, "M");
  qr.addData(binario, "Byte");
  qr.make();
  const n = qr.getModuleCount();
  return Array.from({ length: n }, (_, r) => Array.from({ length: n }, (_, c) => qr.isDark(r, c)));
}
