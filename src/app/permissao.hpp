#pragma once
// The fifteen permissions and the four profiles. The code is the position in
// the list; the name is the only text form (JSON, the stored list, the session
// answer), compared exactly.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace balcora::app {

enum class Permissao : std::uint8_t {
    configurar_loja = 0,
    acessar_gerencia = 1,
    gerenciar_usuarios = 2,
    configurar_rede = 3,
    cadastrar_produtos = 4,
    criar_categoria = 5,
    movimentar_estoque = 6,
    vender = 7,
    desconto_alto = 8,
    autorizar_troca = 9,
    cancelar_venda = 10,
    gerenciar_vendedores = 11,
    gerenciar_crediario = 12,
    ver_relatorios = 13,
    contas_pagar = 14,
};

inline constexpr std::array<std::string_view, 15> NOMES_PERMISSAO = {
    "configurar_loja",    "acessar_gerencia",     "gerenciar_usuarios",  "configurar_rede", "cadastrar_produtos",
    "criar_categoria",    "movimentar_estoque",   "vender",              "desconto_alto",   "autorizar_troca",
    "cancelar_venda",     "gerenciar_vendedores", "gerenciar_crediario", "ver_relatorios",  "contas_pagar",
};

constexpr std::string_view nome(Permissao p) { return NOMES_PERMISSAO[static_cast<std::uint8_t>(p)]; }
constexpr std::optional<Permissao> permissao_de_nome(std::string_view n) {
    for (std::size_t i = 0; i < NOMES_PERMISSAO.size(); ++i)
        if (NOMES_PERMISSAO[i] == n) return static_cast<Permissao>(i);
    return std::nullopt;
}

enum class Perfil : std::uint8_t { operador = 0, fiscal = 1, gerente = 2, dono = 3 };

inline constexpr std::array<std::string_view, 4> NOMES_PERFIL = {"operador", "fiscal", "gerente", "dono"};

constexpr std::string_view nome(Perfil p) { return NOMES_PERFIL[static_cast<std::uint8_t>(p)]; }
constexpr std::optional<Perfil> perfil_de_nome(std::string_view n) {
    for (std::size_t i = 0; i < NOMES_PERFIL.size(); ++i)
        if (NOMES_PERFIL[i] == n) return static_cast<Perfil>(i);
    return std::nullopt;
}

}  // namespace balcora::app
