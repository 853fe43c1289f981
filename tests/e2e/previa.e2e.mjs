// End-to-end test of the interface opened in a plain browser, outside the
// program: the page's own stand-in answers with the demonstration store, its
// users log in, the backup, remote support and about sections show its seed
// and its refusals, a sale goes through the till, a reload discards every change, and
// `instalacao=1` opens the first run.
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, pagina, porTexto, portaLivre, rodar,
} from "./comum.mjs";

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../ui");

// The interface's development server, as `npm run previa` starts it.
async function servirPrevia() {
  const porta = await portaLivre();
  const vite = spawn(process.execPath, [path.join(ui, "node_modules/vite/bin/vite.js"), "--port", String(porta),
    "--strictPort", "--host", "127.0.0.1"], { cwd: ui, stdio: "ignore", detached: true });
  process.on("exit", () => {
    try { process.kill(-vite.pid); } catch { /* already gone */ }
  });
  const endereco = `http://127.0.0.1:${porta}/`;
  await esperar(() => fetch(endereco).then((r) => r.ok, () => false), "o servidor da prévia", 30000);
  return endereco;
}

let endereco = "";
await rodar("previa", async () => {
  const driver = pagina();
  // The size of the program's own window.
  await driver.manage().window().setRect({ width: 1366, height: 768 });
  await esperarTexto(".entrada-topo .nome", "Arvoredo Variedades");
  assert.equal(await driver.executeScript("return window.__BALCORA__ === undefined"), true);
  await captura("entrada");

  // The manager of the login hint; a wrong password first.
  await entrar("diego", "errada");
  await esperarTexto(".mensagem-erro", "Usuário ou senha incorretos.");
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  await achar(porTexto("div", "Modo demonstração · dados fictícios"));

  // The seed's backups; a manager restores nothing, and a backup is refused.
  await clicar("button", "Equipe e configurações");
  await esperarTexto("[aria-label='Backup'] h3", "Backups (2)");
  assert.equal((await driver.findElements(By.css("[aria-label='Backup'] .lista-backups button"))).length, 0);
  await clicar("button", "Fazer backup agora");
  await esperarTexto("[aria-label='Backup'] .mensagem-erro", "No modo demonstração não há backup (os dados não ficam gravados).");
  await driver.executeScript("document.querySelector(\"[aria-label='Backup']\").scrollIntoView()");
  await captura("backup");

  await clicar("button", "Procurar atualização agora");
  await esperarTexto("[aria-label='Sobre o Balcora'] .mensagem-ok", "Você já está na versão mais nova (0.1.0).");
  await achar(By.xpath("//section[@aria-label='Sobre o Balcora']//p[normalize-space()='Versão 0.1.0 · Desenvolvido por Pellmar']"));
  await driver.executeScript("document.querySelector(\"[aria-label='Sobre o Balcora']\").scrollIntoView()");
  await captura("sobre");

  // Remote support is not offered here: the look for a request and the
  // manager's history say why, in place.
  await clicar("button", "Verificar pedido de suporte");
  const demonstracao = "Na demonstração não há suporte remoto: os dados são fictícios.";
  await esperarTexto("[aria-label='Suporte remoto'] .mensagem-info", demonstracao);
  await esperarTexto("[aria-label='Suporte remoto'] p.nota", demonstracao);
  await driver.executeScript("document.querySelector(\"[aria-label='Suporte remoto']\").scrollIntoView()");
  await captura("suporte-remoto");

  // A sale at the till: two caps at the running promotion's price, paid in cash.
  await clicar("button", "Caixa");
  await digitar("caixa-fundo", "100,00");
  await clicar("button", "Abrir caixa");
  await digitar("caixa-leitor", "2*2000000000176");
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.ENTER);
  await esperarTexto(".caixa-total b", "R$ 95,84");
  await captura("caixa");
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  await digitar("pagamento-dinheiro", "100,00");
  await clicar("button", "Concluir venda");
  await esperarTexto(".venda-concluida h2", "Venda nº 1 concluída");
  await esperarTexto(".destaque-valor b", "R$ 4,16");
  await captura("venda");

  // A new name shows at once; a reload starts again from the seed, logged out.
  await clicar("button", "Equipe e configurações");
  await driver.executeScript("window.scrollTo(0, 0); document.querySelector('.area-principal').scrollTo(0, 0)");
  const campo = await achar(By.id("config-nome-loja"));
  await campo.clear();
  await campo.sendKeys("Arvoredo Modas");
  await clicar("button", "Salvar nome");
  await esperarTexto(".logo .logo-nome", "Arvoredo Modas");
  await driver.navigate().refresh();
  await achar(By.id("login"));
  await esperarTexto(".entrada-topo .nome", "Arvoredo Variedades");

  // The first run, asked by the address.
  await driver.get(`${endereco}?instalacao=1`);
  await achar(porTexto("h1", "Como sua loja se chama?"));
  await captura("instalacao");
}, { previa: async () => (endereco = await servirPrevia()) });
