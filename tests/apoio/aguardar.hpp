#pragma once
// Waits for something another thread or process does, looking every 10 ms
// until `limite`: never for time itself to pass.
#include <chrono>
#include <thread>

namespace balcora::teste {

template <class F>
bool aguardar(F&& condicao, std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    for (auto passado = std::chrono::milliseconds(0); passado < limite; passado += std::chrono::milliseconds(10)) {
        if (condicao()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace balcora::teste
