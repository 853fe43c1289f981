// End-to-end test of the receipt printer screen in the demonstration store:
// the simulated printer of a store without settings, a network printer on a
// listener of this test (127.0.0.1), the test page received there in the
// saved width, and "Sem impressora" hiding what it does not use.
import net from "node:net";
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina as pagina_, rodar,
} from "./comum.mjs";

// A raw TCP printer: each connection's bytes, once it closes.
const recebidos = [];
const impressora = net.createServer((s) => {
  const partes = [];
  s.on("data", (d) => partes.push(d));
  s.on("end", () => recebidos.push(Buffer.concat(partes)));
});
await new Promise((r) => impressora.listen(0, "127.0.0.1", r));
const porta = impressora.address().port;

const escolher = async (id, texto) =>
  (await achar(By.xpath(`//select[@id='${id}']/option[normalize-space()=${JSON.stringify(texto)}]`))).click();
const valorDe = async (id) => (await achar(By.id(id))).getAttribute("value");

try {
  await rodar("impressora", async () => {
    await entrar("diego", "3333");
    await achar(By.css("nav.menu"));
    await clicar("button", "Impressora");
    await achar(By.css("form[aria-label='Impressora do caixa']"));
    assert.deepEqual(await Promise.all(["impressora-conexao", "impressora-colunas", "impressora-pagina"].map(valorDe)),
      ["simulada", "48", "cp860"]);
    await captura("simulada");

    // The network printer, saved in 42 columns; the port field starts at 9100.
    await escolher("impressora-conexao", "Cabo de rede (IP)");
    assert.equal(await valorDe("impressora-porta"), "9100");
    await digitar("impressora-ip", " 127.0.0.1 ");
    await (await achar(By.id("impressora-porta"))).sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    assert.equal(await valorDe("impressora-porta"), "");
    await clicar("button", "Salvar");
    await achar(By.xpath("//p[contains(@class,'mensagem-erro')][starts-with(normalize-space(),'Configuração da impressora inválida: ')]"));
    await digitar("impressora-porta", String(porta));
    await escolher("impressora-colunas", "80 mm (42 colunas)");
    await clicar("button", "Salvar");
    await esperarTexto(".tela-impressora .mensagem-ok", "Impressora salva.");
    const salva = (await invocar("impressora_obter")).ok.config;
    assert.deepEqual([salva.conexao, salva.colunas], [{ tipo: "rede", ip: "127.0.0.1", porta }, 42]);
    await captura("rede");

    // The test page goes with the saved width, even after the screen changed it.
    await escolher("impressora-colunas", "58 mm (32 colunas)");
    await clicar("button", "Imprimir teste");
    await esperarTexto(".tela-impressora .mensagem-ok",
      "Página de teste enviada. Confira se a régua coube numa linha e se os acentos saíram certos.");
    await esperar(() => recebidos.length === 1, "a página de teste na impressora de rede");
    const pagina = recebidos[0].toString("latin1");
    assert.ok(recebidos[0].subarray(0, 2).equals(Buffer.from([0x1b, 0x40])), "começa pelo ESC @");
    assert.ok(pagina.includes("TESTE"), pagina);
    const regua = pagina.split("\n").find((l) => /^[0-9]{10,}/.test(l.replace(/^[^0-9]*/, "")));
    assert.equal(regua?.replace(/^[^0-9]*/, "").length, 42, `régua: ${regua}`);
    await captura("teste-enviado");

    // "Sem impressora" hides the rest and saving it keeps the hidden values.
    await escolher("impressora-conexao", "Sem impressora");
    assert.equal((await pagina_().findElements(By.id("impressora-colunas"))).length, 0);
    await clicar("button", "Salvar");
    await esperarTexto(".tela-impressora .mensagem-ok", "Impressora salva.");
    const nenhuma = (await invocar("impressora_obter")).ok.config;
    assert.deepEqual([nenhuma.conexao, nenhuma.colunas], [{ tipo: "nenhuma" }, 32]);
    await captura("sem-impressora");
  }, { demo: true });
} finally {
  impressora.close();
}
