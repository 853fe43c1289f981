// One object per area; each method calls exactly one command of the core with
// its parameters as the keys of the argument object, in the same order.
import { invocar, canal, noAplicativo } from "./ponte";
import { PREFIXO_WHATSAPP, VERSAO_CONTRATO, WHATSAPP_SUPORTE } from "./config";

type Metodo = (...valores: unknown[]) => Promise<any>;

// Builds a method that sends `chaves` as the argument object; an argument not
// given is left out, and a method without keys sends no object at all.
function comando(nome: string, ...chaves: string[]): Metodo {
  return (...valores: unknown[]) => {
    if (chaves.length === 0) return invocar(nome);
    const args: Record<string, unknown> = {};
    chaves.forEach((chave, i) => {
      if (valores[i] !== undefined) args[chave] = valores[i];
    });
    return invocar(nome, args);
  };
}

// The three commands whose manager credential is sent as null when absent.
function comandoComAutorizacao(nome: string, ...chaves: string[]): Metodo {
  const base = comando(nome, ...chaves);
  const pos = chaves.indexOf("autorizacao");
  return (...valores: unknown[]) => {
    const v = [...valores];
    while (v.length <= pos) v.push(undefined);
    if (v[pos] === undefined) v[pos] = null;
    return base(...v);
  };
}

export type Perfil = "operador" | "fiscal" | "gerente" | "dono";

export interface Sessao {
  nome: string;
  perfil: Perfil;
  acessos?: string[] | null;
  vendedorId: number | null;
}

export interface Loja {
  nome: string;
  razao_social: string | null;
  cnpj: string | null;
  telefone: string | null;
  cep: string | null;
}

export interface InfoApp {
  versao: string;
  demonstracao: boolean;
}

export const apiLoja = {
  infoApp: comando("info_app") as () => Promise<InfoApp>,
  obterLoja: comando("obter_loja") as () => Promise<Loja | null>,
  configurarNomeLoja: comando("configurar_nome_loja", "nome") as (nome: string) => Promise<Loja>,
  alterarNomeEmpresa: comando("alterar_nome_empresa", "nome") as (nome: string) => Promise<Loja>,
};

export interface SituacaoRecuperacao {
  disponivel: boolean;
  motivo?: string | null;
  celular?: string | null;
  donos: { login: string; nome: string }[];
}

export const apiSessao = {
  recuperacao: comando("senha_recuperar_situacao") as () => Promise<SituacaoRecuperacao>,
  recuperarPedir: comando("senha_recuperar_pedir") as () => Promise<string>,
  recuperarConfirmar: comando("senha_recuperar_confirmar", "codigo", "login", "senha") as (
    codigo: string, login: string, senha: string) => Promise<unknown>,
  situacao: comando("gestao_situacao") as () => Promise<Sessao | null>,
  entrar: comando("gestao_entrar", "login", "senha") as (login: string, senha: string) => Promise<Sessao>,
  sair: comando("gestao_sair") as () => Promise<unknown>,
  precisaDono: comando("instalacao_precisa_dono") as () => Promise<boolean>,
  // The core takes the owner's creation as acceptance of the licence
  // contract in force and refuses it without that version.
  criarDono: ((nome: string, login: string, senha: string) =>
    invocar("instalacao_criar_dono", { nome, login, senha, eula: VERSAO_CONTRATO })) as (
    nome: string, login: string, senha: string) => Promise<Sessao>,
  sessaoTempo: comando("sessao_tempo") as () => Promise<number>,
  definirSessaoTempo: comando("sessao_definir_tempo", "minutos") as (minutos: number) => Promise<null>,
};

export interface SituacaoAtualizacao {
  versaoAtual: string;
  disponivel: { versao: string; obrigatoria: boolean; notas: string } | null;
  instalando: boolean;
}

const procurarAtualizacao = comando("atualizacao_procurar");

export const apiAtualizacao = {
  situacao: comando("atualizacao_situacao") as () => Promise<SituacaoAtualizacao>,
  // After an answer, tells the update banner to read the status again; a
  // failed check has nothing new to show.
  procurar: async () => {
    const situacao = await procurarAtualizacao();
    window.dispatchEvent(new Event("pm-atualizacao"));
    return situacao;
  },
  instalar: comando("atualizacao_instalar"),
};

export const apiCaixa = {
  situacao: comando("caixa_situacao"),
  abrir: comando("caixa_abrir", "fundo"),
  movimentar: comando("caixa_movimentar", "movimento"),
  fechar: comando("caixa_fechar", "contado"),
  ler: comando("caixa_ler", "codigo"),
  itensDoProduto: comando("caixa_itens_produto", "produtoId"),
  vender: comando("caixa_vender", "pedido", "autorizacao"),
  reimprimir: comando("caixa_reimprimir", "numero"),
  vendas: comando("caixa_vendas"),
  venda: comando("caixa_venda", "numero"),
  cancelar: comando("caixa_cancelar", "numero", "motivo", "autorizacao"),
};

export const apiTrocas = {
  venda: comando("troca_venda", "numero"),
  registrar: comandoComAutorizacao("troca_registrar", "pedido", "autorizacao"),
  vale: comando("vale_consultar", "codigo"),
};

export interface DadosCliente {
  nome: string;
  cpf: string;
  telefone: string;
  endereco: string;
  limite: number;
  ativo: boolean;
  nascimento: string | null;
}

export interface ClienteDaLista extends DadosCliente {
  id: number;
  em_aberto: number;
  vencidas: number;
}

export interface ParcelaCrediario {
  id: number;
  venda: number | null;
  numero: number;
  de: number;
  vencimento: string;
  valor: number;
  dias_atraso: number;
  multa: number;
  juros: number;
  total: number;
  desconto: number;
  paga_em: string | null;
  forma: string | null;
}

export interface ClienteComCrediario extends ClienteDaLista {
  hoje: string;
  abertas: ParcelaCrediario[];
  pagas: ParcelaCrediario[];
}

export interface RegrasCrediario {
  juros_mora: number;
  tolerancia_dias: number;
  parcelas_max: number;
}

export interface RegrasCrediarioNaTela extends RegrasCrediario {
  texto: string;
  pode_alterar: boolean;
}

export interface Credencial {
  login: string;
  senha: string;
}

export interface RecebimentoDeParcela {
  parcela: ParcelaCrediario;
  restante_em_aberto: number;
  aviso_impressao: string | null;
}

export interface Quitacao {
  parcelas: ParcelaCrediario[];
  pago: number;
  desconto: number;
  restante_em_aberto: number;
  aviso_impressao: string | null;
}

export const apiClientes = {
  listar: comando("clientes_listar", "busca") as (busca: string) => Promise<ClienteDaLista[]>,
  obter: comando("cliente_obter", "id") as (id: number) => Promise<ClienteComCrediario | null>,
  salvar: comando("cliente_salvar", "id", "dados") as (id: number | null, dados: DadosCliente) => Promise<ClienteDaLista>,
  removerDados: comando("cliente_remover_dados", "id") as (id: number) => Promise<null>,
};

export const apiCrediario = {
  regras: comando("crediario_regras_obter") as () => Promise<RegrasCrediarioNaTela>,
  salvarRegras: comando("crediario_regras_salvar", "regras") as (regras: RegrasCrediario) => Promise<RegrasCrediarioNaTela>,
  receber: comando("crediario_receber", "parcelaId", "forma") as (
    parcelaId: number, forma: string) => Promise<RecebimentoDeParcela>,
  quitar: comandoComAutorizacao("crediario_quitar", "clienteId", "parcelas", "forma", "descontoTaxa", "autorizacao") as (
    clienteId: number, parcelas: number[], forma: string, descontoTaxa: number,
    autorizacao: Credencial | null) => Promise<Quitacao>,
};

export type SituacaoCondicional = "aberto" | "vencido" | "vendido" | "devolvido";

export interface CondicionalDaLista {
  id: number;
  cliente: string;
  prazo: string;
  situacao: SituacaoCondicional;
  pecas: number;
  com_cliente: number;
  valor: number;
}

export interface CondicionalLido {
  id: number;
  cliente_id: number;
  cliente: string;
  telefone: string | null;
  usuario: string;
  saiu_em: string;
  prazo: string;
  observacao: string;
  situacao: SituacaoCondicional;
  venda_id: number | null;
  itens: { variacao_id: number; descricao: string; variacao: string; quantidade: number; devolvida: number;
    preco_unitario: number }[];
}

export interface NovoCondicional {
  cliente_id: number;
  vendedor_id: number | null;
  prazo_dias: number;
  observacao: string;
  itens: { variacao_id: number; quantidade: number }[];
}

export const apiCondicionais = {
  abrir: comando("condicional_abrir", "condicional") as (
    condicional: NovoCondicional) => Promise<{ condicional: CondicionalLido; aviso_impressao: string | null }>,
  listar: comando("condicionais_listar") as () => Promise<CondicionalDaLista[]>,
  // Left untyped: the till reads a loan and a quote through one variable (a CondicionalLido or null).
  obter: comando("condicional_obter", "id"),
  devolver: comando("condicional_devolver", "id", "devolvidas") as (
    id: number, devolvidas: { variacao_id: number; quantidade: number }[]) => Promise<CondicionalLido>,
  imprimir: comando("condicional_imprimir", "id") as (id: number) => Promise<null>,
};

export type SituacaoOrcamento = "aberto" | "vencido" | "vendido" | "cancelado";

export interface OrcamentoDaLista {
  id: number;
  cliente: string;
  validade: string;
  reservar: boolean;
  situacao: SituacaoOrcamento;
  pecas: number;
  total: number;
}

export interface OrcamentoLido {
  id: number;
  cliente: string;
  criado_em: string;
  usuario: string;
  validade: string;
  situacao: SituacaoOrcamento;
  total: number;
  itens: { variacao_id: number; descricao: string; variacao: string; quantidade: number; preco_unitario: number }[];
}

export const apiOrcamentos = {
  criar: comando("orcamento_criar", "orcamento", "imprimir"),
  listar: comando("orcamentos_listar") as () => Promise<OrcamentoDaLista[]>,
  obter: comando("orcamento_obter", "id") as (id: number) => Promise<OrcamentoLido | null>,
  cancelar: comando("orcamento_cancelar", "id") as (id: number) => Promise<null>,
  imprimir: comando("orcamento_imprimir", "id") as (id: number) => Promise<null>,
};

export type RegraPromocao =
  | { tipo: "percentual"; percentual: number }
  | { tipo: "leve_pague"; leve: number; pague: number };

export interface PromocaoDaLista {
  id: number;
  nome: string;
  regra: RegraPromocao;
  alvo: string;
  inicio: string;
  fim: string;
  situacao: "em_vigor" | "agendada" | "encerrada";
}

export interface NovaPromocao {
  nome: string;
  regra: RegraPromocao;
  produto_id: number | null;
  categoria_id: number | null;
  inicio: string;
  fim: string;
}

export const apiPromocoes = {
  listar: comando("promocoes_listar") as () => Promise<PromocaoDaLista[]>,
  criar: comandoComAutorizacao("promocao_criar", "promocao", "autorizacao") as (
    promocao: NovaPromocao, autorizacao: Credencial | null) => Promise<unknown>,
  encerrar: comando("promocao_encerrar", "id") as (id: number) => Promise<unknown>,
};

export interface RegrasCashback {
  percentual: number;
  validade_dias: number;
}

export const apiCashback = {
  regras: comando("cashback_regras_obter") as () => Promise<RegrasCashback>,
  salvarRegras: comando("cashback_regras_salvar", "regras") as (regras: RegrasCashback) => Promise<null>,
  saldo: comando("cashback_saldo", "clienteId"),
  aniversariantes: comando("aniversariantes", "mes") as (mes: number) => Promise<Aniversariante[]>,
};

export interface Aniversariante {
  id: number;
  nome: string;
  telefone: string | null;
  dia: number;
  saldo_cashback: number;
}

export interface Categoria {
  id: number;
  nome: string;
  de_fabrica: boolean;
}

export interface ProdutoDaLista {
  id: number;
  descricao: string;
  categoria_id: number;
  categoria: string;
  preco: number;
  custo: number;
  ativo: boolean;
  variacoes: number;
  estoque: number;
  em_alerta: number;
}

export interface Atacado {
  preco: number;
  minimo: number;
}

export interface VariacaoDoProduto {
  id: number;
  tamanho: string;
  cor: string;
  codigo: string;
  estoque_minimo: number;
  saldo: number;
  ativa: boolean;
  fora: number;
}

export interface Produto {
  id: number;
  descricao: string;
  categoria_id: number;
  preco: number;
  custo: number;
  garantia_meses: number | null;
  ativo: boolean;
  atacado: Atacado | null;
  variacoes: VariacaoDoProduto[];
}

export interface DadosVariacao {
  id: number | null;
  tamanho: string;
  cor: string;
  codigo: string | null;
  estoque_minimo: number;
  estoque_inicial: number;
  ativa: boolean;
}

// What a save sends: the product's own fields, and the grid as lines to write.
export type DadosProduto = Omit<Produto, "id" | "variacoes"> & { variacoes: DadosVariacao[] };

export const apiProdutos = {
  categorias: comando("categorias_listar") as () => Promise<Categoria[]>,
  criarCategoria: comando("categoria_criar", "nome") as (nome: string) => Promise<Categoria>,
  listar: comando("produtos_listar", "busca") as (busca: string) => Promise<ProdutoDaLista[]>,
  obter: comando("produto_obter", "id") as (id: number) => Promise<Produto>,
  // Answers the product's id.
  salvar: comando("produto_salvar", "id", "produto") as (id: number | null, produto: DadosProduto) => Promise<number>,
  // Base64 JPEG, or null without a photo.
  foto: comando("produto_foto", "id") as (id: number) => Promise<string | null>,
  salvarFoto: comando("produto_foto_salvar", "id", "jpeg") as (id: number, jpeg: string | null) => Promise<null>,
};

export interface Lancamento {
  tipo: "entrada" | "ajuste";
  motivo: string;
  itens: { variacao_id: number; quantidade: number }[];
}

export interface Inventario {
  observacao: string;
  contagens: { variacao_id: number; contado: number }[];
}

export interface ResultadoInventario {
  conferidas: number;
  ajustadas: number;
  sobras: number;
  faltas: number;
}

export interface Movimento {
  id: number;
  quando: string;
  produto_id: number;
  produto: string;
  tamanho: string;
  cor: string;
  tipo: string;
  quantidade: number;
  motivo: string | null;
  usuario: string;
}

export const apiEstoque = {
  // Answers the number of variations moved.
  lancar: comando("estoque_lancar", "lancamento") as (lancamento: Lancamento) => Promise<number>,
  inventario: comando("estoque_inventario", "inventario") as (inventario: Inventario) => Promise<ResultadoInventario>,
  historico: comando("estoque_historico", "produtoId") as (produtoId: number | null) => Promise<Movimento[]>,
};

export interface ItemDaNota {
  numero: number;
  codigo: string;
  ean: string | null;
  descricao: string;
  ncm: string;
  unidade: string;
  // In ten-thousandths of the invoice unit.
  quantidade: number;
  custoTotal: number;
  fatorNota: number | null;
  sugestao: { descricao: string; codigo: string; fator: number; origem: "fornecedor" | "codigo_barras" } | null;
}

export interface PreviaNota {
  chave: string;
  numero: number;
  serie: number;
  emissao: string;
  fornecedor: string;
  fornecedorCnpj: string;
  valorTotal: number;
  // `quando` in the shop's time with its offset: its first ten characters are the local date.
  jaLancada: { quando: string; usuario: string } | null;
  aviso: string | null;
  itens: ItemDaNota[];
}

export type Decisao =
  | { acao: "ignorar"; item: number }
  | { acao: "existente"; item: number; codigo: string; fator: number }
  | { acao: "novo"; item: number; descricao: string; categoria_id: number; preco: number; fator: number;
      tamanho: string; cor: string; usar_codigo_da_nota: boolean };

export interface NotaLancada {
  notaId: number;
  lancados: number;
  cadastrados: number;
  ignorados: number;
}

export const apiNotas = {
  previa: comando("nota_previa", "xml") as (xml: string) => Promise<PreviaNota>,
  confirmar: comando("nota_confirmar", "xml", "decisoes", "atualizarCusto") as (
    xml: string, decisoes: Decisao[], atualizarCusto: boolean) => Promise<NotaLancada>,
};

export type QualCadastro = "produto" | "categoria" | "cliente" | "vendedor";

export type ResultadoExclusao =
  | { resultado: "excluido" }
  | { resultado: "nao_encontrado" }
  | { resultado: "tem_historico"; historico: string[] };

export const apiCadastro = {
  excluir: comando("cadastro_excluir", "qual", "id") as (qual: QualCadastro, id: number) => Promise<ResultadoExclusao>,
};

export const apiRelatorios = {
  painel: comando("painel_dia"),
  relatorio: comando("relatorio", "periodo"),
};

export interface VendedorDaLista {
  id: number;
  nome: string;
  ativo: boolean;
}

export const apiVendedores = {
  listar: comando("vendedores_listar") as () => Promise<VendedorDaLista[]>,
  salvar: comando("vendedor_salvar", "id", "dados"),
  comissoes: comando("comissoes", "de", "ate"),
};

export const apiContas = {
  listar: comando("contas_listar"),
  resumo: comando("contas_resumo"),
  lancar: comando("conta_lancar", "conta"),
  // Answers the number of bills created.
  daNota: comando("conta_da_nota", "notaId") as (notaId: number) => Promise<number>,
  pagar: comando("conta_pagar", "id", "forma"),
  cancelar: comando("conta_cancelar", "id", "motivo"),
  fluxo: comando("fluxo_caixa", "de", "ate"),
};

export const apiFiscal = {
  tela: comando("fiscal_tela"),
  salvarEmitente: comando("fiscal_salvar_emitente", "emitente", "csc", "nfceAtiva"),
  salvarPerfil: comando("fiscal_salvar_perfil", "id", "perfil"),
  perfilNaCategoria: comando("fiscal_perfil_categoria", "perfilId", "categoriaId"),
  salvarProduto: comando("fiscal_salvar_produto", "id", "dados"),
  xml: comando("fiscal_documento_xml", "id"),
  salvarPix: comando("pix_salvar", "dados"),
  pixDoCaixa: comando("caixa_pix", "valor"),
};

export const apiImpressora = {
  obter: comando("impressora_obter"),
  salvar: comando("impressora_salvar", "config"),
  testar: comando("impressora_testar"),
};

export const apiPoliticaTroca = {
  obter: comando("politica_troca_obter") as () => Promise<string>,
  salvar: comando("politica_troca_salvar", "texto") as (texto: string) => Promise<string>,
};

export interface UsuarioDaLista {
  id: number;
  login: string;
  nome: string;
  perfil: Perfil;
  ativo: boolean;
  bloqueado: boolean;
  acessos: string[];
  personalizado: boolean;
  vendedorId: number | null;
}

// Record fields inside the argument objects are the store's snake_case.
export interface NovoUsuario {
  login: string;
  nome: string;
  perfil: Perfil;
  senha: string;
  permissoes: string[] | null;
  vendedor_id: number | null;
}

export interface AlteracaoUsuario {
  nome: string;
  perfil: Perfil;
  ativo: boolean;
  permissoes: string[] | null;
  vendedor_id: number | null;
}

export const apiUsuarios = {
  listar: comando("usuarios_listar") as () => Promise<UsuarioDaLista[]>,
  // Answers the new user's id.
  criar: comando("usuarios_criar", "usuario") as (usuario: NovoUsuario) => Promise<number>,
  alterar: comando("usuarios_alterar", "id", "alteracao") as (id: number, alteracao: AlteracaoUsuario) => Promise<null>,
  redefinirSenha: comando("usuarios_redefinir_senha", "id", "senha") as (id: number, senha: string) => Promise<null>,
};

export type PapelRede = "sozinho" | "servidor" | "caixa";

// On a station: its server and how the synchronisation with it is going.
export interface ServidorDaEstacao {
  endereco: string;
  nome: string;
  impressao: string;
  conectado: boolean;
  segundosDesdeContato: number | null;
  aviso: string | null;
  pendentes: number;
  ultimaSinc: string | null;
}

// One station in the server's register; the times are UTC texts.
export interface EstacaoPareada {
  id: string;
  nome: string;
  impressao: string;
  pareadaEm: string;
  ultimoIp: string | null;
  ultimoContato: string | null;
  removidaEm: string | null;
}

export interface CodigoPareamento {
  codigo: string;
  segundos: number;
  tentativas: number;
}

export interface SituacaoRede {
  papel: PapelRede;
  porta: number;
  computador: string;
  minhaImpressao: string | null;
  enderecoLocal: string | null;
  servidor: ServidorDaEstacao | null;
  estacoes: EstacaoPareada[];
  codigo: CodigoPareamento | null;
}

export interface LojaEncontrada {
  loja: string;
  computador: string;
  endereco: string;
  versao: number;
}

export interface SituacaoFirewall {
  regra: boolean;
  perfilRede: "privada" | "pública" | "domínio" | null;
}

export const apiRede = {
  situacao: comando("rede_situacao") as () => Promise<SituacaoRede>,
  virarServidor: comando("rede_virar_servidor", "porta") as (porta: number) => Promise<SituacaoRede>,
  gerarCodigo: comando("rede_gerar_codigo") as () => Promise<SituacaoRede>,
  removerEstacao: comando("rede_remover_estacao", "id") as (id: string) => Promise<SituacaoRede>,
  parear: comando("rede_parear", "endereco", "codigo") as (endereco: string, codigo: string) => Promise<SituacaoRede>,
  sozinho: comando("rede_sozinho") as () => Promise<SituacaoRede>,
  sincronizar: comando("rede_sincronizar") as () => Promise<SituacaoRede>,
  procurar: comando("rede_procurar") as () => Promise<LojaEncontrada[]>,
  firewall: comando("rede_firewall") as () => Promise<SituacaoFirewall>,
  liberarFirewall: comando("rede_liberar_firewall") as () => Promise<SituacaoFirewall>,
};

export const apiBackup = {
  situacao: comando("backup_situacao"),
  fazerAgora: comando("backup_fazer_agora"),
  configurar: comando("backup_configurar", "ativo", "intervaloHoras", "pastaExtra"),
  chaveRecuperacao: comando("backup_chave_recuperacao", "senha"),
  nuvemAtivar: comando("backup_nuvem_ativar"),
  nuvemDesativar: comando("backup_nuvem_desativar", "excluir"),
  nuvemPedirCodigo: comando("backup_nuvem_pedir_codigo", "celular"),
  nuvemConfirmar: comando("backup_nuvem_confirmar", "celular", "codigo"),
  nuvemRestaurar: comando("backup_nuvem_restaurar", "backupId"),
  restaurar: comando("backup_restaurar", "arquivo", "chaveRecuperacao", "senha"),
};

export const apiSuporte = {
  pendente: comando("suporte_pendente"),
  aceitar: comando("suporte_aceitar", "id"),
  recusar: comando("suporte_recusar", "id"),
  captura: comando("suporte_captura", "captura"),
  monitores: comando("suporte_monitores"),
  compartilhar: comando("suporte_compartilhar"),
  avisarControle: comando("suporte_avisar_controle", "concedido"),
  oferta: comando("suporte_oferta", "sdp"),
  estado: comando("suporte_estado"),
  controle: comando("suporte_controle", "concedido"),
  retirarControle: comando("suporte_retirar_controle"),
  encerrar: comando("suporte_encerrar"),
  historico: comando("suporte_historico"),
  entrada: comando("suporte_entrada", "mensagem"),
  situacao: comando("suporte_situacao"),
  atencao: comando("suporte_atencao"),
};

// The commands called outside the area objects.
export const itemDaVariacao = comando("caixa_item_variacao", "variacaoId");
export const imprimirPresente = comando("venda_imprimir_presente", "numero");
export const conferirAuditoria = comando("auditoria_conferir") as () => Promise<number | null>;
export const situacaoSelo = comando("selo_situacao") as () => Promise<{ violados: number; refeito: boolean }>;

export function abrirExterno(url: string): Promise<unknown> {
  if (noAplicativo()) return invocar("abrir_externo", { url });
  window.open(url, "_blank", "noopener,noreferrer");
  return Promise.resolve(null);
}

export function linkWhatsApp(extra = ""): string {
  const texto = "Olá! Preciso de ajuda com o Balcora" + (extra !== "" ? ` ${extra}` : "");
  return `${PREFIXO_WHATSAPP}${WHATSAPP_SUPORTE}?text=${encodeURIComponent(texto)}`;
}

export function tituloDaJanela(nome: string | null | undefined): string {
  return nome ? `${nome} — Balcora` : "Balcora";
}

// Sets the page's and, inside the program, the window's title; a refusal of
// the window operation is of no consequence to the user.
export function aplicarTitulo(nome: string | null | undefined): void {
  const titulo = tituloDaJanela(nome);
  document.title = titulo;
  canal()?.setTitle(titulo).catch(() => {});
}
