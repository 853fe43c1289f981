// Any bytes through the readers of typed documents: CPF/CNPJ, NF-e access key
// and PIX key, plus the payload built from them. No crash, no undefined
// behaviour, and every accepted value keeps its promised shape.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "dominio/documento.hpp"
#include "dominio/nfe_chave.hpp"
#include "dominio/pix.hpp"

using namespace balcora::dominio;

namespace {

void exigir(bool condicao) {
    if (!condicao) __builtin_trap();
}

bool ascii_visivel(std::string_view t) {
    return std::ranges::all_of(t, [](char c) { return c >= 33 && c <= 126; });
}

void documento(std::string_view texto) {
    const auto d = validar_documento(texto);
    if (!d) return;
    exigir(d->numero.size() == (d->tipo == TipoDocumento::cpf ? 11u : 14u));
    exigir(ascii_visivel(d->numero));
    // The punctuated form reads back as the same document.
    exigir(validar_documento(formatar_documento(*d)) == *d);
    (void)documento_mascarado(*d);
}

void chave_nfe(std::string_view texto) {
    const auto chave = validar_chave_nfe(texto);
    (void)serie_da_chave(texto);
    (void)numero_da_chave(texto);
    if (!chave) {
        exigir(!mensagem(chave.error()).empty());
        return;
    }
    exigir(chave->size() == 44 && ascii_visivel(*chave));
    exigir(validar_chave_nfe(*chave) == *chave);
    (void)serie_da_chave(*chave);
    (void)numero_da_chave(*chave);
}

void pix(std::string_view texto) {
    const auto chave = validar_chave_pix(texto);
    if (!chave) return;
    exigir(!chave->empty() && chave->size() <= 77 && ascii_visivel(*chave));
    exigir(validar_chave_pix(*chave) == *chave);
    // The rest of the input serves as name and city.
    const std::size_t meio = texto.size() / 2;
    const auto payload = payload_pix(*chave, texto.substr(0, meio), texto.substr(meio), 2790);
    if (payload) {
        exigir(payload->starts_with("000201") && payload->size() > 8);
        const std::string_view corpo = std::string_view(*payload).substr(0, payload->size() - 4);
        exigir(corpo.ends_with("6304"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    documento(texto);
    chave_nfe(texto);
    pix(texto);
    const std::string limpo = texto_pix(texto, 25);
    exigir(limpo.size() <= 25 && !limpo.ends_with(' '));
    return 0;
}
