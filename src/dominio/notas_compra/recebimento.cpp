/*
 * Decides whether a supplier's note is addressed to this store and picks a usable barcode for an
 * item. Both sides of the addressee check pass through the same reduction to letters and digits,
 * so punctuation and ASCII case never cause a mismatch. Nothing here keeps state.
 */
#include "dominio/notas_compra/recebimento.hpp"

#include "dominio/produto.hpp"

namespace balcora::dominio {

std::string somente_letras_e_digitos(std::string_view texto) {
    std::string s;
    for (char c : texto) {
        if (c >= 'a' && c <= 'z')
            s += static_cast<char>(c - 32);
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            s += c;
    }
    return s;
}

ConferenciaDestinatario conferir_destinatario(const std::optional<std::string>& cnpj_da_loja,
                                              const std::optional<std::string>& cnpj_do_emitente,
                                              const std::optional<std::string>& destinatario) {
    std::string loja = somente_letras_e_digitos(cnpj_da_loja.value_or(""));
    // The fallback is chosen after the reduction, so a store CNPJ holding only punctuation also
    // gives way to the issuer's.
    if (loja.empty()) loja = somente_letras_e_digitos(cnpj_do_emitente.value_or(""));
    if (loja.empty()) {
        return std::optional<std::string>(
            "O CNPJ da loja não está cadastrado (Fiscal e PIX): não deu para conferir se a nota é mesmo "
            "desta loja.");
    }
    // An empty optional is a pass without a warning; a note with no addressee falls through to the
    // refusal.
    if (destinatario && somente_letras_e_digitos(*destinatario) == loja) return std::optional<std::string>{};
    return std::unexpected("Esta nota foi emitida para outro destinatário (" +
                           destinatario.value_or("sem destinatário") +
                           "). Só entram notas compradas por esta loja.");
}

std::optional<std::string> codigo_de_barras_do_item(const std::optional<std::string>& ean_tributavel,
                                                    const std::optional<std::string>& ean) {
    for (const auto* c : {&ean_tributavel, &ean}) {
        if (*c && validar_codigo_produto(**c)) return **c;
    }
    return std::nullopt;
}

}  // namespace balcora::dominio
