/*
 * Checks what cancelling a sale gives back and when it is refused, against an in-memory database.
 * The Caixa fixture opens a shift, registers real sales with registrar_venda and cancels them with
 * cancelar_venda_em inside a transaction, so stock, drawer, cashback and fiscal notes change as
 * they would in use. States that selling alone does not produce here, such as a note, a paid
 * instalment or an exchange, are written with raw SQL after the sale, because those rows need its
 * number. Results are then read back from the tables as text.
 */
#include "dados/caixa/cancelamento.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/caixa/gaveta.hpp"
#include "dados/caixa/registro_venda.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/linhas_apoio.hpp"

using namespace balcora::dados;
using namespace balcora::dados::caixa;
using namespace balcora::dominio;
using balcora::teste::cadastrar;
using balcora::teste::em_transacao;
using balcora::teste::executar;
using balcora::teste::linhas;
using F = FormaPagamento;

namespace {

// A fiscal note of the sale in the given state.
std::string nota(std::int64_t venda, const char* situacao) {
    // The sale number serves as the note number and, padded with zeros to 44 digits, as its key,
    // so notes of different sales do not collide. The text ends in a semicolon so it can be
    // appended to a longer script.
    return "INSERT INTO documentos_fiscais (venda_id, modelo, cnpj, serie, numero, chave, ambiente, tp_emis, situacao, "
           "valor_centavos, xml, qr_code, url_chave, data_emissao) SELECT " +
           std::to_string(venda) + ", 65, '1', 1, " + std::to_string(venda) + ", printf('%044d', " +
           std::to_string(venda) + "), 2, 1, '" + situacao + "', 1, '', '', '', '';";
}

// Member order matters: pool refers into banco, and v is filled through pool, so each must be
// initialised before the next. The constructor body then finds the database ready and leaves a
// shift open.
struct Caixa {
    Banco banco = abrir_memoria_sem_dados().value();
    Pool& pool = *banco.pool;
    std::vector<std::int64_t> v = cadastrar(pool, "Camiseta", 5000, {{"P", "", "", 0}});
    // Gives each sale its own key (venda-1001, venda-1002, …). With a repeated key,
    // registrar_venda would answer with the stored sale instead of registering a new one.
    int chaves = 0;

    Caixa() {
        // 1000 stands for 10%: a cash sale of 5000 earns 500. The rule is updated, not inserted,
        // so its row must already exist in a fresh database.
        executar(pool, "INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Rita', '52998224725');"
                       "UPDATE cashback_regras SET percentual = 1000");
        abrir();
    }
    void abrir() {
        em_transacao(pool, [](const Conexao& c) { return abrir_turno(c, "CAIXA 1", "ana", 0); }).value();
    }
    void fechar() {
        em_transacao(pool, [](const Conexao& c) { return fechar_turno(c, "CAIXA 1", "ana", 0); }).value();
    }
    // Returns the sale number, or 0 with a recorded test failure when registration is refused.
    // With avulso set, the sale also carries a loose line of 1000 that belongs to no stocked
    // piece.
    std::int64_t vender(std::vector<Pagamento> pagamentos, std::int64_t pecas = 1, bool avulso = false,
                        std::optional<std::int64_t> cliente = std::nullopt) {
        PedidoVenda p{.chave = "venda-" + std::to_string(1000 + ++chaves), .itens = {{v[0], pecas}},
                      .pagamentos = std::move(pagamentos), .cliente_id = cliente};
        if (avulso) p.avulsos = {{"Conserto", 1000}};
        auto venda = registrar_venda(pool, {"CAIXA 1", "ana", Perfil::dono}, validar_venda(p).value());
        EXPECT_TRUE(venda) << venda.error().depuracao();
        return venda ? venda->numero : 0;
    }
    Resultado<VendaCompleta> cancelar(std::int64_t numero) {
        return em_transacao(pool, [&](const Conexao& c) {
            return cancelar_venda_em(c, {numero, "cliente desistiu", "dono", "ana", "CAIXA 1"});
        });
    }
};

}  // namespace

TEST(CancelarVenda, DevolveEstoqueEDinheiroPelaGavetaAberta) {
    Caixa cx;
    const auto n = cx.vender({{F::dinheiro, 17000}}, 3, true);  // 16000 with 1000 change
    // With no shift open on CAIXA 1 there is no drawer to pay the cash back from, which is what
    // the refusal below checks.
    cx.fechar();
    EXPECT_EQ(cx.cancelar(n).error().mensagem(),
              "A venda nº " + std::to_string(n) +
                  " teve pagamento em dinheiro: cancele num computador com o caixa aberto, para a devolução sair da gaveta.");
    // This opens a second shift. The refund is charged to it, not to the closed shift that made
    // the sale.
    cx.abrir();
    auto cancelada = cx.cancelar(n);
    ASSERT_TRUE(cancelada) << cancelada.error().depuracao();
    EXPECT_TRUE(cancelada->cancelada);
    EXPECT_FALSE(cancelada->repetida);
    // The sale's own movement is negative, so the filter leaves the one written by the
    // cancellation. The loose line adds nothing: 3 pieces return and the balance goes from -3 to
    // 0.
    EXPECT_EQ(linhas(cx.pool, "SELECT quantidade || ' ' || motivo FROM estoque_movimentos WHERE quantidade > 0"),
              std::vector<std::string>{"3 Cancelamento da venda nº " + std::to_string(n)});
    EXPECT_EQ(linhas(cx.pool, "SELECT saldo FROM estoque_saldos"), std::vector<std::string>{"0"});
    auto turno = consultar_turno_aberto(cx.pool, "CAIXA 1").value().value();
    // The drawer gives back what it kept, 17000 received less 1000 change, not the amount handed
    // over.
    EXPECT_EQ(totais_da_gaveta(**cx.pool.emprestar(), turno.id).value().devolucoes, 16000);
    EXPECT_EQ(linhas(cx.pool, "SELECT motivo || ' ' || autorizado_por || ' ' || operador FROM venda_cancelamentos"),
              std::vector<std::string>{"cliente desistiu dono ana"});
    EXPECT_EQ(cx.cancelar(n).error().mensagem(), "A venda nº " + std::to_string(n) + " já foi cancelada.");
    EXPECT_EQ(cx.cancelar(999).error().mensagem(), "Venda nº 999 não encontrada.");
}

TEST(CancelarVenda, SemDinheiroNaoPrecisaDeGavetaENotaPendenteECancelada) {
    Caixa cx;
    const auto n = cx.vender({{F::pix, 5000}});
    cx.fechar();
    executar(cx.pool, nota(n, "pendente"));
    auto r = cx.cancelar(n);
    ASSERT_TRUE(r) << r.error().depuracao();
    // No shift was open, so turno_id is NULL; COALESCE turns that into text that can be compared.
    EXPECT_EQ(linhas(cx.pool, "SELECT COALESCE(turno_id, 'nulo') FROM venda_cancelamentos"),
              std::vector<std::string>{"nulo"});
    EXPECT_EQ(linhas(cx.pool, "SELECT situacao FROM documentos_fiscais"), std::vector<std::string>{"cancelada"});
}

TEST(CancelarVenda, RecusasNaOrdem) {
    Caixa cx;
    const auto paga = cx.vender({{F::dinheiro, 5000}});
    const auto trocada = cx.vender({{F::dinheiro, 5000}});
    const auto transmitida = cx.vender({{F::dinheiro, 5000}});
    const auto com_cashback = cx.vender({{F::dinheiro, 5000}}, 1, false, 1);  // earns 500
    // Spends 300 of the 500 earned by the sale before it, which is what makes that earlier sale
    // impossible to cancel.
    const auto gastou = cx.vender({{F::dinheiro, 4700}, {F::cashback, 300}}, 1, false, 1);
    const auto s = [](std::int64_t n) { return std::to_string(n); };
    executar(cx.pool, "INSERT INTO crediario_parcelas (id, venda_id, cliente_id, numero, vencimento, valor, juros_mora) "
                      "VALUES (1, " + s(paga) + ", 1, 1, '2030-01-01', 100, 0);"
                      "INSERT INTO crediario_pagamentos (parcela_id, turno_id, forma, valor, multa, juros, total, usuario) "
                      "VALUES (1, 1, 'dinheiro', 100, 0, 0, 100, 'ana');"
                      "INSERT INTO vales_troca (id, codigo, valor) VALUES (1, 'VT00000001', 100);"
                      "INSERT INTO trocas (venda_id, turno_id, operador, motivo, volta_estoque, valor, vale_id) VALUES (" +
                      s(trocada) + ", 1, 'ana', 'defeito', 1, 100, 1);" + nota(transmitida, "autorizada"));
    // A shift is still open here, so no refusal comes from a closed drawer; each sale meets the
    // one obstacle prepared for it.
    const std::pair<std::int64_t, std::string> casos[] = {
        {paga, "A venda nº " + s(paga) + " tem parcela do crediário já paga: não pode ser cancelada. Use a troca."},
        {trocada, "A venda nº " + s(trocada) + " já teve troca: não pode ser cancelada."},
        {com_cashback,
         "O cashback da venda nº " + s(com_cashback) + " já foi usado pelo cliente: não pode ser cancelada. Use a troca."},
        {transmitida, "A venda nº " + s(transmitida) + " tem NFC-e já transmitida: não pode ser cancelada pelo caixa. Use a troca."},
    };
    for (const auto& [n, frase] : casos) {
        auto r = cx.cancelar(n);
        ASSERT_FALSE(r) << frase;
        EXPECT_EQ(r.error().mensagem(), frase);
    }
    EXPECT_EQ(linhas(cx.pool, "SELECT count(*) FROM venda_cancelamentos"), std::vector<std::string>{"0"});

    // The sale that spent cashback gives it back and takes back what it earned itself.
    ASSERT_TRUE(cx.cancelar(gastou));
    // The 300 spent returns to the first credit, 200 + 300 = 500, and the credit earned by the
    // cancelled sale drops to 0.
    EXPECT_EQ(linhas(cx.pool, "SELECT venda_id || ':' || restante FROM cashback_creditos ORDER BY id"),
              (std::vector<std::string>{s(com_cashback) + ":500", s(gastou) + ":0"}));
}
