// The staff session's commands, the idle time-out and the audit-chain check.
#include "app/comandos.hpp"
#include "app/gestao.hpp"

namespace balcora::app {

void registrar_comandos_gestao(Comandos& c) {
    c.implementar("gestao_entrar", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        auto login = args.ler<std::string>("login");
        if (!login) return std::unexpected(login.error());
        auto senha = args.ler<std::string>("senha");
        if (!senha) return std::unexpected(senha.error());
        return gestao_entrar(estado, *login, *senha);
    });
    c.implementar("gestao_situacao",
                  [](Estado& estado, const Argumentos&, const Origem&) { return gestao_situacao(estado); });
    c.implementar("gestao_sair", [](Estado& estado, const Argumentos&, const Origem&) { return gestao_sair(estado); });
    c.implementar("sessao_tempo", [](Estado& estado, const Argumentos&, const Origem&) { return sessao_tempo(estado); });
    c.implementar("sessao_definir_tempo", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        auto minutos = args.ler<std::uint32_t>("minutos");
        if (!minutos) return std::unexpected(minutos.error());
        return sessao_definir_tempo(estado, *minutos);
    });
    c.implementar("auditoria_conferir",
                  [](Estado& estado, const Argumentos&, const Origem&) { return auditoria_conferir(estado); });
}

}  // namespace balcora::app
