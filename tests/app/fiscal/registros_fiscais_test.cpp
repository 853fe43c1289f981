/*
 * Checks the JSON texts in which the fiscal issuer and the tax profiles are stored, from text to
 * struct and back. Texts in the writer's own form must come back byte for byte, while looser
 * forms, with keys reordered, unknown keys added or optional keys left out, must read to the same
 * values. Damaged texts are made by altering one fragment of a good text, and they must give a
 * single fixed message per record kind, whatever the damage. The tests share no changing state and
 * can run in any order.
 */
#include "app/fiscal/registros_fiscais.hpp"

#include <gtest/gtest.h>

namespace balcora::app {
namespace {

using namespace dominio;

// This is exactly what the writer produces: its key order, no white space and a bare number for
// csc_id. Tidying the literal would break the byte comparison even though the JSON would mean the
// same.
constexpr const char* emitente_gravado =
    R"({"cnpj":"11.222.333/0001-81","inscricao_estadual":"110042490114","razao_social":"Arvoredo & Cia",)"
    R"("nome_fantasia":"Arvoredo","endereco":{"logradouro":"Rua das Flores","numero":"100","bairro":"Centro",)"
    R"("codigo_municipio":"3550308","municipio":"São Paulo","uf":"SP","cep":"01001000"},"crt":"simples_nacional",)"
    R"("ambiente":"homologacao","csc_id":1})";

// Swaps the first occurrence and leaves later ones alone. A fragment that is not found fails the
// test and prints itself, so a case cannot quietly run on the unaltered text after the base
// literal changes.
std::string trocar(std::string texto, const std::string& de, const std::string& para) {
    const auto i = texto.find(de);
    EXPECT_NE(i, std::string::npos) << de;
    if (i != std::string::npos) texto.replace(i, de.size(), para);
    return texto;
}

TEST(Emitente, IdaEVoltaByteAByte) {
    auto e = ler_emitente(emitente_gravado);
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(e->cnpj, "11.222.333/0001-81");
    EXPECT_EQ(e->endereco.municipio, "São Paulo");
    EXPECT_EQ(e->crt, Crt::simples_nacional);
    // Comparing text rather than structs also pins the key order and the spacing of the writer.
    EXPECT_EQ(*escrever_emitente(*e), emitente_gravado);

    // Keys in another order, white space between tokens, unknown keys at both levels.
    const std::string outra_forma =
        R"( { "csc_id" : 1, "ambiente":"homologacao", "crt":"simples_nacional", "extra": [1, {"x": null}],
              "endereco": {"cep":"01001000","uf":"SP","municipio":"São Paulo","codigo_municipio":"3550308",
                           "bairro":"Centro","numero":"100","logradouro":"Rua das Flores","novo":true},
              "nome_fantasia":"Arvoredo","razao_social":"Arvoredo & Cia","inscricao_estadual":"110042490114",
              "cnpj":"11.222.333/0001-81" }
        )";
    // Compares the whole result with the first reading, so a field lost because of key order or an
    // unknown neighbour shows up here.
    EXPECT_EQ(ler_emitente(outra_forma), e);
}

TEST(Emitente, Ilegiveis) {
    const std::string t = emitente_gravado;
    // Covers wrong letter case and unknown names in the enumerations, numbers that are fractional,
    // negative, quoted or one past 32 bits (4294967296), a missing key, null for a text, repeated
    // keys at both levels, two objects in a row, a non-object and empty input.
    const std::vector<std::string> ruins = {
        trocar(t, R"("simples_nacional")", R"("Normal")"),
        trocar(t, R"("simples_nacional")", R"("simples")"),
        trocar(t, R"("homologacao")", R"("teste")"),
        trocar(t, R"("csc_id":1)", R"("csc_id":1.0)"),
        trocar(t, R"("csc_id":1)", R"("csc_id":-1)"),
        trocar(t, R"("csc_id":1)", R"("csc_id":"1")"),
        trocar(t, R"("csc_id":1)", R"("csc_id":4294967296)"),
        trocar(t, R"(,"cep":"01001000")", ""),
        trocar(t, R"("nome_fantasia":"Arvoredo")", R"("nome_fantasia":null)"),
        trocar(t, R"("cnpj":"11.222.333/0001-81")", R"("cnpj":"1","cnpj":"2")"),
        trocar(t, R"("cep":"01001000")", R"("cep":"1","cep":"2")"),
        t + t,
        "[]",
        "",
    };
    for (const auto& texto : ruins) {
        EXPECT_EQ(ler_emitente(texto).error(), "Configuração fiscal gravada está ilegível. Salve de novo.") << texto;
    }
    // Both ends of the csc_id range are readable: 0 and 4294967295, one below the value refused
    // above.
    auto zero = ler_emitente(trocar(t, R"("csc_id":1)", R"("csc_id":0)"));
    auto maximo = ler_emitente(trocar(t, R"("csc_id":1)", R"("csc_id":4294967295)"));
    ASSERT_TRUE(zero && maximo);
    EXPECT_EQ(maximo->csc_id, 4294967295u);
    // What may be saved is for the save's rules: the reader takes empty texts and production.
    auto vazio = ler_emitente(
        R"({"cnpj":"","inscricao_estadual":"","razao_social":"","nome_fantasia":"","endereco":{"logradouro":"",)"
        R"("numero":"","bairro":"","codigo_municipio":"","municipio":"","uf":"","cep":""},"crt":"normal",)"
        R"("ambiente":"producao","csc_id":0})");
    ASSERT_TRUE(vazio);
    EXPECT_EQ(vazio->ambiente, Ambiente::producao);
}

TEST(PerfilTributario, IdaEVoltaEPadroes) {
    const std::string normal =
        R"({"nome":"Tributado","cfop":"5102","icms":{"tipo":"cst00","aliquota":1800,"fcp":0},)"
        R"("pis_cofins":{"tipo":"tributado","aliquota_pis":165,"aliquota_cofins":760},)"
        R"("ibs_cbs":{"tipo":"integral","c_class_trib":"000001"},"c_benef":null})";
    auto p = ler_perfil_tributario(normal);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(*escrever_perfil_tributario(*p), normal);

    const std::string simples =
        R"({"nome":"Simples","cfop":"5102","icms":{"tipo":"csosn","csosn":102},"pis_cofins":{"tipo":"outras"},)"
        R"("ibs_cbs":null,"c_benef":null})";
    // Here csosn comes before tipo, so the reader cannot depend on seeing the type first. The
    // absent ibs_cbs and c_benef count as null, and the writer spells both out.
    auto s = ler_perfil_tributario(R"({"nome":"Simples","cfop":"5102","icms":{"csosn":102,"tipo":"csosn"},)"
                                   R"("pis_cofins":{"tipo":"outras","x":1}})");
    ASSERT_TRUE(s);
    EXPECT_EQ(*escrever_perfil_tributario(*s), simples);
    EXPECT_EQ(ler_perfil_tributario(simples), s);

    // A missing fcp reads as 0 and is written back explicitly, which gives the full text again.
    auto sem_fcp = ler_perfil_tributario(trocar(normal, R"(,"fcp":0)", ""));
    ASSERT_TRUE(sem_fcp);
    EXPECT_EQ(*escrever_perfil_tributario(*sem_fcp), normal);

    // A csosn inside cst00 is ignored as an unknown key, and the rate may fill 32 bits. An empty
    // c_benef stays an empty text, distinct from null.
    auto extras = ler_perfil_tributario(
        R"({"nome":"","cfop":"9999","icms":{"tipo":"cst00","aliquota":4294967295,"csosn":1},)"
        R"("pis_cofins":{"tipo":"sem_valor","cst":4},"ibs_cbs":{"tipo":"reduzida","c_class_trib":"200003",)"
        R"("reducao":6000},"c_benef":"","icms2":{}})");
    ASSERT_TRUE(extras) << extras.error();
    EXPECT_EQ(extras->icms, (Icms{IcmsCst00{4294967295u, 0}}));
    EXPECT_EQ(extras->c_benef, "");
    EXPECT_EQ(extras->ibs_cbs, (IbsCbs{IbsCbsReduzida{"200003", 6000}}));
    auto cst60 = ler_perfil_tributario(trocar(simples, R"({"tipo":"csosn","csosn":102})", R"({"tipo":"cst60","a":1})"));
    ASSERT_TRUE(cst60);
    EXPECT_EQ(cst60->icms, Icms{IcmsCst60{}});
}

TEST(PerfilTributario, Ilegiveis) {
    const std::string t =
        R"({"nome":"P","cfop":"5102","icms":{"tipo":"csosn","csosn":102},"pis_cofins":{"tipo":"outras"},)"
        R"("ibs_cbs":{"tipo":"reduzida","c_class_trib":"200003","reducao":10000},"c_benef":null})";
    // The base must be readable first. Otherwise the cases below would fail for a fault they
    // share, not for the fragment each one alters.
    ASSERT_TRUE(ler_perfil_tributario(t));
    // The type names are case sensitive, csosn must fit 16 bits (65536 is one too many), and an
    // empty ibs_cbs object is refused although null is accepted.
    const std::vector<std::string> ruins = {
        trocar(t, R"("tipo":"csosn")", R"("tipo":"CST00")"),
        trocar(t, R"("tipo":"csosn")", R"("tipo":"Cst60")"),
        trocar(t, R"("tipo":"csosn",)", ""),
        trocar(t, R"("tipo":"csosn")", R"("tipo":"csosn","tipo":"csosn")"),
        trocar(t, R"("csosn":102)", R"("csosn":65536)"),
        trocar(t, R"("csosn":102)", R"("csosn":-1)"),
        trocar(t, R"("csosn":102)", R"("csosn":102.5)"),
        trocar(t, R"("reducao":10000)", R"("reducao":"10000")"),
        trocar(t, R"({"tipo":"reduzida","c_class_trib":"200003","reducao":10000})", "{}"),
        trocar(t, R"("c_benef":null)", R"("c_benef":12345678)"),
        trocar(t, R"("cfop":"5102",)", ""),
        trocar(t, R"("icms":{"tipo":"csosn","csosn":102})", R"("icms":"csosn")"),
        trocar(t, R"("nome":"P")", R"("nome":"P","nome":"Q")"),
        "[1]",
    };
    for (const auto& texto : ruins) {
        EXPECT_EQ(ler_perfil_tributario(texto).error(), "Perfil de tributação ilegível. Salve de novo.") << texto;
    }
    // The largest 16-bit value still reads, which places the limit exactly between 65535 and
    // 65536.
    EXPECT_TRUE(ler_perfil_tributario(trocar(t, R"("csosn":102)", R"("csosn":65535)")));
}

TEST(PerfilTributario, TextoQueNaoSeEscreve) {
    // The byte 0xFF cannot occur in UTF-8, so the profile has no JSON form. The writer must report
    // that as an error result.
    PerfilTributario p{.nome = "\xff", .cfop = "5102", .icms = IcmsCsosn{102}, .pis_cofins = PisCofinsOutras{}};
    EXPECT_EQ(escrever_perfil_tributario(p).error(), "Não foi possível gravar.");
}

}  // namespace
}  // namespace balcora::app
