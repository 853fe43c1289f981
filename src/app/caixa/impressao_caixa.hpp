#pragma once
// What the till prints: the receipt of a new sale and the closing report of a
// shift, on this computer's receipt printer. A printing failure is a warning
// sentence; it never undoes the sale or the closing.
#include <optional>
#include <string>
#include <string_view>

#include "app/comandos.hpp"
#include "dominio/caixa/gaveta.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "impressora/config.hpp"

namespace balcora::app {

// Whether this computer's printer settings name a connection.
bool impressora_configurada(Estado& estado);

// Printed only when the settings name a connection and ask for the sale receipt.
std::optional<std::string> imprimir_cupom_da_venda(const Chamada& ch, const dominio::VendaCompleta& venda);

// Printed whenever the settings name a connection; the drawer is not opened.
std::optional<std::string> imprimir_fechamento(const Chamada& ch, const dominio::FechamentoDeCaixa& f);

struct CabecalhoFechamento {
    std::string_view loja;
    std::string_view computador;
    std::string_view data_hora;    // local "dd/mm/aaaa hh:mm", empty when the clock could not be read
    std::string_view fechado_por;  // the session user's name
};

// The closing report's bytes.
impressora::Bytes montar_cupom_de_fechamento(const impressora::ConfigImpressora& config, const CabecalhoFechamento& c,
                                             const dominio::FechamentoDeCaixa& f);

}  // namespace balcora::app
