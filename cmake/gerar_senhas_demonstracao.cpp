// Build tool: writes the C++ file holding the stored texts of the
// demonstration users' passwords, hashed here once per build exactly as the
// program hashes every password (Argon2id, same parameters, fresh salt).
// Usage: gerar_senhas_demonstracao <output.cpp>
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "dados/demonstracao_usuarios.hpp"
#include "dados/senha.hpp"

namespace {

std::string base64(const unsigned char* p, std::size_t n) {
    std::string s(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(s.data(), s.size(), p, n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    s.resize(s.find('\0'));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace balcora::dados;
    if (argc != 2 || sodium_init() < 0) return 1;
    std::string saida =
        "// Made by cmake/gerar_senhas_demonstracao.cpp at build time; do not edit.\n"
        "#include \"dados/demonstracao_usuarios.hpp\"\n\n"
        "namespace balcora::dados {\n\n"
        "const std::string_view senhas_demonstracao[QUANTOS_USUARIOS_DEMO] = {\n";
    for (const auto& u : usuarios_demo) {
        unsigned char sal[16];
        unsigned char hash[32];
        randombytes_buf(sal, sizeof sal);
        if (crypto_pwhash(hash, sizeof hash, u.senha.data(), u.senha.size(), sal, SENHA_PASSADAS,
                          std::size_t{SENHA_MEMORIA_KIB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
            return 1;
        saida += "    \"$argon2id$v=19$m=" + std::to_string(SENHA_MEMORIA_KIB) + ",t=" + std::to_string(SENHA_PASSADAS) +
                 ",p=" + std::to_string(SENHA_LINHAS) + "$" + base64(sal, sizeof sal) + "$" +
                 base64(hash, sizeof hash) + "\",\n";
    }
    saida += "};\n\n}  // namespace balcora::dados\n";
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f << saida;
    return f.good() ? 0 : 1;
}
