#pragma once
// The sale's NFC-e step. Before the sale's transaction, preparar_nfce reads
// everything the note needs (issuer, CSC, the buyer's document, each
// variation's fiscal data, the state's identification amount, the emission
// year, this computer's series) so that a missing piece stops the sale before
// anything is written; after the sale is registered, emitir_nfce numbers,
// builds and stores the document.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cofre/cofre.hpp"
#include "dados/fiscal/fiscal.hpp"
#include "dados/sqlite.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "dominio/documento.hpp"
#include "dominio/fiscal.hpp"
#include "dominio/venda.hpp"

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

// The sale's own names for the same records.
using ContextoFiscalVenda = EmissaoNfce;
using ItemFiscal = FiscalDoItem;

// The sale's answer `nfce`, keys in this order.
struct NfceEmitida {
    std::int64_t numero = 0;
    std::int64_t serie = 0;
    std::string chave{};
    bool homologacao = false;
    bool operator==(const NfceEmitida&) const = default;
};
inline auto descrever(dominio::registro::De<NfceEmitida>) {
    namespace r = dominio::registro;
    return r::livre("NfceEmitida", r::campo("numero", &NfceEmitida::numero), r::campo("serie", &NfceEmitida::serie),
                    r::campo("chave", &NfceEmitida::chave), r::campo("homologacao", &NfceEmitida::homologacao));
}

// The stored CSC in the clear, or the refusal that names it and the place to type it again.
std::expected<std::string, std::string> abrir_csc(cofre::Cofre& cofre, const std::vector<std::uint8_t>& selado);

// Whether one variation can go on an NFC-e of this issuer: its fiscal data, or
// the sentence that stops a sale holding it (no NCM, no tax profile, ...).
std::expected<FiscalDoItem, std::string> conferir_item_fiscal(const dados::FiscalDaVariacao& v,
                                                             const dominio::Emitente& e);
// What stops a variation from going on an NFC-e, said when it is read into a
// sale: none while the store issues no NFC-e or the variation can go on one.
std::expected<std::optional<std::string>, std::string> pendencia_fiscal_da_variacao(const dados::Conexao& c,
                                                                                      std::int64_t variacao_id);

// Before the sale's transaction, with the request as validar_venda normalised it: none when the
// store issues no NFC-e (no fiscal row, or the switch off); else everything emitir_nfce needs, or
// the sentence that stops the sale. It reserves this computer's series (kept even when the sale
// fails afterwards); the CSC leaves the vault only into the returned record.
std::expected<std::optional<EmissaoNfce>, std::string> preparar_nfce(const dados::Conexao& c, cofre::Cofre& cofre,
                                                                     std::string_view computador,
                                                                     const dominio::PedidoVenda& pedido);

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

}  // namespace balcora::app
