#include "dados/erro.hpp"

#include <sqlite3.h>

namespace balcora::dados {

bool ErroDados::restricao() const {
    return tipo == Tipo::Consulta && (codigo & 0xff) == SQLITE_CONSTRAINT;
}

std::string ErroDados::mensagem() const {
    switch (tipo) {
        case Tipo::Abrir: return "Não foi possível abrir o banco de dados da loja.";
        case Tipo::Migrar: return "Não foi possível atualizar a estrutura do banco de dados.";
        case Tipo::Consulta: return "Erro ao ler ou gravar no banco de dados.";
        case Tipo::Invalido: return "Os dados gravados estão inválidos: " + texto;
        case Tipo::Regra: return texto;
    }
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
