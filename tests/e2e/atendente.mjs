// What the live remote-support tests share: the attendant's console
// (python3-aiortc, tests/apoio/atendente), the cloud stand-in's support
// controls, and the X server asked through x11_apoio.
import { spawn, execFileSync } from "node:child_process";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { clicar, esperar, esperarTexto } from "./comum.mjs";

export const faixa = "[role=status][aria-label='Suporte remoto']";

export function suporteNaNuvem(nuvem) {
  const atendenteNaNuvem = (acao, corpo) => fetch(`${nuvem.base}/__controle/suporte/${acao}`,
    corpo === undefined ? {} : { method: "POST", body: JSON.stringify(corpo) }).then((r) => r.json());

  // The attendant's console: its lines kept, waited for by kind.
  function iniciarAtendente(...opcoes) {
    const script = fileURLToPath(new URL("../apoio/atendente/atendente.py", import.meta.url));
    const p = spawn("/usr/bin/python3", [script, "--nuvem", nuvem.base, ...opcoes], { stdio: ["pipe", "pipe", "inherit"] });
    const linhas = [];
    readline.createInterface({ input: p.stdout }).on("line", (l) => linhas.push(JSON.parse(l)));
    const a = {
      pedir: (pedido) => p.stdin.write(`${JSON.stringify(pedido)}\n`),
      enviar: (mensagem) => a.pedir({ c: "enviar", texto: JSON.stringify(mensagem) }),
      async esperar(e, filtro = () => true, ms = 30000) {
        let achada = null;
        await esperar(() => {
          const i = linhas.findIndex((l) => l.e === e && filtro(l));
          if (i >= 0) [achada] = linhas.splice(i, 1);
          return achada !== null;
        }, `o atendente: ${e}`, ms);
        return achada;
      },
      async mensagem(t) {
        const m = await a.esperar("mensagem", (l) => JSON.parse(l.texto).t === t);
        return JSON.parse(m.texto);
      },
      fim: () => {
        a.pedir({ c: "sair" });
        p.stdin.end();
      },
      // Gone at once, as a browser killed or a network cut for good: nothing more is sent.
      matar: () => p.kill("SIGKILL"),
    };
    return a;
  }

  async function statusNaNuvem(id, esperado) {
    await esperar(async () => (await atendenteNaNuvem("atendimentos")).find((a) => a.id === id)?.status === esperado,
      `o atendimento ${esperado} na nuvem`);
  }

  // The attendant's request, found from the settings section and shown in its dialog.
  async function pedidoAberto() {
    const { id } = await atendenteNaNuvem("pedir", { atendente: "Marta" });
    await clicar("button", "Verificar pedido de suporte");
    await esperarTexto("[role=alertdialog] h2", "Marta, da Pellmar, pede para ver a sua tela");
    return id;
  }

  return { iniciarAtendente, statusNaNuvem, pedidoAberto };
}

export const x11 = (apoio, tela, pedido) =>
  execFileSync(apoio, [pedido], { env: { ...process.env, DISPLAY: tela } }).toString().trim();
