#pragma once
// The one way a message becomes a call, shared by the window's adapter and
// the headless host: the command, the calling window, the argument value (parsed
// once, on its way in, and moved from there) and where it repeated keys.
#include <string>
#include <string_view>

#include "app/despachante.hpp"

namespace balcora::app {

// `raiz`: the JSON pointer of the argument object inside the parsed message
// ("" when the message is the argument object itself). Repeated keys outside
// it are not the arguments' concern.
Pedido montar_pedido(std::string comando, std::string janela, Json args, const registro::Repeticoes& onde,
                     std::string_view raiz = "");

}  // namespace balcora::app
