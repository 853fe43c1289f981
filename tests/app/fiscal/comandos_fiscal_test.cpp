/*
 * Runs the fiscal and PIX commands by name with JSON arguments, as the screens would, and compares
 * the reply, the rows left in the database and the audit entry. The fixture signs in with
 * permission to configure the store and to sell, and tests sign in again where another user
 * matters. Steps inside a test build on each other: a refused save has to leave the earlier state
 * in place for the next step to mean anything, so reordering them changes what is proved.
 */
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "cofre/cofre.hpp"
#include "dados/linhas_apoio.hpp"

namespace balcora::app {
namespace {

using teste::linhas;

// Sixteen characters, the shortest length the CSC check accepts. The tests also search replies and
// audit rows for this exact text to show that it does not leak.
constexpr const char* csc = "ABCDEF0123456789";

// A São Paulo issuer in the homologation environment, which passes both the state and the
// environment checks. Each call returns a fresh object, so a test can alter its copy freely.
Json emitente_sp() {
    return Json::parse(R"({"cnpj":"11.222.333/0001-81","inscricao_estadual":"110042490114",
        "razao_social":"Arvoredo Variedades Ltda","nome_fantasia":"Arvoredo",
        "endereco":{"logradouro":"Rua das Flores","numero":"100","bairro":"Centro","codigo_municipio":"3550308",
                    "municipio":"São Paulo","uf":"SP","cep":"01001000"},
        "crt":"simples_nacional","ambiente":"homologacao","csc_id":1})");
}

class ComandosFiscal : public ::testing::Test {
protected:
    void SetUp() override { app.entrar({Permissao::configurar_loja, Permissao::vender}); }
    std::vector<std::string> sql(const std::string& s) { return linhas(*app.estado->banco.pool, s); }
    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    void executar(const std::string& s) {
        auto c = app.estado->banco.pool->emprestar();
        ASSERT_TRUE(c);
        ASSERT_TRUE((*c)->executar_script(s));
    }
    // The reply is JSON text: "null" means saved, while a refusal is a quoted string, hence the
    // escaped quotes in the expected sentences.
    std::string salvar_emitente(Json emitente, Json csc_dado, bool ativa) {
        return app.texto("fiscal_salvar_emitente", {{"emitente", emitente}, {"csc", csc_dado}, {"nfceAtiva", ativa}});
    }
    // The highest id is the latest entry. With no entry a marker is returned, so the comparison
    // fails readably instead of indexing an empty list.
    std::string ultima_auditoria(const std::string& acao) {
        auto d = sql("SELECT detalhe FROM auditoria WHERE acao = '" + acao + "' ORDER BY id DESC LIMIT 1");
        return d.empty() ? "(nenhuma)" : d[0];
    }
    teste::AppTeste app;
};

TEST_F(ComandosFiscal, TelaDeUmaLojaNova) {
    EXPECT_EQ(app.texto("fiscal_tela"),
              R"({"emitente":null,"csc_cadastrado":false,"csc_nao_abre":false,"nfce_ativa":false,"perfis":[],"produtos":[],"pendencias":0,)"
              R"("documentos":[],"serie_deste_caixa":1,"computador":"CAIXA-1","pix":null})");
    // Showing the screen already gives this computer its series, without an audit entry. The
    // expected text is "CAIXA-1" followed by series 1.
    EXPECT_EQ(sql("SELECT computador || serie FROM series_nfce"), std::vector<std::string>{"CAIXA-11"});
    EXPECT_EQ(sql("SELECT count(*) FROM auditoria"), std::vector<std::string>{"0"});
    app.entrar({Permissao::vender});
    EXPECT_EQ(app.chamar("fiscal_tela").error(), "Seu usuário não tem permissão para esta ação.");
}

TEST_F(ComandosFiscal, EmitenteComCscSeladoEChave) {
    Json extra = emitente_sp();
    extra["sobra"] = 1;
    // The unknown field is accepted and then dropped before saving. With the switch off, no CSC is
    // needed.
    EXPECT_EQ(salvar_emitente(extra, nullptr, false), "null");
    // Read "10ana" as three parts: CSC is null (1), switch off (0), saved by ana.
    EXPECT_EQ(sql("SELECT (csc_protegido IS NULL) || nfce_ativa || atualizado_por FROM config_fiscal"),
              std::vector<std::string>{"10ana"});
    const auto gravado = sql("SELECT emitente FROM config_fiscal")[0];
    // The stored text keeps the issuer's own field order and the punctuated CNPJ, whereas the
    // audit entry below has its keys in alphabetical order.
    EXPECT_TRUE(gravado.starts_with(R"({"cnpj":"11.222.333/0001-81","inscricao_estadual")")) << gravado;
    EXPECT_EQ(gravado.find("sobra"), std::string::npos);
    EXPECT_EQ(ultima_auditoria("configurar_fiscal"),
              R"({"ambiente":"homologacao","cnpj":"11.222.333/0001-81","crt":"simples_nacional",)"
              R"("csc_alterado":false,"nfce_ativa":false})");

    // Switching on: the state's addresses, then a CSC, then the pending products.
    Json rio = emitente_sp();
    rio["endereco"]["uf"] = "RJ";
    rio["endereco"]["codigo_municipio"] = "3304557";
    // No CSC is given either, yet the answer is about the state: that check comes first.
    EXPECT_EQ(salvar_emitente(rio, nullptr, true),
              "\"NFC-e ainda não habilitada para Rio de Janeiro (RJ): faltam conferir os endereços oficiais da SEFAZ "
              "(docs/FISCAL-UFS.md).\"");
    // Only spaces count as no CSC at all.
    EXPECT_EQ(salvar_emitente(emitente_sp(), "  ", true), "\"Para ligar a NFC-e, informe o CSC fornecido pela SEFAZ.\"");
    // Fifteen characters, one short. The length is checked even though the switch stays off.
    EXPECT_EQ(salvar_emitente(emitente_sp(), std::string(15, 'A'), false),
              "\"CSC: de 16 a 36 letras e números, como fornecido pela SEFAZ.\"");
    executar("INSERT INTO produtos (descricao, categoria_id, preco) VALUES ('Meia', 1, 100)");
    // The spaces around the CSC are trimmed, so it passes, and the save stops at the product
    // without NCM or profile. The refusal must store nothing, which is why the CSC column is still
    // null afterwards.
    EXPECT_EQ(salvar_emitente(emitente_sp(), std::string(" ") + csc + " ", true),
              "\"Para ligar a NFC-e, corrija antes 1 produto(s) sem NCM ou sem perfil de tributação.\"");
    EXPECT_EQ(sql("SELECT csc_protegido IS NULL FROM config_fiscal"), std::vector<std::string>{"1"});

    // The same input is accepted with the switch off, because pending products only block turning
    // it on.
    EXPECT_EQ(salvar_emitente(emitente_sp(), std::string(" ") + csc + " ", false), "null");
    EXPECT_NE(ultima_auditoria("configurar_fiscal").find(R"("csc_alterado":true,"nfce_ativa":false)"), std::string::npos);
    // Inactive products do not count as pending, so this clears the last obstacle to switching on.
    executar("UPDATE produtos SET ativo = 0");
    EXPECT_EQ(salvar_emitente(emitente_sp(), nullptr, true), "null");  // the stored CSC passes
    EXPECT_EQ(ultima_auditoria("configurar_fiscal"),
              R"({"ambiente":"homologacao","cnpj":"11.222.333/0001-81","crt":"simples_nacional",)"
              R"("csc_alterado":false,"nfce_ativa":true})");
    const auto selado = sql("SELECT hex(csc_protegido) FROM config_fiscal")[0];
    // The hex digits are the first eight characters of the CSC, "ABCDEF01", as they would appear
    // if the column held plain text.
    EXPECT_EQ(selado.find("4142434445463031"), std::string::npos);  // never the CSC in clear
    const std::string tela = app.texto("fiscal_tela");
    EXPECT_NE(tela.find(R"("csc_cadastrado":true,"csc_nao_abre":false,"nfce_ativa":true)"), std::string::npos);
    EXPECT_EQ(tela.find(csc), std::string::npos);
    for (const auto& linha : sql("SELECT detalhe FROM auditoria")) EXPECT_EQ(linha.find(csc), std::string::npos);

    Json producao = emitente_sp();
    producao["ambiente"] = "producao";
    // Production is refused even with the switch off, so this configuration cannot be saved in
    // advance.
    EXPECT_EQ(salvar_emitente(producao, nullptr, false),
              "\"Produção ainda não liberada para esta UF: falta a ficha de homologação aprovada (docs/FISCAL.md). Use "
              "homologação.\"");
    Json sem_id = emitente_sp();
    sem_id.erase("csc_id");
    app.entrar({});
    // The user has no permission at all by now, yet the error names the field: arguments are
    // parsed before the permission is checked.
    EXPECT_EQ(app.chamar("fiscal_salvar_emitente", {{"emitente", sem_id}, {"csc", nullptr}, {"nfceAtiva", false}})
                  .error(),
              "invalid args `emitente` for command `fiscal_salvar_emitente`: missing field `csc_id`");
}

// A store restored here from another computer: its CSC was sealed by that
// computer's vault. The screen says so, the switch does not go on with it, and
// typing it again mends it.
TEST_F(ComandosFiscal, CscSeladoEmOutroComputador) {
    // Creates the configuration row that the UPDATE below needs. Its CSC is sealed by this
    // computer's vault.
    ASSERT_EQ(salvar_emitente(emitente_sp(), csc, false), "null");
    teste::PastaTemporaria pasta;
    // A different folder, machine and user give a vault whose sealed bytes the application's own
    // vault cannot open.
    cofre::CofreLocal outro(pasta.caminho(), "outra-maquina", "1000");
    const std::string_view texto = csc;
    auto selado = outro.proteger_no_cofre({reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()}, true);
    ASSERT_TRUE(selado);
    {
        // The connection is borrowed only within this block and goes back before the commands
        // below run.
        auto c = app.estado->banco.pool->emprestar();
        ASSERT_TRUE(c);
        ASSERT_TRUE((*c)->executar("UPDATE config_fiscal SET csc_protegido = ?1", *selado));
    }
    // Asks for the screen anew on each call, so the pair reflects the latest save: first whether a
    // CSC is stored, then whether it fails to open.
    auto situacao = [&] {
        auto tela = Json::parse(app.texto("fiscal_tela"));
        return std::pair{tela["csc_cadastrado"].get<bool>(), tela["csc_nao_abre"].get<bool>()};
    };
    EXPECT_EQ(situacao(), std::pair(true, true));
    // A null CSC means "keep the stored one", which is not enough here because the stored one does
    // not open.
    EXPECT_EQ(salvar_emitente(emitente_sp(), nullptr, true),
              "\"Para ligar a NFC-e, digite de novo o CSC: o guardado não abre neste computador.\"");
    // Typing the CSC again replaces the sealed bytes and turns the switch on in a single save.
    EXPECT_EQ(salvar_emitente(emitente_sp(), csc, true), "null");
    EXPECT_EQ(situacao(), std::pair(true, false));
}

TEST_F(ComandosFiscal, PerfisNaTelaMesmoComUmIlegivel) {
    // The spaces around the name and the extra "x" are deliberate: the stored row below shows what
    // becomes of each.
    const Json simples = Json::parse(R"({"nome":" Simples ","cfop":"5102","icms":{"tipo":"csosn","csosn":102},
                                         "pis_cofins":{"tipo":"outras","x":1}})");
    // The issuer must exist first, since its tax regime decides which kind of ICMS a profile may
    // use.
    EXPECT_EQ(app.texto("fiscal_salvar_perfil", {{"id", nullptr}, {"perfil", simples}}),
              "\"Preencha antes os dados fiscais da loja.\"");
    ASSERT_EQ(salvar_emitente(emitente_sp(), nullptr, false), "null");
    EXPECT_EQ(app.texto("fiscal_salvar_perfil", {{"id", nullptr}, {"perfil", simples}}), "1");
    Json outro = simples;
    outro["nome"] = "SIMPLES";
    // Names are compared without regard to case or outer spaces, so "SIMPLES" collides with "
    // Simples ". Leaving "id" out means a new profile, just like null.
    EXPECT_EQ(app.texto("fiscal_salvar_perfil", {{"perfil", outro}}), "\"Já existe um perfil com esse nome.\"");
    // The name would collide here too, but an unknown id is reported first.
    EXPECT_EQ(app.texto("fiscal_salvar_perfil", {{"id", 7}, {"perfil", outro}}), "\"Perfil não encontrado.\"");
    // This ICMS kind belongs to the normal regime, while the saved issuer is in Simples Nacional.
    outro["icms"] = {{"tipo", "cst00"}, {"aliquota", 1800}};
    EXPECT_EQ(app.texto("fiscal_salvar_perfil", {{"id", 1}, {"perfil", outro}}),
              "\"No Simples Nacional o ICMS usa CSOSN.\"");
    // The name column is trimmed but the JSON keeps the name as typed. The unknown "x" is gone and
    // absent optional fields are written as null. A single row also shows that the refused saves
    // added nothing.
    EXPECT_EQ(sql("SELECT nome || '|' || dados FROM perfis_tributarios"),
              std::vector<std::string>{R"(Simples|{"nome":" Simples ","cfop":"5102","icms":{"tipo":"csosn","csosn":102},)"
                                       R"("pis_cofins":{"tipo":"outras"},"ibs_cbs":null,"c_benef":null})"});
    EXPECT_EQ(ultima_auditoria("perfil_tributario"),
              R"({"id":1,"perfil":{"c_benef":null,"cfop":"5102","ibs_cbs":null,"icms":{"csosn":102,"tipo":"csosn"},)"
              R"("nome":" Simples ","pis_cofins":{"tipo":"outras"}}})");

    // Inserted by SQL because "{}" is not a readable profile and the point is how the screen copes
    // with one.
    executar("INSERT INTO perfis_tributarios (id, nome, dados) VALUES (2, 'Antigo', '{}')");
    const std::string tela = app.texto("fiscal_tela");
    // The unreadable profile carries its own error and the good one is still listed. "Antigo"
    // precedes "Simples" despite its higher id.
    EXPECT_NE(tela.find(R"("perfis":[{"id":2,"perfil":null,"produtos":0,"erro":"Perfil \"Antigo\" ilegível. Salve de novo."},)"
                        R"({"id":1,"perfil":{"nome":" Simples ")"),
              std::string::npos)
        << tela;
}

TEST_F(ComandosFiscal, DadosFiscaisDosProdutos) {
    // Profile 5 is unreadable on purpose or not, it makes no difference here: assigning it only
    // needs the row to exist. One of the two products in category 6 is inactive, which matters for
    // the counts further down.
    executar("INSERT INTO produtos (id, descricao, categoria_id, preco, ativo) VALUES (1, 'Meia', 6, 100, 1), "
             "(2, 'Meia velha', 6, 100, 0), (3, 'Boné', 3, 100, 1);"
             "INSERT INTO perfis_tributarios (id, nome, dados) VALUES (5, 'P', '{}')");
    const auto salvar = [&](Json dados) { return app.texto("fiscal_salvar_produto", {{"id", 1}, {"dados", dados}}); };
    EXPECT_EQ(salvar({{"ncm", "6109.10.00"}, {"cest", "03.007.00"}, {"origem", 8}, {"perfil_id", 5}}), "null");
    // The punctuation is stripped before saving. The text joins 61091000, 0300700, origin 8 and
    // profile 5.
    EXPECT_EQ(sql("SELECT ncm || cest || origem || perfil_tributario_id FROM produtos WHERE id = 1"),
              std::vector<std::string>{"61091000030070085"});
    EXPECT_EQ(ultima_auditoria("fiscal_produto"),
              R"({"cest":"0300700","ncm":"61091000","origem":8,"perfil":5,"produto":1})");
    // "--" holds no digits, so the NCM becomes null. Leaving CEST and profile out clears the
    // stored ones: a save replaces the whole set and does not merge with it.
    EXPECT_EQ(salvar({{"ncm", "--"}, {"origem", 0}}), "null");
    EXPECT_EQ(sql("SELECT coalesce(ncm, '-') || coalesce(cest, '-') || coalesce(perfil_tributario_id, '-') FROM "
                  "produtos WHERE id = 1"),
              std::vector<std::string>{"---"});
    // The audit entry writes the cleared codes as empty text, although the columns hold null.
    EXPECT_EQ(ultima_auditoria("fiscal_produto"), R"({"cest":"","ncm":"","origem":0,"perfil":null,"produto":1})");
    // NCM (seven digits), CEST and origin are all wrong, and only the NCM is reported.
    EXPECT_EQ(salvar({{"ncm", "6109100"}, {"cest", "1"}, {"origem", 9}}),
              "\"NCM: 8 números (veja na nota do fornecedor ou com o contador).\"");
    EXPECT_EQ(salvar({{"ncm", ""}, {"origem", 0}, {"perfil_id", 9}}), "\"Perfil não encontrado.\"");
    EXPECT_EQ(app.texto("fiscal_salvar_produto", {{"id", 99}, {"dados", {{"ncm", ""}, {"origem", 0}}}}),
              "\"Produto não encontrado.\"");
    // Unknown fields are refused here, unlike in the issuer, where they are dropped.
    EXPECT_EQ(app.chamar("fiscal_salvar_produto", {{"id", 1}, {"dados", {{"ncm", ""}, {"origem", 0}, {"id", 1}}}})
                  .error(),
              "invalid args `dados` for command `fiscal_salvar_produto`: unknown field `id`, expected one of `ncm`, "
              "`cest`, `origem`, `perfil_id`");

    EXPECT_EQ(app.texto("fiscal_perfil_categoria", {{"perfilId", 9}, {"categoriaId", 6}}), "\"Perfil não encontrado.\"");
    // The 2 includes the inactive product: assigning by category does not look at whether a
    // product is active.
    EXPECT_EQ(app.texto("fiscal_perfil_categoria", {{"perfilId", 5}, {"categoriaId", 6}}), "2");
    EXPECT_EQ(ultima_auditoria("atribuir_perfil"), R"({"alterados":2,"categoria":6,"perfil":5})");
    // A category with no products is not an error, just zero changes.
    EXPECT_EQ(app.texto("fiscal_perfil_categoria", {{"perfilId", 5}, {"categoriaId", 40}}), "0");

    const std::string tela = app.texto("fiscal_tela");
    EXPECT_NE(tela.find(R"("produtos":[{"id":3,"descricao":"Boné","categoria_id":3,"categoria":"Bonés","ncm":null,)"
                        R"("cest":null,"origem":0,"perfil_id":null},{"id":1,)"),
              std::string::npos)
        << tela;
    // The two pending products are "Boné", with neither NCM nor profile, and "Meia", which got a
    // profile from the category but has no NCM. The inactive one is left out.
    EXPECT_NE(tela.find(R"("pendencias":2,)"), std::string::npos);
}

TEST_F(ComandosFiscal, DocumentoXml) {
    // Written straight to the tables, since the command returns the stored XML as it is and needs
    // no real note behind it.
    executar("INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-1', 'ana', 0);"
             "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco) VALUES "
             "(1, 'venda-0001', 1, 'ana', 100, 0, 100, 0);"
             "INSERT INTO documentos_fiscais (id, venda_id, modelo, cnpj, serie, numero, chave, ambiente, tp_emis, "
             "situacao, valor_centavos, xml, qr_code, url_chave, data_emissao) VALUES (4, 1, 65, 'x', 1, 1, "
             "'35260311222333000181650010000000011000001231', 2, 1, 'pendente', 100, '<NFe/>', 'qr', 'u', 'd')");
    EXPECT_EQ(app.texto("fiscal_documento_xml", {{"id", 4}}), "\"<NFe/>\"");
    EXPECT_EQ(app.texto("fiscal_documento_xml", {{"id", 5}}), "\"Documento não encontrado.\"");
}

TEST_F(ComandosFiscal, PixDaLojaECobrancaNoCaixa) {
    EXPECT_EQ(app.texto("caixa_pix", {{"valor", 100}}), "\"A chave PIX da loja não está cadastrada (Fiscal e PIX).\"");
    // The values are centavos: zero, a negative and one above the limit of 10,000,000. The value
    // is checked before the key, which is not registered yet at this point.
    for (std::int64_t ruim : {0, -5, 10'000'001}) {
        EXPECT_EQ(app.texto("caixa_pix", {{"valor", ruim}}), "\"Valor do PIX inválido.\"") << ruim;
    }
    // Each field gets normalised: the key goes to lower case, the thirty-letter name is cut to 25
    // and the spaces around the city are trimmed.
    const Json dados = {{"chave", "123E4567-E89B-12D3-A456-426614174000"},
                        {"nome", std::string(30, 'N')},
                        {"cidade", "  Campinas "}};
    EXPECT_EQ(app.texto("pix_salvar", {{"dados", dados}}),
              R"({"chave":"123e4567-e89b-12d3-a456-426614174000","nome":"NNNNNNNNNNNNNNNNNNNNNNNNN","cidade":"Campinas"})");
    EXPECT_EQ(ultima_auditoria("pix_configurado"),
              R"({"chave":"123e4567-e89b-12d3-a456-426614174000","cidade":"Campinas","nome":"NNNNNNNNNNNNNNNNNNNNNNNNN"})");
    app.entrar({Permissao::configurar_loja}, Perfil::gerente, "bia");
    // The data may also come as an array, read in the order key, name, city.
    EXPECT_EQ(app.texto("pix_salvar", {{"dados", Json::array({"loja@exemplo.com", "Loja B", "Sao Paulo"})}}),
              R"({"chave":"loja@exemplo.com","nome":"Loja B","cidade":"Sao Paulo"})");
    // "1bia" is one row, saved by bia: a second save replaces the first.
    EXPECT_EQ(sql("SELECT count(*) || atualizado_por FROM config_pix"), std::vector<std::string>{"1bia"});
    EXPECT_EQ(app.texto("pix_salvar", {{"dados", {{"chave", "loja@exemplo.com"}, {"nome", ""}, {"cidade", "X"}}}}),
              "\"Informe o nome de quem recebe o PIX.\"");

    app.entrar({Permissao::vender});
    // Exactly the limit, which is accepted. In the payment code the amount appears in reais with a
    // decimal point, so 10,000,000 centavos become 100000.00.
    const auto cobranca = app.chamar("caixa_pix", {{"valor", 10'000'000}});
    ASSERT_TRUE(cobranca) << cobranca.error();
    EXPECT_TRUE((*cobranca)["copia_e_cola"].get<std::string>().starts_with("000201"));
    EXPECT_NE((*cobranca)["copia_e_cola"].get<std::string>().find("100000.00"), std::string::npos);
    EXPECT_EQ((*cobranca)["nome"], "Loja B");
    EXPECT_EQ((*cobranca)["chave"], "loja@exemplo.com");
    EXPECT_EQ(app.chamar("pix_salvar", {{"dados", {{"chave", "a@b.co"}, {"nome", "N"}}}}).error(),
              "invalid args `dados` for command `pix_salvar`: missing field `cidade`");
}

}  // namespace
}  // namespace balcora::app
