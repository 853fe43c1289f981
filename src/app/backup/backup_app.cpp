#include "app/backup/backup_app.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <malloc.h>

#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "backup/saida_arquivo.hpp"
#include "dados/backup/backup_dados.hpp"
#include "dados/rede/rede.hpp"
#include "dados/loja.hpp"
#include "dados/selo.hpp"
#include "dominio/texto.hpp"
#include "plataforma/linha.hpp"

namespace balcora::app {

namespace fs = std::filesystem;
using backup::MotivoBackup;

namespace {

constexpr std::size_t TAM_PROTEGIDA_MAXIMO = 2'097'152;
constexpr std::string_view FRASE_ERRO_BANCO = "Erro ao ler ou gravar no banco de dados.";
constexpr std::string_view FRASE_PREPARAR = "Não foi possível preparar a restauração.";

std::unexpected<std::string> falha(std::string_view frase) {
    return std::unexpected(std::string(frase));
}

bool texto_valido(const std::string& s) {
    return dominio::utf8(dominio::caracteres(s)) == s;
}

// Destination names being written by this process. Two backups of the same
// kind in the same second would get the same name: the later one moves on to
// the next free second, so neither file replaces the other.
class ReservaNomes {
  public:
    struct Reserva {
        std::string criado_em;
        fs::path destino;
    };
    Reserva reservar(const fs::path& pasta, std::string_view loja, backup::FileTime agora,
                     MotivoBackup motivo) {
        std::scoped_lock lk(m_);
        for (int passo = 0;; ++passo) {
            auto criado_em = backup::data_hora_de_filetime(agora + std::int64_t{passo} * 10'000'000);
            auto destino = pasta / backup::nome_do_arquivo_backup(loja, criado_em, motivo);
            std::error_code ec;
            if (passo < 3600 && (em_uso_.contains(destino) || fs::exists(destino, ec))) continue;
            em_uso_.insert(destino);
            return {std::move(criado_em), std::move(destino)};
        }
    }
    void liberar(const fs::path& destino) {
        std::scoped_lock lk(m_);
        em_uso_.erase(destino);
    }

  private:
    std::mutex m_;
    std::set<fs::path> em_uso_;
};
ReservaNomes& reserva_nomes() {
    static ReservaNomes r;
    return r;
}

// Reads a file once for its digest and size.
std::optional<std::pair<std::string, std::uint64_t>> resumo_do_arquivo(const fs::path& caminho) {
    backup::EntradaArquivo e;
    if (!e.abrir(caminho)) return std::nullopt;
    backup::Sha256 h;
    std::uint64_t total = 0;
    std::vector<std::uint8_t> buf(1 << 20);
    for (;;) {
        auto n = e.ler(buf);
        if (!n) return std::nullopt;
        if (*n == 0) break;
        h.acrescentar(std::span(buf.data(), *n));
        total += *n;
    }
    return std::pair{h.hex_final(), total};
}

}  // namespace

std::expected<fs::path, std::string> exigir_pasta_de_dados(const Estado& estado) {
    if (!estado.pasta_dados) return falha(FRASE_DEMONSTRACAO_SEM_BACKUP);
    return *estado.pasta_dados;
}

std::expected<void, std::string> exigir_dono(const CopiaSessao& sessao) {
    if (sessao.perfil != Perfil::dono) return falha("Só o dono pode fazer isso.");
    return {};
}

MeiosBackup meios_do_programa(const Estado& estado) {
    MeiosBackup m;
    m.relogio = estado.relogio;
    m.gravacao.trabalhadores_zstd = 2;
    return m;
}

// A time-ordered UUID (version 7): 48 bits of Unix milliseconds, then random bits.
std::string uuid_v7(std::chrono::system_clock::time_point agora) {
    std::array<std::uint8_t, 16> b{};
    (void)backup::aleatorio_do_sistema(b);
    const auto ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count());
    for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
    b[6] = static_cast<std::uint8_t>(0x70 | (b[6] & 0x0F));
    b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3F));
    auto h = backup::hex(b);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

// ---------------------------------------------------------------- the key

std::expected<backup::Chave, std::string> chave_do_backup(dados::Pool& pool, cofre::Cofre& cofre,
                                                          const backup::FonteAleatoria& aleatorio) {
    // Making the first key is serialised, and stored only while none is, so
    // two first uses never leave a backup encrypted with a key that is not the stored one.
    static std::mutex criacao;
    std::scoped_lock lk(criacao);
    auto guardada = dados::com_conexao(pool, dados::ler_chave_protegida);
    if (!guardada) return falha(FRASE_ERRO_BANCO);
    if (!*guardada) {
        auto nova = backup::gerar_chave(aleatorio);
        if (!nova) return falha(backup::mensagem(nova.error()));
        auto protegida = cofre.proteger_no_cofre(*nova, true);
        if (!protegida) return falha(cofre::mensagem(cofre::ErroCofre::Guardar));
        auto gravada = dados::com_conexao(pool, dados::gravar_primeira_chave_backup, *protegida,
                                          backup::id_da_chave(*nova));
        if (!gravada) return std::unexpected(gravada.error().mensagem());
        if (*gravada) return *nova;
        // Another program stored one first: that one is the store's key.
        guardada = dados::com_conexao(pool, dados::ler_chave_protegida);
        if (!guardada || !*guardada) return falha(FRASE_ERRO_BANCO);
    }
    const auto& blob = **guardada;
    if (blob.empty() || blob.size() > TAM_PROTEGIDA_MAXIMO) return falha(FRASE_CHAVE_NAO_ABRE);
    auto aberta = cofre.proteger_no_cofre(blob, false);
    if (!aberta) return falha(FRASE_CHAVE_NAO_ABRE);
    if (aberta->size() != 32) return falha(backup::mensagem(backup::ErroBackup::ChaveDeRecuperacaoInvalida));
    backup::Chave chave{};
    std::copy(aberta->begin(), aberta->end(), chave.begin());
    return chave;
}

// ---------------------------------------------------------------- making a backup

namespace {

// None when `salvo_igual` names the digest the snapshot has: nothing to keep.
std::expected<std::optional<BackupFeito>, std::string> fazer_backup_aqui(
    const fs::path& pasta_dados, const std::string& computador, dados::Pool& pool, MotivoBackup motivo,
    const MeiosBackup& meios, const std::optional<std::string>& salvo_igual) {
    const fs::path padrao = backup::pasta_padrao(pasta_dados);
    std::error_code ec;
    fs::create_directories(padrao, ec);
    if (ec) return falha("Não foi possível criar a pasta de backups.");
    auto chave = chave_do_backup(pool, *meios.cofre);
    if (!chave) return std::unexpected(chave.error());

    if (!texto_valido(padrao.string()))
        return std::unexpected(dados::ErroDados::invalido("caminho do backup inválido").mensagem());
    // Snapshots a killed program left behind go before this one is made.
    backup::apagar_copias_esquecidas(padrao);
    auto copia_do_banco = backup::CopiaDoBanco::criar(padrao, uuid_v7(meios.relogio->utc()));
    if (!copia_do_banco) return falha("Não foi possível criar a cópia do banco.");
    const fs::path copia = copia_do_banco->arquivo();
    if (auto r = dados::com_conexao(pool, dados::fotografar_banco, copia); !r)
        return falha(r.error().disco_cheio() ? r.error().mensagem() : std::string(FRASE_ERRO_BANCO));
    // The integrity check and the digest both read the copy: side by side.
    auto integridade = std::async(std::launch::async, [&] { return dados::conferir_integridade(copia); });
    auto resumo = resumo_do_arquivo(copia);
    if (auto r = integridade.get(); !r) return std::unexpected(r.error().mensagem());
    if (!resumo) return falha("Não foi possível ler a cópia do banco.");
    // The snapshot of an unchanged store is byte for byte the one taken before.
    if (salvo_igual && resumo->first == *salvo_igual) return std::nullopt;

    std::string loja;
    if (auto l = dados::ler_loja(pool); l && *l) loja = (*l)->nome;
    auto reserva = reserva_nomes().reservar(padrao, loja, backup::filetime_de(meios.relogio->utc()), motivo);
    struct Liberar {
        fs::path d;
        ~Liberar() { reserva_nomes().liberar(d); }
    } liberar{reserva.destino};

    auto schema = dados::com_conexao(pool, dados::versao_do_esquema);
    if (!schema) return std::unexpected(schema.error().mensagem());
    backup::Manifesto m{std::string(backup::PRODUTO),
                        reserva.criado_em,
                        std::string(VERSAO_PROGRAMA),
                        *schema,
                        computador,
                        loja,
                        resumo->second,
                        resumo->first,
                        backup::id_da_chave(*chave)};
    auto config = dados::com_conexao(pool, dados::ler_config_backup);
    if (!config) return std::unexpected(config.error().mensagem());
    std::optional<fs::path> extra;
    if (config->pasta_extra) extra = fs::path(*config->pasta_extra);

    backup::EntradaArquivo entrada;
    if (!entrada.abrir(copia)) return falha("Não foi possível ler a cópia do banco.");
    auto relogio = meios.relogio;
    auto gravado = backup::gravar_arquivo_backup(
        entrada, m, reserva.destino, *chave,
        [&](const fs::path& arquivo) { return backup::concluir_gravacao(arquivo, padrao, extra, relogio->utc()); },
        meios.gravacao);
    if (!gravado) return std::unexpected(gravado.error());
    return BackupFeito{reserva.destino, *gravado};
}

std::expected<std::optional<BackupFeito>, std::string> fazer_backup_se_mudou(
    const fs::path& pasta_dados, const std::string& computador, dados::Pool& pool, MotivoBackup motivo,
    const MeiosBackup& meios, const std::optional<std::string>& salvo_igual) {
    // The snapshot, its integrity check and digest, the compression and the
    // encryption keep several cores busy for a while. Beside a working till
    // (a backup asked for or due on the timer) all of it, and the threads it
    // starts, yields the processor to the window and its page; one the
    // program waits for (a shift closing, the program's end, before a restore
    // or an update) keeps its priority: nobody is at the till then, and a busy
    // computer would hold the program's end or the restore back.
    const auto fazer = [&] { return fazer_backup_aqui(pasta_dados, computador, pool, motivo, meios, salvo_igual); };
    const bool ao_lado_do_caixa = motivo == MotivoBackup::manual || motivo == MotivoBackup::automatico;
    auto feito = ao_lado_do_caixa ? plataforma::executar_em_segundo_plano(fazer) : fazer();
    // The copy's check, its digest and the compressor's workers took tens of MB
    // on several threads' heaps; what lies free there now is handed back, or a
    // till left running keeps a few MB more after its first backup.
    ::malloc_trim(0);
    return feito;
}

}  // namespace

std::expected<BackupFeito, std::string> fazer_backup(const fs::path& pasta_dados,
                                                     const std::string& computador, dados::Pool& pool,
                                                     MotivoBackup motivo, const MeiosBackup& meios) {
    auto feito = fazer_backup_se_mudou(pasta_dados, computador, pool, motivo, meios, std::nullopt);
    if (!feito) return std::unexpected(feito.error());
    return std::move(**feito);
}

// ---------------------------------------------------------------- status

namespace {

Json opcional(const std::optional<std::string>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json json_arquivo(const backup::ArquivoBackup& a) {
    return Json{
        {"arquivo", a.arquivo}, {"nome", a.nome},       {"local", a.local}, {"criadoEm", a.criado_em},
        {"motivo", a.motivo},   {"tamanho", a.tamanho}, {"loja", a.loja},   {"computador", a.computador},
        {"app", a.app},         {"chaveId", a.chave_id}};
}

}  // namespace

Retorno<> montar_situacao_backup(Estado& estado, Runtime* runtime) {
    auto config = TRY(dados::com_conexao(*estado.banco.pool, dados::ler_config_backup));
    auto nuvem = TRY(dados::com_conexao(*estado.banco.pool, dados::ler_estado_nuvem));
    SituacaoBackup s;
    if (auto lida = estado.situacao_backup->ler()) s = *lida;
    // While the restore this start left waiting is still pending, the notice says why.
    std::error_code ec;
    if (s.restauracao_esperando && estado.pasta_dados && fs::exists(*estado.pasta_dados / "loja.db.restaurar", ec))
        s.aviso = std::string(FRASE_RESTAURACAO_ESPERANDO);

    Json backups = Json::array();
    Json pasta_padrao = nullptr;
    if (estado.pasta_dados) {
        const auto padrao = backup::pasta_padrao(*estado.pasta_dados);
        pasta_padrao = dominio::utf8(dominio::caracteres(padrao.string()));
        std::optional<fs::path> extra;
        if (config.pasta_extra) extra = fs::path(*config.pasta_extra);
        auto listar = [&] { return backup::listar_backups(padrao, extra); };
        // A listing that did not finish gives an empty list, never a failure.
        auto lista = runtime ? no_bloqueio(*runtime, listar).value_or(std::vector<backup::ArquivoBackup>{}) : listar();
        for (const auto& a : lista) backups.push_back(json_arquivo(a));
    }
    return Json{{"disponivel", estado.pasta_dados.has_value()},
                {"ativo", config.ativo},
                {"intervaloHoras", config.intervalo_horas},
                {"pastaPadrao", pasta_padrao},
                {"pastaExtra", opcional(config.pasta_extra)},
                {"chaveId", opcional(config.chave_id)},
                {"recuperacaoVistaEm", opcional(config.recuperacao_vista_em)},
                {"emAndamento", s.em_andamento},
                {"ultimoErro", opcional(s.erro)},
                {"ultimoAviso", opcional(s.aviso)},
                {"caixaDaRede", papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa)},
                {"backups", std::move(backups)},
                {"nuvem", Json{{"ativa", nuvem.ativa},
                               {"texto", opcional(nuvem.texto)},
                               {"por", opcional(nuvem.por)},
                               {"em", opcional(nuvem.em)},
                               {"ultimoEnvioEm", opcional(nuvem.ultimo_envio_em)},
                               {"ultimoErro", opcional(nuvem.ultimo_erro)}}}};
}

// ---------------------------------------------------------------- the schedule

bool passo_backup_automatico(Estado& estado, bool acordada, const MeiosBackup& meios, EnvioNuvem& nuvem) {
    if (!estado.pasta_dados || papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa)) return false;
    auto config = dados::com_conexao(*estado.banco.pool, dados::ler_config_backup);
    if (!config || !config->ativo) return false;
    if (!acordada) {
        const auto agora = backup::filetime_de(meios.relogio->utc());
        const auto agora_texto = backup::data_hora_de_filetime(agora);
        const std::int64_t intervalo = std::int64_t{config->intervalo_horas} * 3'600 * 10'000'000;
        const auto limite = backup::data_hora_de_filetime(agora - intervalo);
        // A backup dated after now (a clock set back, a file copied in) does
        // not count as recent: it would hold every timer backup off until that
        // date. Nor does one of another store (a restored store's folder keeps
        // the copy of the store it replaced).
        for (const auto& a :
             backup::listar_backups(backup::pasta_padrao(*estado.pasta_dados), std::nullopt)) {
            if (a.criado_em > agora_texto || a.chave_id != config->chave_id) continue;
            if (a.criado_em > limite) return false;
            break;
        }
    }
    const auto motivo = acordada ? MotivoBackup::fechamento : MotivoBackup::automatico;
    (void)estado.situacao_backup->com([](SituacaoBackup& s) { s.em_andamento = true; });
    auto feito = fazer_backup(*estado.pasta_dados, estado.computador, *estado.banco.pool, motivo, meios);
    if (feito) nuvem.enviar(estado.computador, *estado.banco.pool, *feito, motivo);
    registrar_resultado_backup(estado, feito);
    return true;
}

bool passo_backup_ao_sair(Estado& estado, const MeiosBackup& meios, EnvioNuvem& nuvem) {
    if (!estado.pasta_dados || papel_na_rede(estado) == static_cast<std::uint8_t>(Papel::caixa)) return false;
    auto config = dados::com_conexao(*estado.banco.pool, dados::ler_config_backup);
    if (!config || !config->ativo) return false;
    // The digest of the store's newest backup, read from its plain header.
    std::optional<std::string> ultimo;
    for (const auto& a : backup::listar_backups(backup::pasta_padrao(*estado.pasta_dados), std::nullopt)) {
        if (a.chave_id != config->chave_id) continue;
        backup::EntradaArquivo e;
        if (e.abrir(a.arquivo))
            if (auto c = backup::ler_cabecalho_backup(e)) ultimo = c->manifesto.sha256_banco;
        break;
    }
    auto feito = fazer_backup_se_mudou(*estado.pasta_dados, estado.computador, *estado.banco.pool,
                                       MotivoBackup::fechamento, meios, ultimo);
    if (!feito || !*feito) return false;
    nuvem.enviar(estado.computador, *estado.banco.pool, **feito, MotivoBackup::fechamento);
    return true;
}

bool backup_ao_sair(std::shared_ptr<Estado> estado, std::chrono::milliseconds prazo, MeiosBackup meios,
                    std::shared_ptr<EnvioNuvem> nuvem) {
    auto fim = std::make_shared<std::promise<void>>();
    auto terminou = fim->get_future();
    // Not on the runtime's pools: stopping them would wait for the backup past its time.
    std::thread([estado = std::move(estado), meios = std::move(meios), nuvem = std::move(nuvem), fim]() mutable {
        try {
            (void)passo_backup_ao_sair(*estado, meios, *nuvem);
        } catch (...) {
            // the program ends all the same
        }
        // The state goes with its owner, never with this thread.
        estado.reset();
        nuvem.reset();
        fim->set_value();
    }).detach();
    return terminou.wait_for(prazo) == std::future_status::ready;
}

void registrar_resultado_backup(Estado& estado, const std::expected<BackupFeito, std::string>& feito) {
    // An unusable status lock is skipped: the backup itself is what matters.
    (void)estado.situacao_backup->com([&](SituacaoBackup& s) {
        s.em_andamento = false;
        if (!feito) {
            s.erro = feito.error();
        } else {
            s.erro.reset();
            s.aviso = feito->aviso;
        }
    });
}

void iniciar_backup_automatico(std::shared_ptr<Estado> estado, Runtime& runtime) {
    auto bloqueio = runtime.executor_bloqueio();
    runtime.iniciar([](std::shared_ptr<Estado> estado,
                       boost::asio::any_io_executor bloqueio) -> boost::asio::awaitable<void> {
        auto meios = meios_do_programa(*estado);
        auto nuvem = envio_nuvem_do_programa(*estado);
        for (;;) {
            const bool acordada = co_await estado->sinal_backup->esperar(std::chrono::seconds(300));
            // The file work runs on the blocking pool; this task only waits for it.
            co_await boost::asio::co_spawn(
                bloqueio,
                [&]() -> boost::asio::awaitable<void> {
                    passo_backup_automatico(*estado, acordada, meios, *nuvem);
                    co_return;
                },
                boost::asio::use_awaitable);
        }
    }(std::move(estado), bloqueio));
}

// ---------------------------------------------------------------- restore

std::expected<backup::Manifesto, std::string> restaurar_backup(const fs::path& arquivo, dados::Pool& pool,
                                                               const std::string& computador,
                                                               const fs::path& pasta_dados,
                                                               const backup::Chave& chave,
                                                               const MeiosBackup& meios, bool da_nuvem) {
    // The three files have fixed names: one preparation at a time per data
    // folder, so two never leave one's database beside the other's key.
    static std::mutex mapa;
    static std::map<fs::path, std::mutex> por_pasta;
    std::mutex* da_pasta = nullptr;
    {
        std::scoped_lock lk(mapa);
        da_pasta = &por_pasta[fs::absolute(pasta_dados).lexically_normal()];
    }
    std::scoped_lock lk(*da_pasta);
    const fs::path tmp = pasta_dados / "loja.db.restaurar.tmp";
    const fs::path pronto = pasta_dados / "loja.db.restaurar";
    const fs::path arquivo_chave = pasta_dados / "loja.db.restaurar.chave";
    auto apagar_tmp = [&] {
        std::error_code ec;
        fs::remove(tmp, ec);
    };

    // A preparation stopped by a full disk leaves no copy behind: the room it
    // took is what the store needs to go on working.
    auto sem_espaco = [&](std::string frase) {
        apagar_tmp();
        return std::unexpected(std::move(frase));
    };
    auto frase_preparar = [](bool cheio) {
        return cheio ? std::string(FRASE_PREPARAR) + " " + std::string(dados::FRASE_DISCO_CHEIO)
                     : std::string(FRASE_PREPARAR);
    };

    // The database goes straight from the backup into the temporary file.
    backup::SaidaArquivo saida;
    auto lido = backup::abrir_e_ler_backup(arquivo, chave, [&](std::span<const std::uint8_t> p) {
        if (!saida.aberto() && !saida.criar(tmp)) return false;
        return saida.escrever(p);
    });
    if (saida.aberto()) saida.fechar();
    if (saida.falhou()) {
        // What reached the file is no database: it goes, whatever the cause.
        apagar_tmp();
        return std::unexpected(frase_preparar(saida.disco_cheio()));
    }
    if (!lido) {
        apagar_tmp();
        return std::unexpected(lido.error());
    }
    if (lido->produto != backup::PRODUTO) {
        apagar_tmp();
        return falha("Este backup não é do Balcora.");
    }
    // The program's own highest migration: a backup of a newer program would
    // stop the next start on a schema this program does not know.
    if (lido->schema > dados::versao_do_programa()) {
        apagar_tmp();
        return falha(
            "Este backup é de uma versão mais nova do programa. Atualize o programa antes de restaurar.");
    }
    if (lido->tamanho_banco == 0) {
        backup::SaidaArquivo vazio;
        if (!vazio.criar(tmp) || !vazio.fechar()) return sem_espaco(frase_preparar(vazio.disco_cheio()));
    }
    if (auto r = dados::conferir_integridade(tmp); !r) {
        apagar_tmp();
        return std::unexpected(r.error().mensagem());
    }
    if (auto r = fazer_backup(pasta_dados, computador, pool, MotivoBackup::antes_de_restaurar, meios); !r) {
        if (r.error().find(dados::FRASE_DISCO_CHEIO) != std::string::npos) return sem_espaco(r.error());
        return std::unexpected(r.error());
    }
    auto linhas = dados::com_conexao(pool, dados::ler_config_protegida);
    if (!linhas) return falha(FRASE_ERRO_BANCO);
    std::optional<dados::ChaveSelo> chave_selo;
    if (auto s = dados::chave_do_selo(pasta_dados, *meios.cofre)) chave_selo = *s;
    if (auto r = dados::ajustar_banco_restaurado(
            tmp, *linhas, chave_selo, da_nuvem ? std::optional(lido->criado_em) : std::nullopt);
        !r) {
        apagar_tmp();
        return falha(r.error().tipo == dados::ErroDados::Tipo::Abrir || r.error().disco_cheio()
                         ? r.error().mensagem()
                         : std::string(FRASE_ERRO_BANCO));
    }
    auto protegida = meios.cofre->proteger_no_cofre(chave, true);
    if (!protegida) return falha(cofre::mensagem(cofre::ErroCofre::Guardar));
    // An earlier pending database goes before the new key file is written:
    // stopped in between, the next start must never pair that database with this key.
    std::error_code ec;
    fs::remove(pronto, ec);
    if (ec) return falha(FRASE_PREPARAR);
    {
        const auto texto = backup::escrever_chave_restaurada({backup::id_da_chave(chave), *protegida});
        backup::SaidaArquivo f;
        const bool escrita =
            f.criar(arquivo_chave) &&
            f.escrever({reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()}) && f.fechar();
        if (!escrita) {
            if (!f.disco_cheio()) return falha(FRASE_PREPARAR);
            fs::remove(arquivo_chave, ec);
            return sem_espaco(frase_preparar(true));
        }
    }
    fs::rename(tmp, pronto, ec);
    if (ec) return falha(FRASE_PREPARAR);
    return *lido;
}

void aplicar_restauracao_pendente(const fs::path& pasta_dados, dados::Pool& pool, cofre::Cofre& cofre,
                                  bool posto_agora) {
    const fs::path arquivo_chave = pasta_dados / "loja.db.restaurar.chave";
    std::ifstream in(arquivo_chave, std::ios::binary);
    if (in) {
        std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        auto lida = texto_valido(texto) ? backup::ler_chave_restaurada(texto) : std::nullopt;
        // A key file met at a later start is installed only into the database
        // it belongs to (the restored one names that key): a preparation that
        // never reached the swap must not replace the key of the database in use.
        if (lida && !posto_agora) {
            auto config = dados::com_conexao(pool, dados::ler_config_backup);
            if (!config || config->chave_id != lida->id) lida.reset();
        }
        if (lida && dados::com_conexao(pool, dados::gravar_chave_backup, lida->protegida, lida->id)) {
            std::error_code ec;
            fs::remove(arquivo_chave, ec);
        }
    }
    auto identidade = dados::com_conexao(pool, dados::ler_identidade_rede);
    if (!identidade || !*identidade) return;
    const auto& chave = (*identidade)->chave_protegida;
    bool abre = false;
    if (!chave.empty() && chave.size() <= TAM_PROTEGIDA_MAXIMO) {
        if (auto aberta = cofre.proteger_no_cofre(chave, false)) {
            abre = true;
            std::fill(aberta->begin(), aberta->end(), 0);  // the plain key is not kept
        }
    }
    if (!abre) (void)dados::com_conexao(pool, dados::tornar_sozinho);
}

}  // namespace balcora::app
