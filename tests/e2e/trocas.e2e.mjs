// End-to-end test of the exchange screen in the real window, in the
// demonstration store: a sale made through the commands, then one of its
// pieces exchanged by an operator with the manager's password, the voucher
// issued and looked up in the side card; last, on the till, the voucher pays
// part of a sale whose discount is above the operator's ceiling, so the
// manager authorises it with the password.
import {
  By, Key, achar, assert, captura, clicar, digitar, esperarTexto, invocar, pagina, porTexto, rodar,
} from "./comum.mjs";

await rodar("trocas", async () => {
  const driver = pagina();
  await digitar("login", "bruno");
  await digitar("senha", "1111");
  await clicar("button", "Entrar");
  await achar(By.css("nav.menu"));

  // Two pieces of one product and one of another, paid in cash.
  assert.ok((await invocar("caixa_abrir", { fundo: 10000 })).ok !== undefined);
  const par = (await invocar("caixa_ler", { codigo: "7891000100141" })).ok;
  const relogio = (await invocar("caixa_ler", { codigo: "7891000100110" })).ok;
  const total = par.preco * 2 + relogio.preco;
  const vendida = await invocar("caixa_vender", { pedido: {
    chave: "e2e-troca", itens: [[par.variacao_id, 2], [relogio.variacao_id, 1]], pagamentos: [["dinheiro", total]] },
  autorizacao: null });
  assert.equal(vendida.erro, undefined, vendida.erro);
  const numero = vendida.ok.venda.numero;

  await clicar("button", "Trocas");
  await achar(porTexto("h2", "Consultar vale-troca"));
  await captura("abrir");

  // An unknown number first, then the sale.
  await digitar("troca-numero", "99999");
  await clicar("button", "Buscar venda");
  await esperarTexto(".tela-trocas .mensagem-erro", "Venda nº 99999 não encontrada.");
  await digitar("troca-numero", String(numero));
  await clicar("button", "Buscar venda");
  await achar(porTexto("h2", `Venda nº ${numero}`));
  await achar(By.css("#troca-login"));
  await captura("venda");

  // One piece back, authorised by the manager.
  await (await achar(By.css(`[aria-label='Devolver de ${par.descricao} ${par.variacao}']`))).sendKeys("1");
  await digitar("troca-login", "diego");
  await digitar("troca-senha", "3333");
  await clicar("button", "Registrar troca e gerar vale");
  await achar(porTexto("h2", "Troca registrada"));
  await esperarTexto(".trocas-valor", (await driver.executeScript(
    "return new Intl.NumberFormat('pt-BR', { style: 'currency', currency: 'BRL' }).format(arguments[0] / 100)",
    par.preco)).replace(/\u00a0/g, " "));
  const codigo = await (await achar(By.css(".trocas-registrada .trocas-codigo-grande"))).getText();
  assert.match(codigo, /^\S+$/);
  await achar(porTexto("p", "1 peça(s) voltaram ao estoque"));
  assert.equal((await driver.findElements(By.xpath(`//h2[normalize-space()='Venda nº ${numero}']`))).length, 0);
  await captura("vale-emitido");

  // The voucher looked up in the side card, as the core holds it.
  const vale = (await invocar("vale_consultar", { codigo })).ok;
  assert.equal(vale.saldo, vale.valor);
  await digitar("troca-vale", codigo);
  await (await achar(By.xpath("//aside//button[normalize-space()='Consultar']"))).click();
  await achar(By.css(".trocas-vale-achado"));
  await captura("vale-consultado");

  // The sale again: the piece exchanged shows in "Já trocou".
  await digitar("troca-numero", String(numero));
  await clicar("button", "Buscar venda");
  await achar(porTexto("h2", `Venda nº ${numero}`));
  const linha = await achar(By.xpath(`//tbody/tr[td[1]/div[normalize-space()=${JSON.stringify(par.descricao)}]]`));
  assert.equal(await (await linha.findElement(By.xpath("td[3]"))).getText(), "1");
  await captura("venda-depois");

  // The till: the watch with 20% off, above the operator's ceiling and within
  // the manager's.
  await clicar("button", "Caixa");
  await digitar("caixa-leitor", "7891000100110");
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.ENTER);
  await esperarTexto(".caixa-total b", await reais(relogio.preco));
  await (await achar(By.css("#caixa-desconto-tipo option[value='percentual']"))).click();
  await digitar("caixa-desconto", "20");
  const comDesconto = relogio.preco - Math.round(relogio.preco / 5);
  await esperarTexto(".caixa-total b", await reais(comDesconto));
  await captura("desconto");

  // The voucher pays what its balance covers, cash the rest.
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  await (await achar(By.css("[aria-label='Tirar Dinheiro']"))).click();
  await clicar("button", "Vale-troca");
  await digitar("pagamento-vale", codigo);
  await (await achar(By.xpath("//form[@aria-label='Pagamento']//button[normalize-space()='Consultar']"))).click();
  await achar(porTexto("p", `Saldo do vale: ${await reais(vale.saldo)}`));
  await esperarTexto(".caixa-pagamento .valor-erro", await reais(comDesconto - vale.saldo));
  await clicar("button", "Dinheiro");
  await esperarTexto(".caixa-pagamento .valor-ok", "R$ 0,00");
  await clicar("button", "Concluir venda");
  // The core refuses it for the operator: the screen asks for who authorises.
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", await achar(By.id("autoriza-login")));
  await captura("pede-autorizacao");
  await digitar("autoriza-login", "diego");
  await digitar("autoriza-senha", "3333");
  await clicar("button", "Autorizar e concluir");
  const titulo = await (await achar(By.css(".venda-concluida h2"))).getText();
  assert.match(titulo, /^Venda nº \d+ concluída$/);
  await achar(porTexto("p", `Vale-troca usado: ${codigo}`));
  await captura("venda-com-vale");
  const paga = (await invocar("caixa_venda", { numero: Number(titulo.match(/\d+/)[0]) })).ok;
  assert.equal(paga.resumo.total, comDesconto);
  assert.equal((await invocar("vale_consultar", { codigo })).ok.saldo, 0);
}, { demo: true });

async function reais(centavos) {
  return (await pagina().executeScript(
    "return new Intl.NumberFormat('pt-BR', { style: 'currency', currency: 'BRL' }).format(arguments[0] / 100)",
    centavos)).replace(/\u00a0/g, " ");
}
