/*
 * Builds the query error for a column whose storage type a row reader refused.
 */
#include "dados/acesso.hpp"

#include <fmt/format.h>

namespace balcora::dados::linha {

ErroDados tipo_inesperado(const Instrucao& st, int coluna) {
    const char* nome = sqlite3_column_name(st.bruto(), coluna);
    // sqlite3_column_name may return null, hence the "?".
    return ErroDados::consulta(fmt::format("coluna {} ({}) de tipo {} inesperado", coluna, nome ? nome : "?",
                                           st.tipo(coluna)));
}

}  // namespace balcora::dados::linha
