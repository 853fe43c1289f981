#pragma once
// JSON values written as text in one pass, byte for byte as the JSON
// library's compact form with ill-formed UTF-8 replaced (dump(-1, ' ', false,
// replace)): members in their order, no spaces, text kept as UTF-8 with only
// what must be escaped escaped. Null, booleans, integers and text with nothing
// to escape are written here; floats and text to escape or to mend go through
// the library itself.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace balcora::dominio::json_texto {

void valor(std::string& saida, const nlohmann::ordered_json& v);
// A JSON string: the text between quotes.
void texto(std::string& saida, std::string_view t);
void inteiro(std::string& saida, std::int64_t n);
void natural(std::string& saida, std::uint64_t n);

}  // namespace balcora::dominio::json_texto
