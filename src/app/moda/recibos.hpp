#pragma once
// The quote and consignment printouts: non-fiscal piece lists on this
// computer's receipt printer. Every printing problem comes back as a sentence.
#include <optional>
#include <string>

#include "app/comandos.hpp"
#include "dominio/moda/condicional.hpp"
#include "dominio/moda/orcamentos.hpp"
#include "impressora/documentos.hpp"

namespace balcora::app {

impressora::CupomDePecas cupom_do_orcamento(std::string loja, const dominio::Orcamento& orcamento);
impressora::CupomDePecas cupom_do_condicional(std::string loja, const dominio::Condicional& condicional);

// None when the job was handed to the printer.
std::optional<std::string> recibo_orcamento(const Chamada& ch, const dominio::Orcamento& orcamento);
std::optional<std::string> recibo_condicional(const Chamada& ch, const dominio::Condicional& condicional);

}  // namespace balcora::app
