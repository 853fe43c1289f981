/*
 * Serves files from a table of Brotli-compressed entries: abrir matches a request path, unpacks
 * the entry in memory and adds the MIME type that tipo_do_arquivo derives from the extension.
 */
#include "plataforma/janela/arquivos.hpp"

#include <brotli/decode.h>

namespace balcora::plataforma {

TabelaArquivos::TabelaArquivos(std::span<const ArquivoEmbutido> arquivos) : arquivos_(arquivos) {}

std::optional<ArquivoServido> TabelaArquivos::abrir(std::string_view caminho) const {
    // Cut before the lookup, so /app.js?v=2 finds /app.js and is typed by its .js ending; ?x alone
    // becomes the index page.
    caminho = caminho.substr(0, caminho.find_first_of("?#"));
    if (caminho.empty() || caminho == "/") caminho = "/index.html";
    for (const auto& a : arquivos_) {
        if (a.comprimido == nullptr || a.caminho != caminho) continue;
        // Sized as the entry declares: data that unpacks to more makes the decoder fail, and less
        // is caught by the comparison, so no partial file is returned.
        std::string conteudo(a.tamanho, '\0');
        size_t tamanho = conteudo.size();
        if (BrotliDecoderDecompress(a.tamanho_comprimido, a.comprimido, &tamanho,
                                    reinterpret_cast<uint8_t*>(conteudo.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
            tamanho != a.tamanho) {
            return std::nullopt;
        }
        return ArquivoServido{std::move(conteudo), std::string(tipo_do_arquivo(caminho))};
    }
    return std::nullopt;
}

std::string_view tipo_do_arquivo(std::string_view caminho) {
    struct Tipo {
        std::string_view extensao, tipo;
    };
    static constexpr Tipo tipos[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".woff2", "font/woff2"},
        {".png", "image/png"},                 {".svg", "image/svg+xml"},
        {".json", "application/json"},         {".ico", "image/x-icon"},
    };
    // The order is free, since .json does not end with .js. The match is case-sensitive.
    for (const auto& t : tipos) {
        if (caminho.ends_with(t.extensao)) return t.tipo;
    }
    return "application/octet-stream";
}

}  // namespace balcora::plataforma
