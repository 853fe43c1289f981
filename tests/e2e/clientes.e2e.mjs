// End-to-end test of the customers screen in the real window, in the
// demonstration store: a customer registered by a manager, a credit sale made
// on the till screen, one instalment received and the rest settled early; then
// the owner removes a customer's personal data at her request, and she leaves
// the month's birthdays at once, without the screen being opened again.
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina, porTexto, rodar,
  textoDe,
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

  // A customer whose birthday falls this month, removed by the owner (LGPD).
  await clicar("button", "Sair");
  await entrar("helena", "444444");
  await achar(By.css("nav.menu"));
  const mes = String(new Date().getMonth() + 1).padStart(2, "0");
  const joana = await invocar("cliente_salvar", { id: null, dados: { nome: "Joana Prado", cpf: "11144477735",
    telefone: "11977774321", endereco: "", limite: 0, ativo: true, nascimento: `1990-${mes}-28` } });
  assert.equal(joana.erro, undefined, joana.erro);
  await driver.manage().window().setRect({ width: 1366, height: 768 });
  // The login comes back to the customers screen: it is opened again to read her.
  await clicar("button", "Painel do dia");
  await clicar("button", "Clientes e crediário");
  const aniversariantes = "[aria-label='Aniversariantes']";
  await esperar(async () => (await textoDe(aniversariantes)).includes("28 · Joana Prado · 11977774321"),
    "Joana nos aniversariantes");
  await (await achar(By.xpath("//button[contains(@class,'cliente-linha')][.//span[@title='Joana Prado']]"))).click();
  await clicar("button", "Apagar dados (LGPD)");
  await captura("lgpd-confirmar");
  await clicar("button", "Apagar os dados");
  await esperarTexto(".tela-clientes .mensagem-ok", "Dados pessoais apagados. O histórico de vendas ficou guardado.");
  await esperar(async () => !(await textoDe(aniversariantes)).includes("Joana"), "Joana fora dos aniversariantes");
  assert.doesNotMatch(await textoDe(aniversariantes), /11977774321/);
  assert.equal((await driver.findElements(By.xpath("//span[@title='Joana Prado']"))).length, 0);
  await captura("lgpd-apagado-1366x768");
  await driver.manage().window().setRect({ width: 1280, height: 720 });
  await captura("lgpd-apagado-1280x720");
}, { demo: true });
