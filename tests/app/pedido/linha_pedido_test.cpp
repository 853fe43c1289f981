#include "app/pedido/linha_pedido.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <limits>
#include <thread>
#include <vector>

using namespace balcora::app;

TEST(LinhaDePedido, TodaLinhaRuimTemSuaRecusa) {
    struct Caso {
        std::string linha;
        std::string id;  // the echoed id as JSON, empty when none
        std::string erro;
    };
    const Caso casos[] = {
        {"[1]", "", "Pedido inválido: a linha não é um objeto JSON."},
        {R"({"id":7})", "7", "Pedido inválido: falta o texto \"comando\"."},
        {R"({"id":"a","comando":"x","janela":1})", "\"a\"", "Pedido inválido: \"janela\" deve ser um texto."},
        {R"({"comando":"x","comando":"y"})", "", "Pedido inválido: a chave \"comando\" aparece mais de uma vez."},
        {R"({"comando":"x","args":{"v":1e400}})", "",
         "Pedido inválido: number overflow parsing '1e400'"},
        {R"({"comando":"x","args":[-1e309]})", "", "Pedido inválido: number overflow parsing '-1e309'"},
        {std::string(200, '[') + std::string(200, ']'), "", "Pedido inválido: more than 128 nested levels"},
        // A NUL byte is not the end of the text: what came before it is not taken for the line.
        {R"({"id":1,"comando":"info_app"})" + std::string(1, '\0') + "{", "1",
         "Pedido inválido: byte nulo na posição 29"},
        {R"({"id":2,"comando":"info)" + std::string(1, '\0') + R"(_app"})", "2",
         "Pedido inválido: byte nulo na posição 23"},
    };
    for (const auto& c : casos) {
        auto r = ler_linha_de_pedido(c.linha);
        ASSERT_FALSE(r.pedido) << c.linha;
        EXPECT_EQ(r.pedido.error(), c.erro);
        EXPECT_EQ(r.id ? r.id->dump() : "", c.id);
    }
    auto ok = ler_linha_de_pedido(R"({"id":1,"janela":"main","comando":"info_app","args":{"a":1,"a":2}})");
    ASSERT_TRUE(ok.pedido);
    EXPECT_EQ(ok.pedido->comando, "info_app");
    EXPECT_EQ(ok.pedido->repetidas.at("a"), "a");
}

// The reader builds what the JSON library's own reader builds (a repeated key
// keeps its first place and its last value, at any depth and after a container)
// and refuses with the library's sentence, while noting every repetition.
TEST(LerJson, ValorERecusaComoOLeitorDaBiblioteca) {
    const std::string textos[] = {
        R"({"id":7,"comando":"caixa_ler","args":{"codigo":"7891000100110"}})",
        R"({"a":{"b":[1,{"c":1}]},"z":2,"a":5,"z":{"y":[]}})",
        R"([{"x":1,"x":[2,{"x":3,"x":4}]},[],{},"é\u00e9\n",-0,1.0,1e2,18446744073709551615,-9223372036854775808,true,null])",
        R"({"":1,"a~b/c":{"d":1,"d":2,"d":3},"":{"e":[{"f":0,"f":1}]}})",
        "  {\"a\" : [ 1 , 2 ] }  ",
        R"({"a":1,})", R"({"a":1}x)", R"({"a":"\ud800"})", "{\"a\":\"\xff\"}", R"({"a":1e400})", "", "[",
    };
    for (const auto& t : textos) {
        auto lido = ler_json(t);
        auto biblioteca = Json::parse(t, nullptr, false);
        ASSERT_EQ(lido.has_value(), !biblioteca.is_discarded()) << t;
        if (lido) {
            EXPECT_EQ(lido->valor.dump(), biblioteca.dump()) << t;
            continue;
        }
        try {
            [[maybe_unused]] const Json valor = Json::parse(t);
        } catch (const Json::exception& e) {
            EXPECT_TRUE(std::string(e.what()).ends_with("] " + lido.error())) << e.what();
        }
    }
    auto lido = ler_json(textos[3]);
    EXPECT_EQ(lido->repeticoes, (std::vector<std::vector<std::string>>{{"a~b/c", "d"}, {"a~b/c", "d"}, {""},
                                                                        {"", "e", "f"}}));
    EXPECT_EQ(lido->onde, (registro::Repeticoes{{"", ""}, {"/a~0b~1c", "d"}, {"//e/0", "f"}}));
}

namespace {

// Same value, same number types (the library keeps unsigned and signed apart), same key order.
bool mesma_forma(const Json& a, const Json& b) {
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        auto i = a.begin();
        for (auto j = b.begin(); j != b.end(); ++i, ++j)
            if (i.key() != j.key() || !mesma_forma(*i, *j)) return false;
        return true;
    }
    if (a.is_array()) {
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!mesma_forma(a[k], b[k])) return false;
        return true;
    }
    return a == b;
}

// Request-like lines from plain pieces and from the ones plain reading must
// leave to the library: escapes, fractions, exponents, minus zero, leading
// zeros, numbers at and past 64 bits, accents, control bytes, ill-formed
// UTF-8, repeated keys, odd spacing, lines cut short or with something after.
// With `membros_variados`, the request's own members come in any order, some
// missing, one now and then repeated or of the wrong type, beside one of no
// request's.
std::string linha_gerada(std::mt19937& g, bool membros_variados = false) {
    auto um = [&](std::initializer_list<std::string_view> l) { return std::string(l.begin()[g() % l.size()]); };
    const auto espaco = [&] { return g() % 4 ? std::string() : um({" ", "\t", "\r\n ", "  "}); };
    std::function<std::string(int)> valor = [&](int fundo) -> std::string {
        switch (g() % (fundo > 3 ? 3 : 5)) {
            case 0:
                return um({"0", "7", "-12", "123456789012345678", "1234567890123456789", "18446744073709551615",
                           "18446744073709551616", "-9223372036854775809", "-0", "01", "1.5", "1e2", "-", "2E-3"});
            case 1:
                return um({"\"7891000100110\"", "\"\"", "\" C0150000 \"", "\"a\\\"b\"", "\"\\u00e9\"", "\"Único\"",
                           "\"tab\tdentro\"", "\"\xff\"", "\"\x7f\"", "\"/\"", "\"sem fim"});
            case 2:
                return um({"true", "false", "null", "nul", "True"});
            case 3: {
                std::string s = "[" + espaco();
                for (int n = static_cast<int>(g() % 3), k = 0; k < n; ++k) s += (k ? "," : "") + valor(fundo + 1) + espaco();
                return s + "]";
            }
            default: {
                std::string s = "{" + espaco();
                for (int n = static_cast<int>(g() % 4), k = 0; k < n; ++k)
                    s += (k ? "," : "") + espaco() + um({"\"a\"", "\"b\"", "\"codigo\"", "\"\"", "\"c\\u0064\"", "\"é\""}) +
                         espaco() + ":" + valor(fundo + 1);
                return s + "}";
            }
        }
    };
    std::string s;
    if (!membros_variados) {
        s = espaco() + R"({"id":)" + valor(3) + R"(,"comando":"caixa_ler","args":)" + valor(0) + "}" + espaco();
    } else {
        std::vector<std::string> membros;
        if (g() % 4) membros.push_back(R"("id":)" + valor(3));
        if (g() % 10) membros.push_back(R"("comando":)" + um({"\"caixa_ler\"", "\"info_app\"", "7", "null", "\"c\\u0061ixa_ler\"", "\"\""}));
        if (g() % 3 == 0) membros.push_back(R"("janela":)" + um({"\"main\"", "\"vendas\"", "1", "\"m\\u0061in\"", "\"\""}));
        if (g() % 4) membros.push_back(R"("args":)" + valor(0));
        if (g() % 8 == 0) membros.push_back(um({R"("extra":1)", R"("Id":2)", R"("i\u0064":3)"}));
        if (!membros.empty() && g() % 8 == 0) membros.push_back(membros[g() % membros.size()]);
        std::shuffle(membros.begin(), membros.end(), g);
        s = espaco() + "{";
        for (std::size_t k = 0; k < membros.size(); ++k) s += (k ? "," : "") + espaco() + membros[k] + espaco();
        s += "}" + espaco();
    }
    if (g() % 10 == 0) s.resize(g() % (s.size() + 1));
    if (g() % 20 == 0) s += um({"x", ",", "}", " 1"});
    return s;
}

}  // namespace

// Generated lines give the library's own value, types included, or its refusal.
TEST(LerJson, LinhasGeradasComoABiblioteca) {
    std::mt19937 g(46);
    int lidas = 0;
    for (int n = 0; n < 20000; ++n) {
        const std::string t = linha_gerada(g);
        auto lido = ler_json(t);
        auto biblioteca = Json::parse(t, nullptr, false);
        ASSERT_EQ(lido.has_value(), !biblioteca.is_discarded()) << t;
        if (!lido) continue;
        ++lidas;
        ASSERT_TRUE(mesma_forma(lido->valor, biblioteca)) << t << "\n" << lido->valor.dump();
    }
    EXPECT_GT(lidas, 5000);
}

// Lines read the short way give what reading the whole line's value gives:
// the same request, refusal and echoed id.
TEST(LinhaDePedido, LinhasGeradasComoLidasPorInteiro) {
    std::mt19937 g(47);
    int pedidos = 0;
    for (int n = 0; n < 20000; ++n) {
        const std::string t = linha_gerada(g, true);
        const auto a = ler_linha_de_pedido(t);
        const auto b = ler_linha_de_pedido_por_inteiro(t);
        ASSERT_EQ(a.id ? a.id->dump() : "-", b.id ? b.id->dump() : "-") << t;
        ASSERT_EQ(a.pedido.has_value(), b.pedido.has_value()) << t;
        if (!a.pedido) {
            ASSERT_EQ(a.pedido.error(), b.pedido.error()) << t;
            continue;
        }
        ++pedidos;
        ASSERT_EQ(a.pedido->comando, b.pedido->comando) << t;
        ASSERT_EQ(a.pedido->janela, b.pedido->janela) << t;
        ASSERT_TRUE(mesma_forma(a.pedido->args, b.pedido->args)) << t;
        ASSERT_EQ(a.pedido->repetidas, b.pedido->repetidas) << t;
        ASSERT_EQ(a.pedido->repeticoes, b.pedido->repeticoes) << t;
    }
    EXPECT_GT(pedidos, 3000);
}

// Objects of thousands of keys, plain or escaped, with and without a key
// given twice far from its first place: both readings give the library's
// value and key order, and the repetition is noted where the key was.
TEST(LinhaDePedido, ObjetoDeMuitasChaves) {
    for (const bool escapadas : {false, true})
        for (const int repetida : {-1, 2500}) {
            std::string args = "{";
            for (int k = 0; k < 3000; ++k)
                args += (k ? ",\"" : "\"") + std::string(escapadas ? "\\u006b" : "k") + std::to_string(k) + "\":" +
                        std::to_string(k);
            if (repetida >= 0) args += ",\"k" + std::to_string(repetida) + "\":\"de novo\"";
            args += "}";
            const std::string linha = R"({"id":1,"comando":"info_app","args":)" + args + "}";
            SCOPED_TRACE(std::to_string(escapadas) + " " + std::to_string(repetida));
            const auto biblioteca = Json::parse(args);
            for (const auto& lida : {ler_linha_de_pedido(linha), ler_linha_de_pedido_por_inteiro(linha)}) {
                ASSERT_TRUE(lida.pedido) << lida.pedido.error();
                EXPECT_TRUE(mesma_forma(lida.pedido->args, biblioteca));
                EXPECT_EQ(lida.pedido->repetidas.size(), repetida >= 0 ? 1U : 0U);
                if (repetida >= 0) {
                    EXPECT_EQ(lida.pedido->repetidas.at("k2500"), "k2500");
                }
            }
        }
}

// A line the reader refuses still names its request when its top-level `id` reads.
TEST(LinhaDePedido, RecusaDeLinhaIlegivelLevaOIdQueSePodeLer) {
    const std::string fundo = std::string(200, '[') + std::string(200, ']');
    struct Caso {
        std::string linha;
        std::string id;  // as JSON, empty when none can be known
    };
    const Caso casos[] = {
        {R"({"id":1,"comando":"x","args":{"v":1e400}})", "1"},
        {R"({"comando":"x","args":{"v":1e400},"id":"depois"})", R"("depois")"},
        {"{\"id\":2,\"comando\":\"x\",\"args\":{\"s\":\"\xff\xfe\"}}", "2"},
        {R"({"id":3,"comando":"x","args":{"s":"\ud800"}})", "3"},
        {R"({"id":4,"comando":"x","args":)" + fundo + "}", "4"},
        {R"({"id":[5,{"a":"}"}],"comando":"x","args":)" + fundo + "}", R"([5,{"a":"}"}])"},
        {R"({"\u0069d":6,"comando":"x","args":{"v":1e400}})", "6"},
        {R"({"id":7,"comando":"x","args":{"v":)", "7"},   // cut short
        {R"({"id":1e400,"comando":"x"})", ""},             // the id itself does not read
        {R"({"args":{"id":8,"v":1e400},"comando":"x"})", ""},  // not a top-level member
        {R"({"comando":"x" "id":9,"v":1e400})", ""},        // the shape is lost before it
        {R"([{"id":10},1e400])", ""},
    };
    for (const auto& c : casos) {
        auto r = ler_linha_de_pedido(c.linha);
        ASSERT_FALSE(r.pedido) << c.linha;
        EXPECT_TRUE(r.pedido.error().starts_with("Pedido inválido: ")) << r.pedido.error();
        EXPECT_EQ(r.id ? r.id->dump() : "", c.id) << c.linha;
    }
}

TEST(LeitorDeLinhas, LinhaLongaEhPuladaSemSerGuardada) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    // Longer than a read block, so the limit is met before its line feed.
    const std::string enorme(200000, 'x');
    std::thread escritor([&] {
        const std::string texto = "abc\n123456789\n\n" + enorme + "\nfim";
        for (std::size_t feito = 0; feito < texto.size();) {
            auto n = ::write(tubo[1], texto.data() + feito, texto.size() - feito);
            if (n <= 0) break;
            feito += static_cast<std::size_t>(n);
        }
        ::close(tubo[1]);
    });
    LeitorDeLinhas leitor(tubo[0], 8);
    std::vector<std::string> lidas, comecos;
    while (auto l = leitor.proxima()) {
        lidas.emplace_back(l->longa ? "<longa>" : l->texto);
        if (l->longa) comecos.emplace_back(l->texto);
    }
    escritor.join();
    ::close(tubo[0]);
    EXPECT_EQ(lidas, (std::vector<std::string>{"abc", "<longa>", "", "<longa>", "fim"}));
    // Of a long line only its beginning is kept, never a byte of the next line.
    EXPECT_EQ(comecos, (std::vector<std::string>{"123456789", enorme.substr(0, LeitorDeLinhas::COMECO_GUARDADO)}));
}

// Stopped while its input stays open: the whole lines read are given, the
// line not ended is dropped, and nothing waits for more input.
TEST(LeitorDeLinhas, ParadoTerminaSemEsperarAEntrada) {
    int entrada[2], parar[2];
    ASSERT_EQ(::pipe(entrada), 0);
    ASSERT_EQ(::pipe(parar), 0);
    const std::string texto = "abc\ndef\nmeia";
    ASSERT_EQ(::write(entrada[1], texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
    LeitorDeLinhas leitor(entrada[0], LIMITE_LINHA_PEDIDO, {}, parar[0]);
    std::vector<std::string> lidas;
    lidas.emplace_back(leitor.proxima()->texto);
    ASSERT_EQ(::write(parar[1], "x", 1), 1);
    while (auto l = leitor.proxima()) lidas.emplace_back(l->texto);
    EXPECT_EQ(lidas, (std::vector<std::string>{"abc", "def"}));
    for (int fd : {entrada[0], entrada[1], parar[0], parar[1]}) ::close(fd);
}

// The answer line carries the result's text as it is, the request's id and
// the failure's sentence as the library writes them compactly.
TEST(LinhaDeResposta, IdResultadoEFrase) {
    const std::string ok = R"({"descricao":"Relógio"})";
    EXPECT_EQ(linha_de_resposta(Json(7), ok), "{\"id\":7,\"ok\":" + ok + "}\n");
    EXPECT_EQ(linha_de_resposta(std::nullopt, RespostaTexto("null")), "{\"ok\":null}\n");
    EXPECT_EQ(linha_de_resposta(Json::parse(R"({"a":["é\n",1.5]})"), RespostaTexto("1")),
              "{\"id\":{\"a\":[\"é\\n\",1.5]},\"ok\":1}\n");
    EXPECT_EQ(linha_de_resposta(Json("a"), std::unexpected(std::string("Sessão \"expirou\".\xff"))),
              "{\"id\":\"a\",\"erro\":\"Sessão \\\"expirou\\\".\xef\xbf\xbd\"}\n");
}
