// The window's memory over a day at the till: a store of 10,000 sales, then
// sales through the real window as a cashier makes them (the reader, F10,
// Enter; one every 0.5 to 0.75 s), and the memory of the program's processes
// (the program and the web view's own) summed from their resident sets after
// the first 50 sales, every 50 after that, and after a minute idle.
// A measure, not a test: it prints a table and fails only when a step fails.
// The page is painted as the program paints it by default (PINTURA_NA_CPU=1:
// as the end-to-end tests paint it).
//
//   node tests/e2e/memoria_caixa.mjs build/bin/balcora <capturas> build/bin/vigia_bandeja [vendas]
import fs from "node:fs";
import {
  By, Key, abrirComoDono, achar, arvoreDoPrograma, captura, clicar, esperarTexto, lojaComHistoria, pagina,
  passarNoLeitor, porTexto, rodar, teclar,
} from "./comum.mjs";

const VENDAS = Number(process.argv[5] ?? 550);
const HISTORIA = 10000;

// The resident memory of the program's processes, summed, and by process: all
// of it, and the anonymous part (the heaps; the rest is files mapped in, such
// as the store read through its memory map, and memory shared between them).
function memoriaDaArvore() {
  let kb = 0;
  const porNome = {};
  for (const pid of arvoreDoPrograma()) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
      const campo = (nome) => Number(status.match(new RegExp(`^${nome}:\\s+(\\d+)`, "m"))?.[1] ?? 0);
      const nome = status.match(/^Name:\s+(.*)$/m)[1];
      kb += campo("VmRSS");
      const p = (porNome[nome] ??= { rss: 0, anon: 0 });
      p.rss += campo("VmRSS");
      p.anon += campo("RssAnon");
    } catch {
      // gone meanwhile
    }
  }
  const mb = (v) => (v / 1024).toFixed(1);
  const partes = Object.entries(porNome).map(([n, p]) => `${n} ${mb(p.rss)} (anônima ${mb(p.anon)})`);
  return { mb: kb / 1024, texto: `${mb(kb)} MB: ${partes.join(", ")}` };
}

await rodar("memoria-caixa", async () => {
  const driver = pagina();
  await abrirComoDono();
  const codigos = await lojaComHistoria(HISTORIA);
  // A fresh page, as the cashier's day starts.
  await driver.navigate().refresh();
  await clicar("button", "Caixa");
  await achar(By.id("caixa-leitor"));

  const linhas = [];
  let base = null;
  for (let n = 1; n <= VENDAS; n++) {
    const comeco = Date.now();
    await passarNoLeitor(codigos[n % codigos.length]);
    await esperarTexto(".caixa-total b", "R$ 49,90");
    await teclar(Key.F10);
    await achar(By.id("pagamento-dinheiro"));
    await teclar(Key.ENTER);
    await achar(By.css(".venda-concluida h2"));
    if (n === 50 || n % 50 === 0) {
      const m = memoriaDaArvore();
      if (n === 50) base = m.mb;
      linhas.push(`${String(n).padStart(4)} vendas: ${m.texto}, +${(m.mb - base).toFixed(1)} MB desde a 50ª`);
      console.log(linhas.at(-1));
    }
    const pausa = 500 + Math.random() * 250 - (Date.now() - comeco);
    if (pausa > 0) await new Promise((r) => setTimeout(r, pausa));
  }
  await captura("ultima-venda");
  // A minute idle on the completed sale.
  await new Promise((r) => setTimeout(r, 60000));
  const m = memoriaDaArvore();
  console.log(`após 60 s parado: ${m.texto}, +${(m.mb - base).toFixed(1)} MB desde a 50ª`);
  await achar(porTexto("button", "Nova venda"));
}, { pinturaPadrao: process.env.PINTURA_NA_CPU !== "1" });
