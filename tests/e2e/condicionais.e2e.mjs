// End-to-end test of the consignment screen in the real window, in the
// demonstration store: a loan registered on the screen with two pieces, one of
// which comes back; the one the customer kept is taken to the till.
import { By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina, porTexto, rodar }
  from "./comum.mjs";

await rodar("condicionais", async () => {
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  const cliente = (await invocar("clientes_listar", { busca: "" })).ok[0];
  // The till is open, so the loan handed over lands on the sale.
  assert.equal((await invocar("caixa_abrir", { fundo: 0 })).erro, undefined);

  await clicar("button", "Condicional");
  await achar(porTexto("h1", "Peças com clientes"));
  await clicar("button", "Novo condicional");
  await digitar("cond-cliente", cliente.nome);
  await clicar("button", "Buscar");
  await (await achar(By.xpath(`//ul[@aria-label='Clientes encontrados']//button[starts-with(normalize-space(), ${
    JSON.stringify(`${cliente.nome} · `)})]`))).click();
  await achar(porTexto("button", "Trocar"));
  await digitar("leitor-pecas", "2*7891000100110");
  await clicar("button", "Lançar");
  await achar(By.css("[aria-label='Peças lidas'] li"));
  await digitar("cond-obs", "Vai provar em casa");
  await captura("novo");

  await clicar("button", "Registrar e imprimir");
  await achar(By.css(".tela-condicionais .mensagem-ok, .tela-condicionais .mensagem-info"));
  const [linha] = (await invocar("condicionais_listar")).ok;
  assert.equal(linha.pecas, 2);
  await esperar(async () => (await pagina().findElements(
    By.css(`[aria-label='Condicional nº ${linha.id}']`))).length > 0, "a ficha do condicional");
  const mensagem = await (await achar(By.css(".tela-condicionais [class^='mensagem']"))).getText();
  assert.match(mensagem, new RegExp(`^Condicional nº ${linha.id} registrado\\. O comprovante`));
  await captura("registrado");

  const campo = await achar(By.css("input[aria-label^='Voltou de ']"));
  await campo.clear();
  await campo.sendKeys("1");
  await esperarTexto(`[aria-label='Condicional nº ${linha.id}'] .botao-primario`, "Acertar: cobrar no caixa");
  await captura("devolucao-parcial");
  await clicar("button", "Acertar: cobrar no caixa");
  await esperar(async () => (await invocar("condicional_obter", { id: linha.id })).ok.itens[0].devolvida === 1,
    "a devolução registrada");
  await achar(By.xpath("//*[contains(normalize-space(), 'Acerto do condicional nº')]"));
  await captura("no-caixa");

  // The piece that stayed with the customer is paid at the till, and the loan closes as sold.
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  await clicar("button", "Concluir venda");
  assert.match(await (await achar(By.css(".venda-concluida h2"))).getText(), /^Venda nº \d+ concluída$/);
  await captura("acertado-no-caixa");
  assert.equal((await invocar("condicional_obter", { id: linha.id })).ok.situacao, "vendido");
}, { demo: true });
