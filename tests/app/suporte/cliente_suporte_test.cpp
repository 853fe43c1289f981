// What the support client makes of the cloud's texts: the peer connection's
// servers, the realtime address and channel, and the history.
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"
#include "app/estado.hpp"
#include "app/suporte/cliente_suporte.hpp"

using namespace balcora::app;
using Json = balcora::dominio::registro::Json;

namespace {

// A JSON null becomes an empty optional, which lets a case hand servidores_ice an entry that is
// absent.
std::vector<std::optional<Json>> lista(const Json& j) {
    std::vector<std::optional<Json>> r;
    for (const auto& e : j) r.push_back(e.is_null() ? std::nullopt : std::optional<Json>(e));
    return r;
}

TEST(ServidoresIce, SoOsUtilizaveis) {
    Json turn12 = Json::array();
    for (int i = 0; i < 12; ++i) turn12.push_back("turn:t" + std::to_string(i) + ".exemplo.net");
    const std::string longo(600, 'k');
    struct Caso {
        std::string nome;
        Json entrada;
        Json esperado;
    };
    // Each part is judged alone: a bad address leaves the list, and a credential of 600 bytes is
    // dropped while its server stays. A server goes entirely once no address is left. A single
    // text in urls comes out as a list of one. Twelve addresses are cut to the first eight. The
    // prefix must be in lower case, and "stun:" plus 196 letters makes 201 bytes, which is too
    // long.
    const std::vector<Caso> casos{
        {"texto único com credenciais", Json::array({{{"urls", "stun:a.net"}, {"credential", "c"}, {"username", "u"}}}),
         Json::array({{{"urls", {"stun:a.net"}}, {"username", "u"}, {"credential", "c"}}})},
        {"só https", Json::array({{{"urls", "https://a.net"}}}), Json::array()},
        {"doze turn", Json::array({{{"urls", turn12}}}), Json::array({{{"urls", Json(turn12.begin(), turn12.begin() + 8)}}})},
        {"credencial de 600 bytes", Json::array({{{"urls", {"turns:a.net"}}, {"credential", longo}}}),
         Json::array({{{"urls", {"turns:a.net"}}}})},
        {"prefixo maiúsculo, espaço, não texto", Json::array({{{"urls", {"STUN:a.net", "stun:a b", 5, "stuns:b.net"}}}}),
         Json::array({{{"urls", {"stuns:b.net"}}}})},
        {"entradas sem urls ou não objeto", Json::array({nullptr, 3, {{"x", 1}}, {{"urls", 7}}}), Json::array()},
        {"endereço de 201 bytes", Json::array({{{"urls", "stun:" + std::string(196, 'a')}}}), Json::array()},
    };
    for (const auto& c : casos) EXPECT_EQ(servidores_ice(lista(c.entrada)), c.esperado) << c.nome;

    // The servers have a cap of their own, apart from the one on addresses: ten usable ones give
    // eight.
    Json dez = Json::array();
    for (int i = 0; i < 10; ++i) dez.push_back({{"urls", "stun:s" + std::to_string(i)}});
    EXPECT_EQ(servidores_ice(lista(dez)).size(), 8u);
}

TEST(AvisoDoSuporte, EnderecoECanal) {
    balcora::teste::AppTeste app;
    const std::string disp = "7d1e8a3c-5b2f-4e6a-9c0d-1f2e3a4b5c6d";
    struct Caso {
        std::string base, chave, canal;
        Json esperado;
    };
    // The scheme follows the base, https to wss and http to ws, and slashes at the end of the base
    // are dropped before the path is added.
    const std::string url = "wss://nuvem.exemplo.net/realtime/v1/websocket?apikey=abc.D_e-1&vsn=1.0.0";
    // A bad channel and a bad address end differently. A channel that is empty, has a space, lacks
    // the suporte: prefix or runs to 81 bytes (8 of prefix and 73 letters) is replaced by one made
    // from the device's id. A base with a path, no host or another scheme gives null, and so does
    // a key that is empty or has a plus sign, because no usable address can be built.
    const std::vector<Caso> casos{
        {"https://nuvem.exemplo.net/", "abc.D_e-1", "suporte:loja-1", {{"url", url}, {"canal", "suporte:loja-1"}}},
        {"https://nuvem.exemplo.net", "abc.D_e-1", "suporte:com espaço", {{"url", url}, {"canal", "suporte:" + disp}}},
        {"https://nuvem.exemplo.net", "abc.D_e-1", "outro:abc", {{"url", url}, {"canal", "suporte:" + disp}}},
        {"https://nuvem.exemplo.net", "abc.D_e-1", "suporte:" + std::string(73, 'a'), {{"url", url}, {"canal", "suporte:" + disp}}},
        {"https://nuvem.exemplo.net", "abc.D_e-1", "", {{"url", url}, {"canal", "suporte:" + disp}}},
        {"http://127.0.0.1:5000//", "k", "suporte:x",
         {{"url", "ws://127.0.0.1:5000/realtime/v1/websocket?apikey=k&vsn=1.0.0"}, {"canal", "suporte:x"}}},
        {"https://nuvem.exemplo.net/api", "abc", "suporte:x", nullptr},
        {"https://nuvem.exemplo.net", "", "suporte:x", nullptr},
        {"https://nuvem.exemplo.net", "a+b", "suporte:x", nullptr},
        {"ftp://nuvem.exemplo.net", "abc", "suporte:x", nullptr},
        {"https://", "abc", "suporte:x", nullptr},
    };
    for (const auto& c : casos) {
        // A new account for each case keeps one case's base and key from reaching the next; forma
        // is set to pronta so that the config counts.
        auto conta = std::make_shared<EstadoConta>();
        conta->forma = EstadoConta::Forma::pronta;
        conta->config.base = c.base;
        conta->config.apikey = c.chave;
        app.estado->estado_conta = conta;
        EXPECT_EQ(aviso_do_suporte(*app.estado, c.canal, disp), c.esperado) << c.base << " " << c.canal;
    }
    app.estado->estado_conta = std::make_shared<EstadoConta>();  // no context: no address
    EXPECT_TRUE(aviso_do_suporte(*app.estado, "suporte:x", disp).is_null());
}

TEST(Historico, ListaOuItensLimpos) {
    Json itens = Json::array();
    // Seventy items go past the cap of fifty, and these carry just an id and a status, so every
    // other field may be missing.
    for (int i = 0; i < 70; ++i) itens.push_back({{"id", "id-" + std::to_string(i)}, {"status", "encerrado"}});
    // The first item shows the cleaning: a name of only blanks and a control character becomes
    // "Atendente", encerradoPor is cut short of its 30 letters, and the unknown field is dropped.
    itens[0] = {{"id", "a"}, {"status", "cancelado"}, {"atendente", " \a\t "}, {"encerradoPor", std::string(30, 'p')},
                {"pedidoEm", "2025-03-14T09:00:00Z"}, {"controle", true}, {"extra", 1}};
    const auto lista = ler_historico(itens).value();
    // The same items inside an object under "itens" are read as the bare list is.
    EXPECT_EQ(ler_historico(Json{{"itens", itens}}).value().size(), 50u);
    ASSERT_EQ(lista.size(), 50u);
    // The text is compared whole, which also fixes the order of the fields: a missing computer is
    // written as "" and missing times as null.
    EXPECT_EQ(balcora::dominio::registro::escrever(lista[0]).dump(),
              R"({"id":"a","status":"cancelado","atendente":"Atendente","computador":"","pedidoEm":"2025-03-14T09:00:00Z",)"
              R"("iniciadoEm":null,"encerradoEm":null,"encerradoPor":"pppppppppppppppppppp","controle":true})");
    // The cap keeps the front of the list in its order, so the last one kept is the fiftieth sent.
    EXPECT_EQ(lista[49].id, "id-49");
    const std::string inesperada = "Resposta inesperada da Pellmar. Tente de novo.";
    // Unlike the cosmetic fields, id and status are required: one item without an id, or with an
    // unknown status, refuses the whole answer, just as a wrong outer shape does.
    for (const Json& ruim : {Json{{"lista", Json::array()}}, Json("texto"), Json::array({{{"status", "encerrado"}}}),
                             Json::array({{{"id", "a"}, {"status", "em_pausa"}}})})
        EXPECT_EQ(ler_historico(ruim).error(), inesperada) << ruim.dump();
}

}  // namespace
