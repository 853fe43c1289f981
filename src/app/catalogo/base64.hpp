#pragma once
// Photos travel as padded standard Base64. Reading accepts only the canonical
// form: padding present, no bits beyond the data in the last character, no
// white space, no prefix; anything else is unreadable rather than guessed at.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::app {

std::optional<std::vector<std::uint8_t>> de_base64_estrito(std::string_view texto);
std::string para_base64(std::span<const std::uint8_t> bytes);

}  // namespace balcora::app
