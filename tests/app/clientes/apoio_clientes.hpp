#pragma once
// A store with an open till on CAIXA-1, one customer and a few products, for
// the customer, store-credit and exchange commands.
#include <gtest/gtest.h>

#include <string>

#include "app/ambiente_teste.hpp"
#include "dados/caixa/caixa_apoio.hpp"
#include "dados/caixa/registro_venda.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/linhas_apoio.hpp"
#include "dominio/venda.hpp"

namespace balcora::teste {

struct LojaClientes {
    AppTeste app;
    dados::Pool& pool = *app.estado->banco.pool;

    LojaClientes() {
        em_transacao(pool, [](const dados::Conexao& c) { return dados::caixa::abrir_turno(c, "CAIXA-1", "ana", 0); });
        executar(pool, R"(
            INSERT INTO vendedores (id, codigo, nome, comissao, ativo) VALUES (1, 1, 'Carlos', 500, 1);
            INSERT INTO clientes (id, nome, cpf, limite, ativo) VALUES (1, 'Rita', '52998224725', 100000, 1);)");
        app.entrar({app::Permissao::vender, app::Permissao::gerenciar_crediario, app::Permissao::autorizar_troca});
    }

    // A sale registered by the till's own transaction; fails the test when refused.
    dominio::VendaCompleta vender(dominio::PedidoVenda p) {
        auto normal = dominio::validar_venda(std::move(p));
        EXPECT_TRUE(normal) << (normal ? "" : dominio::mensagem(normal.error()));
        auto v = dados::caixa::registrar_venda(pool, {"CAIXA-1", "ana", dominio::Perfil::dono}, *normal);
        EXPECT_TRUE(v) << (v ? "" : v.error().depuracao());
        return v ? *v : dominio::VendaCompleta{};
    }

    // A credit sale of `valor` for customer 1 in `n` instalments.
    dominio::VendaCompleta vender_no_crediario(std::int64_t variacao, dominio::Dinheiro valor, int n,
                                               const std::string& chave) {
        dominio::PedidoVenda p{.chave = chave,
                               .itens = {{variacao, 1}},
                               .pagamentos = {{dominio::FormaPagamento::crediario, valor}}};
        p.cliente_id = 1;
        p.parcelas = static_cast<std::uint8_t>(n);
        return vender(std::move(p));
    }

    std::string um(const std::string& sql) {
        auto l = linhas(pool, sql);
        return l.empty() ? "" : l[0];
    }
    std::int64_t inteiro(const std::string& sql) { return std::stoll(um(sql)); }
};

}  // namespace balcora::teste
