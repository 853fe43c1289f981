// The left menu's entries, their groups and the actions that they require,
// and the choice of the screen shown for a session.

export type TelaId =
  | "painel" | "caixa" | "consulta" | "clientes" | "condicionais" | "orcamentos" | "trocas"
  | "produtos" | "estoque" | "etiquetas" | "promocoes" | "relatorios" | "vendedores"
  | "contas" | "fiscal" | "impressora" | "configuracoes";

export interface ItemMenu {
  tela: TelaId;
  rotulo: string;
  grupo: "" | "Loja" | "Gestão";
  acao: string | null;
}

export const itensDoMenu: readonly ItemMenu[] = [
  { tela: "painel", rotulo: "Painel do dia", grupo: "", acao: null },
  { tela: "caixa", rotulo: "Caixa", grupo: "Loja", acao: "vender" },
  { tela: "consulta", rotulo: "Consulta de preço", grupo: "Loja", acao: "vender" },
  { tela: "clientes", rotulo: "Clientes e crediário", grupo: "Loja", acao: null },
  { tela: "condicionais", rotulo: "Condicional", grupo: "Loja", acao: "vender" },
  { tela: "orcamentos", rotulo: "Orçamentos e reservas", grupo: "Loja", acao: "vender" },
  { tela: "trocas", rotulo: "Trocas", grupo: "Loja", acao: "vender" },
  { tela: "produtos", rotulo: "Produtos e grade", grupo: "Loja", acao: null },
  { tela: "estoque", rotulo: "Estoque", grupo: "Loja", acao: "movimentar_estoque" },
  { tela: "etiquetas", rotulo: "Etiquetas", grupo: "Loja", acao: null },
  { tela: "promocoes", rotulo: "Promoções", grupo: "Loja", acao: "vender" },
  { tela: "relatorios", rotulo: "Relatórios", grupo: "Loja", acao: "ver_relatorios" },
  { tela: "vendedores", rotulo: "Vendedores e comissões", grupo: "Loja", acao: "gerenciar_vendedores" },
  { tela: "contas", rotulo: "Contas a pagar", grupo: "Gestão", acao: "contas_pagar" },
  { tela: "fiscal", rotulo: "Fiscal e PIX", grupo: "Gestão", acao: "configurar_loja" },
  { tela: "impressora", rotulo: "Impressora", grupo: "Gestão", acao: "configurar_loja" },
  { tela: "configuracoes", rotulo: "Equipe e configurações", grupo: "Gestão", acao: null },
];

export function permitido(item: ItemMenu, acessos: readonly string[] | null | undefined): boolean {
  return !acessos || item.acao === null || acessos.includes(item.acao);
}

export function itensVisiveis(acessos: readonly string[] | null | undefined): ItemMenu[] {
  return itensDoMenu.filter((i) => permitido(i, acessos));
}

export function telaPedida(busca: string): TelaId {
  const pedida = new URLSearchParams(busca).get("tela");
  return itensDoMenu.find((i) => i.tela === pedida)?.tela ?? "painel";
}

export function telaMostrada(pedida: TelaId, acessos: readonly string[] | null | undefined): TelaId {
  const item = itensDoMenu.find((i) => i.tela === pedida);
  if (item && permitido(item, acessos)) return pedida;
  return itensVisiveis(acessos)[0]?.tela ?? "configuracoes";
}
