/*
 * Turns a password into a self-describing Argon2 text and later checks a typed password against
 * such a text. proteger_senha draws a salt, hashes with libsodium and joins the pieces into one
 * string; conferir_senha goes the other way, through ler_texto_phc, which splits the text with
 * partes and decodes the pieces with numero and de_base64. The parsed costs must pass fixed limits
 * before the reference library recomputes the hash for comparison. Both directions share one piece
 * of state, a process-wide atomic counter of computations.
 */
#include "dados/senha.hpp"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <utility>

namespace balcora::dados {

namespace {

constexpr std::size_t SAL_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;

ErroDados falha_protecao() { return ErroDados::invalido("não foi possível proteger a senha"); }

std::optional<std::uint32_t> numero(std::string_view s) {
    // Decimal digits only, no sign, no leading zero (PHC's canonical form).
    if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    for (char ch : s)
        if (ch < '0' || ch > '9') return std::nullopt;
    std::uint32_t v = 0;
    // Ten digits can still exceed 32 bits: "4294967295" is accepted, while "4294967296" makes
    // from_chars report out of range and gives no value.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::vector<std::uint8_t>> de_base64(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // Base64 yields at most three bytes for four characters, so a buffer as long as the text is
    // large enough; 22 characters become 16 bytes and the resize below drops the rest.
    std::vector<std::uint8_t> saida(s.size());
    std::size_t n = 0;
    const char* fim = nullptr;
    // Given an end pointer, libsodium reports success even when it stops at a foreign character,
    // so `fim` must also have reached the end of the text.
    if (sodium_base642bin(saida.data(), saida.size(), s.data(), s.size(), nullptr, &n, &fim,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        fim != s.data() + s.size())
        return std::nullopt;
    saida.resize(n);
    return saida;
}

std::string em_base64(const unsigned char* p, std::size_t n) {
    const auto variante = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    // ENCODED_LEN counts the terminating NUL: a 16-byte salt needs 23 characters here and leaves
    // 22 after the resize.
    std::string s(sodium_base64_ENCODED_LEN(n, variante), '\0');
    sodium_bin2base64(s.data(), s.size(), p, n, variante);
    s.resize(s.size() - 1);  // the terminating NUL
    return s;
}

// Splits without dropping empty pieces, so "a,,b" gives three and an empty text gives one. The
// callers rely on this to count fields. The views point into `s`, which must outlive them.
std::vector<std::string_view> partes(std::string_view s, char sep) {
    std::vector<std::string_view> v;
    std::size_t ini = 0;
    for (;;) {
        auto pos = s.find(sep, ini);
        v.push_back(s.substr(ini, pos == std::string_view::npos ? std::string_view::npos : pos - ini));
        if (pos == std::string_view::npos) return v;
        ini = pos + 1;
    }
}

}  // namespace

std::optional<TextoPhc> ler_texto_phc(std::string_view texto) {
    // "$alg[$v=19]$m=…,t=…,p=…[,keyid=…][,data=…]$salt$hash"
    if (texto.empty() || texto[0] != '$') return std::nullopt;
    auto p = partes(texto.substr(1), '$');
    if (p.size() != 4 && p.size() != 5) return std::nullopt;
    TextoPhc t;
    t.algoritmo = std::string(p[0]);
    if (t.algoritmo != "argon2id" && t.algoritmo != "argon2i" && t.algoritmo != "argon2d")
        return std::nullopt;
    // Texts from before version 1.3 of Argon2 carry no version field at all.
    t.versao = 16;
    if (p.size() == 5) {
        if (!p[1].starts_with("v=")) return std::nullopt;
        auto v = numero(p[1].substr(2));
        if (!v) return std::nullopt;
        t.versao = *v;
        // With the version removed, both layouts have the same positions: parameters in p[1], salt
        // in p[2], hash in p[3].
        p.erase(p.begin() + 1);
    }

    auto params = partes(p[1], ',');
    if (params.size() < 3 || params.size() > 5) return std::nullopt;
    const char* nomes[] = {"m=", "t=", "p="};
    std::uint32_t* alvos[] = {&t.memoria_kib, &t.passadas, &t.linhas};
    // The three costs are required in this order, since params[i] is paired with nomes[i] and
    // alvos[i]; "t=2,m=19456,p=1" is refused at its first name.
    for (int i = 0; i < 3; ++i) {
        if (!params[i].starts_with(nomes[i])) return std::nullopt;
        auto n = numero(params[i].substr(2));
        if (!n) return std::nullopt;
        *alvos[i] = *n;
    }
    // keyid= then data=, each at most once and in that order.
    std::size_t i = 3;
    const std::pair<std::string_view, std::vector<std::uint8_t>*> opcionais[] = {{"keyid=", &t.chave_id},
                                                                                 {"data=", &t.dados}};
    for (auto [nome, alvo] : opcionais) {
        // An absent option is skipped without advancing `i`, so the next name is tried on the same
        // parameter.
        if (i == params.size() || !params[i].starts_with(nome)) continue;
        auto valor = de_base64(params[i].substr(nome.size()));
        if (!valor) return std::nullopt;
        *alvo = std::move(*valor);
        ++i;
    }
    // Anything left over was unknown, repeated or out of order. With "data=" before "keyid=", only
    // data= is consumed, `i` stops at 4 of 5 and the text is refused.
    if (i != params.size()) return std::nullopt;
    auto sal = de_base64(p[2]);
    auto hash = de_base64(p[3]);
    if (!sal || !hash) return std::nullopt;
    t.sal = std::move(*sal);
    t.hash = std::move(*hash);
    return t;
}

namespace {
std::atomic<std::uint64_t> calculos{0};
}  // namespace

// Relaxed order is enough because the counter publishes no other data.
std::uint64_t calculos_de_senha() { return calculos.load(std::memory_order_relaxed); }

Resultado<std::string> proteger_senha(std::string_view senha) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) return std::unexpected(falha_protecao());
    unsigned char sal[SAL_BYTES];
    randombytes_buf(sal, sizeof sal);
    unsigned char hash[HASH_BYTES];
    // Counted before the call, so a computation that fails is included too.
    calculos.fetch_add(1, std::memory_order_relaxed);
    // libsodium takes the memory in bytes, 19456 KiB being 19922944, and has no argument for
    // lanes: it uses one, so the p= written below is true only while SENHA_LINHAS is 1.
    if (crypto_pwhash(hash, sizeof hash, senha.data(), senha.size(), sal, SENHA_PASSADAS,
                      std::size_t{SENHA_MEMORIA_KIB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::unexpected(falha_protecao());
    std::string texto = "$argon2id$v=19$m=" + std::to_string(SENHA_MEMORIA_KIB) + ",t=" +
                        std::to_string(SENHA_PASSADAS) + ",p=" + std::to_string(SENHA_LINHAS) + "$";
    texto += em_base64(sal, sizeof sal);
    texto += '$';
    texto += em_base64(hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    return texto;
}

bool conferir_senha(std::string_view senha, std::string_view armazenado) {
    auto t = ler_texto_phc(armazenado);
    if (!t) return false;
    if (t->versao != ARGON2_VERSION_10 && t->versao != ARGON2_VERSION_13) return false;
    // These bounds also fix the size of the output buffer allocated below, which is as long as the
    // stored hash.
    if (t->sal.size() < ARGON2_MIN_SALT_LENGTH || t->hash.size() < crypto_pwhash_BYTES_MIN ||
        t->hash.size() > 64)
        return false;
    // A bounded cost, whatever the stored text asks for: checked here, before
    // anything is allocated for what the text names.
    if (t->memoria_kib < 8 * std::max<std::uint32_t>(t->linhas, 1) ||
        t->memoria_kib > SENHA_MEMORIA_MAXIMA_KIB)
        return false;
    if (t->passadas < 1 || t->passadas > SENHA_PASSADAS_MAXIMAS) return false;
    if (t->linhas < 1 || t->linhas > SENHA_LINHAS_MAXIMAS) return false;
    // Keeps the narrowing of the length to 32 bits below from cutting it.
    if (senha.size() > ARGON2_MAX_PWD_LENGTH) return false;

    const argon2_type tipo = t->algoritmo == "argon2d"   ? Argon2_d
                             : t->algoritmo == "argon2i" ? Argon2_i
                                                         : Argon2_id;
    std::vector<std::uint8_t> calculado(t->hash.size());
    argon2_context ctx{};
    ctx.out = calculado.data();
    ctx.outlen = static_cast<std::uint32_t>(calculado.size());
    // With no clearing flags the library only reads the password.
    ctx.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(senha.data()));
    ctx.pwdlen = static_cast<std::uint32_t>(senha.size());
    ctx.salt = t->sal.data();
    ctx.saltlen = static_cast<std::uint32_t>(t->sal.size());
    // keyid= only names a key kept elsewhere; no secret takes part here.
    ctx.ad = t->dados.empty() ? nullptr : t->dados.data();
    ctx.adlen = static_cast<std::uint32_t>(t->dados.size());
    ctx.t_cost = t->passadas;
    ctx.m_cost = t->memoria_kib;
    ctx.lanes = t->linhas;
    ctx.threads = 1;  // the lanes are computed one after the other in the calling command
    ctx.version = t->versao;
    ctx.flags = ARGON2_DEFAULT_FLAGS;
    calculos.fetch_add(1, std::memory_order_relaxed);
    // The comparison runs only after a successful computation, and sodium_memcmp takes the same
    // time wherever the first difference lies.
    const bool igual = argon2_ctx(&ctx, tipo) == ARGON2_OK &&
                       sodium_memcmp(calculado.data(), t->hash.data(), calculado.size()) == 0;
    sodium_memzero(calculado.data(), calculado.size());
    return igual;
}

}  // namespace balcora::dados
