/*
 * Checks three customer slips: the receipt for one instalment, the receipt for paying off several,
 * and the exchange voucher. Most tests look for pieces of text in the job, so they survive small
 * layout changes; the last one fixes the voucher's full byte sequence. Settings default to
 * unaccented output, which is why the expected words have no accents. parcela supplies instalments
 * whose totals agree with their parts.
 */
#include "impressora/recibos_clientes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace balcora::impressora {
namespace {

std::string texto(const Bytes& b) { return {b.begin(), b.end()}; }

const std::string gaveta = "\x1b\x70\x00\x19\xfa";
const std::string inicio = "\x1b\x40";

// Uses 48 columns and an enabled drawer unless told otherwise, so a test that expects no drawer
// pulse is testing the slip, not the settings.
ConfigImpressora config(bool gaveta_ligada = true) {
    ConfigImpressora c;
    c.conexao = ConexaoRede{"10.0.0.9", 9100};
    c.colunas = 48;
    c.pagina = PaginaDeCodigo::sem_acento;
    c.gaveta = gaveta_ligada;
    return c;
}

// Any nonzero delay adds a fine of 66 and interest of 1 cent: parcela(1) totals 3333 + 67 = 3400.
// With parcela(0, 333) the total is 3333 - 333 = 3000.
dominio::ParcelaComEncargos parcela(std::int64_t dias, dominio::Dinheiro desconto = 0) {
    return {.id = 9, .venda = 123, .numero = 2, .de = 3, .vencimento = "2025-03-07", .valor = 3333,
            .dias_atraso = dias, .multa = dias ? 66 : 0, .juros = dias ? 1 : 0,
            .total = 3333 + (dias ? 67 : 0) - desconto, .desconto = desconto};
}

TEST(ReciboParcela, GavetaSoEmDinheiroELinhasDeAtraso) {
    ReciboParcela r{.loja = "Loja", .cliente = "Rita", .cpf = "***.982.247-**", .parcela = parcela(1),
                    .forma = dominio::FormaPagamento::dinheiro, .restante_em_aberto = 0, .recebido_por = "Ana",
                    .data_hora = "08/03/2025 10:00"};
    const auto dinheiro = texto(montar_recibo_parcela(config(), r));
    EXPECT_EQ(dinheiro.find(gaveta), dinheiro.find(inicio) + 2 + 3);  // right after reset and character table
    // The balance line is expected although nothing remains open, and the sale number is padded to
    // six digits.
    for (const char* parte : {"Cliente: Rita", "CPF: ***.982.247-**", "Venda 000123  Parcela 2/3", "07/03/2025",
                              "Multa (atraso de 1 dias)", "Juros de mora", "34,00", "Ainda em aberto",
                              "Recebido por: Ana", "Desenvolvido por Pellmar"}) {
        EXPECT_NE(dinheiro.find(parte), std::string::npos) << parte;
    }
    r.forma = dominio::FormaPagamento::pix;
    // Two things change at once: the payment form removes the drawer pulse, and the zero delay
    // removes the fine line.
    r.parcela = parcela(0);
    const auto pix = texto(montar_recibo_parcela(config(), r));
    EXPECT_EQ(pix.find(gaveta), std::string::npos);
    EXPECT_EQ(pix.find("Multa"), std::string::npos);
    r.forma = dominio::FormaPagamento::dinheiro;
    // Cash alone is not enough; the settings must allow the drawer too.
    EXPECT_EQ(texto(montar_recibo_parcela(config(false), r)).find(gaveta), std::string::npos);
}

TEST(ReciboQuitacao, DescontoPorParcelaESomaSoComDesconto) {
    ReciboQuitacao r{.loja = "Loja", .cliente = "Rita", .cpf = "***.982.247-**",
                     .parcelas = {parcela(0, 333), parcela(0)}, .bruto = 6666, .desconto = 333,
                     .forma = dominio::FormaPagamento::pix, .restante_em_aberto = 0, .recebido_por = "Ana",
                     .desconto_autorizado_por = "ger", .data_hora = "08/03/2025 10:00"};
    const auto t = texto(montar_recibo_quitacao(config(), r));
    for (const char* parte : {"Venda 000123 2/3 venc. 07/03/2025", "   desconto antecipacao", "-3,33",
                              "Soma das parcelas", "66,66", "63,33", "Desconto autorizado por: ger"}) {
        EXPECT_NE(t.find(parte), std::string::npos) << parte;
    }
    EXPECT_EQ(t.find("desconto antecipacao"), t.rfind("desconto antecipacao"));  // only under the early one
    // Without a discount the gross sum would just repeat the total, so its line and the
    // authorisation line must both be gone.
    r.desconto = 0;
    r.parcelas = {parcela(0)};
    r.desconto_autorizado_por.reset();
    const auto sem = texto(montar_recibo_quitacao(config(), r));
    EXPECT_EQ(sem.find("Soma das parcelas"), std::string::npos);
    EXPECT_EQ(sem.find("autorizado"), std::string::npos);
}

TEST(CupomValeTroca, CodigoEmLetraDuplaEDadosDaTroca) {
    const auto t = texto(montar_cupom_vale_troca(
        config(), {.loja = "Loja", .codigo = "VT00AB12CF", .valor = 2790, .troca = 12, .venda = 57, .pecas = 1,
                   .motivo = dominio::MotivoTroca::tamanho_ou_cor, .atendido_por = "Ana", .data_hora = "x"}));
    // A voucher hands out no cash, so the drawer stays shut even though it is enabled.
    EXPECT_EQ(t.find(gaveta), std::string::npos);
    // The double-size command must come directly before the code, with nothing in between.
    EXPECT_NE(t.find("\x1d\x21\x11" "VT00AB12CF"), std::string::npos);
    // The exchange number is printed as it is, while the sale number gets its six digits.
    for (const char* parte : {"VALE-TROCA", "R$ 27,90", "Troca 12  da venda 000057",
                              "Pecas devolvidas: 1  Motivo: Tamanho ou cor", "Atendido por: Ana",
                              "\x1b\x64\x01" "Use este codigo como pagamento no caixa.",
                              "O saldo que sobrar continua no vale."}) {
        EXPECT_NE(t.find(parte), std::string::npos) << parte;
    }
}

// The voucher's whole layout, byte for byte: one centring before the closing lines, none after them.
TEST(CupomValeTroca, BytesExatosDoLayout) {
    auto c = config();
    c.colunas = 32;
    c.pagina = PaginaDeCodigo::cp860;
    const auto t = texto(montar_cupom_vale_troca(
        c, {.loja = "Loja", .codigo = "VT00AB12CF", .valor = 2790, .troca = 12, .venda = 57, .pecas = 1,
            .motivo = dominio::MotivoTroca::tamanho_ou_cor, .atendido_por = "Ana", .data_hora = "08/03/2025 10:00"}));
    // The separator follows the paper width, so it must change together with c.colunas.
    const std::string sep(32, '-');
    // Commands ending in a zero byte are built with an explicit length, or they would lose that
    // byte. Literals are split where the next letter is a hex digit, as in \x87 before "as". Bold
    // covers the shop name and title, and double size covers the code and amount; each is switched
    // off before the next separator. Left alignment holds for the exchange data alone.
    const std::string esperado = std::string("\x1b@\x1bt\x03") + "\x1b" "a\x01" "\x1b" "E\x01" + "Loja\n" + "VALE-TROCA\n" +
                                 std::string("\x1b" "E\x00", 3) + sep + "\n" + "\x1d!\x11" + "VT00AB12CF\n" +
                                 "R$ 27,90\n" + std::string("\x1d!\x00", 3) + sep + "\n" +
                                 std::string("\x1b" "a\x00", 3) + "Troca 12  da venda 000057\n" +
                                 "Pe\x87" "as devolvidas: 1  Motivo: Tamanho ou cor\n" + "Atendido por: Ana\n" +
                                 "08/03/2025 10:00\n" + "\x1b" "a\x01" + "\x1b" "d\x01" +
                                 "Use este c\xa2" "digo como pagamento no caixa.\n" +
                                 "O saldo que sobrar continua no vale.\n" + "Desenvolvido por Pellmar\n" +
                                 "\x1b" "d\x04" + "\x1dVB\x03";
    EXPECT_EQ(t, esperado);
}

}  // namespace
}  // namespace balcora::impressora
