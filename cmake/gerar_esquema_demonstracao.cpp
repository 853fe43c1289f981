// Build tool: migrates an empty in-memory store database with the program's
// own migration runner and writes its SQLite image as a C++ array.
// Usage: gerar_esquema_demonstracao <output.cpp>
#include <sqlite3.h>

#include <fstream>
#include <string>

#include "dados/banco.hpp"

int main(int argc, char** argv) {
    using namespace balcora::dados;
    if (argc != 2) return 1;
    auto banco = abrir_memoria_sem_dados();
    if (!banco) return 1;
    auto c = banco->pool->emprestar();
    if (!c || !(*c)->executar_script("VACUUM")) return 1;
    sqlite3_int64 tamanho = 0;
    unsigned char* imagem = sqlite3_serialize((*c)->bruto(), "main", &tamanho, 0);
    if (!imagem) return 1;
    std::string saida =
        "// Made by cmake/gerar_esquema_demonstracao.cpp at build time; do not edit.\n"
        "#include \"dados/esquema_demonstracao.hpp\"\n\n"
        "namespace balcora::dados {\n\n"
        "namespace {\n"
        "const std::uint8_t IMAGEM[] = {";
    for (sqlite3_int64 i = 0; i < tamanho; ++i) {
        if (i % 32 == 0) saida += "\n";
        saida += std::to_string(imagem[i]);
        saida += ',';
    }
    sqlite3_free(imagem);
    saida +=
        "\n};\n"
        "}  // namespace\n\n"
        "std::span<const std::uint8_t> esquema_demonstracao() { return IMAGEM; }\n\n"
        "}  // namespace balcora::dados\n";
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f << saida;
    return f.good() ? 0 : 1;
}
