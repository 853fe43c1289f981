#pragma once
// The store's cashback rule as the screen saves it and the sale reads it.
#include <cstdint>
#include <optional>
#include <string>

#include "dominio/descricao.hpp"

namespace balcora::dominio {

struct RegrasCashback {
    std::uint32_t percentual = 0;  // hundredths of a percent of what was paid; 0 turns cashback off
    std::uint32_t validade_dias = 90;

    bool operator==(const RegrasCashback&) const = default;
};

inline auto descrever(registro::De<RegrasCashback>) {
    return registro::estrito("RegrasCashback", registro::campo("percentual", &RegrasCashback::percentual),
                             registro::campo("validade_dias", &RegrasCashback::validade_dias));
}

// The sentence of the first range the rule leaves; none when it may be saved.
std::optional<std::string> conferir_regras_cashback(const RegrasCashback& regras);

}  // namespace balcora::dominio
