/*
 * Decides whether an issuer, a tax profile or a sale meets the tax rules, and gives back either
 * success or one sentence in Portuguese for the user. A profile goes through name, CFOP, ICMS,
 * PIS/COFINS, the form of its cBenef and IBS/CBS, in that order; the state's own demands on the
 * cBenef are a separate step that takes the state code. The constant table of states feeds the
 * address check, the cBenef rules, the NFC-e addresses and the buyer identification amount.
 * Nothing here changes shared state, so the public functions can be called independently.
 */
#include "dominio/fiscal.hpp"

#include <algorithm>

#include "dominio/documento.hpp"
#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

// The host names are this deployment's: São Paulo's SEFAZ for the NFC-e.
constexpr EnderecosNfce sp_producao{"https://www.nfce.fazenda.sp.gov.br/qrcode",
                                    "https://www.nfce.fazenda.sp.gov.br/consulta"};
constexpr EnderecosNfce sp_homologacao{"https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
                                       "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"};

// A row with no amount of its own falls back to limite_identificacao_padrao in
// conferir_limite_identificacao.
constexpr std::optional<Dinheiro> sem_limite = std::nullopt;
// A row without addresses makes urls_nfce_da_uf refuse the state, so filling them in is what
// enables it.
constexpr std::optional<EnderecosNfce> sem_enderecos = std::nullopt;

// Rows are filled by position, and the last two values are both bool: first exige_c_benef_isento,
// then aceita_sem_c_benef. Swapping them would still compile. Amounts are in cents, so 300'000 is
// R$ 3.000,00. The numeric state code must keep two digits, because validar_emitente turns it into
// exactly two characters.
constexpr std::array<TabelaUf, 27> ufs{{
    {"RO", "Rondônia", 11, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"AC", "Acre", 12, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"AM", "Amazonas", 13, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"RR", "Roraima", 14, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"PA", "Pará", 15, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"AP", "Amapá", 16, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"TO", "Tocantins", 17, 300'000, sem_enderecos, sem_enderecos, false, true},
    {"MA", "Maranhão", 21, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"PI", "Piauí", 22, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"CE", "Ceará", 23, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"RN", "Rio Grande do Norte", 24, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"PB", "Paraíba", 25, 50'000, sem_enderecos, sem_enderecos, false, true},
    {"PE", "Pernambuco", 26, 100'000, sem_enderecos, sem_enderecos, false, true},
    {"AL", "Alagoas", 27, 50'000, sem_enderecos, sem_enderecos, false, true},
    {"SE", "Sergipe", 28, 500'000, sem_enderecos, sem_enderecos, false, true},
    {"BA", "Bahia", 29, 50'000, sem_enderecos, sem_enderecos, false, true},
    {"MG", "Minas Gerais", 31, 1'000'000, sem_enderecos, sem_enderecos, false, true},
    {"ES", "Espírito Santo", 32, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"RJ", "Rio de Janeiro", 33, sem_limite, sem_enderecos, sem_enderecos, true, true},
    {"SP", "São Paulo", 35, sem_limite, sp_producao, sp_homologacao, false, true},
    {"PR", "Paraná", 41, sem_limite, sem_enderecos, sem_enderecos, true, true},
    {"SC", "Santa Catarina", 42, sem_limite, sem_enderecos, sem_enderecos, true, false},
    {"RS", "Rio Grande do Sul", 43, sem_limite, sem_enderecos, sem_enderecos, true, true},
    {"MS", "Mato Grosso do Sul", 50, sem_limite, sem_enderecos, sem_enderecos, false, true},
    {"MT", "Mato Grosso", 51, 100'000, sem_enderecos, sem_enderecos, false, true},
    {"GO", "Goiás", 52, sem_limite, sem_enderecos, sem_enderecos, true, true},
    {"DF", "Distrito Federal", 53, sem_limite, sem_enderecos, sem_enderecos, true, false},
}};

// Plain ASCII ranges, so the bytes of an accented UTF-8 letter do not count as letters, whatever
// the locale.
bool letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The minimum is what refuses an empty text, since all_of is true for one. Sizes are in bytes,
// which equal characters once all of them are ASCII digits.
bool so_digitos(std::string_view s, std::size_t minimo, std::size_t maximo) {
    return s.size() >= minimo && s.size() <= maximo && std::ranges::all_of(s, eh_digito_ascii);
}

ResultadoFiscal recusa(std::string frase) { return std::unexpected(std::move(frase)); }

bool regime_normal(Crt regime) { return regime == Crt::normal; }

constexpr std::string_view frase_simples_csosn = "No Simples Nacional o ICMS usa CSOSN.";
constexpr std::string_view frase_cfop_st = "Produto com substituição tributária usa CFOP 5405.";

// The regime and the kind of ICMS must agree: CSOSN belongs to the Simples, the CST kinds to the
// normal regime. The CFOP is expected to have passed its own check already, as
// validar_perfil_tributario does before calling.
ResultadoFiscal validar_icms(const Icms& icms, std::string_view cfop, Crt regime) {
    const bool normal = regime_normal(regime);
    if (const auto* c = std::get_if<IcmsCsosn>(&icms)) {
        if (normal) return recusa("No regime normal o ICMS usa CST.");
        constexpr std::array<std::uint16_t, 5> aceitos{102, 103, 300, 400, 500};
        if (std::ranges::find(aceitos, c->csosn) == aceitos.end()) {
            return recusa("CSOSN aceito: 102, 103, 300, 400 ou 500.");
        }
        // CSOSN 500 means the tax was already collected by substitution, so the CFOP has to say
        // the same: 500 with 5102 is refused, 500 with 5405 passes.
        if (c->csosn == 500 && cfop != "5405") return recusa(std::string(frase_cfop_st));
        return {};
    }
    // A CSOSN has returned by now, so a Simples profile that gets here carries a CST. Everything
    // below applies to the normal regime alone.
    if (!normal) return recusa(std::string(frase_simples_csosn));
    if (const auto* c = std::get_if<IcmsCst00>(&icms)) {
        // Rates are in hundredths of a percent: 1800 is 18%, and 4000 is the 40% ceiling. A zero
        // rate is refused here, while a zero FCP simply means there is none.
        if (c->aliquota < 1 || c->aliquota > 4000) return recusa("Alíquota de ICMS entre 0,01% e 40%.");
        if (c->fcp > 400) return recusa("FCP (Fundo de Combate à Pobreza): no máximo 4%.");
        return {};
    }
    if (const auto* c = std::get_if<IcmsCstIsento>(&icms)) {
        if (c->cst != 40 && c->cst != 41) return recusa("CST de isento/não tributado: 40 ou 41.");
        return {};
    }
    // Only IcmsCst60 is left at this point. A new alternative added to the Icms variant would land
    // here and be judged as CST 60 unless it gets its own branch above.
    if (cfop != "5405") return recusa(std::string(frase_cfop_st));
    return {};
}

// The regime matters only for the taxed kind. PisCofinsSemValor is held to its list of codes in
// either regime, and PisCofinsOutras has no fields to check, so it reaches the final return.
ResultadoFiscal validar_pis_cofins(const PisCofins& pis_cofins, Crt regime) {
    if (const auto* p = std::get_if<PisCofinsTributado>(&pis_cofins)) {
        if (!regime_normal(regime)) return recusa("No Simples Nacional PIS/COFINS vão com CST 49.");
        // The same scale as the ICMS rates: 165 is 1,65% and the ceiling of 2000 is 20%. Each rate
        // is compared on its own, not their sum.
        if (p->aliquota_pis > 2000 || p->aliquota_cofins > 2000) {
            return recusa("Alíquota de PIS/COFINS fora do limite.");
        }
        return {};
    }
    if (const auto* p = std::get_if<PisCofinsSemValor>(&pis_cofins)) {
        // The codes are kept as numbers, so 04 is compared as 4.
        constexpr std::array<std::uint16_t, 5> aceitos{4, 6, 7, 8, 9};
        if (std::ranges::find(aceitos, p->cst) == aceitos.end()) {
            return recusa("CST de PIS/COFINS sem valor: 04, 06, 07, 08 ou 09.");
        }
    }
    return {};
}

// Checks only the shape of the code and whether this kind of ICMS may carry one; what a given
// state demands is left to conferir_c_benef.
ResultadoFiscal validar_forma_c_benef(const std::string& c_benef, const Icms& icms) {
    // The fixed text has to be let through before the shape test: it has 10 characters, but its
    // space would fail the letters-and-digits rule.
    if (c_benef != sem_c_benef) {
        const bool tamanho = c_benef.size() == 8 || c_benef.size() == 10;
        if (!tamanho || !std::ranges::all_of(c_benef, [](char c) { return eh_digito_ascii(c) || letra_ascii(c); })) {
            return recusa(
                "Código de benefício fiscal (cBenef): 8 ou 10 letras/números (ex.: PR800001) ou SEM CBENEF.");
        }
    }
    // This also applies to "SEM CBENEF", which skips only the shape test. PR800001 therefore
    // passes with CSOSN 102 or CST 40 and is refused with CST 00.
    if (std::holds_alternative<IcmsCst00>(icms) || std::holds_alternative<IcmsCst60>(icms)) {
        return recusa("CST 00 e 60 não têm benefício fiscal: deixe o cBenef em branco (a SEFAZ recusa).");
    }
    return {};
}

// Returns a reference into the variant, valid only while ibs_cbs lives and keeps its alternative.
// The lambda spells out its reference return type because a deduced one would copy the string and
// leave the reference dangling.
const std::string& c_class_trib_de(const IbsCbs& ibs_cbs) {
    return std::visit([](const auto& v) -> const std::string& { return v.c_class_trib; }, ibs_cbs);
}

}  // namespace

// descrever passes these names to the JSON forms, so they are stored data as well as labels:
// changing one affects texts already saved. A new regime also needs the count of 4 raised in the
// header.
std::string_view nome_crt(Crt c) {
    switch (c) {
        case Crt::simples_nacional: return "simples_nacional";
        case Crt::simples_excesso: return "simples_excesso";
        case Crt::normal: return "normal";
        case Crt::mei: return "mei";
    }
    // Reached only by a value outside the four enumerators, for instance one made by a cast.
    return "simples_nacional";
}

std::string_view nome_ambiente(Ambiente a) { return a == Ambiente::producao ? "producao" : "homologacao"; }

const std::array<TabelaUf, 27>& tabela_ufs() { return ufs; }

// The match is exact, so "sp" finds nothing. The pointer leads into the constant table: it stays
// valid for the whole run, must not be freed, and is null for an unknown code.
const TabelaUf* buscar_uf(std::string_view codigo) {
    auto it = std::ranges::find(ufs, codigo, &TabelaUf::uf);
    return it == ufs.end() ? nullptr : &*it;
}

// The cases follow the order of the alternatives in IbsCbs: integral, reduced, no incidence.
// Reordering that variant would change the CSTs without a compile error.
std::string_view cst_ibs_cbs(const IbsCbs& ibs_cbs) {
    switch (ibs_cbs.index()) {
        case 0: return "000";
        case 1: return "200";
        default: return "410";
    }
}

// Counts characters rather than bytes, so "São" is 3 although it takes 4 bytes in UTF-8. The
// trimmed copy is used only for the test; the caller's text keeps its outer spaces.
bool conferir_texto_fiscal(std::string_view texto) {
    const std::u32string letras = caracteres(aparar(texto));
    return !letras.empty() && letras.size() <= 60 && std::ranges::none_of(letras, eh_controle);
}

ResultadoFiscal validar_emitente(const Emitente& e) {
    auto documento = validar_documento(e.cnpj);
    // A document can be valid and still be of another kind, so the type is tested as well.
    if (!documento || documento->tipo != TipoDocumento::cnpj) return recusa("CNPJ do emitente inválido.");
    if (!so_digitos(e.inscricao_estadual, 2, 14)) {
        return recusa("Inscrição estadual: só números (2 a 14 dígitos).");
    }
    if (!conferir_texto_fiscal(e.razao_social) || !conferir_texto_fiscal(e.nome_fantasia)) {
        return recusa("Razão social e nome fantasia: até 60 letras.");
    }
    const Endereco& end = e.endereco;
    if (!conferir_texto_fiscal(end.logradouro) || !conferir_texto_fiscal(end.numero) ||
        !conferir_texto_fiscal(end.bairro) || !conferir_texto_fiscal(end.municipio)) {
        return recusa("Endereço incompleto (logradouro, número, bairro e município).");
    }
    if (!so_digitos(end.codigo_municipio, 7, 7)) {
        return recusa("Código IBGE do município: 7 dígitos (São Paulo = 3550308).");
    }
    const TabelaUf* uf = buscar_uf(end.uf);
    if (!uf) return recusa("UF inválida.");
    // For SP, 35 / 10 gives '3' and 35 % 10 gives '5', and 3550308 starts with "35". The array has
    // no terminating zero, hence the explicit length of 2 in the view.
    const char cuf[2] = {static_cast<char>('0' + uf->cuf / 10), static_cast<char>('0' + uf->cuf % 10)};
    if (!end.codigo_municipio.starts_with(std::string_view(cuf, 2))) {
        return recusa("O código do município não é desta UF.");
    }
    if (!so_digitos(end.cep, 8, 8)) return recusa("CEP: 8 dígitos.");
    // A new Emitente has csc_id 0, so this also catches an identifier that was never filled in.
    if (e.csc_id < 1 || e.csc_id > 999999) return recusa("Identificador do CSC (cIdToken) inválido.");
    // Standing last, this lets an issuer set to production hear about its other errors first. Only
    // homologation can reach the successful return.
    if (e.ambiente == Ambiente::producao) {
        return recusa(
            "Produção ainda não liberada para esta UF: falta a ficha de homologação aprovada (docs/FISCAL.md). "
            "Use homologação.");
    }
    return {};
}

ResultadoFiscal validar_perfil_tributario(const PerfilTributario& perfil, Crt regime) {
    if (!conferir_texto_fiscal(perfil.nome)) return recusa("Dê um nome ao perfil (até 60 letras).");
    // The size test comes first so that cfop[0] is never read from an empty text. 5102 passes and
    // 6102 is refused.
    if (perfil.cfop.size() != 4 || perfil.cfop[0] != '5' || !so_digitos(perfil.cfop, 4, 4)) {
        return recusa("CFOP de venda dentro do estado começa com 5 (ex.: 5102, 5405).");
    }
    if (auto r = validar_icms(perfil.icms, perfil.cfop, regime); !r) return r;
    if (auto r = validar_pis_cofins(perfil.pis_cofins, regime); !r) return r;
    if (perfil.c_benef) {
        if (auto r = validar_forma_c_benef(*perfil.c_benef, perfil.icms); !r) return r;
    }
    // A classification that is present is checked in every regime; only its absence depends on the
    // regime.
    if (perfil.ibs_cbs) return validar_ibs_cbs(*perfil.ibs_cbs);
    if (regime_normal(regime)) {
        return recusa(
            "Regime normal: informe a classificação do IBS/CBS (CST e cClassTrib), obrigatória desde 03/08/2026. "
            "Peça ao contador.");
    }
    return {};
}

// The kind and the code must tell the same story: a reduced kind has CST 200, so 200003 passes and
// 000001 is refused.
ResultadoFiscal validar_ibs_cbs(const IbsCbs& ibs_cbs) {
    const std::string& codigo = c_class_trib_de(ibs_cbs);
    if (!so_digitos(codigo, 6, 6)) return recusa("cClassTrib: 6 dígitos (ex.: 000001, 200003).");
    const std::string_view cst = cst_ibs_cbs(ibs_cbs);
    if (!codigo.starts_with(cst)) {
        return recusa("O cClassTrib " + codigo + " não pertence ao CST " + std::string(cst) +
                      " (os 3 primeiros dígitos são o CST).");
    }
    // Only the reduced kind carries a reduction. It is in hundredths of a percent, so 10000 is
    // 100%, and 0 is refused because it would reduce nothing.
    if (const auto* r = std::get_if<IbsCbsReduzida>(&ibs_cbs); r && (r->reducao < 1 || r->reducao > 10000)) {
        return recusa("Redução da alíquota do IBS/CBS: de 0,01% a 100%.");
    }
    return {};
}

ResultadoFiscal conferir_c_benef(const PerfilTributario& perfil, std::string_view uf) {
    const TabelaUf* linha = buscar_uf(uf);
    if (!linha) return recusa("UF inválida.");
    // An absent cBenef compares unequal to the text, so it goes on to the next rule.
    if (perfil.c_benef == sem_c_benef && !linha->aceita_sem_c_benef) {
        return recusa(std::string(linha->nome) + " não aceita \"SEM CBENEF\": informe o código do benefício.");
    }
    // With CST 40 or 41, SC refuses both a missing cBenef and "SEM CBENEF", PR refuses only the
    // missing one, and SP accepts either.
    if (!perfil.c_benef && std::holds_alternative<IcmsCstIsento>(perfil.icms) && linha->exige_c_benef_isento) {
        return recusa(std::string(linha->nome) +
                      " exige o código de benefício fiscal (cBenef) nos itens isentos/não tributados (CST 40/41). "
                      "Peça ao contador.");
    }
    return {};
}

std::expected<EnderecosNfce, std::string> urls_nfce_da_uf(std::string_view uf, bool homologacao) {
    const TabelaUf* linha = buscar_uf(uf);
    if (!linha) return std::unexpected("UF inválida.");
    const std::optional<EnderecosNfce>& enderecos = homologacao ? linha->homologacao : linha->producao;
    // The production addresses are required even when homologation is asked for, so a state with
    // test addresses alone still counts as not enabled.
    if (!linha->producao || !enderecos) {
        return std::unexpected("NFC-e ainda não habilitada para " + std::string(linha->nome) + " (" +
                               std::string(linha->uf) +
                               "): faltam conferir os endereços oficiais da SEFAZ (docs/FISCAL-UFS.md).");
    }
    return *enderecos;
}

// The amount itself already requires a buyer: in PB, whose limit is 50'000 cents, an unnamed sale
// of 49'999 passes and one of 50'000 is refused.
ResultadoFiscal conferir_limite_identificacao(const TabelaUf& uf, Dinheiro total, bool comprador_identificado) {
    const Dinheiro limite = uf.limite_identificacao.value_or(limite_identificacao_padrao);
    if (comprador_identificado || total < limite) return {};
    return recusa("Em " + std::string(uf.nome) + " a NFC-e a partir de " + texto_dinheiro(limite) +
                  " exige o CPF ou CNPJ do cliente. Informe em \"CPF na nota\".");
}

}  // namespace balcora::dominio
