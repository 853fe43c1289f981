#include "app/catalogo/base64.hpp"

#include "nuvem/enderecos.hpp"

namespace balcora::app {

// Canonical standard Base64 only: padded, no character outside the alphabet,
// no spare bits set (one reader for the whole program).
std::optional<std::vector<std::uint8_t>> de_base64_estrito(std::string_view texto) {
    return nuvem::de_base64_estrito(texto);
}

std::string para_base64(std::span<const std::uint8_t> bytes) { return nuvem::base64(bytes.data(), bytes.size()); }

}  // namespace balcora::app
