#include "app/inicio.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "app/backup/backup_app.hpp"
#include "app/janela_permissoes.hpp"
#include "app/preparacao.hpp"
#include "app/suporte/aplicar.hpp"
#include "plataforma/ambiente.hpp"
#include "plataforma/linha.hpp"

namespace balcora::app {

std::expected<void, std::string> construir_contexto() {
    auto t = tabela_comandos();
    if (t.size() != 139) return std::unexpected(fmt::format("a tabela tem {} comandos", t.size()));
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i > 0 && !(t[i - 1].nome < t[i].nome))
            return std::unexpected(fmt::format("comando fora de ordem: {}", t[i].nome));
        if (!janela_pode(JANELA_PRINCIPAL, t[i].nome))
            return std::unexpected(fmt::format("comando sem permissão na janela principal: {}", t[i].nome));
    }
    return {};
}

int executar(int argc, char** argv, Janelas& janelas, plataforma::AbridorExterno& abridor, const Laco& laco) {
    // No inherited web-view setting may reach anything started later.
    plataforma::remover_variaveis_webview2();
    auto ambiente = Ambiente::do_processo(argc, argv);

    std::expected<void, std::string> contexto = std::unexpected(std::string("não foi possível criar a linha"));
    if (!plataforma::executar_com_pilha(PILHA_CONTEXTO, [&] { contexto = construir_contexto(); }) || !contexto) {
        fmt::print(stderr, "Não foi possível montar o contexto do programa: {}\n", contexto.error());
        return SAIDA_FALHA_CONTEXTO;
    }

    Runtime runtime;
    auto subsistemas = subsistemas_do_programa();
    auto estado = preparar_aplicacao(ambiente, subsistemas, janelas, runtime);
    if (!estado) {
        fmt::print(stderr, "{}\n", estado.error());
        return SAIDA_FALHA_PREPARACAO;
    }
    Despachante despachante(*estado, Aplicacao{janelas, abridor, runtime}, comandos_do_programa());
    const int codigo = laco(despachante);
    // A support session does not outlive the program: the cloud and the
    // attendant hear its end before the workers stop.
    encerrar_suporte_ao_sair(**estado);
    // The backup at close. Past its time the program ends without it (and
    // without tearing down what it still uses); its unfinished snapshot goes
    // at the next start.
    if (!subsistemas.backup_ao_sair(*estado)) {
        fmt::print(stderr, "O backup ao fechar não terminou em {} segundos: o programa terminou sem ele.\n",
                   PRAZO_BACKUP_AO_SAIR.count());
        std::fflush(nullptr);
        std::_Exit(codigo);
    }
    // The runtime's threads stop before the dispatcher goes: a task still
    // running refers to it.
    runtime.parar();
    return codigo;
}

}  // namespace balcora::app
