// Categories, the exchange-policy text and the deletion of records typed in
// error, through the dispatcher.
#include <gtest/gtest.h>

#include "app/catalogo/apoio_catalogo.hpp"

using balcora::app::Json;
using balcora::app::Permissao;
using balcora::teste::Catalogo;
using balcora::teste::frase;

// The store starts with twelve factory categories, so the first one created gets id 13. Refused
// names use up no id and leave no audit record.
TEST(CategoriasComandos, CriaNormalizadaListaEAudita) {
    Catalogo cat;
    // Outer spaces go, inner runs become one space and each word gets a capital, accented letters
    // included.
    EXPECT_EQ(cat("categoria_criar", {{"nome", "  óculos de   sol "}}), R"({"id":13,"nome":"Óculos De Sol","de_fabrica":false})");
    // The comparison ignores case even for accented letters, and the message quotes the name as
    // already stored.
    EXPECT_EQ(cat("categoria_criar", {{"nome", "ÓCULOS"}}), frase("Já existe a categoria \"Óculos\"."));
    EXPECT_EQ(cat("categoria_criar", {{"nome", "Moda, praia"}}),
              frase("Use só letras, números, espaço e os sinais - & / no nome da categoria."));
    EXPECT_EQ(cat("categoria_criar", {{"nome", "Acessórios"}}), R"({"id":14,"nome":"Acessórios","de_fabrica":false})");
    auto lista = Json::parse(cat("categorias_listar"));
    ASSERT_EQ(lista.size(), 14u);
    EXPECT_EQ(lista[0].dump(), R"({"id":1,"nome":"Moda masculina","de_fabrica":true})");
    // The shop's own categories come after the factory ones and are ordered by name: id 14 stands
    // before id 13.
    EXPECT_EQ(lista[12]["nome"], "Acessórios");
    EXPECT_EQ(lista[13]["nome"], "Óculos De Sol");
    EXPECT_EQ(cat.auditorias(), (std::vector<std::string>{R"(categoria_criada {"categoria_id":13,"nome":"Óculos De Sol"})",
                                                          R"(categoria_criada {"categoria_id":14,"nome":"Acessórios"})"}));
    // Registering products is enough to list categories but not to create one, so the second list
    // still has 14.
    cat.app.entrar({Permissao::acessar_gerencia, Permissao::cadastrar_produtos});
    EXPECT_EQ(cat("categoria_criar", {{"nome", "Praia"}}), frase("Seu usuário não tem permissão para esta ação."));
    EXPECT_EQ(Json::parse(cat("categorias_listar")).size(), 14u);
}

// The text belongs to the store's configuration: reading it before setup gives an empty string,
// while saving is refused until the store has a name.
TEST(PoliticaTrocaComandos, SemLojaDepoisGuardadaNormalizada) {
    Catalogo cat;
    EXPECT_EQ(cat("politica_troca_obter"), R"("")");
    EXPECT_EQ(cat("politica_troca_salvar", {{"texto", "x"}}), frase("A loja ainda não foi configurada."));
    ASSERT_EQ(cat("configurar_nome_loja", {{"nome", "Loja"}}).substr(0, 8), R"({"nome":)");
    // 106 letters, though 113 bytes in UTF-8 because seven are accented. The audit below records
    // 106, so length is counted in letters.
    const std::string amostra =
        "Trocas em até 30 dias com a etiqueta e este comprovante. Peças em promoção e roupas íntimas não têm troca.";
    EXPECT_EQ(cat("politica_troca_salvar", {{"texto", "  " + amostra + "\r\n"}}), Json(amostra).dump());
    EXPECT_EQ(cat("politica_troca_obter"), Json(amostra).dump());
    EXPECT_EQ(cat("politica_troca_salvar", {{"texto", std::string(301, 'a')}}),
              frase("A política de troca vai até 300 letras."));
    // A text of nothing but white space clears the policy. That is a valid change, so it is
    // audited with 0 letters.
    EXPECT_EQ(cat("politica_troca_salvar", {{"texto", " \t\r\n "}}), R"("")");
    EXPECT_EQ(cat("politica_troca_obter"), R"("")");
    EXPECT_EQ(cat.auditorias(), (std::vector<std::string>{R"(politica_troca_alterada {"letras":106})",
                                                          R"(politica_troca_alterada {"letras":0})"}));
}

// A record can be deleted, already absent or held back by its history. All three are normal
// answers and not errors, and only a real deletion is audited.
TEST(ExclusaoComandos, TresRespostasEAuditoriaSoDaExclusao) {
    Catalogo cat;
    // The initial stock of 2 doesn't count as history: product 1 has it and can still be deleted.
    Json p = {{"descricao", "Camiseta"}, {"categoria_id", 1}, {"preco", 1000}, {"custo", 0},
              {"variacoes", {{{"estoque_inicial", 2}}}}};
    ASSERT_EQ(cat("produto_salvar", {{"produto", p}}), "1");
    ASSERT_EQ(cat("produto_salvar", {{"produto", p}}), "2");
    // Each product has a single variation, so variation 2 belongs to product 2. This entry is the
    // history that later keeps it from being deleted.
    ASSERT_EQ(cat("estoque_lancar", {{"lancamento", {{"tipo", "entrada"}, {"itens", {{{"variacao_id", 2}, {"quantidade", 1}}}}}}}),
              "1");
    // Saving and stocking wrote records of their own; the count lets the check below look only at
    // what the deletions added.
    const std::size_t antes = cat.auditorias().size();
    EXPECT_EQ(cat("cadastro_excluir", {{"qual", "produto"}, {"id", 1}}), R"({"resultado":"excluido"})");
    EXPECT_EQ(cat("cadastro_excluir", {{"qual", "produto"}, {"id", 1}}), R"({"resultado":"nao_encontrado"})");
    EXPECT_EQ(cat("cadastro_excluir", {{"qual", "produto"}, {"id", 2}}),
              R"({"resultado":"tem_historico","historico":["entradas, ajustes ou vendas no estoque"]})");
    EXPECT_EQ(cat("cadastro_excluir", {{"qual", "categoria"}, {"id", 3}}),
              frase("Categoria que veio com o programa não sai. Se não usa, desative."));
    EXPECT_EQ(cat.auditorias(antes), std::vector<std::string>{R"(cadastro_excluido {"cadastro":"produto","id":1})"});
    EXPECT_EQ(cat("cadastro_excluir", {{"qual", "fornecedor"}, {"id", 1}}),
              frase("invalid args `qual` for command `cadastro_excluir`: unknown variant `fornecedor`, expected one of "
                    "`produto`, `categoria`, `cliente`, `vendedor`"));
    // The permission follows the kind.
    cat.app.entrar({Permissao::acessar_gerencia, Permissao::cadastrar_produtos});
    EXPECT_EQ(cat("cadastro_excluir", {{"qual", "vendedor"}, {"id", 1}}), frase("Seu usuário não tem permissão para esta ação."));
    // Same user, other kind: "nao_encontrado" means the request got past the permission check and
    // looked for the record.
    EXPECT_EQ(cat("cadastro_excluir", {{"qual", "produto"}, {"id", 9}}), R"({"resultado":"nao_encontrado"})");
}

// On a station of the local network the catalogue reads of the manager area
// work on the station's own database, except the product list, which would
// show the station's empty tables as the store's catalogue; every write, and
// the photo read (a till permission), is refused.
TEST(CatalogoNaEstacao, LeiturasPassamEscritasNao) {
    Catalogo cat;
    // Saved before the computer becomes a station, because afterwards the same command is refused.
    // An empty object is enough for a variation.
    ASSERT_EQ(cat("produto_salvar", {{"produto", {{"descricao", "Boné"}, {"categoria_id", 3}, {"preco", 1000}, {"custo", 0},
                                                  {"variacoes", {Json::object()}}}}}),
              "1");
    (void)cat.app.estado->estado_rede->com(
        [](balcora::app::EstadoRede& r) { r.papel = static_cast<std::uint8_t>(balcora::app::Papel::caixa); });
    const std::string estacao =
        frase("Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).");
    const std::pair<std::string, Json> leituras[] = {
        {"produto_obter", {{"id", 1}}}, {"categorias_listar", Json::object()},
        {"estoque_historico", Json::object()}, {"politica_troca_obter", Json::object()},
    };
    // Checks only that the station's refusal is absent, not what each read returns.
    for (const auto& [comando, args] : leituras) EXPECT_NE(cat(comando, args), estacao) << comando;
    const std::pair<std::string, Json> escritas[] = {
        {"produtos_listar", {{"busca", ""}}},
        {"produto_salvar", {{"produto", {{"descricao", "X"}, {"categoria_id", 1}, {"preco", 1}, {"custo", 0},
                                         {"variacoes", {Json::object()}}}}}},
        {"categoria_criar", {{"nome", "Praia"}}},
        {"estoque_lancar", {{"lancamento", {{"tipo", "entrada"}, {"itens", Json::array()}}}}},
        {"estoque_inventario", {{"inventario", {{"contagens", Json::array()}}}}},
        {"produto_foto_salvar", {{"id", 1}}},
        {"produto_foto", {{"id", 1}}},
        {"politica_troca_salvar", {{"texto", ""}}},
        {"cadastro_excluir", {{"qual", "produto"}, {"id", 1}}},
    };
    // The owner is still logged in with every permission, so the refusal comes from the computer's
    // role and not from the user's rights.
    for (const auto& [comando, args] : escritas) EXPECT_EQ(cat(comando, args), estacao) << comando;
}
