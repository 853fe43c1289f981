/*
 * Opens the demonstration shop and compares its contents with the complete expected tables: shop
 * data, products, variations with codes and stock, sellers and customers. Most checks turn rows
 * into text joined by bars, so a mismatch shows the whole row. The expected variations are
 * generated in the same order as the seeding, because internal codes depend on how many came
 * before. A second test seeds the same database again and checks that the run stops without adding
 * anything.
 */
#include "dados/demonstracao.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <regex>

#include "dados/linhas_apoio.hpp"
#include "dados/loja.hpp"
#include "dados/vendedores.hpp"

using namespace balcora::dados;
using balcora::teste::linhas;

namespace {


// Returns the value of a query meant to give one row. For any other count it returns a text such
// as "<0 linhas>", so the comparison fails with the reason visible instead of reading past the
// vector.
std::string uma(Pool& pool, const std::string& sql) {
    auto v = linhas(pool, sql);
    return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " linhas>";
}

}  // namespace

TEST(Demonstracao, LojaFicticiaCompletaSoNaMemoria) {
    auto banco = abrir_demonstracao();
    ASSERT_TRUE(banco) << banco.error().depuracao();
    Pool& pool = *banco->pool;

    auto loja = ler_loja(pool);
    ASSERT_TRUE(loja && *loja);
    EXPECT_EQ((*loja)->nome, "Arvoredo Variedades");
    EXPECT_EQ((*loja)->razao_social, "Arvoredo Variedades Comércio Ltda (fictícia)");
    EXPECT_EQ((*loja)->cnpj, "00.000.000/0001-91");
    EXPECT_EQ((*loja)->cep, "13010-100");
    ASSERT_TRUE((*loja)->telefone);
    EXPECT_TRUE(std::regex_match(*(*loja)->telefone, std::regex(R"(\(\d\d\) \d{4}-\d{4})"))) << *(*loja)->telefone;

    // Twelve products, each in the factory category of its position, as tabled.
    EXPECT_EQ(linhas(pool, "SELECT id || '|' || categoria_id || '|' || descricao || '|' || preco || '|' || custo || '|' "
                           "|| coalesce(garantia_meses, '-') || '|' || ativo || '|' || coalesce(preco_atacado, '-') "
                           "FROM produtos ORDER BY id"),
              (std::vector<std::string>{
                  "1|1|Camiseta básica algodão|4990|2240|-|1|-", "2|2|Calça jeans feminina|13990|6200|-|1|-",
                  "3|3|Boné aba curva|5990|2400|-|1|-", "4|4|Relógio digital esportivo|12990|5800|12|1|-",
                  "5|5|Bolsa transversal couro sintético|11990|4900|-|1|-",
                  "6|6|Meia cano médio (kit 3 pares)|3990|1500|-|1|-",
                  "7|7|Capinha iPhone 15 transparente|3490|900|3|1|-", "8|8|Mochila escolar 20 L|14990|6800|6|1|-",
                  "9|9|Bola de futebol campo nº 5|9990|4100|-|1|-", "10|10|Caneca porcelana 350 ml|2990|1100|-|1|-",
                  "11|11|Óculos de sol UV400 aviador|7990|2700|3|1|-", "12|12|Fone Bluetooth TWS|8990|4200|3|1|-"}));

    // Thirty variations, sizes outside and colours inside; the five tabled
    // codes, and internal codes numbered in creation order for the rest.
    auto variacoes = linhas(pool, "SELECT produto_id || '|' || tamanho || '|' || cor || '|' || codigo || '|' || "
                                  "estoque_minimo || '|' || ativa || '|' || s.saldo FROM variacoes v "
                                  "JOIN estoque_saldos s ON s.variacao_id = v.id ORDER BY v.id");
    ASSERT_EQ(variacoes.size(), 30u);
    int interno = 0;
    // Recomputes an internal code: the digit 2, the counter in 11 digits and an EAN-13 check
    // digit, with weights 3 and 1 alternating from the right. For counter 1 the twelve digits are
    // 200000000001, the sum is 1 × 3 + 2 × 1 = 5 and the check digit is 5, giving 2000000000015.
    // The last remainder turns 10 into 0 when the sum is a multiple of ten.
    auto codigo_interno = [&] {
        ++interno;
        auto doze = fmt::format("2{:011}", interno);
        int soma = 0;
        for (int i = 0; i < 12; ++i) soma += (doze[11 - i] - '0') * (i % 2 == 0 ? 3 : 1);
        return doze + std::to_string((10 - soma % 10) % 10);
    };
    std::vector<std::string> esperadas;
    // Adds one expected row for each size and colour pair. Stock is a flat list in that same
    // order: for product 1 with three colours, the fourth number is size M in the first colour. A
    // product without sizes or colours passes a list of one blank text, since an empty list would
    // produce no row. A given code is used as is and does not advance the internal counter.
    auto grade = [&](int produto, std::vector<std::string> tamanhos, std::vector<std::string> cores,
                     std::vector<int> estoque, std::string codigo = "") {
        std::size_t i = 0;
        for (const auto& t : tamanhos)
            for (const auto& c : cores)
                esperadas.push_back(fmt::format("{}|{}|{}|{}|2|1|{}", produto, t, c,
                                                codigo.empty() ? codigo_interno() : codigo, estoque[i++]));
    };
    // These calls must stay in product order: each row without a fixed code takes the next number,
    // so moving a line shifts all the codes after it.
    grade(1, {"P", "M", "G", "GG"}, {"Preta", "Branca", "Mescla"}, {6, 4, 3, 1, 5, 2, 0, 2, 4, 3, 2, 0});
    grade(2, {"36", "38", "40", "42"}, {"Azul médio"}, {3, 4, 1, 2});
    grade(3, {""}, {"Preto", "Branco"}, {7, 2});
    grade(4, {""}, {""}, {4}, "7891000100110");
    grade(5, {""}, {"Caramelo", "Preta"}, {3, 5});
    grade(6, {"39-43"}, {"Sortida"}, {18});
    grade(7, {""}, {""}, {2}, "7891000100127");
    grade(8, {""}, {"Azul-marinho", "Preta"}, {4, 6});
    grade(9, {""}, {""}, {5}, "7891000100134");
    grade(10, {""}, {""}, {12}, "7891000100141");
    grade(11, {""}, {""}, {6}, "7891000100158");
    grade(12, {""}, {"Branco", "Preto"}, {3, 1});
    EXPECT_EQ(variacoes, esperadas);
    // Thirty variations less the five with a fixed code leave 25 internal ones.
    EXPECT_EQ(interno, 25);

    // The stock above adds up to 120 pieces, but two variations of product 1 start at zero and get
    // no movement, hence 28 rows and not 30.
    EXPECT_EQ(uma(pool, "SELECT count(*) || ' ' || sum(quantidade) FROM estoque_movimentos "
                        "WHERE tipo = 'inicial' AND usuario = 'demonstracao' AND motivo = 'Estoque inicial no cadastro'"),
              "28 120");
    // The same count without the filter proves that the seeding wrote no other kind of movement.
    EXPECT_EQ(uma(pool, "SELECT count(*) FROM estoque_movimentos"), "28");

    auto vendedores = listar_vendedores(pool);
    ASSERT_TRUE(vendedores);
    ASSERT_EQ(vendedores->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*vendedores)[i].codigo, static_cast<std::int64_t>(i + 1));
        EXPECT_TRUE((*vendedores)[i].ativo);
    }
    EXPECT_EQ((*vendedores)[0].comissao, 500);
    EXPECT_EQ((*vendedores)[1].comissao, 400);
    EXPECT_EQ((*vendedores)[2].comissao, 500);

    // Only the lengths of the CPF and telephone are compared, so the made-up values can change
    // while they keep 11 digits; the next check requires the CPFs to differ.
    EXPECT_EQ(linhas(pool, "SELECT limite || '|' || ativo || '|' || length(cpf) || '|' || length(telefone) || '|' || "
                           "endereco || '|' || coalesce(nascimento, '-') FROM clientes ORDER BY id"),
              (std::vector<std::string>{"80000|1|11|11||-", "50000|1|11|11||-"}));
    EXPECT_EQ(uma(pool, "SELECT count(DISTINCT cpf) FROM clientes"), "2");
    EXPECT_EQ(uma(pool, "SELECT count(*) FROM crediario_parcelas"), "0");

    EXPECT_EQ(uma(pool, "SELECT count(*) FROM auditoria"), "0");
    // The database lives in memory only.
    EXPECT_EQ(uma(pool, "SELECT file FROM pragma_database_list WHERE name = 'main'"), "");
}

TEST(Demonstracao, FalhaParaNoPrimeiroPassoQueRecusa) {
    auto banco = abrir_demonstracao();
    ASSERT_TRUE(banco);
    // Seeding twice: the store name is simply written again, the first user's
    // login is then refused as taken, and nothing after it runs.
    auto r = semear_demonstracao(*banco);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, ErroDados::Tipo::Invalido);
    EXPECT_EQ(r.error().mensagem(), "Os dados gravados estão inválidos: já existe um usuário com este login");
    // The counts are those of a single seeding, so the refused run left no extra user, product or
    // seller behind.
    EXPECT_EQ(uma(*banco->pool, "SELECT count(*) FROM usuarios"), "4");
    EXPECT_EQ(uma(*banco->pool, "SELECT count(*) FROM produtos"), "12");
    EXPECT_EQ(uma(*banco->pool, "SELECT count(*) FROM vendedores"), "3");
}
