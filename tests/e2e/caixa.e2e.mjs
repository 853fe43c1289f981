// End-to-end test of the till in the real window, in the demonstration store:
// the shift opened with a float, a sale by barcode, by "2*code" and by name
// with the size and colour chosen, paid in cash with change, the completed
// sale, a loose line, a sale paid by PIX with its QR code, then the shift closed with the count; last, the price
// check.
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperarTexto, invocar, pagarComPix, pagina, porTexto, rodar,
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
}, { demo: true });
