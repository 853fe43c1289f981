// The remote-support function of the stand-in ("suporte-cliente") and the
// attendant's side of it, driven by the tests through /__controle/suporte/…:
//   POST suporte/pedir      {atendente?, dispositivoId?, expiraEm?, computador?} -> {id}: a new request
//                           (without dispositivoId the first computer that asks takes it)
//   POST suporte/responder  {id, sdp}: the attendant's answer; the session is in progress
//   POST suporte/status     {id, status}: any status ("cancelado", "expirado", …)
//   POST suporte/encerrar   {id}: the attendant ends it
//   POST suporte/ice        {iceServers}: what "aceitar" hands out
//   GET  suporte/atendimentos  every request with the offer and control as the computer left them
//   POST suporte/limpar     forgets every request
import crypto from "node:crypto";
import { Recusa } from "./comum.mjs";

const ATIVOS = new Set(["pedido", "aceito", "em_andamento"]);
const ICE_PADRAO = [{ urls: ["stun:stun.exemplo.net:3478"] }];

const suporte = { atendimentos: [], ice: ICE_PADRAO };

function agora() {
  return new Date().toISOString();
}

function exigirTexto(corpo, nome) {
  if (typeof corpo[nome] !== "string" || corpo[nome] === "") throw new Recusa(400, `Campo ${nome} inválido.`, "corpo");
}

function doComputador(corpo) {
  exigirTexto(corpo, "id");
  const id = corpo.id.toLowerCase();
  const a = suporte.atendimentos.find((x) => x.id === id && x.dispositivoId === corpo.dispositivoId);
  if (!a) throw new Recusa(404, "Atendimento não encontrado.", "atendimento");
  return a;
}

function doAtendente(corpo) {
  const a = suporte.atendimentos.find((x) => x.id === String(corpo.id ?? "").toLowerCase());
  if (!a) throw new Recusa(404, "Atendimento não encontrado.", "atendimento");
  return a;
}

function encerrar(a, por) {
  if (!ATIVOS.has(a.status)) return;
  a.status = "encerrado";
  a.encerradoEm = agora();
  a.encerradoPor = por;
  a.controle = false;
}

const acoes = {
  pendente(corpo) {
    exigirTexto(corpo, "versao");
    const a = suporte.atendimentos.findLast(
      (x) => ATIVOS.has(x.status) && (x.dispositivoId === corpo.dispositivoId || x.dispositivoId === null));
    if (a) a.dispositivoId = corpo.dispositivoId;
    const pedido = a ? { id: a.id, status: a.status, atendente: a.atendente, expiraEm: a.expiraEm } : null;
    return { canal: `suporte:${corpo.dispositivoId}`, pedido };
  },
  aceitar(corpo) {
    const a = doComputador(corpo);
    if (a.status === "pedido") a.status = "aceito";
    return { status: a.status, iceServers: suporte.ice };
  },
  recusar(corpo) {
    const a = doComputador(corpo);
    if (a.status === "pedido") {
      a.status = "recusado";
      a.encerradoEm = agora();
      a.encerradoPor = "cliente";
    }
    return { status: a.status };
  },
  oferta(corpo) {
    const a = doComputador(corpo);
    exigirTexto(corpo, "sdp");
    if (a.status !== "aceito") throw new Recusa(409, "O atendimento não espera uma oferta.", "status");
    a.oferta = corpo.sdp;
    return { ok: true };
  },
  estado(corpo) {
    const a = doComputador(corpo);
    return { status: a.status, resposta: a.status === "em_andamento" ? a.resposta : null };
  },
  controle(corpo) {
    const a = doComputador(corpo);
    if (typeof corpo.concedido !== "boolean") throw new Recusa(400, "Campo concedido inválido.", "corpo");
    if (a.status === "em_andamento") a.controle = corpo.concedido;
    return { status: a.status, controle: a.controle };
  },
  encerrar(corpo) {
    const a = doComputador(corpo);
    encerrar(a, "cliente");
    return { status: a.status };
  },
  historico(corpo) {
    const itens = suporte.atendimentos.filter((x) => x.dispositivoId === corpo.dispositivoId).reverse()
      .map((x) => ({ id: x.id, status: x.status, atendente: x.atendente, computador: x.computador,
                     pedidoEm: x.pedidoEm, iniciadoEm: x.iniciadoEm, encerradoEm: x.encerradoEm,
                     encerradoPor: x.encerradoPor, controle: x.controle }));
    return { itens };
  },
};

export function registrar(nuvem) {
  nuvem.funcoes.set("suporte-cliente", async ({ corpo }) => {
    exigirTexto(corpo, "dispositivoId");
    if (typeof corpo.acao !== "string" || !Object.hasOwn(acoes, corpo.acao))
      throw new Recusa(400, "Ação desconhecida.", "acao");
    return acoes[corpo.acao](corpo);
  });

  const c = nuvem.controles;
  c.set("suporte/pedir", async (b) => {
    const a = { id: crypto.randomUUID(), dispositivoId: b.dispositivoId ?? null, status: "pedido",
                atendente: b.atendente ?? "Bia da Pellmar", computador: b.computador ?? "CAIXA-1",
                expiraEm: b.expiraEm ?? null, pedidoEm: agora(), iniciadoEm: null, encerradoEm: null,
                encerradoPor: null, controle: false, oferta: null, resposta: null };
    suporte.atendimentos.push(a);
    return { id: a.id };
  });
  c.set("suporte/responder", async (b) => {
    const a = doAtendente(b);
    if (a.status !== "aceito" || a.oferta === null) throw new Recusa(409, "Sem oferta para responder.", "status");
    a.resposta = b.sdp;
    a.status = "em_andamento";
    a.iniciadoEm = agora();
    return {};
  });
  c.set("suporte/status", async (b) => {
    const a = doAtendente(b);
    a.status = b.status;
    return {};
  });
  c.set("suporte/encerrar", async (b) => {
    encerrar(doAtendente(b), "atendente");
    return {};
  });
  c.set("suporte/ice", async (b) => {
    suporte.ice = b.iceServers;
    return {};
  });
  c.set("suporte/atendimentos", async () => suporte.atendimentos);
  c.set("suporte/limpar", async () => {
    suporte.atendimentos = [];
    suporte.ice = ICE_PADRAO;
    return {};
  });
}
