#pragma once
// What the till prints: the receipt of a new sale and the closing report of a
// shift, on this computer's receipt printer. A printing failure is a warning
// sentence; it never undoes the sale or the closing.
#include <optional>
#include <string>

#include "app/comandos.hpp"
#include "dominio/caixa/gaveta.hpp"
#include "dominio/caixa/venda_completa.hpp"

namespace balcora::app {

// Whether this computer's printer settings name a connection.
bool impressora_configurada(Estado& estado);

// Printed only when the settings name a connection and ask for the sale receipt.
std::optional<std::string> imprimir_cupom_da_venda(const Chamada& ch, const dominio::VendaCompleta& venda);

// Printed whenever the settings name a connection; the drawer is not opened.
std::optional<std::string> imprimir_fechamento(const Chamada& ch, const dominio::FechamentoDeCaixa& f);

}  // namespace balcora::app
