// Any bytes as a typed amount, and any three 64-bit numbers through the money
// arithmetic: no crash, no undefined behaviour, and what the reader accepts is
// written back and read again unchanged.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dominio/dinheiro.hpp"

using namespace balcora::dominio;

namespace {

void exigir(bool condicao) {
    if (!condicao) __builtin_trap();
}

void aritmetica(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 24) return;
    std::int64_t a, b, c;
    std::memcpy(&a, dados, 8);
    std::memcpy(&b, dados + 8, 8);
    std::memcpy(&c, dados + 16, 8);
    (void)somar(a, b);
    (void)subtrair(a, b);
    (void)multiplicar(a, b);
    const auto taxa = static_cast<Taxa>(static_cast<std::uint64_t>(c));
    const auto p = percentual_de(a, taxa);
    // A rate of at most 100 % never makes an amount larger.
    if (taxa <= 10000) exigir(p.has_value());
    const auto d = dividir_proporcional(a, b, c);
    if (b < 1) exigir(d.has_value() && *d == 0);
    exigir(ler_dinheiro(texto_dinheiro(a)) == a);
    (void)texto_percentual(taxa);
    (void)texto_promocao(PromocaoLevePague{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    (void)conferir_valor_caixa(a);
    (void)conferir_fundo_caixa(a);
    (void)conferir_retirada(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    if (const auto v = ler_dinheiro(texto)) {
        exigir(ler_dinheiro(texto_dinheiro(*v)) == *v);
    } else {
        exigir(v.error() == ErroDinheiro::valor_invalido || v.error() == ErroDinheiro::grande_demais);
        exigir(!mensagem(v.error()).empty());
    }
    (void)conferir_motivo_caixa(texto);
    aritmetica(dados, tamanho);
    return 0;
}
