// End-to-end test of the real program in a real window: starts a private
// Xvfb and WebKitWebDriver, lets the driver start `balcora` on an empty data
// folder with automation allowed, and walks the first run, logout, a refused
// password, a new login and a cashier's menu. A screenshot of each step is
// kept in the folder given as the second argument.
//
// Usage: node janela.e2e.mjs <programa> <pasta-das-capturas>
// Exit code 77 (skipped) when Xvfb or WebKitWebDriver is not installed.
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

const [programa, pastaCapturas] = process.argv.slice(2);
const XVFB = "/usr/bin/Xvfb";
const DRIVER = "/usr/bin/WebKitWebDriver";
for (const [p, pacote] of [[XVFB, "xvfb"], [DRIVER, "webkit2gtk-driver"]]) {
  if (!fs.existsSync(p)) {
    console.log(`PULADO: ${p} não está instalado (pacote Debian ${pacote}).`);
    process.exit(77);
  }
}
if (!programa || !fs.existsSync(programa)) {
  console.error(`Programa não encontrado: ${programa}`);
  process.exit(1);
}
fs.mkdirSync(pastaCapturas, { recursive: true });

const processos = [];
const pastaDados = fs.mkdtempSync(path.join(os.tmpdir(), "balcora-e2e-"));
let driver = null;

function iniciar(cmd, args, env) {
  const p = spawn(cmd, args, { env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "pipe"] });
  let erro = "";
  p.stderr.on("data", (d) => { erro = (erro + d).slice(-4000); });
  p.erro = () => erro;
  processos.push(p);
  return p;
}

async function esperar(condicao, descricao, ms = 15000) {
  const fim = Date.now() + ms;
  for (;;) {
    if (await condicao()) return;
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

function portaLivre() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on("error", reject);
  });
}

async function encerrar() {
  if (driver) await driver.quit().catch(() => {});
  for (const p of processos.reverse()) {
    if (p.exitCode === null) p.kill("SIGTERM");
  }
  fs.rmSync(pastaDados, { recursive: true, force: true });
}

// --- helpers over the page ------------------------------------------------
let passo = 0;
async function captura(nome) {
  passo += 1;
  // Wait until the page has painted what the last step changed: a screenshot
  // taken right after an element appears can still show the empty page.
  await driver.executeAsyncScript(`
    const feito = arguments[arguments.length - 1];
    document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => feito())));`);
  const png = await driver.takeScreenshot();
  fs.writeFileSync(path.join(pastaCapturas, `${String(passo).padStart(2, "0")}-${nome}.png`), png, "base64");
}
const porTexto = (tag, texto) => By.xpath(`//${tag}[normalize-space()=${JSON.stringify(texto)}]`);
async function achar(localizador) {
  return driver.wait(until.elementLocated(localizador), 15000);
}
async function digitar(id, texto) {
  const campo = await achar(By.id(id));
  await campo.clear();
  await campo.sendKeys(texto);
}
async function clicar(tag, texto) {
  await (await achar(porTexto(tag, texto))).click();
}
async function textoDe(css) {
  return (await achar(By.css(css))).getText();
}
// Typed keys reach the page a little after sendKeys answers: wait for the text.
async function esperarTexto(css, esperado) {
  let ultimo = "";
  await esperar(async () => {
    ultimo = await driver.executeScript(
      "const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : '';", css);
    return ultimo === esperado;
  }, `"${esperado}" em ${css} (último: "${ultimo}")`);
}
async function invocar(comando, args) {
  return driver.executeAsyncScript(
    `const feito = arguments[arguments.length - 1];
     window.__BALCORA__.invoke(arguments[0], arguments[1]).then((ok) => feito({ ok }), (erro) => feito({ erro: String(erro) }));`,
    comando,
    args ?? {},
  );
}
async function itensDoMenu() {
  const botoes = await driver.findElements(By.css("nav.menu .menu-item"));
  return Promise.all(botoes.map((b) => b.getText()));
}
async function entrar(login, senha) {
  await digitar("login", login);
  await digitar("senha", senha);
  await clicar("button", "Entrar");
}

// --- the run --------------------------------------------------------------
const inicio = Date.now();
try {
  const tela = await telaLivre();
  const xvfb = iniciar(XVFB, [`:${tela}`, "-screen", "0", "1600x900x24", "-nolisten", "tcp"]);
  await esperar(() => fs.existsSync(`/tmp/.X11-unix/X${tela}`) || xvfb.exitCode !== null, "o Xvfb");
  assert.equal(xvfb.exitCode, null, `Xvfb não iniciou: ${xvfb.erro()}`);

  const porta = await portaLivre();
  const wd = iniciar(DRIVER, [`--port=${porta}`], {
    DISPLAY: `:${tela}`,
    BALCORA_PASTA_DADOS: pastaDados,
    COMPUTERNAME: "CAIXA-E2E",
    BALCORA_DEMO: "",
  });
  const url = `http://127.0.0.1:${porta}`;
  await esperar(
    () => fetch(`${url}/status`).then((r) => r.ok, () => false),
    "o WebKitWebDriver",
  );

  const caps = new Capabilities({
    "webkitgtk:browserOptions": { binary: path.resolve(programa), args: ["--automacao-de-teste"] },
  });
  driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  assert.equal(await driver.getCurrentUrl(), "balcora://app/index.html");

  // The page talks to the core through the bridge.
  const info = await invocar("info_app");
  assert.deepEqual(info, { ok: { versao: "1.2.1", demonstracao: false } });

  // Only the embedded files are served, each with the content policy.
  const arquivos = await driver.executeAsyncScript(`
    const feito = arguments[arguments.length - 1];
    (async () => {
      const r = await fetch("/index.html");
      const politica = r.headers.get("content-security-policy");
      let desconhecido;
      try { desconhecido = "servido " + (await fetch("/nao-existe.js")).status; } catch { desconhecido = "recusado"; }
      return { politica, desconhecido };
    })().then(feito, (e) => feito({ erro: String(e) }));`);
  assert.match(arquivos.politica ?? "", /^default-src 'self'; script-src 'self';.*form-action 'none'$/);
  assert.equal(arquivos.desconhecido, "recusado");

  const precisaDono = await invocar("instalacao_precisa_dono");
  if (precisaDono.erro) {
    // The users' commands are not in this build: the page shows their sentence.
    await esperar(async () => (await textoDe("h1")).includes(precisaDono.erro), "a tela de erro");
    await captura("sem-usuarios");
    console.log(`Caminho da primeira execução não testado: ${precisaDono.erro}`);
  } else {
    // Step 1: the store's name.
    await achar(porTexto("h1", "Como sua loja se chama?"));
    await captura("nome-da-loja");
    await clicar("button", "Continuar");
    assert.equal(await textoDe(".campo-dica [role=alert]"), "Digite o nome da loja.");
    await digitar("nome-loja", "Loja da Ana");
    await esperarTexto(".previa-menu .logo-nome", "Loja da Ana");
    await clicar("button", "Continuar");

    // Step 2: the owner.
    await achar(porTexto("h1", "Crie o usuário do dono"));
    assert.equal(await driver.getTitle(), "Loja da Ana — Balcora");
    assert.match(await textoDe(".passo.feito"), /✓\s*Dados da loja/);
    await digitar("dono-nome", "Ana Souza");
    await digitar("dono-login", "ana");
    await digitar("dono-senha", "segredo");
    await digitar("dono-repetida", "segredo");
    await captura("dono");
    await clicar("button", "Criar e entrar");

    // The frame, with the store's name and every menu entry for the owner.
    await achar(By.css("nav.menu"));
    await esperarTexto(".logo .logo-nome", "Loja da Ana");
    await esperarTexto(".menu-nome-usuario", "Ana Souza");
    assert.equal((await itensDoMenu()).length, 17);
    await captura("moldura-dono");

    // The window opens at 1366 × 768, cannot shrink below 1280 × 720, and at
    // the minimum size nothing of the frame overflows.
    assert.deepEqual(await driver.executeScript("return [window.innerWidth, window.innerHeight]"), [1366, 768]);
    const { x, y } = await driver.manage().window().getRect();
    assert.deepEqual([x, y], [(1600 - 1366) / 2, (900 - 768) / 2], "centred on the 1600 × 900 screen");
    await driver.manage().window().setRect({ width: 1000, height: 600 });
    await esperar(async () => {
      const [l, a] = await driver.executeScript("return [window.innerWidth, window.innerHeight]");
      return l === 1280 && a === 720;
    }, "a janela no tamanho mínimo");
    const transborda = await driver.executeScript(`
      const menu = document.querySelector("nav.menu");
      const raiz = document.documentElement;
      return [menu.scrollHeight > menu.clientHeight, raiz.scrollWidth > innerWidth, raiz.scrollHeight > innerHeight];`);
    assert.deepEqual(transborda, [false, false, false]);
    await captura("moldura-1280x720");

    // A cashier for the last step.
    const caixa = await invocar("usuarios_criar", {
      usuario: { login: "bia", nome: "Bia Caixa", perfil: "operador", senha: "4321", permissoes: null, vendedor_id: null },
    });
    assert.equal(caixa.erro, undefined, caixa.erro);

    // Log out, then a wrong password keeps the login and empties the password.
    await clicar("button", "Sair");
    await achar(porTexto("h2", "Entrar"));
    await entrar("ana", "errada");
    await esperarTexto(".mensagem-erro", "Usuário ou senha incorretos.");
    assert.equal(await (await achar(By.id("senha"))).getAttribute("value"), "");
    assert.equal(await (await achar(By.id("login"))).getAttribute("value"), "ana");
    await captura("senha-errada");

    // The owner's recovery opens in the card and shows the core's answer.
    await clicar("button", "Esqueci minha senha");
    await achar(porTexto("h2", "Recuperar a senha do dono"));
    const recuperacao = await invocar("senha_recuperar_situacao");
    if (recuperacao.erro) await esperarTexto(".entrada-cartao .mensagem-erro", recuperacao.erro);
    await captura("recuperar-senha");
    await clicar("button", "Voltar para a entrada");
    await achar(porTexto("h2", "Entrar"));

    await digitar("login", "ana");
    await digitar("senha", "segredo");
    await clicar("button", "Entrar");
    await achar(By.css("nav.menu"));
    await captura("entrou-de-novo");

    // The cashier's menu hides what the profile may not do.
    await clicar("button", "Sair");
    await entrar("bia", "4321");
    await achar(By.css("nav.menu"));
    const menu = await itensDoMenu();
    assert.ok(menu.includes("Caixa"), menu.join(", "));
    for (const oculto of ["Contas a pagar", "Fiscal e PIX", "Impressora"]) assert.ok(!menu.includes(oculto), oculto);
    await esperarTexto(".menu-nome-usuario", "Bia Caixa");
    await captura("menu-do-caixa");
  }

  // A page that did not come from the program's files can call nothing.
  await driver.get("data:text/html,<p>de fora</p>");
  const fora = await driver.executeAsyncScript(`
    const feito = arguments[arguments.length - 1];
    feito(typeof window.__BALCORA__);`);
  assert.equal(fora, "undefined");
  const recusa = await driver.executeAsyncScript(`
    const feito = arguments[arguments.length - 1];
    window.webkit.messageHandlers.balcora.postMessage(JSON.stringify({ op: "invoke", comando: "info_app", args: {} }))
      .then((t) => feito(JSON.parse(t)), (e) => feito({ falhou: String(e) }));`);
  assert.ok(recusa.erro && !recusa.ok, JSON.stringify(recusa));

  console.log(`janela e2e: 1 passed, 0 failed (${((Date.now() - inicio) / 1000).toFixed(1)} s)`);
  await encerrar();
  process.exit(0);
} catch (e) {
  console.error(e);
  if (driver) await captura("falha").catch(() => {});
  for (const p of processos) if (p.erro()) console.error(p.erro());
  await encerrar();
  process.exit(1);
}
