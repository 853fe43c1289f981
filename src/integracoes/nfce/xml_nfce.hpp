#pragma once
// The NFC-e XML document (model 65, layout 4.00 with the IBS/CBS groups of the
// tax reform), written in one pass from the sale's prepared data, with every
// tax value computed in integers and rounded half up. The document is unsigned:
// it is stored and shown, not sent.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dominio/dinheiro.hpp"
#include "dominio/documento.hpp"
#include "dominio/fiscal.hpp"
#include "dominio/venda.hpp"

namespace balcora::integracoes {

using dominio::Dinheiro;

// One sold line (det).
struct ItemNfce {
    std::string codigo{};                    // cProd
    std::string descricao{};                 // xProd; also names the item in its refusals
    std::string ncm{};                       // 8 digits
    std::optional<std::string> cest{};       // 7 digits
    std::string cfop{};                      // 4 digits
    std::optional<std::string> gtin{};       // cEAN / cEANTrib; "SEM GTIN" when absent
    std::optional<std::string> c_benef{};
    std::uint8_t origem = 0;                 // 0 to 8
    std::int64_t quantidade = 0;             // whole pieces
    Dinheiro preco_unitario = 0;
    Dinheiro valor = 0;                      // vProd, before the discount
    Dinheiro desconto = 0;                   // vDesc, 0 <= desconto < valor
    dominio::Icms icms{};
    dominio::PisCofins pis_cofins{};
    std::optional<dominio::IbsCbs> ibs_cbs{};
};

// infRespTec; the sale never passes one.
struct ResponsavelTecnico {
    std::string cnpj{};
    std::string contato{};
    std::string email{};
    std::string fone{};
};

struct DadosNfce {
    dominio::Emitente emitente{};
    std::string chave{};
    std::string data_emissao{};  // dhEmi with its offset; its year picks the IBS/CBS rates
    std::uint64_t numero = 0;
    std::uint32_t serie = 0;
    std::uint32_t codigo_numerico = 0;
    std::uint8_t tipo_emissao = 1;
    std::vector<ItemNfce> itens{};
    std::vector<dominio::Pagamento> pagamentos{};
    Dinheiro troco = 0;
    std::optional<dominio::Documento> consumidor{};
    std::string informacoes{};
    std::string qr_code{};
    std::string url_chave{};
    std::optional<ResponsavelTecnico> responsavel_tecnico{};
};

struct TotaisNfce {
    Dinheiro valor_produtos = 0;
    Dinheiro descontos = 0;
    Dinheiro base_icms = 0;
    Dinheiro icms = 0;
    Dinheiro fcp = 0;
    Dinheiro pis = 0;
    Dinheiro cofins = 0;
    Dinheiro valor_nota = 0;
    Dinheiro base_ibs_cbs = 0;
    Dinheiro ibs_uf = 0;
    Dinheiro ibs_municipal = 0;
    Dinheiro cbs = 0;
    bool operator==(const TotaisNfce&) const = default;
};

struct XmlNfce {
    std::string xml{};
    TotaisNfce totais{};
};

// The whole document and its totals, or the one sentence of the first refusal.
std::expected<XmlNfce, std::string> montar_xml_nfce(const DadosNfce& dados);

// A text field of the document: white space trimmed, control characters left out, cut to `maximo`
// characters, then the five XML special characters escaped.
std::string texto_xml(std::string_view valor, std::size_t maximo);
// Only the escaping, for the values written as they are (codes, numbers typed elsewhere).
std::string escapar_xml(std::string_view valor);

}  // namespace balcora::integracoes
