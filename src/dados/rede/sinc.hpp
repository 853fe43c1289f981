#pragma once
// What the server and its stations keep in step: the catalogue (the store row
// and the users) with its version counter, and the station's upload queue.
#include <cstdint>
#include <string>

#include "dados/acesso.hpp"
#include "dados/pool.hpp"

namespace balcora::dados {

// The server's catalogue version (sinc_versao).
Resultado<std::int64_t> ler_versao_catalogo(const Conexao& c);
// The whole catalogue as one JSON text, built by the database.
Resultado<std::string> montar_catalogo(const Conexao& c);

// The version of the last catalogue this station applied.
Resultado<std::int64_t> ler_catalogo_versao(const Conexao& c);
Resultado<std::int64_t> contar_pendentes(const Conexao& c);
Resultado<void> apagar_fila_ate(const Conexao& c, std::int64_t seq);

// Applies the server's answer (text already known to be JSON) in one
// transaction: with a catalogue, the store row, the users and the version;
// always the time of the last synchronisation. A statement the database
// refuses is Invalido with "dados do servidor recusados: " and its reason.
Resultado<void> aplicar_catalogo(Pool& pool, const std::string& resposta, bool com_catalogo);

}  // namespace balcora::dados
