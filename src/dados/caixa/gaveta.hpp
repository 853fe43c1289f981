#pragma once
// The drawer of a shift: its cash totals, the cash put in or taken out, and
// the closing against the counted cash.
#include <cstdint>
#include <string_view>

#include "dados/pool.hpp"
#include "dominio/caixa/gaveta.hpp"

namespace balcora::dados::caixa {

inline constexpr std::string_view FRASE_CAIXA_JA_FECHADO = "O caixa já está fechado.";

// The six cash amounts of the shift, in one statement; a shift that does not
// exist is a read failure.
Resultado<dominio::TotaisDaGaveta> totais_da_gaveta(const Conexao& c, std::int64_t turno_id);

// Inside the caller's BEGIN IMMEDIATE: this computer's open shift, the cash
// available, a withdrawal never above it, then the movement by `login`.
// `movimento` has passed normalizar_movimento.
Resultado<void> registrar_movimento(const Conexao& transacao, std::string_view computador,
                                    const dominio::MovimentoCaixa& movimento, std::string_view login);

// Inside the caller's BEGIN IMMEDIATE: closes this computer's open shift with
// the counted cash (already checked as an opening float is) and sums it up.
// `aviso_impressao` is left empty.
Resultado<dominio::FechamentoDeCaixa> fechar_turno(const Conexao& transacao, std::string_view computador,
                                                   std::string_view login, dominio::Dinheiro contado);

}  // namespace balcora::dados::caixa
