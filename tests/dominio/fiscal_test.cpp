/*
 * Checks the fiscal rules applied to the issuer, to tax profiles and to the tables kept for each
 * UF. The tests start from a valid issuer or profile, change one thing and compare the answer with
 * the exact sentence shown to the user. A profile is judged against the issuer's tax regime, and
 * its benefit code is judged again against the UF, because states differ on what they demand. The
 * last tests cover lookups by UF, the consultation addresses and the amount from which the
 * customer must be identified.
 */
#include "dominio/fiscal.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace balcora::dominio {
namespace {

// The valid starting point: a São Paulo issuer in the Simples Nacional, in the test environment.
// The municipality code begins with 35, the code of SP, and the two must stay in step or each case
// will fail on the UF check.
Emitente emitente() {
    return Emitente{.cnpj = "11.222.333/0001-81",
                    .inscricao_estadual = "110042490114",
                    .razao_social = "Arvoredo Variedades Ltda",
                    .nome_fantasia = "Arvoredo",
                    .endereco = {.logradouro = "Rua das Flores",
                                 .numero = "100",
                                 .bairro = "Centro",
                                 .codigo_municipio = "3550308",
                                 .municipio = "São Paulo",
                                 .uf = "SP",
                                 .cep = "01001000"},
                    .crt = Crt::simples_nacional,
                    .csc_id = 1,
                    .ambiente = Ambiente::homologacao};
}

// Turns both outcomes into text so that one table can hold accepted and refused cases. error() is
// read only when there is no value.
std::string recusa(const ResultadoFiscal& r) { return r ? "aceito" : r.error(); }

TEST(ValidarEmitente, AceitaLimites) {
    // Each function spoils or stretches a fresh issuer. These stay within the limits: a CNPJ with
    // letters in either case, a state registration of 2 or 14 digits, a name of 60 letters once
    // trimmed, and a CSC identifier of six digits.
    std::vector<std::function<void(Emitente&)>> mudancas = {
        [](Emitente&) {},
        [](Emitente& e) { e.cnpj = "12ABC34501DE35"; },
        [](Emitente& e) { e.cnpj = "12abc34501de35"; },
        [](Emitente& e) { e.inscricao_estadual = "12"; },
        [](Emitente& e) { e.inscricao_estadual = std::string(14, '1'); },
        [](Emitente& e) { e.razao_social = "  " + std::string(60, 'a') + " "; },
        [](Emitente& e) { e.csc_id = 999999; },
    };
    for (std::size_t i = 0; i < mudancas.size(); ++i) {
        // A new copy for each case keeps one change from leaking into the next.
        Emitente e = emitente();
        mudancas[i](e);
        EXPECT_EQ(recusa(validar_emitente(e)), "aceito") << i;
    }
}

// The cases go field by field, and each checks the sentence as well as the refusal, since the user
// corrects the form from it.
TEST(ValidarEmitente, RecusasNaOrdem) {
    struct Caso {
        std::function<void(Emitente&)> mudar;
        const char* frase;
    };
    // The first document has the 11 digits of a CPF, which cannot identify an issuer. The tab and
    // U+0085 are control characters, refused inside text even though they barely show. For "sp"
    // the answer is an invalid UF, so the UF is looked up before its code is compared with the
    // municipality; "RJ" exists, but the code 3550308 belongs to 35.
    const Caso casos[] = {
        {[](Emitente& e) { e.cnpj = "111.444.777-35"; }, "CNPJ do emitente inválido."},
        {[](Emitente& e) { e.cnpj = "11.222.333/0001-82"; }, "CNPJ do emitente inválido."},
        {[](Emitente& e) { e.inscricao_estadual = "1"; }, "Inscrição estadual: só números (2 a 14 dígitos)."},
        {[](Emitente& e) { e.inscricao_estadual = std::string(15, '1'); }, "Inscrição estadual: só números (2 a 14 dígitos)."},
        {[](Emitente& e) { e.inscricao_estadual = "110.042"; }, "Inscrição estadual: só números (2 a 14 dígitos)."},
        {[](Emitente& e) { e.inscricao_estadual = "ISENTO"; }, "Inscrição estadual: só números (2 a 14 dígitos)."},
        {[](Emitente& e) { e.razao_social = std::string(61, 'a'); }, "Razão social e nome fantasia: até 60 letras."},
        {[](Emitente& e) { e.razao_social = "   "; }, "Razão social e nome fantasia: até 60 letras."},
        {[](Emitente& e) { e.nome_fantasia = ""; }, "Razão social e nome fantasia: até 60 letras."},
        {[](Emitente& e) { e.nome_fantasia = "Arvo\tredo"; }, "Razão social e nome fantasia: até 60 letras."},
        {[](Emitente& e) { e.endereco.bairro = " "; }, "Endereço incompleto (logradouro, número, bairro e município)."},
        {[](Emitente& e) { e.endereco.numero = "1\u0085" "2"; }, "Endereço incompleto (logradouro, número, bairro e município)."},
        {[](Emitente& e) { e.endereco.codigo_municipio = "355030"; },
         "Código IBGE do município: 7 dígitos (São Paulo = 3550308)."},
        {[](Emitente& e) { e.endereco.uf = "sp"; }, "UF inválida."},
        {[](Emitente& e) { e.endereco.uf = "RJ"; }, "O código do município não é desta UF."},
        {[](Emitente& e) { e.endereco.cep = "01001-000"; }, "CEP: 8 dígitos."},
        {[](Emitente& e) { e.csc_id = 0; }, "Identificador do CSC (cIdToken) inválido."},
        {[](Emitente& e) { e.csc_id = 1000000; }, "Identificador do CSC (cIdToken) inválido."},
        {[](Emitente& e) { e.ambiente = Ambiente::producao; },
         "Produção ainda não liberada para esta UF: falta a ficha de homologação aprovada (docs/FISCAL.md). Use "
         "homologação."},
    };
    for (const Caso& c : casos) {
        Emitente e = emitente();
        c.mudar(e);
        EXPECT_EQ(recusa(validar_emitente(e)), c.frase);
    }
}

TEST(ConferirTextoFiscal, Limites) {
    EXPECT_TRUE(conferir_texto_fiscal("a"));
    // Wide and no-break spaces at the ends are trimmed before counting, which leaves exactly 60
    // characters.
    EXPECT_TRUE(conferir_texto_fiscal(" \u3000" + std::string(60, 'x') + "\u00A0"));
    // Double spaces inside the text are accepted; 30 + 2 + 28 reaches the limit of 60.
    EXPECT_TRUE(conferir_texto_fiscal(std::string(30, 'x') + "  " + std::string(28, 'x')));
    EXPECT_FALSE(conferir_texto_fiscal(std::string(61, 'x')));
    // Nothing remains after trimming, so the text counts as missing.
    EXPECT_FALSE(conferir_texto_fiscal(" \t\n"));
    // U+009F belongs to the second block of control characters, which a check limited to codes
    // below 32 would let through, as it would the DEL on the next line.
    EXPECT_FALSE(conferir_texto_fiscal("a\u009Fb"));
    EXPECT_FALSE(conferir_texto_fiscal("a\x7F"));
}

// Smallest profile accepted under the Simples Nacional: a CSOSN for ICMS and no IBS/CBS
// classification, which that regime does not require here.
PerfilTributario perfil_simples() {
    return PerfilTributario{.nome = "Roupas", .cfop = "5102", .icms = IcmsCsosn{102}, .pis_cofins = PisCofinsOutras{}};
}

// Rates are in hundredths of a percent: ICMS 18% plus 2% of FCP, PIS 1,65% and COFINS 7,6%. The
// IBS/CBS classification is part of the base because the normal regime refuses a profile without
// it.
PerfilTributario perfil_normal() {
    return PerfilTributario{.nome = "Roupas",
                            .cfop = "5102",
                            .icms = IcmsCst00{1800, 200},
                            .pis_cofins = PisCofinsTributado{165, 760},
                            .ibs_cbs = IbsCbsIntegral{"000001"}};
}

TEST(ValidarPerfilTributario, Aceitos) {
    struct Caso {
        PerfilTributario perfil;
        Crt regime;
    };
    // Takes the profile by value, so the change touches a copy and each table row can be written
    // as one expression.
    auto com = [](PerfilTributario p, auto&& mudar) {
        mudar(p);
        return p;
    };
    // Rules that go in pairs are changed together: CSOSN 500 and CST 60 both need CFOP 5405.
    // Benefit codes may have 8 or 10 characters in either case, or be the words SEM CBENEF. The
    // ICMS rate is tried at 0,01% and 40%, FCP at 4%, PIS and COFINS at 20%, and the IBS/CBS
    // reduction at 100%, each the last value allowed.
    const Caso casos[] = {
        {perfil_simples(), Crt::simples_nacional},
        {perfil_simples(), Crt::mei},
        {com(perfil_simples(), [](auto& p) { p.icms = IcmsCsosn{500}; p.cfop = "5405"; }), Crt::simples_excesso},
        {com(perfil_simples(), [](auto& p) { p.pis_cofins = PisCofinsSemValor{4}; }), Crt::simples_nacional},
        {com(perfil_simples(), [](auto& p) { p.c_benef = "PR800001"; }), Crt::simples_nacional},
        {com(perfil_simples(), [](auto& p) { p.c_benef = "sp12345678"; }), Crt::simples_nacional},
        {com(perfil_simples(), [](auto& p) { p.c_benef = "SEM CBENEF"; }), Crt::simples_nacional},
        {perfil_normal(), Crt::normal},
        {com(perfil_normal(), [](auto& p) { p.icms = IcmsCst00{1, 400}; }), Crt::normal},
        {com(perfil_normal(), [](auto& p) { p.icms = IcmsCst00{4000, 0}; }), Crt::normal},
        {com(perfil_normal(), [](auto& p) { p.icms = IcmsCstIsento{41}; p.c_benef = "RJ000001"; }), Crt::normal},
        {com(perfil_normal(), [](auto& p) { p.icms = IcmsCst60{}; p.cfop = "5405"; }), Crt::normal},
        {com(perfil_normal(), [](auto& p) { p.pis_cofins = PisCofinsTributado{2000, 2000}; }), Crt::normal},
        {com(perfil_normal(), [](auto& p) { p.ibs_cbs = IbsCbsReduzida{"200003", 10000}; }), Crt::normal},
        {com(perfil_normal(), [](auto& p) { p.ibs_cbs = IbsCbsSemIncidencia{"410999"}; }), Crt::normal},
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(recusa(validar_perfil_tributario(casos[i].perfil, casos[i].regime)), "aceito") << i;
    }
}

TEST(ValidarPerfilTributario, Recusas) {
    struct Caso {
        std::function<void(PerfilTributario&)> mudar;
        // Chooses both the base profile and the regime it is judged under, so the case begins
        // valid and fails by its own change.
        bool normal;
        const char* frase;
    };
    // Sentences shared by several rows; different mistakes may lead to the same instruction.
    const char* st = "Produto com substituição tributária usa CFOP 5405.";
    const char* csosn = "No Simples Nacional o ICMS usa CSOSN.";
    const char* cbenef = "Código de benefício fiscal (cBenef): 8 ou 10 letras/números (ex.: PR800001) ou SEM CBENEF.";
    const char* cst00 = "CST 00 e 60 não têm benefício fiscal: deixe o cBenef em branco (a SEFAZ recusa).";
    // Changing the ICMS alone to CSOSN 500 or CST 60 is enough to fail, because the base keeps
    // CFOP 5102. "51O2" holds a letter O, and "PR800001X" has nine characters, between the two
    // lengths allowed. Lower case is fine in a code but not in the words SEM CBENEF. Under CST 00
    // those words are refused too, although the same field is valid in the Simples Nacional. 4001
    // and 401 are one hundredth of a percent above their limits.
    const Caso casos[] = {
        {[](auto& p) { p.nome = " "; }, false, "Dê um nome ao perfil (até 60 letras)."},
        {[](auto& p) { p.cfop = "6102"; }, false, "CFOP de venda dentro do estado começa com 5 (ex.: 5102, 5405)."},
        {[](auto& p) { p.cfop = "510"; }, false, "CFOP de venda dentro do estado começa com 5 (ex.: 5102, 5405)."},
        {[](auto& p) { p.cfop = "51O2"; }, false, "CFOP de venda dentro do estado começa com 5 (ex.: 5102, 5405)."},
        {[](auto& p) { p.icms = IcmsCsosn{101}; }, false, "CSOSN aceito: 102, 103, 300, 400 ou 500."},
        {[](auto& p) { p.icms = IcmsCsosn{500}; }, false, st},
        {[](auto& p) { p.icms = IcmsCst00{1800, 0}; }, false, csosn},
        {[](auto& p) { p.icms = IcmsCstIsento{40}; }, false, csosn},
        {[](auto& p) { p.icms = IcmsCst60{}; }, false, csosn},
        {[](auto& p) { p.pis_cofins = PisCofinsTributado{}; }, false, "No Simples Nacional PIS/COFINS vão com CST 49."},
        {[](auto& p) { p.pis_cofins = PisCofinsSemValor{5}; }, false,
         "CST de PIS/COFINS sem valor: 04, 06, 07, 08 ou 09."},
        {[](auto& p) { p.c_benef = "PR80000"; }, false, cbenef},
        {[](auto& p) { p.c_benef = "PR800001X"; }, false, cbenef},
        {[](auto& p) { p.c_benef = "PR-80001"; }, false, cbenef},
        {[](auto& p) { p.c_benef = "sem cbenef"; }, false, cbenef},
        {[](auto& p) { p.icms = IcmsCsosn{102}; }, true, "No regime normal o ICMS usa CST."},
        {[](auto& p) { p.icms = IcmsCst00{0, 0}; }, true, "Alíquota de ICMS entre 0,01% e 40%."},
        {[](auto& p) { p.icms = IcmsCst00{4001, 0}; }, true, "Alíquota de ICMS entre 0,01% e 40%."},
        {[](auto& p) { p.icms = IcmsCst00{1800, 401}; }, true, "FCP (Fundo de Combate à Pobreza): no máximo 4%."},
        {[](auto& p) { p.icms = IcmsCstIsento{50}; }, true, "CST de isento/não tributado: 40 ou 41."},
        {[](auto& p) { p.icms = IcmsCst60{}; }, true, st},
        {[](auto& p) { p.pis_cofins = PisCofinsTributado{2001, 0}; }, true, "Alíquota de PIS/COFINS fora do limite."},
        {[](auto& p) { p.c_benef = "SEM CBENEF"; }, true, cst00},
        {[](auto& p) { p.c_benef = "PR800001"; }, true, cst00},
        {[](auto& p) { p.ibs_cbs.reset(); }, true,
         "Regime normal: informe a classificação do IBS/CBS (CST e cClassTrib), obrigatória desde 03/08/2026. Peça "
         "ao contador."},
        {[](auto& p) { p.ibs_cbs = IbsCbsIntegral{"200003"}; }, true,
         "O cClassTrib 200003 não pertence ao CST 000 (os 3 primeiros dígitos são o CST)."},
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        // Must agree with the regime passed below: a Simples profile judged as normal would be
        // refused for its CSOSN before the change under test had any effect.
        PerfilTributario p = casos[i].normal ? perfil_normal() : perfil_simples();
        casos[i].mudar(p);
        EXPECT_EQ(recusa(validar_perfil_tributario(p, casos[i].normal ? Crt::normal : Crt::simples_nacional)),
                  casos[i].frase)
            << i;
    }
}

TEST(ValidarIbsCbs, CodigoEReducao) {
    struct Caso {
        IbsCbs ibs_cbs;
        const char* frase;
    };
    const char* seis = "cClassTrib: 6 dígitos (ex.: 000001, 200003).";
    const char* reducao = "Redução da alíquota do IBS/CBS: de 0,01% a 100%.";
    // Length and digits are checked first: "0000012" starts with the right 000 and is still
    // refused for having seven digits. Then the first three digits must match the kind of
    // classification: 000 for integral, 200 for reduced and 410 for no incidence. The reduction
    // runs from 1 to 10000, that is 0,01% to 100%; zero is refused, as it reduces nothing.
    for (const auto& c : {Caso{IbsCbsIntegral{"00001"}, seis}, Caso{IbsCbsIntegral{"0000012"}, seis},
                          Caso{IbsCbsIntegral{"00000a"}, seis},
                          Caso{IbsCbsReduzida{"000001", 100},
                               "O cClassTrib 000001 não pertence ao CST 200 (os 3 primeiros dígitos são o CST)."},
                          Caso{IbsCbsSemIncidencia{"200003"},
                               "O cClassTrib 200003 não pertence ao CST 410 (os 3 primeiros dígitos são o CST)."},
                          Caso{IbsCbsReduzida{"200003", 0}, reducao}, Caso{IbsCbsReduzida{"200003", 10001}, reducao},
                          Caso{IbsCbsReduzida{"200003", 1}, "aceito"}}) {
        EXPECT_EQ(recusa(validar_ibs_cbs(c.ibs_cbs)), c.frase);
    }
}

TEST(ConferirCBenef, RegrasDaUf) {
    // SEM CBENEF already passes the profile's own validation, so the refusals here come from the
    // state's rule.
    PerfilTributario sem_codigo = perfil_simples();
    sem_codigo.c_benef = "SEM CBENEF";
    for (const char* uf : {"SC", "DF"}) {
        // Copies the name into a string so that it can be joined with the sentence; both UFs must
        // be in the table, since the row is used without a null check.
        const std::string nome(buscar_uf(uf)->nome);
        EXPECT_EQ(recusa(conferir_c_benef(sem_codigo, uf)),
                  nome + " não aceita \"SEM CBENEF\": informe o código do benefício.");
    }
    EXPECT_EQ(recusa(conferir_c_benef(sem_codigo, "SP")), "aceito");
    // An unknown UF is an error of its own and does not pass as a state without rules.
    EXPECT_EQ(recusa(conferir_c_benef(sem_codigo, "XX")), "UF inválida.");

    // Exempt from ICMS with no benefit code, the combination that some states refuse.
    PerfilTributario isento = perfil_normal();
    isento.icms = IcmsCstIsento{40};
    // Runs over the whole table instead of a sample, so a state that gains or loses the
    // requirement by mistake is caught. The six named here are the expected ones, and the rest
    // must accept.
    for (const TabelaUf& uf : tabela_ufs()) {
        const bool exige = uf.uf == "RJ" || uf.uf == "PR" || uf.uf == "SC" || uf.uf == "RS" || uf.uf == "GO" ||
                           uf.uf == "DF";
        const std::string esperado =
            exige ? std::string(uf.nome) +
                        " exige o código de benefício fiscal (cBenef) nos itens isentos/não tributados (CST 40/41). "
                        "Peça ao contador."
                  : "aceito";
        EXPECT_EQ(recusa(conferir_c_benef(isento, uf.uf)), esperado) << uf.uf;
    }
    // With a code filled in, the same profile passes in a state that demands one.
    isento.c_benef = "SC123456";
    EXPECT_EQ(recusa(conferir_c_benef(isento, "SC")), "aceito");
}

TEST(TabelaUf, CodigosENomes) {
    // The 26 states and the Federal District.
    EXPECT_EQ(tabela_ufs().size(), 27u);
    struct Caso {
        const char* uf;
        const char* nome;
        int cuf;
    };
    for (auto c : {Caso{"RO", "Rondônia", 11}, Caso{"SP", "São Paulo", 35}, Caso{"MS", "Mato Grosso do Sul", 50},
                   Caso{"DF", "Distrito Federal", 53}, Caso{"MA", "Maranhão", 21}}) {
        const TabelaUf* linha = buscar_uf(c.uf);
        // Ends the test on a missing row, because the next checks read through the pointer.
        ASSERT_NE(linha, nullptr) << c.uf;
        EXPECT_EQ(linha->nome, c.nome);
        EXPECT_EQ(linha->cuf, c.cuf);
    }
    // The lookup wants the two capital letters exactly: lower case, a leading space or a longer
    // text finds nothing, so callers must normalize first.
    for (const char* fora : {"sp", "S", "SPP", "", "XX", " SP"}) EXPECT_EQ(buscar_uf(fora), nullptr) << fora;
}

TEST(UrlsNfce, SoSaoPaulo) {
    // The second argument selects the test environment, and the two environments must not share a
    // QR code address.
    auto producao = urls_nfce_da_uf("SP", false);
    auto homologacao = urls_nfce_da_uf("SP", true);
    ASSERT_TRUE(producao);
    ASSERT_TRUE(homologacao);
    EXPECT_TRUE(producao->qrcode.ends_with("qrcode"));
    EXPECT_TRUE(producao->consulta.ends_with("consulta"));
    EXPECT_TRUE(homologacao->qrcode.ends_with("qrcode"));
    EXPECT_NE(producao->qrcode, homologacao->qrcode);
    // A known state without addresses is refused in both environments, with a sentence that names
    // it, instead of falling back to those of São Paulo.
    for (bool h : {false, true}) {
        EXPECT_EQ(urls_nfce_da_uf("MG", h).error(),
                  "NFC-e ainda não habilitada para Minas Gerais (MG): faltam conferir os endereços oficiais da SEFAZ "
                  "(docs/FISCAL-UFS.md).");
    }
    // Lower case is not a known UF, so the answer is a different sentence from the one for a state
    // not yet enabled.
    EXPECT_EQ(urls_nfce_da_uf("mg", true).error(), "UF inválida.");
}

TEST(LimiteIdentificacao, APartirDoValorDaUf) {
    // The amounts are in centavos and the limit comes from the state's row: 50,000 is R$ 500,00 in
    // Bahia and 1,000,000 is R$ 10.000,00 in São Paulo.
    const TabelaUf& ba = *buscar_uf("BA");
    const TabelaUf& sp = *buscar_uf("SP");
    // The last argument says whether the customer gave a document. One centavo below the limit
    // none is needed; at the limit itself it already is, so the comparison must include equality.
    EXPECT_TRUE(conferir_limite_identificacao(ba, 49'999, false));
    EXPECT_TRUE(conferir_limite_identificacao(ba, 50'000, true));
    EXPECT_EQ(recusa(conferir_limite_identificacao(ba, 50'000, false)),
              "Em Bahia a NFC-e a partir de R$ 500,00 exige o CPF ou CNPJ do cliente. Informe em \"CPF na nota\".");
    EXPECT_TRUE(conferir_limite_identificacao(sp, 999'999, false));
    // The sentence takes the state's name and its limit in Brazilian format, so it changes along
    // with the table.
    EXPECT_EQ(recusa(conferir_limite_identificacao(sp, 1'000'000, false)),
              "Em São Paulo a NFC-e a partir de R$ 10.000,00 exige o CPF ou CNPJ do cliente. Informe em \"CPF na "
              "nota\".");
}

}  // namespace
}  // namespace balcora::dominio
