#pragma once
// The till's argument records on the record layer: the sale request's tagged
// discount, and the credentials of the person who authorises.
#include "app/autorizar.hpp"
#include "dominio/registro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

// The discount: {"tipo": …, "valor": …} with the two keys in either order and
// any other key ignored, or [tipo, valor]. "nenhum" takes no value (absent or
// null); "percentual" an unsigned 32-bit number; "valor" a signed 64-bit one.
registro::Lido<Desconto> ler_desconto(const registro::Json& v);
registro::Json escrever_desconto(const Desconto& d);
inline registro::Proprio<Desconto> descrever(registro::De<Desconto>) { return {ler_desconto, escrever_desconto}; }

}  // namespace balcora::dominio

namespace balcora::app {

inline auto descrever(registro::De<Credencial>) {
    return registro::livre("Credencial", registro::campo("login", &Credencial::login),
                           registro::campo("senha", &Credencial::senha))
        .tambem_lista();
}

}  // namespace balcora::app
