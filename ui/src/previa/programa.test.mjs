// The preview's answers laid beside the real program's (the headless command
// host on the demonstration store, as the build gives it), so that a screen
// sees the same shapes in both. Plain JavaScript: it drives a child process
// with Node's own modules, which the page's type checking does not know.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { describe, expect, it } from "vitest";
import { criarSimulador } from "./simulador";

const PREPARO = "só no programa";
const dois = (n) => String(n).padStart(2, "0");
const hoje = () => {
  const d = new Date();
  return `${d.getFullYear()}-${dois(d.getMonth() + 1)}-${dois(d.getDate())}`;
};
// A sale request as the till sends it: its key from `n`, lines [variation, pieces], payments [form, amount].
const venda = (n, itens, pagamentos, desconto = { tipo: "nenhum" }, vendedor = null) => ["caixa_vender", {
  pedido: { chave: n.toString(16).padStart(32, "0"), itens: itens.map(([variacao_id, quantidade]) => ({ variacao_id, quantidade })),
    desconto, pagamentos: pagamentos.map(([forma, valor]) => ({ forma, valor })), vendedor_id: vendedor, cliente_id: null,
    parcelas: null, vale_troca: null, cpf_nota: null, condicional_id: null, orcamento_id: null },
  autorizacao: null }];
const recusa = (p) => p.then((ok) => ({ ok }), (erro) => ({ erro }));

// The JSON shape of an answer: object keys with their shapes, an array by its
// first element, a scalar by its type; null matches anything.
function forma(v) {
  if (v === null) return null;
  if (Array.isArray(v)) return v.length ? [forma(v[0])] : [];
  if (typeof v === "object") return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, forma(x)]).sort());
  return typeof v;
}
function comparar(a, b, onde) {
  if (a === null || b === null) return [];
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b)) return [`${onde}: lista só num lado`];
    return a.length && b.length ? comparar(a[0], b[0], `${onde}[0]`) : [];
  }
  if (typeof a === "object" || typeof b === "object") {
    if (typeof a !== "object" || typeof b !== "object") return [`${onde}: objeto só num lado`];
    const chaves = [...new Set([...Object.keys(a), ...Object.keys(b)])].sort();
    return chaves.flatMap((k) => (k in a && k in b ? comparar(a[k], b[k], `${onde}.${k}`) : [`${onde}.${k}: só num lado`]));
  }
  return a === b ? [] : [`${onde}: ${a} × ${b}`];
}

// The command host built beside this interface (given by the build), or none.
const programa = process.env.BALCORA_CMD;

describe.skipIf(!programa || !fs.existsSync(programa))("preview answers beside the program's", () => {
  it.each([
    [[["info_app"], ["obter_loja"], ["instalacao_precisa_dono"], ["gestao_situacao"]]],
    [[["gestao_entrar", { login: "helena", senha: "444444" }], ["gestao_situacao"], ["usuarios_listar"],
      ["sessao_tempo"], ["politica_troca_obter"], ["cashback_regras_obter"], ["backup_situacao"],
      ["backup_configurar", { ativo: true, intervaloHoras: 6, pastaExtra: null }],
      ["backup_fazer_agora"], ["backup_chave_recuperacao", { senha: "444444" }], ["selo_situacao"], ["auditoria_conferir"]]],
    // Records that the preview seeds are first made on the program, so that
    // its lists have an element to compare.
    [[["gestao_entrar", { login: "helena", senha: "444444" }],
      ["conta_lancar", { conta: { descricao: "Aluguel", vencimento: "2030-01-10", valor: 1000 } }, PREPARO],
      ["promocao_criar", { promocao: { nome: "Bonés", regra: { tipo: "percentual", percentual: 2000 }, produto_id: null,
        categoria_id: 3, inicio: "2030-01-01", fim: "2030-01-05" }, autorizacao: null }, PREPARO],
      ["condicional_abrir", { condicional: { cliente_id: 1, vendedor_id: null, prazo_dias: 2, observacao: "",
        itens: [{ variacao_id: 17, quantidade: 1 }] } }, PREPARO],
      ["categorias_listar"], ["produtos_listar", { busca: "" }], ["produtos_listar", { busca: "camiseta" }],
      ["produto_obter", { id: 1 }], ["estoque_historico", { produtoId: null }], ["vendedores_listar"],
      ["clientes_listar", { busca: "" }], ["cliente_obter", { id: 2 }], ["crediario_regras_obter"],
      ["cashback_regras_salvar", { regras: { percentual: 2500, validade_dias: 30 } }],
      ["cashback_regras_salvar", { regras: { percentual: 500, validade_dias: 30 } }],
      ["caixa_situacao"], ["caixa_vendas"], ["promocoes_listar"], ["condicionais_listar"], ["orcamentos_listar"],
      ["contas_listar"], ["contas_resumo"], ["painel_dia"]]],
    [[["gestao_entrar", { login: "helena", senha: "444444" }],
      ["relatorio", { periodo: { de: "2026-01-01", ate: "2026-01-31" } }], ["comissoes", { de: "2026-01-01", ate: "2026-01-31" }],
      ["fluxo_caixa", { de: "2026-01-01", ate: "2026-01-31" }], ["fiscal_tela"], ["impressora_obter"], ["impressora_testar"],
      ["cashback_saldo", { clienteId: 1 }],
      ...[{ nome: "x", regra: { tipo: "percentual", percentual: 2000 } },
        { nome: "Bonés", regra: { tipo: "percentual", percentual: 9500 } },
        { nome: "Bonés", regra: { tipo: "leve_pague", leve: 3, pague: 3 } },
        { nome: "Bonés", regra: { tipo: "percentual", percentual: 2000 }, fim: "2029-12-01" },
        { nome: "Bonés", regra: { tipo: "percentual", percentual: 2000 }, fim: "2031-01-01" },
        { nome: "Bonés", regra: { tipo: "percentual", percentual: 2000 }, categoria_id: null },
        { nome: "Bonés", regra: { tipo: "percentual", percentual: 2000 }, inicio: "2020-01-01", fim: "2020-01-05" },
      ].map((p) => ["promocao_criar", { promocao: { produto_id: null, categoria_id: 3, inicio: "2030-01-01",
        fim: "2030-01-05", ...p }, autorizacao: null }]),
      ["promocao_encerrar", { id: 999 }]]],
    // The till's shift and its code reading; a promotion from today on marks the caps.
    [[["gestao_entrar", { login: "helena", senha: "444444" }],
      ["caixa_movimentar", { movimento: { tipo: "sangria", valor: 100, motivo: "" } }], ["caixa_fechar", { contado: 0 }],
      ["caixa_abrir", { fundo: -1 }], ["caixa_abrir", { fundo: 1000 }], ["caixa_abrir", { fundo: 1000 }],
      ["promocao_criar", { promocao: { nome: "Liquidação", regra: { tipo: "percentual", percentual: 2000 }, produto_id: null,
        categoria_id: 3, inicio: hoje(), fim: hoje() }, autorizacao: null }, PREPARO],
      ["caixa_ler", { codigo: " 2000000000176 " }], ["caixa_ler", { codigo: "camiseta" }],
      ["caixa_itens_produto", { produtoId: 3 }], ["caixa_item_variacao", { variacaoId: 1 }],
      ["caixa_item_variacao", { variacaoId: 999 }],
      ["caixa_movimentar", { movimento: { tipo: "sangria", valor: 0, motivo: "" } }],
      ["caixa_movimentar", { movimento: { tipo: "suprimento", valor: 100, motivo: "" } }],
      ["caixa_movimentar", { movimento: { tipo: "sangria", valor: 5000, motivo: "" } }],
      ["caixa_movimentar", { movimento: { tipo: "sangria", valor: 300, motivo: "" } }],
      ["caixa_situacao"], ["painel_dia"], ["caixa_fechar", { contado: -5 }], ["caixa_fechar", { contado: 700 }],
      ["caixa_situacao"]]],
    // Sales with plain payments: refusals, change, stock, the day and the shift.
    [[["gestao_entrar", { login: "bruno", senha: "1111" }],
      venda(0, [[17, 1]], [["dinheiro", 20000]]), ["caixa_abrir", { fundo: 1000 }],
      venda(1, [[26, 1]], [["dinheiro", 2000]]), venda(2, [[26, 1]], [["dinheiro", 20000]], { tipo: "percentual", valor: 5000 }),
      venda(3, [], [["dinheiro", 20000]]), venda(4, [[26, 1]], [["pix", 20000]]),
      venda(5, [[23, 5]], [["pix", 17450]]), venda(6, [[17, 2], [1, 1]], [["dinheiro", 20000]], { tipo: "valor", valor: 90 }, 1),
      venda(6, [[17, 2], [1, 1]], [["dinheiro", 20000]], { tipo: "valor", valor: 90 }, 1),
      venda(7, [[26, 1]], [["credito", 5000], ["dinheiro", 5000]]),
      ["caixa_vendas"], ["caixa_venda", { numero: 2 }], ["caixa_venda", { numero: 99 }], ["painel_dia"],
      ["estoque_historico", { produtoId: 7 }], ["produto_obter", { id: 7 }], ["caixa_fechar", { contado: 700 }]]],
    // Customers: the rules of a record, what only a manager may change, a new one, a change, a repeated CPF.
    [[["gestao_entrar", { login: "bruno", senha: "1111" }],
      ...[{ nome: "A" }, { cpf: "123" }, { cpf: "111.111.111-11" }, { cpf: "11.222.333/0001-81" }, { telefone: "1234" },
        { endereco: "x".repeat(121) }, { limite: -1 }, { nascimento: "31/12/1990" }, {}, { cpf: "274.185.936-19" }]
        .map((d) => ["cliente_salvar", { id: null, dados: { nome: "Ana Lima", cpf: "529.982.247-25", telefone: "(19) 99999-0000",
          endereco: "", limite: 0, ativo: true, nascimento: null, ...d } }]),
      ["cliente_salvar", { id: null, dados: { nome: "Rui Costa", cpf: "111.444.777-35", telefone: "", endereco: "",
        limite: 100, ativo: true, nascimento: null } }],
      ["cliente_salvar", { id: 2, dados: { nome: "Carlos Pires", cpf: "53816294782", telefone: "", endereco: "",
        limite: 50000, ativo: false, nascimento: null } }],
      ["gestao_entrar", { login: "diego", senha: "3333" }],
      ["cliente_salvar", { id: 2, dados: { nome: "Carlos Pires", cpf: "53816294782", telefone: "", endereco: "Rua A",
        limite: 0, ativo: false, nascimento: "1980-05-02" } }],
      ["cliente_salvar", { id: 2, dados: { nome: "Carlos Pires", cpf: "529.982.247-25", telefone: "", endereco: "",
        limite: 0, ativo: true, nascimento: null } }],
      ["clientes_listar", { busca: "" }]]],
    // Categories, printing again, and records looked up.
    [[["gestao_entrar", { login: "helena", senha: "444444" }],
      ...["  chapéus  de  PALHA ", "Chapéus de palha", "", "Bonés!", "TV e som", "x".repeat(41)]
        .map((nome) => ["categoria_criar", { nome }]), ["categorias_listar"],
      ["caixa_reimprimir", { numero: 99 }], ["venda_imprimir_presente", { numero: 99 }],
      ["condicional_imprimir", { id: 99 }], ["orcamento_imprimir", { id: 99 }], ["orcamento_obter", { id: 99 }],
      ["condicional_abrir", { condicional: { cliente_id: 1, vendedor_id: null, prazo_dias: 2, observacao: "",
        itens: [{ variacao_id: 17, quantidade: 1 }] } }, PREPARO],
      ["condicional_obter", { id: 1 }], ["condicional_obter", { id: 99 }], ["vale_consultar", { codigo: "VT12345678" }]]],
    // The team, by a manager: what he may not do, then a new cashier.
    [[["gestao_entrar", { login: "diego", senha: "3333" }],
      ...[{ perfil: "gerente" }, { login: "a b" }, { senha: "123" }, { nome: " " }, { permissoes: ["criar_categoria"] },
        {}, {}].map((u) => ["usuarios_criar", { usuario: { login: "bia", nome: "Bia", perfil: "operador", senha: "4321",
        permissoes: null, vendedor_id: null, ...u } }]),
      ["usuarios_listar"],
      ["usuarios_alterar", { id: 3, alteracao: { nome: "Diego", perfil: "operador", ativo: true, permissoes: null, vendedor_id: null } }],
      ["usuarios_alterar", { id: 4, alteracao: { nome: "Helena", perfil: "dono", ativo: true, permissoes: null, vendedor_id: null } }],
      ["usuarios_alterar", { id: 1, alteracao: { nome: "Bruno C.", perfil: "fiscal", ativo: true, permissoes: ["vender"], vendedor_id: null } }],
      ["usuarios_redefinir_senha", { id: 4, senha: "123456" }], ["usuarios_redefinir_senha", { id: 1, senha: "12" }],
      ["usuarios_redefinir_senha", { id: 1, senha: "9876" }], ["usuarios_listar"],
      ["gestao_entrar", { login: "bruno", senha: "9876" }], ["gestao_situacao"]]],
    [[["gestao_entrar", { login: "bruno", senha: "1111" }], ["backup_situacao"], ["usuarios_listar"],
      ["gestao_entrar", { login: "nada", senha: "1" }]]],
  ])("sequence %#", async (pedidos) => {
    const pasta = fs.mkdtempSync(path.join(os.tmpdir(), "balcora-previa-"));
    const p = spawn(programa, ["--demo"], {
      env: { ...process.env, BALCORA_PASTA_DADOS: path.join(pasta, "dados"), XDG_CONFIG_HOME: pasta },
      stdio: ["pipe", "pipe", "ignore"],
    });
    const linhas = readline.createInterface({ input: p.stdout })[Symbol.asyncIterator]();
    const s = criarSimulador();
    try {
      for (const [comando, args, so] of pedidos) {
        p.stdin.write(`${JSON.stringify({ comando, args: args ?? {} })}\n`);
        const real = JSON.parse((await linhas.next()).value);
        if (so === PREPARO) {
          expect(real, comando).toHaveProperty("ok");
          continue;
        }
        const nosso = await recusa(s(comando, args));
        expect("erro" in nosso ? "erro" : "ok", `${comando}: ${JSON.stringify(real)}`).toBe("erro" in real ? "erro" : "ok");
        if ("erro" in real) expect(nosso).toEqual({ erro: real.erro });
        else expect(comparar(forma(real.ok), forma(nosso.ok), comando)).toEqual([]);
      }
    } finally {
      p.stdin.end();
      await new Promise((r) => p.on("exit", r));
      fs.rmSync(pasta, { recursive: true, force: true });
    }
  });
});
