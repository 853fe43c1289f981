/*
 * Runs the start-up sequence, preparar_aplicacao, and the separate decisions under it: demo mode,
 * computer name, data folder and the swap of a restored database. A full start goes through an
 * Inicio, which builds an environment from the given arguments and variables and hands it over
 * with fake windows and counting subsystems. The test then reads three places: the returned
 * Estado, the counters in Registro and what JanelasFalsas kept. The swap tests call
 * trocar_banco_restaurado and tomar_loja directly on short text files, because there the database
 * is moved and never opened.
 */
#include "app/preparacao.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "ambiente_teste.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "app/rede/mdns_avahi.hpp"
#include "dados/banco.hpp"
#include "dados/loja.hpp"

using namespace balcora::app;
using balcora::teste::PastaTemporaria;
namespace fs = std::filesystem;

namespace {

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line reads, moves or opens it.
void escrever(const fs::path& p, const std::string& texto) { std::ofstream(p) << texto; }
// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string ler(const fs::path& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A window framework with a main window, recording what setup asked of it.
class JanelasFalsas : public Janelas {
public:
    std::expected<void, std::string> criar_bandeja(std::string_view id, const std::vector<ItemMenu>& menu) override {
        // The refusal comes before anything is recorded: after a failure bandeja and itens are
        // still empty.
        if (falhar_bandeja) return std::unexpected(std::string("sem área de notificação"));
        bandeja = id;
        itens = menu;
        return {};
    }
    bool existe(std::string_view rotulo) const override { return rotulo == "main"; }
    // The handler is kept and not run. BandejaEscondeSoNoServidor calls it later in place of a
    // user closing the window.
    void ao_fechar(std::string_view, std::function<bool()> f) override { fechar = std::move(f); }
    void esconder(std::string_view rotulo) override { escondidas.emplace_back(rotulo); }
    void mostrar(std::string_view) override {}
    void sair(int) override {}

    bool falhar_bandeja = false;
    std::string bandeja;
    std::vector<ItemMenu> itens;
    std::function<bool()> fechar;
    std::vector<std::string> escondidas;
};

// The counters are output, one step each time the subsystem runs; papel is input, the role that
// the fake role restore writes into the network state.
struct Registro {
    int restauracao = 0, selo = 0, atualizacoes = 0, suporte = 0, backup = 0;
    std::uint8_t papel = 0;
};

// The lambdas hold a reference to r, so the Registro must outlive the Subsistemas returned here
// and whatever copies setup makes of them.
Subsistemas gravadores(Registro& r) {
    Subsistemas s;
    s.aplicar_restauracao_pendente = [&r](Estado&, const fs::path&, bool) { ++r.restauracao; };
    s.restaurar_papel_na_rede = [&r](Estado& e, Runtime&) -> std::expected<void, std::string> {
        (void)e.estado_rede->com([&](EstadoRede& rede) { rede.papel = r.papel; });
        // The role is already set when this error is returned. A start that still succeeds
        // therefore shows both that the failure is not fatal and that later steps see the role.
        return std::unexpected(std::string("falha que a sequência ignora"));
    };
    s.conferir_selos = [&r](Estado&, const fs::path&) {
        ++r.selo;
        // The 3 is the violated entry that ModoNormalCriaAPastaEAbreOBanco expects to find again
        // in situacao_selo.
        return SituacaoSelo{SituacaoSelo::Tipo::violados, {3}};
    };
    s.tarefa_atualizacoes = [&r](std::shared_ptr<Estado>, Runtime&) { ++r.atualizacoes; };
    s.tarefa_suporte = [&r](std::shared_ptr<Estado>, Runtime&, Janelas&) { ++r.suporte; };
    s.tarefa_backup_automatico = [&r](std::shared_ptr<Estado>, Runtime&) { ++r.backup; };
    return s;
}

// The order of the members matters: sub is built from registro, which must exist by then, and
// runtime, declared first, is destroyed last, after the doubles its tasks refer to.
struct Inicio {
    Runtime runtime{2, 1};
    JanelasFalsas janelas;
    Registro registro;
    Subsistemas sub = gravadores(registro);
    std::shared_ptr<balcora::teste::RelogioManual> relogio = std::make_shared<balcora::teste::RelogioManual>();

    std::expected<std::shared_ptr<Estado>, std::string> preparar(std::vector<std::string> args,
                                                                 std::map<std::string, std::string> vars) {
        // The program path takes the place of argv[0], so callers pass just the options.
        args.insert(args.begin(), "/usr/bin/balcora");
        auto amb = Ambiente::de(std::move(args), std::move(vars));
        // A fixed host name keeps the result the same on any machine: without COMPUTERNAME the
        // Estado ends up with "host".
        amb.host = [] { return std::optional<std::string>("host"); };
        return preparar_aplicacao(amb, sub, janelas, runtime, relogio);
    }
};

}  // namespace

// Either source is enough: the exact argument --demo, or BALCORA_DEMO equal to "1". The argument
// wins even over "0". Nothing is trimmed, parsed as a number or matched without case, so " 1",
// "01" and "--DEMO" leave demo mode off.
TEST(Preparacao, ModoDemonstracao) {
    struct Caso {
        std::vector<std::string> args;
        std::optional<std::string> var;
        bool demo;
    };
    const Caso casos[] = {
        {{}, std::nullopt, false},
        {{"--demo"}, std::nullopt, true},
        {{"--demo"}, "0", true},
        {{}, "1", true},
        {{}, "true", false},
        {{}, " 1", false},
        {{}, "01", false},
        {{}, "", false},
        {{"--DEMO"}, std::nullopt, false},
        {{"--demo="}, std::nullopt, false},
    };
    for (const auto& c : casos) {
        std::map<std::string, std::string> vars;
        // A nullopt leaves the variable out of the map, which is a different case from the empty
        // string further down the table.
        if (c.var) vars["BALCORA_DEMO"] = *c.var;
        auto args = c.args;
        args.insert(args.begin(), "balcora");
        EXPECT_EQ(modo_demonstracao(Ambiente::de(args, vars)), c.demo) << c.var.value_or("-");
    }
}

// ASCII letters, digits and hyphens stay, the rest is dropped byte by byte, and the result is cut
// at 40. "Balcão-2" loses both bytes of the ã and gives "Balco-2"; "._ !" has nothing left and
// becomes ESTACAO.
TEST(Preparacao, NomeDoComputador) {
    struct Caso {
        std::optional<std::string> var;
        std::string nome;
    };
    const Caso casos[] = {
        {"CAIXA 1", "CAIXA1"},
        {"caixa_da.loja", "caixadaloja"},
        {"Balcão-2", "Balco-2"},
        {std::string(50, 'a'), std::string(40, 'a')},
        {"._ !", "ESTACAO"},
        {"", "ESTACAO"},
        {"\xff\xfe", "ESTACAO"},
        {std::nullopt, "meuhost-01"},  // no variable: the host name, by the same rule
    };
    for (const auto& c : casos) {
        std::map<std::string, std::string> vars;
        if (c.var) vars["COMPUTERNAME"] = *c.var;
        auto amb = Ambiente::de({}, vars);
        // The host is there in each case, so the "" row shows that a variable that is set but
        // empty gives ESTACAO and does not fall back to the host name.
        amb.host = [] { return std::optional<std::string>("meu.host-01"); };
        EXPECT_EQ(nome_do_computador(amb), c.nome) << c.var.value_or("-");
    }
}

// The order is BALCORA_PASTA_DADOS, then XDG_DATA_HOME, then HOME. The first is taken as typed,
// relative path and trailing space included, with no application folder added. An empty value
// counts as absent, and a relative XDG_DATA_HOME is passed over for HOME.
TEST(Preparacao, PastaDeDados) {
    using V = std::map<std::string, std::string>;
    EXPECT_EQ(escolher_pasta_dados(Ambiente::de({}, V{{"BALCORA_PASTA_DADOS", "rel/d "}, {"HOME", "/h"}})).value(),
              fs::path("rel/d "));
    EXPECT_EQ(escolher_pasta_dados(Ambiente::de({}, V{{"BALCORA_PASTA_DADOS", ""}, {"XDG_DATA_HOME", "/x"}})).value(),
              fs::path("/x/org.pellmar.balcora"));
    EXPECT_EQ(escolher_pasta_dados(Ambiente::de({}, V{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}})).value(),
              fs::path("/h/.local/share/org.pellmar.balcora"));
    EXPECT_EQ(escolher_pasta_dados(Ambiente::de({}, V{{"XDG_DATA_HOME", "relativa"}, {"HOME", "/h"}})).value(),
              fs::path("/h/.local/share/org.pellmar.balcora"));
    // With none of the three set the result is an error, not a folder relative to wherever the
    // program was started.
    EXPECT_FALSE(escolher_pasta_dados(Ambiente::de({}, V{})));
}

TEST(Preparacao, CarimboDaRestauracao) {
    using namespace std::chrono;
    // The 700 ms are there to be cut: 18:05:09.7 is stamped 18-05-09, not rounded up to 10.
    auto t = sys_days{2025y / March / 14} + 18h + 5min + 9s + 700ms;
    EXPECT_EQ(carimbo_restauracao(t), "2025-03-14T18-05-09Z");
    // A time before 1970 is held at the epoch, so a clock set wrong still gives a well-formed
    // name.
    EXPECT_EQ(carimbo_restauracao(sys_days{1969y / December / 31}), "1970-01-01T00-00-00Z");
}

TEST(Preparacao, TrocaGuardaOAntigoEPoeORestaurado) {
    using namespace std::chrono;
    PastaTemporaria pasta;
    escrever(pasta / "loja.db", "velho");
    escrever(pasta / "loja.db-wal", "wal");
    escrever(pasta / "loja.db.restaurar", "novo");
    escrever(pasta / "loja.db.restaurar.chave", "chave");
    ASSERT_TRUE(trocar_banco_restaurado(pasta.caminho(), sys_days{2025y / March / 14} + 18h + 5min + 9s));
    EXPECT_EQ(ler(pasta / "loja.db"), "novo");
    EXPECT_EQ(ler(pasta / "loja.db.antes-da-restauracao-2025-03-14T18-05-09Z"), "velho");
    // SQLite looks for the log under the database name plus "-wal", so the suffix has to follow
    // the stamp for the old pair to stay together. Left behind, the old log would sit beside the
    // restored loja.db.
    EXPECT_EQ(ler(pasta / "loja.db.antes-da-restauracao-2025-03-14T18-05-09Z-wal"), "wal");
    EXPECT_FALSE(fs::exists(pasta / "loja.db.antes-da-restauracao-2025-03-14T18-05-09Z-shm"));
    EXPECT_FALSE(fs::exists(pasta / "loja.db.restaurar"));
    EXPECT_TRUE(fs::exists(pasta / "loja.db.restaurar.chave"));  // the finishing step's, not the swap's
    // With loja.db.restaurar gone there is nothing to swap, and that too is reported as false.
    EXPECT_FALSE(trocar_banco_restaurado(pasta.caminho(), system_clock::now()));
}

TEST(Preparacao, TrocaQueFalhaEDesfeita) {
    // The n-th move fails: the ones before it go back, the restore stays pending.
    for (int falha : {2, 3}) {
        PastaTemporaria pasta;
        escrever(pasta / "loja.db", "velho");
        escrever(pasta / "loja.db-wal", "wal");
        escrever(pasta / "loja.db.restaurar", "novo");
        int n = 0;
        auto renomear = [&](const fs::path& de, const fs::path& para) {
            // Equality makes exactly one call fail. Later calls work again, so moves back that go
            // through this same function are not blocked by the simulated failure.
            if (++n == falha) return false;
            fs::rename(de, para);
            return true;
        };
        EXPECT_FALSE(trocar_banco_restaurado(pasta.caminho(), std::chrono::system_clock::now(), renomear));
        EXPECT_EQ(ler(pasta / "loja.db"), "velho") << falha;
        EXPECT_EQ(ler(pasta / "loja.db-wal"), "wal") << falha;
        EXPECT_EQ(ler(pasta / "loja.db.restaurar"), "novo") << falha;
        int arquivos = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(pasta.caminho())) ++arquivos;
        // Three files are what the test wrote, so this catches a leftover under the
        // antes-da-restauracao name that the content checks would miss.
        EXPECT_EQ(arquivos, 3) << falha;
    }
}

// The swap needs the store to itself. A shared TRAVA_LOJA_ABERTA held elsewhere turns a pending
// restore into esperando and leaves the old database in place; with nothing pending the other
// holder makes no difference.
TEST(Preparacao, RestauracaoSoEntraComALojaFechadaNosOutrosProgramas) {
    using balcora::plataforma::Travas;
    using Modo = Travas::Modo;
    struct Caso {
        bool pendente, outro_aberto;
        TrocaRestauracao esperado;
        std::string no_lugar;
    };
    for (const auto& c : {Caso{true, false, TrocaRestauracao::aplicada, "novo"},
                          Caso{true, true, TrocaRestauracao::esperando, "velho"},
                          Caso{false, true, TrocaRestauracao::nenhuma, "velho"},
                          Caso{false, false, TrocaRestauracao::nenhuma, "velho"}}) {
        PastaTemporaria pasta;
        escrever(pasta / "loja.db", "velho");
        if (c.pendente) escrever(pasta / "loja.db.restaurar", "novo");
        // Another program with the store open holds its own description of the file.
        auto outro = Travas::abrir(pasta / std::string(ARQUIVO_TRAVAS));
        ASSERT_TRUE(outro);
        // The lock file is opened in each case but locked just here, so the first case also shows
        // that an open, unlocked description does not hold back the swap.
        if (c.outro_aberto) ASSERT_TRUE(outro->tentar(TRAVA_LOJA_ABERTA, Modo::compartilhada));
        auto travas = Travas::abrir(pasta / std::string(ARQUIVO_TRAVAS));
        ASSERT_TRUE(travas);
        EXPECT_EQ(tomar_loja(pasta.caminho(), travas.get(), std::chrono::system_clock::now()), c.esperado);
        EXPECT_EQ(ler(pasta / "loja.db"), c.no_lugar);
        // The pending file survives just when the swap has to wait: an applied one moved it into
        // place, and in the other cases it never existed.
        EXPECT_EQ(fs::exists(pasta / "loja.db.restaurar"), c.esperado == TrocaRestauracao::esperando);
        // This start now holds the store shared: a third start may open it too, but not swap it.
        auto terceiro = Travas::abrir(pasta / std::string(ARQUIVO_TRAVAS));
        EXPECT_FALSE(terceiro->tentar(TRAVA_LOJA_ABERTA, Modo::exclusiva));
        EXPECT_TRUE(terceiro->tentar(TRAVA_LOJA_ABERTA, Modo::compartilhada));
        // Its end lets go: the next start alone may swap.
        travas.reset();
        // The probe above left terceiro with a shared lock, so it has to go as well, or the
        // exclusive request below would fail because of the test itself.
        terceiro.reset();
        if (c.outro_aberto) outro->soltar(TRAVA_LOJA_ABERTA);
        EXPECT_TRUE(outro->tentar(TRAVA_LOJA_ABERTA, Modo::exclusiva));
    }
}

TEST(Preparacao, DemonstracaoNaoEscreveNada) {
    PastaTemporaria pasta;
    Inicio inicio;
    auto e = inicio.preparar({"--demo"}, {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()},
                                          {"COMPUTERNAME", "PDV 7"}});
    ASSERT_TRUE(e) << e.error();
    // The variable names a folder, yet demo mode must not create it.
    EXPECT_FALSE(fs::exists(pasta / "dados"));
    EXPECT_TRUE((*e)->demonstracao);
    EXPECT_FALSE((*e)->pasta_dados);
    EXPECT_EQ((*e)->computador, "PDV7");
    // An empty optional means the seals were not checked, which differs from a check that found
    // none violated.
    EXPECT_EQ((*e)->situacao_selo.ler().value(), std::nullopt);
    EXPECT_EQ(inicio.registro.selo, 0);
    EXPECT_EQ(inicio.registro.restauracao, 0);
    EXPECT_EQ(inicio.registro.backup, 0);
    // Updates and support start in demo mode too; the seal check, the finishing of a restore and
    // the automatic backup stay out.
    EXPECT_EQ(inicio.registro.atualizacoes, 1);
    EXPECT_EQ(inicio.registro.suporte, 1);
    // The in-memory database answers.
    EXPECT_TRUE(balcora::dados::ler_loja(*(*e)->banco.pool));
}

TEST(Preparacao, ModoNormalCriaAPastaEAbreOBanco) {
    PastaTemporaria pasta;
    Inicio inicio;
    // Neither "a" nor "b" exists yet, so both levels have to be created.
    auto e = inicio.preparar({}, {{"BALCORA_PASTA_DADOS", (pasta / "a" / "b").string()}});
    ASSERT_TRUE(e) << e.error();
    EXPECT_TRUE(fs::exists(pasta / "a" / "b" / "loja.db"));
    // The mask leaves just the nine access bits: the folder must be open to its owner and closed
    // to group and others.
    EXPECT_EQ(fs::status(pasta / "a" / "b").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ((*e)->pasta_dados, pasta / "a" / "b");
    EXPECT_FALSE((*e)->demonstracao);
    EXPECT_EQ((*e)->computador, "host");
    EXPECT_EQ(inicio.registro.selo, 1);
    EXPECT_EQ((*e)->situacao_selo.ler().value()->violados, std::vector<std::int64_t>{3});
    EXPECT_EQ(inicio.registro.backup, 1);
    EXPECT_EQ(inicio.registro.restauracao, 0);
    EXPECT_EQ((*e)->tempo_sessao.ler().value(), std::nullopt);
    EXPECT_EQ(inicio.janelas.bandeja, "principal");
    ASSERT_EQ(inicio.janelas.itens.size(), 2u);
    EXPECT_EQ(inicio.janelas.itens[0].id, "abrir");
    EXPECT_EQ(inicio.janelas.itens[0].texto, "Abrir Balcora");
    EXPECT_EQ(inicio.janelas.itens[1].id, "sair");
    EXPECT_EQ(inicio.janelas.itens[1].texto, "Sair (desliga o servidor da loja)");
}

TEST(Preparacao, TempoDeSessaoGuardadoEEstacaoSemSelo) {
    PastaTemporaria pasta;
    {
        // The inner scope returns the connection and closes this database before the start opens
        // the same file.
        auto b = balcora::dados::abrir_banco((pasta / "loja.db").string());
        ASSERT_TRUE(b);
        auto c = b->pool->emprestar();
        ASSERT_TRUE((*c)->executar("INSERT INTO loja (id, nome, sessao_minutos) VALUES (1, 'L', 5)"));
    }
    Inicio inicio;
    inicio.registro.papel = 2;
    auto e = inicio.preparar({}, {{"BALCORA_PASTA_DADOS", pasta.caminho().string()}});
    ASSERT_TRUE(e) << e.error();
    // The 5 stored minutes reach the session as 300 seconds.
    EXPECT_EQ((*e)->tempo_sessao.ler().value(), std::chrono::seconds(300));
    // The fake role restore sets 2 before the seals are considered, so a count of 0 also fixes the
    // order: role first, then the decision to check.
    EXPECT_EQ(inicio.registro.selo, 0);
    EXPECT_EQ((*e)->situacao_selo.ler().value(), std::nullopt);
}

// Finishing runs once if a database was swapped in, and also if just the key file is there. As the
// swap leaves that file alone, a start that stopped before finishing is picked up by the next one.
TEST(Preparacao, RestauracaoPendenteEFinalizada) {
    struct Caso {
        bool restaurar, chave;
        int finalizacoes;
    };
    for (auto c : {Caso{true, false, 1}, Caso{false, true, 1}, Caso{false, false, 0}}) {
        PastaTemporaria pasta;
        if (c.restaurar) {
            // This one has to be a real database, since the start opens it. It is closed at the
            // end of the block, before the copy, so that the row is in the main file and not still
            // in a log that is not copied.
            auto b = balcora::dados::abrir_banco((pasta / "outro.db").string());
            ASSERT_TRUE(b);
            auto con = b->pool->emprestar();
            ASSERT_TRUE((*con)->executar("INSERT INTO loja (id, nome) VALUES (1, 'Restaurada')"));
        }
        if (c.restaurar) fs::copy_file(pasta / "outro.db", pasta / "loja.db.restaurar");
        if (c.chave) escrever(pasta / "loja.db.restaurar.chave", "k");
        Inicio inicio;
        auto e = inicio.preparar({}, {{"BALCORA_PASTA_DADOS", pasta.caminho().string()}});
        ASSERT_TRUE(e) << e.error();
        EXPECT_EQ(inicio.registro.restauracao, c.finalizacoes);
        if (c.restaurar) {
            // Finding this name shows that the swap came before the opening; in the other order a
            // new, empty database would answer.
            EXPECT_EQ(balcora::dados::ler_loja(*(*e)->banco.pool).value()->nome, "Restaurada");
        }
    }
}

TEST(Preparacao, BandejaEscondeSoNoServidor) {
    struct Caso {
        std::uint8_t papel;
        std::vector<std::string> args;
        bool escondida;
    };
    const Caso casos[] = {
        {1, {"--bandeja"}, true},
        {0, {"--bandeja"}, false},
        {2, {"--bandeja"}, false},
        {1, {}, false},
        {1, {"--BANDEJA"}, false},
        {1, {"x--bandeja"}, false},
    };
    for (const auto& c : casos) {
        Inicio inicio;
        inicio.registro.papel = c.papel;
        // Demo mode comes from the variable, so the arguments stay exactly those of the case and
        // no folder is written.
        auto e = inicio.preparar(c.args, {{"BALCORA_DEMO", "1"}});
        ASSERT_TRUE(e) << e.error();
        // This is read before the close handler is called, since closing may hide the window
        // again. The cast makes the role print as a number and not as a character.
        EXPECT_EQ(!inicio.janelas.escondidas.empty(), c.escondida) << int(c.papel);
        ASSERT_TRUE(inicio.janelas.fechar);
        // Closing the window on the store server only hides it.
        EXPECT_EQ(inicio.janelas.fechar(), c.papel == 1);
    }
}

TEST(Preparacao, FalhasQueImpedemOInicio) {
    PastaTemporaria pasta;
    // A regular file in the place of a parent folder makes the creation fail whatever rights the
    // test runs with.
    escrever(pasta / "arquivo", "x");
    {
        Inicio inicio;
        auto e = inicio.preparar({}, {{"BALCORA_PASTA_DADOS", (pasta / "arquivo" / "dados").string()}});
        ASSERT_FALSE(e);
        EXPECT_TRUE(e.error().starts_with("Não foi possível criar a pasta de dados ")) << e.error();
    }
    {
        fs::create_directory(pasta / "lixo");
        // These 4096 bytes lack the SQLite header, so the file exists but cannot be used as a
        // database, and the user gets a fixed phrase.
        escrever(pasta / "lixo" / "loja.db", std::string(4096, 'z'));
        Inicio inicio;
        auto e = inicio.preparar({}, {{"BALCORA_PASTA_DADOS", (pasta / "lixo").string()}});
        EXPECT_EQ(e, std::unexpected(std::string("Não foi possível abrir o banco de dados da loja.")));
    }
    {
        Inicio inicio;
        // Unlike a failed role restore, a tray that cannot be created ends the start, and its
        // message comes through unchanged.
        inicio.janelas.falhar_bandeja = true;
        auto e = inicio.preparar({"--demo"}, {});
        EXPECT_EQ(e, std::unexpected(std::string("sem área de notificação")));
    }
}

TEST(Preparacao, ServicosDaRedeDoSistemaAntesDoPapel) {
    PastaTemporaria pasta;
    for (bool com_arquivo : {false, true}) {
        Inicio inicio;
        bool avahi_no_papel = false;
        inicio.sub.restaurar_papel_na_rede = [&](Estado& e, Runtime&) -> std::expected<void, std::string> {
            // Looking from inside the restore is what proves the order; after the start it would
            // be too late to tell. The cast gives null for a missing announcer as well as for one
            // of another type.
            avahi_no_papel = dynamic_cast<AnuncianteAvahi*>(e.servicos_rede->anunciante.get()) != nullptr;
            return {};
        };
        std::map<std::string, std::string> vars{{"BALCORA_DEMO", "1"}};
        if (com_arquivo) vars["BALCORA_FIREWALL_ARQUIVO"] = (pasta / "firewall").string();
        auto e = inicio.preparar({}, vars);
        ASSERT_TRUE(e) << e.error();
        EXPECT_TRUE(avahi_no_papel);
        EXPECT_TRUE(dynamic_cast<NavegadorAvahi*>((*e)->servicos_rede->navegador.get()));
        auto* firewall = (*e)->servicos_rede->firewall.get();
        EXPECT_EQ(dynamic_cast<balcora::plataforma::FirewallArquivo*>(firewall) != nullptr, com_arquivo);
        // Together with the line above this rules out a null firewall or a third type, either of
        // which would satisfy one check and fail the other.
        EXPECT_EQ(dynamic_cast<balcora::plataforma::FirewallSistema*>(firewall) != nullptr, !com_arquivo);
    }
}
