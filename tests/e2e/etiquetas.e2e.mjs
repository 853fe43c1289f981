// End-to-end test of printing labels: a sheet of A4 labels printed from the
// labels screen straight to a PDF file (the host's test-only print road), its
// page read back as text for the layout and as an image whose EAN-13 bar codes
// must decode to the products' codes.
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
  await (await achar(By.xpath("//select[@id='etiquetas-formato']/option[@value='a4']"))).click();
  await achar(porTexto("button", "Imprimir 6 etiquetas"));
  await captura("fila");
  await clicar("button", "Imprimir 6 etiquetas");
  await esperarPdf(pdf);

  // One A4 page (595 × 842 points), the six labels three to a row.
  const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
  assert.match(info, /Pages:\s+1\n/);
  assert.match(info, /Page size:\s+595 x 842 pts \(A4\)/);
  const precos = textoComPosicoes(pdf).filter((p) => p.texto.startsWith("R$"));
  assert.deepEqual(precos.map((p) => p.texto).join(" "), "R$ 129,90 R$ 129,90 R$ 129,90 R$ 129,90 R$ 29,90 R$ 29,90");
  const colunas = [...new Set(precos.map((p) => Math.round(p.x)))];
  const linhas = [...new Set(precos.map((p) => Math.round(p.y)))];
  assert.equal(colunas.length, 3, `colunas: ${colunas}`);
  assert.equal(linhas.length, 2, `linhas: ${linhas}`);
  // 63,5 mm between columns (180 points), within what the engine's fitting of
  // the page to the paper changes (it lays pages out a little narrower than the paper).
  for (const d of [colunas[1] - colunas[0], colunas[2] - colunas[1]]) {
    assert.ok(Math.abs(d - 180) <= 180 * 0.03, `colunas: ${colunas}`);
  }

  // The bars of each label, read from the page drawn at 300 dpi: the strip
  // under its price, one label at a time (a reader reports a repeated code once).
  const k = 300 / 72;
  const esperado = { "R$ 129,90": "EAN-13:7891000100110", "R$ 29,90": "EAN-13:7891000100141" };
  for (const [i, p] of precos.entries()) {
    const recorte = path.join(pasta, `etiqueta-${i}`);
    execFileSync("pdftoppm", ["-r", "300", "-png", "-singlefile", "-x", String(Math.round((p.x - 8) * k)),
      "-y", String(Math.round(p.y * k)), "-W", String(Math.round(186 * k)), "-H", String(Math.round(60 * k)),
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
