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
import readline from "node:readline";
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
let novaSessao = null;
let pidDoDriver = 0;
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
      // An element the page re-rendered between finding and reading it, or a
      // page read while it navigated away: ask again.
      if (e.name !== "StaleElementReferenceError" && e.name !== "NoSuchFrameError") throw e;
    }
    if (Date.now() > fim) throw new Error(`tempo esgotado esperando ${descricao}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A port free on 127.0.0.1 now, for another program to listen on later.
// Taken below the range the system hands out on its own: a port from that
// range, once let go, can become the local end of any connection made
// meanwhile (a test run beside this one makes thousands), and the program
// would find its port taken.
export async function portaLivre() {
  let menor = 32768;
  try {
    menor = Number(fs.readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8").trim().split(/\s+/)[0]);
  } catch {
    // not Linux: the usual range
  }
  const ate = menor > 1024 ? menor : 65536;
  const de = ate > 20000 ? ate - 20000 : 1024;
  const tentar = (porta) => new Promise((resolve) => {
    const s = net.createServer();
    s.once("error", () => resolve(null));
    s.listen({ port: porta, host: "127.0.0.1", exclusive: true }, () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
  for (let vez = 0; vez < 200; vez++) {
    const porta = await tentar(de + Math.floor(Math.random() * (ate - de)));
    if (porta !== null) return porta;
  }
  return tentar(0);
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
  const arquivo = path.join(pastaCapturas, `${prefixo}${String(passo).padStart(2, "0")}-${nome}.png`);
  fs.writeFileSync(arquivo, png, "base64");
  return arquivo;
}
// Keys pressed into whatever has the focus, as a cashier does (no element is
// clicked or focused by the test first).
export async function teclar(...teclas) {
  await driver.actions().sendKeys(...teclas).perform();
}
// The keys of the X server (X Test), as a reader's and a keyboard's reach the
// window, not through the driver's input path (which waits for each key's
// effect); `apertar` answers once the server has them. x11_apoio is built
// beside the tray watcher (the third argument).
export function tecladoDoX(tela) {
  const teclado = spawn(path.join(path.dirname(process.argv[4]), "x11_apoio"), ["teclas"],
    { env: { ...process.env, DISPLAY: tela }, stdio: ["pipe", "pipe", "inherit"] });
  let enviadas = 0;
  let feitas = 0;
  teclado.stdout.on("data", (d) => { feitas += String(d).split("\n").length - 1; });
  const apertar = async (...teclas) => {
    teclado.stdin.write(`${teclas.join(" ")}\n`);
    enviadas += 1;
    await esperar(() => feitas >= enviadas || teclado.exitCode !== null, "o teclado do X");
    assert.equal(teclado.exitCode, null, "o teclado do X parou");
  };
  return { apertar, fim: () => teclado.stdin.end() };
}
// A barcode reader: the code's characters and Enter into whatever has the focus.
export const passarNoLeitor = (codigo) => teclar(codigo, Key.ENTER);
// The id of the element that has the focus (or its text when it has none).
export async function focado() {
  return driver.executeScript("const e = document.activeElement; return e.id || e.textContent.trim();");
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
// Whether a start has applied the restore prepared in the data folder: the
// old database set aside, the restored one and its key taken in.
export function restauracaoAplicada(dados) {
  return fs.readdirSync(dados).some((f) => f.startsWith("loja.db.antes-da-restauracao-"))
    && !["loja.db.restaurar", "loja.db.restaurar.chave"].some((f) => fs.existsSync(path.join(dados, f)));
}
// `n` 0 is the state ("Z" a zombie), 1 the parent's id; null when gone.
export function campoDoProcesso(pid, n) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, "utf8").replace(/^.*\) /, "").split(" ")[n];
  } catch {
    return null; // gone meanwhile
  }
}
// The processes whose parent is `pid`, with their names, as [id, name].
export function filhosDe(pid) {
  return fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p) && campoDoProcesso(p, 1) === String(pid))
    .map((p) => [Number(p), (() => {
      try {
        return fs.readFileSync(`/proc/${p}/comm`, "utf8").trim();
      } catch {
        return ""; // gone meanwhile
      }
    })()]);
}
// The program the driver started.
export function pidDoPrograma() {
  const [programa] = filhosDe(pidDoDriver);
  assert.ok(programa, "o programa não está entre os processos do driver");
  return programa[0];
}
// The program started again by the driver after it was killed, on the same data folder.
export async function abrirDeNovo() {
  await driver.quit().catch(() => {});
  driver = await novaSessao();
}
// The program the driver started (or the one of process `raiz`) and every
// process under it (the web view's own), by process id.
export function arvoreDoPrograma(raiz = null) {
  const filhos = new Map();
  for (const p of fs.readdirSync("/proc")) {
    const pai = /^\d+$/.test(p) ? campoDoProcesso(p, 1) : null;
    if (pai) filhos.set(pai, [...(filhos.get(pai) ?? []), p]);
  }
  const arvore = [];
  const descer = (p) => (filhos.get(p) ?? []).forEach((f) => { arvore.push(f); descer(f); });
  if (raiz !== null) arvore.push(String(raiz));
  descer(String(raiz ?? pidDoDriver));
  return arvore;
}
// A restart replaces the program's process with a new one, out of the driver's
// reach: once `pronto` says the new start has done what the test waits for,
// that process is ended and the program is started again, on the same data
// folder, in a new session. `sinal` "SIGKILL" ends it without the backup at
// close, so that the new session sees the store as the restart left it, as
// its user does.
export async function reabrir(pronto, sinal = "SIGTERM") {
  const pid = pidDoPrograma();
  await esperar(pronto, "o programa reiniciado", 30000);
  process.kill(Number(pid), sinal);
  // The program's end makes the backup at close first: on a machine running
  // the whole suite that has taken more than 15 s.
  await esperar(() => [null, "Z"].includes(campoDoProcesso(pid, 0)), "o fim do programa reiniciado", 60000);
  await driver.quit().catch(() => {});
  driver = await novaSessao();
  assert.equal(await driver.getCurrentUrl(), "balcora://app/index.html");
}
// The maker's cloud is never reached from a test: a closed port on this
// computer, or the stand-in (tests/apoio/nuvem/servidor.mjs) a test starts and
// names as {base, chave}.
function ambienteDaNuvem(nuvem) {
  return { BALCORA_NUVEM_BASE: nuvem?.base ?? "https://127.0.0.1:9", BALCORA_NUVEM_CHAVE: nuvem?.chave ?? "" };
}
// Another store on another computer ("CAIXA-ANTIGA"), made by the program
// without a window (balcora-cmd, beside the program) in folders of its own
// under `pasta`, on the same cloud as `rodar`'s: "Loja Antiga", its owner ana
// (password antiga1) logged in. `pedir(comando, args)` answers a command's
// result, a refusal failing the test; `fim()` ends the program.
export async function outraLoja(pasta, nuvem) {
  const dados = path.join(pasta, "outra-loja");
  const cofre = path.join(pasta, "outro-cofre");
  fs.mkdirSync(dados);
  fs.mkdirSync(cofre);
  const cmd = path.join(path.dirname(path.resolve(process.argv[2])), "balcora-cmd");
  const p = spawn(cmd, [], {
    env: { ...process.env, ...ambienteDaNuvem(nuvem), BALCORA_PASTA_DADOS: dados, XDG_CONFIG_HOME: cofre,
           COMPUTERNAME: "CAIXA-ANTIGA" },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const linhas = readline.createInterface({ input: p.stdout })[Symbol.asyncIterator]();
  const loja = {
    async pedir(comando, args = {}) {
      p.stdin.write(`${JSON.stringify({ comando, args })}\n`);
      const r = JSON.parse((await linhas.next()).value);
      assert.ok("ok" in r, `${comando}: ${JSON.stringify(r)}`);
      return r.ok;
    },
    async fim() {
      p.stdin.end();
      await new Promise((r) => p.on("exit", r));
    },
  };
  await loja.pedir("configurar_nome_loja", { nome: "Loja Antiga" });
  await loja.pedir("instalacao_criar_dono", { nome: "Ana Souza", login: "ana", senha: "antiga1", eula: "1.5" });
  return loja;
}
// At the till: one piece by its code, then the payment by PIX alone (the
// cash line the payment starts with taken out) until its QR code shows.
export async function pagarComPix(codigo, total) {
  await digitar("caixa-leitor", codigo);
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.ENTER);
  await esperarTexto(".caixa-total b", total);
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  await (await achar(By.css("[aria-label='Tirar Dinheiro']"))).click();
  await clicar("button", "PIX");
  await clicar("button", "Mostrar QR Code do PIX");
  await achar(By.css(".caixa-pix svg"));
}
// The window's inner size set and waited for.
export async function tamanhoDaJanela(largura, altura) {
  await driver.manage().window().setRect({ width: largura, height: altura });
  await esperar(async () => (await driver.executeScript("return [innerWidth, innerHeight].join('x')"))
    === `${largura}x${altura}`, `a janela em ${largura}x${altura}`);
}
export const esperarFoco = (id) => esperar(async () => (await focado()) === id, `o foco em ${id}`);
// The sale the till's completed view shows, as the core keeps it.
export async function vendaConcluida() {
  const titulo = await (await achar(By.css(".venda-concluida h2"))).getText();
  return (await invocar("caixa_venda", { numero: Number(titulo.match(/\d+/)[0]) })).ok;
}
// "Nova venda" answers the keyboard a moment after the sale completes (a
// second hurried Enter never hides the change): wait until it does.
export async function novaVendaPronta() {
  await esperar(async () => (await (await achar(porTexto("button", "Nova venda"))).getAttribute("aria-disabled"))
    === "false", "Nova venda pronta para o Enter");
}
// A store with a history, for the measures of a long day: one product in
// three sizes (ample stock), the shift opened and `vendas` sales in cash made
// through the program's own sale command, 50 at a time. Answers the sizes' codes.
export async function lojaComHistoria(vendas) {
  const id = await invocar("produto_salvar", {
    id: null,
    produto: {
      descricao: "Camiseta lisa", categoria_id: 1, preco: 4990, custo: 2000, garantia_meses: null, ativo: true,
      atacado: null,
      variacoes: ["P", "M", "G"].map((tamanho) => ({
        id: null, tamanho, cor: "Azul", codigo: null, estoque_minimo: 0, estoque_inicial: 100000, ativa: true,
      })),
    },
  });
  assert.equal(id.erro, undefined, id.erro);
  const produto = (await invocar("produto_obter", { id: id.ok })).ok;
  assert.equal((await invocar("caixa_abrir", { fundo: 10000 })).erro, undefined);
  const inicio = Date.now();
  for (let feitas = 0; feitas < vendas; feitas += 50) {
    const erros = await driver.executeAsyncScript(`
      const [de, variacoes, feito] = arguments;
      Promise.all(Array.from({ length: 50 }, (_, k) => window.__BALCORA__.invoke("caixa_vender", {
        pedido: { chave: "historia-" + (de + k), itens: [[variacoes[(de + k) % variacoes.length], 1 + (k % 3)]],
                  pagamentos: [["dinheiro", 4990 * (1 + (k % 3))]] },
        autorizacao: null,
      }).then(() => null, (e) => String(e)))).then((r) => feito(r.filter((e) => e !== null)));`,
    feitas, produto.variacoes.map((v) => v.id));
    assert.deepEqual(erros, []);
  }
  console.log(`${vendas} vendas de história em ${((Date.now() - inicio) / 1000).toFixed(0)} s`);
  return produto.variacoes.map((v) => v.codigo);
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
// The store's cloud account signed in by the owner with the WhatsApp code,
// through "Restaurar da nuvem" (the stand-in holds no backup of this store).
export async function entrarNaNuvemPeloRestaurar() {
  await clicar("button", "Restaurar da nuvem");
  await digitar("nuvem-celular", "11987654321");
  await clicar("button", "Enviar código pelo WhatsApp");
  await digitar("nuvem-codigo", "123456");
  await clicar("button", "Confirmar");
  await achar(porTexto("p", "Não há backups desta loja na nuvem."));
  await clicar("button", "Fechar");
}

// Xvfb has no GPU: the web view would paint through Mesa's software GL,
// which rasterises on one thread per core of the machine and waits for all of
// them on every frame. With several tests at once on a busy machine those
// threads mostly wait for each other (a third of a test's CPU time went
// there). The page is painted on the CPU straight into shared memory instead,
// the way the engine paints without a GPU. A measure of the program as it
// runs by default asks for `{ pinturaPadrao: true }`.
const PINTURA_NA_CPU = {
  WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1",
  WEBKIT_SKIA_CPU_PAINTING_THREADS: "0",
  WEBKIT_DMABUF_RENDERER_FORCE_SHM: "1",
  LP_NUM_THREADS: "0",
};

// --- the run --------------------------------------------------------------
// Starts everything, runs `passos(contexto)` and ends the process with the
// test's exit code. `contexto` carries the tray host's registrations, the
// test's private folder, the program's data folder and the X display.
// `{ demo: true }` starts the demonstration store; `{ tela: "1280x720" }` sets the screen's size (else 1600x900);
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
    // The server picks a free display itself and prints its number once it
    // accepts clients: choosing one here would race with the other tests.
    // -noreset: when the program replaces itself (a restore's restart) it is
    // briefly the last client gone, and a resetting server would refuse the new start.
    const xvfb = iniciar(XVFB, ["-displayfd", "1", "-screen", "0", `${opcoes.tela ?? "1600x900"}x24`, "-nolisten", "tcp",
      "-noreset"], {}, "pipe");
    let tela = null;
    let saidaXvfb = "";
    xvfb.stdout.on("data", (d) => {
      saidaXvfb += d;
      if (saidaXvfb.includes("\n")) tela = Number.parseInt(saidaXvfb, 10);
    });
    await esperar(() => tela !== null || xvfb.exitCode !== null, "o Xvfb");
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
    const ambiente = {
      DISPLAY: `:${tela}`,
      DBUS_SESSION_BUS_ADDRESS: endereco,
      // No accessibility bus: it would only add daemons to the private bus.
      NO_AT_BRIDGE: "1",
      ...(opcoes.pinturaPadrao ? {} : PINTURA_NA_CPU),
      BALCORA_PASTA_DADOS: pastaDados,
      COMPUTERNAME: "CAIXA-E2E",
      BALCORA_DEMO: "",
      ...ambienteDaNuvem(opcoes.nuvem),
      ...opcoes.ambiente,
    };
    const wd = iniciar(DRIVER, [`--port=${porta}`], ambiente);
    const url = `http://127.0.0.1:${porta}`;
    await esperar(() => fetch(`${url}/status`).then((r) => r.ok, () => false), "o WebKitWebDriver");
    assert.equal(wd.exitCode, null);

    const caps = new Capabilities({
      "webkitgtk:browserOptions": opcoes.previa ? { binary: NAVEGADOR, args: ["--automation"] } : {
        binary: path.resolve(programa), args: ["--automacao-de-teste", ...(opcoes.demo ? ["--demo"] : [])] },
    });
    novaSessao = () => WebDriver.createSession(new Executor(new HttpClient(url)), caps);
    driver = await novaSessao();
    pidDoDriver = wd.pid;
    if (opcoes.previa) await driver.get(await opcoes.previa());
    else assert.equal(await driver.getCurrentUrl(), "balcora://app/index.html");

    const pasta = fs.mkdtempSync(path.join(os.tmpdir(), "balcora-e2e-arquivos-"));
    try {
      // `iniciarPrograma()` starts the program as a shop does, with no driver,
      // in this test's screen, bus and data folder.
      const iniciarPrograma = () => iniciar(path.resolve(programa), [], ambiente);
      await passos({ bandeja, endereco, pasta, dados: pastaDados, tela: `:${tela}`, iniciarPrograma,
        erros: () => processos.map((p) => p.erro()).join("") });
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
