#pragma once
// The sale's NFC-e step. Before the sale's transaction, preparar_nfce reads
// everything the note needs (issuer, CSC, each variation's fiscal data, the
// emission year, this computer's series) so that a missing piece stops the sale
// before anything is written; the sale checks the state's identification
// amount with conferir_identificacao_nfce once its total is known; after the
// sale is registered, emitir_nfce numbers, builds and stores the document.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cofre/cofre.hpp"
#include "dados/sqlite.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "dominio/documento.hpp"
#include "dominio/fiscal.hpp"

namespace balcora::app {

// The fiscal data of one sold variation, from its product and the product's tax profile.
struct FiscalDoItem {
    std::string ncm{};
    std::optional<std::string> cest{};
    std::uint8_t origem = 0;
    dominio::PerfilTributario perfil{};
};

// What the sale prepares before its transaction. The CSC is held in memory only.
struct EmissaoNfce {
    std::optional<dominio::Documento> destinatario{};
    dominio::Emitente emitente{};
    std::string csc{};
    std::map<std::int64_t, FiscalDoItem> itens_fiscais{};
    std::int64_t serie = 0;
};

// The sale's answer `nfce`, keys in this order.
struct NfceEmitida {
    std::int64_t numero = 0;
    std::int64_t serie = 0;
    std::string chave{};
    bool homologacao = false;
    bool operator==(const NfceEmitida&) const = default;
};

// The random seed of the note's code; tests pass a fixed one.
using SementeNfce = std::function<std::uint32_t()>;
// The last four bytes of a freshly drawn version-7 UUID.
std::uint32_t semente_uuid_v7();

// Numbers, builds and stores the sale's NFC-e ('pendente') on the given connection: in a
// transaction of its own when the connection is in autocommit, else in a savepoint of the
// caller's. Every refusal comes back as the sentence the sale shows as `aviso_fiscal`; the sale is
// never touched and a refused note consumes no number.
std::expected<NfceEmitida, std::string> emitir_nfce(const dados::Conexao& c, std::string_view computador,
                                                   const dominio::VendaCompleta& venda, const EmissaoNfce& emissao,
                                                   const SementeNfce& semente = semente_uuid_v7);

// A sale whose NFC-e names no buyer may not reach the amount from which the issuer's state requires
// one.
dominio::ResultadoFiscal conferir_identificacao_nfce(const EmissaoNfce& emissao, dominio::Dinheiro total);

}  // namespace balcora::app
