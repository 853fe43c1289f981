// End-to-end test of the restore from the cloud at the first run, against the
// cloud stand-in: a store on another computer, issuing NFC-e with its CSC in
// that computer's vault, sends its backup to the cloud; on this computer,
// still without a store, the owner proves ownership with the WhatsApp code,
// picks the restore point, and the program restarts on the login of the
// restored store. The CSC came sealed by the other vault: the fiscal screen
// and the refused sale say so and where to type it again; typed again (a
// mistyped one first, which keeps the form as typed), the sale issues its NFC-e.
import {
  By, Key, achar, assert, captura, clicar, digitar, entrar, esperar, esperarTexto, invocar, outraLoja, pagina,
  passarNoLeitor, porTexto, reabrir, restauracaoAplicada, rodar, teclar,
} from "./comum.mjs";
import { iniciarNuvem } from "./nuvem_de_teste.mjs";

const nuvem = await iniciarNuvem();

const CSC = "ABCDEF0123456789GHIJ";
const EMITENTE = {
  cnpj: "11222333000181", inscricao_estadual: "110042490114", razao_social: "Loja Antiga Ltda",
  nome_fantasia: "Loja Antiga", endereco: { logradouro: "Rua Augusta", numero: "1500", bairro: "Consolação",
    codigo_municipio: "3550308", municipio: "São Paulo", uf: "SP", cep: "01310100" },
  crt: "simples_nacional", ambiente: "homologacao", csc_id: 1,
};
const FRASE_CSC = "Não foi possível abrir o CSC da NFC-e guardado (foi gravado em outro computador ou por outro "
  + "usuário deste computador). Digite de novo em Fiscal e PIX › Dados da loja (emitente), campo CSC.";
let codigo = "";

// The store on the old computer, issuing NFC-e for its one product, with the
// cloud copy on; its one backup is the one made as its program ends, and sent.
async function lojaAntigaNaNuvem(pasta) {
  const antiga = await outraLoja(pasta, nuvem);
  await antiga.pedir("fiscal_salvar_emitente", { emitente: EMITENTE, csc: CSC, nfceAtiva: false });
  const perfil = await antiga.pedir("fiscal_salvar_perfil", { id: null, perfil: { nome: "Simples", cfop: "5102",
    icms: { tipo: "csosn", csosn: 102 }, pis_cofins: { tipo: "outras" } } });
  const [categoria] = await antiga.pedir("categorias_listar");
  const id = await antiga.pedir("produto_salvar", { id: null, produto: { descricao: "Vestido", categoria_id: categoria.id,
    preco: 8990, custo: 0, variacoes: [{ estoque_inicial: 3 }] } });
  codigo = (await antiga.pedir("produto_obter", { id })).variacoes[0].codigo;
  await antiga.pedir("fiscal_salvar_produto", { id, dados: { ncm: "61044200", cest: "", origem: 0, perfil_id: perfil } });
  await antiga.pedir("fiscal_salvar_emitente", { emitente: EMITENTE, csc: null, nfceAtiva: true });
  const celular = await antiga.pedir("backup_nuvem_pedir_codigo", { celular: "11987654321" });
  await antiga.pedir("backup_nuvem_confirmar", { celular, codigo: "123456" });
  await antiga.pedir("backup_nuvem_ativar");
  await antiga.fim();
}

await rodar("restaurar_nuvem", async ({ pasta, dados }) => {
  await lojaAntigaNaNuvem(pasta);
  const [{ backups: [enviado] }] = await nuvem.contas();

  await achar(porTexto("h1", "Como sua loja se chama?"));
  await clicar("button", "Restaurar meus dados da nuvem");
  await achar(porTexto("h2", "Restaurar meus dados da nuvem"));
  await captura("dialogo");
  await digitar("nuvem-celular", "11987654321");
  await clicar("button", "Enviar código pelo WhatsApp");
  await digitar("nuvem-codigo", "123456");
  await clicar("button", "Confirmar");
  const ponto = await achar(By.css(".ponto-nuvem.escolhido"));
  assert.match(await ponto.getText(), /^\d\d\/\d\d\/\d{4} \d\d:\d\d\s*Fechamento do expediente · CAIXA-ANTIGA · \d+ KB$/);
  assert.equal(await (await ponto.findElement(By.css("input"))).getAttribute("value"), enviado.id);
  await captura("pontos");

  // The program restarts once the restore is prepared, and the start applies it.
  await clicar("button", "Restaurar este backup");
  await reabrir(() => restauracaoAplicada(dados), "SIGKILL");
  await esperarTexto(".entrada-topo .nome", "Loja Antiga");
  await captura("entrada");
  await entrar("ana", "antiga1");
  await achar(By.css("nav.menu"));
  await clicar("button", "Equipe e configurações");
  await esperarTexto("[aria-label='Backup'] .bloco-nuvem .pilula", "Ligado");
  // The folder holds only the copy of the empty store the restore replaced:
  // the restored store has no backup of its own on this computer yet.
  await esperarTexto("[aria-label='Backup'] .saude-backup", "Nenhum backup feito ainda");
  assert.match(await (await achar(By.css("[aria-label='Backup'] .saude-backup"))).getAttribute("class"), /saude-critico/);
  await esperarTexto("[aria-label='Backup'] > h3", "Backups (1)");
  assert.match(await (await achar(By.css("[aria-label='Backup'] .lista-backups .nota"))).getText(), /^Antes de restaurar · /);
  // The copy it came from is in the cloud: its moment is the last send.
  const envio = await (await achar(By.css("[aria-label='Backup'] .bloco-nuvem"))).getText();
  assert.match(envio, /Último envio: \d\d\/\d\d\/\d{4} \d\d:\d\d\./);
  assert.doesNotMatch(envio, /Ainda nenhum envio/);
  await pagina().executeScript("document.querySelector('.bloco-nuvem').scrollIntoView({ block: 'center' })");
  await captura("loja-restaurada");
  await pagina().manage().window().setRect({ width: 1280, height: 720 });

  // A sale: the NFC-e is on, and its CSC does not open here.
  // The piece of a refused sale may still be on the till when it comes back.
  const vender = async () => {
    await clicar("button", "Caixa");
    await achar(By.id("caixa-leitor"));
    const total = await pagina().executeScript("return document.querySelector('.caixa-total b')?.textContent.trim()");
    if (total !== "R$ 89,90") await passarNoLeitor(codigo);
    await esperarTexto(".caixa-total b", "R$ 89,90");
    await teclar(Key.F10);
    await clicar("button", "Concluir venda");
  };
  assert.equal((await invocar("caixa_abrir", { fundo: 0 })).erro, undefined);
  await vender();
  await esperarTexto(".tela-caixa .mensagem-erro", FRASE_CSC);
  await captura("venda-recusada-csc");

  // The fiscal screen says the stored CSC does not open, rather than "já guardado".
  await clicar("button", "Fiscal e PIX");
  await esperarTexto("label[for='fiscal-csc']", "CSC (o guardado não abre neste computador: digite de novo)");
  const chave = async () => (await achar(By.xpath("//label[normalize-space()='Emitir NFC-e ao finalizar a venda']/input")))
    .isSelected();
  assert.equal(await chave(), true);
  await captura("fiscal-csc-nao-abre");
  // A mistyped CSC is refused and the form keeps what was typed, the switch included.
  await digitar("fiscal-csc", "ABC123");
  await clicar("button", "Salvar dados fiscais");
  await esperarTexto(".tela-fiscal .mensagem-erro", "CSC: de 16 a 36 letras e números, como fornecido pela SEFAZ.");
  assert.deepEqual([await chave(), await (await achar(By.id("fiscal-csc"))).getAttribute("value")], [true, "ABC123"]);
  await captura("fiscal-csc-recusado");
  await digitar("fiscal-csc", CSC);
  await clicar("button", "Salvar dados fiscais");
  await esperarTexto(".tela-fiscal .mensagem-ok", "Dados fiscais salvos. NFC-e ligada em homologação.");
  await esperarTexto("label[for='fiscal-csc']", "CSC (já guardado; preencha só para trocar)");
  await captura("fiscal-csc-de-novo");

  await vender();
  await esperar(async () => /NFC-e nº \d+/.test(await (await achar(By.css(".venda-concluida"))).getText()),
    "a venda com a NFC-e");
  await captura("venda-com-nfce");
}, { nuvem });
