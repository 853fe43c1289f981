/*
 * Exercises stock postings, inventory counts and stock history against a fresh in-memory database,
 * checking both the returned result and the rows left in the tables. The fixture registers two
 * products, whose variations the tests address by the fixed ids 1, 2 and 3. Writes go through
 * helpers that open one transaction per call, so a refused call can be checked for leaving nothing
 * behind. Most tests compare balances or journal rows with literal strings. The last one drives a
 * long random sequence and checks after each step that balances and journal still agree.
 */
#include "dados/estoque/estoque.hpp"

#include <gtest/gtest.h>

#include <random>

#include "dados/acesso.hpp"
#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"
#include "dados/exclusao/exclusao.hpp"
#include "dados/produtos/produtos.hpp"

using namespace balcora::dados;
using balcora::teste::linhas;
using namespace balcora::dominio;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so no test sees another's rows and the fixed
// ids and expected counts hold in whatever order the tests run.
struct Estoque : ::testing::Test {
    Banco banco = *abrir_memoria_sem_dados();
    // Bound to a pool reached through `banco`, so it must stay declared after it: members are
    // initialized in declaration order.
    Pool& pool = *banco.pool;

    // A product "Camiseta" with sizes P (5 pieces), M (0) and one "Boné" without grid (3).
    void SetUp() override {
        // The ids follow the order of registration: 1 is Camiseta P, 2 is Camiseta M, 3 is Boné. M
        // gets no initial quantity and so no journal row, which is why the tests start from two
        // movements and not three. Changing the order or adding a product here shifts the ids and
        // totals used below.
        DadosProduto camiseta{.descricao = "Camiseta", .categoria_id = 1, .preco = 1000,
                              .variacoes = {{.tamanho = "P", .estoque_inicial = 5}, {.tamanho = "M"}}};
        DadosProduto bone{.descricao = "Boné", .categoria_id = 3, .preco = 1000, .variacoes = {{.estoque_inicial = 3}}};
        ASSERT_TRUE(gravar_produto(pool, std::nullopt, camiseta, "ana"));
        ASSERT_TRUE(gravar_produto(pool, std::nullopt, bone, "ana"));
    }

    // Hands the callable to `com_transacao`, which supplies the connection. The tests on refused
    // calls depend on an error returned by the callable undoing what was already written on that
    // connection.
    template <class F>
    auto em_transacao(F&& f) {
        return com_transacao(pool, std::forward<F>(f));
    }
    // Posts as "bia", while SetUp registers products as "ana", so the user column tells a test's
    // own postings from the initial stock.
    Resultado<std::size_t> lancar(Lancamento l) {
        return em_transacao([&](const Conexao& c) { return lancar_estoque(c, l, "bia"); });
    }
    Resultado<ResultadoInventario> inventariar(std::vector<Contagem> contagens, std::string nota = "Inventário") {
        Inventario inv{.contagens = std::move(contagens)};
        return em_transacao([&](const Conexao& c) { return gravar_inventario(c, inv, nota, "bia"); });
    }
    // The aggregate yields a single row, so all balances compare as one string, "5,0,3" right
    // after SetUp.
    std::vector<std::string> saldos() { return linhas(pool, "SELECT group_concat(saldo) FROM estoque_saldos ORDER BY variacao_id"); }
    // Each balance against the sum of its journal.
    void conferir_diario() {
        // Counts the balances that disagree with their journal, so the expected answer is zero.
        // COALESCE matters for a variation with no movements, such as Camiseta M: its sum would be
        // NULL, the comparison would be NULL too, and a wrong balance would go uncounted.
        EXPECT_EQ(linhas(pool, "SELECT count(*) FROM estoque_saldos s WHERE s.saldo <> "
                               "(SELECT COALESCE(sum(quantidade), 0) FROM estoque_movimentos m WHERE m.variacao_id = s.variacao_id)"),
                  std::vector<std::string>{"0"});
    }
};

}  // namespace

TEST_F(Estoque, AjusteQueDeixariaNegativoDesfazOLancamentoInteiro) {
    struct Caso {
        Lancamento lancamento;
        const char* frase;
    };
    // In the first and third cases valid lines come before the bad one. Adding 2 to variation 1 is
    // fine, but 3 - 4 leaves Boné at -1, so the earlier line must be undone as well. The second
    // fails alone, with 5 - 6 = -1, and in the third variation 99 does not exist.
    const Caso casos[] = {
        {{TipoLancamento::ajuste, "avaria", {{1, 2}, {3, -4}}},
         "O ajuste deixaria Boné (Único) com estoque negativo: o saldo atual é 3."},
        {{TipoLancamento::ajuste, "avaria", {{1, -6}}},
         "O ajuste deixaria Camiseta (P) com estoque negativo: o saldo atual é 5."},
        {{TipoLancamento::entrada, "", {{1, 2}, {2, 1}, {99, 1}}}, "Uma das variações não foi encontrada. Atualize a tela."},
    };
    for (const auto& c : casos) {
        auto r = lancar(c.lancamento);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem(), c.frase);
    }
    EXPECT_EQ(saldos(), std::vector<std::string>{"5,0,3"});
    // Only the two initial movements remain: a refused posting leaves no journal row, not even for
    // its valid lines.
    EXPECT_EQ(linhas(pool, "SELECT count(*) FROM estoque_movimentos"), std::vector<std::string>{"2"});
}

TEST_F(Estoque, LancamentoGravaCadaLinhaComMotivoOuNulo) {
    // Taking 3 from a balance of 3 is accepted, since zero is still allowed. The result is the
    // number of lines posted, here 2.
    auto ajuste = lancar({TipoLancamento::ajuste, "peça avariada", {{3, -3}, {1, 1}}});
    ASSERT_TRUE(ajuste);
    EXPECT_EQ(*ajuste, 2u);
    // The empty reason must reach the journal as NULL, not as an empty string; the query below
    // prints it as such.
    ASSERT_TRUE(lancar({TipoLancamento::entrada, "", {{2, 7}}}));
    // The product and the variation's active flags do not matter.
    {
        auto c = pool.emprestar();
        ASSERT_TRUE((*c)->executar("UPDATE produtos SET ativo = 0"));
    }
    ASSERT_TRUE(lancar({TipoLancamento::entrada, "nota 12", {{3, 1}}}));
    // 5 + 1 = 6, 0 + 7 = 7 and 3 - 3 + 1 = 1.
    EXPECT_EQ(saldos(), std::vector<std::string>{"6,7,1"});
    // Ids 1 and 2 are the initial stock rows, so `id > 2` leaves just what this test posted, in
    // posting order.
    EXPECT_EQ(linhas(pool, "SELECT tipo || ' ' || quantidade || ' ' || COALESCE(motivo, 'NULL') || ' ' || usuario "
                           "FROM estoque_movimentos WHERE id > 2 ORDER BY id"),
              (std::vector<std::string>{"ajuste -3 peça avariada bia", "ajuste 1 peça avariada bia", "entrada 7 NULL bia",
                                        "entrada 1 nota 12 bia"}));
}

TEST_F(Estoque, InventarioSomaOsCondicionaisENaoAsReservas) {
    {
        auto c = pool.emprestar();
        // P: 2 of its 5 pieces out on an open consignment; M: 4 reserved by a quote (ignored).
        for (const char* sql : {"INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Rita', '52998224725')",
                                "INSERT INTO condicionais (id, cliente_id, prazo, usuario) VALUES (1, 1, '2999-01-01', 'x')",
                                "INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario) "
                                "VALUES (1, 1, 2, 1000)",
                                "INSERT INTO orcamentos (id, validade, reservar, usuario) VALUES (1, '2999-01-01', 1, 'x')",
                                "INSERT INTO orcamento_itens (orcamento_id, variacao_id, quantidade, preco_unitario) "
                                "VALUES (1, 2, 4, 1000)"})
            ASSERT_TRUE((*c)->executar(sql)) << sql;
    }
    // The 3 pieces counted for P plus the 2 out on consignment match its balance of 5. M is
    // counted as 0 and its balance is 0, whatever the quote reserves. Nothing differs, so the
    // result reports three counts and no correction.
    auto igual = inventariar({{1, 3}, {2, 0}, {3, 3}});
    ASSERT_TRUE(igual);
    EXPECT_EQ(*igual, (ResultadoInventario{3, 0, 0, 0}));

    // P becomes 1 + 2 = 3 against a balance of 5, a correction of -2. M goes from 0 to 4, a
    // correction of +4. Boné matches, so it is counted but gets no journal row.
    auto r = inventariar({{1, 1}, {2, 4}, {3, 3}}, "Inventário: fim de mês");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (ResultadoInventario{3, 2, 4, 2}));
    EXPECT_EQ(saldos(), std::vector<std::string>{"3,4,3"});
    EXPECT_EQ(linhas(pool, "SELECT variacao_id || ' ' || quantidade || ' ' || motivo FROM estoque_movimentos "
                           "WHERE tipo = 'ajuste' ORDER BY id"),
              (std::vector<std::string>{"1 -2 Inventário: fim de mês", "2 4 Inventário: fim de mês"}));
}

TEST_F(Estoque, InventarioRecusadoNaoAplicaNenhumaContagem) {
    // Two entries bring M to 2,000,000, so that counting it as 0 needs one correction larger than
    // either entry.
    ASSERT_TRUE(lancar({TipoLancamento::entrada, "", {{3, 1'000'000}, {2, 1'000'000}}}));
    ASSERT_TRUE(lancar({TipoLancamento::entrada, "", {{2, 1'000'000}}}));
    // Each case starts with an acceptable count that would take P from 5 to 0. P still at 5
    // afterwards shows that this first correction was undone with the rest.
    const std::pair<std::vector<Contagem>, const char*> casos[] = {
        {{{1, 0}, {2, 0}}, "Erro ao ler ou gravar no banco de dados."},  // a correction of -2,000,000
        {{{1, 0}, {77, 0}}, "Uma das variações não foi encontrada. Atualize a tela."},
    };
    for (const auto& [contagens, frase] : casos) {
        auto r = inventariar(contagens);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem(), frase);
    }
    EXPECT_EQ(saldos(), std::vector<std::string>{"5,2000000,1000003"});
}

TEST_F(Estoque, HistoricoDoProdutoOuDaLojaMaisNovoPrimeiro) {
    ASSERT_TRUE(lancar({TipoLancamento::entrada, "", {{2, 4}}}));
    auto c = pool.emprestar();
    auto camiseta = historico_estoque(**c, 1);
    ASSERT_TRUE(camiseta);
    ASSERT_EQ(camiseta->size(), 2u);
    EXPECT_EQ(camiseta->front().tipo, "entrada");
    EXPECT_EQ(camiseta->front().motivo, std::nullopt);
    // The moment of registration cannot be known beforehand, so the row's own `quando` is put in
    // the expected value and the comparison covers the other fields.
    EXPECT_EQ(camiseta->back(), (MovimentoHistorico{1, camiseta->back().quando, 1, "Camiseta", "P", "", "inicial", 5,
                                                   "Estoque inicial no cadastro", "ana"}));
    // An unknown product gives an empty list, not an error.
    EXPECT_EQ(historico_estoque(**c, 99)->size(), 0u);
    // Without a product the history spans the whole shop: movements 1 and 2 are the initial stock
    // of P and Boné, and 3 is the entry above.
    auto loja = historico_estoque(**c, std::nullopt);
    ASSERT_TRUE(loja);
    std::vector<std::int64_t> ids;
    for (const auto& m : *loja) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));
}

TEST_F(Estoque, HistoricoParaNos300MaisNovos) {
    {
        auto c = pool.emprestar();
        // The quantity doubles as the insertion order. With the two initial rows there are 303
        // movements, so the 300 newest run from quantity 301 down to 2, dropping the entry of 1
        // and both initial rows.
        ASSERT_TRUE((*c)->executar("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 301) "
                                   "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, usuario) "
                                   "SELECT 3, 'entrada', i, 'x' FROM n"));
    }
    auto c = pool.emprestar();
    auto loja = historico_estoque(**c, std::nullopt);
    ASSERT_TRUE(loja);
    ASSERT_EQ(loja->size(), 300u);
    EXPECT_EQ(loja->front().quantidade, 301);
    EXPECT_EQ(loja->back().quantidade, 2);
}

// Whatever sequence of new products, entries, adjustments, inventories and
// deletions is applied, and whether each is accepted or refused, every stored
// balance equals the sum of its journal and no balance is left without its variation.
TEST_F(Estoque, SaldosSempreIguaisASomaDoDiario) {
    // A fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937_64 sorte(20261217);
    auto qualquer = [&](std::int64_t de, std::int64_t ate) {
        return std::uniform_int_distribution<std::int64_t>(de, ate)(sorte);
    };
    auto ids = [&](const std::string& sql) {
        std::vector<std::int64_t> v;
        for (const auto& t : linhas(pool, sql)) v.push_back(std::stoll(t));
        return v;
    };
    for (int passo = 0; passo < 300; ++passo) {
        auto variacoes = ids("SELECT id FROM variacoes");
        // It also keeps the list from being empty when all products have been deleted, so each
        // posting has at least one line.
        variacoes.push_back(9999);  // now and then a variation that does not exist
        std::shuffle(variacoes.begin(), variacoes.end(), sorte);
        // Shuffling and then cutting gives one to four distinct variations, fewer when the list is
        // shorter.
        variacoes.resize(std::min<std::size_t>(variacoes.size(), static_cast<std::size_t>(qualquer(1, 4))));
        switch (qualquer(0, 4)) {
            case 0: {
                Lancamento l{TipoLancamento::entrada, "", {}};
                for (auto v : variacoes) l.itens.push_back({v, qualquer(1, 20)});
                (void)lancar(l);
                break;
            }
            case 1: {
                Lancamento l{TipoLancamento::ajuste, "correção", {}};
                // Setting the lowest bit makes the quantity odd, so it is never zero and stays
                // within -15 to 15: 0 becomes 1, -2 becomes -1 and 14 becomes 15.
                for (auto v : variacoes) l.itens.push_back({v, qualquer(-15, 15) | 1});
                (void)lancar(l);
                break;
            }
            case 2: {
                std::vector<Contagem> contagens;
                for (auto v : variacoes) contagens.push_back({v, qualquer(0, 30)});
                (void)inventariar(contagens);
                break;
            }
            case 3: {
                DadosProduto p{.descricao = "Novo", .categoria_id = 1, .preco = 1000,
                               .variacoes = {{.tamanho = "U", .estoque_inicial = qualquer(0, 9)}}};
                ASSERT_TRUE(gravar_produto(pool, std::nullopt, p, "ana"));
                break;
            }
            default: {
                auto produtos = ids("SELECT id FROM produtos");
                if (produtos.empty()) break;
                const auto alvo = produtos[static_cast<std::size_t>(qualquer(0, std::ssize(produtos) - 1))];
                // A product kept because of its history is still a successful result; only a real
                // error fails the step.
                auto r = em_transacao([&](const Conexao& c) { return excluir_cadastro(c, TipoCadastro::produto, alvo); });
                ASSERT_TRUE(r) << r.error().depuracao();
            }
        }
        conferir_diario();
        // The first number counts negative balances; the second is the surplus of balances over
        // variations, which would be positive if a deletion left a balance behind.
        EXPECT_EQ(linhas(pool, "SELECT (SELECT count(*) FROM estoque_saldos WHERE saldo < 0) || ' ' || "
                               "((SELECT count(*) FROM estoque_saldos) - (SELECT count(*) FROM variacoes))"),
                  std::vector<std::string>{"0 0"});
    }
    // The run went through every kind of step, deletions included.
    EXPECT_GT(ids("SELECT max(id) FROM produtos").front(), std::stoll(linhas(pool, "SELECT count(*) FROM produtos").front()));
}
