// End-to-end test of the products screen in the real window, in the
// demonstration store: a product with a 2 × 2 grid and a photo, found by the
// search, and the exclusion refused for a product with history.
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

  // A product with a stock entry has history: the exclusion is refused.
  const entrada = await invocar("estoque_lancar", {
    lancamento: { tipo: "entrada", motivo: "Reposição", itens: [[produto.variacoes[0].id, 2]] } });
  assert.equal(entrada.erro, undefined, entrada.erro);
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
