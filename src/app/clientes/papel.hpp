#pragma once
// Printing a paper of store credit or exchanges after the command's change
// and its audit: nothing when this computer has no printer, else the job on
// the blocking pool; a failure is the warning the answer carries.
#include <optional>
#include <string>

#include "app/comandos.hpp"
#include "impressora/config.hpp"
#include "impressora/cupom.hpp"

namespace balcora::app {

// Whether this computer prints at all (a connection other than none).
bool tem_impressora(const impressora::ConfigImpressora& config);

// The job's failure sentence, or none when it printed.
std::optional<std::string> imprimir_papel(const Chamada& ch, const impressora::ConfigImpressora& config,
                                          std::string titulo, impressora::Bytes bytes);

// The CPF as receipts show it: masked when it is a valid document, else as stored.
std::string cpf_impresso(const std::string& guardado);

}  // namespace balcora::app
