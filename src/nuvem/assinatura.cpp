/*
 * Parses minisign public keys and checks a package against a signature file, with libsodium doing
 * the hashing and the Ed25519 work. Both entry points bring their input to plain text, split it
 * into lines and decode the Base64 lines strictly, so malformed input ends before any hashing. The
 * check then goes from cheap to costly: layout, key id, package digest, and last the signature
 * that binds the trusted comment.
 */
#include "nuvem/assinatura.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "nuvem/enderecos.hpp"

namespace balcora::nuvem {

namespace {

// The text's lines; a final line break is allowed, "\r" before it is not.
std::vector<std::string_view> linhas(std::string_view t) {
    std::vector<std::string_view> r;
    while (!t.empty()) {
        const auto n = t.find('\n');
        // At the last line n is npos and substr takes the rest. "a\nb\n" gives two lines, and a
        // "\r" stays in its line, where the strict decoder refuses it if the line is Base64.
        r.push_back(t.substr(0, n));
        if (n == std::string_view::npos) break;
        t.remove_prefix(n + 1);
    }
    return r;
}

// A file's text, or the Base64 of that text (the form configurations and
// release answers carry on one line).
std::string texto_do_arquivo(std::string_view t) {
    if (t.starts_with("untrusted comment: ")) return std::string(t);
    auto b = de_base64_estrito(t);
    if (!b) return std::string(t);
    return std::string(b->begin(), b->end());
}

bool iniciar() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

}  // namespace

std::optional<ChavePublica> ler_chave_publica(std::string_view bruto) {
    // The bare key line is itself Base64 (42 bytes make 56 characters), so decoding it here would
    // turn it into binary.
    const auto texto = bruto.size() == 56 ? std::string(bruto) : texto_do_arquivo(bruto);
    auto l = linhas(texto);
    if (l.size() == 2 && l[0].starts_with("untrusted comment: ")) l.erase(l.begin());
    if (l.size() != 1) return std::nullopt;
    auto b = de_base64_estrito(l[0]);
    if (!b || b->size() != 42 || (*b)[0] != 'E' || (*b)[1] != 'd') return std::nullopt;
    ChavePublica c;
    std::copy_n(b->begin() + 2, 8, c.id.begin());
    std::copy_n(b->begin() + 10, 32, c.chave.begin());
    return c;
}

bool assinatura_confere(std::span<const std::uint8_t> pacote, std::string_view bruta, const ChavePublica& chave) {
    if (!iniciar()) return false;
    const auto assinatura = texto_do_arquivo(bruta);
    const auto l = linhas(assinatura);
    if (l.size() != 4 || !l[0].starts_with("untrusted comment: ") || !l[2].starts_with("trusted comment: "))
        return false;
    auto sig = de_base64_estrito(l[1]);
    auto global = de_base64_estrito(l[3]);
    // Only the prehashed form: the legacy "Ed" signs the whole package as it is.
    if (!sig || sig->size() != 74 || (*sig)[0] != 'E' || (*sig)[1] != 'D' || !global || global->size() != 64)
        return false;
    // The 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; another key's id fails
    // here, before the package is hashed.
    if (!std::equal(chave.id.begin(), chave.id.end(), sig->begin() + 2)) return false;
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> resumo{};
    if (crypto_generichash(resumo.data(), resumo.size(), pacote.data(), pacote.size(), nullptr, 0) != 0) return false;
    const std::uint8_t* s = sig->data() + 10;
    if (crypto_sign_verify_detached(s, resumo.data(), resumo.size(), chave.chave.data()) != 0) return false;
    const auto comentario = l[2].substr(std::string_view("trusted comment: ").size());
    std::vector<std::uint8_t> global_msg(s, s + 64);
    global_msg.insert(global_msg.end(), comentario.begin(), comentario.end());
    return crypto_sign_verify_detached(global->data(), global_msg.data(), global_msg.size(), chave.chave.data()) == 0;
}

}  // namespace balcora::nuvem
