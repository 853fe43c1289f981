#pragma once
// The local network's failures; the text of each is the user's sentence, on
// the server (inside error bodies) and on the station (as command failures).
#include <cstdint>
#include <string>
#include <string_view>

namespace balcora::rede {

struct ErroRede {
    enum class Tipo : std::uint8_t {
        Identidade,
        EnderecoInvalido,
        CodigoFormato,
        CodigoRecusado,
        SemResposta,
        ServidorTrocado,
        NaoPareada,
        VersaoDiferente,
        Recusado,
        RespostaInvalida,
        PortaEmUso,
        // The typed code was wrong but the server's code still has attempts
        // left: type it again, no new code needed.
        CodigoErrado,
    };
    Tipo tipo;
    std::string texto;  // only Recusado: the server's own text

    bool operator==(const ErroRede&) const = default;
};

std::string mensagem(const ErroRede& e);
inline ErroRede erro_rede(ErroRede::Tipo t) { return {t, {}}; }

}  // namespace balcora::rede
