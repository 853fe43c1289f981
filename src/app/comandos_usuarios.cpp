// The users' commands and the first-run owner.
#include "app/comandos.hpp"
#include "app/usuarios.hpp"

namespace balcora::app {

void registrar_comandos_usuarios(Comandos& c) {
    c.implementar("usuarios_criar", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        auto novo = args.ler_com("usuario", ler_novo_usuario);
        if (!novo) return std::unexpected(novo.error());
        return usuarios_criar(estado, *novo);
    });
    c.implementar("usuarios_alterar", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        auto id = args.ler<std::int64_t>("id");
        if (!id) return std::unexpected(id.error());
        auto alteracao = args.ler_com("alteracao", ler_alteracao_usuario);
        if (!alteracao) return std::unexpected(alteracao.error());
        return usuarios_alterar(estado, *id, *alteracao);
    });
    c.implementar("usuarios_redefinir_senha", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        auto id = args.ler<std::int64_t>("id");
        if (!id) return std::unexpected(id.error());
        auto senha = args.ler<std::string>("senha");
        if (!senha) return std::unexpected(senha.error());
        return usuarios_redefinir_senha(estado, *id, *senha);
    });
    c.implementar("usuarios_listar",
                  [](Estado& estado, const Argumentos&, const Origem&) { return usuarios_listar(estado); });
    c.implementar("instalacao_precisa_dono",
                  [](Estado& estado, const Argumentos&, const Origem&) { return instalacao_precisa_dono(estado); });
    c.implementar("instalacao_criar_dono", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        std::string campos[4];
        const char* chaves[] = {"nome", "login", "senha", "eula"};
        for (int i = 0; i < 4; ++i) {
            auto v = args.ler<std::string>(chaves[i]);
            if (!v) return std::unexpected(v.error());
            campos[i] = std::move(*v);
        }
        return instalacao_criar_dono(estado, campos[0], campos[1], campos[2], campos[3]);
    });
}

}  // namespace balcora::app
