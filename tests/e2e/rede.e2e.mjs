// End-to-end test of the store network section in the real window: the owner
// makes this computer the store server on a free port and shows a pairing
// code; a second program (balcora-cmd on a data folder of its own) pairs with
// that code; the stations list shows it linked; the owner removes it, the
// station is refused from then on, and the server is switched off.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import {
  By, abrirComoDono, achar, assert, captura, clicar, digitar, esperar, esperarTexto, invocar, pagina, porTexto, portaLivre,
  rodar,
} from "./comum.mjs";

// balcora-cmd on folders of its own: one JSON request per line, answers by id.
function estacao(programa, pasta) {
  const dados = path.join(pasta, "dados");
  const cofre = path.join(pasta, "cofre");
  fs.mkdirSync(dados);
  fs.mkdirSync(cofre);
  const p = spawn(path.join(path.dirname(programa), "balcora-cmd"), [], {
    env: { ...process.env, BALCORA_PASTA_DADOS: dados, XDG_CONFIG_HOME: cofre, COMPUTERNAME: "CAIXA-2" },
    stdio: ["pipe", "pipe", "pipe"],
  });
  let erro = "";
  p.stderr.on("data", (d) => { erro = (erro + d).slice(-4000); });
  const esperando = new Map();
  readline.createInterface({ input: p.stdout }).on("line", (linha) => {
    const r = JSON.parse(linha);
    esperando.get(r.id)?.(r);
    esperando.delete(r.id);
  });
  let proximo = 0;
  return {
    pedir(comando, args = {}) {
      const id = ++proximo;
      return new Promise((resolve) => {
        esperando.set(id, resolve);
        p.stdin.write(`${JSON.stringify({ id, comando, args })}\n`);
      });
    },
    async encerrar() {
      p.stdin.end();
      const fim = new Promise((resolve) => p.once("exit", resolve));
      const prazo = setTimeout(() => p.kill("SIGTERM"), 10000);
      if (p.exitCode === null) await fim;
      clearTimeout(prazo);
    },
    erro: () => erro,
  };
}

async function mostrarRede() {
  await pagina().executeScript("document.querySelector(\"[aria-label='Rede da loja']\").scrollIntoView()");
}

const MENSAGEM_OK = "[aria-label='Rede da loja'] .mensagem-ok";

// Becoming the server switches on the start at logon and keeps the network
// key in the vault: both go to a settings folder of this test, not the user's.
const configuracao = fs.mkdtempSync(path.join(os.tmpdir(), "balcora-e2e-config-"));
process.env.XDG_CONFIG_HOME = configuracao;
process.on("exit", () => fs.rmSync(configuracao, { recursive: true, force: true }));

await rodar("rede", async ({ pasta }) => {
  const driver = pagina();
  await abrirComoDono();
  await clicar("button", "Equipe e configurações");
  await achar(porTexto("h3", "Este computador é o servidor da loja"));
  await mostrarRede();
  await captura("sozinho");

  // The server, on a port nobody else on this machine is using.
  const porta = await portaLivre();
  await digitar("rede-porta", String(porta));
  await clicar("button", "Ligar servidor");
  await esperarTexto(MENSAGEM_OK, "Servidor da loja ligado.");
  await achar(porTexto("h3", "Estações pareadas (0)"));
  await achar(porTexto("p", "Nenhuma estação pareada ainda."));
  await clicar("button", "Gerar código de pareamento");
  const codigo = await (await achar(By.css(".rede-codigo-digitos"))).getText();
  assert.match(codigo, /^\d{6}$/);
  // 9:59 as it comes; a refresh may already have taken a second or two off.
  assert.match(await (await achar(By.css(".rede-codigo p"))).getText(),
    /^Digite este código na estação\. Vale por 9:5\d e para uma estação só \(5 tentativas\)\.$/);
  await mostrarRede();
  await captura("servidor-com-codigo");

  // A new computer pairs as a station with the code the window shows.
  const caixa = estacao(process.argv[2], pasta);
  try {
    for (const [comando, args] of [
      ["configurar_nome_loja", { nome: "Caixa novo" }],
      ["instalacao_criar_dono", { nome: "Bia", login: "bia", senha: "segredo", eula: "1.5" }],
      ["gestao_entrar", { login: "bia", senha: "segredo" }],
    ]) {
      const r = await caixa.pedir(comando, args);
      assert.equal(r.erro, undefined, `${comando}: ${r.erro}`);
    }
    const pareada = await caixa.pedir("rede_parear", { endereco: `127.0.0.1:${porta}`, codigo });
    assert.equal(pareada.erro, undefined, `rede_parear: ${pareada.erro} ${caixa.erro()}`);
    assert.equal(pareada.ok.papel, "caixa");
    assert.equal(pareada.ok.servidor.endereco, `127.0.0.1:${porta}`);

    // The window's next refresh lists it, linked; the code is spent.
    await achar(porTexto("h3", "Estações pareadas (1)"));
    await esperar(async () => (await driver.findElements(By.css(".rede-codigo"))).length === 0, "o código usado");
    const linha = await achar(By.xpath("//ul[@aria-label='Estações pareadas']/li"));
    assert.match(await linha.getText(), /^CAIXA-2ligado127\.0\.0\.1 · chave [0-9a-f]{4}(-[0-9a-f]{4}){3} · último contato agoraRemover$/);
    assert.equal(await (await achar(porTexto("button", "Desligar servidor"))).isEnabled(), false);
    await achar(porTexto("span", "Remova as estações antes"));
    await mostrarRede();
    await captura("estacao-pareada");

    // Removing it asks first.
    await (await achar(By.css("[aria-label='Remover CAIXA-2']"))).click();
    await achar(porTexto("span", "Remover CAIXA-2? Ele não entra mais até parear de novo."));
    await captura("confirmar-remocao");
    await (await achar(By.css(".rede-confirmar .rede-remover"))).click();
    await esperarTexto(MENSAGEM_OK, "CAIXA-2 removido.");
    await achar(porTexto("h3", "Estações pareadas (0)"));
    await achar(porTexto("span", "removido"));
    await esperar(async () => (await achar(porTexto("button", "Desligar servidor"))).isEnabled(), "Desligar servidor");
    await mostrarRede();
    await captura("estacao-removida");

    // The removed station is no longer let in. Pairing ended its own session:
    // its users are the server's now.
    const ana = await caixa.pedir("gestao_entrar", { login: "ana", senha: "segredo" });
    assert.equal(ana.erro, undefined, ana.erro);
    assert.equal((await caixa.pedir("rede_sincronizar")).erro, undefined);
    await esperar(async () => {
      const servidor = (await caixa.pedir("rede_situacao")).ok?.servidor;
      return servidor && !servidor.conectado && servidor.aviso;
    }, "a recusa da estação removida", 40000);
  } finally {
    await caixa.encerrar();
  }

  await clicar("button", "Desligar servidor");
  await esperarTexto(MENSAGEM_OK, "Servidor desligado.");
  await achar(porTexto("h3", "Ligar esta estação ao servidor"));
  const fim = await invocar("rede_situacao");
  assert.equal(fim.ok.papel, "sozinho");
  await mostrarRede();
  await captura("desligado");
});
