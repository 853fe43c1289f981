#pragma once
// The catalogue's command tests: an application with the owner logged in and
// helpers to read what the commands left in the database.
#include <string>
#include <vector>

#include "app/ambiente_teste.hpp"

namespace balcora::teste {

struct Catalogo {
    AppTeste app;

    Catalogo() { app.entrar(todas_as_permissoes()); }

    static std::vector<app::Permissao> todas_as_permissoes() {
        std::vector<app::Permissao> p;
        for (std::size_t i = 0; i < dominio::total_permissoes; ++i) p.push_back(static_cast<app::Permissao>(i));
        return p;
    }
    // The answer as the window reads it.
    std::string operator()(const std::string& comando, app::Json args = app::Json::object()) {
        return app.texto(comando, std::move(args));
    }
    // The first column of every row, as text ("NULL" for null).
    std::vector<std::string> linhas(const std::string& sql) {
        auto c = app.estado->banco.pool->emprestar();
        auto st = (*c)->preparar(sql);
        std::vector<std::string> r;
        while (st && st->passo().value_or(false)) r.push_back(st->nulo(0) ? "NULL" : st->texto(0));
        return r;
    }
    // "acao detalhe" of every audit record after the first `desde`.
    std::vector<std::string> auditorias(std::size_t desde = 0) {
        auto todas = linhas("SELECT acao || ' ' || detalhe FROM auditoria ORDER BY id");
        return {todas.begin() + static_cast<std::ptrdiff_t>(std::min(desde, todas.size())), todas.end()};
    }
    void sql(const std::string& s) {
        auto c = app.estado->banco.pool->emprestar();
        auto r = (*c)->executar_script(s);
        EXPECT_TRUE(r) << s;
    }
};

inline std::string frase(const std::string& s) { return app::Json(s).dump(); }

}  // namespace balcora::teste
