// The backup screen's commands: the status, the settings, a backup now, the
// recovery key, and a restore prepared for the next start.
#include <fstream>

#include "app/autorizar.hpp"
#include "app/backup/backup_app.hpp"
#include "app/comandos.hpp"
#include "app/guarda.hpp"
#include "app/janelas.hpp"
#include "dados/auditoria.hpp"
#include "dados/backup/backup_dados.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> falha(std::string_view frase) { return std::unexpected(std::string(frase)); }

std::expected<fs::path, std::string> exigir_pasta_de_dados(const Estado& estado) {
    if (!estado.pasta_dados) return falha(FRASE_DEMONSTRACAO_SEM_BACKUP);
    return *estado.pasta_dados;
}

std::expected<void, std::string> exigir_dono(const CopiaSessao& sessao) {
    if (sessao.perfil != Perfil::dono) return falha("Só o dono pode fazer isso.");
    return {};
}

// The owner's password typed again, checked as a login would be.
std::expected<void, std::string> conferir_senha(Estado& estado, const CopiaSessao& sessao, const std::string& senha) {
    auto ok = autorizar_credencial(estado, Credencial{sessao.login, senha}, Permissao::configurar_loja,
                                   "Senha incorreta.");
    if (!ok) return std::unexpected(ok.error());
    return {};
}

Resposta backup_situacao(Estado& estado) {
    if (auto s = exigir_sessao(estado, Permissao::configurar_loja); !s) return std::unexpected(s.error());
    return montar_situacao_backup(estado);
}

// An absolute folder of at most 500 bytes; this system's absolute paths begin at the root.
bool pasta_completa(const std::string& pasta) { return pasta.size() <= 500 && fs::path(pasta).is_absolute(); }

Resposta backup_configurar(Estado& estado, bool ativo, std::uint32_t intervalo,
                           const std::optional<std::string>& pasta_digitada) {
    auto sessao = exigir_sessao(estado, Permissao::configurar_loja);
    if (!sessao) return std::unexpected(sessao.error());
    if (auto p = exigir_pasta_de_dados(estado); !p) return std::unexpected(p.error());
    if (intervalo < 1 || intervalo > 24) return falha("Escolha um intervalo de 1 a 24 horas.");
    std::optional<std::string> pasta;
    if (pasta_digitada) {
        auto aparada = dominio::aparar(*pasta_digitada);
        if (!aparada.empty()) pasta = std::string(aparada);
    }
    if (pasta) {
        if (!pasta_completa(*pasta)) return falha("Informe a pasta completa, por exemplo /media/pendrive/Backup Balcora.");
        std::error_code ec;
        fs::create_directories(*pasta, ec);
        const fs::path teste = fs::path(*pasta) / ".teste-balcora";
        bool gravou = false;
        if (!ec) {
            std::ofstream f(teste, std::ios::binary | std::ios::trunc);
            f << "ok";
            f.close();
            gravou = static_cast<bool>(f);
        }
        if (!gravou) return falha("Não foi possível gravar em " + *pasta + ". Confira se o disco está ligado.");
        fs::remove(teste, ec);
    }
    if (auto r = dados::gravar_config_backup(*estado.banco.pool, ativo, intervalo, pasta); !r)
        return std::unexpected(r.error().mensagem());
    if (auto r = dados::auditar(*estado.banco.pool, estado.computador, sessao->login, "backup_configurado",
                                nlohmann::json{{"ativo", ativo},
                                               {"intervalo_horas", intervalo},
                                               {"pasta_extra", pasta ? nlohmann::json(*pasta) : nlohmann::json()}});
        !r)
        return std::unexpected(r.error());
    return montar_situacao_backup(estado);
}

Resposta backup_fazer_agora(Estado& estado, Runtime& runtime) {
    auto sessao = exigir_sessao(estado, Permissao::configurar_loja);
    if (!sessao) return std::unexpected(sessao.error());
    auto pasta = exigir_pasta_de_dados(estado);
    if (!pasta) return std::unexpected(pasta.error());
    (void)estado.situacao_backup->com([](SituacaoBackup& s) { s.em_andamento = true; });
    const auto meios = meios_do_programa(estado);
    auto feito = no_bloqueio(runtime, [&] {
        return fazer_backup(*pasta, estado.computador, *estado.banco.pool, backup::MotivoBackup::manual, meios);
    }).value_or(std::unexpected(std::string("O backup foi interrompido.")));
    registrar_resultado_backup(estado, feito);
    if (!feito) return std::unexpected(feito.error());
    envio_nuvem_do_programa()->enviar(estado.computador, *estado.banco.pool, *feito, backup::MotivoBackup::manual);
    const auto nome = feito->arquivo.filename();
    nlohmann::json arquivo = nome.empty() ? nlohmann::json() : nlohmann::json(dominio::utf8(dominio::caracteres(nome.string())));
    if (auto r = dados::auditar(*estado.banco.pool, estado.computador, sessao->login, "backup_manual",
                                nlohmann::json{{"arquivo", arquivo}});
        !r)
        return std::unexpected(r.error());
    return montar_situacao_backup(estado);
}

Resposta backup_chave_recuperacao(Estado& estado, const std::string& senha) {
    auto sessao = exigir_sessao(estado, Permissao::configurar_loja);
    if (!sessao) return std::unexpected(sessao.error());
    if (auto r = exigir_dono(*sessao); !r) return std::unexpected(r.error());
    if (auto p = exigir_pasta_de_dados(estado); !p) return std::unexpected(p.error());
    if (auto r = conferir_senha(estado, *sessao, senha); !r) return std::unexpected(r.error());
    auto chave = chave_do_backup(*estado.banco.pool, *meios_do_programa(estado).cofre);
    if (!chave) return std::unexpected(chave.error());
    const auto id = backup::id_da_chave(*chave);
    if (auto r = dados::marcar_recuperacao_vista(*estado.banco.pool, sessao->login); !r)
        return std::unexpected(r.error().mensagem());
    if (auto r = dados::auditar(*estado.banco.pool, estado.computador, sessao->login, "backup_chave_vista",
                                nlohmann::json{{"chave_id", id}});
        !r)
        return std::unexpected(r.error());
    return Json{{"chave", backup::texto_chave_recuperacao(*chave)}, {"id", id}};
}

Resposta backup_restaurar(Estado& estado, const Origem& origem, const std::string& arquivo,
                          const std::optional<std::string>& chave_digitada, const std::string& senha) {
    auto sessao = exigir_sessao(estado, Permissao::configurar_loja);
    if (!sessao) return std::unexpected(sessao.error());
    if (auto r = exigir_dono(*sessao); !r) return std::unexpected(r.error());
    auto pasta = exigir_pasta_de_dados(estado);
    if (!pasta) return std::unexpected(pasta.error());
    if (papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa))
        return falha("Este computador é uma estação da rede: tire-o da rede antes de restaurar um backup.");
    if (auto r = conferir_senha(estado, *sessao, senha); !r) return std::unexpected(r.error());

    const fs::path caminho(arquivo);
    std::error_code ec;
    const auto nome = caminho.filename().string();
    const auto ponto = nome.rfind('.');
    if (ponto == std::string::npos || nome.substr(ponto + 1) != "pmbk" || !fs::is_regular_file(caminho, ec))
        return falha("Escolha um arquivo de backup (.pmbk) da lista.");

    const auto meios = meios_do_programa(estado);
    backup::Chave chave{};
    const auto digitada = chave_digitada ? dominio::aparar(*chave_digitada) : std::string_view();
    if (digitada.empty()) {
        auto propria = chave_do_backup(*estado.banco.pool, *meios.cofre);
        if (!propria) return std::unexpected(propria.error());
        chave = *propria;
    } else {
        auto lida = backup::ler_chave_recuperacao(digitada);
        if (!lida) return falha(backup::mensagem(lida.error()));
        chave = *lida;
    }
    auto manifesto = no_bloqueio(origem.app.runtime, [&] {
        return restaurar_backup(caminho, *estado.banco.pool, estado.computador, *pasta, chave, meios);
    }).value_or(std::unexpected(std::string("A restauração foi interrompida.")));
    if (!manifesto) return std::unexpected(manifesto.error());
    if (auto r = dados::auditar(*estado.banco.pool, estado.computador, sessao->login, "backup_restaurado",
                                nlohmann::json{{"arquivo", arquivo},
                                               {"computador", manifesto->computador},
                                               {"criado_em", manifesto->criado_em},
                                               {"loja", manifesto->loja}});
        !r)
        return std::unexpected(r.error());
    // The restored database takes over at the next start; the call gets no answer.
    origem.app.janelas.reiniciar();
    return Json(nullptr);
}

}  // namespace

void registrar_comandos_backup(Comandos& c) {
    c.implementar("backup_situacao", [](Estado& estado, const Argumentos&, const Origem&) { return backup_situacao(estado); });
    c.implementar("backup_configurar", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        auto ativo = args.ler<bool>("ativo");
        if (!ativo) return std::unexpected(ativo.error());
        auto intervalo = args.ler<std::uint32_t>("intervaloHoras");
        if (!intervalo) return std::unexpected(intervalo.error());
        auto pasta = args.opcional<std::string>("pastaExtra");
        if (!pasta) return std::unexpected(pasta.error());
        return backup_configurar(estado, *ativo, *intervalo, *pasta);
    });
    c.implementar("backup_fazer_agora", [](Estado& estado, const Argumentos&, const Origem& origem) {
        return backup_fazer_agora(estado, origem.app.runtime);
    });
    c.implementar("backup_chave_recuperacao", [](Estado& estado, const Argumentos& args, const Origem&) -> Resposta {
        auto senha = args.ler<std::string>("senha");
        if (!senha) return std::unexpected(senha.error());
        return backup_chave_recuperacao(estado, *senha);
    });
    c.implementar("backup_restaurar", [](Estado& estado, const Argumentos& args, const Origem& origem) -> Resposta {
        auto arquivo = args.ler<std::string>("arquivo");
        if (!arquivo) return std::unexpected(arquivo.error());
        auto chave = args.opcional<std::string>("chaveRecuperacao");
        if (!chave) return std::unexpected(chave.error());
        auto senha = args.ler<std::string>("senha");
        if (!senha) return std::unexpected(senha.error());
        return backup_restaurar(estado, origem, *arquivo, *chave, *senha);
    });
}

}  // namespace balcora::app
