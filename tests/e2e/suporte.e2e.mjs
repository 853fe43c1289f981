// End-to-end test of remote support in the real window, against the cloud
// stand-in playing the attendant: a request found from the settings section
// shows its dialog; accepting shows the program's own screen picker, and
// closing it ends the session at once with its notice and the cloud is told;
// a refusal reaches the cloud; the history reads back both.
import {
  By, abrirComoDono, achar, assert, captura, clicar, entrarNaNuvemPeloRestaurar, esperar, esperarTexto, pagina, rodar,
} from "./comum.mjs";
import { iniciarNuvem } from "./nuvem_de_teste.mjs";

const nuvem = await iniciarNuvem();
const atendente = (acao, corpo) => fetch(`${nuvem.base}/__controle/suporte/${acao}`,
  corpo === undefined ? {} : { method: "POST", body: JSON.stringify(corpo) }).then((r) => r.json());
const secao = "[aria-label='Suporte remoto']";

async function mostrar(css) {
  await pagina().executeScript("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' })", css);
}

async function statusNaNuvem(id, esperado) {
  let ultimo = "";
  await esperar(async () => {
    ultimo = (await atendente("atendimentos")).find((a) => a.id === id)?.status;
    return ultimo === esperado;
  }, `o atendimento ${esperado} na nuvem (último: ${ultimo})`);
}

// The settings screen again, so the section reads the history anew.
async function abrirConfiguracoes() {
  await clicar("button", "Painel do dia");
  await clicar("button", "Equipe e configurações");
}

await rodar("suporte", async () => {
  await abrirComoDono();
  await clicar("button", "Equipe e configurações");

  // The store's cloud account, signed in by the owner with the WhatsApp code.
  await entrarNaNuvemPeloRestaurar();

  await abrirConfiguracoes();
  await esperarTexto(`${secao} p.nota`, "Nenhum atendimento remoto até agora.");
  await clicar("button", "Verificar pedido de suporte");
  await esperarTexto(`${secao} .mensagem-ok`,
    "Nenhum pedido de suporte no momento. Combine com o atendente e clique de novo quando ele pedir.");

  // The attendant asks; the user looks when told to.
  const { id: primeiro } = await atendente("pedir", { atendente: "Marta" });
  await clicar("button", "Verificar pedido de suporte");
  const dialogo = await achar(By.css("[role=alertdialog]"));
  assert.equal(await dialogo.findElement(By.css("h2")).getText(), "Marta, da Pellmar, pede para ver a sua tela");
  await esperarTexto(`${secao} .mensagem-ok`, "Marta pediu para ver a sua tela. Responda na pergunta que apareceu.");
  await captura("pedido");

  // Accepted: the program's own picker lists this computer's screens; closing it shares nothing.
  await clicar("button", "Aceitar");
  await esperarTexto("[role=alertdialog] h2", "Qual tela o atendente vai ver?");
  const telas = await pagina().findElements(By.css("[role=alertdialog] .botao-tela"));
  assert.deepEqual(await Promise.all(telas.map((t) => t.getAttribute("aria-label"))),
    ["Tela principal, screen · 1600 × 900"]);
  await captura("seletor");
  await (await achar(By.css("[role=alertdialog] .dialogo-botoes button"))).click();
  await esperarTexto("[role=alertdialog] p",
    "Você não escolheu uma tela para mostrar, então o atendimento não começou. Se ainda precisar, peça ao atendente para pedir de novo.");
  await captura("sem-tela");
  await statusNaNuvem(primeiro, "encerrado");
  await clicar("button", "Entendi");
  assert.equal((await pagina().findElements(By.css("[role=alertdialog]"))).length, 0);
  assert.equal((await pagina().findElements(By.css("[role=status][aria-label='Suporte remoto']"))).length, 0);

  // A second request, refused.
  const { id: segundo } = await atendente("pedir", { atendente: "Rui", computador: "CAIXA-2" });
  await clicar("button", "Verificar pedido de suporte");
  await esperarTexto("[role=alertdialog] h2", "Rui, da Pellmar, pede para ver a sua tela");
  await clicar("button", "Recusar");
  await statusNaNuvem(segundo, "recusado");

  await abrirConfiguracoes();
  const lista = await achar(By.css(`${secao} ul[aria-label='Atendimentos de suporte remoto']`));
  await esperar(async () => (await lista.findElements(By.css("li"))).length === 2, "os dois atendimentos");
  const linhas = await Promise.all((await lista.findElements(By.css("li"))).map((l) => l.getText()));
  assert.match(linhas[0], /^\d\d\/\d\d\/\d{4},? \d\d:\d\d\s*Rui · computador CAIXA-2\s*Recusado neste computador$/);
  assert.match(linhas[1], /^\d\d\/\d\d\/\d{4},? \d\d:\d\d\s*Marta · computador CAIXA-1\s*Não chegou a conectar$/);
  await mostrar(secao);
  await captura("historico");
}, { nuvem });
