// Addresses, phones, identifiers, versions and the confirmation filter.
#include <gtest/gtest.h>

#include <thread>

#include "nuvem/confirmacao.hpp"
#include "nuvem/enderecos.hpp"
#include "nuvem/versao.hpp"

using namespace balcora::nuvem;

TEST(Enderecos, BarrasFinaisEEnderecoDaFuncao) {
    // A lone slash is all trailing slashes, so nothing remains.
    EXPECT_EQ(sem_barras_finais("/"), "");
    EXPECT_EQ(sem_barras_finais("https://a.b///"), "https://a.b");
    EXPECT_EQ(sem_barras_finais("https://a.b/x"), "https://a.b/x");
    // The path brings its own leading slash, so those of the base are cut first and exactly one is
    // left at the join.
    EXPECT_EQ(url_da_nuvem("https://a.b//", "/functions/v1/f"), "https://a.b/functions/v1/f");
    EXPECT_EQ(url_da_nuvem("https://a.b", "/functions/v1/f"), "https://a.b/functions/v1/f");
}

TEST(Enderecos, Armazenamento) {
    const std::string base = "https://n.b/";
    // The base above ends in a slash and the prefix has just one at that point, so the check must
    // join them as url_da_nuvem does.
    const std::string prefixo = "https://n.b/storage/v1/object/";
    struct Caso {
        std::string url;
        bool aceito;
    } casos[] = {
        {prefixo + "backups/1", true},
        {prefixo + "x?a=..", false},
        {prefixo + "u@h", false},
        {prefixo + "a\\b", false},
        {"https://n.b/Storage/v1/object/x", false},
        {"https://outra.b/storage/v1/object/x", false},
        {prefixo + std::string(4096 - prefixo.size(), 'a'), true},
        {prefixo + std::string(4097 - prefixo.size(), 'a'), false},
    };
    // Scheme, host and path prefix must match exactly, case included, and the rest may not hold
    // "..", "@" or a backslash, even in the query. The length limit covers the whole address: the
    // prefix has 30 characters, so 4066 more reach 4096 and pass, and one more fails. The message
    // is cut to 60 characters because of those long rows.
    for (const auto& c : casos) EXPECT_EQ(url_do_armazenamento(base, c.url), c.aceito) << c.url.substr(0, 60);
}

TEST(Enderecos, BaseAceitaSoHttpsOuLocal) {
    struct Caso {
        std::string base;
        bool aceita;
        bool local;
    } casos[] = {
        {"https://nuvem.pellmar.com.br", true, false}, {"http://127.0.0.1:8080", true, true},
        {"http://127.0.0.1", true, true},              {"http://127.0.0.10:80", false, false},
        {"http://127.0.0.1.exemplo.com", false, false}, {"http://nuvem.pellmar.com.br", false, false},
        {"https://", false, false},                    {"", false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(base_aceita(c.base), c.aceita) << c.base;
        EXPECT_EQ(base_local(c.base), c.local) << c.base;
    }
}

TEST(Celulares, NormalizarExibirMascarar) {
    // Normalizing is stricter than showing. A mobile needs eleven ASCII digits, after an optional
    // 55, with no zero in the area code and a 9 right after it. Display and mask need only the
    // eleven digits, so 11887654321 has no normal form but still shows as (11) 88765-4321. Any
    // other length is shown as typed and masked completely, so the mask reveals nothing of a
    // number it cannot split.
    struct Caso {
        std::string texto;
        std::optional<std::string> normal;
        std::string exibido;
        std::string mascara;
    } casos[] = {
        {"(11) 98765-4321", "+5511987654321", "(11) 98765-4321", "(11) 9****-4321"},
        {"11987654321", "+5511987654321", "(11) 98765-4321", "(11) 9****-4321"},
        {"+55 11 98765 4321", "+5511987654321", "(11) 98765-4321", "(11) 9****-4321"},
        {"5511987654321", "+5511987654321", "(11) 98765-4321", "(11) 9****-4321"},
        {"11887654321", std::nullopt, "(11) 88765-4321", "(11) 8****-4321"},
        {"01987654321", std::nullopt, "(01) 98765-4321", "(01) 9****-4321"},
        {"10987654321", std::nullopt, "(10) 98765-4321", "(10) 9****-4321"},
        {"551198765432", std::nullopt, "551198765432", "(**) *****-****"},
        {"1187654321", std::nullopt, "1187654321", "(**) *****-****"},
        {"١١٩٨٧٦٥٤٣٢١", std::nullopt, "١١٩٨٧٦٥٤٣٢١", "(**) *****-****"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(normalizar_celular(c.texto), c.normal) << c.texto;
        EXPECT_EQ(celular_para_exibir(c.texto), c.exibido) << c.texto;
        EXPECT_EQ(mascarar_celular(c.texto), c.mascara) << c.texto;
    }
}

TEST(Identificadores, UuidNasQuatroFormas) {
    // The accepted forms are 32 bare hex digits, the hyphenated one in either case, that one in
    // braces, and that one after urn:uuid:.
    for (std::string u : {"0190a0b1c2d37e8f9a0b1c2d3e4f5a6b", "0190A0B1-C2D3-7E8F-9A0B-1C2D3E4F5A6B",
                          "{0190a0b1-c2d3-7e8f-9a0b-1c2d3e4f5a6b}", "urn:uuid:0190a0b1-c2d3-7e8f-9a0b-1c2d3e4f5a6b"})
        EXPECT_TRUE(uuid_valido(u)) << u;
    // Braces are valid only around the hyphenated form. The fourth text has the right 36
    // characters and four hyphens, but one is misplaced, so checking length and count would not be
    // enough.
    for (std::string u : {"abc", "", "0190a0b1-c2d3-7e8f-9a0b-1c2d3e4f5a6", "0190a0b1c2d3-7e8f-9a0b-1c2d3e4f5a6b-",
                          "{0190a0b1c2d37e8f9a0b1c2d3e4f5a6b}", "0190a0b1-c2d3-7e8f-9a0b-1c2d3e4f5a6g"})
        EXPECT_FALSE(uuid_valido(u)) << u;
    EXPECT_TRUE(uuid_valido(novo_uuid()));
}

TEST(Identificadores, Base64SoCanonico) {
    std::vector<std::uint8_t> b(32, 7);
    // 32 bytes are ten groups of three plus two bytes, so eleven groups of four characters, the
    // last ending in one "=".
    const auto texto = base64(b.data(), b.size());
    EXPECT_EQ(texto.size(), 44u);
    EXPECT_EQ(de_base64_estrito(texto), b);
    auto spare = texto;
    // Index 42 is the last character before the padding and carries four bits of data and two
    // spare ones. Here it is "c" (011100); adding one gives "d" (011101), which changes only a
    // spare bit.
    spare[42] = static_cast<char>(spare[42] + 1);  // the spare bits set: decodes, but not canonical
    // Missing padding, surrounding white space and the URL alphabet's "-" are refused too.
    for (const std::string& t : {texto.substr(0, 43), spare, texto + "\n", " " + texto, std::string("AAA-")})
        EXPECT_FALSE(de_base64_estrito(t)) << t;
}

TEST(Versoes, PartesMinimaEOrdem) {
    // A plus sign before the digits of a part is accepted; a minus sign is not.
    EXPECT_EQ(partes_da_versao("1.+2.3"), (std::vector<std::uint64_t>{1, 2, 3}));
    // The last text holds 2^64, one more than a 64-bit part can store, and must be refused instead
    // of wrapping to 0.
    for (std::string t : {"", "1..2", ".1", "1.", "1.-2", "1.+", "1.2a", "1.18446744073709551616"})
        EXPECT_FALSE(partes_da_versao(t)) << t;
    struct Minima {
        std::string atual, minima;
        bool obrigatoria;
    } minimas[] = {{"1.2.9", "1.2.10", true}, {"1.2.1", "1.2.1", false}, {"1.2.1", "1.3", false},
                   {"1.2.1", "1.2.3.4", false}, {"1.2.1", "1.2.3-beta", false}, {"1.2.1", "2.0.0", true}};
    // Parts compare as numbers, so 1.2.9 is below 1.2.10. A minimum that cannot be read or has
    // another number of parts forces no update: 1.3 does not block 1.2.1, though it looks higher.
    for (const auto& m : minimas) EXPECT_EQ(abaixo_da_minima(m.atual, m.minima), m.obrigatoria) << m.minima;
    struct Ordem {
        std::string a, b;
        std::optional<int> r;
    } ordens[] = {{"1.2.1", "1.2.1", 0},          {"1.2.2", "1.2.1", 1},        {"1.10.0", "1.9.9", 1},
                  {"1.3.0-beta", "1.3.0", -1},    {"1.3.0-alpha", "1.3.0-beta", -1}, {"1.3.0-2", "1.3.0-10", -1},
                  {"1.3.0+abc", "1.3.0", 0},      {"1.2", "1.2.1", std::nullopt}, {"01.2.3", "1.2.3", std::nullopt}};
    // A pre-release comes before its release, numeric identifiers compare as numbers (2 before
    // 10), and build data after "+" is ignored. A version without exactly three parts, or with a
    // leading zero, has no order, which is not the same as being equal.
    for (const auto& o : ordens) EXPECT_EQ(comparar_versoes(o.a, o.b), o.r) << o.a << " " << o.b;
}

TEST(Confirmacao, FiltroDeNavegacao) {
    const std::string pagina = "https://captcha.pellmar.com.br/";
    const std::string desafio = "desafios.exemplo.net";
    struct Caso {
        std::string destino;
        bool permitir;
        std::optional<std::string> token;
    } casos[] = {
        {"https://captcha.pellmar.com.br/pronto?t=abc%2Fdef", false, "abc/def"},
        {"https://CAPTCHA.pellmar.com.br:8443/pronto?t=abc&x=1#frag", false, "abc&x=1"},
        {"https://captcha.pellmar.com.br/pronto?t=a+b%zz", false, "a+b%zz"},
        {"https://captcha.pellmar.com.br/pronto?t=", true, std::nullopt},
        {"https://captcha.pellmar.com.br/pronto?x=1&t=abc", true, std::nullopt},
        {"https://captcha.pellmar.com.br/pronto?t=a%20b", true, std::nullopt},
        {"https://captcha.pellmar.com.br/pronto?t=%C3%A9", true, std::nullopt},
        {"https://captcha.pellmar.com.br/pronto/?t=abc", true, std::nullopt},
        {"https://captcha.pellmar.com.br/Pronto?t=abc", true, std::nullopt},
        {"https://captcha.pellmar.com.br/pronto?t=" + std::string(2048, 'x'), false, std::string(2048, 'x')},
        {"https://captcha.pellmar.com.br/pronto?t=" + std::string(2049, 'x'), true, std::nullopt},
        {"https://captcha.pellmar.com.br/", true, std::nullopt},
        {"https://desafios.exemplo.net/api.js", true, std::nullopt},
        {"about:blank", true, std::nullopt},
        {"http://captcha.pellmar.com.br/", false, std::nullopt},
        {"http://captcha.pellmar.com.br/pronto?t=abc", false, std::nullopt},
        {"https://x.desafios.exemplo.net/", false, std::nullopt},
        {"https://outro.com.br/", false, std::nullopt},
        {"https://captcha.pellmar.com.br.outro.com/", false, std::nullopt},
        {"https://user@outro.com/", false, std::nullopt},
        {"file:///etc/passwd", false, std::nullopt},
        {"javascript:alert(1)", false, std::nullopt},
        {"nada", false, std::nullopt},
    };
    for (const auto& c : casos) {
        // A token is taken only from https on the page's host, any port, with the path exactly
        // /pronto and a query starting with t=. All that follows up to the fragment belongs to it,
        // so "&x=1" stays; %2F is decoded, while "+" and the invalid %zz are kept. The decoded
        // value must have 1 to 2048 characters, with no space or non-ASCII among them.
        auto n = filtrar_navegacao(pagina, desafio, c.destino);
        // A captured token stops the navigation, so false with a token means finished and false
        // without one means blocked. An unusable token on the right host is just an ordinary page
        // and loads.
        EXPECT_EQ(n.permitir, c.permitir) << c.destino.substr(0, 80);
        EXPECT_EQ(n.token, c.token) << c.destino.substr(0, 80);
    }
    // about:blank passes in the table above, but with an unreadable page address nothing does.
    EXPECT_FALSE(filtrar_navegacao("não é endereço", desafio, "about:blank").permitir);
}

TEST(Confirmacao, PrimeiroValorVenceEVazioFecha) {
    // An hour away, so the waits that use it end by a value or by closing, not by time.
    const auto longe = std::chrono::steady_clock::now() + std::chrono::hours(1);
    SlotConfirmacao a;
    a.acrescentar_remetente();
    a.acrescentar_remetente();
    EXPECT_TRUE(a.enviar(Token{"um"}));
    // The slot holds one value: the second send reports false and the wait below still gets the
    // first.
    EXPECT_FALSE(a.enviar(Recusada{"dois"}));
    auto v = a.esperar_ate(longe);
    ASSERT_TRUE(v);
    EXPECT_EQ(std::get<Token>(*v).valor, "um");

    SlotConfirmacao b;  // both holders gone without a value: closed, empty
    b.acrescentar_remetente();
    b.acrescentar_remetente();
    // Both holders were registered before the thread starts, so the count cannot reach zero early.
    // The thread uses b by reference and must be joined before b goes away.
    std::thread t([&] {
        b.soltar_remetente();
        b.soltar_remetente();
    });
    auto fechado = b.esperar_ate(longe);
    t.join();
    ASSERT_TRUE(fechado);
    // Closing yields a refusal with an empty sentence, which the caller can tell from a deadline,
    // where no value comes back.
    EXPECT_EQ(std::get<Recusada>(*fechado).frase, "");

    SlotConfirmacao c;  // the deadline: nothing, and a later value is dropped
    c.acrescentar_remetente();
    // The deadline has passed already, so this returns at once. The slot is then finished even
    // though its sender was never released.
    EXPECT_FALSE(c.esperar_ate(std::chrono::steady_clock::now()));
    EXPECT_FALSE(c.enviar(Token{"tarde"}));
}
