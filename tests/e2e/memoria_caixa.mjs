// The window's memory over a day at the till: a store of 10,000 sales, then
// sales through the real window as a cashier makes them (the reader, F10,
// Enter; one every 0.5 to 0.75 s), and the memory of the program's processes
// (the program and the web view's own) summed from their resident sets after
// the first 50 sales, every 50 after that, and after a minute idle, each
// process's private dirty part beside it, and whether the pages were kept off
// the accessibility bus.
// A measure, not a test: it prints a table and fails only when a step fails.
// The page is painted as the program paints it by default (PINTURA_NA_CPU=1:
// as the end-to-end tests paint it).
//
//   node tests/e2e/memoria_caixa.mjs build/bin/balcora <capturas> build/bin/vigia_bandeja [vendas]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  By, abrirComoDono, achar, arvoreDoPrograma, assert, campoDoProcesso, captura, clicar, esperar, esperarTexto,
  lojaComHistoria, pagina, pidDoPrograma, porTexto, rodar, tecladoDoX,
} from "./comum.mjs";

const VENDAS = Number(process.argv[5] ?? 550);
const HISTORIA = 10000;

// The resident memory of the program's processes, summed, and by process: all
// of it, and its private dirty part (the heaps and whatever the process wrote
// itself; the rest is files mapped in, such as the store read through its
// memory map, and memory shared between them).
// With MEMORIA_SMAPS=<pasta>, each process's whole map is kept there at each
// measure, to compare which of its regions grew.
function memoriaDaArvore(rotulo, raiz = null) {
  let kb = 0;
  const porNome = {};
  for (const pid of arvoreDoPrograma(raiz)) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const campo = (nome) => Number(rollup.match(new RegExp(`^${nome}:\\s+(\\d+)`, "m"))?.[1] ?? 0);
      const nome = fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      if (process.env.MEMORIA_SMAPS && rotulo) {
        fs.mkdirSync(process.env.MEMORIA_SMAPS, { recursive: true });
        fs.writeFileSync(`${process.env.MEMORIA_SMAPS}/${nome}-${pid}-${rotulo}`, fs.readFileSync(`/proc/${pid}/smaps`));
      }
      kb += campo("Rss");
      const p = (porNome[nome] ??= { rss: 0, privada: 0 });
      p.rss += campo("Rss");
      p.privada += campo("Private_Dirty");
    } catch {
      // gone meanwhile
    }
  }
  const mb = (v) => (v / 1024).toFixed(1);
  const partes = Object.entries(porNome).map(([n, p]) => `${n} ${mb(p.rss)} (privada ${mb(p.privada)})`);
  return { mb: kb / 1024, texto: `${mb(kb)} MB: ${partes.join(", ")}` };
}

// Whether the pages' processes were kept off the desktop's accessibility bus:
// on it, the engine keeps about 75 KB more a sale, so a reading means little
// without it.
function barramentoDasPaginas(raiz = null) {
  for (const pid of arvoreDoPrograma(raiz)) {
    try {
      if (fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim() !== "WebKitWebProces") continue;
      const ambiente = fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
      const valor = ambiente.find((v) => v.startsWith("WEBKIT_A11Y_BUS_ADDRESS="))?.slice(24);
      if (valor === "") return "páginas fora do barramento de acessibilidade";
      return valor === undefined ? "páginas livres para o barramento de acessibilidade"
        : `páginas no barramento de acessibilidade ${valor}`;
    } catch {
      // gone meanwhile
    }
  }
  return "processo das páginas não encontrado";
}

// What the page holds that could grow sale by sale: its elements, its images
// and the files it fetched.
const sondaDaPagina = () => pagina().executeScript(() => ({
  elementos: document.getElementsByTagName("*").length,
  imagens: document.images.length,
  recursos: performance.getEntriesByType("resource").length,
}));

// Waits in the page for an element without taking a handle to it: the driver
// keeps the elements it hands out for as long as its session lasts, and the
// cashier's page keeps nothing of the driver's.
const aparecer = (css) => esperar(
  () => pagina().executeScript("return document.querySelector(arguments[0]) !== null", css), css);

const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

// MEMORIA_SEM_DRIVER=1: once the store is made, the driver ends its session
// (the program closes as it does at the end of a day) and the program is
// started again as a shop starts it, without automation. From then on only
// the X keys reach it: the login, the menu and every sale, at the pace above;
// the sales are counted in the store's file at the end. MEMORIA_PASSOS
// changes what a round is in that mode (the default "codigo,F10,Return" is a
// sale; "codigo" alone only reads pieces, "codigo,F10,Escape" also opens and
// closes the payment), to tell which step keeps memory; the sales are then
// not counted.
const semDriver = process.env.MEMORIA_SEM_DRIVER === "1";

await rodar("memoria-caixa", async ({ tela, dados, iniciarPrograma }) => {
  const driver = pagina();
  await abrirComoDono();
  const codigos = await lojaComHistoria(HISTORIA);
  if (semDriver) {
    await semAutomacao({ tela, dados, iniciarPrograma, codigos });
    return;
  }
  // A fresh page, as the cashier's day starts.
  await driver.navigate().refresh();
  await clicar("button", "Caixa");
  await achar(By.id("caixa-leitor"));

  // The keys reach the window from the X server (X Test), as a reader's and a
  // keyboard's do, not through the driver's own input path; the driver only
  // reads the page, to wait for each step.
  const { apertar, fim } = tecladoDoX(tela);

  const linhas = [];
  let base = null;
  console.log(`   início: ${memoriaDaArvore("inicio").texto}; ${barramentoDasPaginas()}`);
  for (let n = 1; n <= VENDAS; n++) {
    const comeco = Date.now();
    await apertar(...codigos[n % codigos.length], "Return");
    await esperarTexto(".caixa-total b", "R$ 49,90");
    // A cashier's pace between keys: an F10 a few milliseconds after the
    // line shows can lose the payment's focus to the reader.
    await pausa(120);
    await apertar("F10");
    // Enter concludes from the payment's field, which takes the focus once
    // the form is drawn.
    await esperar(() => driver.executeScript("return document.activeElement?.closest('.caixa-pagamento') != null"),
      "o foco no pagamento");
    await pausa(120);
    await apertar("Return");
    await aparecer(".venda-concluida h2");
    if (n === 50 || n % 50 === 0) {
      const m = memoriaDaArvore(String(n));
      if (n === 50) base = m.mb;
      const p = await sondaDaPagina();
      linhas.push(`${String(n).padStart(4)} vendas: ${m.texto}, +${(m.mb - base).toFixed(1)} MB desde a 50ª`
        + ` [página: ${p.elementos} elementos, ${p.imagens} imagens, ${p.recursos} recursos]`);
      console.log(linhas.at(-1));
    }
    const resto = 500 + Math.random() * 250 - (Date.now() - comeco);
    if (resto > 0) await pausa(resto);
  }
  await captura("ultima-venda");
  // A minute idle on the completed sale.
  await pausa(60000);
  const m = memoriaDaArvore("parado");
  console.log(`após 60 s parado: ${m.texto}, +${(m.mb - base).toFixed(1)} MB desde a 50ª`);
  await achar(porTexto("button", "Nova venda"));
  fim();
}, { pinturaPadrao: process.env.PINTURA_NA_CPU !== "1" });

function vendasNoArquivo(dados) {
  return Number(execFileSync("sqlite3", ["-readonly", path.join(dados, "loja.db"), "select count(*) from vendas"],
    { encoding: "utf8" }).trim());
}

async function semAutomacao({ tela, dados, iniciarPrograma, codigos }) {
  const antigo = pidDoPrograma();
  await pagina().quit().catch(() => {});
  await esperar(() => [null, "Z"].includes(campoDoProcesso(antigo, 0)), "o fim do programa com o driver", 60000);
  const antes = vendasNoArquivo(dados);
  const programa = iniciarPrograma();
  const memoria = (rotulo) => memoriaDaArvore(rotulo, programa.pid);
  // The login screen, its user field focused: a few seconds for the window.
  await pausa(8000);
  const { apertar, fim } = tecladoDoX(tela);
  const letras = (t) => [...t];
  await apertar(...letras("ana"), "Tab", ...letras("segredo"), "Return");
  await pausa(4000);
  // From the menu's first entry ("Painel do dia") to the next ("Caixa").
  for (const t of ["Tab", "Tab", "Return"]) {
    await apertar(t);
    await pausa(300);
  }
  await pausa(3000);
  let base = null;
  console.log(`   início: ${memoria("inicio").texto}; ${barramentoDasPaginas(programa.pid)}`);
  for (let n = 1; n <= VENDAS; n++) {
    const comeco = Date.now();
    for (const passo of (process.env.MEMORIA_PASSOS ?? "codigo,F10,Return").split(",")) {
      if (passo === "codigo") await apertar(...codigos[n % codigos.length], "Return");
      else await apertar(passo);
      await pausa(220);
    }
    if (n === 50 || n % 50 === 0) {
      await pausa(100);
      const m = memoria(String(n));
      if (n === 50) base = m.mb;
      console.log(`${String(n).padStart(4)} vendas: ${m.texto}, +${(m.mb - base).toFixed(1)} MB desde a 50ª`);
    }
    const resto = 500 + Math.random() * 250 - (Date.now() - comeco);
    if (resto > 0) await pausa(resto);
  }
  await pausa(60000);
  const m = memoria("parado");
  console.log(`após 60 s parado: ${m.texto}, +${(m.mb - base).toFixed(1)} MB desde a 50ª`);
  fim();
  const feitas = vendasNoArquivo(dados) - antes;
  console.log(`vendas feitas pelo teclado: ${feitas} de ${VENDAS}`);
  if (!process.env.MEMORIA_PASSOS) assert.equal(feitas, VENDAS, "nem toda venda pelo teclado foi feita");
  programa.kill("SIGTERM");
}
