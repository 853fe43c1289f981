/*
 * Works out a shift's expected cash, prepares cash movements and groups sale payments by form. The
 * functions share no state. Sums go through somar and subtrair, so the first step that fails ends
 * the call with its error and no partial result gets out.
 */
#include "dominio/caixa/gaveta.hpp"

#include "dominio/texto.hpp"

namespace balcora::dominio {

ResultadoDinheiro<Dinheiro> esperado_na_gaveta(const TotaisDaGaveta& t) {
    Dinheiro v = t.fundo;
    for (Dinheiro mais : {t.vendas, t.suprimentos, t.recebimentos}) {
        auto r = somar(v, mais);
        if (!r) return r;
        v = *r;
    }
    for (Dinheiro menos : {t.sangrias, t.devolucoes}) {
        auto r = subtrair(v, menos);
        if (!r) return r;
        v = *r;
    }
    return v;
}

std::string_view nome_do_movimento(TipoMovimentoCaixa tipo) {
    return tipo == TipoMovimentoCaixa::sangria ? "sangria" : "suprimento";
}

std::expected<MovimentoCaixa, ErroCaixa> normalizar_movimento(MovimentoCaixa m) {
    if (auto ok = conferir_valor_caixa(m.valor); !ok) return std::unexpected(ok.error());
    // Joined before the check, so the length limit applies to the text that is returned, not to
    // the spacing as typed.
    m.motivo = juntar_espacos(m.motivo);
    if (auto ok = conferir_motivo_caixa(m.motivo); !ok) return std::unexpected(ok.error());
    return m;
}

std::expected<std::vector<TotalDaForma>, ErroDinheiro> totais_por_forma(
    const std::vector<std::pair<std::string, Dinheiro>>& somas, Dinheiro troco) {
    std::vector<TotalDaForma> lista;
    // The bound must follow the values of FormaPagamento: a form numbered 7 or above would be left
    // out silently.
    for (std::uint8_t i = 0; i < 7; ++i) {
        const auto forma = static_cast<FormaPagamento>(i);
        Dinheiro valor = 0;
        for (const auto& [nome, soma] : somas) {
            if (nome != nome_da_forma(forma)) continue;
            auto r = somar(valor, soma);
            if (!r) return std::unexpected(r.error());
            valor = *r;
        }
        // Cash payments of 5000 with 1200 of change are listed as 3800.
        if (forma == FormaPagamento::dinheiro) {
            auto r = subtrair(valor, troco);
            if (!r) return std::unexpected(r.error());
            valor = *r;
        }
        if (valor != 0) lista.push_back(TotalDaForma{forma, valor});
    }
    return lista;
}

}  // namespace balcora::dominio
