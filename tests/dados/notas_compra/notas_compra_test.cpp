/*
 * Checks the launch of purchase notes into stock: matching a supplier's item to a variation,
 * reading the shop's documents, recording the note with its effects, and reading back when it was
 * launched. The fixture seeds two products whose variation ids the tests use. Launches go through
 * a helper that opens the transaction and confirms it on success, so the refusal tests can look
 * for leftovers after a rollback. Other helpers borrow a connection per call.
 */
#include "dados/notas_compra/notas_compra.hpp"

#include <gtest/gtest.h>

#include "apoio/fuso_horario.hpp"
#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"
#include "dados/produtos/produtos.hpp"

namespace balcora::dados::notas_compra {
namespace {

using dominio::DadosProduto;
using teste::linhas;

const std::string CNPJ = "11222333000181";

struct NotasCompraDados : ::testing::Test {
    Banco banco = *abrir_memoria_sem_dados();
    // Refers to the pool that banco owns, so banco has to be declared first.
    Pool& pool = *banco.pool;
    std::int64_t camiseta_p = 0, camiseta_m = 0, bone = 0;

    void SetUp() override {
        DadosProduto camiseta{
            .descricao = "Camiseta",
            .categoria_id = 1,
            .preco = 3000,
            .variacoes = {{.tamanho = "P", .codigo = "7891234567895"}, {.tamanho = "M", .codigo = "CAM-M"}}};
        DadosProduto b{
            .descricao = "Boné", .categoria_id = 1, .preco = 2000, .variacoes = {{.codigo = "BONE"}}};
        ASSERT_TRUE(gravar_produto(pool, std::nullopt, camiseta, "ana"));
        ASSERT_TRUE(gravar_produto(pool, std::nullopt, b, "ana"));
        camiseta_p = id_da_variacao("7891234567895");
        camiseta_m = id_da_variacao("CAM-M");
        bone = id_da_variacao("BONE");
    }
    std::int64_t id_da_variacao(const std::string& codigo) {
        // at(0) throws when the code is not found, which fails the test instead of going on with a
        // wrong id.
        return std::stoll(linhas(pool, "SELECT id FROM variacoes WHERE codigo = '" + codigo + "'").at(0));
    }
    void sql(const std::string& s) {
        auto c = pool.emprestar();
        ASSERT_TRUE((*c)->executar(s)) << s;
    }
    std::optional<Sugestao> sugerir(ItemParaSugerir item) {
        auto c = pool.emprestar();
        // value() throws on a database error, so an empty answer here means that no variation
        // matched.
        return sugerir_variacao(**c, CNPJ, item).value();
    }
    // The default key has the 44 digits of an NF-e key. Tests that launch twice with it are trying
    // the duplicate on purpose.
    NotaParaLancar nota(const std::string& chave = std::string(44, '3')) {
        return {chave, 1234, 1, "2026-11-20", CNPJ, "Malharia", 10000, "<nfeProc/>"};
    }
    // lancar_nota_compra works inside a transaction that its caller opens. The connection is
    // declared before the transaction and so outlives it.
    Resultado<NotaGravada> lancar(const NotaParaLancar& n, const std::vector<LinhaParaLancar>& l,
                                  bool custo) {
        auto c = pool.emprestar();
        auto t = Transacao::imediata(**c);
        auto r = lancar_nota_compra(**c, n, l, custo, "bia");
        // A refusal skips the confirmation, and the transaction is rolled back when t goes out of
        // scope.
        if (r) {
            EXPECT_TRUE(t->confirmar());
        }
        return r;
    }
};

TEST_F(NotasCompraDados, SugestaoPelaLigacaoDepoisPeloCodigoDeBarras) {
    sql("INSERT INTO fornecedor_codigos (fornecedor_cnpj, codigo_fornecedor, variacao_id, fator) VALUES ('" +
        CNPJ + "', 'X1', " + std::to_string(bone) + ", 6)");
    // The link wins even when the barcode names another variation.
    auto s = sugerir({"X1", std::nullopt, "7891234567895", std::nullopt});
    ASSERT_TRUE(s);
    // The factor 6 and the origin "fornecedor" come from the link; the barcode in the item belongs
    // to the P shirt and is passed over.
    EXPECT_EQ(*s, (Sugestao{bone, s->produto_id, "Boné", "", "", "BONE", 6, "fornecedor"}));
    // Another supplier's link is not this one's.
    EXPECT_EQ(sugerir_variacao(**pool.emprestar(), "99888777000161",
                               {"X1", std::nullopt, std::nullopt, std::nullopt})
                  .value(),
              std::nullopt);
    // A link to an inactive variation is skipped: the taxable barcode with the note's factor, then the
    // barcode.
    sql("UPDATE variacoes SET ativa = 0 WHERE id = " + std::to_string(bone));
    // The second field is the taxable barcode, the third the plain one and the last the note's
    // factor. The taxable one matches the P shirt, so factor 12 is kept.
    s = sugerir({"X1", "7891234567895", "CAM-M", 12});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->variacao_id, camiseta_p);
    EXPECT_EQ(s->fator, 12);
    EXPECT_EQ(s->origem, "codigo_barras");
    // No variation has the code "0000", so the plain barcode decides, and the factor becomes 1
    // although the note says 12.
    s = sugerir({"X1", "0000", "CAM-M", 12});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->variacao_id, camiseta_m);
    EXPECT_EQ(s->fator, 1);
    EXPECT_EQ(sugerir({"X1", std::nullopt, std::nullopt, std::nullopt}), std::nullopt);
}

TEST_F(NotasCompraDados, VariacaoAtivaPorCodigo) {
    auto c = pool.emprestar();
    // Blanks and tabs around the code are ignored, but upper and lower case must match, as the
    // next line shows.
    EXPECT_EQ(variacao_ativa_por_codigo(**c, "  CAM-M \t").value(), camiseta_m);
    EXPECT_EQ(variacao_ativa_por_codigo(**c, "cam-m").value(), std::nullopt);
}

TEST_F(NotasCompraDados, DocumentosDaLoja) {
    auto docs = ler_documentos_da_loja(**pool.emprestar());
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->da_loja, std::nullopt);
    EXPECT_EQ(docs->do_emitente, std::nullopt);
    sql("INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja', '12.345.678/0001-95')");
    sql("INSERT INTO config_fiscal (id, emitente, atualizado_por) VALUES (1, '{\"cnpj\": 12}', 'ana')");
    docs = ler_documentos_da_loja(**pool.emprestar());
    // The shop's number comes back as stored, punctuation included, so a caller that compares it
    // with the issuer's has to allow for both forms.
    EXPECT_EQ(docs->da_loja, "12.345.678/0001-95");
    EXPECT_EQ(docs->do_emitente, std::nullopt);  // not a text
    sql("UPDATE config_fiscal SET emitente = '{\"cnpj\": \"12345678000195\"}'");
    EXPECT_EQ(ler_documentos_da_loja(**pool.emprestar())->do_emitente, "12345678000195");
}

TEST_F(NotasCompraDados, LancaNotaComProdutoExistenteENovo) {
    sql("UPDATE produtos SET ncm = '61091000' WHERE descricao = 'Camiseta'");
    DadosProduto novo{.descricao = "Meia",
                      .categoria_id = 1,
                      .preco = 900,
                      .custo = 350,
                      .variacoes = {{.tamanho = "U", .codigo = std::nullopt}}};
    // Each line gives an existing variation or a new product, then quantity, unit cost, factor,
    // supplier code and NCM. The quantity is already in stock units: 24 with factor 12 enters as
    // 24 pieces, not 288.
    const std::vector<LinhaParaLancar> linhas_nota = {
        {camiseta_p, 24, 101, 12, "X1", "62099999"},
        {novo, 10, 350, 1, std::string(70, 'c'), "61159500"},
        {camiseta_p, 2, 150, 1, "X1", ""},  // same code again: the later line's link wins
    };
    auto r = lancar(nota(), linhas_nota, true);
    ASSERT_TRUE(r) << r.error().depuracao();
    ASSERT_EQ(r->produtos_criados.size(), 1u);
    ASSERT_EQ(r->variacoes.size(), 3u);
    // The result has one variation per line, in line order, so the shirt appears twice; the new
    // product's id is found at position 1.
    EXPECT_EQ(r->variacoes[0], camiseta_p);
    EXPECT_EQ(r->variacoes[2], camiseta_p);
    const auto meia = r->variacoes[1];
    // Two lines for the same variation stay two movements, 24 and 2, and are not added up.
    EXPECT_EQ(linhas(pool,
                     "SELECT quantidade || ' ' || motivo || ' ' || usuario FROM estoque_movimentos "
                     "WHERE tipo = 'entrada' ORDER BY id"),
              (std::vector<std::string>{"24 NF-e 1234 — Malharia bia", "10 NF-e 1234 — Malharia bia",
                                        "2 NF-e 1234 — Malharia bia"}));
    // X1 was linked with factor 12 and then 1, and the last stands. The 70-character supplier code
    // is cut to 60.
    EXPECT_EQ(linhas(pool,
                     "SELECT codigo_fornecedor || ' ' || variacao_id || ' ' || fator FROM fornecedor_codigos "
                     "ORDER BY codigo_fornecedor"),
              (std::vector<std::string>{"X1 " + std::to_string(camiseta_p) + " 1",
                                        std::string(60, 'c') + " " + std::to_string(meia) + " 1"}));
    // The cost of the last line, the NCM kept where it was set and filled where empty.
    EXPECT_EQ(linhas(pool,
                     "SELECT descricao || ' ' || custo || ' ' || ncm FROM produtos WHERE ncm IS NOT NULL "
                     "ORDER BY id"),
              (std::vector<std::string>{"Camiseta 150 61091000", "Meia 350 61159500"}));
    EXPECT_EQ(linhas(pool, "SELECT numero || ' ' || usuario || ' ' || xml FROM notas_compra"),
              std::vector<std::string>{"1234 bia <nfeProc/>"});
    EXPECT_EQ(buscar_nota_lancada(**pool.emprestar(), std::string(44, '3')).value()->usuario, "bia");

    // The same key again is refused, and nothing of it stays.
    auto de_novo = lancar(nota(), {{bone, 1, 1, 1, "Y", ""}}, false);
    ASSERT_FALSE(de_novo);
    EXPECT_EQ(de_novo.error().mensagem(), "Esta nota já foi lançada no estoque.");
}

TEST_F(NotasCompraDados, RecusasDentroDaTransacao) {
    // A cost of 777 is a marker: the valid lines below carry cost 5, so any write that escaped the
    // rollback would show.
    sql("UPDATE produtos SET custo = 777 WHERE descricao = 'Boné'");
    sql("UPDATE variacoes SET ativa = 0 WHERE id = " + std::to_string(camiseta_m));
    // The valid line comes first, so whatever was written for it has to be undone when the second
    // is refused.
    auto inativa = lancar(nota(), {{bone, 1, 5, 1, "B", ""}, {camiseta_m, 1, 5, 1, "M", ""}}, true);
    ASSERT_FALSE(inativa);
    EXPECT_EQ(inativa.error().mensagem(), "Um dos produtos escolhidos não existe mais ou está inativo.");
    // A new product whose code already belongs to the cap.
    DadosProduto repetido{.descricao = "Outro",
                          .categoria_id = 1,
                          .preco = 900,
                          .variacoes = {{.codigo = std::string("BONE")}}};
    auto codigo = lancar(nota(), {{bone, 1, 5, 1, "B", ""}, {repetido, 1, 5, 1, "R", ""}}, true);
    ASSERT_FALSE(codigo);
    EXPECT_EQ(codigo.error().mensagem(), "O código BONE já está em outro produto.");
    // Rolled back: no note, no movement, no link, the cost kept.
    EXPECT_EQ(linhas(pool,
                     "SELECT count(*) FROM notas_compra UNION ALL SELECT count(*) FROM fornecedor_codigos "
                     "UNION ALL SELECT count(*) FROM estoque_movimentos WHERE tipo = 'entrada' "
                     "UNION ALL SELECT custo FROM produtos WHERE descricao = 'Boné'"),
              (std::vector<std::string>{"0", "0", "0", "777"}));
}

// The launch is shown as a date: the stored UTC stamp comes back in the
// shop's time, so an evening launch is not dated tomorrow, across midnight,
// São Paulo's last summer time (2018-11-04 and 2019-02-17, both at midnight)
// and a zone half an hour off the hour.
TEST_F(NotasCompraDados, LancamentoLidoNaHoraDaLoja) {
    struct Caso {
        const char* fuso;
        const char* gravado;
        const char* lido;
    };
    // On 2018-11-04 the clock jumps from midnight to 01:00, so 03:00Z reads 01:00-02:00. On
    // 2019-02-17 it goes back an hour, so 02:00Z reads 23:00 of the 16th for the second time, now
    // at -03:00. Fractions of a second are dropped, not rounded: 02:59:59.999Z stays on the day
    // before.
    const Caso casos[] = {
        {"America/Sao_Paulo", "2026-12-27T00:30:00.000Z", "2026-12-26T21:30:00-03:00"},
        {"America/Sao_Paulo", "2026-12-27T02:59:59.999Z", "2026-12-26T23:59:59-03:00"},
        {"America/Sao_Paulo", "2026-12-27T03:00:00.000Z", "2026-12-27T00:00:00-03:00"},
        {"America/Sao_Paulo", "2018-11-04T02:59:59.000Z", "2018-11-03T23:59:59-03:00"},
        {"America/Sao_Paulo", "2018-11-04T03:00:00.000Z", "2018-11-04T01:00:00-02:00"},
        {"America/Sao_Paulo", "2019-02-17T01:59:59.000Z", "2019-02-16T23:59:59-02:00"},
        {"America/Sao_Paulo", "2019-02-17T02:00:00.000Z", "2019-02-16T23:00:00-03:00"},
        {"America/Sao_Paulo", "2019-02-17T03:00:00.000Z", "2019-02-17T00:00:00-03:00"},
        {"Asia/Kolkata", "2026-12-26T18:29:59.000Z", "2026-12-26T23:59:59+05:30"},
        {"Asia/Kolkata", "2026-12-26T18:30:00.000Z", "2026-12-27T00:00:00+05:30"},
        {"UTC", "2026-12-27T00:30:00.000Z", "2026-12-27T00:30:00+00:00"},
    };
    // Starts at 10 so that the suffix has two digits in all eleven cases, 10 to 20, and each key
    // is unique with 44 characters.
    int n = 10;
    for (const auto& caso : casos) {
        const std::string chave = std::string(42, '7') + std::to_string(n++);
        sql("INSERT INTO notas_compra (chave, numero, serie, emissao, fornecedor_cnpj, fornecedor_nome, "
            "valor_total, xml, usuario, quando) VALUES ('" + chave + "', 1, 1, '2026-11-20', '" + CNPJ +
            "', 'Malharia', 0, '<nfeProc/>', 'bia', '" + caso.gravado + "')");
        // The zone is set before the read, because that is where the stored UTC stamp is
        // converted; the row itself is the same in any zone.
        teste::FusoHorario fuso(caso.fuso);
        const auto lida = buscar_nota_lancada(**pool.emprestar(), chave);
        ASSERT_TRUE(lida && *lida) << caso.gravado;
        EXPECT_EQ((*lida)->quando, caso.lido) << caso.fuso << " " << caso.gravado;
    }
}

}  // namespace
}  // namespace balcora::dados::notas_compra
