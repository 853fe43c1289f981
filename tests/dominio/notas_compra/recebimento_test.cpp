/*
 * Checks two decisions made on receiving a purchase invoice: whether it was issued to this store,
 * and which barcode identifies an item. Documents are compared after reduction to upper-case
 * letters and digits, and barcodes are tried in order until one has a valid check digit.
 */
#include "dominio/notas_compra/recebimento.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

// The parenthesis is left open for each case to add the recipient and close it.
const std::string OUTRO = "Esta nota foi emitida para outro destinatário (";
const std::string AVISO =
    "O CNPJ da loja não está cadastrado (Fiscal e PIX): não deu para conferir se a nota é mesmo desta loja.";

// An empty success is a match, a success with text is acceptance with a warning, and an error is a
// refusal.
TEST(Recebimento, Destinatario) {
    using O = ConferenciaDestinatario;
    // Punctuation and letter case dropped on both sides; the store row first, then the issuer.
    EXPECT_EQ(conferir_destinatario(std::nullopt, "12.345.678/0001-95", "12345678000195"), O{std::nullopt});
    EXPECT_EQ(conferir_destinatario("12.ABC.345/01DE-35", std::nullopt, "12abc34501de35"), O{std::nullopt});
    // A store CNPJ made only of punctuation counts as absent, so the issuer's is used.
    EXPECT_EQ(conferir_destinatario(" . ", "12345678000195", "12345678000195"), O{std::nullopt});
    EXPECT_EQ(conferir_destinatario(std::nullopt, std::nullopt, "12345678000195"),
              O{std::optional<std::string>(AVISO)});
    // The refusal quotes the recipient as received, punctuation included.
    EXPECT_EQ(conferir_destinatario("12345678000195", std::nullopt, "99.888.777/0001-61"),
              std::unexpected(OUTRO + "99.888.777/0001-61). Só entram notas compradas por esta loja."));
    EXPECT_EQ(conferir_destinatario("12345678000195", "99888777000161", std::nullopt),
              std::unexpected(OUTRO + "sem destinatário). Só entram notas compradas por esta loja."));
}

TEST(Recebimento, CodigoDeBarras) {
    using O = std::optional<std::string>;
    EXPECT_EQ(codigo_de_barras_do_item("7891234567895", "7890000000000"), O{"7891234567895"});
    // A 13-digit code with a wrong check digit is skipped.
    EXPECT_EQ(codigo_de_barras_do_item("7891234567890", "7891234567895"), O{"7891234567895"});
    EXPECT_EQ(codigo_de_barras_do_item(std::nullopt, "7891234567890"), O{});
    // "Ç" is dropped, not turned into "C"; the C in the result comes from the plain "c".
    EXPECT_EQ(somente_letras_e_digitos("ab-Çc 1/2"), "ABC12");
}

}  // namespace
}  // namespace balcora::dominio
