// Whether the till's lookups freeze the window while the store works hard: a
// store of 10,000 sales, the year's report and a backup asked again and again
// from the page, and meanwhile 200 scans at the till through the real window.
// The scans reach the window from the X server (X Test), as a barcode reader's
// do: a code's digits and Enter at once; the next one comes once the piece is
// in the sale, and not before 100 ms. The driver neither types nor polls: the
// page itself says when the piece is in (one asynchronous script a scan,
// answered by a watcher of the page's changes).
// The page notes the time of every animation frame (requestAnimationFrame);
// the longest gap between two frames while the scans run is the longest the
// window stood still. To tell the lookups' share from the load's, the gaps are
// given for the scans alone, the load alone and both together. Beside them, the
// longest waits of a timer chain in the page (setTimeout 0, again and again):
// long waits there mean the page's own thread was busy or got no processor;
// long frame gaps with short waits mean the painting held the frames. For the
// phase with both, each gap over two frames (34 ms) is listed with the timer's
// longest wait inside it and what the page saw then (a scan's Enter, the
// report's or the backup's answer), and for the page's and the window's main
// threads how much of the gap each ran, waited for a processor or slept (read
// from /proc every 2 ms during that phase). Then the processor time of the program's
// threads in that phase, and how long they waited for a processor, by thread
// name and nice value (threads that ended meanwhile, as the report's and the
// backup's own do, are left out). The page's notes are read once, after the
// last phase.
// A measure, not a test: it prints the gaps. The page is painted as the
// program paints it by default (PINTURA_NA_CPU=1: as the end-to-end tests paint it).
//
//   node tests/e2e/quadros_caixa.mjs build/bin/balcora <capturas> build/bin/vigia_bandeja [leituras]
import fs from "node:fs";
import {
  By, abrirComoDono, achar, arvoreDoPrograma, assert, clicar, invocar, lojaComHistoria, pagina, rodar, tecladoDoX,
} from "./comum.mjs";

const LEITURAS = Number(process.argv[5] ?? 200);
const PASSO_MS = 100;

const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

// Processor time and time waiting for a processor of each thread of the
// program's processes, by thread id, from /proc (schedstat, in ns).
function fios() {
  const m = new Map();
  for (const pid of arvoreDoPrograma()) {
    let nomeDoProcesso = "";
    let tarefas = [];
    try {
      nomeDoProcesso = fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      tarefas = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue; // gone meanwhile
    }
    for (const t of tarefas) {
      try {
        const [cpu, espera] = fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, "utf8").split(" ").map(Number);
        const nome = fs.readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8").trim();
        const nice = fs.readFileSync(`/proc/${pid}/task/${t}/stat`, "utf8").replace(/^.*\) /, "").split(" ")[16];
        const fio = t === pid ? "principal" : nome;
        m.set(t, { nome: `${nomeDoProcesso}/${fio} (nice ${nice})`, cpu, espera });
      } catch {
        // gone meanwhile
      }
    }
  }
  return m;
}
// The page's and the window's main threads, read every 2 ms between `ligar`
// and `desligar`: [time since the epoch in ms, processor ns, waiting ns] a reading.
function amostrador() {
  const alvos = [];
  for (const pid of arvoreDoPrograma()) {
    let nome = "";
    try {
      nome = fs.readFileSync(`/proc/${pid}/comm`, "utf8");
    } catch {
      continue; // gone meanwhile
    }
    if (nome.startsWith("WebKitWebProces")) alvos.push({ pid, nome: "página", notas: [] });
    else if (nome.startsWith("balcora")) alvos.push({ pid, nome: "janela", notas: [] });
  }
  let relogio = null;
  const ler = () => {
    const t = performance.timeOrigin + performance.now();
    for (const a of alvos) {
      try {
        const [cpu, espera] = fs.readFileSync(`/proc/${a.pid}/task/${a.pid}/schedstat`, "utf8").split(" ").map(Number);
        a.notas.push([t, cpu, espera]);
      } catch {
        // gone meanwhile
      }
    }
  };
  return {
    ligar: () => { relogio = setInterval(ler, 2); },
    desligar: () => clearInterval(relogio),
    // What each thread did from `de` to `ate` (ms since the epoch), from the readings around them.
    entre: (de, ate) => alvos.map(({ nome, notas }) => {
      const antes = notas.findLast(([t]) => t <= de) ?? notas[0];
      const depois = notas.find(([t]) => t >= ate) ?? notas.at(-1);
      if (!antes || !depois) return `${nome} ?`;
      const cpu = (depois[1] - antes[1]) / 1e6;
      const espera = (depois[2] - antes[2]) / 1e6;
      const passou = depois[0] - antes[0];
      return `${nome} rodou ${cpu.toFixed(0)}, esperou ${espera.toFixed(0)}, dormiu ${Math.max(0, passou - cpu - espera).toFixed(0)} em ${passou.toFixed(0)}`;
    }).join("; "),
  };
}
function tempoDosFios(antes, depois) {
  const porNome = new Map();
  for (const [t, f] of depois) {
    const a = antes.get(t) ?? { cpu: 0, espera: 0 };
    const s = porNome.get(f.nome) ?? { cpu: 0, espera: 0, n: 0 };
    s.cpu += (f.cpu - a.cpu) / 1e6;
    s.espera += (f.espera - a.espera) / 1e6;
    s.n += 1;
    porNome.set(f.nome, s);
  }
  return [...porNome].filter(([, s]) => s.cpu >= 100).sort((x, y) => y[1].cpu - x[1].cpu)
    .map(([nome, s]) => `  ${nome} ×${s.n}: ${s.cpu.toFixed(0)} ms de processador, ${s.espera.toFixed(0)} ms à espera dele`);
}

await rodar("quadros-caixa", async ({ tela }) => {
  const driver = pagina();
  await abrirComoDono();
  const codigos = await lojaComHistoria(10000);
  const chave = await invocar("backup_chave_recuperacao", { senha: "segredo" });
  if (chave.erro) throw new Error(chave.erro);
  await clicar("button", "Caixa");
  await achar(By.id("caixa-leitor"));
  const ano = new Date().getFullYear();

  const teclado = tecladoDoX(tela);

  // The page notes every animation frame, the timer's turns and what happened
  // when; the year's report and the backup are asked again as soon as they
  // answer, while `carga` is on.
  await driver.executeScript(`
    window.__carga = { ligada: false, relatorios: 0, backups: 0, erros: [] };
    window.__quadros = [];
    const quadro = (t) => { window.__quadros.push(t); requestAnimationFrame(quadro); };
    requestAnimationFrame(quadro);
    window.__voltas = [];
    const volta = () => { window.__voltas.push(performance.now()); setTimeout(volta, 0); };
    volta();
    window.__fatos = [];
    document.addEventListener("keydown", (e) => {
      if (e.key === "Enter") window.__fatos.push([performance.now(), "Enter"]);
    }, true);`);
  const ligarCarga = () => driver.executeScript(`
    window.__carga.ligada = true;
    const laco = async (comando, args, conta) => {
      while (window.__carga.ligada) {
        try {
          await window.__BALCORA__.invoke(comando, args);
          window.__carga[conta]++;
          window.__fatos.push([performance.now(), conta]);
        } catch (e) { window.__carga.erros.push(String(e)); }
      }
    };
    laco("relatorio", { periodo: { de: "${ano}-01-01", ate: "${ano}-12-31" } }, "relatorios");
    laco("backup_fazer_agora", {}, "backups");`);
  const agora = () => driver.executeScript("return performance.now()");

  let lidas = 0;
  const ler = async () => {
    for (let n = 0; n < LEITURAS; n++) {
      const comeco = Date.now();
      lidas += 1;
      await teclado.apertar(...codigos[lidas % codigos.length], "Return");
      const vistas = await driver.executeAsyncScript(`
        const [esperadas, feito] = arguments;
        const pecas = () => [...document.querySelectorAll(".caixa-qtd .numero")].reduce((s, e) => s + Number(e.textContent), 0);
        if (pecas() >= esperadas) return feito(pecas());
        const fim = setTimeout(() => { observador.disconnect(); feito(pecas()); }, 10000);
        const observador = new MutationObserver(() => {
          if (pecas() < esperadas) return;
          observador.disconnect();
          clearTimeout(fim);
          feito(pecas());
        });
        observador.observe(document.body, { subtree: true, childList: true, characterData: true });`, lidas);
      assert.equal(vistas, lidas, `a ${lidas}ª peça na venda`);
      await pausa(PASSO_MS - (Date.now() - comeco));
    }
  };
  // The phases' times, and the threads' times in the last one; the page's notes
  // are read once, at the end: reading them between phases would make garbage
  // for the page to collect in the middle of the next.
  const fases = [];
  const fase = async (nome, fazer) => {
    const de = await agora();
    const antes = fios();
    await fazer();
    fases.push({ nome, de, ate: await agora(), tempos: tempoDosFios(antes, fios()) });
  };
  await fase(`${LEITURAS} leituras sem carga`, ler);
  await ligarCarga();
  await fase("carga sem leituras", () => pausa(fases[0].ate - fases[0].de));
  const fiosPrincipais = amostrador();
  fiosPrincipais.ligar();
  await fase(`${LEITURAS} leituras com a carga`, ler);
  fiosPrincipais.desligar();
  const origem = await driver.executeScript("return performance.timeOrigin");
  const carga = await driver.executeScript("window.__carga.ligada = false; return window.__carga");
  const [quadros, voltas, fatos] = await driver.executeScript("return [window.__quadros, window.__voltas, window.__fatos]");
  // The longest gaps between the times in `notas` (frames or timer turns) from `de` to `ate`.
  const intervalos = (notas, de, ate) => {
    const q = notas.filter((t) => t >= de && t <= ate);
    return q.slice(1).map((t, i) => [q[i], t - q[i]]);
  };
  const maiores = (lista) => lista.map(([, v]) => v).sort((a, b) => b - a).slice(0, 6).map((v) => v.toFixed(0)).join(", ");
  for (const [i, { nome, de, ate, tempos }] of fases.entries()) {
    console.log(`${nome}: ${((ate - de) / 1000).toFixed(1)} s; maiores intervalos entre quadros (ms): `
      + `${maiores(intervalos(quadros, de, ate))}; maiores esperas da página (ms): ${maiores(intervalos(voltas, de, ate))}`);
    if (i < fases.length - 1) continue;
    // Each frame gap over two frames: the timer's longest wait inside it and what the page saw from 20 ms before.
    for (const [a, v] of intervalos(quadros, de, ate).filter(([, v]) => v > 34)) {
      const espera = Math.max(0, ...intervalos(voltas, 0, Infinity).filter(([t, w]) => t < a + v && t + w > a).map(([, w]) => w));
      const vistos = fatos.filter(([t]) => t >= a - 20 && t <= a + v).map(([t, o]) => `${o} em ${(t - a).toFixed(0)}`);
      console.log(`  aos ${((a - de) / 1000).toFixed(1)} s: ${v.toFixed(0)} ms sem quadro; maior espera do timer`
        + ` ${espera.toFixed(0)} ms; ${vistos.join(", ") || "nada visto"}\n    ${fiosPrincipais.entre(origem + a, origem + a + v)}`);
    }
    console.log(tempos.join("\n"));
  }
  console.log(`${carga.relatorios} relatórios do ano e ${carga.backups} backups (${carga.erros.length} erros`
    + `${carga.erros.length ? `: ${carga.erros[0]}` : ""})`);
  teclado.fim();
}, { pinturaPadrao: process.env.PINTURA_NA_CPU !== "1" });
