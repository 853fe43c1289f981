// The cloud copy of backups: switching it on and off, the upload and its
// recorded outcome, the restore points and the restore, against the stand-in.
#include <gtest/gtest.h>

#include <fstream>

#include "app/nuvem/envio.hpp"
#include "backup/chave.hpp"
#include "dados/backup/backup_dados.hpp"
#include "nuvem/enderecos.hpp"
#include "nuvem_apoio.hpp"

using namespace balcora;
using namespace balcora::app;
using nlohmann::json;
using teste::CELULAR;
using teste::LojaNaNuvem;
namespace fs = std::filesystem;

namespace {

// These sentences split the faults: a reply of the wrong shape, an address or a download outside
// what is accepted, no connection, and a file that does not match what was announced.
constexpr auto FRASE_RESPOSTA_BACKUP = "Resposta inesperada do servidor de backup.";
constexpr auto FRASE_INESPERADA = "Resposta inesperada da Pellmar. Tente de novo.";
constexpr auto FRASE_SEM_CONEXAO = "Sem conexão com a Pellmar. Confira a internet e tente de novo.";
constexpr auto FRASE_NAO_CONFERE = "O backup baixado não confere (arquivo incompleto ou alterado). Tente de novo.";

// A store with its owner logged in, signed in to the account with the cloud copy on.
struct Ligada : LojaNaNuvem {
    Ligada() {
        entrar();  // a session of the owner, with no user rows: the gate asks for no login
        entrar_na_conta();
        auto r = chamar("backup_nuvem_ativar");
        // EXPECT rather than ASSERT, which cannot be used in a constructor.
        EXPECT_TRUE(r) << r.error();
        // Drops the sign-in and activation requests, so that tests count and index requests from
        // their own first one.
        nuvem.limpar();
    }
    cofre::Cofre& cofre_programa() { return *meios_do_programa(*estado).cofre; }
    // Makes a real backup file in the store's folder. value() throws if that fails, which ends the
    // test.
    BackupFeito backup(backup::MotivoBackup m = backup::MotivoBackup::manual) {
        return fazer_backup(pasta.caminho(), "CAIXA-1", pool(), m, meios_do_programa(*estado)).value();
    }
    // The send returns nothing to check here: its outcome has to be read from backup_config
    // through the two functions below.
    void enviar(backup::MotivoBackup m = backup::MotivoBackup::manual) {
        enviar_backup_nuvem(conta(), cofre_programa(), pool(), backup(m), m);
    }
    std::string ultimo_erro() { return texto("SELECT nuvem_ultimo_erro FROM backup_config"); }
    std::string ultimo_envio() { return texto("SELECT nuvem_ultimo_envio_em FROM backup_config"); }
    // The id of the last backup the cloud holds.
    std::string ultimo_na_nuvem() {
        // Takes the first entry, so a send must have finished before; on an empty list the
        // conversion to string throws.
        auto lista = chamar_funcao_nuvem(conta(), pool(), "backup-listar", json{{"dispositivoId", "x"}}).value();
        return lista["backups"][0]["id"].get<std::string>();
    }
};

}  // namespace

TEST(BackupNuvem, AtivarEDesativar) {
    LojaNaNuvem l;
    teste::criar_usuario(l.estado->banco, "ana", "dono", "segredo1");
    l.entrar();
    EXPECT_EQ(l.erro("backup_nuvem_ativar"), "Entre na conta PM do dono da loja para ativar.");
    EXPECT_EQ(l.texto("SELECT nuvem_ativa FROM backup_config"), "0");
    l.entrar_na_conta();
    auto r = l.chamar("backup_nuvem_ativar");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["nuvem"]["ativa"], true);
    EXPECT_EQ((*r)["nuvem"]["por"], "ana");
    // Read back after the activation, so that the request can be compared with the key in use. The
    // kid is computed from that key.
    const auto chave = chave_do_backup(l.pool(), *meios_do_programa(*l.estado).cofre).value();
    const auto kid = backup::id_da_chave(chave);
    const auto id = l.conta().conta.ler()->dispositivo.value();
    // The key itself goes to the cloud in base64, and the restore tests below get it back in the
    // reply. The members are in alphabetical order, so the body can be compared as text.
    EXPECT_EQ(l.corpo("/functions/v1/backup-ativar"),
              R"({"chave":")" + nuvem::base64(chave.data(), chave.size()) + R"(","dispositivoId":")" + id + R"(","kid":")" +
                  kid + R"(","usuarioApp":"ana","versaoTexto":"1.0"})");
    // The audit row names the key by its id and does not contain the key.
    EXPECT_EQ(l.texto("SELECT detalhe FROM auditoria WHERE acao = 'backup_nuvem_ativado'"),
              R"({"chave_id":")" + kid + R"(","texto":"1.0"})");
    // The second pass runs with the copy already off and must still reach the cloud, so deletion
    // can be asked for after a plain switch-off.
    for (bool excluir : {false, true}) {
        l.nuvem.limpar();
        ASSERT_TRUE(l.chamar("backup_nuvem_desativar", {{"excluir", excluir}}));
        EXPECT_EQ(l.corpo("/functions/v1/backup-desativar"),
                  R"({"dispositivoId":")" + id + R"(","excluir":)" + (excluir ? "true" : "false") +
                      R"(,"usuarioApp":"ana","versaoTexto":"1.0"})");
        EXPECT_EQ(l.texto("SELECT acao FROM auditoria ORDER BY id DESC LIMIT 1"),
                  excluir ? "backup_nuvem_excluido" : "backup_nuvem_desativado");
        // Three columns in one string: 0, then 1.0, then ana. Switching off keeps the text version
        // and the user. In SQL a null in one of them would make the whole concatenation null, so
        // this also shows that none is.
        EXPECT_EQ(l.texto("SELECT nuvem_ativa || nuvem_texto || nuvem_por FROM backup_config"), "01.0ana");
    }
    // A failed cloud call leaves the switch as it was.
    l.nuvem.falha("/functions/v1/backup-ativar", {{"status", 500}, {"corpo", {{"mensagem", "Fora do ar."}}}});
    EXPECT_EQ(l.erro("backup_nuvem_ativar"), "Fora do ar.");
    EXPECT_EQ(l.texto("SELECT nuvem_ativa FROM backup_config"), "0");
}

// Checks which sessions and computers may call the commands, and ends by showing that no refusal
// reached the cloud. The user row is needed: without one the gate asks for no login.
TEST(BackupNuvem, PortasDosComandos) {
    LojaNaNuvem l;
    teste::criar_usuario(l.estado->banco, "ana", "dono", "segredo1");
    l.entrar(Perfil::gerente);
    // One set of arguments serves the three commands, so the refusal comes from the profile and
    // not from a missing argument.
    for (std::string c : {"backup_nuvem_ativar", "backup_nuvem_pedir_codigo", "backup_nuvem_restaurar"})
        EXPECT_EQ(l.erro(c, {{"excluir", true}, {"celular", CELULAR}, {"backupId", "x"}}), "Só o dono pode fazer isso.") << c;
    (void)l.estado->sessao_equipe.trocar(std::nullopt);
    EXPECT_EQ(l.erro("backup_nuvem_confirmar", {{"celular", CELULAR}, {"codigo", "123456"}}), "Entre com seu usuário e senha.");
    // Switching off is judged here by permission, hence a text other than the one about the owner.
    l.entrar(Perfil::gerente, {Permissao::vender});
    EXPECT_EQ(l.erro("backup_nuvem_desativar", {{"excluir", true}}), "Seu usuário não tem permissão para esta ação.");
    l.entrar();
    (void)l.estado->estado_rede->com([](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(Papel::caixa); });
    // Expected on a computer in the caixa role, even with the owner logged in.
    const std::string estacao = "O backup na nuvem é feito pelo servidor da loja (ou pelo computador único).";
    for (std::string c : {"backup_nuvem_pedir_codigo", "backup_nuvem_confirmar", "backup_nuvem_restaurar"})
        EXPECT_EQ(l.erro(c, {{"celular", CELULAR}, {"codigo", "1"}, {"backupId", "x"}}), estacao) << c;
    (void)l.estado->estado_rede->com([](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(Papel::sozinho); });
    l.estado->pasta_dados.reset();
    // The folder and the account are now the demonstration's. The two commands stop for different
    // reasons: one for want of a backup, the other for want of an account.
    l.estado->estado_conta = conta_de_demonstracao();
    EXPECT_EQ(l.erro("backup_nuvem_ativar"), "No modo demonstração não há backup (os dados não ficam gravados).");
    EXPECT_EQ(l.erro("backup_nuvem_desativar", {{"excluir", false}}), "Na demonstração não há conta PM: os dados são fictícios.");
    EXPECT_TRUE(l.nuvem.pedidos().empty());
}

// Follows one send through its three requests, iniciar, PUT and concluir, and compares them with
// the file on disk.
TEST(BackupNuvem, EnvioECorpoDoInicio) {
    Ligada l;
    const auto feito = l.backup(backup::MotivoBackup::antes_de_atualizar);
    enviar_backup_nuvem(l.conta(), l.cofre_programa(), l.pool(), feito, backup::MotivoBackup::antes_de_atualizar);
    EXPECT_EQ(l.ultimo_erro(), "");
    EXPECT_NE(l.ultimo_envio(), "");
    const auto tamanho = fs::file_size(feito.arquivo);
    std::ifstream in(feito.arquivo, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const auto sha = backup::sha256_hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    const auto kid = backup::id_da_chave(chave_do_backup(l.pool(), l.cofre_programa()).value());
    const auto id = l.conta().conta.ler()->dispositivo.value();
    // The reason has its own name on the wire: antes_de_atualizar is sent as antes_atualizar.
    EXPECT_EQ(l.corpo("/functions/v1/backup-iniciar"),
              R"({"dispositivoId":")" + id + R"(","kid":")" + kid + R"(","motivo":"antes_atualizar","sha256":")" + sha +
                  R"(","tamanho":)" + std::to_string(tamanho) + R"(,"versaoApp":"1.2.1","versaoSchema":)" +
                  std::to_string(dados::com_conexao(l.pool(), dados::versao_do_esquema).value()) + "}");
    const auto contas = l.nuvem.contas();
    const auto& enviado = contas[0]["backups"][0];
    EXPECT_EQ(l.corpo("/functions/v1/backup-concluir"),
              R"({"backupId":")" + enviado["id"].get<std::string>() + R"(","dispositivoId":")" + id + R"("})");
    // Index 1 holds because the fixture cleared earlier requests: 0 is iniciar, 1 the upload and 2
    // concluir.
    auto put = l.nuvem.pedidos()[1];
    EXPECT_EQ(put["metodo"], "PUT");
    EXPECT_EQ(put["sha256"], sha);
    EXPECT_EQ(put["cabecalhos"]["content-type"], "application/octet-stream");
    // The upload goes to the address that iniciar returned and must not carry the account's
    // credentials.
    EXPECT_FALSE(put["cabecalhos"].contains("authorization"));
    EXPECT_FALSE(put["cabecalhos"].contains("apikey"));
    EXPECT_EQ(enviado["concluido"], true);
    EXPECT_EQ(enviado["motivo"], "antes_atualizar");

    // A safety copy before a restore, and any backup with the cloud copy off, send nothing.
    l.nuvem.limpar();
    l.enviar(backup::MotivoBackup::antes_de_restaurar);
    ASSERT_TRUE(l.chamar("backup_nuvem_desativar", {{"excluir", false}}));
    l.nuvem.limpar();
    l.enviar(backup::MotivoBackup::fechamento);
    EXPECT_TRUE(l.nuvem.pedidos().empty());
}

TEST(BackupNuvem, FalhasDoEnvioFicamRegistradas) {
    Ligada l;
    const std::string fora = l.nuvem.base() + "/outro/v1/object/x";
    const std::string falhou = "O envio do backup para a nuvem falhou. Ele será tentado de novo no próximo backup.";
    // É takes two bytes, so the expected É plus 299 letters is 300 characters but 301 bytes: the
    // cut counts characters.
    const std::string longa = "É" + std::string(449, 'x');  // the reader keeps 300 characters of it
    // pedidos_put is 0 when the send stops at the answer of iniciar, and 1 when it fails at the
    // upload or later. A failed PUT is not repeated within the same send.
    struct Caso {
        std::string rota;
        json falha;
        std::string erro;
        std::size_t pedidos_put;
    } casos[] = {
        {"/functions/v1/backup-iniciar", {{"membros", {{"url", 5}}}}, FRASE_RESPOSTA_BACKUP, 0},
        {"/functions/v1/backup-iniciar", {{"sem", {"backupId"}}}, FRASE_RESPOSTA_BACKUP, 0},
        {"/functions/v1/backup-iniciar", {{"membros", {{"url", fora}}}}, FRASE_INESPERADA, 0},
        {"/functions/v1/backup-iniciar", {{"membros", {{"url", l.nuvem.base() + "/storage/v1/object/../x"}}}}, FRASE_INESPERADA, 0},
        {"/functions/v1/backup-iniciar", {{"status", 500}, {"corpo", {{"mensagem", longa}}}}, "É" + std::string(299, 'x'), 0},
        {"/storage/v1/object/PUT", {{"status", 403}}, falhou, 1},
        {"/storage/v1/object/PUT", {{"derrubar", true}}, FRASE_SEM_CONEXAO, 1},
        {"/functions/v1/backup-concluir", {{"status", 422}, {"corpo", {{"mensagem", "Arquivo não confere."}}}}, "Arquivo não confere.", 1},
    };
    for (const auto& c : casos) {
        l.nuvem.limpar();
        l.nuvem.falha(c.rota, c.falha);
        l.enviar();
        EXPECT_EQ(l.ultimo_erro(), c.erro) << c.falha.dump();
        std::size_t puts = 0;
        for (auto& p : l.nuvem.pedidos()) puts += p["metodo"] == "PUT";
        EXPECT_EQ(puts, c.pedidos_put) << c.falha.dump();
    }
    // A file past the cloud's limit is refused by its size, before it is read or announced.
    l.nuvem.limpar();
    auto grande = l.backup();
    // One byte over 200 MiB: 200 × 1024 × 1024 = 209,715,200.
    fs::resize_file(grande.arquivo, 209'715'201);  // sparse: nothing is written
    enviar_backup_nuvem(l.conta(), l.cofre_programa(), l.pool(), grande, backup::MotivoBackup::manual);
    EXPECT_EQ(l.ultimo_erro(), "O backup passou do tamanho aceito pela nuvem. Fale com a PM.");
    EXPECT_TRUE(l.nuvem.pedidos_em("/functions/v1/backup-iniciar").empty());
    fs::remove(grande.arquivo);
    // A PUT answered 201 is a success, and a success clears the error.
    l.nuvem.falha("/storage/v1/object/PUT", {{"status", 201}, {"depois", true}});
    // The size error is still recorded at this point, so an empty text afterwards shows that the
    // success erased it.
    l.enviar();
    EXPECT_EQ(l.ultimo_erro(), "");
}

// Asks for a code, confirms it and lists the copies, first with another phone and then with the
// account's own. The confirmed phone decides whose copies are listed.
TEST(BackupNuvem, PontosDeRestauracaoPorCodigo) {
    Ligada l;
    l.enviar();
    // Without users the gate asks for no login.
    (void)l.estado->sessao_equipe.trocar(std::nullopt);
    // erro gives "ok" for a call that succeeded. A phone made of blanks counts as none typed.
    EXPECT_EQ(l.erro("backup_nuvem_pedir_codigo", {{"celular", "   "}}), "ok");  // the account's phone
    EXPECT_EQ(l.corpo("/auth/v1/otp"), R"({"create_user":true,"phone":"+5511987654321"})");
    l.nuvem.limpar();
    auto r = l.chamar("backup_nuvem_pedir_codigo", {{"celular", "21 99876-5432"}});
    ASSERT_TRUE(r) << r.error();
    // The answer is the number formatted for display, and the confirmation below accepts it in
    // that form.
    EXPECT_EQ(*r, "(21) 99876-5432");
    EXPECT_EQ(l.corpo("/auth/v1/otp"), R"({"create_user":true,"phone":"+5521998765432"})");
    EXPECT_EQ(l.erro("backup_nuvem_confirmar", {{"celular", "(21) 99876-5432"}, {"codigo", "000000"}}),
              "Código errado ou vencido. Peça um código novo.");
    // A wrong code stops the command before the list is asked for.
    EXPECT_TRUE(l.nuvem.pedidos_em("/functions/v1/backup-listar").empty());
    // The code goes to the same phone that got it; the new account holds no copy yet.
    auto lista = l.chamar("backup_nuvem_confirmar", {{"celular", "(21) 99876-5432"}, {"codigo", "123-456"}});
    ASSERT_TRUE(lista) << lista.error();
    // The code was typed as 123-456, so the hyphen is tolerated.
    EXPECT_EQ(lista->dump(), R"({"backups":[]})");
    // The confirmation above was for another phone's account, so the owner's is entered again
    // before its copies are listed.
    l.entrar_na_conta();
    ASSERT_TRUE(pedir_codigo(std::nullopt, l.conta(), CELULAR));
    lista = l.chamar("backup_nuvem_confirmar", {{"celular", CELULAR}, {"codigo", "123456"}});
    ASSERT_TRUE(lista) << lista.error();
    EXPECT_EQ((*lista)["backups"].size(), 1u);
    EXPECT_EQ((*lista)["backups"][0]["computador"], "CAIXA-1");
    EXPECT_EQ(l.nuvem.pedidos_em("/functions/v1/backup-listar").back()["corpo"],
              R"({"dispositivoId":")" + l.conta().conta.ler()->dispositivo.value() + R"("})");
    // No phone typed and none in the account: no window, no request.
    l.estado->estado_conta = preparar_conta(l.pool(), l.ajustes(), std::make_shared<cofre::CofreLocal>(l.config / "c2", "m", "1"), l.relogio);
    l.nuvem.limpar();
    EXPECT_EQ(l.erro("backup_nuvem_pedir_codigo"), "Digite o celular do dono, o mesmo da conta PM.");
    EXPECT_TRUE(l.nuvem.pedidos().empty());
}

TEST(BackupNuvem, RestaurarRecusaRespostasRuins) {
    Ligada l;
    l.enviar();
    const auto id = l.ultimo_na_nuvem();
    const std::string rota = "/functions/v1/backup-restaurar";
    // One byte short of 32 and one byte over. Both go out as well-formed base64, so the refusal is
    // about the key's length.
    std::vector<std::uint8_t> b31(31, 1), b33(33, 1);
    const auto chave = chave_do_backup(l.pool(), l.cofre_programa()).value();
    // The same id with its letters in upper case: the comparison is exact, so it counts as another
    // key.
    std::string kid_maiusculo = backup::id_da_chave(chave);
    for (auto& c : kid_maiusculo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Loses the final padding sign. The data would still be complete, but decoding is strict and
    // the reply is refused as malformed.
    auto sem_padding = nuvem::base64(chave.data(), chave.size());
    sem_padding.pop_back();
    struct Caso {
        std::string rota;
        json falha;
        std::string frase;
    } casos[] = {
        {rota, {{"membros", {{"tamanho", 209'715'201}}}}, FRASE_RESPOSTA_BACKUP},
        {rota, {{"membros", {{"tamanho", -1}}}}, FRASE_RESPOSTA_BACKUP},
        {rota, {{"membros", {{"tamanho", 1.5}}}}, FRASE_RESPOSTA_BACKUP},
        {rota, {{"membros", {{"tamanho", "100"}}}}, FRASE_RESPOSTA_BACKUP},
        {rota, {{"membros", {{"chave", sem_padding}}}}, FRASE_RESPOSTA_BACKUP},
        {rota, {{"membros", {{"chave", nuvem::base64(b31.data(), 31)}}}}, "Chave de recuperação inválida: confira as letras e os números."},
        {rota, {{"membros", {{"chave", nuvem::base64(b33.data(), 33)}}}}, "Chave de recuperação inválida: confira as letras e os números."},
        {rota, {{"membros", {{"kid", kid_maiusculo}}}}, "A chave recebida não confere com o backup. Fale com a PM."},
        {rota, {{"membros", {{"url", "http://127.0.0.1:1/storage/v1/object/x"}}}}, FRASE_INESPERADA},
        {rota, {{"membros", {{"sha256", std::string(64, 'A')}}}}, FRASE_NAO_CONFERE},
        {rota, {{"sem", {"sha256"}}}, FRASE_RESPOSTA_BACKUP},
        {"/storage/v1/object/GET", {{"encurtar", 1}}, FRASE_NAO_CONFERE},
        {"/storage/v1/object/GET", {{"alongar", 1}}, FRASE_INESPERADA},
        {"/storage/v1/object/GET", {{"status", 404}}, "Não foi possível baixar o backup da nuvem. Tente de novo."},
        {"/storage/v1/object/GET", {{"derrubar", true}}, FRASE_SEM_CONEXAO},
    };
    for (const auto& c : casos) {
        l.nuvem.limpar();
        l.nuvem.falha(c.rota, c.falha);
        EXPECT_EQ(l.erro("backup_nuvem_restaurar", {{"backupId", id}}), c.frase) << c.falha.dump();
        const bool baixou = !l.nuvem.pedidos_em("/storage/v1/object/backups/" + id).empty();
        // A bad size, key, kid or url stops the restore before the download. The hash is looked at
        // afterwards, so the two cases that mention sha256 are expected to have downloaded, as are
        // those that spoil the download itself.
        EXPECT_EQ(baixou, c.rota != rota || c.falha.dump().find("sha256") != std::string::npos) << c.falha.dump();
    }
    l.nuvem.limpar();
    // Not a UUID, so it is refused without asking the cloud.
    EXPECT_EQ(l.erro("backup_nuvem_restaurar", {{"backupId", "abc"}}), "Escolha um ponto de restauração da lista.");
    EXPECT_TRUE(l.nuvem.pedidos().empty());
    // Downloads in progress carry this prefix and must be gone after the failures above.
    for (const auto& e : fs::directory_iterator(backup::pasta_padrao(l.pasta.caminho())))
        EXPECT_FALSE(e.path().filename().string().starts_with(".nuvem-"));
    // The staged database that a successful restore leaves, as the next test shows; a failed one
    // must not leave it.
    EXPECT_FALSE(fs::exists(l.pasta / "loja.db.restaurar"));
}

TEST(BackupNuvem, RestaurarPreparaEReinicia) {
    Ligada l;
    // An earlier send that failed, in the copy's own row.
    l.sql("UPDATE backup_config SET nuvem_ultimo_erro = 'Sem conexão com a Pellmar.'");
    // The backup file is made before its own send is recorded, so the copy in the cloud still
    // contains the old error set above.
    l.enviar();
    auto id = l.ultimo_na_nuvem();
    // Upper case and the urn:uuid: prefix are both valid ways to write a UUID. The id is accepted
    // like this and passed to the cloud as given, not normalised.
    for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string urn = "urn:uuid:" + id;
    // The restore command ends the call by restarting: the host only records it here.
    auto r = l.chamar("backup_nuvem_restaurar", {{"backupId", urn}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(l.janelas.reinicios(), 1);
    EXPECT_EQ(l.corpo("/functions/v1/backup-restaurar"),
              R"({"backupId":")" + urn + R"(","dispositivoId":")" + l.conta().conta.ler()->dispositivo.value() + R"("})");
    // The restore puts the new database and its key beside loja.db, where they wait for the
    // restart asked for at the end of the call.
    EXPECT_TRUE(fs::exists(l.pasta / "loja.db.restaurar"));
    EXPECT_TRUE(fs::exists(l.pasta / "loja.db.restaurar.chave"));
    EXPECT_EQ(l.texto("SELECT usuario || ' ' || detalhe FROM auditoria WHERE acao = 'backup_nuvem_restaurado'"),
              R"(instalacao {"backup_id":")" + urn + R"(","computador":"CAIXA-1","criado_em":"2025-03-14T09:00:00Z","loja":""})");
    // The restored store knows the copy it came from went to the cloud.
    auto restaurado = dados::Conexao::abrir((l.pasta / "loja.db.restaurar").string(), SQLITE_OPEN_READONLY).value();
    // The copied row held the old error and no record of its own send, so these values were
    // written during the restore: the error is cleared, and the send time is the copy's creation
    // time.
    auto linha = restaurado.preparar("SELECT nuvem_ultimo_envio_em, nuvem_ultimo_erro IS NULL FROM backup_config").value();
    ASSERT_TRUE(*linha.passo());
    EXPECT_EQ(linha.texto(0), "2025-03-14T09:00:00Z");
    EXPECT_EQ(linha.texto(1), "1");
}
