// A stand-in of the maker's cloud for the tests: the account service (codes
// and tokens), the cloud functions, the object storage and the update
// endpoint, bound to 127.0.0.1 only, with faults the tests script.
//
//   node servidor.mjs [--porta-arquivo ARQ] [--cert CERT.pem --chave CHAVE.pem] [--apikey K]
//
// It answers plain HTTP on one port and, with a certificate, HTTPS on
// another. It prints one line {"http":P,"https":P|null} on standard output
// (and writes it to --porta-arquivo) once both listen, and ends when its
// standard input closes or on SIGTERM.
//
// Control, on either port, under /__controle/:
//   GET  pedidos          every request received: {metodo, caminho, cabecalhos, corpo | tamanho+sha256}
//   POST limpar           forgets the requests and the faults (accounts stay)
//   POST falhas           {"rota": R, ...falha} queues one fault for route R (see aplicarFalha)
//   POST soltar           lets every reply held by a "segurar" fault go on
//   POST configurar       {"codigo", "expires_in", "expires_at", "lancamento": {...} | null,
//                          "pacote_b64": "...", "telefone_usuario": "..."}
//   GET  contas           the accounts: phone, escrowed key, backups
//   …                     and what the function modules add (nuvem.controles), e.g. suporte/pedir
// A fault: {"status", "corpo" or "corpo_bruto"} answered instead of the work ("depois": true answers that
// status after doing the work), "segurar" (the reply waits for POST soltar), "derrubar" (no answer), "atraso_ms", "membros" (replaced in the JSON
// reply), "sem" (members dropped), "encurtar"/"alongar" (bytes of a download), "vezes" (default 1).
// Routes for faults: the path without the query ("/auth/v1/otp",
// "/functions/v1/backup-iniciar", "/storage/v1/object/PUT", "/storage/v1/object/GET",
// "/functions/v1/atualizacoes", "/pacotes/GET").
//
// Each cloud function lives in a funcoes_*.mjs module beside this file; such a
// module exports registrar(nuvem) and adds its functions to nuvem.funcoes.
import http from "node:http";
import https from "node:https";
import fs from "node:fs";
import path from "node:path";
import crypto from "node:crypto";
import { fileURLToPath } from "node:url";
import { nuvem, Recusa, conta } from "./comum.mjs";

const args = process.argv.slice(2);
function opcao(nome) {
  const i = args.indexOf(nome);
  return i >= 0 ? args[i + 1] : undefined;
}

// ------------------------------------------------------------------ replies

function responderJson(res, status, valor) {
  const corpo = Buffer.from(JSON.stringify(valor));
  res.writeHead(status, { "content-type": "application/json", "content-length": corpo.length });
  res.end(corpo);
}
function proximaFalha(rota) {
  const fila = nuvem.falhas.get(rota);
  if (!fila || fila.length === 0) return null;
  const f = fila[0];
  f.vezes = (f.vezes ?? 1) - 1;
  if (f.vezes <= 0) fila.shift();
  return f;
}

// A scripted fault: delay, dropped connection, a status with a body, members
// replaced in the normal JSON reply, or a storage body made shorter/longer.
async function aplicarFalha(falha, req, res, normal) {
  if (falha?.segurar) await new Promise((r) => nuvem.segurados.push(r));
  if (falha?.atraso_ms) await new Promise((r) => setTimeout(r, falha.atraso_ms));
  if (falha?.derrubar) {
    req.socket.destroy();
    return;
  }
  if (falha?.status !== undefined && !falha.depois) {
    const corpo = falha.corpo_bruto !== undefined ? Buffer.from(falha.corpo_bruto)
                : falha.corpo !== undefined ? Buffer.from(JSON.stringify(falha.corpo)) : Buffer.alloc(0);
    res.writeHead(falha.status, { "content-type": "application/json", "content-length": corpo.length });
    res.end(corpo);
    return;
  }
  let resposta;
  try {
    resposta = await normal();
  } catch (e) {
    if (e instanceof Recusa) return responderJson(res, e.status, e.corpo);
    throw e;
  }
  if (resposta === undefined) return; // the handler answered itself
  if (falha?.depois) resposta.status = falha.status; // the work done, another status answered
  if (Buffer.isBuffer(resposta.bytes)) {
    let b = resposta.bytes;
    if (falha?.encurtar) b = b.subarray(0, Math.max(0, b.length - falha.encurtar));
    if (falha?.alongar) b = Buffer.concat([b, Buffer.alloc(falha.alongar, 0x41)]);
    res.writeHead(resposta.status ?? 200, { "content-type": "application/octet-stream", "content-length": b.length });
    res.end(b);
    return;
  }
  if (resposta.status === 204) {
    res.writeHead(204);
    res.end();
    return;
  }
  let valor = resposta.json;
  if (falha?.membros && valor && typeof valor === "object") valor = { ...valor, ...falha.membros };
  if (falha?.sem) for (const m of falha.sem) delete valor[m];
  responderJson(res, resposta.status ?? 200, valor);
}

// ------------------------------------------------------------------ account service

function emitirSessao(telefone) {
  nuvem.contador += 1;
  const access = `acesso-${nuvem.contador}-${crypto.randomBytes(6).toString("hex")}`;
  const refresh = `renovar-${nuvem.contador}-${crypto.randomBytes(6).toString("hex")}`;
  nuvem.tokens.set(access, telefone);
  nuvem.refresh.set(refresh, telefone);
  const r = { access_token: access, refresh_token: refresh, token_type: "bearer",
              user: { phone: nuvem.telefone_usuario ?? telefone.replace(/^\+/, ""), email: null } };
  if (nuvem.expires_in !== undefined) r.expires_in = nuvem.expires_in;
  if (nuvem.expires_at !== undefined) r.expires_at = nuvem.expires_at;
  return r;
}

function exigirApikey(req) {
  if ((req.headers["apikey"] ?? null) !== nuvem.apikey) throw new Recusa(401, "Chave da API inválida.", "apikey");
}

function lerJson(corpo) {
  try {
    return JSON.parse(corpo.toString("utf8"));
  } catch {
    throw new Recusa(400, "Corpo inválido.", "json");
  }
}

async function rotaAuth(req, url, corpo) {
  exigirApikey(req);
  const b = lerJson(corpo);
  if (url.pathname === "/auth/v1/otp") {
    if (typeof b.phone !== "string") throw new Recusa(422, "Telefone inválido.", "phone");
    nuvem.codigosPendentes.set(b.phone, nuvem.codigo);
    return { json: {} };
  }
  if (url.pathname === "/auth/v1/verify") {
    const pendente = nuvem.codigosPendentes.get(b.phone);
    if (!pendente || pendente !== b.token || b.type !== "sms")
      throw new Recusa(403, "Token has expired or is invalid", "otp_expired");
    nuvem.codigosPendentes.delete(b.phone);
    return { json: emitirSessao(b.phone) };
  }
  if (url.pathname === "/auth/v1/token" && url.searchParams.get("grant_type") === "refresh_token") {
    const telefone = nuvem.refresh.get(b.refresh_token);
    if (!telefone) throw new Recusa(400, "Invalid Refresh Token", "refresh_token_not_found");
    nuvem.refresh.delete(b.refresh_token);
    return { json: emitirSessao(telefone) };
  }
  throw new Recusa(404, "Rota desconhecida.", "rota");
}

// ------------------------------------------------------------------ functions and storage

function baseDe(req) {
  const esquema = req.socket.encrypted ? "https" : "http";
  return `${esquema}://${req.headers.host}`;
}

async function rotaFuncao(req, url, corpo) {
  exigirApikey(req);
  const auth = req.headers["authorization"] ?? "";
  const telefone = auth.startsWith("Bearer ") ? nuvem.tokens.get(auth.slice(7)) : undefined;
  if (!telefone) throw new Recusa(401, "Entre de novo na conta.", "jwt");
  const nome = url.pathname.slice("/functions/v1/".length);
  const f = nuvem.funcoes.get(nome);
  if (!f) throw new Recusa(404, "Função desconhecida.", "funcao");
  return { json: await f({ corpo: lerJson(corpo), conta: conta(telefone), base: baseDe(req), req }) };
}

function rotaArmazenamento(req, url, corpo) {
  if (req.method === "PUT") {
    if (!nuvem.objetos.has(url.pathname)) throw new Recusa(403, "Envio não iniciado.", "objeto");
    nuvem.objetos.set(url.pathname, corpo);
    return { json: { Key: url.pathname } };
  }
  const b = nuvem.objetos.get(url.pathname);
  if (!b || b.length === 0) throw new Recusa(404, "Objeto não encontrado.", "objeto");
  return { bytes: b };
}

function rotaAtualizacoes() {
  if (!nuvem.lancamento) return { status: 204 };
  return { json: nuvem.lancamento };
}

// ------------------------------------------------------------------ control

async function controle(req, res, url, corpo) {
  const acao = url.pathname.slice("/__controle/".length);
  if (acao === "pedidos") return responderJson(res, 200, nuvem.pedidos);
  if (acao === "contas") {
    const lista = [...nuvem.contas.values()].map((c) => ({
      telefone: c.telefone, chave: c.chave, kid: c.kid, ativa: c.ativa,
      dispositivos: [...c.dispositivos], backups: [...c.backups.values()].map(({ ...b }) => b),
    }));
    return responderJson(res, 200, lista);
  }
  if (acao === "soltar") {
    for (const soltar of nuvem.segurados.splice(0)) soltar();
    return responderJson(res, 200, {});
  }
  if (acao === "limpar") {
    nuvem.pedidos = [];
    nuvem.falhas.clear();
    return responderJson(res, 200, {});
  }
  const b = corpo.length ? JSON.parse(corpo.toString("utf8")) : {};
  if (acao === "falhas") {
    const { rota, ...falha } = b;
    if (!nuvem.falhas.has(rota)) nuvem.falhas.set(rota, []);
    nuvem.falhas.get(rota).push(falha);
    return responderJson(res, 200, {});
  }
  if (acao === "configurar") {
    for (const k of ["codigo", "expires_in", "expires_at", "lancamento", "telefone_usuario"])
      if (k in b) nuvem[k] = b[k] === null && k !== "lancamento" ? undefined : b[k];
    if ("pacote_b64" in b) nuvem.pacote = Buffer.from(b.pacote_b64, "base64");
    return responderJson(res, 200, {});
  }
  const proprio = nuvem.controles.get(acao);
  if (proprio) {
    try {
      return responderJson(res, 200, await proprio(b));
    } catch (e) {
      if (e instanceof Recusa) return responderJson(res, e.status, e.corpo);
      throw e;
    }
  }
  return responderJson(res, 404, { mensagem: "controle desconhecido" });
}

// ------------------------------------------------------------------ the server

function rotaDe(req, url) {
  if (url.pathname.startsWith("/storage/v1/object/")) return `/storage/v1/object/${req.method}`;
  if (url.pathname.startsWith("/pacotes/")) return `/pacotes/${req.method}`;
  return url.pathname;
}

async function atender(req, res) {
  const partes = [];
  for await (const p of req) partes.push(p);
  const corpo = Buffer.concat(partes);
  const url = new URL(req.url, "http://127.0.0.1");
  if (url.pathname.startsWith("/__controle/")) return controle(req, res, url, corpo);

  const registro = { metodo: req.method, caminho: req.url, cabecalhos: req.headers, tls: !!req.socket.encrypted };
  if ((req.headers["content-type"] ?? "").startsWith("application/octet-stream")) {
    registro.tamanho = corpo.length;
    registro.sha256 = crypto.createHash("sha256").update(corpo).digest("hex");
  } else {
    registro.corpo = corpo.toString("utf8");
  }
  nuvem.pedidos.push(registro);

  const falha = proximaFalha(rotaDe(req, url));
  await aplicarFalha(falha, req, res, async () => {
    if (url.pathname.startsWith("/auth/v1/")) return rotaAuth(req, url, corpo);
    if (url.pathname === "/functions/v1/atualizacoes" && req.method === "GET") return rotaAtualizacoes();
    if (url.pathname.startsWith("/functions/v1/") && req.method === "POST") return rotaFuncao(req, url, corpo);
    if (url.pathname.startsWith("/storage/v1/object/")) return rotaArmazenamento(req, url, corpo);
    if (url.pathname.startsWith("/pacotes/")) return { bytes: nuvem.pacote };
    throw new Recusa(404, "Rota desconhecida.", "rota");
  });
}

function manipulador(req, res) {
  atender(req, res).catch((e) => {
    if (!res.headersSent) responderJson(res, 500, { mensagem: String(e), erro: "interno" });
    else res.destroy();
  });
}

const aqui = path.dirname(fileURLToPath(import.meta.url));
for (const arquivo of fs.readdirSync(aqui).filter((a) => /^funcoes_.*\.mjs$/.test(a)).sort()) {
  const modulo = await import(path.join(aqui, arquivo));
  modulo.registrar(nuvem);
}

function ouvir(servidor) {
  return new Promise((ok) => servidor.listen(0, "127.0.0.1", () => ok(servidor.address().port)));
}

const servidores = [http.createServer(manipulador)];
const portas = { http: await ouvir(servidores[0]), https: null };
if (opcao("--cert")) {
  const s = https.createServer({ cert: fs.readFileSync(opcao("--cert")), key: fs.readFileSync(opcao("--chave")) },
                               manipulador);
  servidores.push(s);
  portas.https = await ouvir(s);
}
const linha = JSON.stringify(portas);
if (opcao("--porta-arquivo")) fs.writeFileSync(opcao("--porta-arquivo"), linha + "\n");
process.stdout.write(linha + "\n");

function encerrar() {
  for (const s of servidores) {
    s.closeAllConnections?.();
    s.close();
  }
  process.exit(0);
}
process.stdin.on("end", encerrar);
process.stdin.on("error", encerrar);
process.stdin.resume();
process.on("SIGTERM", encerrar);
