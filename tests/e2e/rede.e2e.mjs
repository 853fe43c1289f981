// End-to-end test of the store network section in the real window: the owner
// searches the network, makes this computer the store server on a free port,
// sees the public-network warning, opens the firewall (refused, then accepted)
// and shows a pairing code; a second program (balcora-cmd on a data folder of its own) pairs with
// that code; the stations list shows it linked; the owner removes it, the
// station is refused from then on, and the server is switched off. Then the
// window pairs as a station of a third program by its address and code (a
// mistyped code first, told to type it again), starts
// over with the server's users, finds the store's data screens refused there
// (products, till, customers) and leaves the network.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import {
  By, abrirComoDono, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina, porTexto,
  portaLivre, rodar, textoDe,
} from "./comum.mjs";

// Another computer of the store: balcora-cmd on folders of its own, one JSON
// request per line, answers by id.
function outroComputador(pasta, nome) {
  const dados = path.join(pasta, nome, "dados");
  const cofre = path.join(pasta, nome, "cofre");
  fs.mkdirSync(dados, { recursive: true });
  fs.mkdirSync(cofre, { recursive: true });
  const p = spawn(path.join(path.dirname(process.argv[2]), "balcora-cmd"), [], {
    env: { ...process.env, BALCORA_PASTA_DADOS: dados, XDG_CONFIG_HOME: cofre, COMPUTERNAME: nome },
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

// Its first run: the store and its owner, logged in.
async function instalar(pc, loja, login, senha) {
  for (const [comando, args] of [
    ["configurar_nome_loja", { nome: loja }],
    ["instalacao_criar_dono", { nome: login, login, senha, eula: "1.5" }],
    ["gestao_entrar", { login, senha }],
  ]) {
    const r = await pc.pedir(comando, args);
    assert.equal(r.erro, undefined, `${comando}: ${r.erro}`);
  }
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
// The firewall the window sees: a file the test writes (no rule, a public
// network, an administrator who refuses first).
const firewall = path.join(configuracao, "firewall");
fs.writeFileSync(firewall, "regra=nao\nperfil=pública\nconfirmacao=recusada\n");
process.env.BALCORA_FIREWALL_ARQUIVO = firewall;

await rodar("rede", async ({ pasta }) => {
  const driver = pagina();
  await abrirComoDono();
  await clicar("button", "Equipe e configurações");
  await achar(porTexto("h3", "Este computador é o servidor da loja"));
  // With no announcement on this network the search finds nothing, or, with
  // no multicast DNS daemon at all, says it could not run.
  await clicar("button", "Procurar servidor na rede");
  await achar(By.xpath("//*[@aria-label='Rede da loja']//*[normalize-space()='Nenhum servidor encontrado. Confira se "
    + "ele está ligado e digite o endereço que aparece nele.' or normalize-space()='O servidor não respondeu. Confira se "
    + "ele está ligado e na mesma rede.']"));
  await mostrarRede();
  await captura("sozinho");

  // The server, on a port nobody else on this machine is using.
  const porta = await portaLivre();
  await digitar("rede-porta", String(porta));
  await clicar("button", "Ligar servidor");
  await esperarTexto(MENSAGEM_OK, "Servidor da loja ligado.");
  await achar(porTexto("h3", "Estações pareadas (0)"));
  await achar(porTexto("p", "Nenhuma estação pareada ainda."));

  // The public network is flagged; the firewall opens on the second try.
  await achar(By.xpath("//p[normalize-space()='A rede deste computador está marcada como Pública: as estações não "
    + "conseguem se ligar. Nas configurações de rede do computador, marque a rede da loja como Privada (ou "
    + "confiável).']"));
  await clicar("button", "Liberar no firewall");
  await achar(By.css("[aria-label='Rede da loja'] .mensagem-erro"));
  await mostrarRede();
  await captura("firewall-recusado");
  fs.appendFileSync(firewall, "confirmacao=aceita\n");
  await clicar("button", "Liberar no firewall");
  await esperarTexto(MENSAGEM_OK, "Firewall liberado para o servidor da loja.");
  await achar(porTexto("p", "Firewall: a porta do servidor da loja está liberada."));
  assert.match(fs.readFileSync(firewall, "utf8"), new RegExp(`porta=${porta}`));
  await captura("firewall-liberado");

  await clicar("button", "Gerar código de pareamento");
  const codigo = await (await achar(By.css(".rede-codigo-digitos"))).getText();
  assert.match(codigo, /^\d{6}$/);
  // 9:59 as it comes; a refresh may already have taken a second or two off.
  assert.match(await (await achar(By.css(".rede-codigo p"))).getText(),
    /^Digite este código na estação\. Vale por 9:5\d e para uma estação só \(5 tentativas\)\.$/);
  await mostrarRede();
  await captura("servidor-com-codigo");

  // A new computer pairs as a station with the code the window shows.
  const caixa = outroComputador(pasta, "CAIXA-2");
  try {
    await instalar(caixa, "Caixa novo", "bia", "segredo");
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

  // Now this computer becomes a station of another store server, by its
  // address and code; the page starts over and asks for a user of the server.
  const matriz = outroComputador(pasta, "MATRIZ");
  try {
    await instalar(matriz, "Ana Modas Matriz", "rui", "matriz1");
    const portaMatriz = await portaLivre();
    assert.equal((await matriz.pedir("rede_virar_servidor", { porta: portaMatriz })).erro, undefined);
    const gerado = await matriz.pedir("rede_gerar_codigo");
    assert.equal(gerado.erro, undefined, gerado.erro);
    await digitar("rede-endereco", `127.0.0.1:${portaMatriz}`);
    // A mistyped code first: the code still has attempts, so the station is
    // told to type it again, not to have a new one made on the server.
    const certo = gerado.ok.codigo.codigo;
    await digitar("rede-codigo", certo === "000000" ? "111111" : "000000");
    await clicar("button", "Parear");
    await esperarTexto("[aria-label='Rede da loja'] .mensagem-erro",
      "Código de pareamento errado. Confira os 6 números que aparecem no servidor e digite de novo.");
    assert.equal((await matriz.pedir("rede_situacao")).ok.codigo.tentativas, 4);
    await captura("codigo-errado");
    await digitar("rede-codigo", `x${certo}`);
    await esperar(async () => (await achar(porTexto("button", "Parear"))).isEnabled(), "Parear");
    await driver.executeScript("window.__antesDeParear = true");
    await clicar("button", "Parear");
    await esperarTexto(MENSAGEM_OK,
      "Estação pareada com o servidor. O programa vai recarregar: entre com um usuário do servidor.");
    assert.match(await textoDe(".rede-estado-titulo"), /^Ligado ao servidor /);
    await mostrarRede();
    await captura("pareada-como-estacao");
    await esperar(() => driver.executeScript("return window.__antesDeParear === undefined"), "a página recarregada");
    await achar(porTexto("h2", "Entrar"));
    await captura("entrar-com-usuario-do-servidor");
    await entrar("rui", "matriz1");
    await achar(By.css("nav.menu"));
    await clicar("button", "Equipe e configurações");
    await achar(By.css(".rede-estado.ligado"));
    assert.equal((await driver.findElements(By.id("rede-codigo"))).length, 0);
    await mostrarRede();
    await captura("estacao-ligada");
    // The station keeps no catalogue of its own and sells nothing here: the
    // products screen and the till say where the data are, and nothing else.
    const ESTACAO = "Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).";
    await driver.manage().window().setRect({ width: 1280, height: 720 });
    await clicar("button", "Produtos e grade");
    await esperarTexto(".tela-produtos .mensagem-erro", ESTACAO);
    for (const ausente of [porTexto("button", "Novo produto"), porTexto("p", "Carregando produtos…"),
      By.xpath("//*[starts-with(normalize-space(),'Nenhum produto cadastrado')]")]) {
      assert.equal((await driver.findElements(ausente)).length, 0, String(ausente));
    }
    await captura("estacao-produtos");
    await clicar("button", "Caixa");
    await esperarTexto(".tela-caixa .mensagem-erro", ESTACAO);
    assert.equal((await driver.findElements(porTexto("p", "Abrindo o caixa…"))).length, 0);
    await captura("estacao-caixa");
    // The customers screen: the refusal once, and nothing left "Carregando…" under it.
    await clicar("button", "Clientes e crediário");
    await esperarTexto(".tela-clientes .mensagem-erro", ESTACAO);
    await esperar(async () => (await driver.findElements(porTexto("p", "Carregando…"))).length === 0,
      "os clientes sem \"Carregando…\"");
    assert.equal((await driver.findElements(By.css(".tela-clientes [role=alert]"))).length, 1);
    assert.equal((await driver.findElements(By.css("[aria-label='Novo cliente']"))).length, 0);
    await captura("estacao-clientes");
    await clicar("button", "Equipe e configurações");
    await achar(By.css(".rede-estado.ligado"));
    await clicar("button", "Desligar da rede");
    await esperarTexto(MENSAGEM_OK, "Esta estação saiu da rede.");
    await achar(porTexto("h3", "Ligar esta estação ao servidor"));
    await mostrarRede();
    await captura("saiu-da-rede");
  } finally {
    await matriz.encerrar();
  }
});
