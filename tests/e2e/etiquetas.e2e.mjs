// End-to-end test of printing labels: the same queue printed from the labels
// screen straight to a PDF file (the host's test-only print road) on the roll
// and on A4 sheets, its pages measured, read back as text for the layout and
// as images whose EAN-13 bar codes must decode to the products' codes.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { By, achar, assert, captura, clicar, digitar, entrar, pagina, porTexto, rodar } from "./comum.mjs";
import { esperarPdf, palavrasComCaixas, textoComPosicoes } from "./pdf.mjs";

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
  // Where a label's first word stands from the label's corner (a roll page has no margin).
  const noRolo = palavrasComCaixas(pdf)[0];

  // The A4 sheets: the queue raised to 53 labels (30 watches, 23 mugs) in its
  // own fields prints three pages of 24, 24 and 5, three labels to a row at
  // their own size from the sheet's margins of 7 mm at the left and 10 mm at
  // the top of every page: every word of the PDF stands inside one die-cut
  // cell, each cell holding one whole label, and every label's bars decode.
  fs.rmSync(pdf);
  await pagina().manage().window().setRect({ width: 1280, height: 720 });
  for (const [produto, quantas] of [["Relógio", "30"], ["Caneca", "23"]]) {
    const campo = await achar(By.css(`input[aria-label^='Quantidade de ${produto}']`));
    await campo.clear();
    await campo.sendKeys(quantas);
  }
  await (await achar(By.xpath("//select[@id='etiquetas-formato']/option[@value='a4']"))).click();
  await achar(porTexto("button", "Imprimir 53 etiquetas"));
  await captura("fila-a4-1280x720");
  await clicar("button", "Imprimir 53 etiquetas");
  await esperarPdf(pdf);
  info = execFileSync("pdfinfo", ["-l", "3", pdf], { encoding: "utf8" });
  assert.match(info, /Pages:\s+3\n/);
  assert.equal([...info.matchAll(/Page\s+\d size:\s+595 x 842 pts \(A4\)/g)].length, 3, info);
  const mm = 72 / 25.4;
  const celula = (p) => {
    const [coluna, linha] = [Math.floor((p.x0 / mm - 7) / 63.5), Math.floor((p.y0 / mm - 10) / 33.9)];
    const [x, y] = [(7 + coluna * 63.5) * mm, (10 + linha * 33.9) * mm];
    const dentro = coluna >= 0 && coluna < 3 && linha >= 0 && linha < 8 && p.x1 <= x + 63.5 * mm && p.y1 <= y + 33.9 * mm;
    assert.ok(dentro, `"${p.texto}" fora das etiquetas na página ${p.pagina}: ${p.x0}, ${p.y0} a ${p.x1}, ${p.y1}`);
    return linha * 3 + coluna;
  };
  const etiquetas = new Map();
  for (const p of palavrasComCaixas(pdf)) {
    const chave = `${p.pagina}:${celula(p)}`;
    etiquetas.set(chave, [...(etiquetas.get(chave) ?? []), p]);
  }
  // A label's words line by line (a word whose middle falls within a line's
  // height belongs to it), each line left to right.
  const texto = (palavras) => {
    const linhas = [];
    for (const p of [...palavras].sort((a, b) => a.y0 - b.y0)) {
      const meio = (p.y0 + p.y1) / 2;
      const linha = linhas.find((l) => meio > l[0].y0 && meio < l[0].y1);
      if (linha) linha.push(p);
      else linhas.push([p]);
    }
    return linhas.map((l) => l.sort((a, b) => a.x0 - b.x0).map((p) => p.texto).join(" ")).join(" ");
  };
  const [relogio, caneca] = [texto(etiquetas.get("1:0")), texto(etiquetas.get("3:4"))];
  // The store's name, the variation, the description, the price and the
  // code (its spaced digits may come apart).
  const partes = (t) => /^(\S.*) Único (.+) (R\$ [\d,]+) ([\d ]+)$/.exec(t)?.slice(1).map((p) => p.replace(/(\d) (?=\d)/g, "$1"));
  const loja = partes(relogio)?.[0];
  assert.deepEqual(partes(relogio), [loja, "Relógio digital esportivo", "R$ 129,90", "7891000100110"], relogio);
  assert.deepEqual(partes(caneca), [loja, "Caneca porcelana 350 ml", "R$ 29,90", "7891000100141"], caneca);
  const esperadas = Array.from({ length: 53 }, (_, i) => [`${Math.floor(i / 24) + 1}:${i % 24}`, i < 30 ? relogio : caneca]);
  assert.deepEqual([...etiquetas].map(([chave, palavras]) => [chave, texto(palavras)]), esperadas);
  // Every page's first label stands 7 mm from the left and 10 mm from the top.
  for (const n of [1, 2, 3]) {
    const p = etiquetas.get(`${n}:0`)[0];
    assert.ok(Math.abs(p.x0 - noRolo.x0 - 7 * mm) < 0.5 && Math.abs(p.y0 - noRolo.y0 - 10 * mm) < 0.5,
      `página ${n}: ${p.x0}, ${p.y0} (no rolo ${noRolo.x0}, ${noRolo.y0})`);
  }

  // Each label's bars, read from its own cell drawn at 300 dpi (a reader
  // reports a repeated code once).
  const k = 300 / 72;
  for (const [chave] of esperadas) {
    const [pg, n] = chave.split(":").map(Number);
    const recorte = path.join(pasta, `etiqueta-${pg}-${n}`);
    execFileSync("pdftoppm", ["-r", "300", "-png", "-singlefile", "-f", String(pg), "-l", String(pg),
      "-x", String(Math.round((7 + (n % 3) * 63.5) * mm * k)), "-y", String(Math.round((10 + Math.floor(n / 3) * 33.9) * mm * k)),
      "-W", String(Math.round(63.5 * mm * k)), "-H", String(Math.round(33.9 * mm * k)), pdf, recorte], { stdio: "ignore" });
    const lido = execFileSync("zbarimg", ["--quiet", "-Sdisable", "-Sean13.enable", `${recorte}.png`],
      { encoding: "utf8" }).trim();
    assert.equal(lido, n + (pg - 1) * 24 < 30 ? esperado["R$ 129,90"] : esperado["R$ 29,90"], `etiqueta ${chave}`);
  }
  // The printed sheets beside the screenshots, to be looked at.
  execFileSync("pdftoppm", ["-r", "60", "-png", pdf, path.join(process.argv[3], "etiquetas-folha-impressa")],
    { stdio: "ignore" });
  fs.rmSync(path.dirname(pdf), { recursive: true, force: true });
}, { demo: true });
