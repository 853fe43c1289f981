// The interface's API file names every command of the table with the table's
// argument keys in the table's order, so a renamed or reordered key breaks
// the build's tests, not a shop.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/comandos.hpp"

namespace balcora::app {
namespace {

std::vector<std::string> aspas(const std::string& lista) {
    std::vector<std::string> v;
    static const std::regex texto("\"([^\"]*)\"");
    for (std::sregex_iterator it(lista.begin(), lista.end(), texto), fim; it != fim; ++it) v.push_back((*it)[1]);
    return v;
}

// { nome, login, eula: X } → nome, login, eula
std::vector<std::string> chaves_do_objeto(const std::string& corpo) {
    std::vector<std::string> v;
    static const std::regex chave(R"((?:^|,)\s*([A-Za-z_][A-Za-z0-9_]*)\s*(?::[^,]*)?)");
    for (std::sregex_iterator it(corpo.begin(), corpo.end(), chave), fim; it != fim; ++it) v.push_back((*it)[1]);
    return v;
}

TEST(ApiDaInterface, CadaComandoComAsChavesDaTabelaNaOrdem) {
    std::ifstream f(std::string(BALCORA_TESTES) + "/../ui/src/shell/api.ts");
    ASSERT_TRUE(f) << "ui/src/shell/api.ts";
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string api = ss.str();

    std::map<std::string, std::vector<std::string>> na_interface;
    static const std::regex metodo(R"re(comando(?:ComAutorizacao)?\(("[a-z_]+"(?:\s*,\s*"[A-Za-z_]+")*)\s*\))re");
    for (std::sregex_iterator it(api.begin(), api.end(), metodo), fim; it != fim; ++it) {
        auto nomes = aspas((*it)[1]);
        na_interface[nomes.front()] = std::vector<std::string>(nomes.begin() + 1, nomes.end());
    }
    static const std::regex direto(R"re(invocar\("([a-z_]+)"(?:\s*,\s*\{([^}]*)\})?\))re");
    for (std::sregex_iterator it(api.begin(), api.end(), direto), fim; it != fim; ++it)
        na_interface[(*it)[1]] = chaves_do_objeto((*it)[2]);

    std::map<std::string, std::vector<std::string>> na_tabela;
    for (const auto& e : tabela_comandos())
        na_tabela[std::string(e.nome)] = std::vector<std::string>(e.argumentos.begin(), e.argumentos.end());
    EXPECT_EQ(na_interface, na_tabela);
}

}  // namespace
}  // namespace balcora::app
