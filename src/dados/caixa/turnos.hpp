#pragma once
// The cash shift of each computer: at most one open at a time, open across
// days and restarts until its closing count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dados/pool.hpp"
#include "dominio/calendario.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dados::caixa {

struct Turno {
    std::int64_t id = 0;
    std::string aberto_por{};
    std::string aberto_em{};  // UTC time stamp written by the column default
    dominio::Dinheiro fundo = 0;

    bool operator==(const Turno&) const = default;
};

inline auto descrever(dominio::registro::De<Turno>) {
    namespace r = dominio::registro;
    return r::estrito("Turno", r::campo("id", &Turno::id), r::campo("aberto_por", &Turno::aberto_por),
                      r::campo("aberto_em", &Turno::aberto_em), r::campo("fundo", &Turno::fundo));
}

inline constexpr std::string_view FRASE_CAIXA_FECHADO = "O caixa está fechado. Abra o caixa para vender.";
inline constexpr std::string_view FRASE_CAIXA_JA_ABERTO = "O caixa já está aberto neste computador.";
inline constexpr std::string_view FRASE_DATA_INVALIDA = "Data do computador inválida. Confira o relógio do computador.";

// This computer's open shift, read on the caller's connection (normally inside
// the caller's write transaction, so the shift cannot close under its writes).
// Never refuses by itself: none when the drawer is closed.
Resultado<std::optional<Turno>> buscar_turno_aberto(const Conexao& c, std::string_view computador);

// The same read for callers holding no transaction: a pooled connection and a plain BEGIN.
Resultado<std::optional<Turno>> consultar_turno_aberto(Pool& pool, std::string_view computador);

// The business day in this computer's local time, as SQLite reports it.
Resultado<dominio::Data> ler_data_de_hoje(const Conexao& c);

// Inside the caller's BEGIN IMMEDIATE: refuses when this computer already has an
// open shift, inserts one with the float and answers the row as stored.
// `fundo` has passed conferir_fundo_caixa.
Resultado<Turno> abrir_turno(const Conexao& transacao, std::string_view computador, std::string_view login,
                             dominio::Dinheiro fundo);

// The local date and time "dd/mm/aaaa hh:mm" of the printed reports.
Resultado<std::string> ler_data_hora_local(const Conexao& c);

}  // namespace balcora::dados::caixa
