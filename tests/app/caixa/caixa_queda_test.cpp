// The till under abrupt ends and under two selling processes: balcora-cmd is
// killed with SIGKILL while sales are in flight, and after every restart the
// store must hold each sale whole or not at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <set>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "dados/auditoria_cadeia.hpp"
#include "dados/banco.hpp"
#include "dados/caixa/gaveta.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/linhas_apoio.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
using nlohmann::json;
namespace dados = balcora::dados;

namespace {

const std::string PROGRAMA = std::string(BALCORA_BIN) + "/balcora-cmd";

// A data folder with the owner created and ten products of one variation each (ids 1 to 10).
struct Loja {
    PastaTemporaria pasta;
    std::map<std::string, std::string> ambiente(const std::string& computador) const {
        return {{"BALCORA_PASTA_DADOS", pasta.caminho().string()}, {"COMPUTERNAME", computador}};
    }
    Loja() {
        Processo p(PROGRAMA, {}, ambiente("CAIXA1"));
        EXPECT_TRUE(json::parse(p.pedir(R"({"comando":"instalacao_criar_dono","args":{"nome":"Ana Souza",)"
                                        R"("login":"ana","senha":"segredo1","eula":"1.5"}})"))
                        .contains("ok"));
        p.fechar_entrada();
        EXPECT_EQ(p.esperar(), 0);
        auto banco = dados::abrir_banco((pasta / "loja.db").string());
        auto c = banco->pool->emprestar();
        EXPECT_TRUE((*c)->executar_script(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
            "INSERT INTO produtos (id, descricao, categoria_id, preco, custo) SELECT i, 'Produto ' || i, 1, 1000 * i, 1 FROM n;"
            "INSERT INTO variacoes (id, produto_id, codigo) SELECT id, id, 'C' || id FROM produtos;"));
    }
};

// Logs in and opens this computer's shift when none is open.
void preparar_caixa(Processo& p) {
    ASSERT_TRUE(json::parse(p.pedir(R"({"comando":"gestao_entrar","args":{"login":"ana","senha":"segredo1"}})")).contains("ok"));
    auto situacao = json::parse(p.pedir(R"({"comando":"caixa_situacao"})"));
    ASSERT_TRUE(situacao.contains("ok")) << situacao;
    if (situacao["ok"]["turno"].is_null()) {
        ASSERT_TRUE(json::parse(p.pedir(R"({"comando":"caixa_abrir","args":{"fundo":10000}})")).contains("ok"));
    }
}

// Two catalogue lines and sometimes a loose one, paid in cash with change.
std::string pedido_de_venda(const std::string& chave, int n) {
    const int a = 1 + n % 10, b = 1 + (n * 7 + 3) % 10;
    const bool avulso = n % 3 == 0;
    const int total = 1000 * a * 2 + (b == a ? 2000 * a : 1000 * b) + (avulso ? 450 : 0);
    return R"({"id":")" + chave + R"(","comando":"caixa_vender","args":{"pedido":{"chave":")" + chave +
           R"(","itens":[[)" + std::to_string(a) + ",2],[" + std::to_string(b) + R"(,1]],"avulsos":)" +
           (avulso ? R"([["Ajuste",450]])" : "[]") + R"(,"pagamentos":[["dinheiro",)" + std::to_string(total + 500) +
           "]]}}}";
}

// Every invariant of a store whose writer died at any moment.
void conferir_loja(const Loja& loja, const std::set<std::string>& confirmadas) {
    auto banco = dados::abrir_banco((loja.pasta / "loja.db").string());
    ASSERT_TRUE(banco);
    EXPECT_EQ(dados::primeiro_registro_quebrado(*banco->pool).value(), std::nullopt);
    auto c = banco->pool->emprestar();
    using balcora::teste::linhas;
    EXPECT_EQ(linhas(**c, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // Each sale whole: lines and loose lines add to its subtotal, payments less change to its total,
    // one stock movement per catalogue line.
    EXPECT_EQ(linhas(**c, R"(
        SELECT count(*) FROM vendas v
        WHERE v.subtotal <> COALESCE((SELECT sum(total) FROM venda_itens WHERE venda_id = v.id), 0)
                          + COALESCE((SELECT sum(valor) FROM venda_avulsos WHERE venda_id = v.id), 0)
           OR COALESCE((SELECT sum(valor) FROM venda_pagamentos WHERE venda_id = v.id), 0) - v.troco <> v.total
           OR (SELECT count(*) FROM estoque_movimentos WHERE motivo = 'Venda nº ' || v.id)
              <> (SELECT count(*) FROM venda_itens WHERE venda_id = v.id))"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(linhas(**c, "SELECT count(*) FROM estoque_saldos s WHERE saldo <> "
                          "COALESCE((SELECT sum(quantidade) FROM estoque_movimentos m WHERE m.variacao_id = s.variacao_id), 0)"),
              std::vector<std::string>{"0"});
    // No answered sale is missing.
    for (const auto& chave : confirmadas) {
        EXPECT_EQ(linhas(**c, "SELECT count(*) FROM vendas WHERE chave = ?1", chave), std::vector<std::string>{"1"}) << chave;
    }
    // The drawer: its totals add up to the float plus the cash the sales kept.
    for (const auto& turno : linhas(**c, "SELECT id FROM turnos")) {
        auto totais = dados::caixa::totais_da_gaveta(**c, std::stoll(turno));
        ASSERT_TRUE(totais);
        auto esperado = balcora::dominio::esperado_na_gaveta(*totais);
        EXPECT_EQ(std::to_string(*esperado),
                  linhas(**c, "SELECT fundo + COALESCE((SELECT sum(p.valor) FROM venda_pagamentos p JOIN vendas v "
                              "ON v.id = p.venda_id WHERE v.turno_id = t.id AND p.forma = 'dinheiro'), 0) - "
                              "COALESCE((SELECT sum(troco) FROM vendas WHERE turno_id = t.id), 0) FROM turnos t WHERE id = ?1",
                              turno)[0]);
    }
}

}  // namespace

TEST(CaixaQueda, MortoNoMeioDasVendasCadaVendaFicaInteiraOuNaoExiste) {
    Loja loja;
    std::mt19937 sorteio(20261217);
    std::set<std::string> confirmadas;
    int n = 0;
    for (int rodada = 0; rodada < 12; ++rodada) {
        Processo p(PROGRAMA, {}, loja.ambiente("CAIXA1"));
        ASSERT_TRUE(p.iniciou());
        preparar_caixa(p);
        // Many sales in flight, then a kill after a drawn number of answers.
        const int enviadas = 12;
        for (int i = 0; i < enviadas; ++i, ++n) {
            p.escrever_linha(pedido_de_venda("r" + std::to_string(rodada) + "-venda-" + std::to_string(n), n));
        }
        const int lidas = static_cast<int>(sorteio() % enviadas);
        for (int i = 0; i < lidas; ++i) {
            auto linha = p.ler_linha();
            ASSERT_TRUE(linha);
            auto r = json::parse(*linha);
            ASSERT_TRUE(r.contains("ok")) << *linha;
            confirmadas.insert(r["id"].get<std::string>());
        }
        p.sinalizar(SIGKILL);
        p.esperar();
        conferir_loja(loja, confirmadas);
    }
}

TEST(CaixaQueda, DoisProcessosVendendoJuntosNaoPerdemVenda) {
    Loja loja;
    Processo a(PROGRAMA, {}, loja.ambiente("CAIXA1"));
    Processo b(PROGRAMA, {}, loja.ambiente("CAIXA2"));
    preparar_caixa(a);
    preparar_caixa(b);
    const int por_caixa = 40;
    for (int i = 0; i < por_caixa; ++i) {
        a.escrever_linha(pedido_de_venda("a-venda-" + std::to_string(i), i));
        b.escrever_linha(pedido_de_venda("b-venda-" + std::to_string(i), i + 1));
    }
    std::set<std::string> confirmadas;
    for (Processo* p : {&a, &b}) {
        for (int i = 0; i < por_caixa; ++i) {
            auto linha = p->ler_linha();
            ASSERT_TRUE(linha);
            auto r = json::parse(*linha);
            EXPECT_TRUE(r.contains("ok")) << *linha;
            if (r.contains("ok")) confirmadas.insert(r["id"].get<std::string>());
        }
    }
    EXPECT_EQ(confirmadas.size(), 2U * por_caixa);
    a.fechar_entrada();
    b.fechar_entrada();
    EXPECT_EQ(a.esperar(), 0);
    EXPECT_EQ(b.esperar(), 0);
    conferir_loja(loja, confirmadas);
}
