// Consignment loans through the dispatcher: opening, partial and full
// returns, the settlement as a sale, the list and the receipt.
#include <gtest/gtest.h>

#include "app/moda/moda_apoio.hpp"
#include "app/moda/recibos.hpp"
#include "apoio/ouvinte_tcp.hpp"

using namespace balcora::app;
using balcora::teste::frase;
using balcora::teste::LojaModa;

namespace {

// Shortcuts for lending and returning, plus two compact views of the result: what the stock counts
// as out, and what each line of the loan has sent and got back.
struct Condicionais : LojaModa {
    std::int64_t caneca = variacao("7891000100141");   // 29,90
    std::int64_t relogio = variacao("7891000100110");  // 129,90
    // Starts from a valid loan for customer 1 over 7 days and lets extra overwrite single fields,
    // so a refusal case states just what it changes: {"prazo_dias": 31} replaces the 7 and leaves
    // the rest.
    Resposta abrir(Json itens, Json extra = Json::object()) {
        Json c{{"cliente_id", 1}, {"prazo_dias", 7}, {"itens", std::move(itens)}};
        for (auto& [k, v] : extra.items()) c[k] = v;
        return chamar("condicional_abrir", {{"condicional", c}});
    }
    Resposta devolver(std::int64_t id, Json devolvidas) {
        return chamar("condicional_devolver", {{"id", id}, {"devolvidas", std::move(devolvidas)}});
    }
    // Gives "pieces out/of which on loan". Once nothing is out there is no row, and the result is
    // an empty string.
    std::string fora(std::int64_t v) {
        return valor("SELECT quantidade || '/' || em_condicional FROM estoque_fora WHERE variacao_id = " +
                     std::to_string(v));
    }
    // One "sent-returned " group per line, in the order the command gives them: "1-1 3-1 " is a
    // single piece back, then one back out of three.
    std::string itens(const Json& k) {
        std::string r;
        for (const auto& i : k.at("itens"))
            r += i.at("quantidade").dump() + "-" + i.at("devolvida").dump() + " ";
        return r;
    }
};

}  // namespace

TEST(Condicional, EmprestimoDevolucaoParcialEAcertoNaVenda) {
    Condicionais loja;
    // The loan ends in a sale, which needs an open till.
    loja.abrir_caixa();
    // Clears the wholesale prices so that the amounts below rest on the retail prices of 2990 and
    // 12990 alone.
    loja.executar("UPDATE produtos SET preco_atacado = NULL");
    auto aberto = loja.abrir(Json::array({Json::array({loja.relogio, 3}), Json::array({loja.caneca, 1})}),
                             {{"observacao", "  volta   sexta "}, {"vendedor_id", 1}});
    ASSERT_TRUE(aberto) << aberto.error();
    EXPECT_TRUE(aberto->at("aviso_impressao").is_null());
    const auto& k = aberto->at("condicional");
    const std::int64_t id = k.at("id");
    EXPECT_EQ(k.at("cliente"), "Beatriz Moreira");
    EXPECT_EQ(k.at("vendedor"), "Marina Souza");
    EXPECT_EQ(k.at("prazo"), loja.dia(7));
    // The note is stored trimmed, with inner runs of spaces reduced to one.
    EXPECT_EQ(k.at("observacao"), "volta sexta");
    EXPECT_EQ(k.at("situacao"), "aberto");
    EXPECT_EQ(loja.itens(k), "1-0 3-0 ");  // mug, then watch
    EXPECT_EQ(k.at("valor_com_cliente"), 2990 + 3 * 12990);
    // The audited value is the whole loan: 2990 + 3 × 12990 = 41960.
    EXPECT_EQ(loja.valor("SELECT usuario || ' ' || detalhe FROM auditoria WHERE acao = 'condicional_aberto'"),
              "bruno {\"cliente\":1,\"id\":1,\"valor\":41960}");
    EXPECT_EQ(loja.fora(loja.relogio), "3/3");
    // Read while three watches are out, to be compared after the settlement.
    const std::string saldo_antes =
        loja.valor("SELECT saldo FROM estoque_saldos WHERE variacao_id = " + std::to_string(loja.relogio));

    // Partial return: one watch and the mug come back.
    auto parcial =
        loja.devolver(id, Json::array({Json::array({loja.relogio, 2}), Json::array({loja.relogio, 1}),
                                       Json::array({loja.caneca, 1})}));
    ASSERT_TRUE(parcial) << parcial.error();
    // The watch appears twice in the request, with 2 and then 1. One is recorded as returned, so
    // the later entry replaces the earlier one; adding them up would have brought all three back.
    EXPECT_EQ(loja.itens(*parcial), "1-1 3-1 ");
    EXPECT_EQ(parcial->at("situacao"), "aberto");
    EXPECT_EQ(parcial->at("valor_com_cliente"), 2 * 12990);
    // The audit keeps the request as it was sent, with both watch entries, not the reduced result.
    EXPECT_EQ(loja.valor("SELECT detalhe FROM auditoria WHERE acao = 'condicional_devolucao'"),
              "{\"cliente\":1,\"id\":1,\"pecas\":[[" + std::to_string(loja.relogio) + ",2],[" +
                  std::to_string(loja.relogio) + ",1],[" + std::to_string(loja.caneca) +
                  ",1]],\"situacao\":\"aberto\"}");
    EXPECT_EQ(loja.fora(loja.relogio), "2/2");

    // The settlement: the customer keeps one of the two watches still out.
    const Json um_relogio = Json::array({Json::array({loja.relogio, 1})});
    // One watch has already come back, so selling three exceeds the two still with the customer,
    // and the sale is refused.
    EXPECT_EQ(frase(loja.vender("acerto-1", Json::array({Json::array({loja.relogio, 3})}),
                                R"([["dinheiro",38970]])", {{"cliente_id", 1}, {"condicional_id", id}})),
              "Relógio digital esportivo (Único): o cliente está com 2 peça(s) deste condicional.");
    // The key of the refused attempt is used again and accepted: a refusal does not use it up.
    auto venda = loja.vender("acerto-1", um_relogio, R"([["dinheiro",12990]])",
                             {{"cliente_id", 1}, {"condicional_id", id}});
    ASSERT_TRUE(venda) << venda.error();
    auto fechado = loja.chamar("condicional_obter", {{"id", id}});
    ASSERT_TRUE(fechado) << fechado.error();
    EXPECT_EQ(fechado->at("situacao"), "vendido");
    EXPECT_EQ(fechado->at("venda_id"), venda->at("venda").at("numero"));
    // Two watches were out and one was sold, so the settlement marks the other as returned: 3
    // sent, 2 back, 1 kept. That closes the loan with nothing left with the customer.
    EXPECT_EQ(loja.itens(*fechado), "1-1 3-2 ");
    EXPECT_EQ(fechado->at("valor_com_cliente"), 0);
    EXPECT_EQ(loja.fora(loja.relogio), "");
    // The balance falls by the one watch sold. It was read with three on loan, so lent pieces
    // still count in the balance; had lending lowered it, the returns would have raised it again.
    EXPECT_EQ(std::stoll(loja.valor("SELECT saldo FROM estoque_saldos WHERE variacao_id = " +
                                    std::to_string(loja.relogio))),
              std::stoll(saldo_antes) - 1);
    auto lista = loja.chamar("condicionais_listar");
    ASSERT_TRUE(lista) << lista.error();
    // Compares from "situacao" onwards, leaving the fields before it out of the check. The value
    // stays at the original 41960 even though a single watch was sold.
    EXPECT_EQ(lista->at(0).dump().substr(lista->at(0).dump().find("\"situacao\"")),
              "\"situacao\":\"vendido\",\"pecas\":4,\"com_cliente\":0,\"valor\":41960}");
    // A settled loan refuses any return, even an empty one.
    EXPECT_EQ(frase(loja.devolver(id, Json::array())), "O condicional nº 1 já foi acertado.");
}

TEST(Condicional, RecusasDaAberturaEDaDevolucao) {
    Condicionais loja;
    const Json um = Json::array({Json::array({loja.caneca, 1})});
    const auto bola = loja.variacao("7891000100134");
    // Deactivates one salesperson, one customer and one product, so that the cases below meet
    // records that exist but may not be used.
    loja.executar(
        "UPDATE vendedores SET ativo = 0 WHERE id = 2; UPDATE clientes SET ativo = 0 WHERE id = 2; "
        "UPDATE variacoes SET ativa = 0 WHERE codigo = '7891000100134'");
    // Each case changes one field of a valid loan. The unknown piece 9999 comes after a valid mug,
    // which shows that one bad item refuses the whole loan, and 31 is just past the longest term.
    const std::pair<Json, std::string> casos[] = {
        {{{"cliente_id", 9}}, "Cliente não encontrado."},
        {{{"cliente_id", 2}}, "Cliente desativado não leva condicional."},
        {{{"vendedor_id", 2}}, "Vendedor não encontrado ou desativado."},
        {{{"itens", Json::array({Json::array({loja.caneca, 1}), Json::array({9999, 1})})}},
         "Uma das peças não foi encontrada. Leia de novo."},
        {{{"itens", Json::array({Json::array({bola, 1})})}},
         "Bola de futebol campo nº 5 está desativado no cadastro."},
        {{{"prazo_dias", 31}}, "O prazo para devolver vai de 1 a 30 dias."},
    };
    for (const auto& [extra, esperado] : casos)
        EXPECT_EQ(frase(loja.abrir(um, extra)), esperado) << extra.dump();
    // No refusal left a loan behind, so the next one opened is number 1, the id used below.
    EXPECT_EQ(loja.valor("SELECT count(*) FROM condicionais"), "0");

    auto aberto = loja.abrir(Json::array({Json::array({loja.caneca, 2})}));
    ASSERT_TRUE(aberto) << aberto.error();
    EXPECT_EQ(frase(loja.devolver(1, Json::array({Json::array({loja.relogio, 1})}))),
              "Essa peça não está neste condicional.");
    EXPECT_EQ(frase(loja.devolver(1, Json::array({Json::array({loja.caneca, 3})}))),
              "Caneca porcelana 350 ml (Único): saíram 2 peça(s).");
    EXPECT_EQ(frase(loja.devolver(7, Json::array())), "Condicional nº 7 não encontrado.");
    // Every entry asks for zero pieces of a valid item, so the number of entries is the sole
    // reason for the refusal.
    EXPECT_EQ(frase(loja.devolver(1, Json(std::vector<Json>(61, Json::array({loja.caneca, 0}))))),
              "Peças demais.");
    // Returning zero is accepted and leaves the loan open.
    auto nada = loja.devolver(1, Json::array({Json::array({loja.caneca, 0})}));
    ASSERT_TRUE(nada) << nada.error();
    EXPECT_EQ(nada->at("situacao"), "aberto");
    // An item may also be sent as an object instead of a pair. Returning both mugs ends the loan
    // as "devolvido", with no sale attached.
    auto tudo = loja.devolver(1, Json::array({Json{{"variacao_id", loja.caneca}, {"quantidade", 2}}}));
    ASSERT_TRUE(tudo) << tudo.error();
    EXPECT_EQ(tudo->at("situacao"), "devolvido");
    EXPECT_TRUE(tudo->at("venda_id").is_null());
    EXPECT_EQ(loja.fora(loja.caneca), "");
    // Looking up an unknown loan succeeds with null, while returning to one, as with number 7
    // above, is an error.
    EXPECT_TRUE(loja.chamar("condicional_obter", {{"id", 5}})->is_null());
}

TEST(Condicional, ReciboEListaPorPrazo) {
    Condicionais loja;
    ASSERT_TRUE(loja.abrir(Json::array({Json::array({loja.caneca, 2})}), {{"prazo_dias", 10}}));
    ASSERT_TRUE(loja.abrir(Json::array({Json::array({loja.caneca, 1})}), {{"prazo_dias", 2}}));
    ASSERT_TRUE(loja.abrir(Json::array({Json::array({loja.caneca, 1})}), {{"prazo_dias", 2}}));
    ASSERT_TRUE(loja.devolver(2, Json::array({Json::array({loja.caneca, 1})})));
    auto lista = loja.chamar("condicionais_listar");
    std::vector<std::string> ordem;
    for (const auto& r : *lista)
        ordem.push_back(r.at("id").dump() + " " + r.at("situacao").get<std::string>());
    // Open loans come first, by deadline: number 3 is due in 2 days and number 1 in 10. Number 2
    // has the same deadline as number 3 but is already returned, so it goes last.
    EXPECT_EQ(ordem, (std::vector<std::string>{"3 aberto", "1 aberto", "2 devolvido"}));
    // A loan that has been fully returned can still be printed.
    EXPECT_EQ(frase(loja.chamar("condicional_imprimir", {{"id", 2}})), "aceita: null");
    EXPECT_EQ(frase(loja.chamar("condicional_imprimir", {{"id", 8}})), "Condicional nº 8 não encontrado.");

    auto k = loja.chamar("condicional_obter", {{"id", 1}});
    // Reads the command's JSON back into the domain type, so the receipt is built from what a
    // caller would receive.
    auto cond = *balcora::dominio::registro::ler<balcora::dominio::Condicional>(*k);
    cond.itens.push_back({99, "Voltou", "P", "X", 1, 1, 500});  // fully returned: not printed
    const auto cupom = cupom_do_condicional("Loja", cond);
    EXPECT_EQ(cupom.titulo, "CONDICIONAL Nº 1");
    // The date is stored as year-month-day; the slices at 8, 5 and 0 rearrange it as
    // day/month/year.
    EXPECT_EQ(cupom.linha_2, "Devolver até " + loja.dia(10).substr(8, 2) + "/" + loja.dia(10).substr(5, 2) +
                                 "/" + loja.dia(10).substr(0, 4));
    ASSERT_EQ(cupom.pecas.size(), 1U);
    EXPECT_EQ(cupom.pecas[0].descricao, "Caneca porcelana 350 ml Único");
    EXPECT_EQ(cupom.pecas[0].quantidade, 2);
    EXPECT_TRUE(cupom.assinatura);
    EXPECT_EQ(cupom.avisos.size(), 2U);
}

// The customer signs one copy and takes the other: both go to the printer in
// the one job, the cutter parting them.
TEST(Condicional, ComprovanteEmDuasViasNumSoTrabalho) {
    Condicionais loja;
    // Opened before the printer is configured, so the listener's single connection is left for the
    // explicit print below.
    ASSERT_TRUE(loja.abrir(Json::array({Json::array({loja.caneca, 2})})));
    balcora::teste::OuvinteTcp impressora;  // takes one connection: one job
    Json config = Json::parse(R"({"conexao":{"tipo":"rede","ip":"127.0.0.1","porta":0},"colunas":32,)"
                              R"("pagina":"cp860","guilhotina":true,"gaveta":true,"qr_nativo":true,"imprimir_cupom":false})");
    // The listener's port is known only at run time, so it replaces the 0 in the text before the
    // settings are saved. With imprimir_cupom false, the requested receipt is printed all the
    // same.
    config["conexao"]["porta"] = impressora.porta();
    ASSERT_EQ(frase(loja.chamar("impressora_salvar", {{"config", config}})), "aceita: null");
    ASSERT_EQ(frase(loja.chamar("condicional_imprimir", {{"id", 1}})), "aceita: null");
    const auto bytes = impressora.bytes();
    const std::string trabalho(bytes.begin(), bytes.end());
    const std::string corte = "\x1DV\x42\x03";
    const auto fim_da_primeira = trabalho.find(corte);
    ASSERT_NE(fim_da_primeira, std::string::npos) << trabalho;
    // The first copy includes its cut, so the equality below proves three things at once: exactly
    // two copies, identical, with a cut after each and nothing in between.
    const auto via = trabalho.substr(0, fim_da_primeira + corte.size());
    EXPECT_EQ(trabalho, via + via);
    for (const char* texto : {"CONDICIONAL N", "Assinatura do cliente:", "TOTAL R$"})
        EXPECT_NE(via.find(texto), std::string::npos) << texto;
}

TEST(Condicional, AtrasoNoCrediarioEPrazoVencido) {
    Condicionais loja;
    loja.abrir_caixa();
    // The instalments inserted below need a real sale to belong to.
    const auto venda = loja.vender("crediario-1", Json::array({Json::array({loja.caneca, 1})}),
                                   R"([["dinheiro",2990]])", {{"cliente_id", 1}});
    ASSERT_TRUE(venda) << venda.error();
    const std::string numero = venda->at("venda").at("numero").dump();
    // Read from the rules table so that the limit cases follow the configured tolerance instead of
    // a fixed number.
    const int tolerancia = std::stoi(loja.valor("SELECT tolerancia_dias FROM crediario_regras"));
    // Inserts an instalment that fell due the given number of days ago.
    auto parcela = [&](int n, int dias_atraso) {
        loja.executar(
            "INSERT INTO crediario_parcelas (venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
            "VALUES (" +
            numero + ", 1, " + std::to_string(n) + ", '" + loja.dia(-dias_atraso) + "', 100, 0)");
    };
    const Json um = Json::array({Json::array({loja.caneca, 1})});
    // A delay equal to the tolerance still allows a loan; one day more blocks it. With a tolerance
    // of 5, for example, 5 days pass and 6 are refused.
    parcela(1, tolerancia);
    ASSERT_TRUE(loja.abrir(um)) << "atraso igual à tolerância";
    parcela(2, tolerancia + 1);
    // Two instalments are late by now, and the sentence reports the longer delay.
    EXPECT_EQ(frase(loja.abrir(um)), "O cliente tem parcela do crediário atrasada há " +
                                         std::to_string(tolerancia + 1) +
                                         " dias: acerte antes de levar condicional.");
    EXPECT_EQ(loja.valor("SELECT count(*) FROM condicionais"), "1");

    // Due back yesterday: read as overdue, still out, and a return is accepted.
    loja.executar(
        "INSERT INTO condicionais (cliente_id, prazo, usuario) VALUES (2, '" + loja.dia(-1) +
        "', 'ana'); INSERT INTO condicional_itens (condicional_id, variacao_id, quantidade, preco_unitario) "
        "VALUES (2, " +
        std::to_string(loja.caneca) + ", 1, 2990)");
    // The row was inserted directly because the command refuses terms under one day. It gets id 2
    // because the refused loan stored nothing.
    EXPECT_EQ(loja.chamar("condicional_obter", {{"id", 2}})->at("situacao"), "vencido");
    // One mug from each of the two loans: an overdue loan still counts as out.
    EXPECT_EQ(loja.fora(loja.caneca), "2/2");
    auto devolvido = loja.devolver(2, Json::array({Json::array({loja.caneca, 1})}));
    ASSERT_TRUE(devolvido) << devolvido.error();
    // Being late does not change how a loan ends: once everything is back it reads as returned, no
    // longer as overdue.
    EXPECT_EQ(devolvido->at("situacao"), "devolvido");
}
