// End-to-end test of the products screen in the real window, in the
// demonstration store: a product with a 2 × 2 grid and a photo, found by the
// search, and the exclusion refused for a product with history.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  By, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina, porTexto, rodar,
} from "./comum.mjs";

await rodar("produtos", async ({ pasta }) => {
  const driver = pagina();
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  await clicar("button", "Produtos e grade");
  await achar(By.css("table.tabela tbody tr"));
  await captura("lista");

  // A new product: sizes and colours build four lines when the field is left.
  await clicar("button", "Novo produto");
  await achar(porTexto("h1", "Novo produto"));
  await digitar("produto-descricao", "Blusa listrada");
  await digitar("produto-preco", "59,90");
  await digitar("produto-custo", "25,00");
  await esperarTexto("#produto-custo ~ .campo-dica", "Margem: 58,2%");
  await digitar("produto-atacado-preco", "49,90");
  await digitar("produto-atacado-minimo", "6");
  await digitar("produto-tamanhos", "p, M");
  await digitar("produto-cores", "Preta, Branca");
  await (await achar(By.id("produto-descricao"))).click();
  await achar(By.css("[aria-label='Estoque inicial de M · Branca']"));
  for (const rotulo of ["P · Preta", "P · Branca", "M · Preta", "M · Branca"]) {
    const campo = await achar(By.css(`[aria-label='Estoque inicial de ${rotulo}']`));
    await campo.clear();
    await campo.sendKeys(rotulo === "M · Branca" ? "1" : "3");
  }
  await captura("nova-grade");
  await clicar("button", "Cadastrar produto");
  await esperarTexto(".tela-produtos .mensagem-ok", "Produto cadastrado.");
  await achar(porTexto("h1", "Blusa listrada"));
  await achar(porTexto("button", "Salvar produto"));
  const lista = await invocar("produtos_listar", { busca: "Blusa listrada" });
  assert.equal(lista.ok.length, 1);
  const produto = (await invocar("produto_obter", { id: lista.ok[0].id })).ok;
  assert.deepEqual(produto.variacoes.map((v) => [v.tamanho, v.cor, v.saldo, v.estoque_minimo]),
    [["P", "Preta", 3, 2], ["P", "Branca", 3, 2], ["M", "Preta", 3, 2], ["M", "Branca", 1, 2]]);
  assert.deepEqual(produto.atacado, { preco: 4990, minimo: 6 });

  // A photo larger than the limit is reduced in the page before it is sent.
  const arquivo = path.join(pasta, "foto.png");
  fs.writeFileSync(arquivo, await driver.takeScreenshot(), "base64");
  await (await achar(By.css("[aria-label='Foto do produto'] input[type=file]"))).sendKeys(arquivo);
  await esperarTexto(".tela-produtos .mensagem-ok", "Foto salva.");
  const foto = (await invocar("produto_foto", { id: produto.id })).ok;
  const medidas = await driver.executeAsyncScript(`
    const feito = arguments[arguments.length - 1];
    const img = new Image();
    img.onload = () => feito([img.naturalWidth, img.naturalHeight]);
    img.onerror = () => feito(null);
    img.src = "data:image/jpeg;base64," + arguments[0];`, foto);
  assert.deepEqual(medidas, [640, 360]);
  await achar(porTexto("label", "Trocar foto"));
  await driver.executeScript(`document.querySelector("[aria-label='Foto do produto']").scrollIntoView()`);
  await captura("produto-com-foto");

  // Found by the search.
  await clicar("button", "Voltar à lista");
  await digitar("busca-produto", "listrada");
  await clicar("button", "Buscar");
  await esperar(async () => (await driver.findElements(By.css("table.tabela tbody tr"))).length === 1, "a busca");
  await achar(By.css("[aria-label='Abrir Blusa listrada']"));
  await captura("busca");

  // Stock: an entry, whose pieces can go to the label queue.
  await clicar("button", "Estoque");
  await digitar("estoque-busca", "Blusa listrada");
  await clicar("button", "Buscar");
  await (await achar(By.xpath("//ul[@aria-label='Produtos encontrados']//button"))).click();
  await achar(porTexto("b", "Blusa listrada"));
  await (await achar(By.css("[aria-label='Recebido de P · Preta']"))).sendKeys("2");
  await digitar("estoque-detalhe", "NF 1234");
  await captura("entrada");
  await clicar("button", "Lançar entrada");
  await esperarTexto(".tela-estoque .mensagem-ok", "Entrada lançada em 1 variação.");
  await achar(porTexto("button", "Imprimir etiquetas destas 2 peças"));
  await captura("entrada-lancada");

  // The entry's pieces go to the label queue: two roll labels with the
  // variation's bars in the print area.
  await clicar("button", "Imprimir etiquetas destas 2 peças");
  await achar(porTexto("h2", "Fila de impressão"));
  assert.equal((await driver.findElements(
    By.css(".area-impressao .etiqueta svg[aria-label='Código de barras 2000000000268']"))).length, 2);
  await achar(porTexto("button", "Imprimir 2 etiquetas"));
  await captura("etiquetas");
  await clicar("button", "Estoque");

  // A blind inventory count with a difference, confirmed before it is recorded.
  await clicar("button", "Inventário");
  await digitar("estoque-busca", "Blusa listrada");
  await clicar("button", "Buscar");
  await (await achar(By.xpath("//ul[@aria-label='Produtos encontrados']//button"))).click();
  await (await achar(By.css("[aria-label='Contado de M · Preta']"))).sendKeys("5");
  await (await achar(By.css("[aria-label='Contado de P · Branca']"))).sendKeys("3");
  await clicar("button", "Conferir diferenças");
  await achar(porTexto("td", "+2"));
  await achar(porTexto("td", "certo"));
  await captura("inventario-diferencas");
  await clicar("button", "Gravar inventário");
  await esperarTexto(".tela-estoque .mensagem-ok",
    "Inventário gravado: 2 conferidas, 1 ajustadas (faltaram 0, sobraram 2).");

  // The history of the product, newest first.
  await clicar("button", "Histórico");
  await achar(porTexto("td", "NF 1234"));
  const tipos = await driver.executeScript(
    "return [...document.querySelectorAll('.tela-estoque tbody tr td:nth-child(3)')].map((c) => c.textContent)");
  assert.deepEqual(tipos.slice(0, 2), ["Ajuste", "Entrada"]);
  assert.equal(tipos.filter((t) => t === "Estoque inicial").length, 4);
  await captura("historico");

  // A supplier's NF-e: one item known by its barcode, one registered as new.
  const xml = path.join(pasta, "nota.xml");
  fs.writeFileSync(xml, execFileSync(process.argv[5], ["00000000000191"]));
  await clicar("button", "Entrada pela nota (XML)");
  await (await achar(By.css(".importacao-nota input[type=file]"))).sendKeys(xml);
  await achar(porTexto("h2", "NF-e 1234 · Malharia Boa Vista Ltda"));
  assert.equal(await (await achar(By.id("nota-item-2-acao"))).getAttribute("value"), "existente");
  assert.equal(await (await achar(By.id("nota-item-2-codigo"))).getAttribute("value"), "7891000100110");
  assert.equal(await (await achar(By.id("nota-item-1-nome"))).getAttribute("value"), "Camisa Polo Piquet Azul");
  assert.equal(await (await achar(By.id("nota-item-1-preco"))).getAttribute("value"), "300,00");
  await (await achar(By.xpath("//select[@id='nota-item-1-categoria']/option[normalize-space()='Moda masculina']"))).click();
  await captura("nota-previa");
  await clicar("button", "Lançar a nota no estoque");
  await esperarTexto(".importacao-nota .mensagem-ok",
    "Nota 1234 lançada: 2 itens entraram no estoque, 1 produto cadastrado. 1 duplicata entrou no contas a pagar.");
  assert.equal((await invocar("produtos_listar", { busca: "Camisa Polo Piquet Azul" })).ok[0].estoque, 2);
  await captura("nota-lancada");

  // A product with a stock entry has history: the exclusion is refused.
  await clicar("button", "Produtos e grade");
  await digitar("busca-produto", "listrada");
  await clicar("button", "Buscar");
  await (await achar(By.css("[aria-label='Abrir Blusa listrada']"))).click();
  await achar(porTexto("h1", "Blusa listrada"));
  await clicar("button", "Excluir");
  await achar(By.css("[role=alertdialog][aria-label='Confirmar exclusão']"));
  await captura("confirmar-exclusao");
  await clicar("button", "Excluir de vez");
  await esperar(async () => {
    const t = await driver.executeScript("return document.querySelector('.tela-produtos .mensagem-erro')?.textContent ?? ''");
    return t.startsWith("Não dá para excluir: este produto já tem ");
  }, "a recusa da exclusão");
  assert.equal((await invocar("produtos_listar", { busca: "Blusa listrada" })).ok.length, 1);
  await captura("exclusao-recusada");
}, { demo: true });
