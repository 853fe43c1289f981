// The preview's stand-in: the store's rules and sentences, from memory.
import { describe, expect, it } from "vitest";
import { criarSimulador, FRASES } from "./simulador";

const recusa = (p: Promise<unknown>) => p.then((ok) => ({ ok }), (erro) => ({ erro }));

describe("preview stand-in", () => {
  it("logs the demonstration users in and guards as the store does", async () => {
    const s = criarSimulador();
    expect(await recusa(s("backup_situacao"))).toEqual({ erro: FRASES.sessao });
    expect(await recusa(s("gestao_entrar", { login: "diego", senha: "errada" }))).toEqual({ erro: FRASES.credencial });
    expect(await s("gestao_entrar", { login: " Bruno ", senha: "1111" })).toMatchObject({ perfil: "operador" });
    expect(await recusa(s("backup_situacao"))).toEqual({ erro: FRASES.permissao });
    expect(await s("gestao_entrar", { login: "diego", senha: "3333" })).toMatchObject({ perfil: "gerente" });
    expect(await recusa(s("backup_chave_recuperacao", { senha: "3333" }))).toEqual({ erro: "Só o dono pode fazer isso." });
    expect(await recusa(s("sessao_definir_tempo", { minutos: 1 }))).toEqual({ erro: "Só o dono muda o tempo de sessão." });
    const dono = (await s("gestao_entrar", { login: "helena", senha: "444444" })) as { acessos: string[] };
    expect(dono.acessos.length).toBe(15);
    expect(await s("sessao_definir_tempo", { minutos: 1 })).toBeNull();
    expect(await s("gestao_situacao")).toMatchObject({ nome: "Helena Arvoredo" });
    for (const [comando, frase] of [
      ["backup_fazer_agora", FRASES.semBackup], ["backup_nuvem_ativar", FRASES.conta],
      ["backup_nuvem_restaurar", FRASES.restaurarNuvem], ["suporte_historico", FRASES.suporte],
      ["atualizacao_instalar", FRASES.atualizar], ["troca_registrar", FRASES.indisponivel],
    ]) expect(await recusa(s(comando))).toEqual({ erro: frase });
    expect(await recusa(s("backup_configurar", { ativo: true, intervaloHoras: 8, pastaExtra: null })))
      .toEqual({ erro: FRASES.semBackup });
    // The seed's two sample backups stay visible, so the section can be seen.
    expect(await s("backup_situacao")).toMatchObject({ disponivel: true, backups: [{ motivo: "automatico" }, { motivo: "fechamento" }] });
  });

  it.each([
    ["suporte_pendente", {}, { ok: { disponivel: false, motivo: FRASES.suporte, pedido: null, aviso: null } }],
    ["suporte_situacao", {}, { ok: expect.objectContaining({ fase: "livre", id: null, controle: false }) }],
    ["suporte_aceitar", { id: "0d6a7a44-2b0c-4a39-9d4e-1f5c2b7a9e10" }, { erro: FRASES.pedidoSuporte }],
    ["suporte_captura", { captura: { superficie: "monitor", rotulo: "", largura: 0, altura: 0 } }, { ok: { controlavel: true } }],
    ["suporte_captura", { captura: { superficie: "window", rotulo: "", largura: 0, altura: 0 } }, { ok: { controlavel: false } }],
    ["suporte_controle", { concedido: true }, { erro: FRASES.semAtendimento }],
    ["suporte_controle", { concedido: false }, { ok: expect.objectContaining({ fase: "livre" }) }],
    ["suporte_oferta", { sdp: "v=0" }, { ok: null }],
    ["suporte_entrada", { mensagem: "{}" }, { ok: null }],
  ])("answers %s as a computer without remote support", async (comando, args, resposta) => {
    expect(await recusa(criarSimulador()(comando, args))).toEqual(resposta);
  });

  it("starts at the first run when asked, and creates the owner with the store's rules", async () => {
    const s = criarSimulador(undefined, true);
    expect(await s("obter_loja")).toBeNull();
    expect(await s("instalacao_precisa_dono")).toBe(true);
    await s("configurar_nome_loja", { nome: "  Loja   Nova " });
    for (const [args, frase] of [
      [{ nome: "Ana", login: "ana maria", senha: "segredo" }, "Usuário: use de 1 a 40 letras ou números, sem espaços."],
      [{ nome: " ", login: "ana", senha: "segredo" }, "Digite o nome do dono."],
      [{ nome: "Ana", login: "ana", senha: "12345" }, "A senha do dono precisa ter pelo menos 6 caracteres."],
    ] as const) expect(await recusa(s("instalacao_criar_dono", args))).toEqual({ erro: frase });
    expect(await s("instalacao_criar_dono", { nome: "Ana", login: "Ana", senha: "segredo" })).toMatchObject({ perfil: "dono" });
    expect(await recusa(s("instalacao_criar_dono", { nome: "Bia", login: "bia", senha: "segredo" })))
      .toEqual({ erro: "A loja já tem usuários. Entre com o seu usuário." });
    expect(await s("obter_loja")).toMatchObject({ nome: "Loja Nova" });
  });

  it("seeds the store's catalogue, people, credit, loans, promotion and bills", async () => {
    const s = criarSimulador(() => new Date(2026, 2, 10, 15, 0));
    await s("gestao_entrar", { login: "helena", senha: "444444" });
    expect(((await s("categorias_listar")) as unknown[]).length).toBe(12);
    const lista = (await s("produtos_listar", { busca: "" })) as { descricao: string; variacoes: number }[];
    expect(lista.length).toBe(12);
    expect(lista.find((p) => p.descricao === "Camiseta básica algodão")?.variacoes).toBe(12);
    expect(await s("produtos_listar", { busca: "7891000100110" })).toMatchObject([{ descricao: "Relógio digital esportivo" }]);
    expect(await s("painel_dia")).toMatchObject({ hoje: "2026-03-10", estoque_em_alerta: 11, clientes_em_atraso: 1,
      crediario_vencido: 8990 + 179 + 36 });
    expect(await s("cliente_obter", { id: 2 })).toMatchObject({ em_aberto: 17980, vencidas: 1, abertas: [
      { vencimento: "2026-02-26", dias_atraso: 12, multa: 179, juros: 36, total: 9205 },
      { vencimento: "2026-03-28", dias_atraso: 0, total: 8990 }] });
    expect(await s("aniversariantes", { mes: 3 })).toMatchObject([{ nome: "Beatriz Moreira", dia: 15 }]);
    expect(await s("promocoes_listar")).toMatchObject([{ nome: "Liquidação de bonés", inicio: "2026-03-10", fim: "2026-03-16" }]);
    expect(await s("condicionais_listar")).toMatchObject([{ cliente: "Beatriz Moreira", prazo: "2026-03-12", pecas: 3 }]);
    expect(await s("contas_resumo")).toMatchObject({ vencidas: 1, valor_vencidas: 89950, proximos_7_dias: 1 });
    // The same stock figures as the program's demonstration store.
    expect(await s("relatorio", { periodo: { de: "2026-03-01", ate: "2026-03-31" } })).toMatchObject({
      estoque: { pecas: 120, valor_custo: 381180, valor_venda: 899800, abaixo_minimo: 9, zerados: 2 } });
    expect(await s("promocao_criar", { promocao: { nome: "Meias", regra: { tipo: "percentual", percentual: 1000 },
      produto_id: 6, categoria_id: null, inicio: "2026-03-20", fim: "2026-03-25" }, autorizacao: null })).toBe(2);
    await s("promocao_encerrar", { id: 1 });
    expect(await s("promocoes_listar")).toMatchObject([
      { id: 2, alvo: "Produto: Meia cano médio (kit 3 pares)", situacao: "agendada" }, { id: 1, situacao: "encerrada" }]);
  });

  it("keeps the till's shift and reads codes with the running promotion", async () => {
    const s = criarSimulador(() => new Date(2026, 2, 10, 15, 0));
    await s("gestao_entrar", { login: "bruno", senha: "1111" });
    expect(await s("caixa_ler", { codigo: "2000000000176" })).toMatchObject({ variacao: "Preto", preco: 5990,
      promocoes: [{ nome: "Liquidação de bonés", regra: { tipo: "percentual", percentual: 2000 } }] });
    expect(await s("caixa_ler", { codigo: "2000000000015" })).toMatchObject({ variacao: "P · Preta", promocoes: [] });
    await s("caixa_abrir", { fundo: 1000 });
    for (const [tipo, valor] of [["suprimento", 100], ["sangria", 300]] as const)
      await s("caixa_movimentar", { movimento: { tipo, valor, motivo: "" } });
    expect(await s("caixa_fechar", { contado: 700 })).toMatchObject({ esperado: 800, diferenca: -100,
      dinheiro: { fundo: 1000, suprimentos: 100, sangrias: 300 } });
    expect(await s("caixa_situacao")).toMatchObject({ turno: null, limite_desconto: 1000 });
  });

  it("sells at the promotion's price, moves the stock and counts the sale in the day and the shift", async () => {
    const s = criarSimulador(() => new Date(2026, 2, 10, 15, 0));
    await s("gestao_entrar", { login: "bruno", senha: "1111" });
    await s("caixa_abrir", { fundo: 1000 });
    const pedido = (chave: string, desconto: object) => ({ pedido: { chave, desconto,
      itens: [{ variacao_id: 17, quantidade: 2 }, { variacao_id: 1, quantidade: 1 }],
      pagamentos: [{ forma: "dinheiro", valor: 20000 }], vendedor_id: 1, cliente_id: null }, autorizacao: null });
    expect(await recusa(s("caixa_vender", pedido("a", { tipo: "percentual", valor: 5000 })))).toEqual({
      erro: "Desconto de 50% passa do limite de 10% do seu perfil. Peça a senha do gerente ou do dono." });
    const feita = (await s("caixa_vender", pedido("b", { tipo: "nenhum" }))) as { venda: any };
    expect(feita.venda).toMatchObject({ numero: 1, vendedor: "Marina Souza", itens: [
      { preco_unitario: 4792, total: 9584, preco_cheio: 5990, promocao: "Liquidação de bonés · 20% de desconto" },
      { preco_unitario: 4990, total: 4990, preco_cheio: null }],
      resumo: { subtotal: 16970, promocao: 2396, desconto: 0, total: 14574, pago: 20000, troco: 5426, pecas: 3 } });
    expect(await s("caixa_vender", pedido("b", { tipo: "nenhum" }))).toMatchObject({ venda: { numero: 1, repetida: true } });
    expect(await s("caixa_item_variacao", { variacaoId: 17 })).toMatchObject({ saldo: 5 });
    expect(await s("caixa_vendas")).toMatchObject([{ numero: 1, total: 14574, formas: "dinheiro" }]);
    await s("gestao_entrar", { login: "helena", senha: "444444" });
    expect(await s("painel_dia")).toMatchObject({ vendas: 1, faturamento: 14574, pecas: 3, caixa_aberto: true,
      por_forma: [{ forma: "dinheiro", valor: 14574 }], mais_vendidos: [{ descricao: "Boné aba curva", pecas: 2 }, {}] });
    expect(await s("caixa_fechar", { contado: 15574 })).toMatchObject({ esperado: 15574, diferenca: 0, vendas: 1,
      total_vendido: 14574, dinheiro: { vendas: 14574 } });
  });
});
