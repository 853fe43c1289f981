// End-to-end test of live remote-support sessions that end badly, in the real
// window with a real attendant (python3-aiortc), inside a private network
// namespace as suporte_vivo. The sharing's time limits are shortened (the
// attendant silent 1.5 s, then a grace of 2 s; 4 s from the answer to the
// connection); suporte_vivo shows the real ones. The emergency key pressed
// while the attendant has not connected yet; an answer that cannot connect
// (another ICE password); the program killed while the attendant holds Shift,
// the sharing process letting go of it and leaving; a key left down by a
// killed session let go by the next start, which also ends that session in
// the cloud.
import {
  By, abrirComoDono, abrirDeNovo, achar, assert, campoDoProcesso, captura, clicar, entrarNaNuvemPeloRestaurar,
  esperar, esperarTexto, filhosDe, pidDoPrograma, rodar,
} from "./comum.mjs";
import { faixa, suporteNaNuvem, x11 as perguntarAoX } from "./atendente.mjs";
import { iniciarNuvem } from "./nuvem_de_teste.mjs";

const nuvem = await iniciarNuvem();
const x11Apoio = process.argv[6];
const { iniciarAtendente, statusNaNuvem, pedidoAberto } = suporteNaNuvem(nuvem);
const x11 = (tela, pedido) => perguntarAoX(x11Apoio, tela, pedido);
const aviso = "[role=alertdialog] p";
const NADA_PRESO = "teclas= botoes=";

async function aceitarComATela() {
  await clicar("button", "Aceitar");
  await (await achar(By.css("[role=alertdialog] .botao-tela"))).click();
}

await rodar("suporte_falhas", async ({ tela }) => {
  await abrirComoDono();
  await clicar("button", "Equipe e configurações");
  await entrarNaNuvemPeloRestaurar();
  x11(tela, "fundo");

  // The emergency key while the session connects: nobody answered yet.
  const primeiro = await pedidoAberto();
  await aceitarComATela();
  await esperarTexto(`${faixa} .barra-suporte-texto`, "Aguardando Marta, da Pellmar, conectar para ver esta tela…");
  x11(tela, "emergencia");
  await esperarTexto(aviso, "Atendimento encerrado pela tecla de emergência.");
  await statusNaNuvem(primeiro, "encerrado");
  await clicar("button", "Entendi");

  // An answer the connection cannot use ends the session once its time is up.
  let atendente = iniciarAtendente("--senha-ice-errada");
  const segundo = await pedidoAberto();
  await aceitarComATela();
  await atendente.esperar("respondido");
  await esperarTexto(`${faixa} .barra-suporte-texto`, "Aguardando Marta, da Pellmar, conectar para ver esta tela…");
  await esperarTexto(aviso,
    "A ligação com o atendente caiu. O atendimento foi encerrado; se ainda precisar, peça ao atendente para pedir de novo.");
  await statusNaNuvem(segundo, "encerrado");
  await captura("resposta-inutil");
  await clicar("button", "Entendi");
  atendente.fim();

  // The program killed while the attendant holds Shift: the sharing process
  // sees its parent go, lets go of the key and leaves.
  atendente = iniciarAtendente();
  const terceiro = await pedidoAberto();
  await aceitarComATela();
  await atendente.esperar("quadro");
  await esperarTexto(`${faixa} .barra-suporte-texto`, "Marta, da Pellmar, está vendo esta tela");
  atendente.enviar({ t: "pedir_controle" });
  await clicar("button", "Permitir");
  assert.deepEqual(await atendente.mensagem("controle"), { t: "controle", concedido: true });
  atendente.enviar({ t: "tecla", a: "apertar", code: "ShiftLeft" });
  await esperar(() => x11(tela, "presas") === "teclas=50 botoes=", "o Shift do atendente apertado");
  const programa = pidDoPrograma();
  const compartilhador = filhosDe(programa).find(([, nome]) => nome.startsWith("balcora-compart"))?.[0];
  assert.ok(compartilhador, "o processo do compartilhamento");
  process.kill(programa, "SIGKILL");
  await esperar(() => [null, "Z"].includes(campoDoProcesso(compartilhador, 0)), "o fim do compartilhamento");
  assert.equal(x11(tela, "presas"), NADA_PRESO);
  atendente.matar();
  // Killed, the program told the cloud nothing.
  const atendimentos = await fetch(`${nuvem.base}/__controle/suporte/atendimentos`).then((r) => r.json());
  assert.equal(atendimentos.find((a) => a.id === terceiro)?.status, "em_andamento");

  // A key that synthesized input left down (a session killed with its
  // sharing process) is let go by the next start.
  x11(tela, "apertar");
  assert.equal(x11(tela, "presas"), "teclas=50 botoes=");
  await abrirDeNovo();
  await esperar(() => x11(tela, "presas") === NADA_PRESO, "o Shift solto pelo novo início");
  await statusNaNuvem(terceiro, "encerrado");
}, { nuvem, ambiente: { BALCORA_COMPARTILHADOR_PRAZOS: "1500,2000,4000" } });
