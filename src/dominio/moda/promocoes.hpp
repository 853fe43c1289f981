#pragma once
// Promotions: the request to create one, the checks it must pass before the
// database is consulted, and the discount a rule stands for when it is held
// against a profile's ceiling.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "dominio/calendario.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::dominio {

enum class ErroPromocao : std::uint8_t {
    NomeInvalido,
    PercentualInvalido,
    LevePagueInvalido,
    FimAntesDoInicio,
    MaisDeUmAno,
    SemAlvo,
};
std::string mensagem(ErroPromocao e);

inline constexpr std::string_view FRASE_DATAS_PROMOCAO = "Datas da promoção inválidas.";

struct NovaPromocao {
    std::string nome{};
    RegraPromocao regra{};
    std::optional<std::int64_t> produto_id{};
    std::optional<std::int64_t> categoria_id{};
    std::string inicio{};
    std::string fim{};

    bool operator==(const NovaPromocao&) const = default;
};

inline auto descrever(registro::De<NovaPromocao>) {
    using N = NovaPromocao;
    return registro::estrito(
        "NovaPromocao", registro::campo("nome", &N::nome), registro::campo("regra", &N::regra),
        registro::campo("produto_id", &N::produto_id), registro::campo("categoria_id", &N::categoria_id),
        registro::campo("inicio", &N::inicio), registro::campo("fim", &N::fim));
}

struct PromocaoValidada {
    std::string nome{};  // words joined by single spaces
    Data inicio{};
    Data fim{};
};

// Name, rule, days, their order and a period of at most 365 days, in that
// order; the first failure is the sentence.
std::expected<PromocaoValidada, std::string> validar_promocao(const NovaPromocao& nova);

// Hundredths of a percent: the percentage itself, or the share of free pieces
// of a take-and-pay group, truncated.
std::uint32_t desconto_equivalente(const RegraPromocao& regra);

// "20%", "12,50%", "33,33%".
std::string texto_percentual_promocao(std::uint32_t p);

// The creator's ceiling is passed; "Promoção de … passa do seu limite …".
std::string frase_promocao_acima_do_limite(std::uint32_t p, Taxa teto);

inline constexpr std::string_view FRASE_SO_DONO_AUTORIZA =
    "Só o dono autoriza promoção acima do limite do gerente.";

}  // namespace balcora::dominio
