#pragma once
// The till's argument records on the record layer: the sale request with its
// tagged discount, and the credentials of the person who authorises.
#include "app/autorizar.hpp"
#include "dominio/registro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio::registro {

// The discount: {"tipo": …, "valor": …} with the two keys in either order and
// any other key ignored, or [tipo, valor]. "nenhum" takes no value (absent or
// null); "percentual" an unsigned 32-bit number; "valor" a signed 64-bit one.
template <>
Lido<Desconto> ler<Desconto>(const Json& v, Leitura& l);

}  // namespace balcora::dominio::registro

namespace balcora::app {

inline auto descrever(registro::De<Credencial>) {
    return registro::livre("Credencial", registro::campo("login", &Credencial::login),
                           registro::campo("senha", &Credencial::senha))
        .tambem_lista();
}

}  // namespace balcora::app
