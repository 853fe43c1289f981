// End-to-end test of the settings screen in the real window: the owner
// creates a manager and a cashier, sets the idle time-out, renames the store
// and saves an exchange policy; the cashier sees the sections read-only and is
// locked out by wrong passwords; the manager resets the cashier's password.
import {
  By, abrirComoDono, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina, porTexto, rodar,
} from "./comum.mjs";

async function abrirConfiguracoes() {
  await clicar("button", "Equipe e configurações");
  await achar(porTexto("h1", "Configurações"));
}

// Fills and submits the user dialog; `campos` maps field ids to values.
async function preencherDialogo(campos) {
  await achar(By.css("[role=dialog][aria-label='Usuário']"));
  for (const [id, valor] of Object.entries(campos)) {
    const campo = await achar(By.id(id));
    if ((await campo.getTagName()) === "select") {
      await (await campo.findElement(By.xpath(`option[normalize-space()=${JSON.stringify(valor)}]`))).click();
    } else {
      await digitar(id, valor);
    }
  }
}

async function mostrarEquipe() {
  await pagina().executeScript("document.querySelector(\"[aria-label='Equipe e acessos']\").scrollIntoView()");
}

async function sair() {
  await clicar("button", "Sair");
  await achar(porTexto("h2", "Entrar"));
}

await rodar("configuracoes", async () => {
  const driver = pagina();
  await abrirComoDono();
  await abrirConfiguracoes();
  await achar(porTexto("h3", "Usuários da loja"));
  await captura("dono");

  // A manager: the profile choice resets the actions to its defaults.
  await clicar("button", "Novo usuário");
  await preencherDialogo({
    "usuario-login": "gui", "usuario-nome": "Gui Gerente", "usuario-perfil": "Gerente",
    "usuario-senha": "gerente1", "usuario-confirma": "gerente1",
  });
  const marcadas = await driver.executeScript(
    "return [...document.querySelectorAll('.caixa-acoes input:checked')].map((c) => c.parentElement.textContent)");
  assert.equal(marcadas.length, 12, marcadas.join(", "));
  assert.ok(!marcadas.includes("Criar categoria") && !marcadas.includes("Cancelar venda"));
  await captura("novo-gerente");
  await clicar("button", "Cadastrar");
  await esperarTexto("[aria-label='Equipe e acessos'] .mensagem-ok", "Usuário gui cadastrado.");

  // A cashier, with different passwords first.
  await clicar("button", "Novo usuário");
  await preencherDialogo({ "usuario-login": "Bia", "usuario-nome": "Bia Caixa", "usuario-senha": "4321", "usuario-confirma": "4322" });
  await clicar("button", "Cadastrar");
  await esperarTexto("[role=dialog] .mensagem-erro", "As senhas não conferem.");
  await captura("senhas-diferentes");
  await digitar("usuario-confirma", "4321");
  await clicar("button", "Cadastrar");
  await esperarTexto("[aria-label='Equipe e acessos'] .mensagem-ok", "Usuário bia cadastrado.");
  const lista = await invocar("usuarios_listar");
  assert.deepEqual(lista.ok.map((u) => [u.login, u.perfil, u.personalizado]),
    [["ana", "dono", false], ["gui", "gerente", false], ["bia", "operador", false]]);

  // The idle time-out changes at once.
  const tempo = await achar(By.id("config-tempo-sessao"));
  await (await tempo.findElement(porTexto("option", "Depois de 15 minutos sem uso"))).click();
  await esperarTexto("[aria-label='Equipe e acessos'] .mensagem-ok", "A sessão fecha depois de 15 minutos sem uso.");
  assert.deepEqual(await invocar("sessao_tempo"), { ok: 15 });
  await mostrarEquipe();
  await captura("equipe");

  // The store's new name shows in the menu and the window title.
  await digitar("config-nome-loja", "  Ana   Modas ");
  await clicar("button", "Salvar nome");
  await esperarTexto("[aria-label='Loja'] .mensagem-ok", "Nome alterado. Ele já aparece em todas as telas.");
  await esperarTexto(".logo .logo-nome", "Ana Modas");
  // The title follows the name on the window's own turn, a moment after the page.
  await esperar(async () => (await driver.getTitle()) === "Ana Modas — Balcora", "o título da janela");
  assert.equal(await (await achar(By.id("config-nome-loja"))).getAttribute("value"), "Ana Modas");

  // The exchange policy comes back as the store keeps it.
  await digitar("config-politica", "Trocas em até 30 dias com a etiqueta.   ");
  await clicar("button", "Salvar política");
  await esperarTexto("[aria-label='Política de troca'] .mensagem-ok", "Política salva. Ela sai nos próximos cupons.");
  assert.equal(await (await achar(By.id("config-politica"))).getAttribute("value"), "Trocas em até 30 dias com a etiqueta.");
  assert.deepEqual(await invocar("politica_troca_obter"), { ok: "Trocas em até 30 dias com a etiqueta." });
  await driver.executeScript("window.scrollTo(0, 0); document.querySelector('.area-principal').scrollTo(0, 0)");
  await captura("loja-e-politica");

  // The cashier sees both sections read-only and no team section.
  await sair();
  await entrar("bia", "4321");
  await achar(By.css("nav.menu"));
  await abrirConfiguracoes();
  await achar(porTexto("p", "Só o dono ou o gerente pode trocar o nome."));
  await achar(porTexto("p", "Só o dono ou o gerente pode mudar a política."));
  assert.equal((await driver.findElements(By.css("[aria-label='Equipe e acessos']"))).length, 0);
  assert.equal((await driver.findElements(porTexto("button", "Salvar nome"))).length, 0);
  await captura("caixa-so-leitura");

  // Five wrong passwords lock the cashier out.
  await sair();
  // Each refusal empties the password field: wait for it before the next try.
  for (let i = 0; i < 5; i++) {
    await entrar("bia", "errada");
    await esperar(async () => (await (await achar(By.id("senha"))).getAttribute("value")) === "", "a recusa");
  }
  await entrar("bia", "4321");
  await esperar(async () => {
    const t = await driver.executeScript("return document.querySelector('.mensagem-erro')?.textContent ?? ''");
    return t !== "" && t !== "Usuário ou senha incorretos.";
  }, "a frase de bloqueio");
  await captura("caixa-bloqueada");

  // The manager sees the lock and resets the password, which unlocks.
  await entrar("gui", "gerente1");
  await achar(By.css("nav.menu"));
  await abrirConfiguracoes();
  await achar(porTexto("span", "bloqueado por senha errada"));
  assert.equal((await driver.findElements(By.css("[aria-label='Editar ana'], [aria-label='Editar gui']"))).length, 0);
  await achar(By.css("[aria-label='Editar bia']"));
  await achar(porTexto("p", "Gerentes e donos só podem ser cadastrados ou alterados pelo dono."));
  await mostrarEquipe();
  await captura("gerente-ve-bloqueio");
  await (await achar(By.css("[aria-label='Senha de bia']"))).click();
  await preencherDialogo({ "usuario-senha": "9876", "usuario-confirma": "9876" });
  await captura("nova-senha");
  await clicar("button", "Redefinir senha");
  await esperarTexto("[aria-label='Equipe e acessos'] .mensagem-ok", "Senha de bia redefinida. Avise a pessoa.");
  await esperar(async () => (await driver.findElements(porTexto("span", "bloqueado por senha errada"))).length === 0,
    "o desbloqueio na lista");
  await mostrarEquipe();
  await captura("senha-redefinida");
  await sair();
  await entrar("bia", "9876");
  await achar(By.css("nav.menu"));
});
