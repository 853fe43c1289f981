/*
 * Builds a P-256 key pair with a self-signed certificate, formats certificate digests and checks
 * that a stored certificate and key belong together. gerar works in a fixed order: key, serial
 * from the public point, names, dates, DNS name, signature, and last the DER bytes of both halves.
 * The objects it holds across steps sit in owning pointers, so an early return frees them. A
 * failed step drops the whole identity, and gerar_identidade_rede reports it as a single error
 * kind.
 */
#include "rede/identidade.hpp"

#include "backup/formato.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace balcora::rede {

namespace {

// The free function is a template argument, so the deleter holds no state; unique_ptr does not
// call it for a null handle.
template <class T, void (*F)(T*)>
struct Liberar {
    void operator()(T* p) const { F(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, Liberar<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Liberar<X509, X509_free>>;
using Nome = std::unique_ptr<X509_NAME, Liberar<X509_NAME, X509_NAME_free>>;
using Tempo = std::unique_ptr<ASN1_TIME, Liberar<ASN1_TIME, ASN1_TIME_free>>;
using Serial = std::unique_ptr<BIGNUM, Liberar<BIGNUM, BN_free>>;
using Pkcs8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Liberar<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

// The first `n` characters of a UTF-8 text (continuation bytes do not count).
std::string_view primeiros_caracteres(std::string_view s, std::size_t n) {
    std::size_t contados = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A continuation byte has the form 10xxxxxx. The cut falls where character n + 1 starts,
        // so the last one kept is whole: with n = 1, "éa" gives the two bytes of "é".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (contados == n) return s.substr(0, i);
            ++contados;
        }
    }
    return s;
}

std::optional<Bytes> ponto_publico(EVP_PKEY* k) {
    std::size_t n = 0;
    if (EVP_PKEY_get_octet_string_param(k, OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &n) != 1) return std::nullopt;
    Bytes p(n);
    if (EVP_PKEY_get_octet_string_param(k, OSSL_PKEY_PARAM_PUB_KEY, p.data(), p.size(), &n) != 1) return std::nullopt;
    p.resize(n);
    // An uncompressed P-256 point is the byte 0x04 and two 32-byte coordinates, 65 bytes; another
    // form would change the digest the serial comes from.
    if (p.size() != 65 || p[0] != 0x04) return std::nullopt;
    return p;
}

// Given a null pointer, the i2d functions allocate the output themselves, so the bytes are copied
// out and the buffer goes back through OPENSSL_free.
template <class F>
std::optional<Bytes> der(F&& codificar) {
    unsigned char* p = nullptr;
    int n = codificar(&p);
    if (n <= 0 || !p) return std::nullopt;
    Bytes r(p, p + n);
    OPENSSL_free(p);
    return r;
}

std::optional<IdentidadeRede> gerar(std::string_view nome) {
    Chave k(EVP_EC_gen("P-256"));
    if (!k) return std::nullopt;
    auto ponto = ponto_publico(k.get());
    if (!ponto) return std::nullopt;

    Cert x(X509_new());
    if (!x || X509_set_version(x.get(), X509_VERSION_3) != 1) return std::nullopt;

    // Serial: the first 20 bytes of the public point's digest, made positive.
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(ponto->data(), ponto->size(), d);
    // A set top bit would need a leading zero byte in DER, making 21 bytes where X.509 allows a
    // serial at most 20.
    d[0] &= 0x7F;
    Serial bn(BN_bin2bn(d, 20, nullptr));
    if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(x.get()))) return std::nullopt;

    std::string cn = "Balcora ";
    cn += primeiros_caracteres(nome, 60);
    // Given as a UTF8String outright: the string table's 64-character ceiling
    // for commonName would refuse "Balcora " plus 60 characters.
    Nome n(X509_NAME_new());
    if (!n || X509_NAME_add_entry_by_NID(n.get(), NID_commonName, V_ASN1_UTF8STRING,
                                         reinterpret_cast<const unsigned char*>(cn.data()),
                                         static_cast<int>(cn.size()), -1, 0) != 1)
        return std::nullopt;
    if (X509_set_subject_name(x.get(), n.get()) != 1 || X509_set_issuer_name(x.get(), n.get()) != 1)
        return std::nullopt;

    // ASN1_TIME_set_string_X509 picks UTCTime before 2050 and GeneralizedTime after.
    Tempo antes(ASN1_TIME_new()), depois(ASN1_TIME_new());
    if (!antes || !depois || ASN1_TIME_set_string_X509(antes.get(), "20250101000000Z") != 1 ||
        ASN1_TIME_set_string_X509(depois.get(), "20991231000000Z") != 1 ||
        X509_set1_notBefore(x.get(), antes.get()) != 1 || X509_set1_notAfter(x.get(), depois.get()) != 1)
        return std::nullopt;
    if (X509_set_pubkey(x.get(), k.get()) != 1) return std::nullopt;

    std::string san = "DNS:";
    san += NOME_DNS_CERTIFICADO;
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, san.c_str());
    if (!ext) return std::nullopt;
    // X509_add_ext stores a copy, so ext is freed here whether or not it was added.
    int ok = X509_add_ext(x.get(), ext, -1);
    X509_EXTENSION_free(ext);
    if (ok != 1) return std::nullopt;
    // The signature covers the fields set above, so it must come after them. Success returns its
    // length, not 1.
    if (X509_sign(x.get(), k.get(), EVP_sha256()) <= 0) return std::nullopt;

    auto cert = der([&](unsigned char** p) { return i2d_X509(x.get(), p); });
    Pkcs8 p8(EVP_PKEY2PKCS8(k.get()));
    if (!cert || !p8) return std::nullopt;
    auto chave = der([&](unsigned char** p) { return i2d_PKCS8_PRIV_KEY_INFO(p8.get(), p); });
    if (!chave) return std::nullopt;
    return IdentidadeRede{std::move(*cert), std::move(*chave)};
}

}  // namespace

std::expected<IdentidadeRede, ErroRede> gerar_identidade_rede(std::string_view nome) {
    auto id = gerar(nome);
    if (!id) return std::unexpected(erro_rede(ErroRede::Tipo::Identidade));
    return std::move(*id);
}

std::string impressao(std::span<const std::uint8_t> cert_der) { return backup::sha256_hex(cert_der); }

std::string impressao_curta(std::string_view impressao) {
    auto s = impressao.substr(0, 16);
    std::string r;
    // A shorter input gives fewer groups and no trailing dash: "abcdef" becomes "abcd-ef".
    for (std::size_t i = 0; i < s.size(); i += 4) {
        if (i) r += '-';
        r += s.substr(i, 4);
    }
    return r;
}

bool chave_confere(const IdentidadeRede& id) {
    // The d2i functions advance the pointer they are given, hence the locals p and q. Bytes that
    // do not decode give null, which counts as a mismatch.
    const unsigned char* p = id.cert_der.data();
    Cert x(d2i_X509(nullptr, &p, static_cast<long>(id.cert_der.size())));
    const unsigned char* q = id.chave_pkcs8.data();
    Pkcs8 p8(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &q, static_cast<long>(id.chave_pkcs8.size())));
    if (!x || !p8) return false;
    Chave k(EVP_PKCS82PKEY(p8.get()));
    return k && X509_check_private_key(x.get(), k.get()) == 1;
}

}  // namespace balcora::rede
