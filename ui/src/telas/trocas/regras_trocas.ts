// The exchange screen's pure rules: reading the sale number and turning the
// typed quantities into the request's lines. Only the shape is checked here;
// the core decides what may still be exchanged.
export type MotivoTroca = "tamanho_ou_cor" | "defeito" | "nao_gostou" | "outro";

export const rotulosMotivoTroca: ReadonlyArray<[MotivoTroca, string]> = [
  ["tamanho_ou_cor", "Tamanho ou cor"],
  ["defeito", "Defeito (não volta ao estoque)"],
  ["nao_gostou", "Não gostou"],
  ["outro", "Outro"],
];

export interface ItemDaVendaTroca {
  item: number;
  variacao_id: number;
  descricao: string;
  variacao: string;
  codigo: string;
  quantidade: number;
  trocado: number;
  preco_unitario: number;
  garantia_meses: number;
  garantia_ate: string | null;
}

export interface VendaParaTroca {
  numero: number;
  data: string;
  data_hora: string;
  dias: number;
  cliente: string | null;
  vendedor: string | null;
  cancelada: boolean;
  subtotal: number;
  total: number;
  itens: ItemDaVendaTroca[];
}

export interface ItemTroca { item: number; quantidade: number }

export interface PedidoTroca {
  venda: number;
  itens: ItemTroca[];
  motivo: MotivoTroca;
  observacao: string;
}

export interface TrocaRegistrada {
  venda: number;
  vale: string;
  valor: number;
  pecas: number;
  volta_estoque: boolean;
  comissao_estornada: number;
  aviso_impressao: string | null;
}

export interface ValeTroca { codigo: string; valor: number; saldo: number; criado_em: string }

// The digits of the text as a number; 0 when there are none.
export function numeroDaVenda(texto: string): number {
  const digitos = texto.replace(/\D/g, "");
  return digitos === "" ? 0 : Number(digitos);
}

// The lines with a quantity above 0, in the order of the sale, or the
// sentence that explains what is wrong with what was typed.
export function itensDaTroca(
  venda: VendaParaTroca, quantidades: Record<number, string>,
): { itens: ItemTroca[] } | { erro: string } {
  const itens: ItemTroca[] = [];
  for (const linha of venda.itens) {
    const texto = (quantidades[linha.item] ?? "").trim();
    if (texto === "") continue;
    if (!/^\d{1,3}$/.test(texto)) return { erro: "Quantidade inválida: use números inteiros." };
    const quantidade = Number(texto);
    if (quantidade > 0) itens.push({ item: linha.item, quantidade });
  }
  if (itens.length === 0) return { erro: "Informe quantas peças de cada item o cliente está devolvendo." };
  return { itens };
}

// The printer's warning as the sentence shown beside the voucher.
export function avisoDoVale(aviso: string): string {
  return `O vale não saiu na impressora: ${aviso.replace(/\.\s*$/, "")}. Anote o código.`;
}
