#include "app/runtime.hpp"

#include <algorithm>
#include <thread>

namespace balcora::app {

namespace {
std::size_t trabalhadores_padrao(std::size_t pedido) {
    if (pedido) return pedido;
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}
}  // namespace

Runtime::Runtime(std::size_t trabalhadores, std::size_t bloqueio)
    : trabalho_(trabalhadores_padrao(trabalhadores)), bloqueio_(std::max<std::size_t>(1, bloqueio)) {}

Runtime::~Runtime() { parar(); }

void Runtime::parar() {
    trabalho_.stop();
    bloqueio_.stop();
    trabalho_.join();
    bloqueio_.join();
}

}  // namespace balcora::app
