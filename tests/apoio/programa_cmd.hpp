#pragma once
// balcora-cmd of the build on a data folder and a vault folder of the test's
// own, one request per call, for black-box tests of whole days of a store.
#include <nlohmann/json.hpp>

#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

namespace balcora::teste {

struct Programa {
    Processo p;
    Programa(const PastaTemporaria& dados, const PastaTemporaria& cofre, const std::string& computador = "CAIXA-1")
        : p(std::string(BALCORA_BIN) + "/balcora-cmd", {},
            {{"BALCORA_PASTA_DADOS", dados.caminho().string()},
             {"XDG_CONFIG_HOME", cofre.caminho().string()},
             {"COMPUTERNAME", computador}}) {}
    // The answer line of one request.
    std::string operator()(const std::string& comando,
                           const nlohmann::ordered_json& args = nlohmann::ordered_json::object()) {
        return p.pedir(nlohmann::ordered_json{{"comando", comando}, {"args", args}}.dump());
    }
    std::string entrar(const std::string& login, const std::string& senha) {
        return (*this)("gestao_entrar", {{"login", login}, {"senha", senha}});
    }
};

inline std::string ok(const std::string& json) { return "{\"ok\":" + json + "}"; }
inline std::string erro(const std::string& frase) { return "{\"erro\":\"" + frase + "\"}"; }

}  // namespace balcora::teste
