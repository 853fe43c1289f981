// End-to-end test of the cloud backup block in the real window, against the
// cloud stand-in: switching on needs the owner signed in to the cloud, which
// the block does itself with the WhatsApp code; the next backup goes to the
// cloud and a failed upload shows; switching off with deletion asks twice and
// leaves the cloud without the store's copies.
import {
  By, abrirComoDono, achar, assert, captura, clicar, digitar, esperar, esperarTexto, pagina, porTexto, rodar, textoDe,
} from "./comum.mjs";
import { iniciarNuvem } from "./nuvem_de_teste.mjs";

const nuvem = await iniciarNuvem();
const secao = "[aria-label='Backup']";
const bloco = `${secao} .bloco-nuvem`;

async function mostrar(css) {
  await pagina().executeScript("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' })", css);
}

await rodar("backup_nuvem", async () => {
  await abrirComoDono();
  await clicar("button", "Equipe e configurações");
  await esperarTexto(`${bloco} h3`, "Backup na nuvem");
  await esperarTexto(`${bloco} .pilula`, "Desligado");
  const ligar = await achar(porTexto("button", "Ligar backup na nuvem"));
  assert.equal(await ligar.isEnabled(), false);
  await mostrar(bloco);
  await captura("desligado");

  // Consent given, but the store is not signed in to the cloud yet: the block
  // signs the owner in with the code sent by WhatsApp and then switches on.
  await (await achar(By.css(`${bloco} input[type=checkbox]`))).click();
  await ligar.click();
  await achar(By.xpath("//*[@role='dialog'][.//h2[normalize-space()='Entrar na conta PM']]"));
  await digitar("nuvem-celular", "11987654321");
  await esperar(async () => (await (await achar(By.id("nuvem-celular"))).getAttribute("value")) === "(11) 98765-4321",
    "a máscara do celular");
  await captura("entrar-na-conta");
  await clicar("button", "Enviar código pelo WhatsApp");
  await achar(porTexto("label", "Código de 6 números enviado pelo WhatsApp para (11) 98765-4321"));
  await digitar("nuvem-codigo", "000000");
  await clicar("button", "Confirmar");
  await esperarTexto("[role=dialog] .mensagem-erro", "Código errado ou vencido. Peça um código novo.");
  await captura("codigo-errado");
  await digitar("nuvem-codigo", "123456");
  await clicar("button", "Confirmar");

  // Switched on: nothing sent until the next backup.
  await esperarTexto(`${bloco} .pilula`, "Ligado");
  assert.equal((await pagina().findElements(By.css("[role=dialog]"))).length, 0);
  assert.equal((await pagina().findElements(By.css(`${secao} > .mensagem-erro`))).length, 0);
  assert.match(await textoDe(`${bloco} p`),
    /^Ainda nenhum envio: vai no próximo backup\. Ligado por ana em \d\d\/\d\d\/\d{4} \d\d:\d\d\.$/);
  await mostrar(bloco);
  await captura("ligado");

  await clicar("button", "Fazer backup agora");
  await esperarTexto(`${secao} > .mensagem-ok`, "Backup feito e conferido.");
  assert.match(await textoDe(`${bloco} p`), /^Último envio: \d\d\/\d\d\/\d{4} \d\d:\d\d\. Ligado por ana em /);
  let [conta] = await nuvem.contas();
  assert.equal(conta.telefone, "+5511987654321");
  assert.deepEqual(conta.backups.map((b) => [b.concluido, b.motivo, b.computador]), [[true, "manual", "CAIXA-E2E"]]);

  // An upload the storage refuses shows under the switch; the local backup is made all the same.
  await nuvem.falhar({ rota: "/storage/v1/object/PUT", status: 403 });
  await clicar("button", "Fazer backup agora");
  await esperarTexto(`${bloco} .mensagem-erro`, "O último envio para a nuvem falhou: "
    + "O envio do backup para a nuvem falhou. Ele será tentado de novo no próximo backup.");
  await mostrar(bloco);
  await captura("envio-falhou");

  // Deleting asks again; "Cancelar" keeps everything.
  await clicar("button", "Desligar e apagar da nuvem");
  await esperarTexto(`${bloco} .confirmar-exclusao`, "Apagar da nuvem todos os backups da loja? Isso não tem volta.Apagar tudoCancelar");
  await captura("confirmar-exclusao");
  await clicar("button", "Cancelar");
  await achar(porTexto("button", "Desligar"));
  assert.equal((await nuvem.contas())[0].backups.length, 2);
  await clicar("button", "Desligar e apagar da nuvem");
  await clicar("button", "Apagar tudo");
  await esperarTexto(`${bloco} .pilula`, "Desligado");
  [conta] = await nuvem.contas();
  assert.deepEqual([conta.ativa, conta.backups], [false, []]);
  assert.equal(await (await achar(By.css(`${bloco} input[type=checkbox]`))).isSelected(), false);
  await mostrar(bloco);
  await captura("desligado-apagado");
}, { nuvem });
