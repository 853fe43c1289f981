/*
 * These tests follow a sale through its steps: validar_venda refuses a bad order or returns a
 * tidied copy, calcular_totais_venda works out discount, amount received and change, and
 * conferir_limite_desconto decides whether the discount needs someone else's approval. Each step
 * reports a typed error, which mensagem turns into a sentence for the screen. Most validation
 * cases start from one valid order and change a single thing, so the error can only come from that
 * change. Orders are built anew for each case and nothing is shared between tests.
 */
#include "dominio/venda.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace balcora::dominio {
namespace {

using T = ErroVenda::Tipo;
using F = FormaPagamento;

// An order that passes validation as it stands: a key of 10 characters, one line with two pieces
// and a cash payment. Validation sees no prices, so the amount paid does not have to match
// anything. Keep it valid, or the refusal tests would fail for the wrong reason.
PedidoVenda pedido() {
    PedidoVenda p;
    p.chave = "venda-0001";
    p.itens = {{1, 2}};
    p.pagamentos = {{F::dinheiro, 5000}};
    return p;
}

// Gives the refusal for an order that is expected to fail. If the order is accepted, the check is
// recorded as failed and an error with the text "aceito" comes back, so error() is not read from a
// result that holds an order.
ErroVenda erro(const PedidoVenda& p) {
    auto r = validar_venda(p);
    // The non-fatal form is needed here: the ASSERT macros return without a value, which does not
    // compile in a function that returns one.
    EXPECT_FALSE(r);
    return r ? ErroVenda{.tipo = T::dinheiro, .texto = "aceito"} : r.error();
}

// Description and value are both within their limits, so only the number of lines can cause a
// refusal.
std::vector<ItemAvulso> avulsos(std::size_t n) { return std::vector<ItemAvulso>(n, ItemAvulso{"Conserto", 1000}); }

// Replaces the payments instead of adding one, so crediário is the only form in the order.
// Customer and instalments are optional to let a case leave out either of them.
void com_crediario(PedidoVenda& p, std::optional<std::int64_t> cliente, std::optional<std::uint8_t> parcelas) {
    p.pagamentos = {{F::crediario, 100}};
    p.cliente_id = cliente;
    p.parcelas = parcelas;
}

// Some rows break two rules at once and so fix the order of the checks. Seven equal pix payments
// are refused for their number and not for repeating a form. In the row that passes 999, no single
// line is too large: item 7 adds up to 400 + 400 + 200 = 1000 only after its lines are joined.
TEST(ValidarVenda, RecusasNaOrdem) {
    struct Caso {
        const char* nome;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer. A case that needs to capture something would not compile here.
        void (*mudar)(PedidoVenda&);
        T tipo;
    };
    const Caso casos[] = {
        {"chave curta", [](PedidoVenda& p) { p.chave = "1234567"; }, T::identificacao_invalida},
        {"chave longa", [](PedidoVenda& p) { p.chave = std::string(65, 'a'); }, T::identificacao_invalida},
        {"chave com espaço", [](PedidoVenda& p) { p.chave = "venda 0001"; }, T::identificacao_invalida},
        {"chave com acento", [](PedidoVenda& p) { p.chave = "vendaçã01"; }, T::identificacao_invalida},
        {"sem nada", [](PedidoVenda& p) { p.itens.clear(); }, T::sem_itens},
        {"201 linhas",
         [](PedidoVenda& p) {
             // 181 and 20 lines make 201. The loose lines stay at their own maximum of 20, so only
             // the overall limit can refuse the order. The 181 lines name the same item and would
             // join into one, which shows that lines are counted as sent.
             p.itens.assign(181, {1, 1});
             p.avulsos = avulsos(20);
         },
         T::itens_demais},
        {"21 avulsos", [](PedidoVenda& p) { p.avulsos = avulsos(21); }, T::avulso},
        {"quantidade 0", [](PedidoVenda& p) { p.itens = {{1, 0}}; }, T::quantidade_invalida},
        {"quantidade 1000", [](PedidoVenda& p) { p.itens = {{1, 1000}}; }, T::quantidade_invalida},
        {"juntos passam de 999", [](PedidoVenda& p) { p.itens = {{7, 400}, {8, 1}, {7, 400}, {7, 200}}; },
         T::quantidade_invalida},
        {"sem pagamento", [](PedidoVenda& p) { p.pagamentos.clear(); }, T::sem_pagamento},
        {"sete pagamentos repetidos",
         [](PedidoVenda& p) { p.pagamentos.assign(7, {F::pix, 100}); }, T::pagamentos_demais},
        {"pagamento zero", [](PedidoVenda& p) { p.pagamentos = {{F::pix, 0}}; }, T::pagamento_nao_positivo},
        {"forma repetida", [](PedidoVenda& p) { p.pagamentos = {{F::pix, 6000}, {F::pix, 4000}}; }, T::forma_repetida},
        {"crediário sem cliente", [](PedidoVenda& p) { com_crediario(p, {}, 3); }, T::crediario_incompleto},
        {"crediário 0 parcelas", [](PedidoVenda& p) { com_crediario(p, 1, 0); }, T::crediario_incompleto},
        {"crediário 13 parcelas", [](PedidoVenda& p) { com_crediario(p, 1, 13); }, T::crediario_incompleto},
        {"crediário sem parcelas", [](PedidoVenda& p) { com_crediario(p, 1, {}); }, T::crediario_incompleto},
        {"cashback sem cliente", [](PedidoVenda& p) { p.pagamentos = {{F::cashback, 100}}; }, T::cashback_sem_cliente},
        {"vale sem código", [](PedidoVenda& p) { p.pagamentos = {{F::vale_troca, 100}}; }, T::vale_troca_invalido},
        {"vale com código ruim",
         [](PedidoVenda& p) {
             // The length is right, but the letters G to N are not hexadecimal digits.
             p.pagamentos = {{F::vale_troca, 100}};
             p.vale_troca = "VTGHIJKLMN";
         },
         T::vale_troca_invalido},
        {"CPF inválido", [](PedidoVenda& p) { p.cpf_nota = "111.444.777-36"; }, T::cpf_nota},
        {"desconto acima de 100%", [](PedidoVenda& p) { p.desconto = DescontoPercentual{10001}; },
         T::desconto_acima_de_100},
        {"desconto negativo", [](PedidoVenda& p) { p.desconto = DescontoValor{-1}; }, T::desconto_invalido},
    };
    for (const Caso& c : casos) {
        // A fresh copy for each row, so one change does not carry over to the next.
        PedidoVenda p = pedido();
        c.mudar(p);
        EXPECT_EQ(erro(p).tipo, c.tipo) << c.nome;
    }
}

// Length is measured after cleaning: " a " is trimmed to one character and the control character
// in the second case is dropped, so both fall below the minimum of 2. The value may go from 1 to
// 5,000,000 cents, and the cases sit just outside both ends.
TEST(ValidarVenda, AvulsosDescricaoEValor) {
    struct Caso {
        ItemAvulso avulso;
        std::string_view motivo;
    };
    for (const auto& c : {Caso{{" a ", 100}, motivo_avulso_descricao}, Caso{{"a\x01", 100}, motivo_avulso_descricao},
                          Caso{{std::string(61, 'a'), 100}, motivo_avulso_descricao},
                          Caso{{"Ajuste", 0}, motivo_avulso_valor}, Caso{{"Ajuste", 5'000'001}, motivo_avulso_valor}}) {
        PedidoVenda p = pedido();
        p.avulsos = {c.avulso};
        // Compares the text as well as the type, because a bad description and a bad value share
        // the same type and differ only in the text.
        EXPECT_EQ(erro(p), (ErroVenda{.tipo = T::avulso, .texto = std::string(c.motivo)})) << c.avulso.descricao;
    }
    PedidoVenda p = pedido();
    // A sale may consist of loose lines alone, so an empty item list is accepted as long as there
    // is one of them.
    p.itens.clear();
    // These two lines sit on the edges that must pass: the highest value, the lowest value and a
    // description of two characters. The first also shows the cleaning, with the ends trimmed,
    // inner spaces joined and the control character removed.
    p.avulsos = {{"  Barra \t de\x02 calça ", 5'000'000}, {"ab", 1}};
    auto r = validar_venda(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->avulsos[0].descricao, "Barra de calça");
}

TEST(ValidarVenda, LimitesDeLinhas) {
    PedidoVenda p = pedido();
    p.itens.clear();
    // Different item numbers, so nothing is joined. With the 20 loose lines the order has exactly
    // 200, the most allowed.
    for (int i = 0; i < 180; ++i) p.itens.push_back({i, 1});
    p.avulsos = avulsos(20);
    EXPECT_TRUE(validar_venda(p));
    p.itens.assign(200, {1, 1});  // 200 lines as sent, merged into one of 200 pieces
    p.avulsos.clear();
    auto r = validar_venda(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->itens, (std::vector<ItemPedido>{{1, 200}}));
}

// The returned order is what later steps should use, since values that do not fit the payments are
// dropped from it and not refused.
TEST(ValidarVenda, JuntaItensNormalizaELimpa) {
    PedidoVenda p = pedido();
    // Lines of the same item join at the place where it first appeared: 400 + 400 + 100 gives 900
    // for item 7, ahead of item 8, and stays under 999.
    p.itens = {{7, 400}, {8, 1}, {7, 400}, {7, 100}};
    p.pagamentos = {{F::pix, 6000}, {F::vale_troca, 1000}, {F::cashback, 100}};
    // Needed because one of the payments is cashback, which is refused without a customer.
    p.cliente_id = 5;
    p.parcelas = 4;  // no crediário: dropped
    p.vale_troca = "vt-1a2b 3c4d";
    p.cpf_nota = " 111.444.777-35 ";
    // A discount of zero, as a percentage or as an amount, comes back as no discount, so later
    // code has one case to handle and not three.
    p.desconto = DescontoPercentual{0};
    auto r = validar_venda(p);
    // The message is only built when the check fails, so error() is read only from a result that
    // holds one.
    ASSERT_TRUE(r) << mensagem(r.error());
    EXPECT_EQ(r->itens, (std::vector<ItemPedido>{{7, 900}, {8, 1}}));
    EXPECT_EQ(r->parcelas, std::nullopt);
    EXPECT_EQ(r->vale_troca, "VT1A2B3C4D");
    EXPECT_EQ(r->cpf_nota, "11144477735");
    EXPECT_EQ(r->desconto, Desconto{SemDesconto{}});

    p = pedido();
    p.vale_troca = "VT1A2B3C4D";  // no voucher payment: dropped
    // A document made only of spaces counts as not given. It does not reach the check that refuses
    // a wrong CPF.
    p.cpf_nota = "   ";
    p.desconto = DescontoValor{0};
    r = validar_venda(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->vale_troca, std::nullopt);
    EXPECT_EQ(r->cpf_nota, std::nullopt);
    EXPECT_EQ(r->desconto, Desconto{SemDesconto{}});

    p = pedido();
    // Twelve is the most instalments allowed; 13 is among the refusals above.
    com_crediario(p, 1, 12);
    // 100 % passes at this step because the value of the sale is not known yet. The totals refuse
    // it later, as the discount would then equal the whole base.
    p.desconto = DescontoPercentual{10000};
    r = validar_venda(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->parcelas, 12);
}

// Letters are put in capitals and anything but ASCII letters and digits is dropped before the form
// is checked, so a typed hyphen, a space or even a leading Ç does no harm. What remains must be VT
// and exactly eight hexadecimal digits: seven or nine are refused, and so is another prefix.
TEST(NormalizarCodigoVale, Formas) {
    struct Caso {
        const char* entrada;
        std::optional<std::string> codigo;
    };
    for (const auto& c : {Caso{"vt-1a2b 3c4d", "VT1A2B3C4D"}, Caso{"VTABCDEF01", "VTABCDEF01"},
                          Caso{"VTGHIJKLMN", {}}, Caso{"VT1A2B3C4", {}}, Caso{"VT1A2B3C4D5", {}},
                          Caso{"XT1A2B3C4D", {}}, Caso{"", {}}, Caso{"VT", {}}, Caso{"ÇVT1A2B3C4D", "VT1A2B3C4D"}}) {
        EXPECT_EQ(normalizar_codigo_vale(c.entrada), c.codigo) << c.entrada;
    }
}

// Writes each form's name and reads it back, so the two functions cannot drift apart. The list is
// kept by hand: a new form has to be added here to be covered.
TEST(FormaDeTexto, NomesExatos) {
    for (auto f : {F::dinheiro, F::pix, F::debito, F::credito, F::crediario, F::vale_troca, F::cashback}) {
        EXPECT_EQ(forma_de_texto(nome_da_forma(f)), f);
    }
    EXPECT_EQ(nome_da_forma(F::vale_troca), "vale_troca");
    // Names match exactly, capitals included, and an unknown name gives no value.
    EXPECT_EQ(forma_de_texto("Pix"), std::nullopt);
    EXPECT_EQ(forma_de_texto("cartao"), std::nullopt);
}

// Takes its lists as vectors so that a call can be written with plain braces, and hands them on
// unchanged.
std::expected<TotaisVenda, ErroVenda> totais(std::vector<LinhaVenda> linhas, Dinheiro promocoes, Desconto desconto,
                                              std::vector<Pagamento> pagamentos) {
    return calcular_totais_venda(linhas, promocoes, desconto, pagamentos);
}

// A line is its full value and its number of pieces, not a unit price. The expected result may be
// totals or an error, which lets accepted and refused sales go through the same loop.
struct CasoTotais {
    const char* nome;
    std::vector<LinhaVenda> linhas;
    Dinheiro promocoes;
    Desconto desconto;
    std::vector<Pagamento> pagamentos;
    std::expected<TotaisVenda, ErroVenda> esperado;
};

// Compares whole results, so a wrong field in the totals or in the error fails the row, and the
// row's name tells which one it was.
void conferir_totais(std::span<const CasoTotais> casos) {
    for (const CasoTotais& c : casos) {
        EXPECT_EQ(totais(c.linhas, c.promocoes, c.desconto, c.pagamentos), c.esperado) << c.nome;
    }
}

// In the second row the lines add up to 11000 and promotions take 1000. The 10 % is then taken
// from the remaining 10000, which leaves 9000; with 10000 received the change is 1000. The loose
// line has 0 pieces, so it adds to the value but not to the count of 5.
TEST(CalcularTotais, DescontosEPagamentosMisturados) {
    // The expected numbers are, in order, subtotal, promotions, discount, total, received, change
    // and pieces. Half a cent of discount rounds up: 10 % of 5 gives 1, and 10 % of 1999 gives
    // 200. The last row uses seven forms, as the limit of 6 payments belongs to validation and not
    // to this step.
    const CasoTotais casos[] = {
        {"troco só do dinheiro", {{10000, 1}}, 0, SemDesconto{}, {{F::credito, 8000}, {F::dinheiro, 5000}},
         TotaisVenda{10000, 0, 0, 10000, 13000, 3000, 1}},
        {"promoção, percentual e avulso", {{6000, 3}, {4000, 2}, {1000, 0}}, 1000, DescontoPercentual{1000},
         {{F::pix, 5000}, {F::dinheiro, 5000}}, TotaisVenda{11000, 1000, 1000, 9000, 10000, 1000, 5}},
        {"valor fixo, conta exata", {{2990, 1}, {2990, 1}}, 0, DescontoValor{980}, {{F::debito, 5000}},
         TotaisVenda{5980, 0, 980, 5000, 5000, 0, 2}},
        {"10% de R$ 0,05 arredonda para cima", {{5, 1}}, 0, DescontoPercentual{1000}, {{F::dinheiro, 4}},
         TotaisVenda{5, 0, 1, 4, 4, 0, 1}},
        {"percentual de R$ 19,99", {{1999, 1}}, 0, DescontoPercentual{1000}, {{F::dinheiro, 2000}},
         TotaisVenda{1999, 0, 200, 1799, 2000, 201, 1}},
        {"todas as formas", {{70000, 7}}, 0, SemDesconto{},
         {{F::dinheiro, 10000}, {F::pix, 10000}, {F::debito, 10000}, {F::credito, 10000}, {F::crediario, 10000},
          {F::vale_troca, 10000}, {F::cashback, 10000}},
         TotaisVenda{70000, 0, 0, 70000, 70000, 0, 7}},
    };
    conferir_totais(casos);
}

// Only cash may pass the total, so 6000 by pix and 5000 by debit are refused against 10000. That
// error carries the total, while the one for a short payment carries what is still missing, here
// 1000. In the rows with a negative discount or promotion the cash covers the raised total, so the
// refusal cannot come from the payment.
TEST(CalcularTotais, Recusas) {
    constexpr Dinheiro maximo = std::numeric_limits<Dinheiro>::max();
    // Used for a discount that leaves nothing to pay as well as for a negative one. The base is
    // the subtotal less promotions, so 9000 off a sale of 10000 with 1000 in promotions is already
    // too much.
    const auto desconto_invalido = std::unexpected(ErroVenda{.tipo = T::desconto_invalido});
    const auto grande_demais = std::unexpected(ErroVenda::de(ErroDinheiro::grande_demais));
    // The last three rows each push one sum past 64 bits by adding 1 to the largest value: the
    // subtotal, the pieces and the payments. Each has to end in an error and not in a negative
    // number.
    const CasoTotais casos[] = {
        {"sem linhas", {}, 0, SemDesconto{}, {{F::dinheiro, 100}}, std::unexpected(ErroVenda{.tipo = T::sem_itens})},
        {"cartão acima do total", {{10000, 1}}, 0, SemDesconto{}, {{F::credito, 12000}},
         std::unexpected(ErroVenda{.tipo = T::acima_do_total, .valor = 10000})},
        {"pix e cartão juntos acima", {{10000, 1}}, 0, SemDesconto{}, {{F::pix, 6000}, {F::debito, 5000}},
         std::unexpected(ErroVenda{.tipo = T::acima_do_total, .valor = 10000})},
        {"falta receber", {{10000, 1}}, 0, SemDesconto{}, {{F::dinheiro, 9000}},
         std::unexpected(ErroVenda{.tipo = T::falta_receber, .valor = 1000})},
        {"100%", {{10000, 1}}, 0, DescontoPercentual{10000}, {{F::dinheiro, 1}}, desconto_invalido},
        {"valor igual à base", {{10000, 1}}, 1000, DescontoValor{9000}, {{F::dinheiro, 1}}, desconto_invalido},
        {"valor negativo", {{10000, 1}}, 0, DescontoValor{-1}, {{F::dinheiro, 10001}}, desconto_invalido},
        {"promoção igual ao subtotal", {{10000, 1}}, 10000, SemDesconto{}, {{F::dinheiro, 1}}, desconto_invalido},
        {"promoção negativa", {{10000, 1}}, -1, SemDesconto{}, {{F::dinheiro, 10001}}, desconto_invalido},
        {"subtotal estoura", {{maximo, 1}, {1, 1}}, 0, SemDesconto{}, {{F::dinheiro, 1}},
         grande_demais},
        {"peças estouram", {{1, maximo}, {1, 1}}, 0, SemDesconto{}, {{F::dinheiro, 2}},
         grande_demais},
        {"pagamentos estouram", {{100, 1}}, 0, SemDesconto{}, {{F::dinheiro, maximo}, {F::pix, 1}},
         grande_demais},
    };
    conferir_totais(casos);
}

TEST(CalcularTotais, PercentualDeValorEnormeNaoEstoura) {
    constexpr Dinheiro maximo = std::numeric_limits<Dinheiro>::max();
    auto r = totais({{maximo, 1}}, 0, DescontoPercentual{5000}, {{F::dinheiro, maximo}});
    ASSERT_TRUE(r) << mensagem(r.error());
    // Half of an odd number ends in .5 and rounds up, hence the extra 1. The value times 5000 does
    // not fit in 64 bits, so the percentage has to be worked out in a wider type even though the
    // result fits.
    EXPECT_EQ(r->desconto, maximo / 2 + 1);
}

// Leaves promotions at their default, so the subtotal is the base the limit is measured against.
TotaisVenda base_com_desconto(Dinheiro base, Dinheiro desconto) {
    return TotaisVenda{.subtotal = base, .desconto = desconto, .total = base - desconto};
}

// The ceiling belongs to the profile: 10 % for operador and fiscal, 30 % for gerente, and anything
// short of the whole base for dono. A discount exactly at the ceiling passes. Above it, an
// authorizer may approve up to their own ceiling.
TEST(ConferirLimiteDesconto, TetosPorPerfil) {
    struct Caso {
        const char* nome;
        Dinheiro base, desconto;
        Perfil vendedor;
        std::optional<Autorizador> autorizador;
        // A success holds the authorizer's name only when the approval was needed, and is empty
        // otherwise. An error means that the discount is refused.
        std::expected<std::optional<std::string>, ErroVenda> esperado;
    };
    const Autorizador gerente{"ana", Perfil::gerente, Permissao::desconto_alto};
    const Autorizador dono{"rui", Perfil::dono, Permissao::desconto_alto};
    // Has the right permission but a ceiling of only 10 %, which shows that the permission does
    // not raise what the profile allows.
    const Autorizador fiscal{"bia", Perfil::fiscal, Permissao::desconto_alto};
    // The profile would be enough, but the permission is for something else. The result is the
    // same as with no authorizer: the seller's own ceiling is reported.
    const Autorizador gerente_de_troca{"ana", Perfil::gerente, Permissao::autorizar_troca};
    using R = std::expected<std::optional<std::string>, ErroVenda>;
    // An accepted discount with no name in it, which is different from a refusal.
    const auto sem_autorizacao = R{std::nullopt};
    // The percentage in an error is rounded up: 334 of 3000 is 11.133 % and is reported as 1114.
    // Rounded down, a discount barely over the ceiling could be shown as equal to it. A discount
    // as large as the base is refused before any division, which also covers a base of zero.
    const Caso casos[] = {
        {"sem desconto", 10000, 0, Perfil::operador, {}, sem_autorizacao},
        {"operador exatamente 10%", 10000, 1000, Perfil::operador, {}, sem_autorizacao},
        {"fiscal exatamente 10%", 10000, 1000, Perfil::fiscal, {}, sem_autorizacao},
        {"gerente exatamente 30%", 10000, 3000, Perfil::gerente, {}, sem_autorizacao},
        {"dono 99,99%", 10000, 9999, Perfil::dono, {}, sem_autorizacao},
        {"dentro do teto ignora autorizador", 10000, 500, Perfil::operador, gerente, sem_autorizacao},
        {"operador 10,01%", 10000, 1001, Perfil::operador, {},
         std::unexpected(ErroVenda{.tipo = T::acima_do_teto, .percentual = 1001, .teto = 1000})},
        {"arredonda o percentual para cima", 3000, 334, Perfil::operador, {},
         std::unexpected(ErroVenda{.tipo = T::acima_do_teto, .percentual = 1114, .teto = 1000})},
        {"gerente 30,01%", 10000, 3001, Perfil::gerente, {},
         std::unexpected(ErroVenda{.tipo = T::acima_do_teto, .percentual = 3001, .teto = 3000})},
        {"gerente autoriza 10,01%", 10000, 1001, Perfil::operador, gerente, R{"ana"}},
        {"gerente autoriza exatamente 30%", 10000, 3000, Perfil::operador, gerente, R{"ana"}},
        {"gerente não autoriza 30,01%", 10000, 3001, Perfil::operador, gerente,
         std::unexpected(ErroVenda{.tipo = T::acima_do_teto_autorizador, .teto = 3000})},
        {"dono autoriza 99,99%", 10000, 9999, Perfil::gerente, dono, R{"rui"}},
        {"fiscal com desconto_alto só até 10%", 10000, 1001, Perfil::operador, fiscal,
         std::unexpected(ErroVenda{.tipo = T::acima_do_teto_autorizador, .teto = 1000})},
        {"autorização para outra coisa não vale", 10000, 1001, Perfil::operador, gerente_de_troca,
         std::unexpected(ErroVenda{.tipo = T::acima_do_teto, .percentual = 1001, .teto = 1000})},
        {"desconto de toda a base", 10000, 10000, Perfil::dono, {},
         std::unexpected(ErroVenda{.tipo = T::desconto_invalido})},
        {"base zero nunca divide", 0, 1, Perfil::operador, {}, std::unexpected(ErroVenda{.tipo = T::desconto_invalido})},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(conferir_limite_desconto(base_com_desconto(c.base, c.desconto), c.vendedor, c.autorizador),
                  c.esperado)
            << c.nome;
    }
}

TEST(ConferirLimiteDesconto, BaseDescontaPromocoes) {
    // R$ 10,00 off R$ 110,00 less R$ 10,00 of promotions is 10% of R$ 100,00.
    TotaisVenda t{.subtotal = 11000, .desconto_promocoes = 1000, .desconto = 1000, .total = 9000};
    EXPECT_EQ(conferir_limite_desconto(t, Perfil::operador, std::nullopt), std::nullopt);
    // One cent more makes 10.01 % of the base of 10000. Measured against the full subtotal of
    // 11000 it would be about 9.1 % and pass, so this case fails if promotions are not taken off
    // first.
    t.desconto = 1001;
    EXPECT_FALSE(conferir_limite_desconto(t, Perfil::operador, std::nullopt));
}

// Some sentences are put together from the error's fields. Percentages are kept in hundredths and
// lose a fraction of zero, so 1001 reads 10,01% and 1000 reads 10%. Amounts are in cents, so 10000
// reads R$ 100,00. Errors about loose lines and about the document put a fixed opening before the
// text of the inner error.
TEST(ErroVenda, Frases) {
    struct Caso {
        ErroVenda erro;
        const char* frase;
    };
    // The list is written by hand, so a new kind of error needs its own row to have its sentence
    // checked.
    for (const auto& c : {
             Caso{{.tipo = T::sem_itens}, "A venda não tem itens."},
             Caso{{.tipo = T::itens_demais}, "A venda passou de 200 itens. Finalize e comece outra."},
             Caso{{.tipo = T::identificacao_invalida}, "Identificação da venda inválida. Feche e abra a tela do caixa."},
             Caso{{.tipo = T::sem_pagamento}, "Informe como o cliente vai pagar."},
             Caso{{.tipo = T::pagamento_nao_positivo}, "O valor de cada pagamento precisa ser maior que zero."},
             Caso{{.tipo = T::desconto_acima_de_100}, "O desconto não pode passar de 100%."},
             Caso{{.tipo = T::desconto_invalido}, "O desconto precisa ser menor que o valor da venda."},
             Caso{{.tipo = T::crediario_incompleto}, "Escolha o cliente e o número de parcelas do crediário."},
             Caso{{.tipo = T::forma_repetida}, "Use cada forma de pagamento uma vez só na venda."},
             Caso{{.tipo = T::cashback_sem_cliente}, "Para pagar com cashback, escolha o cliente da venda."},
             Caso{{.tipo = T::avulso, .texto = std::string(motivo_avulso_descricao)},
                  "Venda avulsa: escreva a descrição (de 2 a 60 letras)."},
             Caso{{.tipo = T::avulso, .texto = std::string(motivo_avulso_valor)},
                  "Venda avulsa: o valor vai de R$ 0,01 a R$ 50.000,00."},
             Caso{ErroVenda::de(ErroDinheiro::valor_invalido), "Valor inválido: use números como 27,90."},
             Caso{{.tipo = T::quantidade_invalida}, "Quantidade inválida: use de 1 a 999 peças por item."},
             Caso{ErroVenda::sem_preco("Camiseta P · Azul"), "Camiseta P · Azul está sem preço no cadastro. Chame o gerente."},
             Caso{{.tipo = T::pagamentos_demais}, "Use no máximo 6 formas de pagamento numa venda."},
             Caso{{.tipo = T::acima_do_total, .valor = 10000},
                  "Pix e cartão não podem passar do total da venda (R$ 100,00). Só dinheiro tem troco."},
             Caso{{.tipo = T::falta_receber, .valor = 1000}, "Ainda falta receber R$ 10,00."},
             Caso{{.tipo = T::acima_do_teto, .percentual = 1001, .teto = 1000},
                  "Desconto de 10,01% passa do limite de 10% do seu perfil. Peça a senha do gerente ou do dono."},
             Caso{{.tipo = T::acima_do_teto, .percentual = 1114, .teto = 1000},
                  "Desconto de 11,14% passa do limite de 10% do seu perfil. Peça a senha do gerente ou do dono."},
             Caso{{.tipo = T::cpf_nota, .documento = ErroDocumento::cpf_invalido},
                  "CPF/CNPJ na nota: CPF inválido: confira os números digitados."},
             Caso{{.tipo = T::acima_do_teto_autorizador, .teto = 3000},
                  "Quem autorizou pode dar no máximo 30% de desconto."},
             Caso{{.tipo = T::avulso, .texto = std::string(motivo_avulsos_demais)},
                  "Venda avulsa: use no máximo 20 linhas avulsas numa venda."},
             Caso{ErroVenda::de(ErroDinheiro::grande_demais), "O valor ficou grande demais para ser calculado."},
             Caso{{.tipo = T::vale_troca_invalido}, "Digite o código do vale-troca (VT + 8 letras e números)."},
         }) {
        EXPECT_EQ(mensagem(c.erro), c.frase);
    }
}

}  // namespace
}  // namespace balcora::dominio
