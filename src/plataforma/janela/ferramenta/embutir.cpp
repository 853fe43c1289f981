// Build tool: writes one C++ source that holds every file of a folder
// compressed with Brotli, as the table the desktop host serves the interface
// from. Usage: balcora_embutir <pasta> <saida.cpp>
#include <brotli/encode.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ler(const fs::path& p) {
    // Binary mode keeps the bytes exact, so the size recorded in the table is the one unpacking
    // must give back.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string comprimir(const std::string& dados) {
    // `tamanho` goes into the encoder as the room available and comes back as the bytes written,
    // which is what the final resize cuts to. Even an empty file compresses to at least one byte,
    // so its generated array is never empty.
    std::string saida(BrotliEncoderMaxCompressedSize(dados.size()) + 16, '\0');
    size_t tamanho = saida.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, dados.size(),
                               reinterpret_cast<const uint8_t*>(dados.data()), &tamanho,
                               reinterpret_cast<uint8_t*>(saida.data()))) {
        throw std::runtime_error("falha ao comprimir");
    }
    saida.resize(tamanho);
    return saida;
}

std::string literal_cpp(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        // A path such as a"b comes out as "a\"b", still one literal in the generated source.
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: balcora_embutir <pasta> <saida.cpp>\n";
        return 2;
    }
    const fs::path pasta = argv[1];
    const fs::path saida = argv[2];
    std::vector<fs::path> arquivos;
    // A folder that does not exist counts as one with no files: the table is then empty but still
    // compiles.
    if (fs::is_directory(pasta)) {
        for (const auto& e : fs::recursive_directory_iterator(pasta)) {
            if (e.is_regular_file()) arquivos.push_back(e.path());
        }
    }
    // Directory iteration has no fixed order. Sorting keeps the list comparable between runs and
    // the array numbers stable.
    std::sort(arquivos.begin(), arquivos.end());

    // The source is rewritten only when some file is newer than it, or the
    // list of files changed, so an unchanged interface costs no recompilation.
    std::ostringstream lista;
    for (const auto& a : arquivos) lista << "// " << fs::relative(a, pasta).generic_string() << "\n";
    if (fs::exists(saida)) {
        const auto feito = fs::last_write_time(saida);
        const bool novo = std::any_of(arquivos.begin(), arquivos.end(),
                                      [&](const fs::path& a) { return fs::last_write_time(a) > feito; });
        const std::string atual = ler(saida);
        if (!novo && atual.find(lista.str()) != std::string::npos) return 0;
    }

    std::ostringstream out;
    out << "// Gerado na compilação: não edite.\n" << lista.str();
    out << "#include \"plataforma/janela/arquivos.hpp\"\n\nnamespace balcora::plataforma {\n\nnamespace {\n";
    // Rows are gathered apart because the arrays they name must be defined before the table.
    std::ostringstream tabela;
    for (size_t i = 0; i < arquivos.size(); ++i) {
        const std::string dados = ler(arquivos[i]);
        const std::string comprimido = comprimir(dados);
        out << "const unsigned char a" << i << "[] = {";
        for (size_t j = 0; j < comprimido.size(); ++j) {
            if (j % 24 == 0) out << "\n";
            // The inner cast stops a signed char going negative, and the outer one prints a number
            // instead of a character: byte 0xC8 is written as 200.
            out << static_cast<unsigned>(static_cast<unsigned char>(comprimido[j])) << ",";
        }
        out << "};\n";
        tabela << "    {" << literal_cpp("/" + fs::relative(arquivos[i], pasta).generic_string()) << ", a" << i
               << ", sizeof a" << i << ", " << dados.size() << "},\n";
    }
    out << "const ArquivoEmbutido lista[] = {\n" << tabela.str();
    // C++ has no empty arrays, so a filler row stands here; the span built below has length 0 and
    // never shows it.
    if (arquivos.empty()) out << "    {\"\", nullptr, 0, 0},\n";
    out << "};\n\n}  // namespace\n\nconst TabelaArquivos& interface_embutida() {\n"
        << "    static const TabelaArquivos tabela(std::span<const ArquivoEmbutido>(lista, "
        << arquivos.size() << "));\n    return tabela;\n}\n\n}  // namespace balcora::plataforma\n";
    // Opened only once everything is compressed, so a failure before this leaves the previous
    // source untouched.
    std::ofstream(saida, std::ios::binary) << out.str();
    return 0;
}
