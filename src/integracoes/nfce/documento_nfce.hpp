#pragma once
// The three texts that identify one NFC-e once its number is taken: the access
// key, the QR-code text (version 2, online emission) whose hash is sealed with
// the store's CSC, and the XML document checked against the sale's total.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/fiscal/nfce.hpp"
#include "integracoes/nfce/xml_nfce.hpp"

namespace balcora::integracoes {

struct EntradaNfce {
    dominio::Emitente emitente{};
    std::uint32_t serie = 0;
    std::int64_t numero = 0;
    std::string aamm{};
    std::uint32_t semente = 0;  // seed of the random code cNF
    std::string csc{};          // in memory only: it enters the hash and nothing else
    std::string url_qrcode{};
    std::string url_consulta{};
    std::string data_emissao{};
    std::vector<ItemNfce> itens{};
    std::vector<dominio::Pagamento> pagamentos{};
    Dinheiro troco = 0;
    Dinheiro total_venda = 0;
    std::optional<dominio::Documento> destinatario{};
    std::string informacoes{};
    std::optional<std::string> consumidor{};  // the buyer's document with punctuation, as stored
};

using dominio::DocumentoNfce;

// The hash of the QR code: SHA-1 over the parameters followed by the CSC, 40 upper-case hex digits.
std::string hash_qrcode(std::string_view parametros, std::string_view csc);

std::expected<DocumentoNfce, std::string> chave_e_qrcode_nfce(const EntradaNfce& entrada);

}  // namespace balcora::integracoes
