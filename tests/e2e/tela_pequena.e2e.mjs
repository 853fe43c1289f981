// End-to-end test on a screen of the size a small shop's computer has
// (BALCORA_E2E_TELA, 1280x720 or 1366x768), in the demonstration store: the
// window fits the screen; a date out of a field's limits is answered in the
// page in Portuguese, never in the engine's English; the exchange is
// registered with Enter on the manager's password. Everything typed goes
// through the keyboard into whatever has the focus.
import { By, Key, achar, assert, captura, clicar, esperar, esperarTexto, invocar, pagina, porTexto, rodar, teclar }
  from "./comum.mjs";

const tela = process.env.BALCORA_E2E_TELA ?? "1280x720";
const [largura, altura] = tela.split("x").map(Number);

// The element with the focus, by its id or its label.
const focado = () => pagina().executeScript(
  "const e = document.activeElement; return e.id || e.getAttribute('aria-label') || e.textContent.trim();");
async function ateOFoco(esperado) {
  let ultimo = "";
  await esperar(async () => (ultimo = await focado()) === esperado, `o foco em ${esperado} (está em ${ultimo})`);
}
// What the page answered beside a field, and that no text of the engine's came with it.
async function avisoDoCampo(esperado) {
  await esperarTexto(".aviso-campo", esperado);
  const ingles = await pagina().executeScript(
    "return [...document.querySelectorAll('input')].map((e) => e.validationMessage).find((m) => /[A-Za-z]{4} must|Please/.test(m)) ?? null");
  assert.equal(await pagina().executeScript(
    "return document.body.innerText.match(/Value must|Please (enter|fill|select)/)?.[0] ?? null"), null, ingles);
}
// A day typed as a person types it into the date field: day, month and year with the slashes.
const teclasDaData = (dia) => dia.split("-").reverse().join("/");
const diaMais = (dias) => {
  const d = new Date();
  d.setDate(d.getDate() + dias);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};
const textoData = (dia) => dia.split("-").reverse().join("/");

await rodar(`tela-${tela}`, async () => {
  const driver = pagina();

  // The window opens inside the screen, at 1366 × 768 where that fits and at
  // the screen's size where it does not.
  await achar(By.id("login"));
  const caixa = await driver.manage().window().getRect();
  const [tl, ta, il, ia] = await driver.executeScript("return [screen.width, screen.height, innerWidth, innerHeight]");
  assert.deepEqual([tl, ta], [largura, altura]);
  assert.ok(caixa.x >= 0 && caixa.y >= 0 && caixa.x + caixa.width <= largura && caixa.y + caixa.height <= altura,
    `a janela ${JSON.stringify(caixa)} sai da tela ${tela}`);
  assert.deepEqual([il, ia], [Math.min(1366, largura), Math.min(768, altura)]);
  await captura("entrada");

  // The manager, by the keyboard.
  await ateOFoco("login");
  await teclar("diego", Key.TAB, "3333", Key.ENTER);
  await achar(By.css("nav.menu"));

  // Promotions: every date out of its limits is named in Portuguese beside the field.
  await clicar("button", "Promoções");
  await achar(By.css("form[aria-label='Nova promoção']"));
  await (await achar(By.id("promocao-nome"))).click();
  await teclar("Semana do boné", Key.TAB, Key.TAB, "15");
  const categoria = (await invocar("categorias_listar")).ok.find((c) => c.id === 4);
  await teclar(Key.TAB, Key.TAB, categoria.nome.slice(0, 3), Key.TAB);
  await ateOFoco("promocao-inicio");
  const ontem = diaMais(-1), hoje = diaMais(0), amanha = diaMais(1);
  // [the keys, the field answered, its sentence]; Enter tries to create the promotion each time.
  const casos = [
    [[teclasDaData(ontem)], "promocao-inicio", `Começa em: a data não pode ser antes de ${textoData(hoje)}.`],
    // "Termina em" still holds today, now before the start.
    [[teclasDaData(amanha)], "promocao-fim", `Termina em (inclusive): a data não pode ser antes de ${textoData(amanha)}.`],
    [[Key.BACK_SPACE], "promocao-fim", "Termina em (inclusive): data incompleta ou inexistente. Digite dia, mês e ano."],
    [[Key.ARROW_RIGHT, Key.BACK_SPACE, Key.ARROW_RIGHT, Key.BACK_SPACE], "promocao-fim",
      "Termina em (inclusive): digite a data."],
  ];
  for (const [i, [teclas, campo, frase]] of casos.entries()) {
    await teclar(...teclas, Key.ENTER);
    await avisoDoCampo(frase);
    await ateOFoco(campo);
    await captura(`data-${i + 1}`);
  }
  assert.deepEqual((await invocar("promocoes_listar")).ok, []);
  await teclar(teclasDaData(diaMais(7)), Key.ENTER);
  await esperarTexto(".tela-promocoes .mensagem-ok", 'Promoção "Semana do boné" criada. O caixa já aplica no período.');
  assert.equal(await driver.findElements(By.css(".aviso-campo")).then((l) => l.length), 0);
  const [criada] = (await invocar("promocoes_listar")).ok;
  assert.deepEqual([criada.inicio, criada.fim, criada.regra.percentual], [amanha, diaMais(7), 1500]);
  await captura("promocao-criada");

  // The exchange: the operator types the sale, the piece and the manager's
  // login and password; Enter on the password registers it.
  assert.equal((await invocar("gestao_sair")).erro, undefined);
  await driver.navigate().refresh();
  await ateOFoco("login");
  await teclar("bruno", Key.TAB, "1111", Key.ENTER);
  await achar(By.css("nav.menu"));
  assert.ok((await invocar("caixa_abrir", { fundo: 10000 })).ok !== undefined);
  const par = (await invocar("caixa_ler", { codigo: "7891000100141" })).ok;
  const vendida = await invocar("caixa_vender", { pedido: {
    chave: "e2e-tela", itens: [[par.variacao_id, 2]], pagamentos: [["dinheiro", par.preco * 2]] }, autorizacao: null });
  assert.equal(vendida.erro, undefined, vendida.erro);
  const numero = vendida.ok.venda.numero;
  await clicar("button", "Trocas");
  await ateOFoco("troca-numero");
  await teclar(String(numero), Key.ENTER);
  await achar(porTexto("h2", `Venda nº ${numero}`));
  const peca = `Devolver de ${par.descricao} ${par.variacao}`;
  await teclar(Key.TAB, Key.TAB);
  await ateOFoco(peca);
  await teclar("1", Key.TAB, Key.TAB, Key.TAB);
  await ateOFoco("troca-login");
  await teclar("diego", Key.TAB, "3333");
  await captura("troca-senha");
  await teclar(Key.ENTER);
  await achar(porTexto("h2", "Troca registrada"));
  await achar(porTexto("p", "1 peça(s) voltaram ao estoque"));
  await captura("troca-registrada");
}, { demo: true, tela });
