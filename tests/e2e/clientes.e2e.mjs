// End-to-end test of the customers screen in the real window, in the
// demonstration store: a customer registered by a manager, a credit sale made
// on the till screen, one instalment received and the rest settled early.
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina, porTexto, rodar,
} from "./comum.mjs";

await rodar("clientes", async () => {
  const driver = pagina();
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  await clicar("button", "Clientes e crediário");
  await achar(By.css(".lista-clientes .cliente-linha"));
  await achar(By.css("[aria-label='Aniversariantes'] select"));
  await captura("lista");

  // A new customer, with a credit limit that only the manager may give.
  await (await achar(By.css("button[aria-label='Novo cliente']"))).click();
  await achar(porTexto("h2", "Novo cliente"));
  await digitar("cliente-nome", "Marina Albuquerque Teixeira");
  await digitar("cliente-cpf", "529.982.247-25");
  await digitar("cliente-telefone", "11987654321");
  await digitar("cliente-limite", "1.000,00");
  await digitar("cliente-endereco", "Rua das Acácias, 120 — Centro");
  await captura("novo-cliente");
  await clicar("button", "Salvar cliente");
  await esperarTexto(".tela-clientes .mensagem-ok", "Cliente Marina Albuquerque Teixeira cadastrado.");
  const detalhe = await achar(By.css("[aria-label='Crediário de Marina Albuquerque Teixeira']"));
  await esperarTexto("[aria-label='Crediário de Marina Albuquerque Teixeira'] .pilula-info",
    "Limite R$ 1.000,00 · disponível R$ 1.000,00");
  assert.match(await detalhe.getText(), /CPF 529\.982\.247-25 · tel\. \(11\) 98765-4321/);
  await achar(porTexto("p", "Nenhuma parcela em aberto. Cliente em dia."));
  await captura("detalhe-sem-parcelas");

  // A sale in three instalments on the customer's store credit, made on the till screen.
  const cliente = (await invocar("clientes_listar", { busca: "52998224725" })).ok[0];
  assert.ok((await invocar("caixa_abrir", { fundo: 10000 })).ok !== undefined);
  await clicar("button", "Caixa");
  await digitar("caixa-leitor", "7891000100110");
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.ENTER);
  await achar(By.css("[aria-label^='Tirar '][aria-label$=' da venda']"));
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  await (await achar(By.css("[aria-label='Tirar Dinheiro']"))).click();
  await clicar("button", "Crediário");
  await digitar("pagamento-cliente", "Marina");
  await (await achar(By.xpath("//form[@aria-label='Pagamento']//button[normalize-space()='Buscar']"))).click();
  await (await achar(By.xpath("//ul[@aria-label='Clientes encontrados']//button[starts-with(normalize-space(), "
    + "'Marina Albuquerque Teixeira · ')]"))).click();
  await (await achar(By.xpath("//select[@id='pagamento-parcelas']/option[@value='3']"))).click();
  await captura("caixa-crediario");
  await clicar("button", "Concluir venda");
  const titulo = await (await achar(By.css(".venda-concluida h2"))).getText();
  const numero = Number(titulo.match(/^Venda nº (\d+) concluída$/)[1]);
  await achar(porTexto("b", "Crediário de Marina Albuquerque Teixeira: 3× sem juros"));
  await captura("caixa-carne");
  await clicar("button", "Clientes e crediário");
  // The list is searched again with Enter; the row then shows the open total.
  await (await achar(By.id("busca-cliente"))).sendKeys("Marina", Key.ENTER);
  await esperar(async () => (await driver.findElements(By.css(".lista-clientes li"))).length === 1, "a busca");
  await (await achar(By.xpath("//button[contains(@class,'cliente-linha')][.//span[@title='Marina Albuquerque Teixeira']]"))).click();
  await achar(porTexto("caption", "Parcelas em aberto"));
  assert.equal((await driver.findElements(By.css(".clientes-detalhe tbody tr"))).length, 3);
  await captura("parcelas-em-aberto");

  // The first instalment received in cash.
  await (await achar(By.css(`[aria-label='Receber parcela 1 de 3 da venda ${numero}']`))).click();
  await achar(By.css("[role=region][aria-label='Receber parcela']"));
  await captura("receber-parcela");
  await (await achar(By.xpath("//*[@aria-label='Receber parcela']//button[normalize-space()='Dinheiro']"))).click();
  await achar(By.xpath("//p[contains(@class,'mensagem-ok')][starts-with(normalize-space(),'Parcela 1/3 recebida: ')]"));
  await esperar(async () => (await driver.findElements(By.css(".clientes-detalhe tbody tr"))).length === 2,
    "as duas parcelas restantes");
  await achar(porTexto("summary", "Parcelas pagas (1)"));
  await captura("parcela-recebida");

  // The other two settled at once with an early-payment discount.
  await clicar("button", "Quitar várias / antecipar");
  await digitar("quitacao-desconto", "10");
  await achar(By.xpath("//form[@aria-label='Quitar parcelas']//p[contains(., ' − desconto ')]"));
  await captura("quitar");
  await (await achar(By.xpath("//form[@aria-label='Quitar parcelas']//button[normalize-space()='PIX']"))).click();
  await achar(By.xpath("//p[contains(@class,'mensagem-ok')][starts-with(normalize-space(),'2 parcela(s) quitada(s): ')]"));
  await achar(porTexto("p", "Nenhuma parcela em aberto. Cliente em dia."));
  const depois = (await invocar("cliente_obter", { id: cliente.id })).ok;
  assert.equal(depois.abertas.length, 0);
  assert.ok(depois.pagas.some((p) => p.desconto > 0));
  await captura("quitado");
}, { demo: true });
