#pragma once
// The pure arithmetic of an NFC-e around its XML: the 44-character access key
// with its random code, the year and month the key carries, the IBS/CBS rates
// of each year the system knows, the spreading of the sale's discounts over
// its lines, and which product codes are barcodes (GTIN).
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/dinheiro.hpp"
#include "dominio/fiscal.hpp"

namespace balcora::dominio {

// One NFC-e as it is stored once its number is known: the key, the XML, the QR-code text, the
// consultation address, dhEmi, the buyer's document with punctuation and the note's total.
struct DocumentoNfce {
    std::string chave{};
    std::string xml{};
    std::string qr_code{};
    std::string url_chave{};
    std::string data_emissao{};
    std::optional<std::string> consumidor{};
    Dinheiro valor = 0;
};

// The issuer's CNPJ as the key and the XML carry it: spaces, ".", "-" and "/" dropped and letters
// upper-cased, so a CNPJ saved with its punctuation still gives 14 characters.
std::string cnpj_normalizado(std::string_view cnpj);

// Rates in ten-thousandths of a percent (1000 = 0,1 %).
struct AliquotasIbsCbs {
    std::uint32_t uf = 0;
    std::uint32_t municipio = 0;
    std::uint32_t cbs = 0;
    bool operator==(const AliquotasIbsCbs&) const = default;
};

// The year of an emission date-time (its first four characters), 0 when they are not a number.
int ano_da_emissao(std::string_view data_emissao);
// The rates of a year, or nothing for a year the system does not know yet.
std::optional<AliquotasIbsCbs> aliquotas_ibs_cbs(int ano);
// The rates of the emission's year, or "Alíquotas de IBS/CBS de {ano} ainda não estão no sistema: …".
std::expected<AliquotasIbsCbs, std::string> aliquotas_da_emissao(std::string_view data_emissao);

// Year (two digits) and month of the emission, "00" for a part the text is too short to hold.
std::string aamm_da_emissao(std::string_view data_emissao);

// The random code cNF: the seed reduced to eight digits, never equal to the last eight digits of
// the number.
std::uint32_t codigo_numerico_nfce(std::uint32_t semente, std::int64_t numero);

// The 44-character key: cUF, AAMM, CNPJ, "65", series, number, emission type 1, cNF and the check
// digit. Refusals: "UF inválida.", "Série ou número fora do limite.", "Não foi possível calcular a
// chave de acesso.".
std::expected<std::string, std::string> chave_nfce(const Emitente& emitente, std::string_view aamm,
                                                   std::uint32_t serie, std::int64_t numero,
                                                   std::uint32_t codigo_numerico);

// The share of the discount `desconto` of each line total, in line order: proportional and
// truncated, the centavos left over added from the last line backwards, never beyond a line's total.
std::vector<Dinheiro> dividir_descontos(Dinheiro desconto, std::span<const Dinheiro> totais);

// The product code when it is a GTIN the NFC-e may carry as cEAN: 8, 12, 13 or 14 ASCII digits not
// beginning with 2 (the store's internal codes begin with 2).
std::optional<std::string> gtin_do_codigo(std::string_view codigo);

}  // namespace balcora::dominio
