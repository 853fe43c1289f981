// Reading what the page printed to a PDF file (poppler-utils): waiting for the
// file, its lines of text with their positions.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { esperar } from "./comum.mjs";

// The file is complete once it ends with its end-of-file mark.
export async function esperarPdf(arquivo) {
  await esperar(() => fs.existsSync(arquivo) && fs.readFileSync(arquivo).subarray(-8).toString().includes("%%EOF"),
    `o PDF ${arquivo}`, 30000);
}

const entidades = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'" };

// Every line of every page, top to bottom: {pagina, texto, x, y} in points.
export function textoComPosicoes(arquivo) {
  const html = execFileSync("pdftotext", ["-bbox-layout", arquivo, "-"], { encoding: "utf8" });
  const linhas = [];
  html.split("<page ").slice(1).forEach((pagina, i) => {
    for (const m of pagina.matchAll(/<line xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([\s\S]*?)<\/line>/g)) {
      const palavras = [...m[3].matchAll(/<word[^>]*>([^<]*)<\/word>/g)]
        .map((w) => w[1].replace(/&\w+;/g, (e) => entidades[e] ?? e));
      linhas.push({ pagina: i + 1, texto: palavras.join(" "), x: Number(m[1]), y: Number(m[2]) });
    }
  });
  return linhas;
}

// Every word of every page with its box: {pagina, texto, x0, y0, x1, y1} in points.
export function palavrasComCaixas(arquivo) {
  const html = execFileSync("pdftotext", ["-bbox", arquivo, "-"], { encoding: "utf8" });
  return html.split("<page ").slice(1).flatMap((pagina, i) => [...pagina.matchAll(
    /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
    pagina: i + 1, texto: m[5].replace(/&\w+;/g, (e) => entidades[e] ?? e),
    x0: Number(m[1]), y0: Number(m[2]), x1: Number(m[3]), y1: Number(m[4]) })));
}

// The plain text of each page, its layout kept.
export function textoDasPaginas(arquivo) {
  return textoDoPdf(arquivo).split("\f").slice(0, -1);
}

// The plain text of the file, its layout kept.
export function textoDoPdf(arquivo) {
  return execFileSync("pdftotext", ["-layout", arquivo, "-"], { encoding: "utf8" });
}
