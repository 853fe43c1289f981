#pragma once
// Finding the store servers announced on the local network: a three-second
// browse, each instance listed once with its lowest IPv4 address.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/rede/anuncio.hpp"
#include "dominio/descricao.hpp"
#include "rede/erro_rede.hpp"

namespace balcora::app {

inline constexpr std::chrono::milliseconds DURACAO_PROCURA{3000};

struct LojaEncontrada {
    std::string loja;
    std::string computador;
    std::string endereco;  // "192.168.0.10:47800"
    std::uint32_t versao = 0;

    bool operator==(const LojaEncontrada&) const = default;
};

inline auto descrever(dominio::registro::De<LojaEncontrada>) {
    namespace r = dominio::registro;
    return r::estrito("LojaEncontrada", r::campo("loja", &LojaEncontrada::loja),
                      r::campo("computador", &LojaEncontrada::computador),
                      r::campo("endereco", &LojaEncontrada::endereco), r::campo("versao", &LojaEncontrada::versao));
}

// The TXT `v` as an unsigned 32-bit decimal: an optional "+", then digits only.
std::optional<std::uint32_t> ler_versao(std::string_view texto);

// The resolutions, in the order seen, as the list of servers: IPv4 only,
// an instance seen more than once keeps the addresses of all its
// resolutions and the port and TXT of the last, sorted by full name.
std::vector<LojaEncontrada> lojas_encontradas(const std::vector<ServicoResolvido>& resolvidos);

// Browses for DURACAO_PROCURA; a responder that cannot start or refuses the
// browse is SemResposta.
std::expected<std::vector<LojaEncontrada>, rede::ErroRede> procurar_servidores(Navegador& navegador);

}  // namespace balcora::app
