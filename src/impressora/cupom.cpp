#include "impressora/cupom.hpp"

#include <algorithm>

#include "dominio/texto.hpp"

namespace balcora::impressora {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t GS = 0x1D;
constexpr std::uint8_t LF = 0x0A;

// Latin-1 letters by their plain form, from U+00AA to U+00FC; 0 is "?".
constexpr char DOBRA[] = {
    'a', 0,   0,   0,   0,   0,                                 // ª « ¬ SHY ® ¯
    'o', 0,   0,   0,   0,   0,   0,   0,   0,   0,             // ° ± ² ³ ´ µ ¶ · ¸ ¹
    'o', 0,   0,   0,   0,   0,                                 // º » ¼ ½ ¾ ¿
    'A', 'A', 'A', 'A', 'A', 0,   0,   'C',                     // À Á Â Ã Ä Å Æ Ç
    'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',                     // È É Ê Ë Ì Í Î Ï
    0,   'N', 'O', 'O', 'O', 'O', 'O', 0,   0,                  // Ð Ñ Ò Ó Ô Õ Ö × Ø
    'U', 'U', 'U', 'U', 0,   0,   0,                            // Ù Ú Û Ü Ý Þ ß
    'a', 'a', 'a', 'a', 'a', 0,   0,   'c',                     // à á â ã ä å æ ç
    'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',                     // è é ê ë ì í î ï
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,                  // ð ñ ò ó ô õ ö ÷ ø
    'u', 'u', 'u', 'u',                                         // ù ú û ü
};
static_assert(sizeof DOBRA == 0xFC - 0xAA + 1);

std::uint8_t dobrar(char32_t c) {
    if (c >= 0xAA && c <= 0xFC && DOBRA[c - 0xAA] != 0) return static_cast<std::uint8_t>(DOBRA[c - 0xAA]);
    return '?';
}

struct Letra {
    char32_t c;
    std::uint8_t cp860;  // 0: folded under code page 860
    std::uint8_t cp850;
};
// The accented letters of Portuguese at their places in code pages 860 and 850.
constexpr Letra LETRAS[] = {
    {U'ª', 0xA6, 0xA6}, {U'°', 0, 0xF8},    {U'º', 0xA7, 0xA7}, {U'À', 0x91, 0xB7}, {U'Á', 0x86, 0xB5},
    {U'Â', 0x8F, 0xB6}, {U'Ã', 0x8E, 0xC7}, {U'Ç', 0x80, 0x80}, {U'É', 0x90, 0x90}, {U'Ê', 0x89, 0xD2},
    {U'Í', 0x8B, 0xD6}, {U'Ó', 0x9F, 0xE0}, {U'Ô', 0x8C, 0xE2}, {U'Õ', 0x99, 0xE5}, {U'Ú', 0x96, 0xE9},
    {U'Ü', 0x9A, 0x9A}, {U'à', 0x85, 0x85}, {U'á', 0xA0, 0xA0}, {U'â', 0x83, 0x83}, {U'ã', 0x84, 0xC6},
    {U'ç', 0x87, 0x87}, {U'è', 0x8A, 0x8A}, {U'é', 0x82, 0x82}, {U'ê', 0x88, 0x88}, {U'í', 0xA1, 0xA1},
    {U'ó', 0xA2, 0xA2}, {U'ô', 0x93, 0x93}, {U'õ', 0x94, 0xE4}, {U'ú', 0xA3, 0xA3}, {U'ü', 0x81, 0x81},
    // The middle dot of the program's own labels ("M · Azul") is the code pages' own.
    {U'·', 0xFA, 0xFA},
};

std::uint8_t na_pagina(char32_t c, PaginaDeCodigo pagina) {
    for (const auto& l : LETRAS) {
        if (l.c != c) continue;
        return pagina == PaginaDeCodigo::cp860 ? l.cp860 : l.cp850;
    }
    return 0;
}

}  // namespace

std::uint8_t byte_do_caractere(char32_t c, PaginaDeCodigo pagina) {
    if (dominio::eh_controle(c)) return 0;
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    // The layouts' own punctuation, which no table holds: a dash prints as a hyphen,
    // the middle dot as a hyphen where the table has no dot of its own.
    if (c == U'—') return '-';
    if (pagina != PaginaDeCodigo::sem_acento)
        if (auto b = na_pagina(c, pagina)) return b;
    if (c == U'·') return '-';
    return dobrar(c);
}

Cupom Cupom::novo(PaginaDeCodigo pagina, std::uint8_t colunas) {
    Cupom c(pagina, colunas);
    std::uint8_t tabela = pagina == PaginaDeCodigo::cp860 ? 3 : pagina == PaginaDeCodigo::cp850 ? 2 : 0;
    c.acrescentar({ESC, '@', ESC, 't', tabela});
    return c;
}

void Cupom::acrescentar(std::initializer_list<std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes); }

void Cupom::linha(std::string_view texto) {
    for (char32_t c : dominio::caracteres(texto))
        if (auto b = byte_do_caractere(c, pagina_)) bytes_.push_back(b);
    bytes_.push_back(LF);
}

void Cupom::duas_colunas(std::string_view esquerda, std::string_view direita) {
    auto dir = dominio::caracteres(direita);
    if (dir.size() >= colunas_) {
        linha(dominio::utf8(std::u32string_view(dir).substr(0, colunas_)));
        return;
    }
    auto esq = dominio::caracteres(esquerda);
    std::size_t largura = colunas_ - dir.size();
    if (esq.size() > largura - 1) esq.resize(largura - 1);
    esq.append(largura - esq.size(), U' ');
    linha(dominio::utf8(esq + dir));
}

void Cupom::separador() { linha(std::string(colunas_, '-')); }

void Cupom::negrito(bool ligado) { acrescentar({ESC, 'E', static_cast<std::uint8_t>(ligado ? 1 : 0)}); }

void Cupom::alinhar(Alinhamento a) {
    acrescentar({ESC, 'a', static_cast<std::uint8_t>(a == Alinhamento::centro ? 1 : 0)});
}

void Cupom::avancar(std::uint8_t linhas) { acrescentar({ESC, 'd', linhas}); }

void Cupom::letra_dupla(bool ligada) { acrescentar({GS, '!', static_cast<std::uint8_t>(ligada ? 0x11 : 0)}); }

void Cupom::abrir_gaveta() { acrescentar({ESC, 'p', 0, 25, 250}); }

void Cupom::qrcode(std::string_view dados) {
    if (dados.empty() || dados.size() > maximo_qrcode) return;
    std::uint8_t modulo = colunas_ < 33 ? 3 : 4;
    auto k = dados.size() + 3;
    acrescentar({GS, '(', 'k', 4, 0, 49, 65, 50, 0});
    acrescentar({GS, '(', 'k', 3, 0, 49, 67, modulo});
    acrescentar({GS, '(', 'k', 3, 0, 49, 69, 49});
    acrescentar({GS, '(', 'k', static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>(k >> 8), 49, 80, 48});
    bytes_.insert(bytes_.end(), dados.begin(), dados.end());
    acrescentar({GS, '(', 'k', 3, 0, 49, 81, 48});
    bytes_.push_back(LF);
}

Bytes Cupom::finalizar(bool guilhotina) && {
    acrescentar({ESC, 'd', 4});
    if (guilhotina) acrescentar({GS, 'V', 66, 3});
    return std::move(bytes_);
}

std::string texto_valor(dominio::Dinheiro valor) {
    std::string t = dominio::texto_dinheiro(valor);
    for (std::string_view prefixo : {std::string_view("R$ "), std::string_view("R$\u00A0")}) {
        for (auto p = t.find(prefixo); p != std::string::npos; p = t.find(prefixo, p)) t.erase(p, prefixo.size());
    }
    return t;
}

std::string texto_inteiro(std::int64_t valor) { return std::to_string(valor); }

std::vector<std::string> quebrar_linhas(std::string_view texto, unsigned colunas) {
    const std::size_t largura = std::max(colunas, 10u);
    std::vector<std::string> linhas;
    auto fechar = [&](std::u32string& atual) {
        if (!atual.empty()) linhas.push_back(dominio::utf8(atual));
        atual.clear();
    };
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        auto fim = texto.find('\n', inicio);
        auto pedaco = texto.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio);
        if (fim != std::string_view::npos && pedaco.ends_with('\r')) pedaco.remove_suffix(1);
        std::u32string atual;
        std::u32string palavra;
        auto colocar = [&] {
            if (palavra.empty()) return;
            if (palavra.size() > largura) {
                fechar(atual);
                while (palavra.size() > largura) {
                    linhas.push_back(dominio::utf8(std::u32string_view(palavra).substr(0, largura)));
                    palavra.erase(0, largura);
                }
            }
            if (!atual.empty() && atual.size() + 1 + palavra.size() > largura) fechar(atual);
            if (!atual.empty()) atual.push_back(U' ');
            atual += palavra;
            palavra.clear();
        };
        for (char32_t c : dominio::caracteres(pedaco)) {
            if (dominio::eh_espaco(c))
                colocar();
            else
                palavra.push_back(c);
        }
        colocar();
        fechar(atual);
        if (fim == std::string_view::npos) break;
        inicio = fim + 1;
    }
    return linhas;
}

}  // namespace balcora::impressora
