// End-to-end test of the till at the counter, in the demonstration store, by
// the cashier (ceiling 10 %) typing as a barcode reader does: a scan right
// after a cart line's "−", "+" or "×" goes into the sale; amounts the till
// filled follow the total while typed ones stay; an F10 typed with the scan
// waits for its piece, and a scan typed while the sale is being concluded goes
// into the next one; a second hurried Enter never hides the change; Enter in
// the voucher code looks it up; the focus goes where the next key belongs; the
// quote form opens in view. At 1280 × 720 and 1366 × 768.
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarFoco, esperarTexto, invocar, novaVendaPronta,
  pagina, passarNoLeitor, porTexto, rodar, tamanhoDaJanela, tecladoDoX, teclar, vendaConcluida,
} from "./comum.mjs";

const CANECA = "7891000100141"; // R$ 29,90
const RELOGIO = "7891000100110"; // R$ 129,90
const CAPINHA = "7891000100127"; // R$ 34,90
const CANECA_NA_VENDA = "Caneca porcelana 350 ml Único";

await rodar("caixa_balcao", async ({ tela }) => {
  const driver = pagina();
  const total = (texto) => esperarTexto(".caixa-total b", texto);
  const valor = async (id) => (await achar(By.id(id))).getAttribute("value");
  const esperarValor = (id, texto) => esperar(async () => (await valor(id)) === texto, `${texto} em ${id}`);
  // Whether every element is inside the window, nothing scrolled to reach it.
  const aVista = (...css) => driver.executeScript(`
    return arguments[0].filter((c) => { const e = document.querySelector(c); if (!e) return true;
      const r = e.getBoundingClientRect(); return r.top < 0 || r.bottom > innerHeight || r.right > innerWidth; });`, css);
  // Each reading waits for its total, as a cashier waits for the beep.
  const ler = async (...leituras) => {
    for (const [codigo, depois] of leituras) {
      await passarNoLeitor(codigo);
      await total(depois);
    }
  };

  await entrar("bruno", "1111");
  await clicar("button", "Caixa");
  await achar(By.id("caixa-fundo"));
  await teclar("100,00", Key.ENTER);
  await esperarFoco("caixa-leitor");

  // A line's "−", "+" and "×" clicked, then the next customer's piece scanned:
  // it goes into the sale and the button is not pressed again.
  await tamanhoDaJanela(1280, 720);
  for (const [botao, leituras, rotulo, depois] of [
    ["menos", [[CANECA, "R$ 29,90"], [CANECA, "R$ 59,80"]], `Tirar uma de ${CANECA_NA_VENDA}`, "R$ 64,80"],
    ["mais", [[CANECA, "R$ 29,90"]], `Mais uma de ${CANECA_NA_VENDA}`, "R$ 94,70"],
    ["tirar", [[CANECA, "R$ 29,90"], [RELOGIO, "R$ 159,80"]], "Tirar Relógio digital esportivo Único da venda",
      "R$ 64,80"],
  ]) {
    await ler(...leituras);
    await (await achar(By.css(`[aria-label='${rotulo}']`))).click();
    await esperarFoco("caixa-leitor");
    await passarNoLeitor(CAPINHA);
    await total(depois);
    await achar(By.css("[aria-label='Tirar Capinha iPhone 15 transparente Único da venda']"));
    await captura(`depois-do-${botao}`);
    await clicar("button", "Limpar venda");
    await achar(porTexto("p", "Passe o código de barras da peça para começar a venda."));
  }

  // The cash amount the till filled follows a piece taken out after Esc: no
  // change for money nobody handed over.
  await tamanhoDaJanela(1366, 768);
  await ler([RELOGIO, "R$ 129,90"], [CANECA, "R$ 159,80"]);
  await teclar(Key.F10);
  await esperarValor("pagamento-dinheiro", "159,80");
  await teclar(Key.ESCAPE);
  await esperarFoco("caixa-leitor");
  await (await achar(By.css("[aria-label='Tirar Relógio digital esportivo Único da venda']"))).click();
  await total("R$ 29,90");
  await teclar(Key.F10);
  await esperarValor("pagamento-dinheiro", "29,90");
  await captura("dinheiro-segue-o-total");
  await teclar(Key.ENTER);
  const semTroco = await vendaConcluida();
  assert.deepEqual([semTroco.resumo.total, semTroco.resumo.troco], [2990, 0]);

  // The card amount the till filled follows a discount changed from 10,00 to 9,98.
  // A code read on the completed sale starts the next one.
  await ler([RELOGIO, "R$ 129,90"], [CANECA, "R$ 159,80"]);
  await (await achar(By.css("#caixa-desconto-tipo option[value=valor]"))).click();
  await digitar("caixa-desconto", "10,00");
  await total("R$ 149,80");
  await teclar(Key.F10);
  await (await achar(By.css("[aria-label='Tirar Dinheiro']"))).click();
  await clicar("button", "Cartão de crédito");
  await esperarValor("pagamento-credito", "149,80");
  await teclar(Key.ESCAPE);
  await digitar("caixa-desconto", "9,98");
  await total("R$ 149,82");
  await teclar(Key.F10);
  await esperarValor("pagamento-credito", "149,82");
  await esperarTexto(".caixa-pagamento .valor-ok", "R$ 0,00");
  await clicar("button", "Concluir venda");
  const noCartao = await vendaConcluida();
  assert.deepEqual([noCartao.resumo.total, noCartao.pagamentos.map((p) => [p.forma, p.valor])],
    [14982, [["credito", 14982]]]);

  // What the cashier typed stays as typed when the sale grows.
  await ler([CANECA, "R$ 29,90"]);
  await teclar(Key.F10);
  await esperarFoco("pagamento-dinheiro");
  await teclar("50,00", Key.ESCAPE);
  await esperarFoco("caixa-leitor");
  await ler([RELOGIO, "R$ 159,80"]);
  await teclar(Key.F10);
  await esperarValor("pagamento-dinheiro", "50,00");
  await esperarTexto(".caixa-pagamento .valor-erro", "R$ 109,80");
  await teclar(Key.ESCAPE);
  await clicar("button", "Limpar venda");

  // A scan and its F10 in one burst from the X server, the F10 before the
  // lookup's answer: the payment opens on the sale with that piece, not with
  // "no piece read".
  const teclado = tecladoDoX(tela);
  await teclado.apertar(...CAPINHA, "Return", "F10");
  await esperarValor("pagamento-dinheiro", "34,90");
  assert.equal(await driver.executeScript("return document.querySelector('.mensagem-erro')?.textContent ?? null"), null);
  await captura("f10-junto-da-leitura");
  await teclar(Key.ENTER);
  const junto = await vendaConcluida();
  assert.deepEqual([junto.resumo.total, junto.resumo.troco], [3490, 0]);
  // With the line on screen, F10 and Enter at once conclude: the Enter finds the payment's field.
  await ler([CANECA, "R$ 29,90"]);
  await teclado.apertar("F10", "Return");
  const deUmaVez = await vendaConcluida();
  assert.deepEqual([deUmaVez.resumo.total, deUmaVez.resumo.troco], [2990, 0]);
  // The next customer's piece read right after the Enter that concludes, while
  // the sale is being sent: it goes whole into the next sale.
  await ler([CANECA, "R$ 29,90"]);
  await teclado.apertar("F10", "Return", ...CAPINHA, "Return");
  await achar(By.css("[aria-label='Tirar Capinha iPhone 15 transparente Único da venda']"));
  await total("R$ 34,90");
  const [anterior] = (await invocar("caixa_vendas", {})).ok;
  assert.deepEqual([anterior.total, anterior.pecas], [2990, 1]);
  await captura("leitura-enquanto-conclui");
  teclado.fim();
  await clicar("button", "Limpar venda");

  // Enter on the amount, and again the moment the sale completes: the change stays on screen.
  await tamanhoDaJanela(1280, 720);
  await ler([CANECA, "R$ 29,90"]);
  await teclar(Key.F10);
  await esperarFoco("pagamento-dinheiro");
  await teclar("50", Key.ENTER);
  await achar(By.css(".venda-concluida h2"));
  await teclar(Key.ENTER);
  await esperarFoco("Nova venda");
  await novaVendaPronta();
  await esperarTexto(".destaque-valor b", "R$ 20,10");
  assert.match(await (await achar(By.css(".venda-concluida h2"))).getText(), /^Venda nº \d+ concluída$/);
  await captura("troco-depois-de-dois-enter");
  await ler([CANECA, "R$ 29,90"]);

  // Enter in the voucher code looks the voucher up; the sale is not sent.
  await teclar(Key.F10);
  await (await achar(By.css("[aria-label='Tirar Dinheiro']"))).click();
  await clicar("button", "Vale-troca");
  await (await achar(By.id("pagamento-vale"))).click();
  await teclar("VT12345678", Key.ENTER);
  await esperarTexto(".caixa-pagamento .mensagem-erro", "Vale-troca não encontrado.");
  await captura("vale-consultado-pelo-enter");
  // The customer search takes the focus as soon as it is asked for.
  await clicar("button", "+ Cliente na venda (cashback)");
  await esperarFoco("pagamento-cliente");
  await teclar(Key.ESCAPE);
  // The sales history opens with its number field focused.
  await clicar("button", "Vendas");
  await esperarFoco("venda-numero");
  await captura("vendas-com-foco");
  await clicar("button", "Voltar ao caixa");

  // "Salvar como orçamento" opens its form in view, its first field focused, at both sizes.
  for (const [largura, altura] of [[1280, 720], [1366, 768]]) {
    await tamanhoDaJanela(largura, altura);
    await clicar("button", "Salvar como orçamento");
    await esperarFoco("orcamento-nome");
    await esperar(async () => (await aVista("#orcamento-nome", "form[aria-label='Salvar orçamento'] button[type=submit]"))
      .length === 0, `o orçamento à vista em ${largura}x${altura}`);
    await captura(`orcamento-${largura}x${altura}`);
    await clicar("button", "Salvar como orçamento");
  }
}, { demo: true });
