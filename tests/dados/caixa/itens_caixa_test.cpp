/*
 * Checks how the till reads a piece: its row, the promotions of the day, the wholesale price and
 * the pieces that are out of the shop. The separate reads (variacao_por_codigo, variacao_por_id,
 * then montar_item_da_variacao and dados_extras_do_item) are tested first. They then serve as the
 * reference for leitura_por_codigo, which gathers the same data in one scan. itens_para_venda is
 * checked as the step that prices an order again from the database. The last test uses two
 * connections to show that a scan sees a single state of the shop.
 */
#include "dados/caixa/itens.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/caixa/turnos.hpp"
#include "apoio/pasta_temporaria.hpp"

using namespace balcora::dados;
using namespace balcora::dados::caixa;
using balcora::dominio::Atacado;
using balcora::dominio::PromocaoLevePague;
using balcora::dominio::PromocaoPercentual;
using balcora::teste::cadastrar;
using balcora::teste::executar;

namespace {

// A fresh in-memory shop for each test. pool refers into banco, so the order of the two members
// must stay.
struct Loja {
    Banco banco = abrir_memoria_sem_dados().value();
    Pool& pool = *banco.pool;
};

// Builds an item through the separate reads: row by id, item from the row, then the extras for
// today's date. variacao_id must belong to a stored variation. Each call reads the database again,
// so tests can change rows between calls and compare the results.
ItemDoCaixa completo(Pool& pool, std::int64_t variacao_id) {
    auto c = pool.emprestar();
    auto linha = variacao_por_id(**c, variacao_id);
    EXPECT_TRUE(linha && *linha);
    auto item = montar_item_da_variacao(**linha);
    auto hoje = ler_data_de_hoje(**c);
    auto r = dados_extras_do_item(item, **c, *hoje);
    EXPECT_TRUE(r) << (r ? "" : r.error().depuracao());
    return item;
}

}  // namespace

TEST(ItensDoCaixa, ConsultaPorCodigoPorVariacaoEPorProduto) {
    Loja l;
    // Each variation is given as size, colour, code and opening stock, and the ids come back in
    // the same order.
    auto camiseta = cadastrar(l.pool, "Camiseta", 4990, {{"P", "Azul", "ABC123", 4}, {"M", "", "", 0}, {"G", "", "", 0}});
    auto bone = cadastrar(l.pool, "Boné", 2500, {{"", "", "7891234567895", 0}});
    // Switches off size M, the middle one, so the list by product must skip it and still keep the
    // order of the others.
    executar(l.pool, "UPDATE variacoes SET ativa = 0 WHERE id = " + std::to_string(camiseta[1]));
    auto c = l.pool.emprestar();

    auto achada = variacao_por_codigo(**c, "ABC123").value();
    ASSERT_TRUE(achada);
    EXPECT_EQ(achada->variacao_id, camiseta[0]);
    EXPECT_EQ(achada->saldo, 4);
    EXPECT_EQ(achada->garantia_meses, std::nullopt);
    EXPECT_EQ(achada->custo, 100);
    // Size and colour are joined with " · " into one text. The fields not named here, such as
    // promotions, wholesale price and pieces out, must still be at their defaults, because only
    // dados_extras_do_item fills them.
    EXPECT_EQ(montar_item_da_variacao(*achada),
              (ItemDoCaixa{.variacao_id = camiseta[0], .produto_id = achada->produto_id, .descricao = "Camiseta",
                           .variacao = "P · Azul", .codigo = "ABC123", .preco = 4990, .saldo = 4}));
    // Plain text equality: another case is another code.
    EXPECT_EQ(variacao_por_codigo(**c, "abc123").value(), std::nullopt);
    // Without size and colour the variation still gets a text to show.
    EXPECT_EQ(montar_item_da_variacao(*variacao_por_codigo(**c, "7891234567895").value()).variacao, "Único");

    // By id whatever its state; by product only the active ones, in id order.
    auto inativa = variacao_por_id(**c, camiseta[1]).value();
    ASSERT_TRUE(inativa);
    EXPECT_FALSE(inativa->variacao_ativa);
    // An unknown id is a successful read with no value, not an error.
    EXPECT_EQ(variacao_por_id(**c, 999).value(), std::nullopt);
    auto ativas = variacoes_do_produto(**c, achada->produto_id).value();
    ASSERT_EQ(ativas.size(), 2U);
    EXPECT_EQ(ativas[0].variacao_id, camiseta[0]);
    EXPECT_EQ(ativas[1].variacao_id, camiseta[2]);
    // P and G are still active themselves, yet the list becomes empty: both the product's flag and
    // the variation's flag must be on.
    ASSERT_TRUE((*c)->executar("UPDATE produtos SET ativo = 0 WHERE id = ?1", achada->produto_id));
    EXPECT_TRUE(variacoes_do_produto(**c, achada->produto_id).value().empty());
    EXPECT_TRUE(variacoes_do_produto(**c, 999).value().empty());
    (void)bone;
}

TEST(ItensDoCaixa, PromocoesDeHojeEmOrdemDeCadastro) {
    Loja l;
    auto v = cadastrar(l.pool, "Camiseta", 4990, {{"P", "", "", 0}});
    auto outro = cadastrar(l.pool, "Calça", 9990, {{"P", "", "", 0}});
    // Dates are relative to the local day, so the test holds on whatever day it runs. Both ends of
    // the period count: promotion 1 ends today and still applies. Promotion 2 has not begun, 3 is
    // switched off, 4 ended yesterday and 6 is for another category. Promotion 5 names no product
    // and reaches the item through its category.
    executar(l.pool, R"(
        INSERT INTO promocoes (id, nome, tipo, percentual, leve, pague, produto_id, categoria_id, inicio, fim, ativa, criada_por) VALUES
        (1, 'Acaba hoje', 'percentual', 1500, NULL, NULL, 1, NULL, date('now', 'localtime', '-3 days'), date('now', 'localtime'), 1, 'x'),
        (2, 'Começa amanhã', 'percentual', 1000, NULL, NULL, 1, NULL, date('now', 'localtime', '+1 day'), date('now', 'localtime', '+9 days'), 1, 'x'),
        (3, 'Encerrada', 'percentual', 1000, NULL, NULL, 1, NULL, date('now', 'localtime'), date('now', 'localtime'), 0, 'x'),
        (4, 'Acabou ontem', 'percentual', 1000, NULL, NULL, 1, NULL, date('now', 'localtime', '-9 days'), date('now', 'localtime', '-1 day'), 1, 'x'),
        (5, 'Leve 3', 'leve_pague', NULL, 3, 2, NULL, 1, date('now', 'localtime'), date('now', 'localtime', '+1 day'), 1, 'x'),
        (6, 'Outra categoria', 'percentual', 1000, NULL, NULL, NULL, 2, date('now', 'localtime'), date('now', 'localtime'), 1, 'x'))");
    auto item = completo(l.pool, v[0]);
    EXPECT_EQ(item.promocoes, (std::vector<PromocaoDoItem>{{"Acaba hoje", PromocaoPercentual{1500}},
                                                           {"Leve 3", PromocaoLevePague{3, 2}}}));
    // Promotions are only listed at this stage; the price stays the registered one.
    EXPECT_EQ(item.preco, 4990);
    // The category promotion reaches every product of the category.
    EXPECT_EQ(completo(l.pool, outro[0]).promocoes, (std::vector<PromocaoDoItem>{{"Leve 3", PromocaoLevePague{3, 2}}}));
}

TEST(ItensDoCaixa, AtacadoSoComPrecoEMinimo) {
    Loja l;
    auto v = cadastrar(l.pool, "Meia", 1000, {{"", "", "", 0}});
    EXPECT_EQ(completo(l.pool, v[0]).atacado, std::nullopt);
    // The wholesale price needs both columns. This leaves a price without a minimum, and the last
    // update leaves a minimum without a price; both must give no wholesale price at all.
    executar(l.pool, "UPDATE produtos SET preco_atacado = 800");
    EXPECT_EQ(completo(l.pool, v[0]).atacado, std::nullopt);
    executar(l.pool, "UPDATE produtos SET atacado_minimo = 6");
    EXPECT_EQ(completo(l.pool, v[0]).atacado, (Atacado{800, 6}));
    executar(l.pool, "UPDATE produtos SET preco_atacado = NULL");
    EXPECT_EQ(completo(l.pool, v[0]).atacado, std::nullopt);
}

TEST(ItensDoCaixa, PecasForaDaPrateleira) {
    Loja l;
    auto v = cadastrar(l.pool, "Vestido", 15000, {{"P", "", "", 1}, {"M", "", "", 0}});
    EXPECT_EQ(completo(l.pool, v[0]).fora, 0);
    executar(l.pool, "INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Rita', '52998224725')");
    const auto p = std::to_string(v[0]);
    // Out: an open consignment's unreturned pieces and a reserving quote valid until today.
    // Not out: a closed consignment, a quote that does not reserve, one valid until yesterday, a cancelled one.
    executar(l.pool, R"(
        INSERT INTO condicionais (id, cliente_id, prazo, usuario) VALUES (1, 1, '2030-01-01', 'x'), (2, 1, '2030-01-01', 'x');
        INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario, devolvida) VALUES
            (1, )" + p + R"(, 3, 100, 1), (2, )" + p + R"(, 5, 100, 0);
        UPDATE condicionais SET fechado_em = 'x', fechado_por = 'x' WHERE id = 2;
        INSERT INTO orcamentos (id, validade, reservar, usuario) VALUES
            (1, date('now', 'localtime'), 1, 'x'), (2, date('now', 'localtime'), 0, 'x'),
            (3, date('now', 'localtime', '-1 day'), 1, 'x'), (4, date('now', 'localtime'), 1, 'x');
        INSERT INTO orcamento_itens (orcamento_id, variacao_id, quantidade, preco_unitario) VALUES
            (1, )" + p + ", 4, 100), (2, " + p + ", 7, 100), (3, " + p + ", 8, 100), (4, " + p + R"(, 9, 100);
        UPDATE orcamentos SET situacao = 'cancelado', fechado_em = 'x', fechado_por = 'x' WHERE id = 4;)");
    // Consignment 1 sent out 3 pieces and got 1 back, leaving 2, and quote 1 reserves 4. If one of
    // the excluded rows were counted by mistake, its quantity (5, 7, 8 or 9) would show in the
    // sum.
    auto item = completo(l.pool, v[0]);
    EXPECT_EQ(item.fora, 2 + 4);
    EXPECT_EQ(item.saldo, 1);  // the balance may stay below what is out
    // Pieces out are counted by variation: size M of the same dress is unaffected.
    EXPECT_EQ(completo(l.pool, v[1]).fora, 0);
}

TEST(ItensDoCaixa, PrecosDaVendaRelidosDoBanco) {
    Loja l;
    auto v = cadastrar(l.pool, "Camiseta", 5000, {{"P", "", "", 0}, {"M", "", "", 0}});
    auto inativo = cadastrar(l.pool, "Calça", 9000, {{"", "", "", 0}});
    executar(l.pool, "UPDATE produtos SET ativo = 0 WHERE descricao = 'Calça';"
                     "INSERT INTO promocoes (nome, tipo, leve, pague, produto_id, inicio, fim, criada_por) VALUES "
                     "('Leve 3', 'leve_pague', 3, 2, 1, date('now', 'localtime'), date('now', 'localtime'), 'x')");
    auto c = l.pool.emprestar();
    const auto hoje = ler_data_de_hoje(**c).value();
    // Neither line has 3 pieces, but both are of the same product and together make 2 + 1 = 3.
    // That reaches "take 3, pay 2", so one piece of 5000 is free. The lines are also in reverse id
    // order, to show that the result keeps the order of the request.
    const std::vector<balcora::dominio::ItemPedido> pedido{{v[1], 2}, {v[0], 1}};
    auto r = itens_para_venda(**c, std::nullopt, pedido, {}, hoje);
    ASSERT_TRUE(r) << r.error().depuracao();
    EXPECT_EQ(r->leve_pague, 5000);
    ASSERT_EQ(r->itens.size(), 2U);
    EXPECT_EQ(r->itens[0].variacao, "M");
    // The saving is reported in leve_pague; this line's total is still 1 × 5000.
    EXPECT_EQ(r->itens[1].total, 5000);

    // One missing piece refuses the whole order, even though the first line is valid.
    const std::vector<balcora::dominio::ItemPedido> sumida{{v[0], 1}, {999, 1}};
    EXPECT_EQ(itens_para_venda(**c, std::nullopt, sumida, {}, hoje).error().mensagem(),
              "Uma das peças da venda não foi encontrada. Leia de novo.");
    // A price of 100 is handed in for this piece, but that does not get round the check that the
    // product is active.
    const std::vector<balcora::dominio::ItemPedido> desativada{{inativo[0], 1}};
    EXPECT_EQ(itens_para_venda(**c, 7, desativada, {{inativo[0], 100}}, hoje).error().mensagem(),
              "Calça está desativado no cadastro e não pode ser vendido.");
}

// The scan's one read gives, code by code, what the item query and the
// separate reads give: the row, the pieces out, the day's promotions, the
// wholesale price (none, half set, set), for active and inactive ones, and no
// row for an unknown code.
TEST(ItensDoCaixa, LeituraDoCaixaIgualALeiturasSeparadas) {
    Loja l;
    auto camiseta = cadastrar(l.pool, "Camiseta", 4990, {{"P", "Azul", "C-P", 2}, {"M", "", "C-M", 0}});
    auto meia = cadastrar(l.pool, "Meia", 1000, {{"", "", "7891234567895", 5}});
    auto bone = cadastrar(l.pool, "Boné", 2500, {{"", "", "B-1", 0}});
    // cadastrar returns variation ids, so completo is called here just to learn the product ids.
    // These calls finish while the text is being built, before the script changes anything.
    // Afterwards Meia has a full wholesale price, Boné has a price without a minimum, and Camiseta
    // has none but has a promotion and a reserved quote.
    executar(l.pool, "UPDATE produtos SET preco_atacado = 800, atacado_minimo = 6 WHERE id = " +
                         std::to_string(completo(l.pool, meia[0]).produto_id) +
                         "; UPDATE produtos SET preco_atacado = 2000 WHERE id = " +
                         std::to_string(completo(l.pool, bone[0]).produto_id) +
                         "; UPDATE variacoes SET ativa = 0 WHERE id = " + std::to_string(camiseta[1]) +
                         "; INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) VALUES "
                         "('Semana', 'percentual', 1000, " + std::to_string(completo(l.pool, camiseta[0]).produto_id) +
                         ", date('now', 'localtime', '-1 day'), date('now', 'localtime', '+1 day'), 'x')" +
                         "; INSERT INTO orcamentos (id, validade, reservar, usuario) VALUES (1, date('now', 'localtime'), 1, 'x');"
                         " INSERT INTO orcamento_itens (orcamento_id, variacao_id, quantidade, preco_unitario) VALUES (1, " +
                         std::to_string(camiseta[0]) + ", 3, 100);");
    auto c = l.pool.emprestar();
    for (const char* codigo : {"C-P", "C-M", "7891234567895", "B-1", "nenhum"}) {
        auto lida = leitura_por_codigo(**c, codigo);
        auto linha = variacao_por_codigo(**c, codigo);
        ASSERT_TRUE(lida && linha) << codigo;
        // Both reads must agree on whether the code exists before either row is used. For "nenhum"
        // both are empty, and the loop moves on because there is nothing to dereference.
        ASSERT_EQ(lida->has_value(), linha->has_value()) << codigo;
        if (!*linha) continue;
        const auto& l1 = **lida;
        EXPECT_EQ(l1.linha, **linha) << codigo;
        auto item = montar_item_da_variacao(**linha);
        ASSERT_TRUE(dados_extras_do_item(item, **c, ler_data_de_hoje(**c).value()));
        EXPECT_EQ(l1.fora, item.fora) << codigo;
        EXPECT_EQ(l1.promocoes, item.promocoes) << codigo;
        EXPECT_EQ(l1.atacado, item.atacado) << codigo;
    }
    // The loop would also pass if both ways of reading missed the same data, so known values are
    // checked here as well: the 3 reserved pieces, the one promotion and the full wholesale price.
    EXPECT_EQ((*leitura_por_codigo(**c, "C-P"))->fora, 3);
    EXPECT_EQ((*leitura_por_codigo(**c, "C-P"))->promocoes.size(), 1U);
    EXPECT_EQ((*leitura_por_codigo(**c, "7891234567895"))->atacado, (Atacado{800, 6}));
    // The text date() gives is checked as the separate read checks it.
    EXPECT_EQ(data_de_hoje(std::nullopt).error().mensagem(), FRASE_DATA_INVALIDA);
}

// A promotion committed by another connection while a scan is being read is
// not half seen: the scan's reads after the item's row see the store as the
// item's row saw it, and the next scan sees the promotion.
TEST(ItensDoCaixa, LeituraDoCaixaVeUmSoEstadoDaLoja) {
    // A file lets two connections work on the same stored shop. pasta is declared before banco, so
    // the folder outlives the open database.
    balcora::teste::PastaTemporaria pasta;
    auto banco = abrir_banco((pasta / "loja.db").string()).value();
    auto meia = cadastrar(*banco.pool, "Meia", 1000, {{"", "", "M-1", 5}});
    const auto produto = completo(*banco.pool, meia[0]).produto_id;
    // Both loans are held at the same time, so the reader and the writer are different
    // connections.
    auto leitor = banco.pool->emprestar();
    auto outra = banco.pool->emprestar();
    ASSERT_TRUE(leitor && outra);
    // State for the trace callback below. SQLite takes a plain function pointer, so the lambda
    // cannot capture and reaches this through the void pointer. feito limits the insert to one
    // time and also tells the test that the hook really ran.
    struct Meio {
        const Conexao* outra;
        std::string promocao;
        bool feito = false;
    } meio{&**outra,
           "INSERT INTO promocoes (nome, tipo, percentual, produto_id, inicio, fim, criada_por) VALUES ('Dia', "
           "'percentual', 1000, " + std::to_string(produto) +
               ", date('now', 'localtime'), date('now', 'localtime'), 'x')"};
    // Between the item's read and the next one, the other connection commits.
    sqlite3_trace_v2(
        (*leitor)->bruto(), SQLITE_TRACE_STMT,
        [](unsigned, void* p, void* st, void*) {
            auto& m = *static_cast<Meio*>(p);
            const std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(st));
            // The statement that mentions estoque_fora marks the point after the item's row has
            // been read and before the promotions are. SQLITE_TRACE_STMT reports a statement as it
            // starts to run, so the insert lands in exactly that gap. If that query is reworded,
            // this text must follow it, or feito stays false.
            if (!m.feito && sql.find("estoque_fora") != std::string_view::npos) {
                m.feito = true;
                // The commit has to succeed while the reader is in the middle of its scan;
                // otherwise the empty list checked below would prove nothing.
                EXPECT_TRUE(m.outra->executar_script(m.promocao));
            }
            return 0;
        },
        &meio);
    auto antes = leitura_por_codigo(**leitor, "M-1");
    // Checked before the promotions, because an empty list means something only if the other
    // connection really wrote in between.
    ASSERT_TRUE(meio.feito);
    ASSERT_TRUE(antes && *antes);
    EXPECT_TRUE((*antes)->promocoes.empty());
    // feito is already true, so nothing more is inserted. Finding one promotion now shows that the
    // earlier commit took effect and that the first scan was reading an older state.
    auto depois = leitura_por_codigo(**leitor, "M-1");
    ASSERT_TRUE(depois && *depois);
    EXPECT_EQ((*depois)->promocoes.size(), 1U);
    // Takes the hook off while meio still exists. meio is destroyed before the borrowed
    // connection, which would otherwise keep a pointer to it.
    sqlite3_trace_v2((*leitor)->bruto(), 0, nullptr, nullptr);
}
