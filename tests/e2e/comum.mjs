// What the end-to-end tests share: a private Xvfb, a private session bus with
// a stand-in tray host, WebKitWebDriver starting `balcora` on an empty data
// folder with automation allowed, and helpers over the page. Each test file
// calls `rodar` with its steps; a screenshot of each step is kept in the
// folder given on the command line.
//
// Usage of a test file: node <arquivo>.e2e.mjs <programa> <pasta-das-capturas> <vigia-da-bandeja>
// Exit code 77 (skipped) when Xvfb, WebKitWebDriver or dbus-daemon is not installed.
import { createRequire } from "node:module";
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const require = createRequire(new URL("../../ui/package.json", import.meta.url));
const { WebDriver, Capabilities, By, until, Key } = require("selenium-webdriver");
const { HttpClient, Executor } = require("selenium-webdriver/http");
export { By, Key, until, assert };

const XVFB = "/usr/bin/Xvfb";
// The plain browser that comes with the web view library, for the preview.
const NAVEGADOR = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const DRIVER = "/usr/bin/WebKitWebDriver";
const DBUS = "/usr/bin/dbus-daemon";

const processos = [];
let driver = null;
let pastaCapturas = "";
let prefixo = "";

function iniciar(cmd, args, env, saida = "ignore") {
  const p = spawn(cmd, args, { env: { ...process.env, ...env }, stdio: ["ignore", saida, "pipe"] });
  let erro = "";
  p.stderr.on("data", (d) => { erro = (erro + d).slice(-4000); });
  p.erro = () => erro;
  processos.push(p);
  return p;
}

export async function esperar(condicao, descricao, ms = 15000) {
  const fim = Date.now() + ms;
  for (;;) {
    try {
      if (await condicao()) return;
    } catch (e) {
      // An element the page re-rendered between finding and reading it: ask again.
      if (e.name !== "StaleElementReferenceError") throw e;
    }
    if (Date.now() > fim) throw new Error(`tempo esgotado esperando ${descricao}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function telaLivre() {
  for (let n = 100 + (process.pid % 400); n < 1000; n++) {
    if (!fs.existsSync(`/tmp/.X${n}-lock`) && !fs.existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  }
  throw new Error("nenhuma tela livre");
}

export function portaLivre() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on("error", reject);
  });
}

// --- helpers over the page ------------------------------------------------
export const pagina = () => driver;
let passo = 0;
export async function captura(nome) {
  passo += 1;
  // Wait until the page has painted what the last step changed: a screenshot
  // taken right after an element appears can still show the empty page.
  await driver.executeAsyncScript(`
    const feito = arguments[arguments.length - 1];
    document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => feito())));`);
  const png = await driver.takeScreenshot();
  fs.writeFileSync(path.join(pastaCapturas, `${prefixo}${String(passo).padStart(2, "0")}-${nome}.png`), png, "base64");
}
export const porTexto = (tag, texto) => By.xpath(`//${tag}[normalize-space()=${JSON.stringify(texto)}]`);
export async function achar(localizador) {
  return driver.wait(until.elementLocated(localizador), 15000);
}
export async function digitar(id, texto) {
  const campo = await achar(By.id(id));
  await campo.clear();
  await campo.sendKeys(texto);
}
export async function clicar(tag, texto) {
  await (await achar(porTexto(tag, texto))).click();
}
export async function textoDe(css) {
  return (await achar(By.css(css))).getText();
}
// Typed keys reach the page a little after sendKeys answers: wait for the text.
export async function esperarTexto(css, esperado) {
  let ultimo = "";
  await esperar(async () => {
    ultimo = await driver.executeScript(
      "const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : '';", css);
    return ultimo === esperado;
  }, `"${esperado}" em ${css} (último: "${ultimo}")`);
}
export async function invocar(comando, args) {
  return driver.executeAsyncScript(
    `const feito = arguments[arguments.length - 1];
     window.__BALCORA__.invoke(arguments[0], arguments[1]).then((ok) => feito({ ok }), (erro) => feito({ erro: String(erro) }));`,
    comando,
    args ?? {},
  );
}
export async function itensDoMenu() {
  const botoes = await driver.findElements(By.css("nav.menu .menu-item"));
  return Promise.all(botoes.map((b) => b.getText()));
}
export async function entrar(login, senha) {
  await digitar("login", login);
  await digitar("senha", senha);
  await clicar("button", "Entrar");
}
// The first run through the core (the store "Loja da Ana" and its owner ana,
// password "segredo"), then the page opens logged in as the owner.
export async function abrirComoDono() {
  assert.equal((await invocar("configurar_nome_loja", { nome: "Loja da Ana" })).erro, undefined);
  const dono = await invocar("instalacao_criar_dono", { nome: "Ana Souza", login: "ana", senha: "segredo", eula: "1.5" });
  assert.equal(dono.erro, undefined, dono.erro);
  await driver.navigate().refresh();
  await achar(By.css("nav.menu"));
}

// --- the run --------------------------------------------------------------
// Starts everything, runs `passos(contexto)` and ends the process with the
// test's exit code. `contexto` carries the tray host's registrations and the
// test's private folder and the program's data folder. `{ demo: true }` starts the demonstration store;
// `{ previa: () => endereco }` opens that address in a plain browser instead of the program.
export async function rodar(nome, passos, opcoes = {}) {
  const [programa, capturas, vigia] = process.argv.slice(2);
  const precisa = [[XVFB, "xvfb"], [DRIVER, "webkit2gtk-driver"], [DBUS, "dbus"]];
  if (opcoes.previa) precisa.push([NAVEGADOR, "libwebkit2gtk-4.1-0"]);
  for (const [p, pacote] of precisa) {
    if (!fs.existsSync(p)) {
      console.log(`PULADO: ${p} não está instalado (pacote Debian ${pacote}).`);
      process.exit(77);
    }
  }
  for (const [arquivo, oQue] of [[programa, "Programa"], [vigia, "Vigia da bandeja"]]) {
    if (!arquivo || !fs.existsSync(arquivo)) {
      console.error(`${oQue} não encontrado: ${arquivo}`);
      process.exit(1);
    }
  }
  pastaCapturas = capturas;
  prefixo = `${nome}-`;
  fs.mkdirSync(pastaCapturas, { recursive: true });
  // Only this run's screenshots stay: earlier ones of this test would mislead.
  for (const f of fs.readdirSync(pastaCapturas)) if (f.startsWith(prefixo)) fs.rmSync(path.join(pastaCapturas, f));
  const pastaDados = fs.mkdtempSync(path.join(os.tmpdir(), "balcora-e2e-"));
  const encerrar = async () => {
    if (driver) await driver.quit().catch(() => {});
    for (const p of processos.reverse()) {
      if (p.exitCode === null) p.kill("SIGTERM");
    }
    fs.rmSync(pastaDados, { recursive: true, force: true });
  };

  const inicio = Date.now();
  try {
    const tela = await telaLivre();
    const xvfb = iniciar(XVFB, [`:${tela}`, "-screen", "0", "1600x900x24", "-nolisten", "tcp"]);
    await esperar(() => fs.existsSync(`/tmp/.X11-unix/X${tela}`) || xvfb.exitCode !== null, "o Xvfb");
    assert.equal(xvfb.exitCode, null, `Xvfb não iniciou: ${xvfb.erro()}`);

    // A session bus of this test only, and the tray host on it.
    const endereco = `unix:path=${path.join(pastaDados, "barramento")}`;
    // The daemon prints its address once it accepts connections (its socket
    // file appears a moment earlier, and a client connecting then is refused).
    const dbus = iniciar(DBUS, ["--session", "--nofork", `--address=${endereco}`, "--print-address=1"], {}, "pipe");
    let pronto = false;
    dbus.stdout.on("data", () => { pronto = true; });
    await esperar(() => pronto || dbus.exitCode !== null, "o barramento");
    assert.equal(dbus.exitCode, null, `dbus-daemon não iniciou: ${dbus.erro()}`);
    const bandeja = { registros: [] };
    const host = iniciar(vigia, [], { DBUS_SESSION_BUS_ADDRESS: endereco }, "pipe");
    let linhas = "";
    host.stdout.on("data", (d) => {
      linhas += d;
      for (const l of linhas.split("\n").slice(0, -1)) {
        const [tipo, remetente, servico] = l.split(" ");
        if (tipo === "pronto") bandeja.pronto = true;
        if (tipo === "registrado") bandeja.registros.push({ remetente, servico });
      }
      linhas = linhas.slice(linhas.lastIndexOf("\n") + 1);
    });
    await esperar(() => bandeja.pronto || host.exitCode !== null, "o vigia da bandeja");
    assert.equal(host.exitCode, null, `vigia da bandeja não iniciou: ${host.erro()}`);

    const porta = await portaLivre();
    const wd = iniciar(DRIVER, [`--port=${porta}`], {
      DISPLAY: `:${tela}`,
      DBUS_SESSION_BUS_ADDRESS: endereco,
      // No accessibility bus: it would only add daemons to the private bus.
      NO_AT_BRIDGE: "1",
      BALCORA_PASTA_DADOS: pastaDados,
      COMPUTERNAME: "CAIXA-E2E",
      BALCORA_DEMO: "",
    });
    const url = `http://127.0.0.1:${porta}`;
    await esperar(() => fetch(`${url}/status`).then((r) => r.ok, () => false), "o WebKitWebDriver");
    assert.equal(wd.exitCode, null);

    const caps = new Capabilities({
      "webkitgtk:browserOptions": opcoes.previa ? { binary: NAVEGADOR, args: ["--automation"] } : {
        binary: path.resolve(programa), args: ["--automacao-de-teste", ...(opcoes.demo ? ["--demo"] : [])] },
    });
    driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
    if (opcoes.previa) await driver.get(await opcoes.previa());
    else assert.equal(await driver.getCurrentUrl(), "balcora://app/index.html");

    const pasta = fs.mkdtempSync(path.join(os.tmpdir(), "balcora-e2e-arquivos-"));
    try {
      await passos({ bandeja, endereco, pasta, dados: pastaDados, erros: () => processos.map((p) => p.erro()).join("") });
    } finally {
      fs.rmSync(pasta, { recursive: true, force: true });
    }

    console.log(`${nome} e2e: 1 passed, 0 failed (${((Date.now() - inicio) / 1000).toFixed(1)} s)`);
    await encerrar();
    process.exit(0);
  } catch (e) {
    console.error(e);
    if (driver) await captura("falha").catch(() => {});
    for (const p of processos) if (p.erro()) console.error(p.erro());
    await encerrar();
    process.exit(1);
  }
}
