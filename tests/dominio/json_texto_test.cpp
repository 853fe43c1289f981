#include "dominio/json_texto.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "dominio/registro.hpp"
#include "registro_formas.hpp"

namespace balcora::dominio {

namespace {

using Json = nlohmann::ordered_json;

std::string da_biblioteca(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string escrito(const Json& v) {
    std::string s;
    json_texto::valor(s, v);
    return s;
}

}  // namespace

// Each value exactly as the library writes it compactly with ill-formed UTF-8
// replaced: text plain, escaped, accented or broken, in values and in keys,
// integers at their ends, floats, nesting, none.
TEST(JsonTexto, ComoABibliotecaEscreveCadaValor) {
    const Json valores[] = {
        nullptr, true, false, 0, -1, std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(), 1.0, -0.0, 1e300, 0.1, std::nan(""),
        "7891000100110", "", "aspas \" e \\ barra / fim", "linha\nnova\ttab\x01\x1f\x7f", "Relógio Único",
        "quebrado \xff\xfe fim", Json::array(), Json::object(),
        Json::parse(R"({"variacao_id":19,"descricao":"Relógio","promocoes":[{"nome":"A","regra":{"percentual":1500}}],"atacado":null,"x":[1,2.5,[]]})"),
        Json{{"chave \"", 1}, {"é", 2}, {"\x80", 3}, {"", 4}},
    };
    for (const auto& v : valores) EXPECT_EQ(escrito(v), da_biblioteca(v));
    // Texts of bytes around every edge of UTF-8 (lead bytes, continuation
    // bytes, overlong forms, surrogates, past U+10FFFF, cut sequences).
    const unsigned char bytes[] = {'a', ' ', '"', '\\', 0x01, 0x1f, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0,
                                   0xc1, 0xc2, 0xc3, 0xdf, 0xe0, 0xe2, 0xed, 0xee, 0xef, 0xf0, 0xf3, 0xf4, 0xf5, 0xff};
    std::mt19937 g(7);
    for (int n = 0; n < 20000; ++n) {
        std::string t;
        for (int k = static_cast<int>(g() % 7); k > 0; --k) t += static_cast<char>(bytes[g() % sizeof bytes]);
        const Json v = t;
        ASSERT_EQ(escrito(v), da_biblioteca(v));
        std::string s;
        json_texto::texto(s, t);
        ASSERT_EQ(s, da_biblioteca(v));
    }
}

namespace registro_teste {

struct Numeros {
    double d = 0;
    std::int8_t i8 = 0;
    char c = 0;
    bool b = false;
    Json livre;
};
inline auto descrever(registro::De<Numeros>) {
    using namespace registro;
    return livre("Numeros", campo("d", &Numeros::d), campo("i8", &Numeros::i8), campo("c", &Numeros::c),
                 campo("b", &Numeros::b), campo("livre", &Numeros::livre));
}

// Two fields under one key: the value keeps the first one's place and the last one's value.
struct Gemeos {
    std::int64_t a = 0;
    std::string b;
    std::int64_t a2 = 0;
};
inline auto descrever(registro::De<Gemeos>) {
    using namespace registro;
    return livre("Gemeos", campo("a", &Gemeos::a), campo("b", &Gemeos::b), campo("a", &Gemeos::a2));
}

// A shape of its own, written as a text.
struct Cor {
    int r = 0;
};
inline registro::Lido<Cor> ler_cor(const Json&) { return Cor{}; }
inline Json escrever_cor(const Cor& c) { return "#" + std::to_string(c.r); }
inline registro::Proprio<Cor> descrever(registro::De<Cor>) { return {ler_cor, escrever_cor}; }
struct Pintura {
    Cor cor;
    std::vector<std::optional<Cor>> outras;
};
inline auto descrever(registro::De<Pintura>) {
    using namespace registro;
    return livre("Pintura", campo("cor", &Pintura::cor), campo("outras", &Pintura::outras));
}

}  // namespace registro_teste

// A record written straight as text is what writing its JSON value gives:
// nested records, lists, enumerations, variants, optional fields, own shapes,
// floats, small integers, free JSON, texts to escape, and a key used twice.
TEST(JsonTexto, RegistroEscritoComoSeuValor) {
    using namespace registro_teste;
    auto mesmo = [](const auto& x) {
        std::string s;
        registro::escrever_texto(s, x);
        EXPECT_EQ(s, da_biblioteca(registro::escrever(x)));
    };
    mesmo(Pedido{});
    mesmo(Pedido{.itens = {{1, 2}, {3, -4}},
                 .forma = Forma::pix,
                 .regra = Regra(LevePague{3, 2}),
                 .obs = "obs \"entre aspas\"\n\xff",
                 .vias = 255});
    mesmo(Pedido{.regra = Regra(Percentual{1500}), .obs = "Único"});
    mesmo(std::optional<Pedido>{});
    mesmo(std::vector<Item>{});
    mesmo(Numeros{.d = 0.1, .i8 = -128, .c = 'A', .b = true, .livre = Json::parse(R"({"x":[1,2.5],"y":"é"})")});
    mesmo(Numeros{.d = std::nan("")});
    mesmo(Gemeos{.a = 1, .b = "b", .a2 = 2});
    mesmo(Pintura{.cor = {7}, .outras = {Cor{1}, std::nullopt}});
}

}  // namespace balcora::dominio
