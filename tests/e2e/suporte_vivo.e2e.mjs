// End-to-end test of a live remote-support session in the real window, with
// a real attendant (python3-aiortc) on the other side of the cloud stand-in.
// It runs inside a private network namespace with a veth pair of its own
// (the peers leave loopback out of their candidates; see em_namespace.sh).
// The request and its dialog, acceptance and the program's screen picker,
// the attendant answering and decoding the shop's screen (the desktop's
// coloured quarters and the red strip seen in the received picture, saved as
// PNG), the strip with its timer, control asked and granted, a remote mouse
// move landing where mapped (XQueryPointer) and keys reaching the window, the
// desktop's emergency key ending the session with its notice; then a second session
// that the attendant's "fim" ends on the shop's side.
import path from "node:path";
import {
  By, abrirComoDono, achar, assert, captura, clicar, entrarNaNuvemPeloRestaurar, esperar, esperarTexto, pagina, rodar,
} from "./comum.mjs";
import { faixa, suporteNaNuvem, x11 as perguntarAoX } from "./atendente.mjs";
import { iniciarNuvem } from "./nuvem_de_teste.mjs";

const nuvem = await iniciarNuvem();
const x11Apoio = process.argv[6];
const pastaBuild = path.dirname(path.resolve(process.argv[3]));
const { iniciarAtendente, statusNaNuvem, pedidoAberto } = suporteNaNuvem(nuvem);
const x11 = (tela, pedido) => perguntarAoX(x11Apoio, tela, pedido);

await rodar("suporte_vivo", async ({ tela }) => {
  await abrirComoDono();
  await clicar("button", "Equipe e configurações");
  await entrarNaNuvemPeloRestaurar();
  x11(tela, "fundo");

  // First session: seen, controlled, ended by the emergency key.
  let atendente = iniciarAtendente();
  const primeiro = await pedidoAberto();
  await captura("pedido");
  await clicar("button", "Aceitar");
  await esperarTexto("[role=alertdialog] h2", "Qual tela o atendente vai ver?");
  await captura("seletor");
  await (await achar(By.css("[role=alertdialog] .botao-tela"))).click();
  await atendente.esperar("respondido");
  const quadro = await atendente.esperar("quadro");
  assert.deepEqual([quadro.largura, quadro.altura], [1600, 900]);
  console.log(`resposta -> primeiro quadro no atendente: ${quadro.ms} ms`);
  await esperarTexto(`${faixa} .barra-suporte-texto`, "Marta, da Pellmar, está vendo esta tela");
  assert.deepEqual(await atendente.mensagem("ola"), { t: "ola", largura: 1600, altura: 900, controlavel: true });
  await esperar(async () => /^00:0[1-9]$/.test(await (await achar(By.css("[role=timer]"))).getText()), "o tempo correndo");
  await captura("andamento");

  // What the attendant sees: the strip at the top of the window, the desktop's quarters beside it.
  const janela = await pagina().manage().window().getRect();
  const barra = await (await achar(By.css(faixa))).getRect();
  const pontos = [[(janela.x + barra.x + 4) / 1600, (janela.y + barra.y + barra.height / 2) / 900]];
  if (janela.x + janela.width < 1560) pontos.push([0.99, 0.02]);
  await esperar(async () => {
    atendente.pedir({ c: "amostras", pontos });
    const { cores } = await atendente.esperar("amostras");
    const perto = (c, e) => c.every((v, i) => Math.abs(v - e[i]) < 48);
    return perto(cores[0], [0xb9, 0x1c, 0x1c]) && (cores.length < 2 || perto(cores[1], [0, 255, 0]));
  }, "a faixa vermelha e o fundo na imagem do atendente");
  const png = path.join(pastaBuild, "capturas-e2e", "suporte_vivo-atendente.png");
  atendente.pedir({ c: "salvar", arquivo: png });
  await atendente.esperar("salvo");

  // Control asked for and granted.
  atendente.enviar({ t: "pedir_controle" });
  await esperarTexto("[role=alertdialog] h2", "Marta pede para usar o mouse e o teclado deste computador");
  await captura("controle");
  await clicar("button", "Permitir");
  assert.deepEqual(await atendente.mensagem("controle"), { t: "controle", concedido: true });
  await esperarTexto(`${faixa} .barra-suporte-texto`, "Marta, da Pellmar, está vendo esta tela e usando o mouse e o teclado");

  // The attendant's pointer lands on the mapped point of the shared monitor.
  atendente.enviar({ t: "mouse", a: "mover", x: 0.75, y: 0.5 });
  await esperar(() => x11(tela, "ponteiro") === "1200 450", "o ponteiro em 1200 450");
  // The attendant's keys reach the window: typed into the focused field.
  const campo = await achar(By.css("input[type=text], input:not([type])"));
  await campo.clear();
  await campo.click();
  for (const code of ["KeyO", "KeyI"]) {
    atendente.enviar({ t: "tecla", a: "apertar", code });
    atendente.enviar({ t: "tecla", a: "soltar", code });
  }
  await esperar(async () => (await campo.getAttribute("value")) === "oi", "as teclas do atendente no campo");
  await captura("controlado");

  // The emergency key, pressed on the desktop's keyboard, ends it in the core:
  // the window follows with the key's notice and the attendant hears "fim",
  // then sees its channel closed 250 ms later.
  x11(tela, "emergencia");
  await esperarTexto("[role=alertdialog] p", "Atendimento encerrado pela tecla de emergência.");
  assert.deepEqual(await atendente.mensagem("fim"), { t: "fim" });
  await atendente.esperar("fechado", () => true, 2000);
  await statusNaNuvem(primeiro, "encerrado");
  await captura("tecla-emergencia");
  await clicar("button", "Entendi");
  atendente.fim();

  // Second session: the attendant's "fim" ends it on the shop's side.
  atendente = iniciarAtendente();
  await pedidoAberto();
  await clicar("button", "Aceitar");
  await (await achar(By.css("[role=alertdialog] .botao-tela"))).click();
  await atendente.esperar("quadro");
  await esperarTexto(`${faixa} .barra-suporte-texto`, "Marta, da Pellmar, está vendo esta tela");
  atendente.enviar({ t: "fim" });
  await esperarTexto("[role=alertdialog] p", "O atendente encerrou o atendimento. Ninguém mais está vendo a sua tela.");
  assert.equal((await pagina().findElements(By.css(faixa))).length, 0);
  await captura("fim-atendente");
  atendente.fim();
}, { nuvem });
