// End-to-end test of the till's payment with a customer, in the demonstration
// store: the cashback row cut to the customer's balance as she is chosen, the
// PIX confirmation and the manager's fields taking the focus (the password
// again after a wrong one), "Autorizar e concluir" in view at 1280 × 720 and
// 1366 × 768, and with a heavy panel (ten pieces, a customer, store credit,
// cashback, PIX and the authorisation) whatever is pressed next uncovered; the store-credit refusals
// leaving once their cause changed; and, with the NFC-e on, a piece without NCM
// flagged as it is read, the sale's own check kept.
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarFoco, esperarTexto, invocar, pagina, passarNoLeitor,
  porTexto, rodar, tamanhoDaJanela, teclar, vendaConcluida,
} from "./comum.mjs";

const CANECA = "7891000100141"; // R$ 29,90
const RELOGIO = "7891000100110"; // R$ 129,90
const CAPINHA = "7891000100127"; // R$ 34,90

await rodar("caixa_autorizacao", async () => {
  const driver = pagina();
  const ok = async (comando, args) => {
    const r = await invocar(comando, args);
    assert.equal(r.erro, undefined, `${comando}: ${r.erro}`);
    return r.ok;
  };
  const total = (texto) => esperarTexto(".caixa-total b", texto);
  const valor = async (id) => (await achar(By.id(id))).getAttribute("value");
  const esperarValor = (id, texto) => esperar(async () => (await valor(id)) === texto, `${texto} em ${id}`);
  const erroNoPagamento = ".caixa-pagamento .mensagem-erro";
  const semErroNoPagamento = () => esperar(async () =>
    (await driver.findElements(By.css(erroNoPagamento))).length === 0, "a frase ir embora");
  // A reading, then the payment (F10) by one form alone, which the till fills with the total.
  const lerEPagarCom = async (leitura, totalLido, forma, id) => {
    await passarNoLeitor(leitura);
    await total(totalLido);
    await teclar(Key.F10);
    await (await achar(By.css("[aria-label='Tirar Dinheiro']"))).click();
    await clicar("button", forma);
    await esperarValor(id, totalLido.replace("R$ ", ""));
  };
  // The elements (CSS, or XPath from "//") out of the window, or covered by
  // something else at their middle or near either end (where a click on a
  // half-hidden button lands).
  const cobertos = (...css) => driver.executeScript(`
    return arguments[0].filter((c) => { const e = c.startsWith("//")
        ? document.evaluate(c, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue
        : document.querySelector(c);
      if (!e) return true;
      const r = e.getBoundingClientRect();
      const tapado = [0.1, 0.5, 0.9].some((x) => !e.contains(document.elementFromPoint(r.left + r.width * x,
        r.top + r.height * (x === 0.5 ? 0.5 : 0.8))));
      return r.top < 0 || r.bottom > innerHeight || r.right > innerWidth || tapado; });`, css);
  const escolherCliente = async (nome, rotulo) => {
    await (await achar(By.id("pagamento-cliente"))).click();
    await teclar(nome, Key.ENTER);
    await clicar("button", rotulo);
  };

  // The owner turns cashback on (10 %), opens the shift and sells Beatriz a
  // watch: R$ 12,99 of cashback. The store's PIX key is saved.
  await entrar("helena", "444444");
  await achar(By.css("nav.menu"));
  await ok("cashback_regras_salvar", { regras: { percentual: 1000, validade_dias: 90 } });
  await ok("caixa_abrir", { fundo: 10000 });
  await ok("pix_salvar", { dados: { chave: "loja@exemplo.com.br", nome: "Loja Demonstracao", cidade: "Sao Paulo" } });
  const [beatriz] = await ok("clientes_listar", { busca: "Beatriz" });
  const relogio = await ok("caixa_ler", { codigo: RELOGIO });
  await ok("caixa_vender", { autorizacao: null, pedido: {
    chave: "venda-que-da-cashback", itens: [{ variacao_id: relogio.variacao_id, quantidade: 1 }],
    desconto: { tipo: "nenhum" }, pagamentos: [{ forma: "dinheiro", valor: 12990 }], vendedor_id: null,
    cliente_id: beatriz.id, parcelas: null, vale_troca: null, cpf_nota: null, condicional_id: null,
    orcamento_id: null, avulsos: [] } });
  assert.equal((await ok("cashback_saldo", { clienteId: beatriz.id })).saldo, 1299);
  await clicar("button", "Sair");

  // The cashier: a watch paid with Beatriz's cashback and PIX.
  await entrar("bruno", "1111");
  await clicar("button", "Caixa");
  await tamanhoDaJanela(1280, 720);
  await esperarFoco("caixa-leitor");
  await lerEPagarCom(RELOGIO, "R$ 129,90", "Cashback", "pagamento-cashback");
  // Chosen, she brings her balance: the row is cut to it before anyone is asked for a password.
  await escolherCliente("Beatriz", "Beatriz Moreira · 274.185.936-19");
  await esperarValor("pagamento-cashback", "12,99");
  await esperarTexto(".caixa-pagamento .valor-erro", "R$ 116,91");
  await captura("cashback-cortado-ao-saldo");
  await clicar("button", "PIX");
  await esperarValor("pagamento-pix", "116,91");
  // The QR code shows and its confirmation has the focus: Space ticks it.
  await clicar("button", "Mostrar QR Code do PIX");
  await esperar(async () => (await driver.executeScript("return document.activeElement.type")) === "checkbox",
    "o foco no Conferi");
  await teclar(Key.SPACE);
  await clicar("button", "Concluir venda");
  await esperarTexto(erroNoPagamento, "Pagar com cashback pede a senha do gerente ou do dono (o crédito é do cliente).");
  await esperarFoco("autoriza-login");
  // Nothing the cashier needs next is below the fold, at either size.
  for (const [largura, altura] of [[1280, 720], [1366, 768]]) {
    await tamanhoDaJanela(largura, altura);
    assert.deepEqual(await cobertos("#autoriza-login", "#autoriza-senha", ".caixa-pagamento .mensagem-erro",
      ".caixa-pagamento button[type=submit]"), [], `${largura}x${altura}`);
    assert.equal(await (await achar(porTexto("button", "Autorizar e concluir"))).isDisplayed(), true);
    await captura(`autorizar-${largura}x${altura}`);
  }
  // A wrong password: the password is emptied and takes the focus, the login
  // stays typed, so the manager's password typed again never shows in clear.
  await teclar("diego", Key.TAB, "0000", Key.ENTER);
  await esperarTexto(erroNoPagamento, "Usuário ou senha incorretos.");
  await esperarValor("autoriza-senha", "");
  await esperarFoco("autoriza-senha");
  assert.equal(await valor("autoriza-login"), "diego");
  await captura("senha-errada");
  await teclar("3333", Key.ENTER);
  const comCashback = await vendaConcluida();
  assert.deepEqual(comCashback.pagamentos.map((p) => [p.forma, p.valor]), [["cashback", 1299], ["pix", 11691]]);

  // Store credit: each refusal goes once what it speaks of changed.
  await lerEPagarCom(`4*${RELOGIO}`, "R$ 519,60", "Crediário", "pagamento-crediario");
  await clicar("button", "Concluir venda");
  await esperarTexto(erroNoPagamento, "Escolha o cliente e o número de parcelas do crediário.");
  await escolherCliente("Carlos", "Carlos Eduardo Pires · 538.162.947-82");
  await semErroNoPagamento();
  await clicar("button", "Concluir venda");
  await esperarTexto(erroNoPagamento, "Limite de crédito insuficiente: disponível R$ 500,00, compra de R$ 519,60.");
  await captura("limite-insuficiente");
  await digitar("pagamento-crediario", "400,00");
  await semErroNoPagamento();
  await teclar(Key.ESCAPE);
  await clicar("button", "Limpar venda");

  // A heavy panel: ten pieces, a discount above the ceiling (the authorisation
  // shown), Beatriz on store credit with cashback and PIX. At both sizes what
  // is pressed next is in the window and uncovered: the PIX button, then the
  // QR code and its confirmation, then the manager's fields and the button.
  for (const [largura, altura] of [[1280, 720], [1366, 768]]) {
    await tamanhoDaJanela(largura, altura);
    const tamanho = `${largura}x${altura}`;
    for (const [codigo, depois] of [[RELOGIO, "R$ 129,90"], [`8*${CANECA}`, "R$ 369,10"], [CAPINHA, "R$ 404,00"]]) {
      await passarNoLeitor(codigo);
      await total(depois);
    }
    await (await achar(By.css("#caixa-desconto-tipo option[value=percentual]"))).click();
    await digitar("caixa-desconto", "15");
    await total("R$ 343,40");
    await teclar(Key.F10, Key.ENTER);
    await esperarTexto(erroNoPagamento,
      "Desconto de 15% passa do limite de 10% do seu perfil. Peça a senha do gerente ou do dono.");
    await esperarFoco("autoriza-login");
    await (await achar(By.css("[aria-label='Tirar Dinheiro']"))).click();
    await clicar("button", "Crediário");
    await escolherCliente("Beatriz", "Beatriz Moreira · 274.185.936-19");
    await digitar("pagamento-crediario", "200,00");
    await clicar("button", "Cashback");
    await digitar("pagamento-cashback", "1,00");
    await clicar("button", "PIX");
    await esperarValor("pagamento-pix", "142,40");
    await esperarFoco("pagamento-pix");
    assert.deepEqual(await cobertos("#pagamento-pix", "//button[normalize-space()='Mostrar QR Code do PIX']"), [],
      tamanho);
    await captura(`painel-pesado-${tamanho}`);
    await clicar("button", "Mostrar QR Code do PIX");
    await esperar(async () => (await driver.executeScript("return document.activeElement.type")) === "checkbox",
      "o foco no Conferi");
    assert.deepEqual(await cobertos(".caixa-pix svg", ".caixa-pix input[type=checkbox]"), [], tamanho);
    await captura(`painel-pesado-qr-${tamanho}`);
    await teclar(Key.SPACE);
    await esperar(async () => (await cobertos("#autoriza-login", "#autoriza-senha",
      ".caixa-pagamento button[type=submit]")).length === 0, `o gerente à vista em ${tamanho}`);
    await captura(`painel-pesado-gerente-${tamanho}`);
    await teclar(Key.ESCAPE);
    await clicar("button", "Limpar venda");
  }
  await clicar("button", "Sair");

  // The owner turns the NFC-e on with every product's tax data, then the mug loses its NCM.
  await entrar("helena", "444444");
  await achar(By.css("nav.menu"));
  const emitente = {
    cnpj: "11222333000181", inscricao_estadual: "110042490114", razao_social: "Arvoredo Variedades Ltda",
    nome_fantasia: "Arvoredo Variedades", endereco: { logradouro: "Rua Augusta", numero: "1500", bairro: "Consolação",
      codigo_municipio: "3550308", municipio: "São Paulo", uf: "SP", cep: "01310100" },
    crt: "simples_nacional", ambiente: "homologacao", csc_id: 1,
  };
  await ok("fiscal_salvar_emitente", { emitente, csc: "ABCDEF0123456789GHIJ", nfceAtiva: false });
  await ok("fiscal_salvar_perfil", { id: null, perfil: { nome: "Simples", cfop: "5102",
    icms: { tipo: "csosn", csosn: 102 }, pis_cofins: { tipo: "outras" } } });
  const tela = await ok("fiscal_tela");
  for (const p of tela.produtos) {
    await ok("fiscal_salvar_produto", { id: p.id, dados: { ncm: "61091000", cest: "", origem: 0,
      perfil_id: tela.perfis[0].id } });
  }
  await ok("fiscal_salvar_emitente", { emitente, csc: null, nfceAtiva: true });
  const caneca = tela.produtos.find((p) => p.descricao === "Caneca porcelana 350 ml");
  await ok("fiscal_salvar_produto", { id: caneca.id, dados: { ncm: "", cest: "", origem: 0, perfil_id: null } });

  // Read into the sale, the mug is flagged at once with the sale's own sentence; the sale still refuses it.
  const semNcm = "Caneca porcelana 350 ml: sem NCM. Chame o gerente (Fiscal e PIX › Produtos).";
  await clicar("button", "Caixa");
  await achar(By.id("caixa-leitor"));
  await teclar(Key.F2);
  await esperarFoco("caixa-leitor");
  await passarNoLeitor(CANECA);
  await total("R$ 29,90");
  await esperarTexto(".tela-caixa .mensagem-erro", semNcm);
  await esperarTexto(".caixa-peca .valor-erro", semNcm);
  await captura("nfce-peca-sem-ncm");
  await teclar(Key.F10, Key.ENTER);
  await esperarTexto(erroNoPagamento, semNcm);
}, { demo: true });
