// The rules of the team section that decide what a user is offered: which
// profiles the session may manage, the actions each profile holds by default
// and what is sent as a user's individual list. The store applies the same
// rules; mirroring them here only spares the user a refusal.
import type { Perfil } from "../../shell/api";

export const perfis: readonly Perfil[] = ["operador", "fiscal", "gerente", "dono"];

export const rotuloPerfil: Record<Perfil, string> = {
  operador: "Vendedor / operador",
  fiscal: "Supervisor",
  gerente: "Gerente",
  dono: "Dono",
};

export const descricaoPerfil: Record<Perfil, string> = {
  operador: "Vendedor ou operador de caixa: usa o sistema no dia a dia.",
  fiscal: "Tudo do operador e autoriza as ações que pedem conferência.",
  gerente: "Tudo do supervisor e cuida da loja, da rede e do backup; cadastra operadores e supervisores.",
  dono: "Tudo, inclusive cadastrar gerentes e outros donos.",
};

export const senhaMinima: Record<Perfil, number> = { operador: 4, fiscal: 4, gerente: 6, dono: 6 };

export interface GrupoDeAcoes {
  titulo: string;
  acoes: readonly { acao: string; rotulo: string }[];
}

export const gruposDeAcoes: readonly GrupoDeAcoes[] = [
  {
    titulo: "Caixa e vendas",
    acoes: [
      { acao: "vender", rotulo: "Vender no caixa" },
      { acao: "desconto_alto", rotulo: "Dar desconto alto" },
      { acao: "cancelar_venda", rotulo: "Cancelar venda" },
      { acao: "autorizar_troca", rotulo: "Autorizar troca e vale-troca" },
    ],
  },
  {
    titulo: "Cadastros e estoque",
    acoes: [
      { acao: "gerenciar_crediario", rotulo: "Clientes: limite e crediário" },
      { acao: "cadastrar_produtos", rotulo: "Cadastrar e alterar produtos" },
      { acao: "criar_categoria", rotulo: "Criar categoria" },
      { acao: "movimentar_estoque", rotulo: "Entrada, ajuste e inventário de estoque" },
      { acao: "gerenciar_vendedores", rotulo: "Vendedores e comissões" },
    ],
  },
  {
    titulo: "Gestão",
    acoes: [
      { acao: "ver_relatorios", rotulo: "Ver relatórios e painel" },
      { acao: "contas_pagar", rotulo: "Contas a pagar" },
      { acao: "configurar_loja", rotulo: "Configurar loja, fiscal e impressora" },
      { acao: "gerenciar_usuarios", rotulo: "Cadastrar usuários" },
      { acao: "configurar_rede", rotulo: "Rede e backup" },
    ],
  },
];

// Held by every user; never shown and never sent.
export const ACESSO_GERAL = "acessar_gerencia";

const SO_DO_DONO = new Set(["criar_categoria", "cancelar_venda"]);

export function acoesPadraoDoPerfil(perfil: Perfil): string[] {
  const todas = gruposDeAcoes.flatMap((g) => g.acoes.map((a) => a.acao));
  const delas = todas.filter((a) => {
    if (a === "vender" || perfil === "dono") return true;
    if (perfil !== "gerente") return false;
    return !SO_DO_DONO.has(a);
  });
  return [...delas, ACESSO_GERAL];
}

export function podeGerenciarPerfil(proprio: Perfil, outro: Perfil): boolean {
  if (proprio === "dono") return true;
  return proprio === "gerente" && (outro === "operador" || outro === "fiscal");
}

export function permissoesParaGravar(perfil: Perfil, escolhidas: readonly string[]): string[] | null {
  if (perfil === "dono") return null;
  const marcadas = escolhidas.filter((a) => a !== ACESSO_GERAL);
  const padrao = acoesPadraoDoPerfil(perfil).filter((a) => a !== ACESSO_GERAL);
  if (marcadas.length === padrao.length && padrao.every((a) => marcadas.includes(a))) return null;
  return marcadas;
}

export interface OpcaoTempo {
  minutos: number;
  rotulo: string;
}

export const opcoesTempoSessao: readonly OpcaoTempo[] = [
  { minutos: 0, rotulo: "Nunca (fica aberta até alguém clicar em Sair)" },
  { minutos: 15, rotulo: "Depois de 15 minutos sem uso" },
  { minutos: 30, rotulo: "Depois de 30 minutos sem uso" },
  { minutos: 60, rotulo: "Depois de 1 hora sem uso" },
  { minutos: 120, rotulo: "Depois de 2 horas sem uso" },
];

export function mensagemTempo(minutos: number): string {
  return minutos === 0 ? "A sessão não fecha mais sozinha." : `A sessão fecha depois de ${minutos} minutos sem uso.`;
}

// Letters as the store counts them: code points, so an emoji is one.
export function contarLetras(texto: string): number {
  return Array.from(texto).length;
}
