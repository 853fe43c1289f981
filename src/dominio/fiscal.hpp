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

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

using ResultadoFiscal = std::expected<void, std::string>;

// Tax regime. Normal is `normal`; the three others are the Simples.
enum class Crt : std::uint8_t { simples_nacional, simples_excesso, normal, mei };
enum class Ambiente : std::uint8_t { producao, homologacao };

struct Endereco {
    std::string logradouro{};
    std::string numero{};
    std::string bairro{};
    std::string codigo_municipio{};  // IBGE municipality code
    std::string municipio{};
    std::string uf{};
    std::string cep{};
    bool operator==(const Endereco&) const = default;
};

struct Emitente {
    std::string cnpj{};
    std::string inscricao_estadual{};
    std::string razao_social{};
    std::string nome_fantasia{};
    Endereco endereco{};
    Crt crt = Crt::simples_nacional;
    std::uint32_t csc_id = 0;  // the CSC's cIdToken
    Ambiente ambiente = Ambiente::homologacao;
    bool operator==(const Emitente&) const = default;
};

// ICMS, by kind.
struct IcmsCsosn {
    std::uint16_t csosn = 0;
    bool operator==(const IcmsCsosn&) const = default;
};
struct IcmsCst00 {
    Taxa aliquota = 0;
    Taxa fcp = 0;
    bool operator==(const IcmsCst00&) const = default;
};
struct IcmsCstIsento {
    std::uint16_t cst = 0;
    bool operator==(const IcmsCstIsento&) const = default;
};
struct IcmsCst60 {
    bool operator==(const IcmsCst60&) const = default;
};
using Icms = std::variant<IcmsCsosn, IcmsCst00, IcmsCstIsento, IcmsCst60>;

// PIS/COFINS, by kind.
struct PisCofinsTributado {
    Taxa aliquota_pis = 0;
    Taxa aliquota_cofins = 0;
    bool operator==(const PisCofinsTributado&) const = default;
};
struct PisCofinsSemValor {
    std::uint16_t cst = 0;
    bool operator==(const PisCofinsSemValor&) const = default;
};
struct PisCofinsOutras {
    bool operator==(const PisCofinsOutras&) const = default;
};
using PisCofins = std::variant<PisCofinsTributado, PisCofinsSemValor, PisCofinsOutras>;

// IBS/CBS, by kind; the first three digits of c_class_trib are the kind's CST.
struct IbsCbsIntegral {
    std::string c_class_trib{};
    bool operator==(const IbsCbsIntegral&) const = default;
};
struct IbsCbsReduzida {
    std::string c_class_trib{};
    Taxa reducao = 0;
    bool operator==(const IbsCbsReduzida&) const = default;
};
struct IbsCbsSemIncidencia {
    std::string c_class_trib{};
    bool operator==(const IbsCbsSemIncidencia&) const = default;
};
using IbsCbs = std::variant<IbsCbsIntegral, IbsCbsReduzida, IbsCbsSemIncidencia>;

// The JSON forms, described once: the stored texts of config_fiscal and perfis_tributarios, the
// screen's answer and the save commands' arguments. Unknown keys are skipped; every key of the
// issuer and its address is required; in a profile `ibs_cbs` and `c_benef` may be absent or null,
// and `fcp` of `cst00` is 0 when absent. Keys are written in the order described here.
std::string_view nome_crt(Crt c);
std::string_view nome_ambiente(Ambiente a);
inline registro::Enumeracao<Crt> descrever(registro::De<Crt>) { return {"Crt", 4, nome_crt}; }
inline registro::Enumeracao<Ambiente> descrever(registro::De<Ambiente>) { return {"Ambiente", 2, nome_ambiente}; }
inline auto descrever(registro::De<Endereco>) {
    return registro::livre("Endereco", registro::campo("logradouro", &Endereco::logradouro),
                           registro::campo("numero", &Endereco::numero), registro::campo("bairro", &Endereco::bairro),
                           registro::campo("codigo_municipio", &Endereco::codigo_municipio),
                           registro::campo("municipio", &Endereco::municipio), registro::campo("uf", &Endereco::uf),
                           registro::campo("cep", &Endereco::cep));
}
inline auto descrever(registro::De<Emitente>) {
    return registro::livre("Emitente", registro::campo("cnpj", &Emitente::cnpj),
                           registro::campo("inscricao_estadual", &Emitente::inscricao_estadual),
                           registro::campo("razao_social", &Emitente::razao_social),
                           registro::campo("nome_fantasia", &Emitente::nome_fantasia),
                           registro::campo("endereco", &Emitente::endereco), registro::campo("crt", &Emitente::crt),
                           registro::campo("ambiente", &Emitente::ambiente), registro::campo("csc_id", &Emitente::csc_id));
}
inline auto descrever(registro::De<IcmsCsosn>) { return registro::livre("csosn", registro::campo("csosn", &IcmsCsosn::csosn)); }
inline auto descrever(registro::De<IcmsCst00>) {
    return registro::livre("cst00", registro::campo("aliquota", &IcmsCst00::aliquota),
                           registro::padrao("fcp", &IcmsCst00::fcp));
}
inline auto descrever(registro::De<IcmsCstIsento>) {
    return registro::livre("cst_isento", registro::campo("cst", &IcmsCstIsento::cst));
}
inline auto descrever(registro::De<IcmsCst60>) { return registro::livre<IcmsCst60>("cst60"); }
inline auto descrever(registro::De<Icms>) {
    return registro::variante<Icms>("Icms", "tipo", {"csosn", "cst00", "cst_isento", "cst60"});
}
inline auto descrever(registro::De<PisCofinsTributado>) {
    return registro::livre("tributado", registro::campo("aliquota_pis", &PisCofinsTributado::aliquota_pis),
                           registro::campo("aliquota_cofins", &PisCofinsTributado::aliquota_cofins));
}
inline auto descrever(registro::De<PisCofinsSemValor>) {
    return registro::livre("sem_valor", registro::campo("cst", &PisCofinsSemValor::cst));
}
inline auto descrever(registro::De<PisCofinsOutras>) { return registro::livre<PisCofinsOutras>("outras"); }
inline auto descrever(registro::De<PisCofins>) {
    return registro::variante<PisCofins>("PisCofins", "tipo", {"tributado", "sem_valor", "outras"});
}
inline auto descrever(registro::De<IbsCbsIntegral>) {
    return registro::livre("integral", registro::campo("c_class_trib", &IbsCbsIntegral::c_class_trib));
}
inline auto descrever(registro::De<IbsCbsReduzida>) {
    return registro::livre("reduzida", registro::campo("c_class_trib", &IbsCbsReduzida::c_class_trib),
                           registro::campo("reducao", &IbsCbsReduzida::reducao));
}
inline auto descrever(registro::De<IbsCbsSemIncidencia>) {
    return registro::livre("sem_incidencia", registro::campo("c_class_trib", &IbsCbsSemIncidencia::c_class_trib));
}
inline auto descrever(registro::De<IbsCbs>) {
    return registro::variante<IbsCbs>("IbsCbs", "tipo", {"integral", "reduzida", "sem_incidencia"});
}

// "000", "200" or "410".
std::string_view cst_ibs_cbs(const IbsCbs& ibs_cbs);

struct PerfilTributario {
    std::string nome{};
    std::string cfop{};
    Icms icms{};
    PisCofins pis_cofins{};
    std::optional<IbsCbs> ibs_cbs = std::nullopt;
    std::optional<std::string> c_benef = std::nullopt;
    bool operator==(const PerfilTributario&) const = default;
};

inline auto descrever(registro::De<PerfilTributario>) {
    return registro::livre("PerfilTributario", registro::campo("nome", &PerfilTributario::nome),
                           registro::campo("cfop", &PerfilTributario::cfop),
                           registro::campo("icms", &PerfilTributario::icms),
                           registro::campo("pis_cofins", &PerfilTributario::pis_cofins),
                           registro::campo("ibs_cbs", &PerfilTributario::ibs_cbs),
                           registro::campo("c_benef", &PerfilTributario::c_benef));
}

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
    std::optional<Dinheiro> limite_identificacao{};
    std::optional<EnderecosNfce> producao{};
    std::optional<EnderecosNfce> homologacao{};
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
