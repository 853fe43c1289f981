// Any bytes through the text and date rules: no crash, no undefined
// behaviour, valid UTF-8 out, and normalisation that is stable once applied.
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/utf8.h>

#include "dominio/calendario.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/texto.hpp"

using namespace balcora::dominio;

namespace {

// A broken promise has to stop the run where the fuzzer sees it. The trap does that in any build,
// while an assert would vanish under NDEBUG.
void exigir(bool condicao) {
    if (!condicao) __builtin_trap();
}

// Walks the bytes one code point at a time. U8_NEXT moves i forward itself, so the loop has no
// increment, and it sets c negative on an ill-formed sequence. Empty text counts as valid.
bool utf8_valido(std::string_view t) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(t.data());
    const auto n = static_cast<std::int32_t>(t.size());
    for (std::int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);

    const std::string junto = juntar_espacos(texto);
    exigir(utf8_valido(junto));
    // Normalising a second time must change nothing, or a stored text would stop matching its own
    // normalised form.
    exigir(juntar_espacos(junto) == junto);
    const std::string chave = chave_de(texto);
    exigir(utf8_valido(chave) && chave_de(chave) == chave);
    exigir(utf8_valido(maiusculas(texto)) && utf8_valido(minusculas(texto)));
    (void)aparar(texto);
    (void)somente_digitos(texto);
    (void)contar_caracteres(texto);

    if (const auto d = data_de_texto(texto)) {
        // A date that was read must survive being written and read again, and its day count from
        // 1970-01-01 must lead back to it.
        exigir(data_de_texto(escrever_data(*d)) == *d);
        exigir(somar_dias(Data{1970, 1, 1}, dias_desde_1970(*d)) == *d);
        (void)somar_meses(*d, static_cast<std::int32_t>(tamanho) - 100);
    }
    (void)dias_de_texto(texto);

    (void)normalizar_nome_loja(texto);
    (void)validar_nome_usuario(texto);
    (void)validar_vendedor({std::string(texto), 0, true});
    (void)validar_cliente({std::string(texto), std::string(texto), std::string(texto), std::string(texto), 0, true,
                           std::string(texto)});
    return 0;
}
