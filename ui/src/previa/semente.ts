// The fictitious store the browser preview starts with. No value here is
// anyone's real data; the users' logins and passwords are the demonstration
// ones that the login hint shows.
import type { Perfil, RegraPromocao } from "../shell/api";
import type { SituacaoBackup } from "../telas/configuracoes/regras_backup";

export interface UsuarioSimulado {
  id: number;
  login: string;
  nome: string;
  perfil: Perfil;
  senha: string;
  ativo?: boolean;
  // The actions chosen for this user, or null for the profile's own.
  permissoes?: string[] | null;
  vendedorId?: number | null;
}

const horasAtras = (agora: Date, h: number) => new Date(agora.getTime() - h * 3_600_000).toISOString();
const dois = (n: number) => String(n).padStart(2, "0");
// The local calendar day `dias` days from `agora`, year-month-day.
export const diaDaqui = (agora: Date, dias: number) => {
  const d = new Date(agora.getFullYear(), agora.getMonth(), agora.getDate() + dias);
  return `${d.getFullYear()}-${dois(d.getMonth() + 1)}-${dois(d.getDate())}`;
};

export const categorias = ["Moda masculina", "Moda feminina", "Bonés", "Relógios", "Bolsas", "Meias",
  "Acessórios de celular", "Mochilas", "Bolas", "Canecas", "Óculos", "Eletrônicos"];

// Description, category, price, cost, warranty months and the grid: size,
// colour, code and opening stock (minimum 2 everywhere).
type Grade = [string, string, string, number][];
const produtos: [string, number, number, number, number | null, Grade][] = [
  ["Camiseta básica algodão", 1, 4990, 2240, null, [
    ["P", "Preta", "2000000000015", 6], ["P", "Branca", "2000000000022", 4], ["P", "Mescla", "2000000000039", 3],
    ["M", "Preta", "2000000000046", 1], ["M", "Branca", "2000000000053", 5], ["M", "Mescla", "2000000000060", 2],
    ["G", "Preta", "2000000000077", 0], ["G", "Branca", "2000000000084", 2], ["G", "Mescla", "2000000000091", 4],
    ["GG", "Preta", "2000000000107", 3], ["GG", "Branca", "2000000000114", 2], ["GG", "Mescla", "2000000000121", 0]]],
  ["Calça jeans feminina", 2, 13990, 6200, null, [
    ["36", "Azul médio", "2000000000138", 3], ["38", "Azul médio", "2000000000145", 4],
    ["40", "Azul médio", "2000000000152", 1], ["42", "Azul médio", "2000000000169", 2]]],
  ["Boné aba curva", 3, 5990, 2400, null, [["", "Preto", "2000000000176", 7], ["", "Branco", "2000000000183", 2]]],
  ["Relógio digital esportivo", 4, 12990, 5800, 12, [["", "", "7891000100110", 4]]],
  ["Bolsa transversal couro sintético", 5, 11990, 4900, null, [
    ["", "Caramelo", "2000000000190", 3], ["", "Preta", "2000000000206", 5]]],
  ["Meia cano médio (kit 3 pares)", 6, 3990, 1500, null, [["39-43", "Sortida", "2000000000213", 18]]],
  ["Capinha iPhone 15 transparente", 7, 3490, 900, 3, [["", "", "7891000100127", 2]]],
  ["Mochila escolar 20 L", 8, 14990, 6800, 6, [["", "Azul-marinho", "2000000000220", 4], ["", "Preta", "2000000000237", 6]]],
  ["Bola de futebol campo nº 5", 9, 9990, 4100, null, [["", "", "7891000100134", 5]]],
  ["Caneca porcelana 350 ml", 10, 2990, 1100, null, [["", "", "7891000100141", 12]]],
  ["Óculos de sol UV400 aviador", 11, 7990, 2700, 3, [["", "", "7891000100158", 6]]],
  ["Fone Bluetooth TWS", 12, 8990, 4200, 3, [["", "Branco", "2000000000244", 3], ["", "Preto", "2000000000251", 1]]],
];

export interface VariacaoSimulada {
  id: number; tamanho: string; cor: string; codigo: string; estoque_minimo: number; saldo: number; ativa: boolean;
  fora: number;
}
export interface ProdutoSimulado {
  id: number; descricao: string; categoria_id: number; preco: number; custo: number; garantia_meses: number | null;
  ativo: boolean; atacado: null; variacoes: VariacaoSimulada[];
}

function catalogo(): ProdutoSimulado[] {
  let variacao = 0;
  return produtos.map(([descricao, categoria_id, preco, custo, garantia_meses, grade], i) => ({
    id: i + 1, descricao, categoria_id, preco, custo, garantia_meses, ativo: true, atacado: null,
    variacoes: grade.map(([tamanho, cor, codigo, saldo]) => ({
      id: ++variacao, tamanho, cor, codigo, estoque_minimo: 2, saldo, ativa: true, fora: 0 })),
  }));
}

export function semente(agora: Date, instalacao: boolean) {
  return {
    loja: instalacao ? null : {
      nome: "Arvoredo Variedades",
      razao_social: "Arvoredo Variedades Comércio Ltda (fictícia)",
      cnpj: "00.000.000/0001-91",
      telefone: "(19) 3232-4545",
      cep: "13010-100",
    },
    usuarios: (instalacao ? [] : [
      { id: 1, login: "bruno", nome: "Bruno Carvalho", perfil: "operador", senha: "1111" },
      { id: 2, login: "carla", nome: "Carla Mendes", perfil: "fiscal", senha: "2222" },
      { id: 3, login: "diego", nome: "Diego Ramos", perfil: "gerente", senha: "3333" },
      { id: 4, login: "helena", nome: "Helena Arvoredo", perfil: "dono", senha: "444444" },
    ]) as UsuarioSimulado[],
    produtos: catalogo(),
    vendedores: [
      { id: 1, codigo: 1, nome: "Marina Souza", comissao: 500, ativo: true },
      { id: 2, codigo: 2, nome: "Rafael Lima", comissao: 400, ativo: true },
      { id: 3, codigo: 3, nome: "Juliana Alves", comissao: 500, ativo: true },
    ],
    clientes: [
      { id: 1, nome: "Beatriz Moreira", cpf: "27418593619", telefone: "19991234567", endereco: "", limite: 80000,
        ativo: true, removido: false,
        nascimento: `1990-${dois(agora.getMonth() + 1)}-15` },
      { id: 2, nome: "Carlos Eduardo Pires", cpf: "53816294782", telefone: "19987654321", endereco: "", limite: 50000,
        ativo: true, removido: false, nascimento: null },
    ],
    // The second customer's two instalments of R$ 89,90: one overdue, one to come.
    parcelas: [
      { id: 1, cliente_id: 2, venda: null, numero: 1, de: 2, vencimento: diaDaqui(agora, -12), valor: 8990 },
      { id: 2, cliente_id: 2, venda: null, numero: 2, de: 2, vencimento: diaDaqui(agora, 18), valor: 8990 },
    ],
    condicionais: [
      { id: 1, cliente: "Beatriz Moreira", saiu_em: `${dois(agora.getDate())}/${dois(agora.getMonth() + 1)}/${agora.getFullYear()}`,
        prazo: diaDaqui(agora, 2), situacao: "aberto", pecas: 3, com_cliente: 3, valor: 33970 },
    ],
    promocoes: [
      { id: 1, nome: "Liquidação de bonés", regra: { tipo: "percentual", percentual: 2000 } as RegraPromocao, alvo: "Categoria: Bonés",
        inicio: diaDaqui(agora, 0), fim: diaDaqui(agora, 6), situacao: "em_vigor", criada_por: "helena" },
    ],
    contas: [
      { id: 1, descricao: "Aluguel da loja", fornecedor: "", vencimento: diaDaqui(agora, 5), valor: 280000, duplicata: "",
        nota_numero: null, situacao: "aberta", paga_em: null, forma: null },
      { id: 2, descricao: "Nota 1523 - parcela 2/3", fornecedor: "Confecções Horizonte (fictícia)",
        vencimento: diaDaqui(agora, -2), valor: 89950, duplicata: "002", nota_numero: 1523, situacao: "vencida",
        paga_em: null, forma: null },
    ],
    tempoSessao: 30,
    politicaTroca: "",
    cashback: { percentual: 0, validade_dias: 90 },
    crediario: { juros_mora: 100, tolerancia_dias: 0, parcelas_max: 10 },
    impressora: { conexao: { tipo: "simulada" }, colunas: 48, pagina: "cp860", guilhotina: true, gaveta: true,
      qr_nativo: true, imprimir_cupom: true },
    backup: {
      disponivel: true, ativo: true, intervaloHoras: 4, pastaPadrao: "C:\\Balcora\\backups", pastaExtra: null,
      chaveId: "d3m0c0ff", recuperacaoVistaEm: null, emAndamento: false, ultimoErro: null, ultimoAviso: null,
      caixaDaRede: false,
      backups: [
        { arquivo: "C:\\Balcora\\backups\\Balcora_automatico_1.pmbk", nome: "Balcora_automatico_1.pmbk", local: "padrao",
          criadoEm: horasAtras(agora, 2), motivo: "automatico", tamanho: 3_355_443, loja: "Arvoredo Variedades",
          computador: "ESTACAO-DEMO", app: "0.1.0", chaveId: "d3m0c0ff" },
        { arquivo: "C:\\Balcora\\backups\\Balcora_fechamento_1.pmbk", nome: "Balcora_fechamento_1.pmbk", local: "padrao",
          criadoEm: horasAtras(agora, 15), motivo: "fechamento", tamanho: 3_145_728, loja: "Arvoredo Variedades",
          computador: "ESTACAO-DEMO", app: "0.1.0", chaveId: "d3m0c0ff" },
      ],
      nuvem: { ativa: false, texto: null, por: null, em: null, ultimoEnvioEm: null, ultimoErro: null },
    } as SituacaoBackup,
  };
}
