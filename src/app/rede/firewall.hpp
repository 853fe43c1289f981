#pragma once
// The server's inbound firewall rule and the network's profile, as the
// network screen shows them.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dominio/descricao.hpp"
#include "plataforma/firewall.hpp"

namespace balcora::app {

inline constexpr std::string_view FRASE_PROGRAMA_NAO_LOCALIZADO = "Não foi possível localizar o programa.";
inline constexpr std::string_view FRASE_FIREWALL_NAO_LIBEROU =
    "O firewall não foi liberado: a senha de administrador foi recusada ou a confirmação falhou.";
inline constexpr std::string_view FRASE_REGRA_NAO_APARECEU =
    "A regra não apareceu no firewall. Tente de novo com a senha de administrador.";
inline constexpr std::string_view FRASE_FIREWALL_DEMONSTRACAO = "No modo demonstração o firewall não é alterado.";

struct SituacaoFirewall {
    bool regra = false;
    std::optional<std::string> perfil_rede;

    bool operator==(const SituacaoFirewall&) const = default;
};

inline auto descrever(dominio::registro::De<SituacaoFirewall>) {
    namespace r = dominio::registro;
    return r::estrito("SituacaoFirewall", r::campo("regra", &SituacaoFirewall::regra),
                      r::campo("perfilRede", &SituacaoFirewall::perfil_rede));
}

SituacaoFirewall ler_situacao_firewall(plataforma::Firewall& firewall, std::uint16_t porta);

// Adds the rule unless it is there, then reads the situation again; the rule
// still missing afterwards is a failure. `programa`: this program's file,
// none when it could not be found.
std::expected<SituacaoFirewall, std::string> adicionar_regra_firewall(
    plataforma::Firewall& firewall, std::uint16_t porta, const std::optional<std::filesystem::path>& programa);

}  // namespace balcora::app
