// The backup commands through the dispatcher, and the automatic schedule's passes.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "app/backup/backup_apoio.hpp"
#include "app/backup/backup_app.hpp"
#include "app/despachante.hpp"
#include "app/runtime.hpp"
#include "dados/backup/backup_dados.hpp"

using namespace balcora;
using namespace balcora::app;
using teste::LojaEmArquivo;
namespace fs = std::filesystem;

namespace {

// Runs the backup commands through a real dispatcher over a store kept in a file, then calls the
// timer and exit passes directly. The struct puts a session straight into the shared state, and
// its call helper turns the dispatcher's callback into a blocking answer, so each test reads top
// to bottom. Results are checked in the answer, in the database (settings and audit rows) and on
// disk. The schedule tests work on the bare store and move its clock by hand, so hours pass
// without waiting.
struct Programa : LojaEmArquivo {
    Runtime runtime{2, 2};
    JanelasSemTela janelas;
    teste::AbridorGravador abridor;
    // Declared after the runtime, windows and opener because its initializer uses them, and
    // members are built in declaration order.
    std::unique_ptr<Despachante> despachante =
        std::make_unique<Despachante>(estado, Aplicacao{janelas, abridor, runtime}, comandos_do_programa());

    // The user row holds the real password, which the recovery key and restore commands check
    // again. The session alone would not be enough for them.
    Programa() {
        teste::criar_usuario(estado->banco, "ana", "dono", "segredo1");
        entrar(Perfil::dono);
    }
    // The order is explicit because the implicit one would be the reverse: despachante, declared
    // last, would be destroyed first, with the runtime still running.
    ~Programa() {
        runtime.parar();
        despachante.reset();
    }
    // Replaces the session without going through the login command, so a test can change profile
    // between two calls. The user stays ana, and the last activity is set to the clock's present
    // reading.
    void entrar(Perfil perfil) {
        SessaoEquipe s;
        s.login = "ana";
        s.perfil = perfil;
        s.permissoes = {Permissao::configurar_loja};
        s.ultima_atividade = relogio->mono;
        (void)estado->sessao_equipe.trocar(s);
    }
    // The callback shares ownership of the promise, so it stays alive until set_value has returned
    // even if this function has already left with the answer. There is no time limit: a command
    // that does not answer hangs the test.
    Resposta chamar(const std::string& comando, Json args = Json::object()) {
        auto p = std::make_shared<std::promise<Resposta>>();
        auto f = p->get_future();
        despachante->chamar(Pedido{comando, std::move(args), "main", {}},
                            [p](Resposta r) { p->set_value(std::move(r)); });
        return f.get();
    }
    // Success becomes the text "ok", so a call that should have been refused shows up as a plain
    // mismatch of strings.
    std::string erro(const std::string& comando, Json args = Json::object()) {
        auto r = chamar(comando, std::move(args));
        return r ? "ok" : r.error();
    }
};

}  // namespace

TEST(ComandosBackup, Configurar) {
    Programa p;
    // ativo is false here while the stored setting starts as 1, so a refused call that wrote
    // anyway would show in the ativo query below.
    auto args = [](Json pasta, std::uint32_t horas = 4) {
        return Json{{"ativo", false}, {"intervaloHoras", horas}, {"pastaExtra", pasta}};
    };
    // 0 and 25 lie just outside the range. Both ends, 24 and 1, are accepted further down.
    EXPECT_EQ(p.erro("backup_configurar", args(nullptr, 0)), "Escolha um intervalo de 1 a 24 horas.");
    EXPECT_EQ(p.erro("backup_configurar", args(nullptr, 25)), "Escolha um intervalo de 1 a 24 horas.");
    // A relative name, a Windows drive path and a rooted path whose one component has 500 letters:
    // all three get the same sentence.
    for (const std::string& relativa :
         {std::string("Backup"), std::string("E:\\Backup"), "/" + std::string(500, 'a')})
        EXPECT_EQ(p.erro("backup_configurar", args(relativa)),
                  "Informe a pasta completa, por exemplo /media/pendrive/Backup Balcora.")
            << relativa;
    EXPECT_EQ(p.texto("SELECT ativo FROM backup_config"), "1");  // nothing changed
    // A regular file stands where a parent folder should be, so creating "pen" under it fails
    // whatever the user's permissions.
    std::ofstream(p.pasta / "arquivo") << "x";
    const auto sem_disco = (p.pasta / "arquivo" / "pen").string();
    EXPECT_EQ(p.erro("backup_configurar", args(sem_disco)),
              "Não foi possível gravar em " + sem_disco + ". Confira se o disco está ligado.");

    // The blanks and the tab around the path are trimmed before it is stored, and neither "pen"
    // nor "novo" exists beforehand, so the command has to create both levels.
    auto r = p.chamar("backup_configurar", args("  " + (p.pasta / "pen" / "novo").string() + "\t", 24));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["pastaExtra"], (p.pasta / "pen" / "novo").string());
    EXPECT_EQ((*r)["intervaloHoras"], 24);
    EXPECT_EQ((*r)["ativo"], false);
    EXPECT_TRUE(fs::is_directory(p.pasta / "pen" / "novo"));
    // A successful check of the folder leaves no trial file behind.
    EXPECT_FALSE(fs::exists(p.pasta / "pen" / "novo" / ".teste-balcora"));
    // A path of blanks only counts as no extra folder and is stored as NULL. The coalesce below
    // tells that NULL from an empty text.
    ASSERT_TRUE(p.chamar("backup_configurar", args(" \n ", 1)));
    EXPECT_EQ(p.texto("SELECT coalesce(pasta_extra, 'nulo') FROM backup_config"), "nulo");
    // Two configurations succeeded, each with its audit row, so the newest is read first. The
    // refused ones must not come after it.
    EXPECT_EQ(p.texto("SELECT detalhe FROM auditoria WHERE acao = 'backup_configurado' ORDER BY id DESC"),
              R"({"ativo":false,"intervalo_horas":1,"pasta_extra":null})");
}

TEST(ComandosBackup, FazerAgoraChaveERestaurar) {
    Programa p;
    auto r = p.chamar("backup_fazer_agora");
    // The streamed part runs only when the assertion fails, so the log is read, and error()
    // called, only then.
    ASSERT_TRUE(r) << r.error() << [&] {
        std::ifstream f(p.pasta / "diagnostico.log");
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }();
    ASSERT_EQ((*r)["backups"].size(), 1u);
    const auto arquivo = (*r)["backups"][0]["arquivo"].get<std::string>();
    EXPECT_EQ((*r)["backups"][0]["motivo"], "manual");
    EXPECT_EQ((*r)["emAndamento"], false);
    EXPECT_EQ((*r)["chaveId"].get<std::string>().size(), 16u);
    // The audit row of a manual backup keeps the bare file name, while the answer carries the full
    // path.
    EXPECT_EQ(p.texto("SELECT detalhe FROM auditoria WHERE acao = 'backup_manual'"),
              R"({"arquivo":")" + fs::path(arquivo).filename().string() + "\"}");

    // The recovery key: owner only, password checked again.
    p.entrar(Perfil::gerente);
    // The password is right here, so only the profile can cause the refusal. Next the owner gives
    // a wrong one, which tests the other condition alone.
    EXPECT_EQ(p.erro("backup_chave_recuperacao", {{"senha", "segredo1"}}), "Só o dono pode fazer isso.");
    p.entrar(Perfil::dono);
    EXPECT_EQ(p.erro("backup_chave_recuperacao", {{"senha", "errada"}}), "Usuário ou senha incorretos.");
    auto chave = p.chamar("backup_chave_recuperacao", {{"senha", "segredo1"}});
    ASSERT_TRUE(chave) << chave.error();
    // The id given with the key equals the one in the backup status, so a key written down can be
    // matched to its store.
    EXPECT_EQ((*chave)["id"], (*r)["chaveId"]);
    EXPECT_EQ((*chave)["chave"].get<std::string>().size(), 69u);
    EXPECT_EQ(p.texto("SELECT recuperacao_vista_por FROM backup_config"), "ana");

    // A restore: the file must be a .pmbk file; the typed key is trimmed.
    auto args = [&](std::string a, Json k = nullptr) {
        return Json{{"arquivo", a}, {"chaveRecuperacao", k}, {"senha", "segredo1"}};
    };
    // Dropping the last four letters keeps the dot, so the first path ends in ".PMBK". The second
    // has the right ending but no file, and the third exists but is a folder.
    for (const auto& ruim : {arquivo.substr(0, arquivo.size() - 4) + "PMBK", (p.pasta / "nada.pmbk").string(),
                             (p.pasta / "backups").string()})
        EXPECT_EQ(p.erro("backup_restaurar", args(ruim)), "Escolha um arquivo de backup (.pmbk) da lista.");
    EXPECT_EQ(p.erro("backup_restaurar", args(arquivo, "ABCD")),
              "Chave de recuperação inválida: confira as letras e os números.");
    // None of the refusals above may ask for a restart.
    EXPECT_EQ(p.janelas.reinicios(), 0);
    // The key as shown, with blanks and a line break around it, must be accepted, as happens when
    // it is pasted.
    auto feito =
        p.chamar("backup_restaurar", args(arquivo, "  " + (*chave)["chave"].get<std::string>() + "\n"));
    ASSERT_TRUE(feito) << feito.error();
    // The command only prepares the restore: it leaves two files beside the database and asks for
    // one restart. The running store is still the old one, which is why the audit row can be read
    // from it below.
    EXPECT_EQ(p.janelas.reinicios(), 1);
    EXPECT_TRUE(fs::exists(p.pasta / "loja.db.restaurar"));
    EXPECT_TRUE(fs::exists(p.pasta / "loja.db.restaurar.chave"));
    EXPECT_EQ(
        p.texto("SELECT json_extract(detalhe, '$.arquivo') FROM auditoria WHERE acao = 'backup_restaurado'"),
        arquivo);
}

// In demonstration mode the status still answers, with disponivel false and no folders or key,
// while configuring and making a backup are both refused with one sentence.
TEST(ComandosBackup, DemonstracaoEEstacao) {
    teste::AppTeste demo(true);
    demo.entrar({Permissao::configurar_loja});
    auto r = demo.chamar("backup_situacao");
    ASSERT_TRUE(r) << r.error();
    // Comparing the dumped text fixes the names and order of the fields as well as their values.
    EXPECT_EQ(
        r->dump(),
        R"({"disponivel":false,"ativo":true,"intervaloHoras":4,"pastaPadrao":null,"pastaExtra":null,)"
        R"("chaveId":null,"recuperacaoVistaEm":null,"emAndamento":false,"ultimoErro":null,"ultimoAviso":null,)"
        R"("caixaDaRede":false,"backups":[],"nuvem":{"ativa":false,"texto":null,"por":null,"em":null,)"
        R"("ultimoEnvioEm":null,"ultimoErro":null}})");
    EXPECT_EQ(
        demo.chamar("backup_configurar", {{"ativo", true}, {"intervaloHoras", 4}, {"pastaExtra", nullptr}})
            .error(),
        FRASE_DEMONSTRACAO_SEM_BACKUP);
    EXPECT_EQ(demo.chamar("backup_fazer_agora").error(), FRASE_DEMONSTRACAO_SEM_BACKUP);
}

TEST(BackupAutomatico, QuandoFazOuNao) {
    LojaEmArquivo l;
    EnvioNuvem nuvem;
    // The folder is listed again at each call, newest first, so index 0 is the backup just made.
    auto backups = [&] { return backup::listar_backups(l.pasta / "backups", std::nullopt); };
    // acordada tells a pass woken by a shift closing from one of the timer. The result says
    // whether a backup was made.
    auto passo = [&](bool acordada) { return passo_backup_automatico(*l.estado, acordada, l.meios, nuvem); };

    // An empty folder: the first timer pass makes one.
    EXPECT_TRUE(passo(false));
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(backups()[0].motivo, "automatico");
    // Within the interval (4 hours) nothing; at the limit exactly, one.
    l.relogio->agora += std::chrono::hours(4) - std::chrono::seconds(1);
    EXPECT_FALSE(passo(false));
    l.relogio->agora += std::chrono::seconds(1);
    EXPECT_TRUE(passo(false));
    // A shift closing makes one however recent the last.
    l.relogio->agora += std::chrono::seconds(1);
    // Only one second after the last backup, so the interval cannot be the reason for this one.
    // File names carry seconds, so that second also gives it a name of its own.
    EXPECT_TRUE(passo(true));
    EXPECT_EQ(backups()[0].motivo, "fechamento");
    // A backup dated in the future does not hold the schedule back.
    const auto futuro = l.pasta / "backups" / "Balcora_loja_2030-01-01_00-00-00_manual.pmbk";
    fs::copy_file(backups()[0].arquivo, futuro);
    {
        // Re-date the copy: a real backup whose manifest says 2030.
        l.relogio->agora = std::chrono::sys_days{std::chrono::year{2030} / 1 / 1};
        auto feito =
            fazer_backup(*l.estado->pasta_dados, "CAIXA-1", l.pool(), backup::MotivoBackup::manual, l.meios);
        ASSERT_TRUE(feito);
        // Takes the place of the plain copy made above under the same name.
        fs::rename(feito->arquivo, futuro);
        // Back in 2025, more than four hours after the shift closing's backup, so only the 2030
        // file could still hold the timer pass back.
        l.relogio->agora = std::chrono::sys_days{std::chrono::year{2025} / 3 / 15};
    }
    EXPECT_TRUE(passo(false));
    // Switched off, or on a station: nothing, not even when woken.
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_config_backup, false, 4, std::nullopt));
    EXPECT_FALSE(passo(true));
    // Switched on again first, so that the station role alone explains the next refusal.
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_config_backup, true, 4, std::nullopt));
    (void)l.estado->estado_rede->com(
        [](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(Papel::caixa); });
    EXPECT_FALSE(passo(true));
    // The status keeps the last outcome.
    auto s = l.estado->situacao_backup->ler().value();
    // The skipped passes must not leave the status marked as running or holding an error.
    EXPECT_FALSE(s.em_andamento);
    EXPECT_EQ(s.erro, std::nullopt);
}

TEST(BackupAutomatico, SoContamOsBackupsDaLojaEmUso) {
    // A restored store takes the key of its backup: the copy of the store it
    // replaced, just made, is not a backup of it and holds no timer pass off.
    LojaEmArquivo l;
    EnvioNuvem nuvem;
    ASSERT_TRUE(passo_backup_automatico(*l.estado, false, l.meios, nuvem));
    // A second key is generated, protected by the vault and stored with its id, as a restore would
    // leave it. The backup already on disk now belongs to another key.
    auto outra = backup::gerar_chave(backup::aleatorio_do_sistema).value();
    auto protegida = l.meios.cofre->proteger_no_cofre(outra, true).value();
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_chave_backup, protegida, backup::id_da_chave(outra)));
    // Five minutes is far inside the four hours, so this pass makes a backup only if the first one
    // is not counted.
    l.relogio->agora += std::chrono::minutes(5);
    EXPECT_TRUE(passo_backup_automatico(*l.estado, false, l.meios, nuvem));
    // Its own backup then does.
    l.relogio->agora += std::chrono::minutes(5);
    // The newest backup carries the key in use and is five minutes old, so this time the interval
    // holds.
    EXPECT_FALSE(passo_backup_automatico(*l.estado, false, l.meios, nuvem));
}

TEST(BackupAoSair, UmFechamentoSoQuandoAlgoMudou) {
    LojaEmArquivo l;
    EnvioNuvem nuvem;
    auto nomes = [&] {
        std::vector<std::string> r;
        for (const auto& a : backup::listar_backups(l.pasta / "backups", std::nullopt)) r.push_back(a.nome);
        return r;
    };
    auto sair = [&] { return passo_backup_ao_sair(*l.estado, l.meios, nuvem); };
    teste::criar_usuario(l.estado->banco, "ana", "dono", "segredo1");
    // The first exit makes a backup because there is none yet to compare the store with.
    EXPECT_TRUE(sair());
    EXPECT_EQ(nomes(), std::vector<std::string>{"Balcora_loja_2025-03-14_09-00-00_fechamento.pmbk"});
    // Nothing changed since: no other file, an hour or a day later.
    for (auto depois : {std::chrono::hours(1), std::chrono::hours(24)}) {
        // The steps add up: 1 hour and then 24 take the clock from 09:00 on the 14th to 10:00 on
        // the 15th, the time in the next file's name.
        l.relogio->agora += depois;
        EXPECT_FALSE(sair());
        EXPECT_EQ(nomes().size(), 1u);
    }
    // A sale, a payment, a new product: any change to the store makes one.
    l.sql("INSERT INTO categorias (nome, chave) VALUES ('Chapéus', 'chapeus')");
    EXPECT_TRUE(sair());
    EXPECT_EQ(nomes().front(), "Balcora_loja_2025-03-15_10-00-00_fechamento.pmbk");
    EXPECT_EQ(nomes().size(), 2u);

    // Not with automatic backups off, nor on a station, whatever changed.
    l.sql("INSERT INTO categorias (nome, chave) VALUES ('Meias', 'meias')");
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_config_backup, false, 4, std::nullopt));
    EXPECT_FALSE(sair());
    ASSERT_TRUE(dados::com_conexao(l.pool(), dados::gravar_config_backup, true, 4, std::nullopt));
    (void)l.estado->estado_rede->com([](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(Papel::caixa); });
    EXPECT_FALSE(sair());
    EXPECT_EQ(nomes().size(), 2u);
}

TEST(BackupAoSair, PassadoOPrazoOProgramaNaoEspera) {
    // A cloud upload that does not end holds the backup past its time.
    struct EnvioPreso : EnvioNuvem {
        // chegou tells the test that the upload has begun, and solto lets the test end it. A
        // promise can be set only once, so this sender serves a single upload.
        std::promise<void> chegou;
        std::promise<void> solto;
        std::shared_future<void> soltar = solto.get_future().share();
        void enviar(const std::string&, dados::Pool&, const BackupFeito&, backup::MotivoBackup) override {
            chegou.set_value();
            soltar.wait();
        }
    };
    LojaEmArquivo l;
    // Shared because the backup's thread goes on using it after the call below has given up
    // waiting.
    auto preso = std::make_shared<EnvioPreso>();
    auto chegou = preso->chegou.get_future();
    // False means that the 50 milliseconds ran out, not that the backup failed: its thread is
    // still held in the upload.
    EXPECT_FALSE(backup_ao_sair(l.estado, std::chrono::milliseconds(50), l.meios, preso));
    // The file was made before the upload began.
    chegou.wait();
    EXPECT_EQ(backup::listar_backups(l.pasta / "backups", std::nullopt).size(), 1u);
    preso->solto.set_value();
    // The backup's thread lets the state go when it ends.
    while (l.estado.use_count() > 1) std::this_thread::yield();
    // With nothing changed since, an ending within its time.
    EXPECT_TRUE(backup_ao_sair(l.estado, std::chrono::seconds(60), l.meios, std::make_shared<EnvioNuvem>()));
    while (l.estado.use_count() > 1) std::this_thread::yield();
    // Still one file: the second call returned true because it ended in time, not because it made
    // a backup.
    EXPECT_EQ(backup::listar_backups(l.pasta / "backups", std::nullopt).size(), 1u);
}
