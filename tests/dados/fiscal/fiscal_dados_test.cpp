/*
 * Checks the fiscal storage functions against an in-memory database: issuer configuration, tax
 * profiles and product data, NFC-e series, numbering and documents, and the Pix settings. The
 * functions under test and the raw SQL share one connection borrowed for the whole test, so a
 * transaction begun by a script also encloses the calls that follow it. Sales are seeded by SQL
 * and a stub builds the document, which leaves the numbering rules to be tested without a real
 * NFC-e.
 */
#include "dados/fiscal/fiscal.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/linhas_apoio.hpp"

namespace balcora::dados {
namespace {

using teste::linhas;

class FiscalDados : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = abrir_memoria_sem_dados();
        ASSERT_TRUE(b);
        banco = std::move(*b);
        // The loan is moved into the fixture below, so the same connection stays out of the pool
        // until the test ends.
        auto e = banco.pool->emprestar();
        ASSERT_TRUE(e);
        emprestimo.emplace(std::move(*e));
    }
    const Conexao& c() { return **emprestimo; }
    // ASSERT_TRUE returns from this helper and not from the test, so after a failed script the
    // test body goes on with the failure recorded.
    void sql(const std::string& s) {
        auto r = c().executar_script(s);
        ASSERT_TRUE(r) << s << ": " << r.error().causa;
    }
    std::vector<std::string> consulta(const std::string& s) { return linhas(c(), s); }
    // A sale row, which documents point to.
    void venda(int n) {
        // Sales name turno 1, so the first call opens that shift and later calls find it there.
        if (consulta("SELECT count(*) FROM turnos") == std::vector<std::string>{"0"}) {
            sql("INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-1', 'ana', 0)");
        }
        sql("INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco) VALUES (" +
            std::to_string(n) + ", 'venda-" + std::to_string(1000 + n) + "', 1, 'ana', 1000, 0, 1000, 0)");
    }
    // Builds the callback that turns a number into a document. The key has 44 characters: one
    // digit of variante, 33 zeros and the ten digits of 1000000000 + numero, so number 2 ends in
    // 1000000002. variante must stay a single digit, and it keeps keys apart when two issuers
    // reach the same number.
    static std::function<std::expected<dominio::DocumentoNfce, std::string>(std::int64_t)> montar(int variante = 0) {
        return [variante](std::int64_t numero) -> std::expected<dominio::DocumentoNfce, std::string> {
            std::string chave = std::to_string(variante) + std::string(33, '0') + std::to_string(1000000000 + numero);
            return dominio::DocumentoNfce{chave, "<NFe/>", "qr", "url", "2026-03-15T10:20:30-03:00", std::nullopt, 1000};
        };
    }

    // Declared before the loan: members are destroyed in reverse order, so the connection goes
    // back while the pool still exists.
    Banco banco;
    std::optional<Emprestimo> emprestimo;
};

TEST_F(FiscalDados, ConfigFiscalGuardaOCscSemNovo) {
    // A missing row is a successful read of an empty optional; the star opens the result, and the
    // check is on the optional inside.
    EXPECT_FALSE(*ler_config_fiscal(c()));
    ASSERT_TRUE(gravar_config_fiscal(c(), R"({"cnpj":"1"})", std::nullopt, false, "ana"));
    auto lida = ler_config_fiscal(c());
    ASSERT_TRUE(lida && *lida);
    EXPECT_EQ((*lida)->emitente, R"({"cnpj":"1"})");
    EXPECT_FALSE((*lida)->csc_protegido);
    EXPECT_FALSE((*lida)->nfce_ativa);

    ASSERT_TRUE(gravar_config_fiscal(c(), R"({"cnpj":"2"})", Bytes{1, 2, 3}, false, "ana"));
    // Passing no CSC keeps the stored bytes, while the issuer, the active flag and the user are
    // replaced.
    ASSERT_TRUE(gravar_config_fiscal(c(), R"({"cnpj":"3"})", std::nullopt, true, "bia"));
    lida = ler_config_fiscal(c());
    EXPECT_EQ((*lida)->emitente, R"({"cnpj":"3"})");
    EXPECT_EQ((*lida)->csc_protegido, (Bytes{1, 2, 3}));
    EXPECT_TRUE((*lida)->nfce_ativa);
    EXPECT_EQ(consulta("SELECT atualizado_por FROM config_fiscal"), std::vector<std::string>{"bia"});
}

TEST_F(FiscalDados, PerfisProdutosEPendencias) {
    sql("INSERT INTO produtos (id, descricao, categoria_id, preco) VALUES (1, 'camisa', 1, 100), (2, 'Bermuda', 1, 100), "
        "(3, 'Anel', 2, 100), (4, 'Velho', 1, 100)");
    sql("UPDATE produtos SET ativo = 0 WHERE id = 4");
    // None of the four products has fiscal data yet, and the inactive one is left out: 4 - 1 = 3.
    EXPECT_EQ(*contar_pendencias_fiscais(c()), 3);

    auto simples = gravar_perfil_tributario(c(), std::nullopt, "Simples", "{}");
    auto isento = gravar_perfil_tributario(c(), std::nullopt, "isento", "{\"a\":1}");
    ASSERT_TRUE(simples && isento);
    // Names are compared without regard to case, so this collides with "Simples".
    EXPECT_EQ(gravar_perfil_tributario(c(), std::nullopt, "SIMPLES", "{}").error().mensagem(),
              "Já existe um perfil com esse nome.");
    EXPECT_EQ(gravar_perfil_tributario(c(), 99, "Outro", "{}").error().mensagem(), "Perfil não encontrado.");
    EXPECT_EQ(*gravar_perfil_tributario(c(), *simples, "simples", "{\"b\":2}"), *simples);  // its own name, other case

    ASSERT_TRUE(gravar_fiscal_do_produto(c(), 1, "61091000", std::nullopt, 8, *simples));
    EXPECT_EQ(gravar_fiscal_do_produto(c(), 2, "61091000", std::nullopt, 0, 77).error().mensagem(),
              "Perfil não encontrado.");
    EXPECT_EQ(gravar_fiscal_do_produto(c(), 99, std::nullopt, std::nullopt, 0, std::nullopt).error().mensagem(),
              "Produto não encontrado.");
    // Down from 3 to 2: product 1 is now complete, and the two refused writes above changed
    // nothing.
    EXPECT_EQ(*contar_pendencias_fiscais(c()), 2);

    auto produtos = listar_produtos_fiscais(c(), false);
    ASSERT_TRUE(produtos);
    std::vector<std::string> ordem;
    for (const auto& p : *produtos) ordem.push_back(p.descricao);
    EXPECT_EQ(ordem, (std::vector<std::string>{"Anel", "Bermuda", "camisa"}));  // pending first
    // back() is camisa, the one active product with its fiscal data filled in.
    EXPECT_EQ(produtos->back().ncm, "61091000");
    EXPECT_EQ(produtos->back().origem, 8);
    EXPECT_EQ(produtos->back().categoria, "Moda masculina");
    // With true, the list holds just the pending products, Anel and Bermuda.
    EXPECT_EQ(listar_produtos_fiscais(c(), true)->size(), 2u);

    // The whole category, inactive products included; a missing profile changes nothing.
    EXPECT_EQ(atribuir_perfil_a_categoria(c(), 99, 1).error().mensagem(), "Perfil não encontrado.");
    // Products 1, 2 and 4 are in category 1. This also moves camisa from the Simples profile to
    // isento, which the checks further down rely on.
    EXPECT_EQ(*atribuir_perfil_a_categoria(c(), *isento, 1), 3);
    // A category without products is a success with zero rows, not an error.
    EXPECT_EQ(*atribuir_perfil_a_categoria(c(), *isento, 50), 0);
    EXPECT_EQ(consulta("SELECT perfil_tributario_id FROM produtos WHERE id = 4"),
              std::vector<std::string>{std::to_string(*isento)});

    auto perfis = listar_perfis_tributarios(c());
    ASSERT_TRUE(perfis);
    ASSERT_EQ(perfis->size(), 2u);
    EXPECT_EQ((*perfis)[0].nome, "isento");
    EXPECT_EQ((*perfis)[0].produtos, 2);  // the inactive one is not counted
    EXPECT_EQ((*perfis)[1].dados, "{\"b\":2}");
    // Its one product, camisa, went to the other profile with its category.
    EXPECT_EQ((*perfis)[1].produtos, 0);

    sql("INSERT INTO variacoes (id, produto_id, codigo) VALUES (10, 1, '7891234567895')");
    auto fiscal = ler_fiscal_da_variacao(c(), 10);
    ASSERT_TRUE(fiscal && *fiscal);
    EXPECT_EQ((*fiscal)->ncm, "61091000");
    // The category assignment replaced the profile but left the product's own NCM in place.
    EXPECT_EQ((*fiscal)->perfil, "{\"a\":1}");
    EXPECT_EQ((*fiscal)->preco, 100);
    EXPECT_FALSE(*ler_fiscal_da_variacao(c(), 11));
}

TEST_F(FiscalDados, SeriesPorComputador) {
    EXPECT_EQ(*reservar_serie_nfce(c(), "CAIXA-1"), 1);
    EXPECT_EQ(*reservar_serie_nfce(c(), "CAIXA-2"), 2);
    // Asking again gives the computer the series it already holds, without using up another.
    EXPECT_EQ(*reservar_serie_nfce(c(), "CAIXA-1"), 1);
    sql("INSERT INTO series_nfce (computador, serie) VALUES ('CAIXA-7', 7)");
    sql("DELETE FROM series_nfce WHERE computador = 'CAIXA-1'");  // a gap at 1
    // The lowest free series is chosen: with 2 and 7 taken, NOVO gets 1, then OUTRO gets 3.
    EXPECT_EQ(*reservar_serie_nfce(c(), "NOVO"), 1);
    EXPECT_EQ(*reservar_serie_nfce(c(), "OUTRO"), 3);
    EXPECT_EQ(*reservar_serie_nfce(c(), "CAIXA-7"), 7);
    // Inside a caller's transaction it takes a savepoint instead.
    sql("BEGIN IMMEDIATE");
    EXPECT_EQ(*reservar_serie_nfce(c(), "DENTRO"), 4);
    sql("COMMIT");
    // CAIXA-2, CAIXA-7, NOVO, OUTRO and DENTRO; CAIXA-1 was deleted above.
    EXPECT_EQ(consulta("SELECT count(*) FROM series_nfce"), std::vector<std::string>{"5"});

    // Every series from 1 to 889 taken: the next would be 890, which the table refuses.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 889) "
        "INSERT OR IGNORE INTO series_nfce (computador, serie) SELECT 'PC-' || i, i FROM n");
    // The refusal by the table comes back as the general database message, and no row is left for
    // the computer.
    EXPECT_EQ(reservar_serie_nfce(c(), "ULTIMO").error().mensagem(), "Erro ao ler ou gravar no banco de dados.");
    EXPECT_EQ(consulta("SELECT count(*) FROM series_nfce WHERE computador = 'ULTIMO'"), std::vector<std::string>{"0"});
}

TEST_F(FiscalDados, NumeracaoSoAvancaComODocumento) {
    for (int n = 1; n <= 4; ++n) venda(n);
    auto a = numerar_e_gravar_nfce(c(), 1, "11222333000181", 1, 2, montar());
    auto b = numerar_e_gravar_nfce(c(), 2, "11222333000181", 1, 2, montar());
    ASSERT_TRUE(a && b) << (a ? "" : a.error().depuracao());
    EXPECT_EQ(a->numero, 1);
    EXPECT_EQ(b->numero, 2);

    // The same sale again: nothing is taken.
    EXPECT_EQ(numerar_e_gravar_nfce(c(), 1, "11222333000181", 1, 2, montar()).error().mensagem(),
              "NFC-e nº 1 já existia para esta venda: nada foi gerado de novo.");
    // A refusal of the document gives the number back.
    auto recusa = [](std::int64_t) -> std::expected<dominio::DocumentoNfce, std::string> {
        return std::unexpected("NFC-e: total da nota diferente do total da venda.");
    };
    EXPECT_EQ(numerar_e_gravar_nfce(c(), 3, "11222333000181", 1, 2, recusa).error().mensagem(),
              "NFC-e: total da nota diferente do total da venda.");
    // The refused document would have been number 3; the counter still reads 2, so the sequence
    // has no hole.
    EXPECT_EQ(consulta("SELECT ultimo FROM numeracao_nfce"), std::vector<std::string>{"2"});

    // Another CNPJ starts at 1; inside the caller's transaction a refusal undoes only the NFC-e.
    sql("BEGIN IMMEDIATE");
    // Written before the refusal in the same transaction; finding it after the commit shows that
    // the caller's work survived.
    sql("INSERT INTO series_nfce (computador, serie) VALUES ('X', 9)");
    EXPECT_FALSE(numerar_e_gravar_nfce(c(), 3, "99888777000166", 1, 2, recusa));
    // Number 1 was already used by the first CNPJ, so variant 1 gives this document a different
    // key.
    auto outro = numerar_e_gravar_nfce(c(), 3, "99888777000166", 1, 2, montar(1));
    sql("COMMIT");
    ASSERT_TRUE(outro);
    EXPECT_EQ(outro->numero, 1);
    EXPECT_EQ(consulta("SELECT count(*) FROM series_nfce WHERE serie = 9"), std::vector<std::string>{"1"});
    EXPECT_EQ(consulta("SELECT cnpj || ':' || ultimo FROM numeracao_nfce ORDER BY cnpj"),
              (std::vector<std::string>{"11222333000181:2", "99888777000166:1"}));

    auto lida = ler_nfce_da_venda(c(), 2);
    ASSERT_TRUE(lida && *lida);
    EXPECT_EQ((*lida)->numero, 2);
    EXPECT_EQ((*lida)->serie, 1);
    EXPECT_EQ((*lida)->ambiente, 2);
    EXPECT_EQ((*lida)->qr_code, "qr");
    EXPECT_FALSE(*ler_nfce_da_venda(c(), 4));
    // The three columns run together: situation "pendente", tp_emis 1 and modelo 65.
    EXPECT_EQ(consulta("SELECT situacao || tp_emis || modelo FROM documentos_fiscais WHERE venda_id = 2"),
              std::vector<std::string>{"pendente165"});
    EXPECT_EQ(*ler_xml_do_documento(c(), b->id), "<NFe/>");
    EXPECT_FALSE(*ler_xml_do_documento(c(), 999));
}

TEST_F(FiscalDados, DocumentosMaisRecentes) {
    for (int n = 1; n <= 60; ++n) {
        venda(n);
        ASSERT_TRUE(numerar_e_gravar_nfce(c(), n, "11222333000181", 1, 2, montar()));
    }
    auto docs = listar_documentos_fiscais(c(), 50);
    ASSERT_TRUE(docs);
    ASSERT_EQ(docs->size(), 50u);
    // Newest first: with 60 documents and a limit of 50, the list runs from sale 60 down to sale
    // 11.
    EXPECT_EQ(docs->front().venda_id, 60);
    EXPECT_EQ(docs->back().venda_id, 11);
    EXPECT_EQ(docs->front().situacao, "pendente");
    // A limit of 0 is raised to 1 instead of giving an empty list.
    EXPECT_EQ(listar_documentos_fiscais(c(), 0)->size(), 1u);
}

TEST_F(FiscalDados, AgoraComFusoEPix) {
    auto agora = agora_com_fuso(c());
    ASSERT_TRUE(agora);
    // Nineteen characters of date and time, then six of offset, as in 2026-03-15T10:20:30-03:00.
    EXPECT_EQ(agora->size(), 25u);
    EXPECT_TRUE(agora->ends_with("-03:00")) << *agora;  // the tests run at America/Sao_Paulo

    EXPECT_FALSE(*ler_config_pix(c()));
    ASSERT_TRUE(gravar_config_pix(c(), {"+5511999998888", "Loja", "Campinas"}, "ana"));
    ASSERT_TRUE(gravar_config_pix(c(), {"loja@exemplo.com", "Loja B", "Sao Paulo"}, "bia"));
    EXPECT_EQ(*ler_config_pix(c()), (dominio::DadosPix{"loja@exemplo.com", "Loja B", "Sao Paulo"}));
    // The second write replaced the first: one row, last saved by bia, joined as "1bia".
    EXPECT_EQ(consulta("SELECT count(*) || atualizado_por FROM config_pix"), std::vector<std::string>{"1bia"});
}

}  // namespace
}  // namespace balcora::dados
