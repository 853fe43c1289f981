#pragma once
// Reading a supplier's NF-e (model 55) XML into one checked record. The file
// comes from outside the store, so the reader is bounded in size and in tree
// nodes, refuses document type declarations (no entity of the sender's is ever
// expanded) and walks the tree without recursion. It is strict where a wrong
// note would put wrong goods into stock (model, direction, access key,
// authorisation, totals) and reads nothing beyond the fields it needs.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/dinheiro.hpp"
#include "dominio/nfe.hpp"

namespace balcora::integracoes {

using dominio::Dinheiro;
using dominio::ErroNfe;

inline constexpr std::size_t tamanho_maximo_nfe = 3145728;  // bytes of text
inline constexpr std::size_t nos_maximos_nfe = 300000;
inline constexpr std::size_t itens_maximos_nfe = 990;
inline constexpr std::size_t duplicatas_maximas_nfe = 120;
inline constexpr char namespace_nfe[] = "http://www.portalfiscal.inf.br/nfe";

// One <det>. Quantities are ten-thousandths of a unit (2.5 is 25000), values centavos.
struct ItemNfe {
    std::uint32_t numero = 0;                   // nItem
    std::string codigo;                         // cProd, first 60 characters
    std::string descricao;                      // xProd, cleaned, at most 120 characters
    std::string ncm;                            // at most 8 characters, empty when missing
    std::string cfop;                           // at most 4 characters, empty when missing
    std::string unidade;                        // uCom, at most 6 characters
    std::optional<std::string> ean;             // cEAN when 8 to 14 digits
    std::optional<std::string> ean_tributavel;  // cEANTrib when 8 to 14 digits
    std::int64_t quantidade_tributavel = 0;     // qTrib, or qCom when the line has none
    std::int64_t quantidade = 0;                // qCom
    Dinheiro valor_produtos = 0;                // vProd
    Dinheiro desconto = 0;                      // vDesc
    Dinheiro despesas = 0;                      // vFrete + vSeg + vOutro
    Dinheiro ipi = 0;                           // every vIPI under imposto/IPI
    Dinheiro icms_st = 0;                       // every vICMSST under imposto/ICMS

    bool operator==(const ItemNfe&) const = default;
};

// One <dup> of <cobr>.
struct DuplicataNfe {
    std::string numero;      // nDup, cleaned, at most 60 characters, empty when missing
    std::string vencimento;  // dVenc trimmed, as written; its first ten characters are a valid date
    Dinheiro valor = 0;      // vDup

    bool operator==(const DuplicataNfe&) const = default;
};

struct NfeLida {
    std::string chave;  // the 44 characters of the access key
    std::uint64_t numero = 0;
    std::uint32_t serie = 0;
    std::string emissao;  // year-month-day, shape checked only
    std::string emitente_cnpj;
    std::string emitente_nome;                // cleaned, at most 120 characters
    std::optional<std::string> destinatario;  // dest/CNPJ, else dest/CPF, as written
    std::string protocolo;
    Dinheiro valor_total = 0;
    std::vector<ItemNfe> itens;            // 1 to 990, in document order
    std::vector<DuplicataNfe> duplicatas;  // 0 to 120, in document order

    bool operator==(const NfeLida&) const = default;
};

// The whole file as the user chose it (already decoded text). A pure function:
// it keeps nothing and touches nothing but its argument.
std::expected<NfeLida, ErroNfe> ler_nfe(std::string_view xml);

// The figures of a line as the cost and conversion rules take them.
dominio::ItemNota item_da_nota(const ItemNfe& item);

}  // namespace balcora::integracoes
