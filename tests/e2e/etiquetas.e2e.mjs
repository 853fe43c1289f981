// End-to-end test of printing labels: the same queue printed from the labels
// screen straight to a PDF file (the host's test-only print road) on the roll
// and on an A4 sheet, its pages measured, read back as text for the layout and
// as images whose EAN-13 bar codes must decode to the products' codes.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { By, achar, assert, captura, clicar, digitar, entrar, porTexto, rodar } from "./comum.mjs";
import { esperarPdf, textoComPosicoes } from "./pdf.mjs";

const pdf = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "balcora-etiquetas-")), "etiquetas.pdf");
process.env.BALCORA_IMPRESSAO_PDF = pdf;

await rodar("etiquetas", async ({ pasta }) => {
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  await clicar("button", "Etiquetas");
  // The watch by its bar code: its four pieces in stock become four labels.
  for (const [codigo, quantas] of [["7891000100110", null], ["7891000100141", "2"]]) {
    await digitar("etiquetas-busca", codigo);
    await clicar("button", "Buscar");
    if (quantas !== null) {
      const campo = await achar(By.css("input[aria-label^='Etiquetas de']"));
      await campo.clear();
      await campo.sendKeys(quantas);
    }
    await clicar("button", "Pôr na fila");
  }
  await achar(porTexto("button", "Imprimir 6 etiquetas"));
  await captura("fila");
  const esperado = { "R$ 129,90": "EAN-13:7891000100110", "R$ 29,90": "EAN-13:7891000100141" };
  const precosDoPdf = () => textoComPosicoes(pdf).filter((p) => p.texto.startsWith("R$"));

  // The roll: each label one page of 40 × 25 mm (113 × 71 points in whole
  // points), its price at the same place on every page, its bars decoded.
  await clicar("button", "Imprimir 6 etiquetas");
  await esperarPdf(pdf);
  let info = execFileSync("pdfinfo", ["-l", "6", pdf], { encoding: "utf8" });
  assert.match(info, /Pages:\s+6\n/);
  assert.equal([...info.matchAll(/Page\s+\d size:\s+113 x 71 pts/g)].length, 6, info);
  let precos = precosDoPdf();
  assert.deepEqual(precos.map((p) => [p.pagina, p.texto]),
    [1, 2, 3, 4, 5, 6].map((n) => [n, n <= 4 ? "R$ 129,90" : "R$ 29,90"]));
  for (const p of precos) {
    assert.ok(Math.abs(p.x - precos[0].x) < 0.5 && Math.abs(p.y - precos[0].y) < 0.5, `página ${p.pagina}: ${p.x}, ${p.y}`);
  }
  for (const p of precos) {
    const pagina = path.join(pasta, `rolo-${p.pagina}`);
    execFileSync("pdftoppm", ["-r", "300", "-png", "-singlefile", "-f", String(p.pagina), pdf, pagina], { stdio: "ignore" });
    const lido = execFileSync("zbarimg", ["--quiet", "-Sdisable", "-Sean13.enable", `${pagina}.png`], { encoding: "utf8" }).trim();
    assert.equal(lido, esperado[p.texto], `página ${p.pagina}`);
  }
  execFileSync("pdftoppm", ["-r", "200", "-png", "-singlefile", pdf, path.join(process.argv[3], "etiquetas-rolo-impresso")],
    { stdio: "ignore" });

  // The A4 sheet: one page, the six labels three to a row at their own size,
  // from the sheet's margins of 7 mm at the left and 10 mm at the top.
  fs.rmSync(pdf);
  await (await achar(By.xpath("//select[@id='etiquetas-formato']/option[@value='a4']"))).click();
  await clicar("button", "Imprimir 6 etiquetas");
  await esperarPdf(pdf);
  info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
  assert.match(info, /Pages:\s+1\n/);
  assert.match(info, /Page size:\s+595 x 842 pts \(A4\)/);
  precos = precosDoPdf();
  assert.deepEqual(precos.map((p) => p.texto).join(" "), "R$ 129,90 R$ 129,90 R$ 129,90 R$ 129,90 R$ 29,90 R$ 29,90");
  const mm = 72 / 25.4;
  const colunas = [...new Set(precos.map((p) => Math.round(p.x)))];
  const linhas = [...new Set(precos.map((p) => Math.round(p.y)))];
  assert.equal(colunas.length, 3, `colunas: ${colunas}`);
  assert.equal(linhas.length, 2, `linhas: ${linhas}`);
  // The price stands 1,5 mm (the label's padding) in from the label's edge.
  assert.ok(Math.abs(precos[0].x - 8.5 * mm) < 0.6, `primeira coluna: ${precos[0].x}`);
  for (const [i, p] of precos.entries()) {
    const [coluna, linha] = [i % 3, Math.floor(i / 3)];
    assert.ok(Math.abs(p.x - precos[0].x - coluna * 63.5 * mm) < 0.6, `etiqueta ${i + 1}: x ${p.x}`);
    assert.ok(Math.abs(p.y - precos[0].y - linha * 33.9 * mm) < 0.6, `etiqueta ${i + 1}: y ${p.y}`);
  }

  // The bars of each label, read from the page drawn at 300 dpi: the strip
  // under its price, one label at a time (a reader reports a repeated code once).
  const k = 300 / 72;
  for (const [i, p] of precos.entries()) {
    const recorte = path.join(pasta, `etiqueta-${i}`);
    execFileSync("pdftoppm", ["-r", "300", "-png", "-singlefile", "-x", String(Math.round((p.x - 8) * k)),
      "-y", String(Math.round(p.y * k)), "-W", String(Math.round(183 * k)), "-H", String(Math.round(60 * k)),
      pdf, recorte], { stdio: "ignore" });
    const lido = execFileSync("zbarimg", ["--quiet", "-Sdisable", "-Sean13.enable", `${recorte}.png`],
      { encoding: "utf8" }).trim();
    assert.equal(lido, esperado[p.texto], `etiqueta ${i + 1}`);
  }
  // The printed sheet beside the screenshots, to be looked at.
  execFileSync("pdftoppm", ["-r", "100", "-png", "-singlefile", pdf, path.join(process.argv[3], "etiquetas-folha-impressa")],
    { stdio: "ignore" });
  fs.rmSync(path.dirname(pdf), { recursive: true, force: true });
}, { demo: true });
