// End-to-end test of the promotions screen in the real window, in the
// demonstration store: a manager creates a category promotion, sees it running
// and in the till's price, and ends it.
import { By, Key, achar, assert, captura, clicar, digitar, entrar, esperarTexto, invocar, porTexto, rodar } from "./comum.mjs";

await rodar("promocoes", async () => {
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  await clicar("button", "Promoções");
  await achar(By.css("form[aria-label='Nova promoção']"));
  await captura("tela");

  await digitar("promocao-nome", "Semana do boné");
  await digitar("promocao-percentual", "10");
  // The watch's category: each demonstration product sits in the factory category of its position.
  const categoria = (await invocar("categorias_listar")).ok.find((c) => c.id === 4);
  await (await achar(By.xpath(`//select[@id='promocao-alvo']/option[normalize-space()=${JSON.stringify(categoria.nome)}]`)))
    .click();
  await captura("nova");
  await clicar("button", "Criar promoção");
  await esperarTexto(".tela-promocoes .mensagem-ok", 'Promoção "Semana do boné" criada. O caixa já aplica no período.');
  await achar(porTexto("b", "10% de desconto"));
  await achar(By.xpath("//ul[contains(@class,'lista-promocoes')]//span[contains(@class,'pilula-ok')][normalize-space()='Em vigor']"));
  const [criada] = (await invocar("promocoes_listar")).ok;
  assert.equal(criada.nome, "Semana do boné");
  assert.deepEqual(criada.regra, { tipo: "percentual", percentual: 1000 });
  assert.equal(criada.alvo, `Categoria: ${categoria.nome}`);
  await captura("criada");

  // The till applies it: the R$ 129,90 watch comes out at R$ 116,91.
  assert.equal((await invocar("caixa_abrir", { fundo: 0 })).erro, undefined);
  await clicar("button", "Caixa");
  await digitar("caixa-leitor", "7891000100110");
  await (await achar(By.id("caixa-leitor"))).sendKeys(Key.ENTER);
  await achar(By.css("[aria-label^='Tirar Relógio digital esportivo']"));
  await esperarTexto(".caixa-total b", "R$ 116,91");
  await captura("no-caixa");
  await (await achar(By.css("[aria-label^='Tirar Relógio digital esportivo']"))).click();
  await clicar("button", "Promoções");

  await clicar("button", "Encerrar");
  await esperarTexto(".tela-promocoes .mensagem-ok",
    'Promoção "Semana do boné" encerrada. As vendas já feitas ficam como foram.');
  await achar(By.xpath("//ul[contains(@class,'lista-promocoes')]//span[normalize-space()='Encerrada']"));
  assert.equal((await invocar("promocoes_listar")).ok[0].situacao, "encerrada");
  await captura("encerrada");
}, { demo: true });
