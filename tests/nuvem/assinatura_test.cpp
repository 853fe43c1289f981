// Update signatures: only a minisign signature of the package by the carried key passes.
#include <gtest/gtest.h>

#include "apoio/minisign_teste.hpp"
#include "nuvem/assinatura.hpp"
#include "nuvem/enderecos.hpp"

using namespace balcora::nuvem;
using balcora::teste::ChaveAssinatura;

namespace {
// The view borrows the string's storage. A temporary such as pacote + "x" lives until the end of
// the whole expression, so it outlasts the check it is passed to.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
// The line `n` of a text replaced.
std::string trocar_linha(const std::string& texto, int n, const std::string& nova) {
    // Lines count from 0, and n must name an existing one because l[n] is not checked. A line
    // counts only once its newline is met, so text after the last newline is dropped and the
    // result ends with one.
    std::vector<std::string> l;
    std::string atual;
    for (char c : texto) {
        if (c == '\n') {
            l.push_back(atual);
            atual.clear();
        } else {
            atual.push_back(c);
        }
    }
    l[n] = nova;
    std::string r;
    for (auto& x : l) r += x + "\n";
    return r;
}
}  // namespace

TEST(Assinatura, SoAChaveEOPacoteCertos) {
    ChaveAssinatura dono, outro;
    const std::string pacote = "conteúdo do pacote";
    auto chave = ler_chave_publica(dono.publica());
    ASSERT_TRUE(chave);
    const auto boa = dono.assinar(pacote);
    EXPECT_TRUE(assinatura_confere(bytes(pacote), boa, *chave));
    // The one-line forms: the Base64 of each file.
    auto b64 = [](const std::string& s) { return base64(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
    // The reader accepts the whole file wrapped in Base64 and must reach the same key bytes as
    // from the plain file.
    EXPECT_EQ(ler_chave_publica(b64(dono.publica()))->chave, chave->chave);
    EXPECT_TRUE(assinatura_confere(bytes(pacote), b64(boa), *chave));
    EXPECT_FALSE(assinatura_confere(bytes(pacote + "x"), b64(boa), *chave));

    // Each round keeps the text before the first newline and cuts it off, so linha(1) returns the
    // second line, without its newline.
    auto linha = [&](int n) {
        std::string r, t = boa;
        for (int i = 0; i <= n; ++i) {
            auto p = t.find('\n');
            r = t.substr(0, p);
            t = t.substr(p + 1);
        }
        return r;
    };
    // The global signature with one Base64 character changed (to another one:
    // it may already be an "A").
    std::string global_trocada = linha(3);
    global_trocada[10] = global_trocada[10] == 'A' ? 'B' : 'A';
    std::string sig_legada = linha(1);
    sig_legada[1] = 'd';  // "Ed" in Base64 changes the second character's bits: not prehashed
    struct Caso {
        std::string nome, pacote, assinatura;
    } casos[] = {
        {"outro pacote", pacote + "x", boa},
        {"outra chave", pacote, outro.assinar(pacote)},
        {"comentário confiável alterado", pacote, trocar_linha(boa, 2, "trusted comment: outro")},
        {"assinatura global alterada", pacote, trocar_linha(boa, 3, global_trocada)},
        {"linha de assinatura alterada", pacote, trocar_linha(boa, 1, sig_legada)},
        {"sem a linha global", pacote, boa.substr(0, boa.rfind('\n', boa.size() - 2) + 1)},
        {"sem comentário", pacote, trocar_linha(boa, 0, "comentário")},
        {"vazia", pacote, ""},
        {"com CR", pacote, trocar_linha(boa, 1, linha(1) + "\r")},
    };
    for (const auto& c : casos) EXPECT_FALSE(assinatura_confere(bytes(c.pacote), c.assinatura, *chave)) << c.nome;
}

TEST(Assinatura, ChavePublicaMalFormada) {
    ChaveAssinatura k;
    const auto arquivo = k.publica();
    // The bare key is 42 bytes (2 of algorithm, 8 of key id, 32 of key), which makes 56 Base64
    // characters without padding.
    const auto base = arquivo.substr(arquivo.find('\n') + 1, 56);
    EXPECT_TRUE(ler_chave_publica(base));
    // Besides the empty and shortened texts, "RX" keeps the length at 56 but alters the algorithm
    // bytes, and the last one has a line after the key.
    for (std::string ruim : {std::string(""), base.substr(0, 55), "RX" + base.substr(2), base + "\nextra\n"})
        EXPECT_FALSE(ler_chave_publica(ruim)) << ruim;
}
