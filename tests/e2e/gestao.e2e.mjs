// End-to-end test of the management screens in the demonstration store: a
// few sales made first, the day panel with today's numbers, the month's report
// with its charts, each tab printed to a PDF and read back, a salesperson registered,
// and a bill launched and paid.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {
  By, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, pagina, porTexto, rodar,
} from "./comum.mjs";
import { esperarPdf, textoDasPaginas } from "./pdf.mjs";

const pastaPdf = fs.mkdtempSync(path.join(os.tmpdir(), "balcora-relatorio-"));
const pdf = path.join(pastaPdf, "relatorio.pdf");
process.env.BALCORA_IMPRESSAO_PDF = pdf;

const dinheiro = (c) => `R$ ${Math.floor(c / 100).toLocaleString("pt-BR")},${String(c % 100).padStart(2, "0")}`;

await rodar("gestao", async () => {
  await entrar("diego", "3333");
  await achar(By.css("nav.menu"));

  // Two sales: two mugs in cash, the watch by debit card.
  assert.equal((await invocar("caixa_abrir", { fundo: 10000 })).erro, undefined);
  const caneca = (await invocar("caixa_ler", { codigo: "7891000100141" })).ok;
  const relogio = (await invocar("caixa_ler", { codigo: "7891000100110" })).ok;
  for (const [chave, itens, forma, total] of [
    ["e2e-gestao-1", [[caneca.variacao_id, 2]], "dinheiro", caneca.preco * 2],
    ["e2e-gestao-2", [[relogio.variacao_id, 1]], "debito", relogio.preco],
  ]) {
    const r = await invocar("caixa_vender", { pedido: { chave, itens, pagamentos: [[forma, total]] }, autorizacao: null });
    assert.equal(r.erro, undefined, r.erro);
  }
  const hoje = (await invocar("painel_dia")).ok;

  // The panel, read again when it is opened.
  await clicar("button", "Caixa");
  await clicar("button", "Painel do dia");
  await achar(porTexto("h2", "Números de hoje"));
  const cartao = (rotulo) => By.xpath(`//div[contains(@class,'cartao-numero')][div[normalize-space()='${rotulo}']]`
    + "/div[contains(@class,'cartao-numero-valor')]");
  const valor = async (rotulo) => (await achar(cartao(rotulo))).getAttribute("textContent");
  await esperarTexto(".grade-cartoes .cartao-numero:nth-child(1) .cartao-numero-valor", dinheiro(hoje.faturamento));
  assert.equal(await valor("Vendas"), String(hoje.vendas));
  await achar(By.xpath("//li[span[normalize-space()='1. Caneca porcelana 350 ml'] or span[contains(.,'Relógio digital')]]"));
  await achar(By.xpath("//ul[contains(@class,'lista-numeros')]/li[span[normalize-space()='Cartão de débito']]"));
  await captura("painel");

  // The month's report: the sales tab with both charts, then the other tabs.
  const mes = (await invocar("relatorio", { periodo: { de: `${hoje.hoje.slice(0, 8)}01`, ate: hoje.hoje } })).ok;
  await clicar("button", "Relatórios");
  await achar(By.css("section[aria-label='Relatório de vendas']"));
  assert.equal(await valor("Faturamento"), dinheiro(mes.vendas.faturamento));
  // The frame fills the window exactly: the charts' tables for screen readers
  // do not make the page taller and shift it.
  assert.deepEqual(await pagina().executeScript("return [document.documentElement.scrollHeight, window.innerHeight]"),
    await pagina().executeScript("return [window.innerHeight, window.innerHeight]"));
  // One bar per day of the month so far, and the hours from 8 h (or earlier) to 20 h.
  const barras = async (titulo) => (await pagina().findElements(By.xpath(
    `//div[contains(@class,'grafico')][div[@class='grafico-titulo'][.='${titulo}']]//div[@class='grafico-barra']`))).length;
  assert.equal(await barras("Faturamento por dia"), Number(hoje.hoje.slice(8)));
  assert.ok(await barras("Vendas por hora do dia") >= 13);
  // The engine formats the date fields in the page's language whatever the
  // machine's (these tests run under the C locale): day, month, year.
  const [idiomas, data] = await pagina().executeScript(`return [navigator.languages,
    new Date(document.getElementById("relatorio-de").value + "T12:00").toLocaleDateString()]`);
  assert.deepEqual(idiomas, ["pt-BR"]);
  assert.equal(data, `01/${hoje.hoje.slice(5, 7)}/${hoje.hoje.slice(0, 4)}`);
  await captura("relatorio-vendas");
  for (const [aba, secao, nome] of [["Produtos e grade", "Relatório de produtos", "produtos"],
    ["Crediário", "Relatório do crediário", "crediario"], ["Estoque", "Relatório de estoque", "estoque"]]) {
    await (await achar(By.xpath(`//div[@role='tablist']/button[normalize-space()='${aba}']`))).click();
    await achar(By.css(`section[aria-label='${secao}']`));
    await captura(`relatorio-${nome}`);
  }

  // Printed, tab by tab, from the first day of last month (a month and more
  // of days, whose chart once pushed a blank page out) to today: the store's
  // name, the report's title and period and the day it was printed on top;
  // the period line and the open tab; not the menu, the toolbar, the tabs nor
  // the chart's mouse hint; a printed chart lists the values of its bars. No
  // page is left blank (pdftotext gives each page's text), a short report
  // making one page.
  const [ano, mesAtual] = hoje.hoje.split("-").map(Number);
  const de = mesAtual === 1 ? `${ano - 1}-12-01` : `${ano}-${String(mesAtual - 1).padStart(2, "0")}-01`;
  const dma = (dia) => `${dia.slice(8, 10)}/${dia.slice(5, 7)}/${dia.slice(0, 4)}`;
  await (await achar(By.xpath("//div[@role='tablist']/button[normalize-space()='Vendas']"))).click();
  await digitar("relatorio-de", dma(de));
  await clicar("button", "Ver");
  const dias = Math.round((Date.parse(hoje.hoje) - Date.parse(de)) / 86400000) + 1;
  await esperar(async () => await barras("Faturamento por dia") === dias, `${dias} barras por dia`);
  await pagina().manage().window().setRect({ width: 1280, height: 720 });
  await captura("relatorio-periodo-1280x720");
  await pagina().manage().window().setRect({ width: 1366, height: 768 });
  const impresso = (await invocar("relatorio", { periodo: { de, ate: hoje.hoje } })).ok;
  const loja = (await invocar("obter_loja")).ok.nome;
  const periodo = `${dma(de)} a ${dma(hoje.hoje)}`;
  const literal = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  // A bar's label, " · " and its read-out, as many spaces between them as the layout gives.
  const valoresDasBarras = [
    ...impresso.vendas.por_dia.map((d) => [dma(d.dia).slice(0, 5), `${dinheiro(d.total)} em ${d.vendas} venda(s)`]),
    ...impresso.vendas.por_hora.map((h) => [`${h.hora}h`, `${h.vendas} venda(s) · ${dinheiro(h.total)}`]),
  ].map(([rotulo, valor]) => `${literal(rotulo)}\\s+·\\s+${literal(valor)}`);
  for (const [aba, titulo, presentes, padroes] of [
    ["Vendas", "Relatório de vendas", ["Faturamento", dinheiro(impresso.vendas.faturamento), "Margem bruta", "Faturamento por dia",
      "Vendas por hora do dia", "Forma de pagamento", "Cartão de débito"], valoresDasBarras],
    ["Produtos e grade", "Relatório de produtos", ["Curva A: os produtos", "Caneca porcelana 350 ml", "Categoria",
      "Peças vendidas"], []],
    ["Crediário", "Relatório do crediário", ["A vencer", "cliente(s) em atraso hoje"], []],
    ["Estoque", "Relatório de estoque", ["Peças em estoque", "Parados no período (com estoque e sem venda)"], []],
  ]) {
    await (await achar(By.xpath(`//div[@role='tablist']/button[normalize-space()='${aba}']`))).click();
    await achar(By.css(`section[aria-label='${titulo}']`));
    fs.rmSync(pdf, { force: true });
    await clicar("button", "Imprimir");
    await esperarPdf(pdf);
    const paginas = textoDasPaginas(pdf);
    assert.equal(paginas.length, 1, `${aba}: ${paginas.length} páginas`);
    for (const [i, t] of paginas.entries()) assert.ok(t.trim() !== "", `${aba}: a página ${i + 1} saiu em branco`);
    const texto = paginas.join("\n");
    const cabecalho = texto.slice(0, texto.indexOf("Período: "));
    for (const trecho of [loja, `${titulo} · ${periodo}`]) {
      assert.ok(cabecalho.includes(trecho), `${aba}: falta "${trecho}" no topo do PDF:\n${texto}`);
    }
    assert.match(cabecalho, new RegExp(`Impresso em ${literal(dma(hoje.hoje))} às \\d\\dh\\d\\d`), texto);
    for (const trecho of ["Vendas canceladas não entram", ...presentes]) {
      assert.ok(texto.includes(trecho), `${aba}: falta "${trecho}" no PDF:\n${texto}`);
    }
    for (const padrao of padroes) assert.match(texto, new RegExp(padrao), `${aba}: falta o valor /${padrao}/`);
    for (const fora of ["Painel do dia", "Este mês", "Últimos 7 dias", aba === "Vendas" ? "Produtos e grade" : "Vendas por hora",
      "Imprimir", "Passe o mouse"]) {
      assert.ok(!texto.includes(fora), `${aba}: "${fora}" não devia sair no PDF:\n${texto}`);
    }
    // The printed pages beside the screenshots, to be looked at.
    execFileSync("pdftoppm", ["-r", "80", "-png", pdf, path.join(process.argv[3], `gestao-relatorio-impresso-${titulo.split(" ").pop()}`)],
      { stdio: "ignore" });
  }

  // A report ending near a page's end never leaves a last page without text
  // (a box's bottom edge alone): with one piece of each of the first 20
  // variations sold, the products tab ends near the first page's end; a
  // style the test adds pushes it down 0 to 60 px, a few px at a time.
  let vendidas = 0;
  for (const { id } of (await invocar("produtos_listar", { busca: "" })).ok) {
    const produto = (await invocar("produto_obter", { id })).ok;
    for (const v of produto.variacoes.slice(0, 20 - vendidas)) {
      const r = await invocar("caixa_vender", { pedido: { chave: `e2e-gestao-pagina-${v.id}`, itens: [[v.id, 1]],
        pagamentos: [["dinheiro", produto.preco]] }, autorizacao: null });
      assert.equal(r.erro, undefined, r.erro);
      vendidas += 1;
    }
  }
  await (await achar(By.xpath("//div[@role='tablist']/button[normalize-space()='Produtos e grade']"))).click();
  await clicar("button", "Ver");
  await achar(By.xpath("//table[@aria-label='Produtos vendidos']//tr[td/b='Camiseta básica algodão']"));
  const paginasAteOFim = [];
  for (let empurrao = 0; empurrao <= 120; empurrao += 8) {
    await pagina().executeScript(`let s = document.getElementById("e2e-empurrao");
      if (!s) { s = document.createElement("style"); s.id = "e2e-empurrao"; document.head.appendChild(s); }
      s.textContent = "@media print { .tela-relatorios::before { content: ''; display: block; height: " + arguments[0] + "px; } }";`,
    empurrao);
    fs.rmSync(pdf, { force: true });
    await clicar("button", "Imprimir");
    await esperarPdf(pdf);
    const paginas = textoDasPaginas(pdf);
    for (const [i, t] of paginas.entries()) assert.ok(t.trim() !== "", `${empurrao} px: a página ${i + 1} saiu em branco`);
    paginasAteOFim.push(paginas.length);
  }
  // Both sides of the page's end were reached.
  assert.deepEqual([...new Set(paginasAteOFim)], [1, 2], `${paginasAteOFim}`);
  await pagina().executeScript('document.getElementById("e2e-empurrao").remove();');

  // A salesperson registered, then the commissions tab.
  await clicar("button", "Vendedores e comissões");
  await clicar("button", "Novo vendedor");
  await digitar("vendedor-nome", "Paula Ribeiro");
  await digitar("vendedor-comissao", "2.5");
  await clicar("button", "Salvar");
  await esperarTexto(".tela-vendedores .mensagem-erro", "Comissão inválida: use números como 5 ou 2,5.");
  await digitar("vendedor-comissao", "2,5");
  await clicar("button", "Salvar");
  await achar(By.xpath("//p[contains(@class,'mensagem-ok')][starts-with(normalize-space(),'Vendedor nº') and contains(.,'cadastrado: Paula Ribeiro.')]"));
  await achar(By.xpath("//table[@aria-label='Lista de vendedores']//tr[td/b='Paula Ribeiro'][td[normalize-space()='2,5%']]"));
  await captura("vendedores");
  await (await achar(By.xpath("//div[@role='tablist']/button[normalize-space()='Comissões']"))).click();
  await achar(By.xpath("//p[normalize-space()='Nenhuma venda com vendedor neste período.'] | //table[@aria-label='Comissões do período']"));
  await captura("comissoes");

  // A bill launched and paid from outside the drawer.
  await clicar("button", "Contas a pagar");
  await achar(By.css("[aria-label='Fluxo de caixa do mês'] .cartao-numero-valor"));
  await clicar("button", "Lançar conta");
  await digitar("conta-descricao", "Conta de luz");
  await digitar("conta-fornecedor", "Companhia de energia");
  await digitar("conta-valor", "0,00");
  await clicar("button", "Lançar");
  await esperarTexto(".tela-contas .mensagem-erro", "Valor inválido: use números como 280,00.");
  await digitar("conta-valor", "1.234,5");
  await clicar("button", "Lançar");
  await esperarTexto(".tela-contas .mensagem-ok", "Conta lançada.");
  const linha = "//table[@aria-label='Contas']//tr[td/b='Conta de luz']";
  await achar(By.xpath(`${linha}//td[normalize-space()='R$ 1.234,50']`));
  await captura("conta-lancada");
  await (await achar(By.xpath(`${linha}//button[normalize-space()='Paguei (banco/PIX)']`))).click();
  await achar(By.xpath(`${linha}//*[@role='alertdialog'][contains(.,'Confirmar que R$ 1.234,50 foram pagos pelo banco ou PIX?')]`));
  await captura("confirmar-pagamento");
  await clicar("button", "Sim, paga");
  await esperarTexto(".tela-contas .mensagem-ok", "Conta marcada como paga.");
  await achar(By.xpath(`${linha}//span[contains(@class,'pilula-ok')][normalize-space()='Paga']`));
  const paga = (await invocar("contas_listar")).ok.find((c) => c.descricao === "Conta de luz");
  assert.deepEqual([paga.situacao, paga.forma, paga.valor], ["paga", "fora", 123450]);
  await captura("conta-paga");
  fs.rmSync(pastaPdf, { recursive: true, force: true });
}, { demo: true });
