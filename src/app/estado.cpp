#include "app/estado.hpp"

namespace balcora::app {

std::uint8_t papel_na_rede(Protegido<EstadoRede>& rede) {
    auto papel = rede.com([](EstadoRede& r) { return r.papel; });
    return papel ? *papel : static_cast<std::uint8_t>(Papel::caixa);
}

}  // namespace balcora::app
