#pragma once
// The interface's files built into the program, each stored compressed and
// unpacked when a page asks for it. Only paths in the table exist: nothing is
// ever looked up on disk.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace balcora::plataforma {

struct ArquivoEmbutido {
    std::string_view caminho;  // "/index.html", "/assets/index-abc.js", …
    const unsigned char* comprimido;
    std::size_t tamanho_comprimido;
    std::size_t tamanho;
};

struct ArquivoServido {
    std::string conteudo;
    std::string tipo;  // the media type sent with it
};

class TabelaArquivos {
public:
    explicit TabelaArquivos(std::span<const ArquivoEmbutido> arquivos);

    // The file at a request path ("/" means "/index.html"; a query or
    // fragment is ignored); nothing when the path is not in the table.
    std::optional<ArquivoServido> abrir(std::string_view caminho) const;

private:
    std::span<const ArquivoEmbutido> arquivos_;
};

std::string_view tipo_do_arquivo(std::string_view caminho);

// The table built from ui/dist.
const TabelaArquivos& interface_embutida();

}  // namespace balcora::plataforma
