/*
 * Checks that the strict decoder accepts exactly one spelling for each byte sequence, refusing
 * loose padding, white space and other alphabets, and that it reverses the encoder.
 */
#include "app/catalogo/base64.hpp"

#include <gtest/gtest.h>

using balcora::app::de_base64_estrito;
using balcora::app::para_base64;

TEST(Base64Estrito, SoAFormaCanonica) {
    // In "QR==", R is 17, binary 010001, and its low four bits carry no data, so they must be
    // zero; Q, 010000, passes. The empty text is valid and gives zero bytes, unlike nullopt.
    const std::pair<const char*, std::optional<std::string>> casos[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"", ""},
        {"QR==", std::nullopt},   // bits beyond the data
        {"QUJ=", std::nullopt},
        {"QQ", std::nullopt},     // padding missing
        {"QQ=", std::nullopt},
        {"QQ===", std::nullopt},
        {"Q Q==", std::nullopt},  // white space
        {"QUJD\n", std::nullopt},
        {"data:image/jpeg;base64,QUJD", std::nullopt},
        {"QU=D", std::nullopt},
        {"QUJDQQ==QQ==", std::nullopt},
        {"QUJ-", std::nullopt},   // URL alphabet
    };
    for (const auto& [texto, esperado] : casos) {
        auto r = de_base64_estrito(texto);
        if (!esperado) {
            EXPECT_FALSE(r) << texto;
            continue;
        }
        ASSERT_TRUE(r) << texto;
        EXPECT_EQ(std::string(r->begin(), r->end()), *esperado) << texto;
    }
}

TEST(Base64Estrito, IdaEVoltaDeTodosOsBytes) {
    std::vector<std::uint8_t> bytes;
    // 7 and 256 share no factor, so every byte value occurs. The 769 bytes leave one over after
    // groups of three, which exercises the "==" ending.
    for (int i = 0; i < 256 * 3 + 1; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
    const auto texto = para_base64(bytes);
    EXPECT_EQ(texto.size() % 4, 0u);
    EXPECT_EQ(de_base64_estrito(texto), bytes);
}
