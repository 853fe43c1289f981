#pragma once
// A store kept in a file in its own data folder, a vault of its own (another
// "computer" is another vault), a clock the test sets, and a dump of every
// table to compare two databases row by row.
#include <boost/asio/io_context.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "app/ambiente_teste.hpp"
#include "app/backup/backup_app.hpp"
#include "app/estado.hpp"
#include "dados/banco.hpp"
#include "dados/usuarios_apoio.hpp"

namespace balcora::teste {

struct LojaEmArquivo {
    PastaTemporaria pasta;
    boost::asio::io_context io;
    std::shared_ptr<RelogioManual> relogio = std::make_shared<RelogioManual>();
    std::shared_ptr<app::Estado> estado = std::make_shared<app::Estado>(io.get_executor());
    app::MeiosBackup meios;

    // `modelo`: a migrated database file to start from (migrating costs more than copying).
    explicit LojaEmArquivo(std::string maquina = "maquina-a", const std::filesystem::path& modelo = {}) {
        if (!modelo.empty()) std::filesystem::copy_file(modelo, pasta / "loja.db");
        estado->banco = *dados::abrir_banco((pasta / "loja.db").string());
        estado->pasta_dados = pasta.caminho();
        estado->computador = "CAIXA-1";
        estado->relogio = relogio;
        relogio->agora = std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours(9);
        meios.cofre = std::make_shared<cofre::CofreLocal>(pasta / "cofre", std::move(maquina), "1000");
        meios.relogio = relogio;
    }
    dados::Pool& pool() { return *estado->banco.pool; }
    void sql(const std::string& texto) { teste::sql(estado->banco, texto); }
    std::string texto(const std::string& consulta) {
        auto c = pool().emprestar();
        auto st = (*c)->preparar(consulta);
        return st && *st->passo() && !st->nulo(0) ? st->texto(0) : std::string{};
    }
};

// Every table's rows as text, in rowid order (key order for tables without rowid).
inline std::map<std::string, std::vector<std::string>> despejo(const std::filesystem::path& arquivo,
                                                               const std::set<std::string>& fora = {}) {
    std::map<std::string, std::vector<std::string>> r;
    auto c = dados::Conexao::abrir(arquivo.string(), SQLITE_OPEN_READONLY);
    if (!c) return r;
    std::vector<std::string> tabelas;
    auto st = c->preparar(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY 1");
    while (*st->passo()) tabelas.push_back(st->texto(0));
    for (const auto& t : tabelas) {
        auto linhas = c->preparar("SELECT * FROM \"" + t + "\" ORDER BY 1");
        auto& destino = r[t];
        while (*linhas->passo()) {
            std::string linha;
            const int n = sqlite3_column_count(linhas->bruto());
            for (int i = 0; i < n; ++i) {
                const std::string coluna = sqlite3_column_name(linhas->bruto(), i);
                if (fora.contains(t + "." + coluna)) continue;
                linha += coluna + "=" + (linhas->nulo(i) ? "NULL" : linhas->texto(i)) + "|";
            }
            destino.push_back(std::move(linha));
        }
    }
    return r;
}

}  // namespace balcora::teste
