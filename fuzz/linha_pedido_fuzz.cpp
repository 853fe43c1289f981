// fontes: src/app/pedido/linha_pedido.cpp src/app/pedido.cpp
// Any bytes as one request line of the headless host: the whole line is read
// (JSON, id, window, command, arguments) without a crash, an exception or
// undefined behaviour; a refusal is a sentence, and what the host writes back
// (the echoed id, the arguments) can always be written.
#include <cstdint>
#include <string_view>

#include "app/pedido/linha_pedido.hpp"

using namespace balcora::app;

namespace {
void exigir(bool condicao) {
    if (!condicao) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view linha(reinterpret_cast<const char*>(dados), tamanho);
    auto r = ler_linha_de_pedido(linha);
    if (r.id) (void)r.id->dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!r.pedido) {
        exigir(r.pedido.error().starts_with("Pedido inválido: "));
        return 0;
    }
    (void)r.pedido->args.dump(-1, ' ', false, Json::error_handler_t::replace);
    return 0;
}
