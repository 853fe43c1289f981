// The closing report's layout, byte for byte where it matters.
#include <gtest/gtest.h>

#include "impressora/documentos.hpp"

using namespace balcora;

namespace {

// Keeps every byte, zero bytes included, so the report can be searched as a string.
std::string texto(const impressora::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

// The expected pieces must appear in this order, but the search allows other output between them,
// so only the listed bytes are fixed.
TEST(FechamentoImpresso, OrdemDasLinhasEFaltaEmNegrito) {
    impressora::ConfigImpressora config;
    config.colunas = 32;
    config.pagina = impressora::PaginaDeCodigo::sem_acento;
    // The figures agree: 10000 + 17190 - 500 - 12990 = 13700 expected, and 13000 counted leaves
    // -700. The report prints that as FALTA 7,00, without the sign.
    const dominio::FechamentoDeCaixa f{
        .turno_id = 3,
        .dinheiro = {.fundo = 10000, .vendas = 17190, .sangrias = 500, .devolucoes = 12990},
        .esperado = 13700,
        .contado = 13000,
        .diferenca = -700,
        .por_forma = {{dominio::FormaPagamento::dinheiro, 4200}, {dominio::FormaPagamento::pix, 4784}},
        .vendas = 2,
        .canceladas = 1,
        .total_vendido = 8984,
    };
    const auto t = texto(impressora::montar_cupom_de_fechamento(config, "Loja da Ana", "CAIXA1", "07/03/2025 14:05", f, "Ana"));
    const std::string esc = "\x1b";
    // Literals are split after \x01 and \x02 because a hex escape would swallow a following D, F
    // or A. Zero bytes are built with std::string(1, '\0'), since a literal converted to a string
    // would stop there.
    const std::string linhas[] = {
        esc + "a\x01" + esc + "E\x01" + "Loja da Ana\n",
        "FECHAMENTO DE CAIXA\n" + esc + "E" + std::string(1, '\0') + "Caixa CAIXA1\n07/03/2025 14:05\n",
        std::string(32, '-') + "\n" + esc + "a" + std::string(1, '\0'),
        "Vendas                         2\n",
        "  Dinheiro                 42,00\n",
        "  PIX                      47,84\n",
        esc + "E\x01" + "DINHEIRO NA GAVETA\n",
        "= Esperado                137,00\n",
        esc + "E\x01" + "FALTA" + std::string(23, ' ') + "7,00\n" + esc + "E" + std::string(1, '\0'),
        "Fechado por: Ana\n" + esc + "d\x02" + "Assinatura: ______________________\n",
    };
    std::size_t depois = 0;
    for (const auto& l : linhas) {
        // Searching from the end of the last match is what enforces the order.
        const auto onde = t.find(l, depois);
        ASSERT_NE(onde, std::string::npos) << l;
        depois = onde + l.size();
    }
}
