#include "app/preparacao.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include "app/backup/backup_app.hpp"
#include "app/backup/situacao_backup.hpp"
#include "app/atualizacao/atualizacao.hpp"
#include "app/contexto.hpp"
#include "app/nuvem/conta.hpp"
#include "app/rede/papel_partida.hpp"
#include "app/selo_app.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/compartilhamento.hpp"
#include "dados/diario.hpp"
#include "dados/esquema_demonstracao.hpp"
#include "dados/loja.hpp"
#include "plataforma/ambiente.hpp"
#include "plataforma/suporte/sessao_grafica.hpp"
#include "plataforma/suporte/x11_entrada.hpp"
#include "plataforma/suporte/x11_soltar.hpp"
#include "plataforma/suporte/x11_tecla.hpp"
#include "plataforma/suporte/x11_telas.hpp"

namespace balcora::app {

namespace fs = std::filesystem;

Ambiente Ambiente::do_processo(int argc, char** argv) {
    Ambiente a;
    for (int i = 0; i < argc; ++i) a.argumentos.emplace_back(argv[i]);
    a.variavel = [](const std::string& nome) -> std::optional<std::string> {
        const char* v = std::getenv(nome.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
    return a;
}

Ambiente Ambiente::de(std::vector<std::string> argumentos, std::map<std::string, std::string> variaveis) {
    Ambiente a;
    a.argumentos = std::move(argumentos);
    a.variavel = [v = std::move(variaveis)](const std::string& nome) -> std::optional<std::string> {
        auto it = v.find(nome);
        if (it == v.end()) return std::nullopt;
        return it->second;
    };
    return a;
}

bool modo_demonstracao(const Ambiente& amb) {
    for (const auto& a : amb.argumentos)
        if (a == "--demo") return true;
    return amb.variavel("BALCORA_DEMO") == std::optional<std::string>("1");
}

std::string reduzir_nome_computador(std::string_view bruto) {
    std::string nome;
    if (plataforma::utf8_valido(bruto)) {
        for (char c : bruto) {
            if (nome.size() == 40) break;
            bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            if (ok) nome.push_back(c);
        }
    }
    return nome.empty() ? std::string("ESTACAO") : nome;
}

std::string nome_do_computador(const Ambiente& amb) {
    // Linux has no COMPUTERNAME of its own; the host name stands in for it.
    auto bruto = amb.variavel("COMPUTERNAME");
    if (!bruto) bruto = amb.host ? amb.host() : plataforma::nome_host();
    return reduzir_nome_computador(bruto.value_or(""));
}

std::expected<fs::path, std::string> escolher_pasta_dados(const Ambiente& amb) {
    if (auto p = amb.variavel("BALCORA_PASTA_DADOS"); p && !p->empty()) return fs::path(*p);
    // The XDG rule: an empty or relative XDG_DATA_HOME is ignored.
    if (auto x = amb.variavel("XDG_DATA_HOME"); x && !x->empty() && fs::path(*x).is_absolute())
        return fs::path(*x) / contexto::IDENTIFICADOR;
    if (auto h = amb.variavel("HOME"); h && !h->empty())
        return fs::path(*h) / ".local" / "share" / contexto::IDENTIFICADOR;
    return std::unexpected(std::string("Não foi possível encontrar a pasta de dados do usuário (defina HOME ou "
                                       "BALCORA_PASTA_DADOS)."));
}

std::string carimbo_restauracao(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    if (t < system_clock::time_point{}) t = system_clock::time_point{};
    auto s = floor<seconds>(t);
    auto dia = floor<days>(s);
    year_month_day ymd{dia};
    hh_mm_ss hora{s - dia};
    return fmt::format("{:04}-{:02}-{:02}T{:02}-{:02}-{:02}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hora.hours().count(),
                       hora.minutes().count(), hora.seconds().count());
}

bool trocar_banco_restaurado(const fs::path& pasta, std::chrono::system_clock::time_point agora,
                             const Renomear& renomear) {
    std::error_code ec;
    if (!fs::exists(pasta / "loja.db.restaurar", ec)) return false;
    const std::string carimbo = carimbo_restauracao(agora);
    std::vector<std::pair<fs::path, fs::path>> feitos;
    auto desfazer = [&] {
        for (auto it = feitos.rbegin(); it != feitos.rend(); ++it) renomear(it->second, it->first);
    };
    for (const char* sufixo : {"", "-wal", "-shm"}) {
        fs::path origem = pasta / (std::string("loja.db") + sufixo);
        if (!fs::exists(origem, ec)) continue;
        fs::path destino = pasta / ("loja.db.antes-da-restauracao-" + carimbo + sufixo);
        if (!renomear(origem, destino)) {
            desfazer();
            return false;
        }
        feitos.emplace_back(origem, destino);
    }
    if (!renomear(pasta / "loja.db.restaurar", pasta / "loja.db")) {
        desfazer();
        return false;
    }
    return true;
}

bool trocar_banco_restaurado(const fs::path& pasta, std::chrono::system_clock::time_point agora) {
    return trocar_banco_restaurado(pasta, agora, [](const fs::path& de, const fs::path& para) {
        std::error_code ec;
        fs::rename(de, para, ec);
        return !ec;
    });
}

TrocaRestauracao tomar_loja(const fs::path& pasta, plataforma::Travas* travas,
                            std::chrono::system_clock::time_point agora) {
    using Modo = plataforma::Travas::Modo;
    std::error_code ec;
    if (!travas) return trocar_banco_restaurado(pasta, agora) ? TrocaRestauracao::aplicada : TrocaRestauracao::nenhuma;
    if (fs::exists(pasta / "loja.db.restaurar", ec)) {
        if (travas->tentar(TRAVA_LOJA_ABERTA, Modo::exclusiva)) {
            const bool aplicada = trocar_banco_restaurado(pasta, agora);
            // Shared from here on, never let go in between: a start waiting
            // beside this one opens the store only once it is in place.
            (void)travas->tentar(TRAVA_LOJA_ABERTA, Modo::compartilhada);
            return aplicada ? TrocaRestauracao::aplicada : TrocaRestauracao::nenhuma;
        }
    }
    // Another start may be swapping right now: it holds the byte alone for that moment only.
    (void)travas->esperar(TRAVA_LOJA_ABERTA, Modo::compartilhada);
    return fs::exists(pasta / "loja.db.restaurar", ec) ? TrocaRestauracao::esperando : TrocaRestauracao::nenhuma;
}

namespace {

std::expected<fs::path, std::string> preparar_pasta(const Ambiente& amb) {
    auto pasta = escolher_pasta_dados(amb);
    if (!pasta) return pasta;
    std::error_code ec;
    const bool nova = fs::create_directories(*pasta, ec);
    if (!ec && !fs::is_directory(*pasta, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    // The store's data (customers' documents, users) is for this system user alone.
    if (!ec && nova) fs::permissions(*pasta, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        return std::unexpected(
            fmt::format("Não foi possível criar a pasta de dados {}: {}.", pasta->string(), ec.message()));
    return pasta;
}

}  // namespace

namespace {

// The store's write-ahead log emptied once the work lets go of it (see
// esvaziar_diario), tried every half minute on a connection free at that
// moment; a busy moment is left to the next try.
void iniciar_tarefa_diario(const std::shared_ptr<Estado>& estado, Runtime& runtime) {
    std::weak_ptr<Estado> fraco = estado;
    runtime.repetir(std::chrono::seconds(30), std::chrono::seconds(30), [fraco] {
        auto e = fraco.lock();
        if (!e) return false;
        auto livres = e->banco.pool->emprestar_sem_esperar(1, 1);
        if (!livres.empty()) (void)dados::esvaziar_diario(*livres.front());
        return true;
    });
}

}  // namespace

std::expected<std::shared_ptr<Estado>, std::string> preparar_aplicacao(const Ambiente& amb, Subsistemas& sub,
                                                                        Janelas& janelas, Runtime& runtime,
                                                                        std::shared_ptr<Relogio> relogio) {
    if (!relogio) relogio = relogio_do_sistema();

    // 1, 2: cannot fail.
    const bool demonstracao = modo_demonstracao(amb);
    std::string computador = nome_do_computador(amb);

    // 3, 4: the data folder and a pending restore; nothing touches the disk in demonstration mode.
    std::optional<fs::path> pasta;
    std::shared_ptr<plataforma::Travas> travas;
    bool restaurado = false, restauracao_esperando = false;
    if (!demonstracao) {
        auto p = preparar_pasta(amb);
        if (!p) return std::unexpected(p.error());
        pasta = *p;
        travas = plataforma::Travas::abrir(*pasta / ARQUIVO_TRAVAS);
        const auto troca = tomar_loja(*pasta, travas.get(), relogio->utc());
        restaurado = troca == TrocaRestauracao::aplicada;
        restauracao_esperando = troca == TrocaRestauracao::esperando;
        // A backup killed mid-way left its snapshot of the store: it goes at the start.
        backup::apagar_copias_esquecidas(backup::pasta_padrao(*pasta));
    }

    // 5: the database.
    auto banco = demonstracao ? dados::abrir_demonstracao(dados::esquema_demonstracao())
                              : dados::abrir_banco((*pasta / "loja.db").string());
    if (!banco) return std::unexpected(banco.error().mensagem());

    auto estado = std::make_shared<Estado>(runtime.executor());
    estado->computador = std::move(computador);
    estado->pasta_dados = pasta;
    estado->travas = std::move(travas);
    estado->banco = std::move(*banco);
    if (restauracao_esperando)
        (void)estado->situacao_backup->com([](SituacaoBackup& s) { s.restauracao_esperando = true; });
    estado->demonstracao = demonstracao;
    estado->relogio = relogio;
    std::optional<fs::path> firewall_arquivo;
    if (auto f = amb.variavel("BALCORA_FIREWALL_ARQUIVO"); f && !f->empty()) firewall_arquivo = fs::path(*f);
    estado->servicos_rede = servicos_rede_do_sistema(firewall_arquivo);

    // 6: finishing a restore; nothing it meets stops the start. While the
    // restored database still waits beside the old one (its swap failed) the
    // step waits too: the restored key must never reach the old database.
    std::error_code ec;
    if (pasta && (restaurado || (!fs::exists(*pasta / "loja.db.restaurar", ec) &&
                                 fs::exists(*pasta / "loja.db.restaurar.chave", ec))))
        sub.aplicar_restauracao_pendente(*estado, *pasta, restaurado);
    // 6, continued: the cloud account; a failed preparation does not stop the start.
    estado->estado_conta = demonstracao ? conta_de_demonstracao() : sub.preparar_conta(*estado, amb);

    // 7: the network role; a failure sentence is dropped.
    (void)sub.restaurar_papel_na_rede(*estado, runtime);

    // 8: the users' seal, not in demonstration mode nor on a station.
    if (!demonstracao && papel_na_rede(*estado) != static_cast<std::uint8_t>(Papel::caixa))
        (void)estado->situacao_selo.trocar(sub.conferir_selos(*estado, *pasta));

    // 9: the session time-out; 0 or a failed read gives none.
    auto minutos = dados::ler_sessao_minutos(*estado->banco.pool);
    std::optional<std::chrono::seconds> tempo;
    if (minutos && *minutos > 0) tempo = std::chrono::seconds(std::int64_t{*minutos} * 60);
    (void)estado->tempo_sessao.trocar(tempo);

    // 10: the state exists from here on (the caller registers what is returned).

    // 11: the tray.
    if (auto r = janelas.criar_bandeja("principal", {{"abrir", "Abrir Balcora"},
                                                     {"sair", "Sair (desliga o servidor da loja)"}});
        !r)
        return std::unexpected(r.error());

    // 12: the main window's close behaviour and the start hidden in the tray.
    if (janelas.existe("main")) {
        std::weak_ptr<Estado> fraco = estado;
        janelas.ao_fechar("main", [fraco] {
            auto e = fraco.lock();
            return e && papel_na_rede(*e) == static_cast<std::uint8_t>(Papel::servidor);
        });
        for (const auto& a : amb.argumentos) {
            if (a != "--bandeja") continue;
            if (papel_na_rede(*estado) == static_cast<std::uint8_t>(Papel::servidor)) janelas.esconder("main");
            break;
        }
    }

    // 13: the background tasks.
    if (!demonstracao) iniciar_tarefa_diario(estado, runtime);
    sub.tarefa_atualizacoes(estado, runtime);
    sub.tarefa_suporte(estado, runtime, janelas);
    if (!demonstracao) sub.tarefa_backup_automatico(estado, runtime);

    return estado;
}

Subsistemas subsistemas_do_programa() {
    Subsistemas s;
    s.conferir_selos = [](Estado& e, const std::filesystem::path& pasta) { return conferir_selos_na_partida(e, pasta); };
    s.aplicar_restauracao_pendente = [](Estado& e, const std::filesystem::path& pasta, bool posto_agora) {
        aplicar_restauracao_pendente(pasta, *e.banco.pool, *cofre::cofre_do_sistema(), posto_agora);
    };
    s.tarefa_suporte = [](std::shared_ptr<Estado> e, Runtime& runtime, Janelas& janelas) {
        // A session of an earlier run that was killed may have left the
        // attendant's keys or buttons down: nothing else is sharing yet.
        const bool sem_x11 = plataforma::sessao_wayland(std::getenv);
        if (!sem_x11) plataforma::soltar_entrada_sintetica_x11();
        iniciar_suporte(e, runtime, &janelas,
                        AmbienteSuporte{.injetor = std::make_shared<plataforma::InjetorX11>(),
                                        .telas = std::make_shared<plataforma::TelasX11>(),
                                        .tecla = std::make_shared<plataforma::TeclaX11>(),
                                        .compartilhador = compartilhador_ao_lado(),
                                        .sem_x11 = sem_x11});
    };
    s.tarefa_atualizacoes = [](std::shared_ptr<Estado> e, Runtime& runtime) {
        iniciar_tarefa_atualizacoes(std::move(e), runtime);
    };
    s.preparar_conta = [](Estado& e, const Ambiente& amb) {
        return preparar_conta(*e.banco.pool, ajustes_nuvem(amb.variavel), cofre::cofre_do_sistema(), e.relogio);
    };
    s.restaurar_papel_na_rede = [](Estado& e, Runtime& runtime) {
        instalar_meios_rede(*e.estado_rede, meios_do_programa(runtime, e.servicos_rede->anunciante));
        return restaurar_papel_na_rede(e);
    };
    s.tarefa_backup_automatico = [](std::shared_ptr<Estado> e, Runtime& runtime) {
        iniciar_backup_automatico(std::move(e), runtime);
    };
    s.backup_ao_sair = [](std::shared_ptr<Estado> e) {
        auto meios = meios_do_programa(*e);
        auto nuvem = envio_nuvem_do_programa(*e);
        return backup_ao_sair(std::move(e), PRAZO_BACKUP_AO_SAIR, std::move(meios), std::move(nuvem));
    };
    return s;
}

}  // namespace balcora::app
