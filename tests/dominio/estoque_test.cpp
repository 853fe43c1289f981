/*
 * Exercises the rules for stock postings, inventory counts and the journal's movement names. A
 * valid posting or inventory comes back as a normalized copy, with its text tidied and, for an
 * entry, its zero lines gone; an invalid one comes back as a single error code. Small builders
 * make valid input so that a refusal case can spoil one thing at a time. The same limits of 500
 * lines, one million pieces and 200 characters appear on both paths, but zero means something
 * different in each.
 */
#include "dominio/estoque.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace balcora::dominio {
namespace {

using E = ErroEstoque;
using I = ItemLancamento;

Lancamento entrada(std::vector<I> itens, std::string motivo = "") {
    return {TipoLancamento::entrada, std::move(motivo), std::move(itens)};
}
// The default reason is long enough to pass the minimum for adjustments, so cases that test the
// lines are not refused because of the reason.
Lancamento ajuste(std::vector<I> itens, std::string motivo = "Peça avariada") {
    return {TipoLancamento::ajuste, std::move(motivo), std::move(itens)};
}

// Ids run from 1 to n without repeats and each quantity is 1, so the number of lines is the one
// thing that can cause a refusal.
std::vector<I> linhas(std::size_t n) {
    std::vector<I> v;
    for (std::size_t i = 1; i <= n; ++i) v.push_back({static_cast<std::int64_t>(i), 1});
    return v;
}

TEST(ValidarLancamento, EntradaDescartaZerosENormalizaMotivo) {
    // Zero lines of an entry are dropped instead of refused. In the reason, the ends are trimmed
    // and each inner run of spaces and tabs becomes one space.
    auto r = validar_lancamento(entrada({{1, 0}, {2, 5}, {3, 0}}, "  nota \t 123 "));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->itens, (std::vector<I>{{2, 5}}));
    EXPECT_EQ(r->motivo, "nota 123");
}

TEST(ValidarLancamento, Aceitos) {
    // Values sitting exactly on the limits: one million either way, a three-letter reason, 500
    // lines and 200 characters.
    for (const auto& l : {entrada({{1, 1'000'000}}), ajuste({{1, -1'000'000}}), ajuste({{1, 3}}, "abc"),
                          entrada(linhas(500)), entrada({{1, 1}}, std::string(200, 'm'))}) {
        EXPECT_TRUE(validar_lancamento(l)) << l.motivo;
    }
}

TEST(ValidarLancamento, Recusas) {
    struct Caso {
        const char* nome;
        Lancamento lancamento;
        E erro;
    };
    // A zero is an error in an adjustment, but in an entry it matters only when no other line
    // remains. The smallest 64-bit integer is listed because its absolute value does not fit, so a
    // limit check based on negating it would go wrong. " ab " has four characters but counts as
    // two after trimming.
    const Caso casos[] = {
        {"entrada só de zeros", entrada({{1, 0}, {2, 0}}), E::sem_itens},
        {"entrada vazia", entrada({}), E::sem_itens},
        {"ajuste vazio", ajuste({}), E::sem_itens},
        {"entrada negativa", entrada({{1, 2}, {2, -1}}), E::entrada_nao_positiva},
        {"ajuste com zero", ajuste({{1, 2}, {2, 0}}), E::ajuste_zero},
        {"501 linhas", entrada(linhas(501)), E::itens_demais},
        {"variação repetida", ajuste({{1, 2}, {1, -1}}), E::variacao_repetida},
        {"acima de um milhão", entrada({{1, 1'000'001}}), E::quantidade_grande},
        {"abaixo de menos um milhão", ajuste({{1, -1'000'001}}), E::quantidade_grande},
        {"menor inteiro", ajuste({{1, std::numeric_limits<std::int64_t>::min()}}), E::quantidade_grande},
        {"motivo de 2", ajuste({{1, 2}}, " ab "), E::motivo_curto},
        {"motivo de 201", entrada({{1, 1}}, std::string(201, 'm')), E::observacao_invalida},
        {"motivo com controle", entrada({{1, 1}}, "nota\x7f"), E::observacao_invalida},
    };
    for (const Caso& c : casos) {
        auto r = validar_lancamento(c.lancamento);
        // Stops before error() is read, which is valid only on a result that holds no value.
        ASSERT_FALSE(r) << c.nome;
        EXPECT_EQ(r.error(), c.erro) << c.nome;
    }
}

TEST(ValidarInventario, ZeroEhContagemReal) {
    // A count of zero says the shelf is empty, so the line must survive; dropping it as an entry
    // does would leave the old balance standing.
    auto r = validar_inventario({" balanço ", {{1, 0}, {2, 1'000'000}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->observacao, "balanço");
    EXPECT_EQ(r->contagens.size(), 2u);
}

TEST(ValidarInventario, Recusas) {
    struct Caso {
        Inventario inventario;
        E erro;
    };
    std::vector<Contagem> muitas;
    // Distinct ids with a count of zero: these lines are valid one by one, which leaves their
    // number as the reason for refusal.
    for (int i = 1; i <= 501; ++i) muitas.push_back({i, 0});
    // The repeated variation carries two different counts, 1 and 2, and is refused instead of one
    // of them being chosen. A negative count has an error of its own, unlike the entry's.
    for (const auto& c : {Caso{{"", {}}, E::sem_itens}, Caso{{"", muitas}, E::itens_demais},
                          Caso{{"", {{1, 1}, {1, 2}}}, E::variacao_repetida}, Caso{{"", {{1, -1}}}, E::contagem_negativa},
                          Caso{{"", {{1, 1'000'001}}}, E::quantidade_grande},
                          Caso{{std::string(201, 'x'), {{1, 1}}}, E::observacao_invalida}}) {
        auto r = validar_inventario(c.inventario);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.erro);
    }
}

TEST(ErroEstoque, Frases) {
    EXPECT_EQ(mensagem(E::sem_itens), "Informe a quantidade de pelo menos uma variação.");
    EXPECT_EQ(mensagem(E::itens_demais), "Lance no máximo 500 variações de uma vez.");
    EXPECT_EQ(mensagem(E::variacao_repetida), "A mesma variação aparece duas vezes no lançamento.");
    EXPECT_EQ(mensagem(E::entrada_nao_positiva), "Na entrada, a quantidade precisa ser maior que zero.");
    EXPECT_EQ(mensagem(E::quantidade_grande), "Quantidade grande demais: use até 1.000.000 peças.");
    EXPECT_EQ(mensagem(E::observacao_invalida),
              "O motivo pode ter no máximo 200 caracteres, sem caracteres especiais de controle.");
    EXPECT_EQ(mensagem(E::ajuste_zero),
              "No ajuste, use quantidade positiva para somar e negativa para tirar (diferente de zero).");
    EXPECT_EQ(mensagem(E::motivo_curto), "Explique o motivo do ajuste (ex.: peça avariada, correção de contagem).");
    EXPECT_EQ(mensagem(E::contagem_negativa), "A contagem do inventário não pode ser negativa.");
}

}  // namespace
}  // namespace balcora::dominio

using namespace balcora::dominio;

TEST(NotaDoInventario, CortadaEm200) {
    EXPECT_EQ(nota_do_inventario(""), "Inventário");
    EXPECT_EQ(nota_do_inventario("fim de mês"), "Inventário: fim de mês");
    const std::string longa(200, 'x');
    // The limit covers the whole note: the prefix "Inventário: " takes 12 characters, leaving 188
    // of the 200 typed. It counts characters, since á takes two bytes and the expected text is 201
    // bytes long.
    EXPECT_EQ(nota_do_inventario(longa), "Inventário: " + std::string(188, 'x'));
}

TEST(TipoMovimento, NomesDoDiario) {
    EXPECT_EQ(nome(TipoMovimento::inicial), "inicial");
    // Going through tipo_do_lancamento checks the mapping and the journal word together.
    EXPECT_EQ(nome(tipo_do_lancamento(TipoLancamento::entrada)), "entrada");
    EXPECT_EQ(nome(tipo_do_lancamento(TipoLancamento::ajuste)), "ajuste");
    EXPECT_EQ(nome(TipoMovimento::venda), "venda");
    EXPECT_EQ(nome(TipoMovimento::troca), "troca");
}
