// End-to-end test of the quotes screen in the real window, in the
// demonstration store: a quote with reserved pieces, made through the
// commands as the till makes it, shown and then given up by the customer; a
// second one sold through the till screen.
import { By, Key, achar, assert, captura, clicar, entrar, esperarTexto, invocar, porTexto, rodar } from "./comum.mjs";

await rodar("orcamentos", async () => {
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  const cliente = (await invocar("clientes_listar", { busca: "" })).ok[0];
  const item = (await invocar("caixa_ler", { codigo: "7891000100110" })).ok;
  const criado = await invocar("orcamento_criar", { orcamento: { cliente_id: cliente.id, validade_dias: 7,
    reservar: true, vendedor_id: null, itens: [{ variacao_id: item.variacao_id, quantidade: 2 }] }, imprimir: false });
  assert.equal(criado.erro, undefined, criado.erro);
  const [linha] = (await invocar("orcamentos_listar")).ok;

  await clicar("button", "Orçamentos e reservas");
  await (await achar(By.xpath(`//button[contains(@class,'cliente-linha')][contains(., 'nº ${linha.id} · ')]`))).click();
  await achar(By.css(`[aria-label='Orçamento nº ${linha.id}']`));
  await achar(porTexto("button", "Vender no caixa"));
  await captura("orcamento");

  await clicar("button", "Cliente desistiu");
  await esperarTexto(".tela-orcamentos .mensagem-ok",
    `Orçamento nº ${linha.id} cancelado. As peças reservadas voltaram para a prateleira.`);
  await achar(By.xpath(`//*[@aria-label='Orçamento nº ${linha.id}']//span[normalize-space()='Cancelado']`));
  assert.equal((await invocar("orcamento_obter", { id: linha.id })).ok.situacao, "cancelado");
  await captura("cancelado");

  // Another reserved quote, this time taken to the till and sold there.
  const outro = await invocar("orcamento_criar", { orcamento: { cliente_id: cliente.id, validade_dias: 7,
    reservar: true, vendedor_id: null, itens: [{ variacao_id: item.variacao_id, quantidade: 1 }] }, imprimir: false });
  assert.equal(outro.erro, undefined, outro.erro);
  assert.equal((await invocar("caixa_abrir", { fundo: 0 })).erro, undefined);
  const vendido = (await invocar("orcamentos_listar")).ok.find((o) => o.situacao === "aberto");
  // The list is read when the screen opens: leave and come back to see the new one.
  await clicar("button", "Painel do dia");
  await clicar("button", "Orçamentos e reservas");
  await (await achar(By.xpath(`//button[contains(@class,'cliente-linha')][contains(., 'nº ${vendido.id} · ')]`))).click();
  await clicar("button", "Vender no caixa");
  await achar(By.xpath(`//*[starts-with(normalize-space(), 'Orçamento nº ${vendido.id} de ')]`));
  await achar(By.css("[aria-label^='Tirar '][aria-label$=' da venda']"));
  await captura("no-caixa");
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.F10);
  await clicar("button", "Concluir venda");
  assert.match(await (await achar(By.css(".venda-concluida h2"))).getText(), /^Venda nº \d+ concluída$/);
  await captura("vendido-no-caixa");
  assert.equal((await invocar("orcamento_obter", { id: vendido.id })).ok.situacao, "vendido");
}, { demo: true });
