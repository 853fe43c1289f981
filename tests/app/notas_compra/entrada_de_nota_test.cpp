// A supplier's invoices brought into stock through the headless command host,
// as the interface does it: preview, confirmation, the bills of its
// instalments, one paid and one cancelled. The store and its catalogue are
// written straight into the database file; the results are read back from it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "apoio/gerador_nfe.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using balcora::teste::ItemGerado;
using balcora::teste::NotaGerada;
using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::json;

namespace {

// Starts the command program on temporary folders and takes two invoices of one supplier through
// preview and confirmation, then handles the bills of the second. Commands and answers pass as
// JSON through the process, while the catalogue is seeded and the results are checked over a
// separate SQLite connection to the same file. The order matters: the first confirmation teaches
// the program the supplier's code, which the second preview then recognises. This CNPJ is written
// both to the store and to the notes as their recipient.
const std::string CNPJ_LOJA = balcora::teste::cnpj_com_digitos("456789010001");

// Wraps the running process so that a command reads like a function call.
struct Programa {
    Processo p;
    // The environment points the data and configuration folders at temporary ones, keeping the run
    // away from the user's own files. Both folders must outlive the process, so a test declares
    // them first.
    Programa(const PastaTemporaria& dados, const PastaTemporaria& cofre)
        : p(std::string(BALCORA_BIN) + "/balcora-cmd", {},
            {{"BALCORA_PASTA_DADOS", dados.caminho().string()},
             {"XDG_CONFIG_HOME", cofre.caminho().string()},
             {"COMPUTERNAME", "CAIXA-1"}}) {}
    // One request gives one answer, so calls run strictly in turn. Text that isn't JSON makes the
    // parse throw and ends the test.
    json operator()(const std::string& comando, const json& args = json::object()) {
        return json::parse(p.pedir(json{{"comando", comando}, {"args", args}}.dump()));
    }
    // The answer's value, or the failure's sentence as a JSON text.
    json ok(const std::string& comando, const json& args = json::object()) {
        const json r = (*this)(comando, args);
        // The check comes first because reading a missing key of a const object is undefined in
        // this library. Without "ok" the whole answer is returned, so a failed comparison prints
        // the error.
        return r.contains("ok") ? r["ok"] : r;
    }
};

// Runs one or more statements and returns the first column of each row. It opens and closes its
// own connection on each call, since the program holds the database at the same time.
std::vector<std::string> sql(const PastaTemporaria& dados, const std::string& comando) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dados.caminho() / "loja.db").c_str(), &db), SQLITE_OK);
    // Waits up to five seconds for a lock held by the program instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    std::vector<std::string> linhas;
    char* msg = nullptr;
    EXPECT_EQ(
        sqlite3_exec(
            db, comando.c_str(),
            [](void* saida, int, char** valores, char**) {
                // The lambda captures nothing, as SQLite needs a plain function pointer; the
                // result vector arrives through the void pointer. NULL becomes the text "NULL",
                // because a string can't be built from a null pointer.
                static_cast<std::vector<std::string>*>(saida)->push_back(valores[0] ? valores[0] : "NULL");
                return 0;
            },
            &linhas, &msg),
        SQLITE_OK)
        << (msg ? msg : "");
    // The message is allocated by SQLite and must be freed by it. It stays null on success, which
    // sqlite3_free accepts.
    sqlite3_free(msg);
    sqlite3_close(db);
    return linhas;
}

// Quantity and value are texts with a decimal point, as they appear in the invoice XML; fields not
// given here keep the generator's defaults.
ItemGerado item(std::uint32_t numero, std::string codigo, std::string descricao, std::string qCom,
                std::string vProd) {
    ItemGerado i;
    i.numero = numero;
    i.codigo = std::move(codigo);
    i.descricao = std::move(descricao);
    i.qCom = std::move(qCom);
    i.vProd = std::move(vProd);
    return i;
}

}  // namespace

TEST(EntradaDeNota, DoXmlDoFornecedorAoEstoqueEAsContas) {
    // Declared before the program, so they are destroyed after it.
    PastaTemporaria dados, cofre;
    Programa cmd(dados, cofre);
    ASSERT_TRUE(cmd.p.iniciou());
    ASSERT_TRUE(cmd("configurar_nome_loja", {{"nome", "Loja da Esquina"}}).contains("ok"));
    // The owner created here is the user later shown as having entered the notes; no separate
    // login is sent.
    ASSERT_TRUE(cmd("instalacao_criar_dono",
                    {{"nome", "Ana Souza"}, {"login", "ana"}, {"senha", "segredo1"}, {"eula", "1.5"}})
                    .contains("ok"));
    // Runs after the first commands because it updates the loja row and needs the tables to exist.
    // Product and variation ids are fixed so the answers below can name them.
    sql(dados,
        "UPDATE loja SET cnpj = '" + CNPJ_LOJA +
            "';"
            "INSERT INTO produtos (id, descricao, categoria_id, preco, custo) VALUES "
            "(1, 'Boné aba curva', 3, 5990, 2400), (2, 'Caneca porcelana', 10, 2990, 1100);"
            "INSERT INTO variacoes (id, produto_id, cor, codigo) VALUES (1, 1, 'Preto', 'BONE-PRETO'), "
            "(2, 2, '', '7891000100141');");

    // First note: a box of six caps under the supplier's own code.
    NotaGerada primeira;
    primeira.destinatario = CNPJ_LOJA;
    primeira.numero = 100;
    primeira.itens = {item(1, "BN-7", "BONE ABA CURVA PRETO CX6", "1.0000", "120.00")};
    json previa = cmd("nota_previa", {{"xml", primeira.xml()}})["ok"];
    // The supplier's code is still unknown and the item carries no known barcode, so there is
    // nothing to suggest.
    EXPECT_TRUE(previa["itens"][0]["sugestao"].is_null());
    // A factor of 6 turns one box into 6 caps in stock. With atualizarCusto off, the product's
    // cost is left alone.
    json feita =
        cmd("nota_confirmar",
            {{"xml", primeira.xml()},
             {"decisoes", {{{"acao", "existente"}, {"item", 1}, {"codigo", "BONE-PRETO"}, {"fator", 6}}}},
             {"atualizarCusto", false}});
    ASSERT_EQ(
        feita,
        json::parse(R"({"ok":{"notaId":1,"lancados":1,"cadastrados":0,"ignorados":0,"variacoes":[1]}})"));

    // Second note: the same supplier code, a known barcode and a new product, with three instalments.
    NotaGerada segunda = primeira;
    // Copied from the first note, so it keeps the same supplier and recipient; the supplier is
    // what makes the learned code apply.
    segunda.numero = 101;
    ItemGerado caneca = item(2, "CAN-350", "CANECA PORCELANA 350ML", "12.0000", "120.00");
    caneca.ean = "7891000100141";
    // The discount comes off the item's value: 120.00 − 6.00 = 114.00, the 11400 cents expected in
    // the preview.
    caneca.vDesc = "6.00";
    ItemGerado meia = item(3, "MS-01", "MEIA SOQUETE BRANCA", "10.0000", "45.00");
    // Set just as the taxable unit's barcode, yet the preview must report it as the item's ean.
    meia.ean_tributavel = "7891234567895";
    segunda.itens = {item(1, "BN-7", "BONE ABA CURVA PRETO CX6", "2.0000", "240.00"), caneca, meia};
    // 240.00 + 114.00 + 45.00 = 399.00, which the three instalments of 133.00 also add up to.
    segunda.vNF = "399.00";
    segunda.duplicatas = {
        {"001", "2026-12-20", "133.00"}, {"002", "2027-01-20", "133.00"}, {"003", "2027-02-20", "133.00"}};

    previa = cmd("nota_previa", {{"xml", segunda.xml()}})["ok"];
    ASSERT_TRUE(previa.is_object());
    EXPECT_EQ(previa["numero"], 101);
    EXPECT_EQ(previa["fornecedorCnpj"], segunda.cnpj);
    EXPECT_EQ(previa["valorTotal"], 39900);
    EXPECT_TRUE(previa["jaLancada"].is_null());
    EXPECT_TRUE(previa["aviso"].is_null());
    // The link and the factor of 6 were learned from the first confirmation, and the origin says
    // so. The mug below is matched by its barcode instead.
    EXPECT_EQ(previa["itens"][0]["sugestao"],
              json::parse(R"({"variacaoId":1,"produtoId":1,"descricao":"Boné aba curva",
        "tamanho":"","cor":"Preto","codigo":"BONE-PRETO","fator":6,"origem":"fornecedor"})"));
    EXPECT_EQ(previa["itens"][1]["sugestao"]["origem"], "codigo_barras");
    EXPECT_EQ(previa["itens"][1]["custoTotal"], 11400);
    EXPECT_EQ(previa["itens"][2]["ean"], "7891234567895");
    EXPECT_TRUE(previa["itens"][2]["sugestao"].is_null());

    // The order of the keys varies on purpose of coverage: "acao" may come before or after "item".
    // The sock takes its code from the note, which is why the barcode shows up as its variation
    // code later.
    const json decisoes = json::parse(R"([
        {"acao": "existente", "item": 1, "codigo": "BONE-PRETO", "fator": 6},
        {"item": 2, "acao": "existente", "codigo": "7891000100141", "fator": 1},
        {"acao": "novo", "item": 3, "descricao": "Meia soquete", "categoria_id": 6, "preco": 1290, "fator": 1,
         "tamanho": "U", "cor": "Branca", "usar_codigo_da_nota": true}])");
    feita = cmd("nota_confirmar", {{"xml", segunda.xml()}, {"decisoes", decisoes}, {"atualizarCusto", true}});
    // Three items entered, one of them newly registered; variation 3 is the sock.
    ASSERT_EQ(
        feita,
        json::parse(R"({"ok":{"notaId":2,"lancados":3,"cadastrados":1,"ignorados":0,"variacoes":[1,2,3]}})"));
    // The same note can't enter stock twice, even with identical decisions.
    EXPECT_EQ(cmd("nota_confirmar",
                  {{"xml", segunda.xml()}, {"decisoes", decisoes}, {"atualizarCusto", true}})["erro"],
              "Esta nota já foi lançada no estoque.");
    // A note already entered can still be previewed, and the answer tells who entered it.
    EXPECT_EQ(cmd("nota_previa", {{"xml", segunda.xml()}})["ok"]["jaLancada"]["usuario"], "ana");

    // Stock and cost: 6 + 12 caps at 2400 ÷ 12 = 20,00; 12 mugs at 114,00 ÷ 12 = 9,50; 10 new socks at 4,50.
    EXPECT_EQ(sql(dados,
                  "SELECT p.descricao || ' ' || p.custo || ' ' || s.saldo || ' ' || v.codigo "
                  "FROM variacoes v JOIN produtos p ON p.id = v.produto_id "
                  "JOIN estoque_saldos s ON s.variacao_id = v.id ORDER BY v.id"),
              (std::vector<std::string>{"Boné aba curva 2000 18 BONE-PRETO",
                                        "Caneca porcelana 950 12 7891000100141",
                                        "Meia soquete 450 10 7891234567895"}));
    // The new product is recorded before the note that brought it. The refused repeat adds no
    // record.
    EXPECT_EQ(
        sql(dados,
            "SELECT acao FROM auditoria WHERE acao IN ('produto_criado', 'nota_compra_lancada') ORDER BY id"),
        (std::vector<std::string>{"nota_compra_lancada", "produto_criado", "nota_compra_lancada"}));

    // The bills of its instalments: one paid outside the drawer, one cancelled.
    EXPECT_EQ(cmd.ok("conta_da_nota", {{"notaId", 2}}), 3);
    // Success carries a null value; a failure would return an object and break the comparison.
    EXPECT_EQ(cmd.ok("conta_pagar", {{"id", 1}, {"forma", "fora"}}), nullptr);
    EXPECT_EQ(cmd.ok("conta_cancelar", {{"id", 2}, {"motivo", "duplicata renegociada"}}), nullptr);
    const json contas = cmd("contas_listar")["ok"];
    ASSERT_EQ(contas.size(), 3u);
    // The bill still open comes first, ahead of the two closed ones with earlier due dates.
    EXPECT_EQ(contas[0]["descricao"], "NF 101 · duplicata 003");
    EXPECT_EQ(contas[0]["situacao"], "aberta");
    EXPECT_EQ(contas[0]["nota_numero"], 101);
    std::vector<std::string> fechadas;
    for (std::size_t i = 1; i < 3; ++i)
        fechadas.push_back(contas[i]["situacao"].get<std::string>() + " " +
                           contas[i]["duplicata"].get<std::string>());
    // The order between the two closed bills is not part of the test, so they are sorted before
    // comparing.
    std::ranges::sort(fechadas);
    EXPECT_EQ(fechadas, (std::vector<std::string>{"cancelada 002", "paga 001"}));
    EXPECT_EQ(cmd("contas_resumo")["ok"]["vencidas"], 0);
}
