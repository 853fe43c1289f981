#pragma once
// Printing from the commands: this computer's printer settings, the store
// name of every header, the print job run on the blocking pool while the
// command waits, the printer list, and the printing of a sale (first print
// and reprint). A printing failure is a sentence; it never undoes what the
// command did before printing.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/comandos.hpp"
#include "app/estado_base.hpp"
#include "dominio/caixa/gaveta.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "impressora/config.hpp"
#include "impressora/documentos.hpp"

namespace balcora::app {

class Runtime;

// Never fails: no row gives the defaults (the simulated printer in demonstration mode); a row that
// cannot be read, is not settings or breaks a rule gives the defaults with no printer.
impressora::ConfigImpressora ler_config_impressora(Estado& estado);
// "Loja" when the store row is missing or cannot be read.
std::string ler_nome_da_loja(Estado& estado);

// The job itself, blocking: the print queue, the network printer, the simulated one or none.
std::expected<void, impressora::ErroConfigImpressora> tarefa_imprimir(const impressora::ConexaoImpressora& conexao,
                                                                      std::string_view titulo,
                                                                      std::span<const std::uint8_t> bytes);
// Runs the job on the blocking pool and waits; the user's sentence on failure. Without a runtime
// (a body called outside the dispatcher) the job runs on the calling thread.
std::expected<void, std::string> enviar_para_impressora(Runtime* runtime, impressora::ConexaoImpressora conexao,
                                                        std::string titulo, impressora::Bytes bytes);
inline std::expected<void, std::string> enviar_para_impressora(Runtime& runtime, impressora::ConexaoImpressora conexao,
                                                               std::string titulo, impressora::Bytes bytes) {
    return enviar_para_impressora(&runtime, std::move(conexao), std::move(titulo), std::move(bytes));
}
// The system's printers, read on the blocking pool; empty when the list cannot be made.
std::vector<std::string> listar_impressoras(Runtime* runtime);

// What the DANFE of the sale needs, when the sale has a stored NFC-e and the issuer can be read.
std::optional<impressora::DadosDanfe> ler_dados_danfe(Estado& estado, std::int64_t numero);

// Prints a registered sale: the DANFE NFC-e (followed by the full receipt when the sale has
// instalments or warranties) or the non-fiscal receipt. Job title "Venda " and the number.
std::expected<void, std::string> imprimir_venda(Estado& estado, Runtime* runtime,
                                                const impressora::ConfigImpressora& config,
                                                const dominio::VendaCompleta& venda, bool segunda_via);

// The blocking pool of the running program; none for a body called outside the dispatcher.
Runtime* runtime_da_chamada(const Chamada& ch);

// The receipt of a sale just registered, when this computer prints receipts: the warning for
// `aviso_impressao`, or none (printed, or nothing to print on).
std::optional<std::string> imprimir_venda_registrada(const Chamada& ch, const dominio::VendaCompleta& venda);

// The closing report of a shift, when a printer is configured (job "Fechamento de caixa"): the
// warning for `aviso_impressao`, or none. Signed with the name of the session's user.
std::optional<std::string> imprimir_fechamento_de_caixa(const Chamada& ch, const dominio::FechamentoDeCaixa& f);

}  // namespace balcora::app
