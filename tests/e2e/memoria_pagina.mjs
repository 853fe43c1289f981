// What one step of the till keeps in the page's process, without keys: the
// page's own script repeats the step as fast as the page answers (no pace, no
// X keys, no typing and so no undo history), and the memory of the program's
// processes is read after every round, beside a census of the nodes the page
// made: how many it made, how many of those are still alive after a
// collection, and how many the document holds. With the script compilers off
// (JSC_useJIT=0) the engine's memory grows without the collector's saw, so a
// step that keeps something shows as a straight line.
// A measure, not a test: it prints a line a round.
//
//   MEMORIA_PASSO=venda|ler_limpar|pagar_esc|ler \
//   node tests/e2e/memoria_pagina.mjs build/bin/balcora <capturas> build/bin/vigia_bandeja [por rodada]
//
// venda: a piece read, F10, the payment's form sent, "Nova venda"; ler_limpar:
// a piece read and "Limpar venda"; pagar_esc: the payment opened and closed
// on a sale of one piece; ler: the lookup alone, through the bridge.
import fs from "node:fs";
import { abrirComoDono, achar, arvoreDoPrograma, By, clicar, lojaComHistoria, pagina, rodar } from "./comum.mjs";

const POR_RODADA = Number(process.argv[5] ?? 100);
const RODADAS = 6;
const PASSO = process.env.MEMORIA_PASSO ?? "venda";

function memoria() {
  const partes = [];
  for (const pid of arvoreDoPrograma()) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const nome = fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      partes.push(`${nome} privada ${(Number(rollup.match(/^Private_Dirty:\s+(\d+)/m)[1]) / 1024).toFixed(1)} MB`);
    } catch {
      // gone meanwhile
    }
  }
  return partes.join(", ");
}

// Counts every node the page makes from now on, and those of them no
// collection has taken yet.
const CENSO = `
  window.__censo = { feitos: 0, vivos: 0 };
  const registro = new FinalizationRegistry(() => { window.__censo.vivos -= 1; });
  for (const nome of ["createElement", "createElementNS", "createTextNode"]) {
    const original = Document.prototype[nome];
    Document.prototype[nome] = function (...a) {
      const no = original.apply(this, a);
      window.__censo.feitos += 1;
      window.__censo.vivos += 1;
      registro.register(no, 0);
      return no;
    };
  }`;

// Garbage enough for a collection, then the census once its finalizers ran.
const LER_CENSO = `
  const feito = arguments[arguments.length - 1];
  let lixo = [];
  for (let i = 0; i < 300; i++) { lixo.push(new Array(50000).fill(i)); if (lixo.length > 20) lixo = []; }
  setTimeout(() => {
    let noDocumento = 0;
    for (const w = document.createTreeWalker(document, NodeFilter.SHOW_ALL); w.nextNode();) noDocumento += 1;
    feito({ ...window.__censo, noDocumento });
  }, 500);`;

// One round of the step, in the page.
const RODADA = `
  const feito = arguments[arguments.length - 1];
  const [codigos, n, passo] = arguments;
  const esperar = async (f, o) => {
    for (let k = 0; k < 400 && !f(); k++) await new Promise((r) => setTimeout(r, 10));
    if (!f()) throw new Error("sem " + o);
  };
  const pausa = () => new Promise((r) => setTimeout(r, 50));
  const botao = (texto) => [...document.querySelectorAll("button")].find((b) => b.textContent === texto);
  const tecla = (key) => document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  const total = () => document.querySelector(".caixa-total b")?.textContent;
  const lerPeca = async (codigo) => {
    const leitor = document.getElementById("caixa-leitor");
    leitor.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(leitor, codigo);
    leitor.dispatchEvent(new Event("input", { bubbles: true }));
    leitor.form.requestSubmit();
    await esperar(() => total() === "R$ 49,90", "a peça");
  };
  (async () => {
    if (passo === "pagar_esc" && total() !== "R$ 49,90") await lerPeca(codigos[0]);
    for (let i = 0; i < n; i++) {
      const codigo = codigos[i % codigos.length];
      if (passo === "ler") {
        await window.__BALCORA__.invoke("caixa_ler", { codigo });
        continue;
      }
      if (passo !== "pagar_esc") await lerPeca(codigo);
      await pausa();
      if (passo === "ler_limpar") {
        botao("Limpar venda").click();
        await esperar(() => total() === "R$ 0,00", "a venda limpa");
        continue;
      }
      tecla("F10");
      await esperar(() => document.activeElement?.closest(".caixa-pagamento") != null, "o pagamento");
      await pausa();
      if (passo === "pagar_esc") {
        tecla("Escape");
        await esperar(() => document.querySelector(".caixa-pagamento") === null, "o pagamento fechado");
        continue;
      }
      document.activeElement.form.requestSubmit();
      await esperar(() => document.querySelector(".venda-concluida h2") !== null, "a venda concluída");
      await pausa();
      // A click of the mouse: "Nova venda" answers the keyboard only after a pause.
      botao("Nova venda").dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 1 }));
      await esperar(() => total() === "R$ 0,00", "a nova venda");
    }
  })().then(() => feito(null), (e) => feito(String(e)));`;

await rodar("memoria-pagina", async () => {
  await abrirComoDono();
  const codigos = await lojaComHistoria(2000);
  await pagina().navigate().refresh();
  await clicar("button", "Caixa");
  await achar(By.id("caixa-leitor"));
  await pagina().executeScript(CENSO);
  console.log(`início: ${memoria()}`);
  for (let r = 1; r <= RODADAS; r++) {
    await pagina().manage().setTimeouts({ script: 120000 });
    const falha = await pagina().executeAsyncScript(RODADA, codigos, POR_RODADA, PASSO);
    if (falha) throw new Error(falha);
    const c = await pagina().executeAsyncScript(LER_CENSO);
    console.log(`${String(r * POR_RODADA).padStart(4)} × ${PASSO}: ${memoria()}; página: ${c.feitos} nós feitos, `
      + `${c.vivos} deles vivos, ${c.noDocumento} no documento`);
  }
});
