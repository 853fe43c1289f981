// The demonstration starts from the migrated empty database made when the
// program was built: the same schema and records as running the migrations,
// without running them at the start.
#include "dados/esquema_demonstracao.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"

using namespace balcora::dados;

namespace {

std::vector<std::string> linhas(Banco& b, const char* consulta) {
    auto c = b.pool->emprestar();
    auto st = (*c)->preparar(consulta);
    std::vector<std::string> r;
    while (st && *st->passo()) {
        std::string linha;
        for (int i = 0; i < sqlite3_column_count(st->bruto()); ++i) linha += (st->nulo(i) ? "∅" : st->texto(i)) + "|";
        r.push_back(std::move(linha));
    }
    return r;
}

}  // namespace

TEST(EsquemaDemonstracao, MesmoBancoQueAsMigracoesSemRodarNenhuma) {
    auto migrado = abrir_demonstracao();
    ASSERT_TRUE(migrado);
    const auto agora = linhas(*migrado, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')").at(0);
    auto da_imagem = abrir_demonstracao(esquema_demonstracao());
    ASSERT_TRUE(da_imagem) << da_imagem.error().depuracao();

    for (const char* consulta :
         {"SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name",
          "SELECT versao, descricao, sucesso, hex(checksum) FROM migracoes_aplicadas ORDER BY versao",
          "SELECT login, perfil FROM usuarios ORDER BY id", "SELECT descricao FROM produtos ORDER BY id",
          "SELECT nome FROM categorias ORDER BY id", "PRAGMA foreign_keys"})
        EXPECT_EQ(linhas(*da_imagem, consulta), linhas(*migrado, consulta)) << consulta;
    // The migrations ran when the program was built, not at this start.
    EXPECT_EQ(linhas(*da_imagem, ("SELECT count(*) FROM migracoes_aplicadas WHERE aplicada_em >= '" +
                                  agora.substr(0, agora.size() - 1) + "'").c_str()),
              std::vector<std::string>{"0|"});
}
