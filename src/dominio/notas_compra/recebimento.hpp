#pragma once
// Rules of receiving a supplier's invoice that need no database: whether the
// note was addressed to this store, and which of an item's barcodes the store
// can take as a product code.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace balcora::dominio {

// The ASCII letters and digits of a text, upper-cased; everything else dropped.
std::string somente_letras_e_digitos(std::string_view texto);

// The store's document is the store row's CNPJ, else the fiscal issuer's
// (each reduced to letters and digits; an empty result counts as none). With
// no document the note passes with a warning; otherwise its addressee must be
// the same document, else the refusal sentence.
using ConferenciaDestinatario = std::expected<std::optional<std::string>, std::string>;
ConferenciaDestinatario conferir_destinatario(const std::optional<std::string>& cnpj_da_loja,
                                              const std::optional<std::string>& cnpj_do_emitente,
                                              const std::optional<std::string>& destinatario);

// The taxable barcode, else the barcode, the first that is a valid product
// code, exactly as the note has it.
std::optional<std::string> codigo_de_barras_do_item(const std::optional<std::string>& ean_tributavel,
                                                    const std::optional<std::string>& ean);

}  // namespace balcora::dominio
