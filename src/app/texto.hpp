#pragma once
// Code points of UTF-8 text, for the rules that look at characters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::app {

// None when the text is not valid UTF-8.
std::optional<std::vector<char32_t>> pontos_de_codigo(std::string_view s);
// The Unicode White_Space set.
bool espaco_unicode(char32_t c);
// Below 32, or from 127 to 159.
bool controle(char32_t c);

}  // namespace balcora::app
