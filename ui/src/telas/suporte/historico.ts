// How the cloud's list of support sessions reads in the settings section.
export interface ItemHistorico {
  id: string;
  status: string;
  atendente: string;
  computador: string;
  pedidoEm: string | null;
  iniciadoEm: string | null;
  encerradoEm: string | null;
  encerradoPor: string | null;
  controle: boolean;
}

export type Tom = "ok" | "aviso" | "info" | "neutro";

export function rotuloStatus(item: Pick<ItemHistorico, "status" | "iniciadoEm">): [string, Tom] {
  switch (item.status) {
    case "encerrado":
      return item.iniciadoEm ? ["Atendido", "ok"] : ["Não chegou a conectar", "neutro"];
    case "recusado":
      return ["Recusado neste computador", "neutro"];
    case "cancelado":
      return ["Cancelado pelo atendente", "neutro"];
    case "expirado":
      return ["Ninguém respondeu a tempo", "neutro"];
    case "pedido":
      return ["Aguardando resposta", "aviso"];
    default:
      return ["Em andamento", "info"];
  }
}

const FORMA_DATA_HORA: Intl.DateTimeFormatOptions = {
  day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit", minute: "2-digit",
};

// The start, or the request when it never started; "—" without either.
export function quandoAtendimento(item: Pick<ItemHistorico, "pedidoEm" | "iniciadoEm">): string {
  const texto = item.iniciadoEm || item.pedidoEm;
  if (!texto) return "—";
  const d = new Date(texto);
  return Number.isNaN(d.getTime()) ? texto : d.toLocaleString("pt-BR", FORMA_DATA_HORA);
}

export function duracaoAtendimento(iniciadoEm: string | null, encerradoEm: string | null): string | null {
  if (!iniciadoEm || !encerradoEm) return null;
  const minutos = Math.round((new Date(encerradoEm).getTime() - new Date(iniciadoEm).getTime()) / 60000);
  if (!Number.isFinite(minutos) || minutos < 0) return null;
  if (minutos < 1) return "menos de 1 min";
  if (minutos < 60) return `${minutos} min`;
  return `${Math.floor(minutos / 60)} h ${String(minutos % 60).padStart(2, "0")} min`;
}

export function detalheAtendimento(item: ItemHistorico): string {
  let texto = item.atendente;
  if (item.computador) texto += ` · computador ${item.computador}`;
  const duracao = duracaoAtendimento(item.iniciadoEm, item.encerradoEm);
  if (duracao) texto += ` · ${duracao}`;
  return texto;
}
