#include "dominio/crediario.hpp"

#include <algorithm>

namespace balcora::dominio {

std::expected<void, ErroCliente> validar_regras_crediario(const RegrasCrediario& r) {
    using T = ErroCliente::Tipo;
    if (r.juros_mora > maximo_juros_mora_crediario) return std::unexpected(ErroCliente{.tipo = T::juros_mora});
    if (r.tolerancia_dias > maxima_tolerancia_crediario) return std::unexpected(ErroCliente{.tipo = T::tolerancia});
    if (r.parcelas_max < 1 || r.parcelas_max > maximo_parcelas_crediario) {
        return std::unexpected(ErroCliente::parcelas_ate(maximo_parcelas_crediario));
    }
    return {};
}

std::expected<std::vector<ParcelaPrevista>, ErroCliente> calcular_parcelas(Dinheiro total, std::uint8_t n,
                                                                           const Data& base,
                                                                           std::uint8_t parcelas_max) {
    if (n == 0 || n > parcelas_max) return std::unexpected(ErroCliente::parcelas_ate(parcelas_max));
    if (total < 1) return std::unexpected(ErroCliente{.tipo = ErroCliente::Tipo::limite});
    // Every instalment is at least one centavo, so a total of fewer centavos than
    // instalments allows only as many instalments as it has centavos.
    if (total < n) return std::unexpected(ErroCliente::parcelas_ate(std::min<Dinheiro>(total, parcelas_max)));

    const Dinheiro cada = total / n;
    const Dinheiro resto = total % n;
    std::vector<ParcelaPrevista> parcelas;
    parcelas.reserve(n);
    for (std::uint8_t j = 1; j <= n; ++j) {
        parcelas.push_back({j, somar_meses(base, j), j == 1 ? cada + resto : cada});
    }
    return parcelas;
}

std::string texto_regras_crediario(Taxa juros_mora) {
    return "Em atraso: multa de " + texto_percentual(multa_crediario) + " sobre a parcela e juros de mora de " +
           texto_percentual(juros_mora) + " ao mês, proporcionais aos dias.";
}

}  // namespace balcora::dominio
