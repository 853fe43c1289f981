// End-to-end test of the till in the real window, in the demonstration store:
// the shift opened with a float, a sale by barcode, by "2*code" and by name
// with the size and colour chosen, paid in cash with change, the completed
// sale, a loose line, a sale paid by PIX with its QR code, then the shift closed with the count; the price
// check. Then a cashier's sales by barcode reader and keyboard alone, amounts that ask to be confirmed, a
// discount at the ceiling, and the PIX QR code read from the screen at 1366 × 768 and 1280 × 720.
import { execFileSync } from "node:child_process";
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, focado, invocar, novaVendaPronta,
  pagarComPix, pagina, passarNoLeitor, porTexto, rodar, teclar,
} from "./comum.mjs";

await rodar("caixa", async () => {
  const driver = pagina();
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  await clicar("button", "Caixa");
  await achar(porTexto("h2", "Abrir o caixa"));
  await captura("abrir");

  // An unreadable float is refused by the page; 150,00 opens the shift.
  await digitar("caixa-fundo", "abc");
  await clicar("button", "Abrir caixa");
  await esperarTexto(".tela-caixa .mensagem-erro", "Valor inválido: use números como 100,00.");
  await digitar("caixa-fundo", "150,00");
  await clicar("button", "Abrir caixa");
  await achar(By.id("caixa-leitor"));
  assert.match(await (await achar(By.css(".caixa-turno"))).getText(), /^Caixa aberto por diego às \d\d:\d\d · fundo R\$ 150,00/);
  await captura("caixa-aberto");

  // Two pieces by the quantity form, one by name with its size and colour.
  await digitar("caixa-leitor", "2*7891000100141");
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.ENTER);
  await achar(porTexto("td", "R$ 59,80"));
  await digitar("caixa-leitor", "camiseta");
  await clicar("button", "Lançar");
  await (await achar(By.xpath("//ul[@aria-label='Produtos encontrados']//button"))).click();
  await achar(porTexto("p", "Escolha o tamanho e a cor:"));
  await captura("tamanho-e-cor");
  await (await achar(By.xpath("//div[@aria-label='Tamanho e cor']//button[.//span[normalize-space()='M · Preta']]"))).click();
  await achar(By.css("[aria-label='Tirar Camiseta básica algodão M · Preta da venda']"));
  await digitar("caixa-leitor", "99999");
  await clicar("button", "Lançar");
  await esperarTexto(".tela-caixa .mensagem-erro", "Código 99999 não encontrado no cadastro.");
  // A loose line with the longest description and a large amount.
  await clicar("button", "Venda avulsa");
  await digitar("avulsa-descricao", "Conserto de bolsa de couro legítimo com troca do zíper");
  await digitar("avulsa-valor", "1.234,56");
  await clicar("button", "Lançar avulsa");
  await achar(By.css("[aria-label='Tirar a venda avulsa Conserto de bolsa de couro legítimo com troca do zíper']"));
  await esperarTexto(".caixa-total b", "R$ 1.344,26");
  await captura("carrinho");

  // F10 opens the payment with the total in cash; 1.400,00 leaves R$ 55,74 of change.
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  const dinheiro = await achar(By.id("pagamento-dinheiro"));
  assert.equal(await dinheiro.getAttribute("value"), "1344,26");
  await dinheiro.clear();
  await dinheiro.sendKeys("1.400,00");
  await esperarTexto(".caixa-pagamento .valor-ok", "R$ 55,74");
  await captura("pagamento-troco");
  // Esc keeps the rows; F10 brings them back.
  await dinheiro.sendKeys(Key.ESCAPE);
  await achar(By.id("caixa-vendedor"));
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  assert.equal(await (await achar(By.id("pagamento-dinheiro"))).getAttribute("value"), "1.400,00");
  await clicar("button", "Concluir venda");
  const titulo = await (await achar(By.css(".venda-concluida h2"))).getText();
  assert.match(titulo, /^Venda nº \d+ concluída$/);
  await esperarTexto(".destaque-valor b", "R$ 55,74");
  await captura("venda-concluida");
  const numero = Number(titulo.match(/\d+/)[0]);
  const venda = (await invocar("caixa_venda", { numero })).ok;
  assert.deepEqual(venda.itens.map((i) => [i.codigo, i.quantidade]).slice(0, 1), [["7891000100141", 2]]);
  assert.equal(venda.resumo.total, 134426);
  assert.equal(venda.resumo.troco, 5574);

  // A new sale, then the shift closed: 150,00 + 1.344,26 expected, 1.489,26 counted.
  await clicar("button", "Nova venda");
  await achar(porTexto("p", "Passe o código de barras da peça para começar a venda."));

  // A PIX sale, with the store's key saved first: the QR code shows, and the
  // sale waits until the cashier confirms the money arrived.
  assert.equal((await invocar("pix_salvar", {
    dados: { chave: "loja@exemplo.com.br", nome: "Loja Demonstracao", cidade: "Sao Paulo" } })).erro, undefined);
  await pagarComPix("7891000100110", "R$ 129,90");
  const concluirPix = await achar(porTexto("button", "Concluir venda"));
  assert.equal(await concluirPix.isEnabled(), false);
  await captura("pix-qr");
  await (await achar(By.css(".caixa-pix input[type=checkbox]"))).click();
  await clicar("button", "Concluir venda");
  const tituloPix = await (await achar(By.css(".venda-concluida h2"))).getText();
  const vendaPix = (await invocar("caixa_venda", { numero: Number(tituloPix.match(/\d+/)[0]) })).ok;
  assert.equal(vendaPix.resumo.total, 12990);
  await captura("pix-concluida");
  await clicar("button", "Nova venda");
  await achar(porTexto("p", "Passe o código de barras da peça para começar a venda."));
  await clicar("button", "Fechar caixa");
  await digitar("caixa-contado", "1489,26");
  await (await achar(By.css(".caixa-form button[type=submit]"))).click();
  await achar(porTexto("button", "Confirmar e fechar"));
  await esperarTexto(".tela-caixa .mensagem-info",
    "Confirma R$ 1.489,26 contados? Depois de fechar, a contagem não pode ser mudada.");
  await captura("fechar-confirmar");
  await clicar("button", "Confirmar e fechar");
  await achar(porTexto("h2", "Caixa fechado"));
  await esperarTexto(".pilula-erro", "Falta R$ 5,00");
  await achar(porTexto("td", "R$ 1.494,26"));
  await captura("conferencia");
  await clicar("button", "Abrir novo caixa");
  await achar(porTexto("h2", "Abrir o caixa"));

  // The price check shows a scanned product's price.
  await clicar("button", "Consulta de preço");
  await digitar("consulta-codigo", "7891000100110");
  await clicar("button", "Consultar");
  await achar(porTexto("div", "Relógio digital esportivo"));
  await esperarTexto(".consulta-preco", "R$ 129,90");
  await captura("consulta-preco");

  // The cashier (ceiling 10 %) opens a shift and sells without the mouse.
  await clicar("button", "Sair");
  await entrar("bruno", "1111");
  await clicar("button", "Caixa");
  await achar(By.id("caixa-fundo"));
  await teclar("100,00", Key.ENTER);
  await clicar("button", "Suprimento");
  await achar(By.id("movimento-valor"));
  await teclar("50,00", Key.ENTER);
  await esperarTexto(".tela-caixa .mensagem-ok", "Suprimento de R$ 50,00 registrado.");
  await esperar(async () => (await focado()) === "caixa-leitor", "o foco no leitor");
  const ultimaVenda = async () => {
    const titulo = await (await achar(By.css(".venda-concluida h2"))).getText();
    return (await invocar("caixa_venda", { numero: Number(titulo.match(/\d+/)[0]) })).ok;
  };

  // A refused code and a name that finds nothing leave nothing for the next reading to join.
  await passarNoLeitor("99999");
  await esperarTexto(".tela-caixa .mensagem-erro", "Código 99999 não encontrado no cadastro.");
  await passarNoLeitor("caneka");
  await achar(porTexto("p", "Nenhum produto ativo encontrado."));
  await passarNoLeitor("7891000100141");
  await esperarTexto(".caixa-total b", "R$ 29,90");
  assert.equal(await focado(), "caixa-leitor");

  // F10 puts the focus in the cash amount. A code read there, and "2990" for
  // R$ 29,90, ask to be confirmed with the change shown large; Esc goes back.
  await teclar(Key.F10);
  await esperar(async () => (await focado()) === "pagamento-dinheiro", "o foco no valor em dinheiro");
  await passarNoLeitor("7891000100141");
  await esperarTexto(".caixa-conferir .destaque-valor b", "R$ 7.891.000.100.111,10");
  await captura("conferir-codigo-no-dinheiro");
  // Read again while the question shows, the code goes back into the field and asks again: its Enter never confirms.
  await passarNoLeitor("7891000100141");
  await esperar(async () => (await focado()) === "Está certo, concluir", "a pergunta de novo");
  await teclar(Key.ESCAPE);
  await esperar(async () => (await focado()) === "pagamento-dinheiro", "a volta ao valor em dinheiro");
  assert.equal(await (await achar(By.id("pagamento-dinheiro"))).getAttribute("value"), "7891000100141");
  await passarNoLeitor("2990");
  await esperarTexto(".caixa-conferir .destaque-valor b", "R$ 2.960,10");
  await captura("conferir-2990");
  await teclar(Key.ESCAPE);
  await passarNoLeitor("50");
  const primeira = await ultimaVenda();
  assert.deepEqual([primeira.resumo.total, primeira.resumo.troco], [2990, 2010]);
  await esperarTexto(".destaque-valor b", "R$ 20,10");

  // On the completed sale the next customer's first piece starts the next sale.
  await passarNoLeitor("7891000100110");
  await esperarTexto(".caixa-total b", "R$ 129,90");
  assert.equal(await focado(), "caixa-leitor");

  // By name: the down arrow enters the list, Enter takes the product, arrows
  // choose the size and colour, Enter takes the piece and the reader has the focus again.
  await passarNoLeitor("camiseta");
  await achar(By.xpath("//ul[@aria-label='Produtos encontrados']//button"));
  await teclar(Key.ARROW_DOWN, Key.ENTER);
  await achar(porTexto("p", "Escolha o tamanho e a cor:"));
  await esperar(async () => (await focado()).startsWith("P · Preta"), "o foco na primeira variação");
  await teclar(Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
  assert.match(await focado(), /^M · Preta/);
  await captura("tamanho-pelas-setas");
  await teclar(Key.ENTER);
  await achar(By.css("[aria-label='Tirar Camiseta básica algodão M · Preta da venda']"));
  await esperarTexto(".caixa-total b", "R$ 179,80");
  assert.equal(await focado(), "caixa-leitor");
  // F10 and the cash typed straight away: an ordinary note completes at once.
  await teclar(Key.F10);
  await teclar("200", Key.ENTER);
  const segunda = await ultimaVenda();
  assert.deepEqual([segunda.resumo.total, segunda.resumo.troco], [17980, 2020]);
  await captura("venda-pelo-teclado");

  // 10 % at the 10 % ceiling on R$ 10,05: R$ 1,00 off, no manager asked.
  await novaVendaPronta();
  await teclar(Key.ENTER);
  await clicar("button", "Venda avulsa");
  await digitar("avulsa-descricao", "Chaveiro");
  await digitar("avulsa-valor", "10,05");
  await teclar(Key.ENTER);
  await (await achar(By.css("#caixa-desconto-tipo option[value=percentual]"))).click();
  await digitar("caixa-desconto", "10");
  await esperarTexto(".caixa-total b", "R$ 9,05");
  await teclar(Key.F10, Key.ENTER);
  const comDesconto = await ultimaVenda();
  assert.deepEqual([comDesconto.resumo.total, comDesconto.resumo.desconto], [905, 100]);

  // PIX with a customer and the CPF field open: the QR code at 132 px, its
  // confirmation and "Concluir venda" in the window without scrolling, and the
  // code read from the screenshot is the charge's.
  await novaVendaPronta();
  await teclar(Key.ENTER);
  await pagarComPix("7891000100110", "R$ 129,90");
  await clicar("button", "+ Cliente na venda (cashback)");
  await digitar("pagamento-cliente", "Beatriz");
  await teclar(Key.ENTER);
  await clicar("button", "Beatriz Moreira · 274.185.936-19");
  await clicar("button", "+ CPF/CNPJ na nota");
  await teclar("27418593619");
  const { copia_e_cola: cobranca } = (await invocar("caixa_pix", { valor: 12990 })).ok;
  for (const [largura, altura] of [[1366, 768], [1280, 720]]) {
    await driver.manage().window().setRect({ width: largura, height: altura });
    await esperar(async () => (await driver.executeScript("return [innerWidth, innerHeight].join('x')"))
      === `${largura}x${altura}`, `a janela em ${largura}x${altura}`);
    const arquivo = await captura(`pix-com-cliente-${largura}x${altura}`);
    const medidas = await driver.executeScript(`
      const alvos = [document.querySelector(".caixa-pix svg"), document.querySelector(".caixa-pix label"),
        [...document.querySelectorAll("button")].find((b) => b.textContent === "Concluir venda")];
      let rolado = window.scrollY > 0;
      for (let e = alvos[2]; e; e = e.parentElement) if (e.scrollTop > 0) rolado = true;
      const fora = alvos.filter((e) => { const r = e.getBoundingClientRect();
        return r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth; });
      return { lado: alvos[0].getBoundingClientRect().width, rolado, fora: fora.map((e) => e.textContent) };`);
    assert.deepEqual(medidas, { lado: 132, rolado: false, fora: [] }, `${largura}x${altura}`);
    const lido = execFileSync("zbarimg", ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", arquivo],
      { encoding: "utf8" }).trim();
    assert.equal(lido, cobranca, `${largura}x${altura}`);
  }
  await (await achar(By.css(".caixa-pix input[type=checkbox]"))).click();
  await clicar("button", "Concluir venda");
  const pix = await ultimaVenda();
  assert.equal(pix.resumo.total, 12990);
  assert.equal(pix.cliente, "Beatriz Moreira");
}, { demo: true });
