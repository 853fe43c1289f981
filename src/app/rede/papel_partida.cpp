/*
 * Assembles the program's network means and turns the stored role into running work. Restoring
 * needs the means installed in the network state beforehand. It reads the settings, sets the role,
 * and goes on only when there is an identity to open; that identity then feeds either the
 * station's loop or the server's listener.
 */
#include "app/rede/papel_partida.hpp"

#include <filesystem>

#include "app/estado.hpp"
#include "app/rede/identidade_guardada.hpp"
#include "app/rede/laco_sinc.hpp"
#include "app/rede/ligar_servidor.hpp"
#include "app/runtime.hpp"
#include "dados/rede/rede.hpp"
#include "plataforma/ambiente.hpp"

namespace balcora::app {

namespace {

// The desktop program: the host without a window starts its sibling at logon.
std::filesystem::path programa_de_janela() {
    auto eu = plataforma::programa_em_execucao();
    // When the running program cannot be determined, the bare name is left for the system to look
    // up.
    if (!eu) return "balcora";
    // Only the file name changes: "/opt/x/balcora-cmd" gives "/opt/x/balcora".
    if (eu->filename() == "balcora-cmd") eu->replace_filename("balcora");
    return *eu;
}

}  // namespace

// Deadlines and waits are not touched, so they keep the defaults of MeiosRede, such as 15 s
// between cycles.
MeiosRede meios_do_programa(Runtime& runtime, std::shared_ptr<Anunciante> anunciante) {
    MeiosRede m;
    m.executor = runtime.executor();
    m.anunciante = std::move(anunciante);
    m.inicio_automatico = std::make_shared<plataforma::InicioAutomaticoXdg>(
        programa_de_janela(), plataforma::InicioAutomaticoXdg::pasta_padrao());
    m.cofre = cofre::cofre_do_sistema();
    m.temporizador = temporizador_real();
    return m;
}

std::expected<void, std::string> restaurar_papel_na_rede(Estado& estado) {
    auto& rede_ = *estado.estado_rede;
    auto& pool = *estado.banco.pool;
    auto config = dados::com_conexao(pool, [](const dados::Conexao& c) { return dados::ler_rede_config(c); });
    if (!config) {
        definir_papel(rede_, Papel::caixa);
        return std::unexpected(config.error().mensagem());
    }
    // Set before the identity is looked at, so a failure further down still leaves the stored role
    // in force.
    definir_papel(rede_, static_cast<Papel>(config->papel));
    auto guardada = dados::com_conexao(pool, [](const dados::Conexao& c) { return dados::ler_identidade_rede(c); });
    if (!guardada) return std::unexpected(guardada.error().mensagem());
    // Nothing to start is a success, not an error.
    if (!*guardada || config->papel == static_cast<std::uint8_t>(Papel::sozinho)) return {};
    auto meios = meios_rede(rede_);
    if (!meios) return std::unexpected(meios.error());
    // A station lacking the server's address or fingerprint has no server to reach. Returning here
    // also leaves the vault unopened.
    if (config->papel == static_cast<std::uint8_t>(Papel::caixa) &&
        (!config->servidor_endereco || !config->servidor_impressao))
        return {};
    auto aberta = abrir_identidade_rede(*(*meios)->cofre, **guardada);
    if (!aberta) return std::unexpected(aberta.error());
    if (config->papel == static_cast<std::uint8_t>(Papel::caixa)) {
        iniciar_sincronizacao(estado, *config->servidor_endereco, std::move(*aberta), *config->servidor_impressao);
        return {};
    }
    // The listener's failure, a port in use for instance, becomes this function's own error.
    return ligar_servidor((*meios)->executor, *aberta, rede_, estado.banco.pool, estado.computador, config->porta,
                          *(*meios)->anunciante, (*meios)->prazos_servidor);
}

}  // namespace balcora::app
