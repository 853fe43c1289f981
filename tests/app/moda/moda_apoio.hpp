#pragma once
// The demonstration store for the fashion commands' tests: its staff have
// real passwords, its till is open, and days are read from the database so
// the tests follow the computer's local date without waiting on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ambiente_teste.hpp"

namespace balcora::teste {

struct LojaModa : AppTeste {
    explicit LojaModa(app::Perfil perfil = app::Perfil::dono,
                      std::vector<app::Permissao> permissoes = {app::Permissao::vender,
                                                                app::Permissao::cadastrar_produtos,
                                                                app::Permissao::configurar_loja,
                                                                app::Permissao::acessar_gerencia})
        : AppTeste(true) {
        entrar(permissoes, perfil, "bruno");
    }

    // The first column of the first row, as text ("" for none or NULL).
    std::string valor(const std::string& sql) {
        auto c = estado->banco.pool->emprestar();
        auto st = (*c)->preparar(sql);
        EXPECT_TRUE(st) << sql;
        if (!st || !*st->passo() || st->nulo(0)) return "";
        return st->texto(0);
    }
    std::vector<std::string> linhas(const std::string& sql) {
        std::vector<std::string> r;
        auto c = estado->banco.pool->emprestar();
        auto st = (*c)->preparar(sql);
        EXPECT_TRUE(st) << sql;
        while (st && *st->passo()) r.push_back(st->nulo(0) ? "" : st->texto(0));
        return r;
    }
    void executar(const std::string& sql) {
        auto c = estado->banco.pool->emprestar();
        auto r = (*c)->executar_script(sql);
        ASSERT_TRUE(r) << sql << ": " << (r ? "" : r.error().depuracao());
    }
    // The computer's local day plus `dias`, "YYYY-MM-DD".
    std::string dia(int dias = 0) {
        return valor("SELECT date('now', 'localtime', '" + std::to_string(dias) + " days')");
    }

    app::Json item(const std::string& codigo) {
        auto r = chamar("caixa_ler", {{"codigo", codigo}});
        EXPECT_TRUE(r) << codigo;
        return r ? *r : app::Json{};
    }
    std::int64_t variacao(const std::string& codigo) { return item(codigo).at("variacao_id"); }

    void abrir_caixa() {
        auto t = chamar("caixa_abrir", {{"fundo", 10000}});
        ASSERT_TRUE(t) << t.error();
    }
    // `pagamentos` as JSON text, e.g. [["dinheiro",100]].
    app::Resposta vender(const std::string& chave, app::Json itens, const std::string& pagamentos,
                         app::Json extra = app::Json::object(), app::Json autorizacao = nullptr) {
        app::Json pedido{{"chave", "moda-" + chave},
                         {"itens", std::move(itens)},
                         {"pagamentos", app::Json::parse(pagamentos)}};
        for (auto& [k, v] : extra.items()) pedido[k] = v;
        return chamar("caixa_vender", {{"pedido", pedido}, {"autorizacao", autorizacao}});
    }
};

inline std::string frase(const app::Resposta& r) {
    return r ? "aceita: " + r->dump() : r.error();
}

}  // namespace balcora::teste
