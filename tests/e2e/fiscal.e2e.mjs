// End-to-end test of the fiscal and PIX screen in the demonstration store: the
// issuer saved, a tax profile made and applied, the products' fiscal data
// completed, the NFC-e switched on in homologation; the PIX key saved; then a
// PIX sale at the till shows its QR code and its NFC-e number, and the
// document is listed with its XML.
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagarComPix, pagina, porTexto, rodar,
} from "./comum.mjs";

const mensagemOk = ".tela-fiscal .mensagem-ok";
// Whether the element is inside the visible part of the window.
const naTela = (css) => pagina().executeScript(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
  return r.top >= 0 && r.bottom <= window.innerHeight;`, css);
const escolher = async (id, texto) =>
  (await achar(By.xpath(`//select[@id='${id}']/option[normalize-space()=${JSON.stringify(texto)}]`))).click();

await rodar("fiscal", async () => {
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));
  await clicar("button", "Fiscal e PIX");
  await achar(porTexto("h2", "Dados da loja (emitente)"));
  assert.equal(await (await achar(porTexto("button", "Novo perfil"))).isEnabled(), false);
  await captura("inicio");

  // The issuer: the CNPJ as printed on the card, a state whose NFC-e is not
  // enabled first (its warning), then São Paulo.
  for (const [id, valor] of [["fiscal-cnpj", "11.222.333/0001-81"], ["fiscal-ie", "110.042.490.114"],
    ["fiscal-razao", "Arvoredo Variedades Ltda"], ["fiscal-fantasia", "Arvoredo Variedades"],
    ["fiscal-logradouro", "Rua Augusta"], ["fiscal-numero", "1500"], ["fiscal-bairro", "Consolação"],
    ["fiscal-municipio", "São Paulo"], ["fiscal-ibge", "3550308"], ["fiscal-cep", "01310-100"],
    ["fiscal-csc", "ABCDEF0123456789GHIJ"]]) {
    await digitar(id, valor);
  }
  assert.equal(await (await achar(By.id("fiscal-ie"))).getAttribute("value"), "110042490114");
  await escolher("fiscal-uf", "RJ – Rio de Janeiro");
  await achar(By.xpath("//p[contains(@class,'texto-aviso')][starts-with(normalize-space(),'A NFC-e de Rio de Janeiro ainda está em preparação')]"));
  await escolher("fiscal-uf", "SP – São Paulo");
  await clicar("button", "Salvar dados fiscais");
  await esperarTexto(mensagemOk, "Dados fiscais salvos.");
  await achar(By.xpath("//label[normalize-space()='CSC (já guardado; preencha só para trocar)']"));
  assert.equal((await invocar("fiscal_tela")).ok.emitente.cnpj, "11222333000181");

  // A profile for the Simples Nacional, applied to one category on the screen.
  await clicar("button", "Novo perfil");
  await digitar("perfil-nome", "Tributado no Simples");
  await captura("perfil");
  await clicar("button", "Salvar perfil");
  await esperarTexto(mensagemOk, "Perfil de tributação salvo.");
  await achar(porTexto("div", "CSOSN 102 · CFOP 5102"));
  const tela = (await invocar("fiscal_tela")).ok;
  const perfil = tela.perfis[0];
  const categorias = [...new Map(tela.produtos.map((p) => [p.categoria_id, p.categoria])).entries()];
  await escolher("massa-perfil", "Tributado no Simples");
  await escolher("massa-categoria", categorias[0][1]);
  await clicar("button", "Aplicar");
  await achar(By.xpath(`//p[contains(@class,'mensagem-ok')][starts-with(normalize-space(),'Perfil aplicado a ')]`));
  for (const [id] of categorias.slice(1)) {
    assert.equal((await invocar("fiscal_perfil_categoria", { perfilId: perfil.id, categoriaId: id })).erro, undefined);
  }
  // Turning the NFC-e on is refused while a product lacks its NCM.
  await (await achar(By.xpath("//label[normalize-space()='Emitir NFC-e ao finalizar a venda']/input"))).click();
  await clicar("button", "Salvar dados fiscais");
  await achar(By.xpath("//section[@aria-label='Dados da loja (emitente)']//p[contains(@class,'mensagem-erro')]"
    + "[starts-with(normalize-space(),'Para ligar a NFC-e, corrija antes')]"));
  // Nothing was stored: the switch shows the stored state, off.
  assert.equal(await (await achar(By.xpath("//label[normalize-space()='Emitir NFC-e ao finalizar a venda']/input"))).isSelected(),
    false);
  // Scrolled into view just after it is drawn: waited for, not read once.
  await esperar(() => naTela(".tela-fiscal .mensagem-erro"), "a recusa à vista");
  await captura("nfce-recusada");
  // One product's NCM on the screen, the others by their command.
  const [primeiro, ...outros] = tela.produtos;
  await (await achar(By.css(`button[aria-label='Dados fiscais de ${primeiro.descricao}']`))).click();
  await digitar("produto-ncm", "6109.10.00");
  await captura("produto");
  await clicar("button", "Salvar produto");
  await esperarTexto(mensagemOk, "Dados fiscais do produto salvos.");
  for (const p of outros) {
    const r = await invocar("fiscal_salvar_produto", { id: p.id, dados: { ncm: "61091000", cest: "", origem: 0, perfil_id: perfil.id } });
    assert.equal(r.erro, undefined, r.erro);
  }
  // Each arrival of the data puts the stored switch (still off) back in the form.
  const chave = await achar(By.xpath("//label[normalize-space()='Emitir NFC-e ao finalizar a venda']/input"));
  assert.equal(await chave.isSelected(), false);
  await chave.click();
  await clicar("button", "Salvar dados fiscais");
  await esperarTexto(mensagemOk, "Dados fiscais salvos. NFC-e ligada em homologação.");
  assert.equal((await invocar("fiscal_tela")).ok.nfce_ativa, true);

  // The store's PIX key, with its test QR code.
  await digitar("pix-chave", "loja@exemplo.com.br");
  await digitar("pix-nome", "Arvoredo Açaí");
  await digitar("pix-cidade", "São Paulo");
  await achar(By.css(".pix-teste svg[aria-label='QR Code do PIX']"));
  await clicar("button", "Salvar chave PIX");
  await esperarTexto("section[aria-label='PIX da loja (QR Code no caixa)'] .mensagem-ok",
    "Chave PIX salva. O caixa já mostra o QR Code com o valor da venda.");
  await esperar(() => naTela("section[aria-label='PIX da loja (QR Code no caixa)'] .mensagem-ok"), "a mensagem do PIX à vista");
  await pagina().executeScript("document.querySelector('.pix-teste').scrollIntoView()");
  await captura("pix");

  // A PIX sale at the till: the QR code, then the NFC-e number.
  assert.equal((await invocar("caixa_abrir", { fundo: 0 })).erro, undefined);
  await clicar("button", "Caixa");
  await pagarComPix("7891000100110", "R$ 129,90");
  await captura("caixa-pix");
  await (await achar(By.css(".caixa-pix input[type=checkbox]"))).click();
  await clicar("button", "Concluir venda");
  const concluida = await (await achar(By.css(".venda-concluida"))).getText();
  const nfce = concluida.match(/NFC-e nº (\d+) · série (\d+) · homologação \(sem valor fiscal\)/);
  assert.ok(nfce, concluida);
  await captura("venda-com-nfce");

  // The document among those issued, and its XML.
  await clicar("button", "Fiscal e PIX");
  const linha = By.xpath(`//table[@aria-label='Documentos emitidos']//tr[td[starts-with(normalize-space(),'${nfce[1]} / ${nfce[2]}')]]`);
  const texto = await (await achar(linha)).getText();
  assert.match(texto, /R\$ 129,90\s*Aguardando envio\s*Homologação/);
  const [documento] = (await invocar("fiscal_tela")).ok.documentos;
  const xml = (await invocar("fiscal_documento_xml", { id: documento.id })).ok;
  assert.match(xml, new RegExp(`<nNF>${nfce[1]}</nNF>`));
  await pagina().executeScript("document.querySelector(\"table[aria-label='Documentos emitidos']\").scrollIntoView()");
  await captura("documentos");
  const antes = await pagina().getAllWindowHandles();
  await (await achar(By.xpath(`//table[@aria-label='Documentos emitidos']//button[normalize-space()='XML']`))).click();
  // The XML opens in a window of its own, with no way back to the program's page.
  let novas = [];
  await esperar(async () => (novas = (await pagina().getAllWindowHandles()).filter((h) => !antes.includes(h))).length === 1,
    "a janela do XML");
  await pagina().switchTo().window(novas[0]);
  await esperar(async () => (await pagina().getPageSource()).includes(`<nNF>${nfce[1]}</nNF>`), "o XML na janela");
  assert.equal(await pagina().executeScript("return window.opener === null && !window.__BALCORA__"), true);
  await captura("xml");
  await pagina().close();
  await pagina().switchTo().window(antes[0]);
}, { demo: true });
