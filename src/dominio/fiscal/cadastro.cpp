/*
 * Turns what was typed for the CSC, a product's tax codes and the PIX receiver into the values to
 * keep, or into a refusal. The three conversions are independent and leave their input untouched,
 * so a caller must save the returned value.
 */
#include "dominio/fiscal/cadastro.hpp"

#include <algorithm>

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

bool alfanumerico_ascii(char c) {
    return eh_digito_ascii(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Cutting the decoded characters rather than the bytes keeps an accented letter from being split.
std::string primeiros(std::string_view texto, std::size_t maximo) {
    std::u32string letras = caracteres(aparar(texto));
    if (letras.size() > maximo) letras.resize(maximo);
    return utf8(letras);
}

}  // namespace

// The outer result separates refusal from acceptance, the inner optional a CSC from none; callers
// must test both.
std::expected<std::optional<std::string>, std::string> conferir_csc(const std::optional<std::string>& csc) {
    if (!csc) return std::optional<std::string>{};
    const std::string_view texto = aparar(*csc);
    if (texto.empty()) return std::optional<std::string>{};
    if (texto.size() < 16 || texto.size() > 36 || !std::ranges::all_of(texto, alfanumerico_ascii)) {
        return std::unexpected("CSC: de 16 a 36 letras e números, como fornecido pela SEFAZ.");
    }
    return std::optional<std::string>(std::string(texto));
}

std::expected<FiscalDoProdutoNormalizado, std::string> normalizar_fiscal_do_produto(const FiscalDoProduto& dados) {
    // Punctuation may be typed: "2203.00.00" becomes "22030000" and passes.
    const std::string ncm = somente_digitos(dados.ncm);
    const std::string cest = somente_digitos(dados.cest);
    if (!ncm.empty() && ncm.size() != 8) {
        return std::unexpected("NCM: 8 números (veja na nota do fornecedor ou com o contador).");
    }
    if (!cest.empty() && cest.size() != 7) {
        return std::unexpected("CEST: 7 números (deixe em branco se o produto não tem).");
    }
    if (dados.origem > 8) return std::unexpected("Origem da mercadoria: de 0 a 8.");
    const auto opcional = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional<std::string>(s); };
    // perfil_id is not carried over; the caller takes it from the input.
    return FiscalDoProdutoNormalizado{opcional(ncm), opcional(cest), dados.origem};
}

std::expected<DadosPix, ErroPix> normalizar_dados_pix(const DadosPix& dados) {
    auto chave = validar_chave_pix(dados.chave);
    if (!chave) return std::unexpected(chave.error());
    // The trial payload is thrown away; only its error matters. It needs the normalised key, so
    // the key is checked first.
    if (auto teste = payload_pix(*chave, dados.nome, dados.cidade, 100); !teste) return std::unexpected(teste.error());
    return DadosPix{*chave, primeiros(dados.nome, 25), primeiros(dados.cidade, 15)};
}

}  // namespace balcora::dominio
