// The cloud-backup functions of the stand-in: switch on (the key kept per
// account), switch off (optionally deleting the copies), open and close an
// upload, list the copies and hand one back with its key.
import crypto from "node:crypto";
import { Recusa } from "./comum.mjs";

function exigirTexto(corpo, ...nomes) {
  for (const n of nomes)
    if (typeof corpo[n] !== "string" || corpo[n] === "") throw new Recusa(400, `Campo ${n} inválido.`, "corpo");
}

// The manifest in the plain header of a backup file, when it reads.
function manifesto(bytes) {
  try {
    if (bytes.length < 9 || bytes.subarray(0, 4).toString("latin1") !== "PMBK") return null;
    const l = bytes.readUInt32BE(5);
    return JSON.parse(bytes.subarray(9, 9 + l).toString("utf8"));
  } catch {
    return null;
  }
}

export function registrar(nuvem) {
  const f = nuvem.funcoes;

  f.set("backup-ativar", async ({ corpo, conta }) => {
    exigirTexto(corpo, "chave", "dispositivoId", "kid", "usuarioApp", "versaoTexto");
    if (Buffer.from(corpo.chave, "base64").length !== 32) throw new Recusa(400, "Chave inválida.", "chave");
    conta.chave = corpo.chave;
    conta.kid = corpo.kid;
    conta.ativa = true;
    conta.dispositivos.add(corpo.dispositivoId);
    return { ok: true };
  });

  f.set("backup-desativar", async ({ corpo, conta }) => {
    exigirTexto(corpo, "dispositivoId", "usuarioApp", "versaoTexto");
    if (typeof corpo.excluir !== "boolean") throw new Recusa(400, "Campo excluir inválido.", "corpo");
    conta.ativa = false;
    if (corpo.excluir) {
      for (const b of conta.backups.values()) nuvem.objetos.delete(b.objeto);
      conta.backups.clear();
    }
    return { ok: true };
  });

  f.set("backup-iniciar", async ({ corpo, conta, base }) => {
    exigirTexto(corpo, "dispositivoId", "kid", "motivo", "sha256", "versaoApp");
    if (!conta.ativa) throw new Recusa(409, "O backup na nuvem está desligado nesta conta.", "desligado");
    const id = crypto.randomUUID();
    const objeto = `/storage/v1/object/backups/${id}`;
    nuvem.objetos.set(objeto, Buffer.alloc(0));
    conta.backups.set(id, { id, objeto, concluido: false, tamanho: corpo.tamanho, sha256: corpo.sha256,
                            motivo: corpo.motivo, kid: corpo.kid, dispositivoId: corpo.dispositivoId,
                            versaoSchema: corpo.versaoSchema, criadoEm: new Date().toISOString() });
    return { backupId: id, url: base + objeto };
  });

  f.set("backup-concluir", async ({ corpo, conta }) => {
    exigirTexto(corpo, "backupId", "dispositivoId");
    const b = conta.backups.get(corpo.backupId);
    if (!b) throw new Recusa(404, "Envio desconhecido.", "backup");
    const bytes = nuvem.objetos.get(b.objeto) ?? Buffer.alloc(0);
    const sha = crypto.createHash("sha256").update(bytes).digest("hex");
    if (bytes.length !== b.tamanho || sha !== b.sha256) throw new Recusa(422, "O arquivo enviado não confere.", "conferencia");
    b.concluido = true;
    b.computador = manifesto(bytes)?.computador ?? "";
    return { ok: true };
  });

  f.set("backup-listar", async ({ corpo, conta }) => {
    exigirTexto(corpo, "dispositivoId");
    const backups = [...conta.backups.values()].filter((b) => b.concluido).reverse()
      .map((b) => ({ id: b.id, criadoEm: b.criadoEm, motivo: b.motivo, computador: b.computador, tamanho: b.tamanho }));
    return { backups };
  });

  f.set("backup-restaurar", async ({ corpo, conta, base }) => {
    exigirTexto(corpo, "backupId", "dispositivoId");
    const b = [...conta.backups.values()].find((x) => x.id.toLowerCase() === corpo.backupId.toLowerCase()
                                                   .replace(/^urn:uuid:/, "").replace(/[{}]/g, ""));
    if (!b || !b.concluido) throw new Recusa(404, "Ponto de restauração não encontrado.", "backup");
    return { tamanho: b.tamanho, chave: conta.chave, kid: conta.kid, url: base + b.objeto, sha256: b.sha256 };
  });
}
