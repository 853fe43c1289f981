/*
 * Reads generated identities back through OpenSSL and checks their fields, since the key and
 * serial differ between calls and whole certificates cannot be compared with a fixed copy. The
 * helpers parse the DER and extract the common name. The tests cover the constant fields, what
 * must differ between two identities of one name, the cut of a long name, and the two written
 * forms of the fingerprint taken from cert_der.
 */
#include "rede/identidade.hpp"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

using namespace balcora::rede;

namespace {
struct LiberarX509 {
    void operator()(X509* x) const { X509_free(x); }
};
// Gives null when the DER does not parse. d2i_X509 moves the pointer it receives past the bytes it
// read, so it works on p and der stays as it was.
std::unique_ptr<X509, LiberarX509> ler(const Bytes& der) {
    const unsigned char* p = der.data();
    return std::unique_ptr<X509, LiberarX509>(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}
// The entry, its string and its bytes are borrowed from x, so the text is copied out. The explicit
// length avoids relying on a terminator.
std::string texto_cn(X509* x) {
    auto* e = X509_NAME_get_entry(X509_get_subject_name(x), 0);
    auto* s = X509_NAME_ENTRY_get_data(e);
    EXPECT_EQ(ASN1_STRING_type(s), V_ASN1_UTF8STRING);
    return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<std::size_t>(ASN1_STRING_length(s))};
}
}  // namespace

TEST(IdentidadeRede, CertificadoComOsCamposFixos) {
    auto id = gerar_identidade_rede("CAIXA-01");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->chave_pkcs8.size(), 138u);
    EXPECT_TRUE(chave_confere(*id));
    auto x = ler(id->cert_der);
    ASSERT_TRUE(x);
    EXPECT_EQ(X509_get_version(x.get()), X509_VERSION_3);
    EXPECT_EQ(texto_cn(x.get()), "Balcora CAIXA-01");
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(x.get()), X509_get_issuer_name(x.get())), 0);
    EXPECT_EQ(X509_get_signature_nid(x.get()), NID_ecdsa_with_SHA256);
    // X.509 writes dates through 2049 as UTCTime with a two-digit year and later ones as
    // GeneralizedTime with four digits, so 2025 and 2099 need different types.
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notBefore(x.get())), V_ASN1_UTCTIME);
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(x.get())), V_ASN1_GENERALIZEDTIME);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(X509_get0_notBefore(x.get())))),
              "250101000000Z");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(X509_get0_notAfter(x.get())))),
              "20991231000000Z");
    ASSERT_EQ(X509_get_ext_count(x.get()), 1);
    // This call decodes into a new list that the caller owns, unlike the get0 calls, hence the
    // free below; dns points inside that list.
    auto* sans = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x.get(), NID_subject_alt_name, nullptr, nullptr));
    ASSERT_TRUE(sans);
    ASSERT_EQ(sk_GENERAL_NAME_num(sans), 1);
    auto* dns = sk_GENERAL_NAME_value(sans, 0);
    EXPECT_EQ(dns->type, GEN_DNS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns->d.dNSName))),
              "servidor.balcora.local");
    GENERAL_NAMES_free(sans);
    // Self-signed with its own key; the serial is positive and 20 bytes at most.
    EXPECT_EQ(X509_verify(x.get(), X509_get0_pubkey(x.get())), 1);
    const ASN1_INTEGER* serial = X509_get0_serialNumber(x.get());
    // OpenSSL keeps the sign in the type: a negative serial would be V_ASN1_NEG_INTEGER.
    EXPECT_EQ(ASN1_STRING_type(serial), V_ASN1_INTEGER);
    EXPECT_LE(ASN1_STRING_length(serial), 20);
}

TEST(IdentidadeRede, DuasIdentidadesDiferemNaChaveSerialEImpressao) {
    auto a = gerar_identidade_rede("PC");
    auto b = gerar_identidade_rede("PC");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->chave_pkcs8, b->chave_pkcs8);
    EXPECT_NE(impressao(a->cert_der), impressao(b->cert_der));
    auto xa = ler(a->cert_der), xb = ler(b->cert_der);
    EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(xa.get()), X509_get0_serialNumber(xb.get())), 0);
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(xa.get()), X509_get_subject_name(xb.get())), 0);
    // A key of another identity does not match the certificate.
    EXPECT_FALSE(chave_confere({a->cert_der, b->chave_pkcs8}));
    EXPECT_FALSE(chave_confere({a->cert_der, {}}));
}

TEST(IdentidadeRede, NomeCortadoEmSessentaCaracteres) {
    std::string longo;
    // This letter takes two bytes in UTF-8, which tells a cut by characters from one by bytes: the
    // 60 kept are 120 bytes.
    for (int i = 0; i < 70; ++i) longo += "ã";
    auto id = gerar_identidade_rede(longo);
    ASSERT_TRUE(id);
    auto x = ler(id->cert_der);
    std::string esperado = "Balcora ";
    for (int i = 0; i < 60; ++i) esperado += "ã";
    EXPECT_EQ(texto_cn(x.get()), esperado);
}

TEST(IdentidadeRede, ImpressaoEFormaCurta) {
    auto id = gerar_identidade_rede("PC");
    ASSERT_TRUE(id);
    auto imp = impressao(id->cert_der);
    ASSERT_EQ(imp.size(), 64u);
    EXPECT_EQ(imp.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(impressao_curta(imp), imp.substr(0, 4) + "-" + imp.substr(4, 4) + "-" + imp.substr(8, 4) + "-" +
                                        imp.substr(12, 4));
    // An incomplete last group is kept without padding.
    EXPECT_EQ(impressao_curta("abcde"), "abcd-e");
    EXPECT_EQ(impressao_curta(""), "");
}
