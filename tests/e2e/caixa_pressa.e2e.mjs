// End-to-end test of a hurried cashier's keys in the demonstration store,
// typed into whatever has the focus: a burst of two Enters, or a scan, never
// confirms an implausible change; after a reprint the next Enter starts the
// next sale instead of printing again; a payment row taken out by the
// keyboard leaves the focus in the panel; the screens whose first act is a
// search open in it; and a printer that is off is told in the shop's words
// wherever something prints. At 1280 × 720 and 1366 × 768.
import net from "node:net";
import {
  By, Key, achar, assert, captura, clicar, entrar, esperar, esperarFoco, esperarTexto, focado, invocar, novaVendaPronta,
  pagina, passarNoLeitor, porTexto, rodar, tamanhoDaJanela, teclar, vendaConcluida,
} from "./comum.mjs";

const CANECA = "7891000100141"; // R$ 29,90

// A port where nothing listens: the printer switched off.
const semImpressora = await new Promise((r) => {
  const s = net.createServer();
  s.listen(0, "127.0.0.1", () => { const { port } = s.address(); s.close(() => r(port)); });
});

await rodar("caixa_pressa", async () => {
  const driver = pagina();
  const total = (texto) => esperarTexto(".caixa-total b", texto);
  const valor = async (id) => (await achar(By.id(id))).getAttribute("value");
  const esperarValor = (id, texto) => esperar(async () => (await valor(id)) === texto, `${texto} em ${id}`);
  // Two Enters of one burst, about 120 ms apart, as a hurried cashier presses them.
  const doisEnter = () => driver.actions().sendKeys(Key.ENTER).pause(120).sendKeys(Key.ENTER).perform();
  const vendasFeitas = async () => (await invocar("caixa_vendas", {})).ok.length;
  const selecao = () => driver.executeScript(
    "const e = document.activeElement; return [e.id, e.selectionStart, e.selectionEnd, e.value.length];");

  await entrar("bruno", "1111");
  await clicar("button", "Caixa");
  await achar(By.id("caixa-fundo"));
  await teclar("100,00", Key.ENTER);
  await esperarFoco("caixa-leitor");

  for (const [largura, altura] of [[1280, 720], [1366, 768]]) {
    await tamanhoDaJanela(largura, altura);
    const tamanho = `${largura}x${altura}`;

    // R$ 3.000 typed for a R$ 29,90 mug, and Enter twice: the question stays,
    // nothing is sold. Esc goes back to the amount, selected; asked again, a
    // deliberate Enter after a moment confirms it.
    const antes = await vendasFeitas();
    await passarNoLeitor(CANECA);
    await total("R$ 29,90");
    await teclar(Key.F10);
    await esperarFoco("pagamento-dinheiro");
    await teclar("3000");
    await doisEnter();
    await achar(By.css("[role=alertdialog][aria-label='Confira o troco']"));
    await esperarFoco("Está certo, concluir");
    await captura(`conferir-depois-de-dois-enter-${tamanho}`);
    assert.equal(await vendasFeitas(), antes, "dois Enter concluíram a venda");
    // The next customer's piece scanned into the question: it goes back to the
    // amount, which the code replaces, and its Enter asks again.
    await passarNoLeitor(CANECA);
    await esperarValor("pagamento-dinheiro", CANECA);
    await esperarFoco("Está certo, concluir");
    assert.equal(await vendasFeitas(), antes, "a leitura concluiu a venda");
    await teclar(Key.ESCAPE);
    await esperarFoco("pagamento-dinheiro");
    assert.deepEqual(await selecao(), ["pagamento-dinheiro", 0, 13, 13]);
    await teclar("3000", Key.ENTER);
    await esperarFoco("Está certo, concluir");
    await esperar(async () => (await (await achar(porTexto("button", "Está certo, concluir")))
      .getAttribute("aria-disabled")) === "false", "Está certo pronto para o Enter");
    await teclar(Key.ENTER);
    const conferida = await vendaConcluida();
    assert.deepEqual([conferida.resumo.total, conferida.resumo.troco], [2990, 297010]);

    // A reprint gives the focus back to "Nova venda": the habitual Enter starts
    // the next sale and prints nothing more. A code read there starts it too.
    await novaVendaPronta();
    await clicar("button", "Reimprimir cupom");
    await esperarTexto(".venda-concluida .mensagem-ok", "Cupom enviado para a impressora.");
    await esperarFoco("Nova venda");
    await captura(`reimpresso-${tamanho}`);
    await teclar(Key.ENTER);
    await esperarFoco("caixa-leitor");
    assert.equal((await driver.findElements(By.css(".venda-concluida"))).length, 0);
    await passarNoLeitor(CANECA);
    await total("R$ 29,90");
    await teclar(Key.F10, Key.ENTER);
    await vendaConcluida();
    await novaVendaPronta();
    await clicar("button", "Cupom de presente");
    await esperarTexto(".venda-concluida .mensagem-ok", "Cupom de presente enviado para a impressora.");
    await esperarFoco("Nova venda");
    await passarNoLeitor(CANECA);
    await total("R$ 29,90");

    // The cash row taken out by the keyboard (Tab to its "×", Enter): the
    // focus stays in the panel, on the first form; Enter adds the cash row
    // with the total, Enter again concludes. With two rows, the one left.
    await teclar(Key.F10);
    await esperarFoco("pagamento-dinheiro");
    await teclar(Key.TAB, Key.ENTER);
    await esperarFoco("Dinheiro");
    await captura(`linha-tirada-${tamanho}`);
    await teclar(Key.ENTER);
    await esperarValor("pagamento-dinheiro", "29,90");
    await esperarFoco("pagamento-dinheiro");
    await clicar("button", "Cartão de débito");
    await esperarFoco("pagamento-debito");
    await teclar(Key.TAB, Key.ENTER);
    await esperarFoco("pagamento-dinheiro");
    await teclar(Key.ENTER);
    const deTeclado = await vendaConcluida();
    assert.deepEqual(deTeclado.pagamentos.map((p) => [p.forma, p.valor]), [["dinheiro", 2990]]);
    await novaVendaPronta();
    await teclar(Key.ENTER);
    await esperarFoco("caixa-leitor");
  }

  // The customers' screen and a new consignment open with their search
  // focused: a name typed and Enter finds the customer.
  const buscas = [
    [async () => clicar("button", "Clientes e crediário"), "busca-cliente",
      "//button[contains(@class,'cliente-linha')][contains(normalize-space(),'Beatriz Moreira')]"],
    [async () => { await clicar("button", "Condicional"); await clicar("button", "Novo condicional"); },
      "cond-cliente",
      "//ul[@aria-label='Clientes encontrados']//button[starts-with(normalize-space(),'Beatriz Moreira')]"],
  ];
  for (const [largura, altura] of [[1280, 720], [1366, 768]]) {
    await tamanhoDaJanela(largura, altura);
    for (const [abrir, campo, achado] of buscas) {
      await abrir();
      await esperarFoco(campo);
      await teclar("Beatriz", Key.ENTER);
      await achar(By.xpath(achado));
      await captura(`busca-com-foco-${campo}-${largura}x${altura}`);
    }
  }
  await clicar("button", "Sair");

  // The printer switched off: the test page, the sale's receipt and its
  // reprint each say why in the shop's words.
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  const { config } = (await invocar("impressora_obter")).ok;
  const salvo = await invocar("impressora_salvar",
    { config: { ...config, conexao: { tipo: "rede", ip: "127.0.0.1", porta: semImpressora } } });
  assert.equal(salvo.erro, undefined, salvo.erro);
  const desligada = "Não foi possível imprimir: a impressora recusou a ligação. Confira o cabo de rede e o IP "
    + "impresso no autoteste da impressora.";
  const impressos = [
    ["teste", async () => { await clicar("button", "Impressora"); await clicar("button", "Imprimir teste"); },
      ".tela-impressora .mensagem-erro", desligada],
    ["venda", async () => {
      await clicar("button", "Caixa");
      await esperarFoco("caixa-leitor");
      await passarNoLeitor(CANECA);
      await total("R$ 29,90");
      await teclar(Key.F10, Key.ENTER);
    }, ".venda-concluida .mensagem-erro", `O cupom não saiu: ${desligada}`],
    ["reimpressao", async () => {
      await novaVendaPronta();
      await esperarFoco("Nova venda");
      await clicar("button", "Reimprimir cupom");
      await esperarFoco("Nova venda");
    }, ".venda-concluida .mensagem-erro:last-of-type", desligada],
  ];
  for (const [largura, altura] of [[1280, 720], [1366, 768]]) {
    await tamanhoDaJanela(largura, altura);
    for (const [onde, imprimir, css, frase] of impressos) {
      await imprimir();
      await esperarTexto(css, frase);
      assert.doesNotMatch(await (await achar(By.css(css))).getText(), /os error|Connection|refused/);
      await captura(`impressora-desligada-${onde}-${largura}x${altura}`);
    }
    assert.equal(await focado(), "Nova venda");
  }
}, { demo: true });
