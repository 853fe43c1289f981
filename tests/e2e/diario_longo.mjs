// Whether the store's write-ahead log stays small over a long day: a store of
// 10,000 sales, the year's report asked again as soon as it answers and sales
// made beside it for a while, then nothing. The size of `loja.db-wal` is read
// every 10 s during the work and for 90 s after it. A measure, not a test: it
// prints the sizes.
//
//   node tests/e2e/diario_longo.mjs build/bin/balcora <capturas> build/bin/vigia_bandeja [segundos]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { abrirComoDono, invocar, lojaComHistoria, pagina, rodar } from "./comum.mjs";

const SEGUNDOS = Number(process.argv[5] ?? 400);

// The data folder of this run: the newest of the harness's temporary folders holding a store.
function arquivoDoDiario() {
  const pastas = fs.readdirSync(os.tmpdir()).filter((n) => n.startsWith("balcora-e2e-"))
    .map((n) => path.join(os.tmpdir(), n)).sort((a, b) => fs.statSync(b).mtimeMs - fs.statSync(a).mtimeMs);
  for (const p of pastas) {
    const achado = fs.readdirSync(p, { recursive: true }).find((f) => String(f).endsWith("loja.db"));
    if (achado) return path.join(p, `${achado}-wal`);
  }
  throw new Error("loja.db não encontrado");
}
const mb = (arquivo) => (fs.existsSync(arquivo) ? fs.statSync(arquivo).size / 1048576 : 0).toFixed(1);
const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

await rodar("diario-longo", async () => {
  const driver = pagina();
  await abrirComoDono();
  const produto = await lojaComHistoria(10000);
  const diario = arquivoDoDiario();
  const lida = await invocar("caixa_ler", { codigo: produto[0] });
  const ids = [lida.ok?.variacao_id ?? lida.ok?.item?.variacao_id];
  if (!ids[0]) throw new Error(`leitura sem variação: ${JSON.stringify(lida)}`);
  const ano = new Date().getFullYear();
  await driver.executeScript(`
    window.__carga = { ligada: true, relatorios: 0, vendas: 0, erros: [] };
    const laco = async (fazer, conta) => {
      while (window.__carga.ligada) {
        try { await fazer(); window.__carga[conta]++; } catch (e) { window.__carga.erros.push(String(e)); }
      }
    };
    const ids = arguments[0];
    let n = 0;
    laco(() => window.__BALCORA__.invoke("relatorio", { periodo: { de: "${ano}-01-01", ate: "${ano}-12-31" } }), "relatorios");
    laco(async () => {
      n += 1;
      await window.__BALCORA__.invoke("caixa_vender", {
        pedido: { chave: "longo-" + String(n).padStart(8, "0"), itens: [[ids[0], 1]], pagamentos: [["dinheiro", 4990]] }, autorizacao: null });
    }, "vendas");`, ids);
  let maior = 0;
  for (let t = 0; t < SEGUNDOS; t += 10) {
    await pausa(10000);
    maior = Math.max(maior, Number(mb(diario)));
    console.log(`${t + 10} s de trabalho: loja.db-wal ${mb(diario)} MB`);
  }
  const carga = await driver.executeScript("window.__carga.ligada = false; return window.__carga");
  console.log(`${carga.relatorios} relatórios do ano e ${carga.vendas} vendas (${carga.erros.length} erros`
    + `${carga.erros.length ? `: ${carga.erros[0]}` : ""}); maior diário ${maior} MB`);
  for (let t = 0; t < 90; t += 10) {
    await pausa(10000);
    console.log(`${t + 10} s depois: loja.db-wal ${mb(diario)} MB`);
  }
});
