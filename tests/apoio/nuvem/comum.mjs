// The stand-in's state, shared by the server and its function modules.

function opcao(nome) {
  const i = process.argv.indexOf(nome);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

export const nuvem = {
  apikey: opcao("--apikey") ?? "chave-de-teste",
  codigo: "123456",
  expires_in: 3600,
  expires_at: undefined,
  telefone_usuario: undefined,
  lancamento: null,
  pacote: Buffer.alloc(0),
  pedidos: [],
  falhas: new Map(), // route -> queue of faults
  contas: new Map(), // phone -> account
  codigosPendentes: new Map(), // phone -> code
  tokens: new Map(), // access token -> phone
  refresh: new Map(), // refresh token -> phone
  objetos: new Map(), // storage path -> Buffer
  funcoes: new Map(), // function name -> async ({corpo, conta, base, req}) => JSON reply
  controles: new Map(), // control path under /__controle/ -> async (body) => JSON reply
  segurados: [], // replies held by a "segurar" fault until POST /__controle/soltar
  contador: 0,
};

// The account of a phone, made on first use.
export function conta(telefone) {
  let c = nuvem.contas.get(telefone);
  if (!c) {
    c = { telefone, chave: null, kid: null, ativa: false, backups: new Map(), dispositivos: new Set() };
    nuvem.contas.set(telefone, c);
  }
  return c;
}

// A refusal: the status and the error body {mensagem, erro}.
export class Recusa extends Error {
  constructor(status, mensagem, erro) {
    super(mensagem);
    this.status = status;
    this.corpo = { mensagem, erro };
  }
}
