/*
 * Classifies a data layer failure and turns it into two texts: the sentence for the user and a
 * form for debugging that also carries the cause. Both classifiers reduce SQLite's extended code
 * to its primary one.
 */
#include "dados/erro.hpp"

#include <sqlite3.h>

#include <cerrno>

namespace balcora::dados {

// The low byte of an extended code is the primary code: a UNIQUE violation is 2067, and 2067 &
// 0xff is 19, SQLITE_CONSTRAINT.
bool ErroDados::restricao() const {
    return tipo == Tipo::Consulta && (codigo & 0xff) == SQLITE_CONSTRAINT;
}

bool ErroDados::disco_cheio() const {
    if (tipo == Tipo::Invalido || tipo == Tipo::Regra) return false;
    // Some writes (the shared-memory file, a sync) report the disk's refusal as an I/O error.
    return (codigo & 0xff) == SQLITE_FULL ||
           ((codigo & 0xff) == SQLITE_IOERR && (sistema == ENOSPC || sistema == EDQUOT));
}

std::string ErroDados::mensagem() const {
    // A full disk looks like a damaged store unless it is named.
    const std::string cheio = disco_cheio() ? " " + std::string(FRASE_DISCO_CHEIO) : std::string();
    switch (tipo) {
        case Tipo::Abrir: return "Não foi possível abrir o banco de dados da loja." + cheio;
        case Tipo::Migrar: return "Não foi possível atualizar a estrutura do banco de dados." + cheio;
        case Tipo::Consulta: return "Erro ao ler ou gravar no banco de dados." + cheio;
        case Tipo::Invalido: return "Os dados gravados estão inválidos: " + texto;
        case Tipo::Regra: return texto;
    }
    // Reached only if tipo holds a value outside the enumeration; leaving out a default lets the
    // compiler warn about a new variant.
    return "Erro ao ler ou gravar no banco de dados.";
}

std::string ErroDados::depuracao() const {
    switch (tipo) {
        case Tipo::Abrir: return "Abrir(" + causa + ")";
        case Tipo::Migrar: return "Migrar(" + causa + ")";
        case Tipo::Consulta: return "Consulta(" + causa + ")";
        case Tipo::Invalido: return "Invalido(" + texto + ")";
        case Tipo::Regra: return "Regra(" + texto + ")";
    }
    return "?";
}

}  // namespace balcora::dados
