#pragma once
// The checks that the issuer's fiscal data and the tax profiles pass before
// they are saved, and the table of the 27 states that the checks and the NFC-e
// consult. Every check stops at its first failure and returns its sentence.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

using ResultadoFiscal = std::expected<void, std::string>;

// Tax regime. Normal is `normal`; the three others are the Simples.
enum class Crt : std::uint8_t { simples_nacional, simples_excesso, normal, mei };
enum class Ambiente : std::uint8_t { producao, homologacao };

struct Endereco {
    std::string logradouro;
    std::string numero;
    std::string bairro;
    std::string codigo_municipio;  // IBGE municipality code
    std::string municipio;
    std::string uf;
    std::string cep;
};

struct Emitente {
    std::string cnpj;
    std::string inscricao_estadual;
    std::string razao_social;
    std::string nome_fantasia;
    Endereco endereco;
    Crt crt = Crt::simples_nacional;
    std::uint32_t csc_id = 0;  // the CSC's cIdToken
    Ambiente ambiente = Ambiente::homologacao;
};

// ICMS, by kind.
struct IcmsCsosn {
    std::uint16_t csosn = 0;
};
struct IcmsCst00 {
    Taxa aliquota = 0;
    Taxa fcp = 0;
};
struct IcmsCstIsento {
    std::uint16_t cst = 0;
};
struct IcmsCst60 {};
using Icms = std::variant<IcmsCsosn, IcmsCst00, IcmsCstIsento, IcmsCst60>;

// PIS/COFINS, by kind.
struct PisCofinsTributado {
    Taxa aliquota_pis = 0;
    Taxa aliquota_cofins = 0;
};
struct PisCofinsSemValor {
    std::uint16_t cst = 0;
};
struct PisCofinsOutras {};
using PisCofins = std::variant<PisCofinsTributado, PisCofinsSemValor, PisCofinsOutras>;

// IBS/CBS, by kind; the first three digits of c_class_trib are the kind's CST.
struct IbsCbsIntegral {
    std::string c_class_trib;
};
struct IbsCbsReduzida {
    std::string c_class_trib;
    Taxa reducao = 0;
};
struct IbsCbsSemIncidencia {
    std::string c_class_trib;
};
using IbsCbs = std::variant<IbsCbsIntegral, IbsCbsReduzida, IbsCbsSemIncidencia>;

// "000", "200" or "410".
std::string_view cst_ibs_cbs(const IbsCbs& ibs_cbs);

struct PerfilTributario {
    std::string nome;
    std::string cfop;
    Icms icms;
    PisCofins pis_cofins;
    std::optional<IbsCbs> ibs_cbs;
    std::optional<std::string> c_benef;
};

// The cBenef text a state may accept in place of a code.
inline constexpr std::string_view sem_c_benef = "SEM CBENEF";

struct EnderecosNfce {
    std::string_view qrcode;
    std::string_view consulta;

    bool operator==(const EnderecosNfce&) const = default;
};

struct TabelaUf {
    std::string_view uf;    // two capitals, the key of the look-up
    std::string_view nome;  // used in sentences
    std::uint8_t cuf;       // IBGE state code
    std::optional<Dinheiro> limite_identificacao;
    std::optional<EnderecosNfce> producao;
    std::optional<EnderecosNfce> homologacao;
    bool exige_c_benef_isento;
    bool aceita_sem_c_benef;
};

// Where a state names no amount, the NFC-e names its buyer from R$ 10.000,00 on.
inline constexpr Dinheiro limite_identificacao_padrao = 1'000'000;

const std::array<TabelaUf, 27>& tabela_ufs();
const TabelaUf* buscar_uf(std::string_view codigo);

// 1 to 60 characters after trimming white space at both ends, none of them a control character.
bool conferir_texto_fiscal(std::string_view texto);

ResultadoFiscal validar_emitente(const Emitente& emitente);
ResultadoFiscal validar_perfil_tributario(const PerfilTributario& perfil, Crt regime);
ResultadoFiscal validar_ibs_cbs(const IbsCbs& ibs_cbs);
// The state's own cBenef rules; saving a profile runs validar_perfil_tributario first.
ResultadoFiscal conferir_c_benef(const PerfilTributario& perfil, std::string_view uf);

std::expected<EnderecosNfce, std::string> urls_nfce_da_uf(std::string_view uf, bool homologacao);

// A sale whose NFC-e names no buyer may not reach the state's identification amount.
ResultadoFiscal conferir_limite_identificacao(const TabelaUf& uf, Dinheiro total, bool comprador_identificado);

}  // namespace balcora::dominio
