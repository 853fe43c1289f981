// End-to-end test of the real program in a real window: walks the first run,
// logout, a refused password, a new login and a cashier's menu, checks that
// the tray icon registers with the desktop's tray host, and leaves through the
// tray's menu, which makes the backup at close.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  By, achar, assert, campoDoProcesso, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, itensDoMenu,
  pagina, pidDoPrograma, porTexto, rodar, textoDe,
} from "./comum.mjs";

// The icon's own answer on the bus: the item's service is either a bus name
// or, as the indicator library sends it, the object path on the sender.
function chamarNoIcone({ remetente, servico }, endereco, caminho, metodo, ...args) {
  const destino = servico.startsWith("/") ? remetente : servico;
  return execFileSync("gdbus", ["call", "--session", "--dest", destino, "--object-path", caminho, "--method", metodo,
    "--", ...args], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: endereco }, encoding: "utf8" }).trim();
}
function propriedadeDaBandeja(registro, endereco, nome) {
  const caminho = registro.servico.startsWith("/") ? registro.servico : "/StatusNotifierItem";
  return chamarNoIcone(registro, endereco, caminho, "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem",
    nome);
}
// A click on an entry of the icon's menu, as the desktop's tray sends it.
function clicarNoMenuDaBandeja(registro, endereco, rotulo) {
  const [, menu] = propriedadeDaBandeja(registro, endereco, "Menu").match(/^\(<objectpath '(.*)'>,\)$/);
  const arvore = chamarNoIcone(registro, endereco, menu, "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]");
  const item = [...arvore.matchAll(/\((\d+), \{([^}]*)\}/g)].find(([, , p]) => p.includes(`'label': <'${rotulo}'>`));
  assert.ok(item, `"${rotulo}" no menu: ${arvore}`);
  chamarNoIcone(registro, endereco, menu, "com.canonical.dbusmenu.Event", item[1], '"clicked"', "<int32 0>", "0");
}

await rodar("janela", async ({ bandeja, endereco, erros, dados }) => {
  const driver = pagina();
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
    // In red, not in the hint's grey.
    assert.equal(await driver.executeScript(
      "return getComputedStyle(document.querySelector('.campo-dica [role=alert]')).color"), "rgb(194, 38, 43)");
    await captura("nome-vazio");
    await digitar("nome-loja", "Loja da Ana");
    await esperarTexto(".previa-menu .logo-nome", "Loja da Ana");
    await clicar("button", "Continuar");

    // Step 2: the owner.
    await achar(porTexto("h1", "Crie o usuário do dono"));
    // The title follows the name on the window's own turn, a moment after the page.
    await esperar(async () => (await driver.getTitle()) === "Loja da Ana — Balcora", "o título da janela");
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


  // The tray icon registered on the session bus, active, with its title.
  await esperar(() => bandeja.registros.length > 0, "o ícone na bandeja");
  assert.equal(bandeja.registros.length, 1);
  assert.equal(propriedadeDaBandeja(bandeja.registros[0], endereco, "Status"), "(<'Active'>,)");
  assert.match(propriedadeDaBandeja(bandeja.registros[0], endereco, "Title"), /Balcora/);
  // Its own icon, from the one folder every start of the program shares
  // (nothing made per process that a killed program would leave behind).
  assert.equal(propriedadeDaBandeja(bandeja.registros[0], endereco, "IconName"), "(<'balcora'>,)");
  const [, pastaDoIcone] = propriedadeDaBandeja(bandeja.registros[0], endereco, "IconThemePath").match(/^\(<'(.*)'>,\)$/);
  assert.match(pastaDoIcone, /\/balcora\/bandeja$/);
  assert.ok(fs.existsSync(path.join(pastaDoIcone, "balcora.png")), pastaDoIcone);
  assert.doesNotMatch(erros(), /autolaunch|dbus-launch/i);

  // Leaving through the tray ends the program after a backup of the day's work.
  const pid = pidDoPrograma();
  clicarNoMenuDaBandeja(bandeja.registros[0], endereco, "Sair (desliga o servidor da loja)");
  await esperar(() => [null, "Z"].includes(campoDoProcesso(pid, 0)), "o fim do programa", 60000);
  const backups = fs.readdirSync(path.join(dados, "backups"));
  assert.equal(backups.length, 1, backups.join(", "));
  assert.match(backups[0], /^Balcora_Loja-da-Ana_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_fechamento\.pmbk$/);
});
