#pragma once
// What the fiscal screen's saves check before they write: the CSC typed for the
// issuer, a product's fiscal data, and the store's PIX key with its receiver.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "dominio/descricao.hpp"
#include "dominio/pix.hpp"

namespace balcora::dominio {

// The CSC as typed: none when absent or blank; else the trimmed text, 16 to 36 ASCII letters and
// digits, or "CSC: de 16 a 36 letras e números, como fornecido pela SEFAZ.".
std::expected<std::optional<std::string>, std::string> conferir_csc(const std::optional<std::string>& csc);

// A product's fiscal data as the screen sends it.
struct FiscalDoProduto {
    std::string ncm{};
    std::string cest{};
    std::uint8_t origem = 0;
    std::optional<std::int64_t> perfil_id{};
    bool operator==(const FiscalDoProduto&) const = default;
};
// Only these four keys; `cest` absent is empty, `perfil_id` absent is none.
inline auto descrever(registro::De<FiscalDoProduto>) {
    return registro::estrito("FiscalDoProduto", registro::campo("ncm", &FiscalDoProduto::ncm),
                             registro::padrao("cest", &FiscalDoProduto::cest),
                             registro::campo("origem", &FiscalDoProduto::origem),
                             registro::campo("perfil_id", &FiscalDoProduto::perfil_id));
}

// The columns to write: NCM and CEST reduced to their digits (none when there are none).
struct FiscalDoProdutoNormalizado {
    std::optional<std::string> ncm{};
    std::optional<std::string> cest{};
    std::uint8_t origem = 0;
    bool operator==(const FiscalDoProdutoNormalizado&) const = default;
};
std::expected<FiscalDoProdutoNormalizado, std::string> normalizar_fiscal_do_produto(const FiscalDoProduto& dados);

// The PIX to keep: the normalised key, the name and the city trimmed and cut to 25 and 15
// characters, after a trial payload of R$ 1,00 accepted them.
std::expected<DadosPix, ErroPix> normalizar_dados_pix(const DadosPix& dados);

}  // namespace balcora::dominio
