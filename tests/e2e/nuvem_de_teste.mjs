// The stand-in of the maker's cloud for the end-to-end tests, given to `rodar`
// and `outraLoja` as their cloud; it ends when the test's process does, its
// standard input closing.
import { spawn } from "node:child_process";
import readline from "node:readline";
import { fileURLToPath } from "node:url";

const CHAVE = "chave-e2e";

export async function iniciarNuvem() {
  const servidor = fileURLToPath(new URL("../apoio/nuvem/servidor.mjs", import.meta.url));
  const p = spawn(process.execPath, [servidor, "--apikey", CHAVE], { stdio: ["pipe", "pipe", "inherit"] });
  const { value } = await readline.createInterface({ input: p.stdout })[Symbol.asyncIterator]().next();
  const base = `http://127.0.0.1:${JSON.parse(value).http}`;
  const controle = (acao, corpo) => fetch(`${base}/__controle/${acao}`, corpo === undefined ? {}
    : { method: "POST", body: JSON.stringify(corpo) }).then((r) => r.json());
  return {
    base,
    chave: CHAVE,
    // The accounts with their copies, as the cloud keeps them.
    contas: () => controle("contas"),
    // One scripted fault on a route of the cloud (see the stand-in).
    falhar: (falha) => controle("falhas", falha),
  };
}
