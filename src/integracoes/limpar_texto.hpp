#pragma once
// Names that arrive from outside the store (an invoice's supplier and items, a
// computer's name over the network) are kept without their control
// characters and cut to the column's length.
#include <cstddef>
#include <string>
#include <string_view>

namespace balcora::integracoes {

// The characters of `texto` in order, control characters (U+0000..U+001F,
// U+007F..U+009F) left out and not counted, until `maximo` have been kept.
// Nothing else changes: no trimming, no case change. A malformed UTF-8
// sequence comes out as U+FFFD.
std::string limpar_texto(std::string_view texto, std::size_t maximo);

}  // namespace balcora::integracoes
