// End-to-end test of the backup and about sections in the real window: the
// owner sees the recovery key once after the password, sets an extra copy
// folder, makes a backup that is listed, and restores another store's backup
// with that store's recovery key; the program restarts and applies it. The
// about section shows the version and the update check's answer.
import fs from "node:fs";
import path from "node:path";
import {
  By, abrirComoDono, achar, assert, captura, clicar, digitar, esperar, esperarTexto, invocar, outraLoja, pagina,
  porTexto, restauracaoAplicada, rodar,
} from "./comum.mjs";

// Another store's recovery key and the file of its backup.
async function backupDeOutraLoja(pasta) {
  const antiga = await outraLoja(pasta);
  const { chave } = await antiga.pedir("backup_chave_recuperacao", { senha: "antiga1" });
  const feito = await antiga.pedir("backup_fazer_agora");
  await antiga.fim();
  return { chave, arquivo: feito.backups[0].arquivo };
}

const secao = "[aria-label='Backup']";

async function mostrar(css) {
  await pagina().executeScript("document.querySelector(arguments[0]).scrollIntoView()", css);
}

await rodar("backup", async ({ pasta, dados }) => {
  const driver = pagina();
  const antiga = await backupDeOutraLoja(pasta);
  const pen = path.join(pasta, "pen");
  fs.mkdirSync(pen);
  fs.copyFileSync(antiga.arquivo, path.join(pen, path.basename(antiga.arquivo)));

  await abrirComoDono();
  await clicar("button", "Equipe e configurações");
  await esperarTexto(`${secao} .saude-backup`, "Nenhum backup feito ainda");
  assert.ok((await (await achar(By.css(`${secao} .saude-backup`))).getAttribute("class")).includes("saude-critico"));
  await achar(porTexto("p", "Anote a chave de recuperação e guarde longe do computador: sem ela, os backups só abrem neste computador."));
  await mostrar(secao);
  await captura("situacao");

  // The recovery key: a wrong password first, then the key, shown once.
  await clicar("button", "Ver chave de recuperação");
  await digitar("senha-dono", "errada");
  await clicar("button", "Mostrar");
  await esperarTexto("[role=dialog] .mensagem-erro", "Usuário ou senha incorretos.");
  assert.equal(await (await achar(By.id("senha-dono"))).getAttribute("value"), "");
  await digitar("senha-dono", "segredo");
  await clicar("button", "Mostrar");
  const chave = await (await achar(By.css("[role=dialog] .chave-recuperacao"))).getText();
  // Thirteen groups of the key in Base32, then four hexadecimal check characters.
  assert.match(chave, /^([A-Z2-7]{4}-){13}[0-9A-F]{4}$/);
  await captura("chave");
  await clicar("button", "Já anotei");
  await achar(porTexto("p", "A chave de recuperação já foi anotada. Ela é necessária para restaurar os backups em outro computador."));
  const situacao = await invocar("backup_situacao");
  assert.notEqual(situacao.ok.recuperacaoVistaEm, null);

  // The extra folder, then a backup now: kept in both folders and listed.
  await digitar("backup-pasta", `  ${pen} `);
  await clicar("button", "Salvar");
  await esperarTexto(`${secao} .mensagem-ok`, "Configuração do backup salva.");
  await esperarTexto(`${secao} > h3`, "Backups (1)");
  await clicar("button", "Fazer backup agora");
  await esperarTexto(`${secao} .mensagem-ok`, "Backup feito e conferido.");
  await esperarTexto(`${secao} > h3`, "Backups (3)");
  const linhas = await driver.executeScript(
    `return [...document.querySelectorAll("${secao} .lista-backups .nota")].map((e) => e.textContent)`);
  // Newest first; the two copies of the same backup share its time.
  assert.deepEqual(linhas.map((l) => l.replace(/ · \d+ KB/, "")).slice(0, 2).sort(),
    ["Manual · este computador · CAIXA-E2E", "Manual · pasta extra · CAIXA-E2E"]);
  assert.equal(linhas[2].replace(/ · \d+ KB/, ""), "Manual · pasta extra · CAIXA-ANTIGA");
  assert.ok((await (await achar(By.css(`${secao} .saude-backup`))).getAttribute("class")).includes("saude-ok"));
  await mostrar(`${secao} .lista-backups`);
  await captura("backup-feito");

  // A pen drive chosen while plugged in, then unplugged: its folder is made
  // when the setting is saved; at the next backup nothing is made in its
  // place and the status says the copy did not go.
  const pendrive = path.join(pasta, "media", "pendrive");
  const naPendrive = path.join(pendrive, "Backup Balcora");
  await digitar("backup-pasta", naPendrive);
  await clicar("button", "Salvar");
  await esperarTexto(`${secao} .mensagem-ok`, "Configuração do backup salva.");
  assert.ok(fs.statSync(naPendrive).isDirectory());
  fs.rmSync(pendrive, { recursive: true });
  await clicar("button", "Fazer backup agora");
  await esperarTexto(`${secao} .mensagem-ok`, "Backup feito e conferido.");
  await esperarTexto(`${secao} .aviso-backup`,
    `O backup foi feito, mas não foi possível copiar para ${naPendrive} (pen drive ou disco desligado?).`);
  assert.equal(fs.existsSync(pendrive), false);
  await mostrar(`${secao} .aviso-backup`);
  await captura("pendrive-desligado");
  // Plugged in again (the old store's backup on it): the copies go there again.
  await digitar("backup-pasta", pen);
  await clicar("button", "Salvar");
  await esperarTexto(`${secao} .mensagem-ok`, "Configuração do backup salva.");

  // The about section, which every user sees.
  await mostrar("[aria-label='Sobre o Balcora']");
  await achar(By.xpath("//section[@aria-label='Sobre o Balcora']//p[normalize-space()='Versão 1.2.1 · Desenvolvido por Pellmar']"));
  await clicar("button", "Procurar atualização agora");
  await esperarTexto("[aria-label='Sobre o Balcora'] .mensagem-erro", "Não foi possível consultar atualizações agora.");
  await captura("sobre");

  // Another store's backup asks for its recovery key.
  await (await achar(By.xpath("//*[@aria-label='Backup']//*[contains(@class,'lista-backups')]"
    + "//li[.//*[contains(., 'CAIXA-ANTIGA')]]//button"))).click();
  await achar(By.css("[role=dialog][aria-label='Restaurar backup']"));
  await achar(porTexto("p", "Os dados atuais deste computador serão trocados pelos do backup (Loja Antiga, CAIXA-ANTIGA). "
    + "Antes, é feito um backup do que está aqui agora. O programa reinicia no fim."));
  await digitar("restaurar-chave", chave);
  await digitar("senha-dono", "segredo");
  await (await achar(By.css("[role=dialog] button[type=submit]"))).click();
  await esperarTexto("[role=dialog] .mensagem-erro",
    "Este backup foi feito com outra chave. Informe a chave de recuperação da loja que fez o backup.");
  await digitar("restaurar-chave", ` ${antiga.chave} `);
  await digitar("senha-dono", "segredo");
  await captura("restaurar");

  // The restore: the program ends, starts again and applies it.
  await (await achar(By.css("[role=dialog] button[type=submit]"))).click();
  await esperar(() => restauracaoAplicada(dados), "a restauração na partida", 30000);
});
