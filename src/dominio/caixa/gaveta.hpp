#pragma once
// The cash drawer of a shift: what it should hold, the cash put in or taken
// out during the shift, and the summary of its closing.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

// The cash amounts of one shift, each summed from its own records.
struct TotaisDaGaveta {
    Dinheiro fundo = 0;         // the opening float
    Dinheiro vendas = 0;        // cash payments minus change of the shift's sales, cancelled ones included
    Dinheiro suprimentos = 0;   // cash put in
    Dinheiro sangrias = 0;      // cash taken out
    Dinheiro devolucoes = 0;    // cash given back by cancellations made in this shift
    Dinheiro recebimentos = 0;  // store-credit instalments received in cash

    bool operator==(const TotaisDaGaveta&) const = default;
};

// fundo + vendas + suprimentos + recebimentos − sangrias − devolucoes, checked at every step.
ResultadoDinheiro<Dinheiro> esperado_na_gaveta(const TotaisDaGaveta& t);

enum class TipoMovimentoCaixa : std::uint8_t { sangria, suprimento };
std::string_view nome_do_movimento(TipoMovimentoCaixa tipo);

struct MovimentoCaixa {
    TipoMovimentoCaixa tipo = TipoMovimentoCaixa::suprimento;
    Dinheiro valor = 0;
    std::string motivo{};

    bool operator==(const MovimentoCaixa&) const = default;
};

inline registro::Enumeracao<TipoMovimentoCaixa> descrever(registro::De<TipoMovimentoCaixa>) {
    return {"TipoMovimentoCaixa", 2, nome_do_movimento};
}
inline auto descrever(registro::De<MovimentoCaixa>) {
    return registro::estrito("MovimentoCaixa", registro::campo("tipo", &MovimentoCaixa::tipo),
                             registro::campo("valor", &MovimentoCaixa::valor),
                             registro::campo("motivo", &MovimentoCaixa::motivo))
        .tambem_lista();
}

// The amount from 1 centavo to the maximum, then the reason with its words
// joined by single spaces and at most 100 characters.
std::expected<MovimentoCaixa, ErroCaixa> normalizar_movimento(MovimentoCaixa movimento);

struct TotalDaForma {
    FormaPagamento forma = FormaPagamento::dinheiro;
    Dinheiro valor = 0;

    bool operator==(const TotalDaForma&) const = default;
};

// The payment sums of the shift's sales by form name, in the order of the
// forms, the change taken from cash; forms that come to 0 are left out.
// `somas` pairs a stored form name with its sum; unknown names are ignored.
std::expected<std::vector<TotalDaForma>, ErroDinheiro> totais_por_forma(
    const std::vector<std::pair<std::string, Dinheiro>>& somas, Dinheiro troco);

inline auto descrever(registro::De<TotaisDaGaveta>) {
    using T = TotaisDaGaveta;
    return registro::estrito("TotaisDaGaveta", registro::campo("fundo", &T::fundo), registro::campo("vendas", &T::vendas),
                             registro::campo("suprimentos", &T::suprimentos), registro::campo("sangrias", &T::sangrias),
                             registro::campo("devolucoes", &T::devolucoes),
                             registro::campo("recebimentos", &T::recebimentos));
}
inline auto descrever(registro::De<TotalDaForma>) {
    return registro::estrito("TotalDaForma", registro::campo("forma", &TotalDaForma::forma),
                             registro::campo("valor", &TotalDaForma::valor));
}

// The summary of a closed shift.
struct FechamentoDeCaixa {
    std::int64_t turno_id = 0;
    TotaisDaGaveta dinheiro{};
    Dinheiro esperado = 0;
    Dinheiro contado = 0;
    Dinheiro diferenca = 0;  // contado − esperado: negative when cash is missing
    std::vector<TotalDaForma> por_forma{};
    std::int64_t vendas = 0;      // the shift's sales not cancelled in this shift
    std::int64_t canceladas = 0;  // the shift's sales cancelled in this shift
    Dinheiro total_vendido = 0;
    Dinheiro crediario_recebido = 0;  // store-credit payments of the shift, every form
    std::optional<std::string> aviso_impressao{};

    bool operator==(const FechamentoDeCaixa&) const = default;
};

inline auto descrever(registro::De<FechamentoDeCaixa>) {
    using F = FechamentoDeCaixa;
    return registro::estrito(
        "FechamentoDeCaixa", registro::campo("turno_id", &F::turno_id), registro::campo("dinheiro", &F::dinheiro),
        registro::campo("esperado", &F::esperado), registro::campo("contado", &F::contado),
        registro::campo("diferenca", &F::diferenca), registro::campo("por_forma", &F::por_forma),
        registro::campo("vendas", &F::vendas), registro::campo("canceladas", &F::canceladas),
        registro::campo("total_vendido", &F::total_vendido), registro::campo("crediario_recebido", &F::crediario_recebido),
        registro::campo("aviso_impressao", &F::aviso_impressao));
}

}  // namespace balcora::dominio
