#include "app/catalogo/base64.hpp"

#include <sodium.h>

namespace balcora::app {

// libsodium's reader refuses missing padding and non-zero trailing bits, and
// with no characters to ignore it stops at the first one outside the
// alphabet; stopping before the end of the text is a refusal too.
std::optional<std::vector<std::uint8_t>> de_base64_estrito(std::string_view texto) {
    std::vector<std::uint8_t> bytes(texto.size() / 4 * 3 + 3);
    std::size_t n = 0;
    const char* fim = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), texto.data(), texto.size(), nullptr, &n, &fim,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fim != texto.data() + texto.size())
        return std::nullopt;
    bytes.resize(n);
    return bytes;
}

std::string para_base64(std::span<const std::uint8_t> bytes) {
    std::string texto(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(texto.data(), texto.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    texto.resize(texto.size() - 1);  // the terminating NUL
    return texto;
}

}  // namespace balcora::app
