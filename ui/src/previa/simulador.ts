// The browser preview's stand-in for the program: the commands answered from
// memory, with the store's rules and sentences, so that the screens can be
// opened and clicked through outside the program. Nothing is kept: a reload
// starts again from the seed.
import type { Perfil, Sessao } from "../shell/api";
import { aplicarPercentual, cpfValido, formatarDinheiro, formatarPercentual, juntarEspacos, validarNomeLoja } from "../shell/ajudantes";
import { melhorPreco } from "../telas/caixa/regras_caixa";
import { rotuloVariacao } from "../telas/produtos/regras_produtos";
import { acoesPadraoDoPerfil } from "../telas/configuracoes/regras_equipe";
import { categorias, diaDaqui, semente, type ProdutoSimulado } from "./semente";

const VERSAO = "0.1.0";
const CODIGO_RECUPERACAO = "246810";

export const FRASES = {
  sessao: "Entre com seu usuário e senha.",
  permissao: "Seu usuário não tem permissão para esta ação.",
  credencial: "Usuário ou senha incorretos.",
  soDono: "Só o dono pode fazer isso.",
  semBackup: "No modo demonstração não há backup (os dados não ficam gravados).",
  conta: "Na demonstração não há conta PM: os dados são fictícios.",
  restaurarNuvem: "Na demonstração não há dados reais para restaurar.",
  suporte: "Na demonstração não há suporte remoto: os dados são fictícios.",
  pedidoSuporte: "Este pedido de suporte não está mais disponível. Peça ao atendente para pedir de novo.",
  semAtendimento: "Não há atendimento de suporte em andamento.",
  atualizar: "Na demonstração não há atualização para instalar.",
  indisponivel: "Esta função ainda não está disponível nesta versão do Balcora.",
};

type Args = Record<string, any>;

const SUPORTE_LIVRE = {
  fase: "livre", id: null, atendente: null, controle: false, controlavel: false, segundos: 0, teclaEmergencia: false,
};
// Who may call: anyone, any session, or a session holding the action.
type Guarda = null | "sessao" | string;
type Operacao = [Guarda, (args: Args) => unknown];

export function criarSimulador(agora: () => Date = () => new Date(), instalacao = false) {
  const dados = semente(agora(), instalacao);
  let sessao: (Sessao & { login: string }) | null = null;

  const recusa = (frase: string) => { throw frase; };
  const todas = acoesPadraoDoPerfil("dono");
  const acessosDe = (u: { perfil: Perfil; permissoes?: string[] | null }) =>
    u.perfil === "dono" || !u.permissoes ? acoesPadraoDoPerfil(u.perfil)
      : todas.filter((a) => a === "acessar_gerencia" || u.permissoes!.includes(a));
  const perfis: Record<Perfil, { nome: string; plural: string; senha: number }> = {
    operador: { nome: "operador", plural: "operadores", senha: 4 }, fiscal: { nome: "fiscal", plural: "fiscais", senha: 4 },
    gerente: { nome: "gerente", plural: "gerentes", senha: 6 }, dono: { nome: "dono", plural: "donos", senha: 6 },
  };
  const semPoder = (perfil: Perfil) => recusa(`Seu perfil não pode cadastrar nem alterar usuários ${perfis[perfil].plural}.`);
  const conferirSenha = (perfil: Perfil, senha: unknown) => {
    const n = [...String(senha ?? "")].length;
    if (n < perfis[perfil].senha || n > 64)
      recusa(`A senha de ${perfis[perfil].nome} precisa ter de ${perfis[perfil].senha} a 64 caracteres.`);
  };
  const conferirNome = (nome: unknown) => {
    const t = String(nome ?? "").trim();
    if ([...t].length < 1 || [...t].length > 80 || /[\u0000-\u001f\u007f]/.test(t)) recusa("Informe o nome (até 80 letras).");
    return t;
  };
  const conferirAcessos = (lista: unknown) => {
    if (Array.isArray(lista) && lista.some((a) => !(sessao!.acessos ?? []).includes(a)))
      recusa("Você só pode dar acessos que o seu usuário também tem.");
  };
  const abrirSessao = (u: { login: string; nome: string; perfil: Perfil; permissoes?: string[] | null }): Sessao => {
    sessao = { login: u.login, nome: u.nome, perfil: u.perfil, acessos: acessosDe(u), vendedorId: null };
    const { login: _, ...publica } = sessao;
    return publica;
  };
  const conferir = (login: unknown, senha: unknown) => {
    const u = dados.usuarios.find((x) => x.login === String(login ?? "").trim().toLowerCase());
    if (!u || u.senha !== senha || u.ativo === false) recusa(FRASES.credencial);
    return u!;
  };
  const exigirDono = () => { if (sessao?.perfil !== "dono") recusa(FRASES.soDono); };
  const temDono = () => dados.usuarios.some((u) => u.perfil === "dono");
  const hoje = () => diaDaqui(agora(), 0);
  const nomesCategorias = [...categorias];
  const inicio = agora().toISOString();

  // The catalogue as the lists show it.
  const alerta = (p: ProdutoSimulado) => p.variacoes.filter((v) => v.saldo <= v.estoque_minimo).length;
  const produtoDaLista = (p: ProdutoSimulado) => ({
    id: p.id, descricao: p.descricao, categoria_id: p.categoria_id, categoria: nomesCategorias[p.categoria_id - 1],
    preco: p.preco, custo: p.custo, ativo: p.ativo, variacoes: p.variacoes.length,
    estoque: p.variacoes.reduce((t, v) => t + v.saldo, 0), em_alerta: alerta(p),
  });
  const porNome = <T extends { descricao: string }>(a: T, b: T) => a.descricao.localeCompare(b.descricao, "pt-BR");
  const movimentos = dados.produtos.flatMap((p) => p.variacoes.filter((v) => v.saldo > 0).map((v) => ({
    id: v.id, quando: inicio, produto_id: p.id, produto: p.descricao, tamanho: v.tamanho, cor: v.cor, tipo: "inicial",
    quantidade: v.saldo, motivo: "Estoque inicial no cadastro", usuario: "demonstracao",
  }))).map((m, i) => ({ ...m, id: i + 1 })).reverse();

  // Instalments with their late fee (2 %) and interest (per day, from the monthly rate).
  const diasEntre = (de: string, ate: string) => Math.round((Date.parse(ate) - Date.parse(de)) / 86_400_000);
  const parcela = (l: (typeof dados.parcelas)[number]) => {
    const atraso = Math.max(0, diasEntre(l.vencimento, hoje()));
    const multa = atraso > 0 ? Math.floor((l.valor * 200) / 10000) : 0;
    const juros = atraso > 0 ? Math.floor((l.valor * atraso * dados.crediario.juros_mora + 150000) / 300000) : 0;
    const { cliente_id: _, ...resto } = l;
    return { ...resto, dias_atraso: atraso, multa, juros, total: l.valor + multa + juros, desconto: 0, paga_em: null,
      forma: null };
  };
  const clienteDaLista = (c: (typeof dados.clientes)[number]) => {
    const delas = dados.parcelas.filter((l) => l.cliente_id === c.id);
    return { ...c, em_aberto: delas.reduce((t, l) => t + l.valor, 0),
      vencidas: delas.filter((l) => l.vencimento < hoje()).length };
  };
  // The till of this computer: its open shift and what went in and out of the drawer.
  let turno: { id: number; aberto_por: string; aberto_em: string; fundo: number } | null = null;
  let gaveta = { suprimentos: 0, sangrias: 0 };
  let turnos = 0;
  const itemDoCaixa = (p: ProdutoSimulado, v: ProdutoSimulado["variacoes"][number]) => ({
    variacao_id: v.id, produto_id: p.id, descricao: p.descricao,
    variacao: rotuloVariacao(v.tamanho, v.cor), codigo: v.codigo, preco: p.preco,
    saldo: v.saldo, fora: v.fora, atacado: null, pendencia_fiscal: null,
    promocoes: dados.promocoes.filter((x) => x.situacao === "em_vigor" && (x.alvo === `Produto: ${p.descricao}`
      || x.alvo === `Categoria: ${nomesCategorias[p.categoria_id - 1]}`)).map((x) => ({ nome: x.nome, regra: x.regra })),
  });
  const variacoes = () => dados.produtos.flatMap((p) => p.variacoes.map((v) => ({ p, v })));
  // The sales made here: what the till, the shift and the day panel read.
  const FORMAS = ["dinheiro", "pix", "debito", "credito", "crediario", "vale_troca", "cashback"];
  const TETO: Record<Perfil, number> = { operador: 1000, fiscal: 1000, gerente: 3000, dono: 10000 };
  const vendas: { chave: string; turno: number; venda: Record<string, any>; porForma: Map<string, number> }[] = [];
  const dinheiroDasVendas = (turnoId: number) => vendas.filter((v) => v.turno === turnoId)
    .reduce((t, v) => t + (v.porForma.get("dinheiro") ?? 0), 0);
  const somaPorForma = (lista: typeof vendas) => FORMAS.map((forma) => ({ forma,
    valor: lista.reduce((t, v) => t + (v.porForma.get(forma) ?? 0), 0) })).filter((x) => x.valor > 0);
  const doDia = () => vendas.filter((v) => v.venda.data === hoje() && !v.venda.cancelada);
  const dataHora = (d: Date) => `${String(d.getDate()).padStart(2, "0")}/${String(d.getMonth() + 1).padStart(2, "0")}/${d.getFullYear()} ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
  const gavetaFechada = () => recusa("O caixa está fechado. Abra o caixa para vender.");
  const semBusca = (texto: unknown) => String(texto ?? "").trim().toLocaleLowerCase("pt-BR");

  const operacoes: Record<string, Operacao> = {
    info_app: [null, () => ({ versao: VERSAO, demonstracao: true })],
    obter_loja: [null, () => dados.loja],
    configurar_nome_loja: [null, (a) => {
      const erro = validarNomeLoja(a.nome);
      if (erro) recusa(erro);
      if (dados.loja) recusa("A loja já tem nome. Para trocar, use Configurações.");
      dados.loja = { nome: juntarEspacos(a.nome), razao_social: null, cnpj: null, telefone: null, cep: null } as never;
      return dados.loja;
    }],
    alterar_nome_empresa: ["configurar_loja", (a) => {
      const erro = validarNomeLoja(a.nome);
      if (erro) recusa(erro);
      dados.loja = { ...dados.loja!, nome: juntarEspacos(a.nome) };
      return dados.loja;
    }],
    instalacao_precisa_dono: [null, () => !temDono()],
    instalacao_criar_dono: [null, (a) => {
      if (dados.usuarios.length > 0) recusa("A loja já tem usuários. Entre com o seu usuário.");
      const login = String(a.login ?? "").trim().toLowerCase();
      if (!/^[a-z0-9._]{1,40}$/.test(login)) recusa("Usuário: use de 1 a 40 letras ou números, sem espaços.");
      if (juntarEspacos(String(a.nome ?? "")) === "") recusa("Digite o nome do dono.");
      if ([...String(a.senha ?? "")].length < 6) recusa("A senha do dono precisa ter pelo menos 6 caracteres.");
      const u = { id: 1, login, nome: juntarEspacos(a.nome), perfil: "dono" as Perfil, senha: a.senha };
      dados.usuarios.push(u);
      return abrirSessao(u);
    }],
    gestao_entrar: [null, (a) => abrirSessao(conferir(a.login, a.senha))],
    gestao_sair: [null, () => { sessao = null; return null; }],
    gestao_situacao: [null, () => {
      if (!sessao) return null;
      const { login: _, ...publica } = sessao;
      return publica;
    }],
    // A session never ends by itself here, whatever the owner chooses.
    sessao_tempo: ["gerenciar_usuarios", () => dados.tempoSessao],
    sessao_definir_tempo: ["configurar_loja", (a) => {
      if (sessao?.perfil !== "dono") recusa("Só o dono muda o tempo de sessão.");
      dados.tempoSessao = a.minutos;
      return null;
    }],
    senha_recuperar_situacao: [null, () => (temDono()
      ? { disponivel: true, motivo: null, celular: "(19) *****-4321",
          donos: dados.usuarios.filter((u) => u.perfil === "dono").map((u) => ({ login: u.login, nome: u.nome })) }
      : { disponivel: false, motivo: "Na demonstração não há recuperação de senha.", celular: null, donos: [] })],
    senha_recuperar_pedir: [null, () => (temDono() ? "(19) *****-4321" : recusa("Na demonstração não há recuperação de senha."))],
    senha_recuperar_confirmar: [null, (a) => {
      if (!temDono()) recusa("Na demonstração não há recuperação de senha.");
      if (a.codigo !== CODIGO_RECUPERACAO) recusa("Código incorreto ou vencido. Confira ou peça um novo.");
      const dono = dados.usuarios.find((u) => u.perfil === "dono" && u.login === a.login);
      if (!dono) recusa("Escolha o usuário do dono na lista.");
      if ([...String(a.senha ?? "")].length < 6) recusa("A senha precisa ter pelo menos 6 caracteres.");
      dono!.senha = a.senha;
      sessao = null;
      return null;
    }],
    auditoria_conferir: ["acessar_gerencia", () => null],
    selo_situacao: ["acessar_gerencia", () => ({ violados: 0, refeito: false })],
    abrir_externo: [null, (a) => { window.open(a.url, "_blank", "noopener,noreferrer"); return null; }],
    politica_troca_obter: ["acessar_gerencia", () => dados.politicaTroca],
    politica_troca_salvar: ["configurar_loja", (a) => {
      const texto = String(a.texto ?? "").replace(/\r\n/g, "\n").replace(/[\u0000-\u0009\u000b-\u001f\u007f]/g, "").trim();
      if ([...texto].length > 300) recusa("A política de troca vai até 300 letras.");
      dados.politicaTroca = texto;
      return texto;
    }],
    cashback_regras_obter: ["acessar_gerencia", () => dados.cashback],
    usuarios_listar: ["gerenciar_usuarios", () => dados.usuarios.map((u) => ({
      id: u.id, login: u.login, nome: u.nome, perfil: u.perfil, ativo: u.ativo ?? true, bloqueado: false,
      acessos: acessosDe(u), personalizado: u.perfil !== "dono" && !!u.permissoes, vendedorId: u.vendedorId ?? null }))],
    usuarios_criar: ["gerenciar_usuarios", (a) => {
      const n = a.usuario ?? {};
      const perfil = n.perfil as Perfil;
      if (!(perfil in perfis)) recusa("Escolha o perfil do usuário.");
      if (sessao!.perfil !== "dono" && !(sessao!.perfil === "gerente" && (perfil === "operador" || perfil === "fiscal")))
        semPoder(perfil);
      conferirAcessos(n.permissoes);
      conferirSenha(perfil, n.senha);
      const login = String(n.login ?? "").trim().toLowerCase();
      if (!/^[a-z0-9._-]{2,40}$/.test(login))
        recusa("Login: de 2 a 40 letras minúsculas, números, ponto, hífen ou sublinhado (sem espaço).");
      const nome = conferirNome(n.nome);
      if (dados.usuarios.some((u) => u.login === login)) recusa("Os dados gravados estão inválidos: já existe um usuário com este login");
      const id = Math.max(0, ...dados.usuarios.map((u) => u.id)) + 1;
      dados.usuarios.push({ id, login, nome, perfil, senha: n.senha, ativo: true,
        permissoes: Array.isArray(n.permissoes) && n.permissoes.length ? n.permissoes : null,
        vendedorId: n.vendedor_id ?? null });
      return id;
    }],
    usuarios_alterar: ["gerenciar_usuarios", (a) => {
      const u = dados.usuarios.find((x) => x.id === a.id);
      if (!u) recusa("Usuário não encontrado.");
      const alt = a.alteracao ?? {};
      if (sessao!.perfil !== "dono") {
        if (sessao!.perfil !== "gerente" || u!.perfil === "gerente" || u!.perfil === "dono") semPoder(u!.perfil);
        if (alt.perfil === "gerente" || alt.perfil === "dono") semPoder(alt.perfil);
      }
      if (u!.login === sessao!.login && (alt.perfil !== u!.perfil || !alt.ativo))
        recusa("Você não pode mudar o seu próprio perfil nem se desativar. Peça a outro gerente ou ao dono.");
      const nome = conferirNome(alt.nome);
      conferirAcessos(alt.permissoes);
      Object.assign(u!, { nome, perfil: alt.perfil, ativo: !!alt.ativo, vendedorId: alt.vendedor_id ?? null,
        permissoes: Array.isArray(alt.permissoes) && alt.permissoes.length ? alt.permissoes : null });
      return null;
    }],
    usuarios_redefinir_senha: ["gerenciar_usuarios", (a) => {
      const u = dados.usuarios.find((x) => x.id === a.id);
      if (!u) recusa("Usuário não encontrado.");
      const pode = u!.login === sessao!.login || sessao!.perfil === "dono"
        || (sessao!.perfil === "gerente" && (u!.perfil === "operador" || u!.perfil === "fiscal"));
      if (!pode) semPoder(u!.perfil);
      conferirSenha(u!.perfil, a.senha);
      u!.senha = a.senha;
      return null;
    }],
    categorias_listar: ["acessar_gerencia", () => nomesCategorias.map((nome, i) => ({ id: i + 1, nome,
      de_fabrica: i < categorias.length }))],
    categoria_criar: ["criar_categoria", (a) => {
      const normal = juntarEspacos(String(a.nome ?? ""));
      if (normal === "") recusa("Digite o nome da categoria.");
      if (![...normal].every((c) => c === " " || c === "-" || c === "&" || c === "/" || /[\p{L}\p{N}]/u.test(c)))
        recusa("Use só letras, números, espaço e os sinais - & / no nome da categoria.");
      // Each word capitalised, except a short word all in capitals (TV, PET).
      const nome = normal.split(" ").map((w) => {
        const letras = [...w].filter((c) => /\p{L}/u.test(c));
        const sigla = [...w].length <= 4 && letras.length >= 2 && letras.every((c) => c === c.toLocaleUpperCase("pt-BR"));
        return sigla ? w : w.charAt(0).toLocaleUpperCase("pt-BR") + w.slice(1).toLocaleLowerCase("pt-BR");
      }).join(" ");
      if ([...nome].length > 40) recusa("O nome da categoria pode ter no máximo 40 caracteres.");
      if (nomesCategorias.some((c) => c.toLocaleLowerCase("pt-BR") === nome.toLocaleLowerCase("pt-BR")))
        recusa(`Já existe a categoria "${nome}".`);
      nomesCategorias.push(nome);
      return { id: nomesCategorias.length, nome, de_fabrica: false };
    }],
    produtos_listar: ["acessar_gerencia", (a) => {
      const busca = semBusca(a.busca);
      return dados.produtos.filter((p) => busca === "" || p.descricao.toLocaleLowerCase("pt-BR").includes(busca)
        || p.variacoes.some((v) => v.codigo === busca)).sort(porNome).map(produtoDaLista);
    }],
    produto_obter: ["acessar_gerencia", (a) => dados.produtos.find((p) => p.id === a.id) ?? null],
    produto_foto: ["vender", () => null],
    estoque_historico: ["acessar_gerencia", (a) => movimentos.filter((m) => a.produtoId == null || m.produto_id === a.produtoId)],
    vendedores_listar: ["gerenciar_vendedores", () => dados.vendedores],
    clientes_listar: ["vender", (a) => {
      const busca = semBusca(a.busca);
      return dados.clientes.filter((c) => busca === "" || c.nome.toLocaleLowerCase("pt-BR").includes(busca)
        || c.cpf.includes(busca)).map(clienteDaLista);
    }],
    cliente_obter: ["vender", (a) => {
      const c = dados.clientes.find((x) => x.id === a.id);
      if (!c) return null;
      return { ...clienteDaLista(c), hoje: hoje(), pagas: [],
        abertas: dados.parcelas.filter((l) => l.cliente_id === c.id).map(parcela) };
    }],
    cliente_salvar: ["vender", (a) => {
      const d = a.dados ?? {};
      const nome = juntarEspacos(String(d.nome ?? ""));
      if ([...nome].length < 2 || [...nome].length > 80) recusa("Informe o nome do cliente (de 2 a 80 letras).");
      const doc = String(d.cpf ?? "").replace(/[ .\-/]/g, "").toUpperCase();
      if (doc.length === 14) recusa("No crediário o cliente precisa ser pessoa física (CPF).");
      if (doc.length !== 11) recusa("CPF do cliente: Digite um CPF (11 números) ou CNPJ (14 caracteres).");
      if (!cpfValido(doc)) recusa("CPF do cliente: CPF inválido: confira os números digitados.");
      const telefone = String(d.telefone ?? "").replace(/\D/g, "");
      if (telefone !== "" && telefone.length !== 10 && telefone.length !== 11)
        recusa("Telefone inválido: use DDD + número (10 ou 11 números).");
      const endereco = juntarEspacos(String(d.endereco ?? ""));
      if ([...endereco].length > 120) recusa("O endereço pode ter no máximo 120 letras.");
      if (!Number.isInteger(d.limite) || d.limite < 0 || d.limite > 10_000_000)
        recusa("Limite de crédito inválido (de R$ 0,00 a R$ 100.000,00).");
      const nascimento = String(d.nascimento ?? "").trim();
      if (nascimento !== "" && (!/^\d{4}-\d{2}-\d{2}$/.test(nascimento) || Number.isNaN(Date.parse(nascimento))))
        recusa("Data de nascimento inválida.");
      const credito = (sessao!.acessos ?? []).includes("gerenciar_crediario");
      const atual = a.id == null ? null : dados.clientes.find((c) => c.id === a.id);
      if (a.id == null) {
        if (!credito && d.limite !== 0) recusa("Só o gerente ou o dono definem o limite de crédito.");
        if (dados.clientes.some((c) => c.cpf === doc)) recusa("Já existe um cliente com este CPF. Procure pelo nome ou CPF.");
      } else {
        if (!atual) recusa("Cliente não encontrado. Atualize a tela.");
        if (atual!.cpf !== doc) recusa("O CPF do cliente não muda. Se foi digitado errado, cadastre outro cliente.");
        if (!credito && atual!.limite !== d.limite) recusa("Só o gerente ou o dono mudam o limite de crédito.");
        if (!credito && atual!.ativo !== !!d.ativo) recusa("Só o gerente ou o dono bloqueiam ou reativam um cliente.");
      }
      const novo = { id: atual?.id ?? Math.max(0, ...dados.clientes.map((c) => c.id)) + 1, nome, cpf: doc, telefone,
        endereco, limite: d.limite, ativo: d.ativo ?? true, removido: false, nascimento: nascimento || null };
      if (atual) Object.assign(atual, novo);
      else dados.clientes.push(novo);
      return clienteDaLista(atual ?? novo);
    }],
    crediario_regras_obter: ["vender", () => ({ ...dados.crediario, pode_alterar: (sessao?.acessos ?? []).includes("gerenciar_crediario"),
      texto: `Em atraso: multa de 2% sobre a parcela e juros de mora de ${dados.crediario.juros_mora / 100}% ao mês, proporcionais aos dias.` })],
    aniversariantes: ["vender", (a) => dados.clientes
      .filter((c) => c.nascimento && Number(c.nascimento.slice(5, 7)) === a.mes)
      .map((c) => ({ id: c.id, nome: c.nome, telefone: c.telefone, dia: Number(c.nascimento!.slice(8, 10)), saldo_cashback: 0 }))],
    cashback_regras_salvar: ["configurar_loja", (a) => {
      const r = a.regras ?? {};
      if (!Number.isInteger(r.percentual) || r.percentual < 0 || r.percentual > 2000) recusa("O cashback vai de 0% a 20%.");
      if (!Number.isInteger(r.validade_dias) || r.validade_dias < 7 || r.validade_dias > 365)
        recusa("A validade do cashback vai de 7 a 365 dias.");
      dados.cashback = { percentual: r.percentual, validade_dias: r.validade_dias };
      return null;
    }],
    caixa_abrir: ["vender", (a) => {
      if (turno) recusa("O caixa já está aberto neste computador.");
      if (!Number.isInteger(a.fundo) || a.fundo < 0) recusa("O fundo de troco não pode ser negativo.");
      turno = { id: ++turnos, aberto_por: sessao!.login, aberto_em: agora().toISOString(), fundo: a.fundo };
      gaveta = { suprimentos: 0, sangrias: 0 };
      return turno;
    }],
    caixa_movimentar: ["vender", (a) => {
      if (!turno) gavetaFechada();
      const m = a.movimento ?? {};
      if (!Number.isInteger(m.valor) || m.valor <= 0) recusa("O valor precisa ser maior que zero.");
      if (m.tipo === "sangria") {
        if (m.valor > turno!.fundo + dinheiroDasVendas(turno!.id) + gaveta.suprimentos - gaveta.sangrias)
          recusa("O valor é maior do que o disponível na gaveta. Confira o que foi digitado ou chame o gerente.");
        gaveta.sangrias += m.valor;
      } else gaveta.suprimentos += m.valor;
      return null;
    }],
    caixa_fechar: ["vender", (a) => {
      if (!turno) recusa("O caixa já está fechado.");
      if (!Number.isInteger(a.contado) || a.contado < 0) recusa("O fundo de troco não pode ser negativo.");
      const doTurno = vendas.filter((v) => v.turno === turno!.id && !v.venda.cancelada);
      const emDinheiro = dinheiroDasVendas(turno!.id);
      const esperado = turno!.fundo + emDinheiro + gaveta.suprimentos - gaveta.sangrias;
      const resumo = { turno_id: turno!.id,
        dinheiro: { fundo: turno!.fundo, vendas: emDinheiro, suprimentos: gaveta.suprimentos, sangrias: gaveta.sangrias,
          devolucoes: 0, recebimentos: 0 },
        esperado, contado: a.contado, diferenca: a.contado - esperado, por_forma: somaPorForma(doTurno),
        vendas: doTurno.length, canceladas: 0, total_vendido: doTurno.reduce((t, v) => t + v.venda.resumo.total, 0),
        crediario_recebido: 0, aviso_impressao: null };
      turno = null;
      return resumo;
    }],
    caixa_ler: ["vender", (a) => {
      const codigo = String(a.codigo ?? "").trim();
      const achado = variacoes().find(({ v }) => v.codigo === codigo);
      return achado ? itemDoCaixa(achado.p, achado.v) : null;
    }],
    caixa_itens_produto: ["vender", (a) => {
      const p = dados.produtos.find((x) => x.id === a.produtoId);
      return p ? p.variacoes.map((v) => itemDoCaixa(p, v)) : [];
    }],
    caixa_item_variacao: ["vender", (a) => {
      const achado = variacoes().find(({ v }) => v.id === a.variacaoId);
      return achado ? itemDoCaixa(achado.p, achado.v) : null;
    }],
    caixa_situacao: ["vender", () => ({ computador: "ESTACAO-DEMO", turno, vendedores: dados.vendedores,
      limite_desconto: TETO[sessao!.perfil], impressora_configurada: true })],
    // Plain payments only: credit, vouchers and cashback are not simulated.
    caixa_vender: ["vender", (a) => {
      const p = a.pedido ?? {};
      if (!turno) gavetaFechada();
      const repetida = vendas.find((v) => v.chave === p.chave);
      if (repetida) return { venda: { ...repetida.venda, repetida: true }, aviso_impressao: null, nfce: null, aviso_fiscal: null };
      const itens: { variacao_id: number; quantidade: number }[] = p.itens ?? [];
      if (itens.length === 0) recusa("A venda não tem itens.");
      const pagamentos: { forma: string; valor: number }[] = p.pagamentos ?? [];
      if (p.vale_troca || (p.avulsos ?? []).length || pagamentos.some((x) => !FORMAS.slice(0, 4).includes(x.forma)))
        recusa(FRASES.indisponivel);
      const linhas = itens.map((i) => {
        const achado = variacoes().find(({ v }) => v.id === i.variacao_id);
        if (!achado) recusa("Produto não encontrado.");
        const { p: produto, v } = achado!;
        const preco = melhorPreco(produto.preco, i.quantidade, itemDoCaixa(produto, v).promocoes, null);
        return { produto, v, quantidade: i.quantidade, preco,
          total: preco.unitario * i.quantidade - preco.desconto };
      });
      const subtotal = linhas.reduce((t, l) => t + l.produto.preco * l.quantidade, 0);
      const valor = linhas.reduce((t, l) => t + l.total, 0);
      const d = p.desconto ?? { tipo: "nenhum" };
      const desconto = d.tipo === "percentual" ? aplicarPercentual(valor, d.valor) : d.tipo === "valor" ? d.valor : 0;
      const percentual = valor > 0 ? Math.round((desconto * 10000) / valor) : 0;
      let autorizou: string | null = null;
      if (percentual > TETO[sessao!.perfil]) {
        const aviso = `Desconto de ${formatarPercentual(percentual)} passa do limite de ${TETO[sessao!.perfil] / 100}% do seu perfil. Peça a senha do gerente ou do dono.`;
        if (!a.autorizacao) recusa(aviso);
        const quem = conferir(a.autorizacao.login, a.autorizacao.senha);
        if (TETO[quem.perfil] < percentual) recusa("Só o gerente ou o dono autorizam desconto acima do limite ou o uso do cashback.");
        autorizou = quem.login;
      }
      const total = valor - desconto;
      const pago = pagamentos.reduce((t, x) => t + x.valor, 0);
      const semTroco = pagamentos.filter((x) => x.forma !== "dinheiro").reduce((t, x) => t + x.valor, 0);
      if (semTroco > total)
        recusa(`Pix e cartão não podem passar do total da venda (${formatarDinheiro(total)}). Só dinheiro tem troco.`);
      if (pago < total) recusa(`Ainda falta receber ${formatarDinheiro(total - pago)}.`);
      const numero = vendas.length + 1;
      const quando = agora();
      const vendedor = dados.vendedores.find((x) => x.id === p.vendedor_id);
      const cliente = dados.clientes.find((x) => x.id === p.cliente_id);
      for (const l of linhas) {
        l.v.saldo -= l.quantidade;
        movimentos.unshift({ id: movimentos.length + 1, quando: quando.toISOString(), produto_id: l.produto.id,
          produto: l.produto.descricao, tamanho: l.v.tamanho, cor: l.v.cor, tipo: "venda", quantidade: -l.quantidade,
          motivo: `Venda nº ${numero}`, usuario: sessao!.login });
      }
      const porForma = new Map<string, number>();
      for (const x of pagamentos) porForma.set(x.forma, (porForma.get(x.forma) ?? 0) + x.valor);
      porForma.set("dinheiro", (porForma.get("dinheiro") ?? 0) - (pago - total));
      const venda = {
        numero, criada_em: quando.toISOString(), data_hora: dataHora(quando), data: hoje(), operador: sessao!.nome,
        cliente: cliente?.nome ?? null, parcelas: [], juros_mora: 0, vale_troca: null, vendedor: vendedor?.nome ?? null,
        itens: linhas.map((l) => ({ variacao_id: l.v.id, descricao: l.produto.descricao,
          variacao: rotuloVariacao(l.v.tamanho, l.v.cor), codigo: l.v.codigo, quantidade: l.quantidade,
          preco_unitario: l.preco.unitario, total: l.total, garantia_meses: l.produto.garantia_meses,
          preco_cheio: l.preco.motivo ? l.produto.preco : null, promocao: l.preco.motivo })),
        pagamentos,
        resumo: { subtotal, promocao: subtotal - valor, desconto, total, pago, troco: pago - total,
          pecas: linhas.reduce((t, l) => t + l.quantidade, 0) },
        desconto_autorizado_por: autorizou, comissao: vendedor ? Math.floor((total * vendedor.comissao) / 10000) : 0,
        cancelada: false, repetida: false, cashback_ganho: 0, cashback_vence: null,
      };
      vendas.push({ chave: p.chave, turno: turno!.id, venda, porForma });
      return { venda, aviso_impressao: null, nfce: null, aviso_fiscal: null };
    }],
    caixa_vendas: ["vender", () => [...doDia()].reverse().map(({ venda: v, porForma }) => ({
      numero: v.numero, criada_em: v.criada_em, operador: v.operador, vendedor: v.vendedor, total: v.resumo.total,
      pecas: v.resumo.pecas, formas: FORMAS.filter((f) => porForma.has(f)).join(", "), cancelada: v.cancelada }))],
    caixa_reimprimir: ["vender", (a) => (vendas.some((v) => v.venda.numero === a.numero) ? null
      : recusa(`Venda nº ${a.numero} não encontrada.`))],
    venda_imprimir_presente: ["vender", (a) => (vendas.some((v) => v.venda.numero === a.numero) ? null
      : recusa(`Venda nº ${a.numero} não encontrada.`))],
    condicional_imprimir: ["vender", (a) => (dados.condicionais.some((c) => c.id === a.id) ? null
      : recusa(`Condicional nº ${a.id} não encontrado.`))],
    orcamento_imprimir: ["vender", (a) => recusa(`Orçamento nº ${a.id} não encontrado.`)],
    orcamento_obter: ["vender", () => null],
    // The seeded loan in full: three pieces the first customer took to try on.
    condicional_obter: ["vender", (a) => {
      const c = dados.condicionais.find((x) => x.id === a.id);
      if (!c) return null;
      const itens = [17, 13, 14].map((id) => variacoes().find(({ v }) => v.id === id)!).map(({ p, v }) => ({
        variacao_id: v.id, descricao: p.descricao, variacao: rotuloVariacao(v.tamanho, v.cor), codigo: v.codigo,
        quantidade: 1, devolvida: 0, preco_unitario: p.preco }));
      const cliente = dados.clientes[0];
      return { id: c.id, cliente_id: cliente.id, cliente: c.cliente, telefone: cliente.telefone, vendedor: null,
        usuario: "Helena Arvoredo", saiu_em: `${c.saiu_em} 10:00`, prazo: c.prazo, observacao: "Vai provar com a filha",
        situacao: c.situacao, venda_id: null, itens, valor_com_cliente: c.valor };
    }],
    vale_consultar: ["vender", () => null],
    caixa_venda: ["vender", (a) => vendas.find((v) => v.venda.numero === a.numero)?.venda ?? null],
    promocoes_listar: ["vender", () => dados.promocoes],
    condicionais_listar: ["vender", () => dados.condicionais],
    orcamentos_listar: ["vender", () => []],
    contas_listar: ["contas_pagar", () => dados.contas],
    contas_resumo: ["contas_pagar", () => {
      const abertas = dados.contas.filter((c) => c.situacao !== "paga" && c.situacao !== "cancelada");
      const vencidas = abertas.filter((c) => c.vencimento < hoje());
      const deHoje = abertas.filter((c) => c.vencimento === hoje());
      const soma = (l: typeof abertas) => l.reduce((t, c) => t + c.valor, 0);
      return { vencidas: vencidas.length, valor_vencidas: soma(vencidas), vence_hoje: deHoje.length,
        valor_hoje: soma(deHoje),
        proximos_7_dias: abertas.filter((c) => c.vencimento > hoje() && c.vencimento <= diaDaqui(agora(), 7)).length };
    }],
    painel_dia: ["ver_relatorios", () => {
      const atrasadas = dados.parcelas.map(parcela).filter((l) => l.dias_atraso > 0);
      const dia = doDia();
      const faturamento = dia.reduce((t, v) => t + v.venda.resumo.total, 0);
      const porProduto = new Map<string, { descricao: string; pecas: number; receita: number }>();
      for (const { venda: v } of dia) {
        for (const i of v.itens) {
          const atual = porProduto.get(i.descricao) ?? { descricao: i.descricao, pecas: 0, receita: 0 };
          atual.pecas += i.quantidade;
          // The sale's discount is shared among its lines by their totals.
          atual.receita += i.total - Math.round((v.resumo.desconto * i.total) / Math.max(1, v.resumo.subtotal - v.resumo.promocao));
          porProduto.set(i.descricao, atual);
        }
      }
      return { hoje: hoje(), vendas: dia.length, faturamento, pecas: dia.reduce((t, v) => t + v.venda.resumo.pecas, 0),
        ticket_medio: dia.length ? Math.floor(faturamento / dia.length) : 0, ontem_ate_agora: 0, por_forma: somaPorForma(dia),
        mais_vendidos: [...porProduto.values()].sort((x, y) => y.pecas - x.pecas || y.receita - x.receita),
        crediario_vencido: atrasadas.reduce((t, l) => t + l.total, 0),
        clientes_em_atraso: new Set(dados.parcelas.filter((l) => l.vencimento < hoje()).map((l) => l.cliente_id)).size,
        estoque_em_alerta: dados.produtos.reduce((t, p) => t + alerta(p), 0), caixa_aberto: turno !== null };
    }],
    promocao_criar: ["cadastrar_produtos", (a) => {
      const p = a.promocao ?? {};
      const nome = juntarEspacos(String(p.nome ?? ""));
      if ([...nome].length < 2 || [...nome].length > 40) recusa("Dê um nome à promoção (2 a 40 letras).");
      const r = p.regra ?? {};
      if (r.tipo === "leve_pague") {
        if (!(r.leve >= 2 && r.leve <= 20 && r.pague >= 1 && r.pague < r.leve))
          recusa("No \"leve e pague\", leve de 2 a 20 peças e pague menos do que leva (pelo menos 1).");
      } else if (!(r.percentual >= 100 && r.percentual <= 9000)) recusa("O desconto da promoção vai de 1% a 90%.");
      const dia = /^\d{4}-\d{2}-\d{2}$/;
      if (!dia.test(p.inicio ?? "") || !dia.test(p.fim ?? "")) recusa("Datas da promoção inválidas.");
      if (p.fim < p.inicio) recusa("O fim da promoção não pode ser antes do início.");
      if (diasEntre(p.inicio, p.fim) >= 366) recusa("A promoção pode durar no máximo um ano.");
      if (p.inicio < hoje()) recusa("A promoção começa hoje ou depois: o que já foi vendido não muda de preço.");
      const produto = dados.produtos.find((x) => x.id === p.produto_id);
      const categoria = nomesCategorias[(p.categoria_id ?? 0) - 1];
      if (!produto && !categoria) recusa("Escolha o produto ou a categoria da promoção.");
      const id = Math.max(0, ...dados.promocoes.map((x) => x.id)) + 1;
      dados.promocoes.unshift({ id, nome, regra: r, alvo: produto ? `Produto: ${produto.descricao}` : `Categoria: ${categoria}`,
        inicio: p.inicio, fim: p.fim, situacao: p.inicio > hoje() ? "agendada" : p.fim < hoje() ? "encerrada" : "em_vigor",
        criada_por: sessao!.login });
      return id;
    }],
    promocao_encerrar: ["cadastrar_produtos", (a) => {
      const p = dados.promocoes.find((x) => x.id === a.id && x.situacao !== "encerrada");
      if (!p) recusa("Promoção não encontrada ou já encerrada.");
      p!.situacao = "encerrada";
      return null;
    }],
    cashback_saldo: ["vender", () => ({ saldo: 0, proximo_vencimento: null })],
    // No sale is ever made here: the reports show the stock and nothing sold.
    relatorio: ["ver_relatorios", () => {
      const linhas = dados.produtos.flatMap((p) => p.variacoes.map((v) => ({ p, v })));
      const parados = dados.produtos.map((p) => {
        const saldo = p.variacoes.reduce((t, v) => t + v.saldo, 0);
        return { produto_id: p.id, descricao: p.descricao, categoria: nomesCategorias[p.categoria_id - 1], saldo,
          valor_custo: saldo * p.custo, ultima_venda: null };
      }).filter((x) => x.saldo > 0).sort((a, b) => b.valor_custo - a.valor_custo);
      return {
        vendas: { vendas: 0, canceladas: 0, faturamento: 0, descontos: 0, pecas: 0, ticket_medio: 0, devolvido: 0,
          receita_com_custo: 0, custo: 0, por_dia: [], por_hora: [], por_forma: [] },
        produtos: [], categorias: [], tamanhos: [],
        crediario: { a_vencer: 0, vencido_ate_30: 0, vencido_31_a_60: 0, vencido_mais_60: 0, clientes_em_atraso: 0,
          recebido: 0, encargos: 0 },
        estoque: { pecas: linhas.reduce((t, l) => t + l.v.saldo, 0),
          valor_custo: linhas.reduce((t, l) => t + l.v.saldo * l.p.custo, 0),
          valor_venda: linhas.reduce((t, l) => t + l.v.saldo * l.p.preco, 0),
          abaixo_minimo: linhas.filter((l) => l.v.saldo > 0 && l.v.saldo <= l.v.estoque_minimo).length,
          zerados: linhas.filter((l) => l.v.saldo === 0).length },
        parados,
      };
    }],
    comissoes: ["gerenciar_vendedores", () => []],
    fluxo_caixa: ["ver_relatorios", () => ({ vendas_recebidas: 0, crediario_recebido: 0, contas_pagas: 0, saldo: 0,
      a_receber_30: 0, a_pagar_30: 0 })],
    fiscal_tela: ["configurar_loja", () => ({ emitente: null, csc_cadastrado: false, csc_nao_abre: false, nfce_ativa: false,
      perfis: [],
      produtos: [...dados.produtos].sort(porNome).map((p) => ({ id: p.id, descricao: p.descricao,
        categoria_id: p.categoria_id, categoria: nomesCategorias[p.categoria_id - 1], ncm: null, cest: null, origem: 0,
        perfil_id: null })),
      pendencias: dados.produtos.length, documentos: [], serie_deste_caixa: 1, computador: "ESTACAO-DEMO", pix: null })],
    impressora_obter: ["configurar_loja", () => ({ config: dados.impressora, impressoras: [], demonstracao: true })],
    impressora_testar: ["configurar_loja", () => null],
    atualizacao_situacao: [null, () => ({ versaoAtual: VERSAO, disponivel: null, instalando: false })],
    atualizacao_procurar: ["acessar_gerencia", () => ({ versaoAtual: VERSAO, disponivel: null, instalando: false })],
    atualizacao_instalar: ["configurar_loja", () => recusa(FRASES.atualizar)],
    backup_situacao: ["configurar_loja", () => dados.backup],
    // The store keeps nothing in demonstration mode: the settings are refused like a backup.
    backup_configurar: ["configurar_loja", () => recusa(FRASES.semBackup)],
    backup_fazer_agora: ["configurar_loja", () => recusa(FRASES.semBackup)],
    backup_chave_recuperacao: ["configurar_loja", (a) => {
      exigirDono();
      recusa(FRASES.semBackup);
      return a;
    }],
    backup_restaurar: ["configurar_loja", (a) => {
      exigirDono();
      recusa(FRASES.semBackup);
      return a;
    }],
    backup_nuvem_ativar: ["configurar_loja", () => recusa(FRASES.conta)],
    backup_nuvem_desativar: ["configurar_loja", () => recusa(FRASES.conta)],
    backup_nuvem_pedir_codigo: [null, () => recusa(FRASES.restaurarNuvem)],
    backup_nuvem_confirmar: [null, () => recusa(FRASES.restaurarNuvem)],
    backup_nuvem_restaurar: [null, () => recusa(FRASES.restaurarNuvem)],
    // Remote support is not offered here: the situation stays free, no
    // request is ever known, and what the sharing sends is taken and dropped.
    suporte_pendente: [null, () => ({ disponivel: false, motivo: FRASES.suporte, pedido: null, aviso: null })],
    suporte_historico: ["acessar_gerencia", () => recusa(FRASES.suporte)],
    suporte_situacao: [null, () => SUPORTE_LIVRE],
    suporte_aceitar: [null, () => recusa(FRASES.pedidoSuporte)],
    suporte_recusar: [null, () => recusa(FRASES.pedidoSuporte)],
    suporte_captura: [null, (a) => ({ controlavel: a.captura?.superficie === "monitor" })],
    suporte_oferta: [null, () => null],
    suporte_estado: [null, () => ({ status: "encerrado", resposta: null })],
    suporte_controle: [null, (a) => (a.concedido ? recusa(FRASES.semAtendimento) : SUPORTE_LIVRE)],
    suporte_retirar_controle: [null, () => SUPORTE_LIVRE],
    suporte_encerrar: [null, () => SUPORTE_LIVRE],
    suporte_entrada: [null, () => null],
    suporte_atencao: [null, () => null],
  };

  return async function simular(comando: string, args: Args = {}): Promise<unknown> {
    const op = operacoes[comando];
    if (!op) throw FRASES.indisponivel;
    const [guarda, corpo] = op;
    if (guarda !== null) {
      if (!sessao) throw FRASES.sessao;
      if (guarda !== "sessao" && !(sessao.acessos ?? []).includes(guarda)) throw FRASES.permissao;
    }
    return corpo(args);
  };
}
