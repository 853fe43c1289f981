/*
 * Finds, opens and describes a computer's cash shift, which counts as open while fechado_em is
 * null in its turnos row. Opening goes through the same lookup twice, before the insert as a guard
 * and after it to answer the stored row, so both must run in one write transaction. The date and
 * time helpers ask SQLite for local time, so they follow the clock of the machine running it.
 */
#include "dados/caixa/turnos.hpp"

#include "dados/acesso.hpp"
#include "dados/caixa/linha.hpp"

namespace balcora::dados::caixa {

Resultado<std::optional<Turno>> buscar_turno_aberto(const Conexao& c, std::string_view computador) {
    return um<Turno>(c, "SELECT id, aberto_por, aberto_em, fundo FROM turnos WHERE computador = ?1 AND fechado_em IS NULL",
                     computador);
}

Resultado<std::optional<Turno>> consultar_turno_aberto(Pool& pool, std::string_view computador) {
    return com_leitura(pool, [&](const Conexao& c) { return buscar_turno_aberto(c, computador); });
}

Resultado<dominio::Data> ler_data_de_hoje(const Conexao& c) {
    std::optional<std::string> texto;
    auto r = cada_linha(c, "SELECT date('now', 'localtime')", [&](LeitorLinha& l) {
        texto = l.texto_opcional();
        return l.fim();
    });
    if (!r) return std::unexpected(r.error());
    return data_de_hoje(texto);
}

// An absent text, a length other than ten and a text that does not parse all end in the same
// refusal, so callers get either a real date or one message to show.
Resultado<dominio::Data> data_de_hoje(const std::optional<std::string>& texto) {
    // date() answers NULL when the clock is beyond what it can write.
    std::optional<dominio::Data> hoje;
    if (texto && texto->size() == 10) hoje = dominio::data_de_texto(*texto);
    if (!hoje) return std::unexpected(ErroDados::regra(std::string(FRASE_DATA_INVALIDA)));
    return *hoje;
}

Resultado<Turno> abrir_turno(const Conexao& transacao, std::string_view computador, std::string_view login,
                             dominio::Dinheiro fundo) {
    auto aberto = buscar_turno_aberto(transacao, computador);
    if (!aberto) return std::unexpected(aberto.error());
    if (*aberto) return std::unexpected(ErroDados::regra(std::string(FRASE_CAIXA_JA_ABERTO)));
    if (auto r = transacao.executar("INSERT INTO turnos (computador, aberto_por, fundo) VALUES (?1, ?2, ?3)",
                                    computador, login, fundo);
        !r)
        return std::unexpected(r.error());
    // The id and aberto_em are filled in by the database, so the row is read again instead of
    // being built from the arguments.
    auto novo = buscar_turno_aberto(transacao, computador);
    if (!novo) return std::unexpected(novo.error());
    if (!*novo) return std::unexpected(ErroDados::regra(std::string(FRASE_CAIXA_FECHADO)));
    return **novo;
}

// A missing value is reported as a query error here, not as the rule message that data_de_hoje
// gives.
Resultado<std::string> ler_data_hora_local(const Conexao& c) {
    auto texto = TRY(um<std::string>(c, "SELECT strftime('%d/%m/%Y %H:%M', 'now', 'localtime')"));
    if (!texto) return std::unexpected(ErroDados::consulta("relógio sem data"));
    return *texto;
}

}  // namespace balcora::dados::caixa
