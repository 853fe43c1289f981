// Whether the till's lookups freeze the window while the store works hard: a
// store of 10,000 sales, the year's report and a backup asked again and again
// from the page, and meanwhile 200 scans at the till through the real window.
// The page notes the time of every animation frame (requestAnimationFrame);
// the longest gap between two frames while the scans run is the longest the
// window stood still. To tell the lookups' share from the load's, the gaps are
// given for the scans alone, the load alone and both together. Beside them, the
// longest waits of a timer chain in the page (setTimeout 0, again and again):
// long waits there mean the page's own thread was busy or got no processor;
// long frame gaps with short waits mean the painting held the frames. A measure, not
// a test: it prints the gaps. The page is painted as the program paints it by
// default (on the CPU when the computer has no GPU; PINTURA_NA_CPU=1: as the
// end-to-end tests paint it).
//
//   node tests/e2e/quadros_caixa.mjs build/bin/balcora <capturas> build/bin/vigia_bandeja [leituras]
import {
  By, abrirComoDono, achar, clicar, esperar, invocar, lojaComHistoria, pagina, passarNoLeitor, rodar,
} from "./comum.mjs";

const LEITURAS = Number(process.argv[5] ?? 200);

await rodar("quadros-caixa", async () => {
  const driver = pagina();
  await abrirComoDono();
  const codigos = await lojaComHistoria(10000);
  const chave = await invocar("backup_chave_recuperacao", { senha: "segredo" });
  if (chave.erro) throw new Error(chave.erro);
  await clicar("button", "Caixa");
  await achar(By.id("caixa-leitor"));
  const ano = new Date().getFullYear();

  // The page notes every animation frame; the year's report and the backup
  // are asked again as soon as they answer, while `carga` is on.
  await driver.executeScript(`
    window.__carga = { ligada: false, relatorios: 0, backups: 0, erros: [] };
    window.__quadros = [];
    const quadro = (t) => { window.__quadros.push(t); requestAnimationFrame(quadro); };
    requestAnimationFrame(quadro);
    window.__voltas = [];
    const volta = () => { window.__voltas.push(performance.now()); setTimeout(volta, 0); };
    volta();`);
  const ligarCarga = () => driver.executeScript(`
    window.__carga.ligada = true;
    const laco = async (comando, args, conta) => {
      while (window.__carga.ligada) {
        try { await window.__BALCORA__.invoke(comando, args); window.__carga[conta]++; }
        catch (e) { window.__carga.erros.push(String(e)); }
      }
    };
    laco("relatorio", { periodo: { de: "${ano}-01-01", ate: "${ano}-12-31" } }, "relatorios");
    laco("backup_fazer_agora", {}, "backups");`);
  const agora = () => driver.executeScript("return performance.now()");
  let lidas = 0;
  const ler = async () => {
    for (let n = 0; n < LEITURAS; n++) {
      lidas += 1;
      await passarNoLeitor(codigos[lidas % codigos.length]);
      await esperar(async () => (await driver.executeScript(`
        return [...document.querySelectorAll(".caixa-qtd .numero")].reduce((s, e) => s + Number(e.textContent), 0)`))
        === lidas % 900, `a ${lidas}ª peça na venda`);
      if (lidas % 900 === 0) throw new Error("venda cheia");
    }
  };
  // The longest gaps between the times noted in `nome` (frames or timer turns) from `de` to `ate`.
  const intervalos = async (de, ate, nome = "__quadros") => {
    const q = (await driver.executeScript(`return window.${nome}`)).filter((t) => t >= de && t <= ate);
    return q.slice(1).map((t, i) => t - q[i]).sort((a, b) => b - a).slice(0, 6).map((v) => v.toFixed(0)).join(", ");
  };
  const fase = async (nome, fazer) => {
    const de = await agora();
    await fazer();
    const ate = await agora();
    console.log(`${nome}: ${((ate - de) / 1000).toFixed(1)} s; maiores intervalos entre quadros (ms): ${await intervalos(de, ate)}`
      + `; maiores esperas da página (ms): ${await intervalos(de, ate, "__voltas")}`);
    return ate - de;
  };

  const tempo = await fase(`${LEITURAS} leituras sem carga`, ler);
  await ligarCarga();
  await fase("carga sem leituras", () => new Promise((r) => setTimeout(r, tempo)));
  await fase(`${LEITURAS} leituras com a carga`, ler);
  const carga = await driver.executeScript("window.__carga.ligada = false; return window.__carga");
  console.log(`${carga.relatorios} relatórios do ano e ${carga.backups} backups (${carga.erros.length} erros`
    + `${carga.erros.length ? `: ${carga.erros[0]}` : ""})`);
}, { pinturaPadrao: process.env.PINTURA_NA_CPU !== "1" });
