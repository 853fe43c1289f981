// End-to-end test of the restore from the cloud at the first run, against the
// cloud stand-in: a store on another computer sends its backup to the cloud;
// on this computer, still without a store, the owner proves ownership with
// the WhatsApp code, picks the restore point, and the program restarts on the
// login of the restored store.
import {
  By, achar, assert, captura, clicar, digitar, entrar, esperarTexto, outraLoja, pagina, porTexto, reabrir,
  restauracaoAplicada, rodar,
} from "./comum.mjs";
import { iniciarNuvem } from "./nuvem_de_teste.mjs";

const nuvem = await iniciarNuvem();

// The store on the old computer, with the cloud copy on and one backup sent.
async function lojaAntigaNaNuvem(pasta) {
  const antiga = await outraLoja(pasta, nuvem);
  const celular = await antiga.pedir("backup_nuvem_pedir_codigo", { celular: "11987654321" });
  await antiga.pedir("backup_nuvem_confirmar", { celular, codigo: "123456" });
  await antiga.pedir("backup_nuvem_ativar");
  await antiga.pedir("backup_fazer_agora");
  await antiga.fim();
}

await rodar("restaurar_nuvem", async ({ pasta, dados }) => {
  await lojaAntigaNaNuvem(pasta);
  const [{ backups: [enviado] }] = await nuvem.contas();

  await achar(porTexto("h1", "Como sua loja se chama?"));
  await clicar("button", "Restaurar meus dados da nuvem");
  await achar(porTexto("h2", "Restaurar meus dados da nuvem"));
  await captura("dialogo");
  await digitar("nuvem-celular", "11987654321");
  await clicar("button", "Enviar código pelo WhatsApp");
  await digitar("nuvem-codigo", "123456");
  await clicar("button", "Confirmar");
  const ponto = await achar(By.css(".ponto-nuvem.escolhido"));
  assert.match(await ponto.getText(), /^\d\d\/\d\d\/\d{4} \d\d:\d\d\s*Manual · CAIXA-ANTIGA · \d+ KB$/);
  assert.equal(await (await ponto.findElement(By.css("input"))).getAttribute("value"), enviado.id);
  await captura("pontos");

  // The program restarts once the restore is prepared, and the start applies it.
  await clicar("button", "Restaurar este backup");
  await reabrir(() => restauracaoAplicada(dados));
  await esperarTexto(".entrada-topo .nome", "Loja Antiga");
  await captura("entrada");
  await entrar("ana", "antiga1");
  await achar(By.css("nav.menu"));
  await clicar("button", "Equipe e configurações");
  await esperarTexto("[aria-label='Backup'] .bloco-nuvem .pilula", "Ligado");
  await pagina().executeScript("document.querySelector('.bloco-nuvem').scrollIntoView({ block: 'center' })");
  await captura("loja-restaurada");
}, { nuvem });
