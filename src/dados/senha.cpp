#include "dados/senha.hpp"

#include <sodium.h>

#include <algorithm>
#include <charconv>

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
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::vector<std::uint8_t>> de_base64(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::vector<std::uint8_t> saida(s.size());
    std::size_t n = 0;
    const char* fim = nullptr;
    if (sodium_base642bin(saida.data(), saida.size(), s.data(), s.size(), nullptr, &n, &fim,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        fim != s.data() + s.size())
        return std::nullopt;
    saida.resize(n);
    return saida;
}

std::string em_base64(const unsigned char* p, std::size_t n) {
    const auto variante = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    std::string s(sodium_base64_ENCODED_LEN(n, variante), '\0');
    sodium_bin2base64(s.data(), s.size(), p, n, variante);
    s.resize(s.size() - 1);  // the terminating NUL
    return s;
}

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
    // "$alg$v=19$m=…,t=…,p=…[,keyid=…][,data=…]$salt$hash"
    if (texto.empty() || texto[0] != '$') return std::nullopt;
    auto p = partes(texto.substr(1), '$');
    if (p.size() != 5) return std::nullopt;
    TextoPhc t;
    t.algoritmo = std::string(p[0]);
    if (t.algoritmo != "argon2id" && t.algoritmo != "argon2i" && t.algoritmo != "argon2d") return std::nullopt;
    if (!p[1].starts_with("v=")) return std::nullopt;
    auto v = numero(p[1].substr(2));
    if (!v) return std::nullopt;
    t.versao = *v;

    auto params = partes(p[2], ',');
    if (params.size() < 3 || params.size() > 5) return std::nullopt;
    const char* nomes[] = {"m=", "t=", "p="};
    std::uint32_t* alvos[] = {&t.memoria_kib, &t.passadas, &t.linhas};
    for (int i = 0; i < 3; ++i) {
        if (!params[i].starts_with(nomes[i])) return std::nullopt;
        auto n = numero(params[i].substr(2));
        if (!n) return std::nullopt;
        *alvos[i] = *n;
    }
    for (std::size_t i = 3; i < params.size(); ++i) {
        bool chave = params[i].starts_with("keyid="), dados = params[i].starts_with("data=");
        if (!chave && !dados) return std::nullopt;
        if (!de_base64(params[i].substr(chave ? 6 : 5))) return std::nullopt;
        t.tem_chave_ou_dados = true;
    }
    auto sal = de_base64(p[3]);
    auto hash = de_base64(p[4]);
    if (!sal || !hash) return std::nullopt;
    t.sal = std::move(*sal);
    t.hash = std::move(*hash);
    return t;
}

Resultado<std::string> proteger_senha(std::string_view senha) {
    if (sodium_init() < 0) return std::unexpected(falha_protecao());
    unsigned char sal[SAL_BYTES];
    randombytes_buf(sal, sizeof sal);
    unsigned char hash[HASH_BYTES];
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
    // What the hashing library can verify: Argon2id or Argon2i of version
    // 1.3 without a secret key or associated data; any lane count, salt and
    // hash length the text names.
    if (t->algoritmo != "argon2id" && t->algoritmo != "argon2i") return false;
    if (t->versao != 19 || t->tem_chave_ou_dados) return false;
    if (t->sal.size() < 8 || t->hash.size() < crypto_pwhash_BYTES_MIN || t->hash.size() > 64) return false;
    // A bounded cost, whatever the stored text asks for: checked here, before
    // the library reads the text and allocates what it names.
    if (t->memoria_kib < 8 * std::max<std::uint32_t>(t->linhas, 1) || t->memoria_kib > SENHA_MEMORIA_MAXIMA_KIB)
        return false;
    if (t->passadas < 1 || t->passadas > SENHA_PASSADAS_MAXIMAS) return false;
    if (t->linhas < 1 || t->linhas > SENHA_LINHAS_MAXIMAS) return false;
    if (sodium_init() < 0) return false;
    // The library's own verifier recomputes with the text's parameters and
    // compares in constant time; it wants the text NUL-terminated.
    std::string texto(armazenado);
    return crypto_pwhash_str_verify(texto.c_str(), senha.data(), senha.size()) == 0;
}

}  // namespace balcora::dados
