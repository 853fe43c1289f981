#include "rede/spake2.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "rede/constantes_pareamento.hpp"

namespace balcora::rede {

namespace {

namespace p = pareamento;
using Ponto = std::array<std::uint8_t, crypto_core_ed25519_BYTES>;

bool iniciado() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::array<std::uint8_t, 32> sha256(std::string_view s) {
    std::array<std::uint8_t, 32> d;
    crypto_hash_sha256(d.data(), reinterpret_cast<const unsigned char*>(s.data()), s.size());
    return d;
}

// A fixed element with no known discrete log: the seed's digest mapped onto the curve.
Ponto elemento(std::string_view semente) {
    Ponto r;
    auto h = sha256(semente);
    crypto_core_ed25519_from_uniform(r.data(), h.data());
    return r;
}
const Ponto& M() {
    static const Ponto m = elemento(p::SEMENTE_M);
    return m;
}
const Ponto& N() {
    static const Ponto n = elemento(p::SEMENTE_N);
    return n;
}

// The code mapped to a scalar: SHA-512 of domain | code, reduced.
Chave32 escalar_senha(std::string_view codigo) {
    std::string entrada(p::DOMINIO_SENHA);
    entrada += '|';
    entrada += codigo;
    std::array<std::uint8_t, 64> h;
    crypto_hash_sha512(h.data(), reinterpret_cast<const unsigned char*>(entrada.data()), entrada.size());
    Chave32 w;
    crypto_core_ed25519_scalar_reduce(w.data(), h.data());
    return w;
}

std::string_view rotulo(PapelProva papel) {
    return papel == PapelProva::caixa ? p::ROTULO_PROVA_CAIXA : p::ROTULO_PROVA_SERVIDOR;
}

}  // namespace

Spake2 iniciar_spake2_com(Lado lado, std::string_view codigo, std::span<const std::uint8_t, 64> aleatorio) {
    iniciado();
    Spake2 e{lado, escalar_senha(codigo), sha256(codigo), {}, {}};
    crypto_core_ed25519_scalar_reduce(e.segredo.data(), aleatorio.data());
    // T = x·G + w·M (side A) or x·G + w·N (side B).
    Ponto xg, wm;
    const bool ok = crypto_scalarmult_ed25519_base_noclamp(xg.data(), e.segredo.data()) == 0 &&
                    crypto_scalarmult_ed25519_noclamp(wm.data(), e.senha.data(),
                                                      (lado == Lado::A ? M() : N()).data()) == 0;
    e.mensagem[0] = lado == Lado::A ? 'A' : 'B';
    // Only a zero scalar fails here (a chance of about 2^-252). The point part
    // is then left all zero, a small-order point every peer refuses, so the
    // pairing ends with its usual refusal instead of going on with a weak key.
    if (ok) crypto_core_ed25519_add(e.mensagem.data() + 1, xg.data(), wm.data());
    else std::fill(e.mensagem.begin() + 1, e.mensagem.end(), std::uint8_t{0});
    return e;
}

Spake2 iniciar_spake2(Lado lado, std::string_view codigo) {
    iniciado();
    std::array<std::uint8_t, 64> r;
    randombytes_buf(r.data(), r.size());
    auto e = iniciar_spake2_com(lado, codigo, r);
    sodium_memzero(r.data(), r.size());
    return e;
}

std::optional<Chave32> terminar_spake2(const Spake2& e, std::span<const std::uint8_t> recebida) {
    iniciado();
    const std::uint8_t outro = e.lado == Lado::A ? 'B' : 'A';
    if (recebida.size() != 33 || recebida[0] != outro) return std::nullopt;
    const std::uint8_t* s = recebida.data() + 1;
    if (crypto_core_ed25519_is_valid_point(s) != 1) return std::nullopt;
    // K = x·(S − w·N) on side A, x·(S − w·M) on side B.
    Ponto wn, dif, k;
    if (crypto_scalarmult_ed25519_noclamp(wn.data(), e.senha.data(), (e.lado == Lado::A ? N() : M()).data()) != 0 ||
        crypto_core_ed25519_sub(dif.data(), s, wn.data()) != 0 ||
        crypto_scalarmult_ed25519_noclamp(k.data(), e.segredo.data(), dif.data()) != 0)
        return std::nullopt;
    const std::uint8_t* a = e.lado == Lado::A ? e.mensagem.data() + 1 : s;
    const std::uint8_t* b = e.lado == Lado::A ? s : e.mensagem.data() + 1;
    // Key = SHA-256(H(code) | H(idA) | H(idB) | A's element | B's element | K).
    auto ida = sha256(p::IDENTIDADE_A), idb = sha256(p::IDENTIDADE_B);
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    for (const std::uint8_t* d : std::initializer_list<const std::uint8_t*>{e.senha_digest.data(), ida.data(), idb.data(), a, b,
                                  static_cast<const std::uint8_t*>(k.data())})
        crypto_hash_sha256_update(&st, d, 32);
    Chave32 chave;
    crypto_hash_sha256_final(&st, chave.data());
    sodium_memzero(k.data(), k.size());
    return chave;
}

Chave32 calcular_prova(const Chave32& chave, PapelProva papel, std::string_view x, std::string_view y) {
    std::string texto(rotulo(papel));
    texto += '|';
    texto += x;
    texto += '|';
    texto += y;
    Chave32 r;
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, chave.data(), chave.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    crypto_auth_hmacsha256_final(&st, r.data());
    return r;
}

bool conferir_prova(const Chave32& chave, PapelProva papel, std::string_view x, std::string_view y,
                    std::span<const std::uint8_t> recebida) {
    if (recebida.size() != 32) return false;
    auto esperada = calcular_prova(chave, papel, x, y);
    return sodium_memcmp(esperada.data(), recebida.data(), 32) == 0;
}

}  // namespace balcora::rede
