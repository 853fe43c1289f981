// balcora-cmd driven as a separate process, as tools and other tests use it.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "apoio/programa_cmd.hpp"
#include "dados/banco.hpp"

using balcora::teste::PastaTemporaria;
using balcora::teste::Processo;
namespace fs = std::filesystem;

namespace {

// Starts the host as a child process and talks to it through its pipes, one JSON request per line
// in and one answer per line out. The environment names the data folder, so each test has a store
// of its own in a temporary folder. Closing the input is the ordinary way to end: the host
// finishes what it has, and the tests then expect status 0. Refused requests must leave it serving
// the next ones, while a store it cannot open ends it with status 2.
const std::string PROGRAMA = std::string(BALCORA_BIN) + "/balcora-cmd";

}  // namespace

TEST(BalcoraCmd, PrimeiroDiaDaLoja) {
    PastaTemporaria pasta;
    // The "dados" folder does not exist yet, so the host has to create it at its first start.
    const std::map<std::string, std::string> ambiente = {{"BALCORA_PASTA_DADOS", (pasta / "dados").string()},
                                                         {"COMPUTERNAME", "CAIXA 1"}};
    {
        Processo p(PROGRAMA, {}, ambiente);
        ASSERT_TRUE(p.iniciou());
        EXPECT_EQ(p.pedir(R"({"id":1,"janela":"main","comando":"info_app","args":{}})"),
                  R"({"id":1,"ok":{"versao":"1.2.1","demonstracao":false}})");
        // No window is named here and the command is still accepted, unlike the request from
        // "suporte-faixa" below, whose window may not use it.
        EXPECT_EQ(p.pedir(R"({"id":2,"comando":"obter_loja"})"), R"({"id":2,"ok":null})");
        // Outer blanks are dropped and inner runs shrink to one space before the name is stored.
        EXPECT_EQ(p.pedir(R"({"id":3,"comando":"configurar_nome_loja","args":{"nome":"  Loja   da  Ana  "}})"),
                  R"({"id":3,"ok":{"nome":"Loja da Ana","razao_social":null,"cnpj":null,"telefone":null,"cep":null}})");
        // An id may also be a text and comes back as it was sent. The first naming needs no login
        // but works only once.
        EXPECT_EQ(p.pedir(R"({"id":"b","comando":"configurar_nome_loja","args":{"nome":"Outra"}})"),
                  R"({"id":"b","erro":"A empresa já foi configurada. Para trocar o nome, entre como dono ou gerente em Configurações › Empresa."})");
        // A request without an id gets an answer without one.
        EXPECT_EQ(p.pedir(R"({"comando":"alterar_nome_empresa","args":{"nome":"X"}})"),
                  R"({"erro":"Entre com seu usuário e senha."})");
        EXPECT_EQ(p.pedir(R"({"id":5,"janela":"suporte-faixa","comando":"obter_loja"})"),
                  R"({"id":5,"erro":"Command obter_loja not allowed by ACL"})");
        // A repeated field is refused instead of letting the last value win.
        EXPECT_EQ(p.pedir(R"({"id":6,"comando":"configurar_nome_loja","args":{"nome":"A","nome":"B"}})"),
                  R"({"id":6,"erro":"invalid args `nome` for command `configurar_nome_loja`: duplicate field `nome`"})");
        // The id is still returned when the command is missing, so the caller can tell which
        // request failed.
        EXPECT_EQ(p.pedir(R"({"id":7})"), R"({"id":7,"erro":"Pedido inválido: falta o texto \"comando\"."})");
        // Only the beginning is compared, because the rest is the parser's own wording.
        EXPECT_TRUE(p.pedir("não é json").starts_with(R"({"erro":"Pedido inválido: )"));
        p.fechar_entrada();
        EXPECT_EQ(p.esperar(), 0);
    }
    // The name stays in the data folder for the next start.
    Processo p(PROGRAMA, {}, ambiente);
    // This is a new process, so the name can only have come from disk.
    EXPECT_EQ(p.pedir(R"({"id":1,"comando":"obter_loja"})"),
              R"({"id":1,"ok":{"nome":"Loja da Ana","razao_social":null,"cnpj":null,"telefone":null,"cep":null}})");
}

TEST(BalcoraCmd, AoFecharAEntradaEsperaOsComandosEmCurso) {
    PastaTemporaria pasta;
    Processo p(PROGRAMA, {}, {{"BALCORA_PASTA_DADOS", pasta.caminho().string()}});
    // All twenty requests are written and the input closed before any answer is read, so the end
    // of input can arrive with commands still running.
    for (int i = 0; i < 20; ++i) p.escrever_linha(R"({"comando":"obter_loja","id":)" + std::to_string(i) + "}");
    p.fechar_entrada();
    int respostas = 0;
    while (auto linha = p.ler_linha()) {
        // Only the end of each line is checked, so the answers may come in any order. The count
        // below catches a lost one.
        EXPECT_TRUE(linha->ends_with(R"("ok":null})")) << *linha;
        ++respostas;
    }
    EXPECT_EQ(respostas, 20);
    EXPECT_EQ(p.esperar(), 0);
}

TEST(BalcoraCmd, DemonstracaoNaoCriaAPasta) {
    PastaTemporaria pasta;
    // Each way is enough by itself: the flag with the variable at "0", then the variable at "1"
    // without the flag.
    for (auto [args, demo] : {std::pair{std::vector<std::string>{"--demo"}, std::string("0")},
                              std::pair{std::vector<std::string>{}, std::string("1")}}) {
        Processo p(PROGRAMA, args, {{"BALCORA_PASTA_DADOS", (pasta / "nao").string()}, {"BALCORA_DEMO", demo}});
        EXPECT_EQ(p.pedir(R"({"id":1,"comando":"info_app"})"), R"({"id":1,"ok":{"versao":"1.2.1","demonstracao":true}})");
        p.fechar_entrada();
        EXPECT_EQ(p.esperar(), 0);
        // The demonstration receives a data folder like any other run but must leave it uncreated.
        EXPECT_FALSE(fs::exists(pasta / "nao"));
    }
}

TEST(BalcoraCmd, FalhasDeInicio) {
    PastaTemporaria pasta;
    // A regular file as the parent makes creating the data folder fail.
    std::ofstream(pasta / "arquivo") << "x";
    fs::create_directory(pasta / "lixo");
    // 4096 letters do not form a SQLite header, so the file exists but cannot be opened as a
    // database.
    std::ofstream(pasta / "lixo" / "loja.db") << std::string(4096, 'z');
    fs::create_directory(pasta / "nova");
    {
        // Opening the path creates a database with its current structure. The inner block closes
        // it again before the host starts.
        auto b = balcora::dados::abrir_banco((pasta / "nova" / "loja.db").string());
        ASSERT_TRUE(b);
        auto c = b->pool->emprestar();
        // Version 999 is recorded as applied but unknown to this program, so the start must stop
        // rather than work on a newer structure.
        ASSERT_TRUE((*c)->executar("INSERT INTO migracoes_aplicadas (versao, descricao, sucesso, checksum) "
                                   "VALUES (999, 'de um programa mais novo', 1, x'00')"));
    }
    struct Caso {
        fs::path dados;
        std::string inicio_do_erro;
    };
    const Caso casos[] = {
        {pasta / "arquivo" / "dados", "Não foi possível criar a pasta de dados "},
        {pasta / "lixo", "Não foi possível abrir o banco de dados da loja.\n"},
        {pasta / "nova", "Não foi possível atualizar a estrutura do banco de dados.\n"},
    };
    for (const auto& c : casos) {
        Processo p(PROGRAMA, {}, {{"BALCORA_PASTA_DADOS", c.dados.string()}});
        p.fechar_entrada();
        // The error text is read before waiting for the end, so a child with much to write is not
        // left blocked on a full pipe.
        std::string erro = p.erro_inteiro();
        EXPECT_EQ(p.esperar(), 2) << c.dados;
        EXPECT_TRUE(erro.starts_with(c.inicio_do_erro)) << erro;
        // On the command host the message starts with the cause itself, without a general heading,
        // and nothing goes to the output that carries answers.
        EXPECT_EQ(erro.find("O Balcora não conseguiu iniciar"), std::string::npos);
        EXPECT_FALSE(p.ler_linha());
    }
}

namespace {
// The most memory the child has held so far, from /proc (kB).
long pico_de_memoria_kb(pid_t pid) {
    // VmHWM is the peak resident size as Linux reports it, so a moment of high use counts even
    // after the memory is given back.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(status, linha))
        if (linha.starts_with("VmHWM:")) return std::stol(linha.substr(6));
    // Reached when the file or the line is missing, as when the process has already ended.
    return -1;
}
}  // namespace

TEST(BalcoraCmd, LinhaRuimNaoDerrubaOsPedidosSeguintes) {
    std::signal(SIGPIPE, SIG_IGN);  // a host that ended fails the test, not the test program
    PastaTemporaria pasta;
    Processo p(PROGRAMA, {"--demo"}, {{"BALCORA_PASTA_DADOS", pasta.caminho().string()}});
    const std::string info = R"({"versao":"1.2.1","demonstracao":true})";
    // Numbers a double cannot hold, anywhere in the line.
    // The refusal names the request when the line gave a readable id.
    for (const auto& [ruim, inicio] :
         {std::pair{std::string(R"({"id":1,"comando":"info_app","args":{"x":1e400}})"), std::string(R"({"id":1,)")},
          std::pair{std::string(R"({"id":-1e309,"comando":"info_app"})"), std::string("{")},
          std::pair{R"({"comando":"info_app","args":[)" + std::string(400, '9') + "]}", std::string("{")}}) {
        // A double ends near 1.8e308, so 1e400, -1e309 and an integer of 400 digits all overflow.
        // In the second case the id itself is the bad number, so the refusal carries none.
        auto r = p.pedir(ruim);
        EXPECT_TRUE(r.starts_with(inicio + R"("erro":"Pedido inválido: number overflow)")) << r;
        // The same process must answer a good request right after each bad one.
        EXPECT_EQ(p.pedir(R"({"id":2,"comando":"info_app"})"), R"({"id":2,"ok":)" + info + "}");
    }
    // A line four times the limit is refused without being held in memory.
    p.escrever_linha(R"({"comando":"info_app","args":{"x":")" + std::string(64 << 20, 'a') + "\"}}");
    // The line holds 64 x 1,048,576 letters, four times the 16 MB limit.
    EXPECT_EQ(p.ler_linha(), R"({"erro":"Pedido inválido: a linha passa de 16 MB."})");
    EXPECT_EQ(p.pedir(R"({"id":3,"comando":"info_app"})"), R"({"id":3,"ok":)" + info + "}");
    // The bound is 48 MB, below the 64 MB of the line, so a host that kept the whole line would go
    // over it.
    EXPECT_LT(pico_de_memoria_kb(p.pid()), 48 * 1024);
    p.fechar_entrada();
    EXPECT_EQ(p.esperar(), 0);
}

// A caller waits on its request's id: every refusal of an unreadable line names it when the line gave one,
// and a refusal stays short whatever the size of the value it refuses.
TEST(BalcoraCmd, RecusaDeLinhaIlegivelRespondeComOId) {
    std::signal(SIGPIPE, SIG_IGN);
    PastaTemporaria pasta;
    Processo p(PROGRAMA, {"--demo"}, {{"BALCORA_PASTA_DADOS", pasta.caminho().string()}});
    // 200 arrays one inside another, past the limit of 128 levels.
    const std::string fundo = std::string(200, '[') + std::string(200, ']');
    // Each line gives its id before the part that cannot be read: a number too large, bytes that
    // are not UTF-8, half of a surrogate pair, deep nesting, and a line just over the size limit.
    const std::pair<std::string, std::string> casos[] = {
        {R"({"id":1,"comando":"info_app","args":{"x":1e400}})", "Pedido inválido: number overflow"},
        {"{\"id\":2,\"comando\":\"info_app\",\"args\":{\"x\":\"\xc3\x28\"}}", "Pedido inválido: "},
        {R"({"id":3,"comando":"info_app","args":{"x":"\udc00"}})", "Pedido inválido: "},
        {R"({"id":4,"comando":"info_app","args":)" + fundo + "}", "Pedido inválido: more than 128 nested levels"},
        {R"({"id":5,"comando":"info_app","args":{"x":")" + std::string(17 << 20, 'a') + "\"}}",
         "Pedido inválido: a linha passa de 16 MB."},
    };
    int id = 0;
    for (const auto& [linha, erro] : casos) {
        // With exceptions off, a reply that is not JSON gives a discarded value, which the next
        // assertion reports.
        auto r = nlohmann::json::parse(p.pedir(linha), nullptr, false);
        ASSERT_TRUE(r.is_object()) << r;
        // The ids run from 1 to 5 in the order of the cases. A reply without one reads as 0 and
        // cannot match.
        EXPECT_EQ(r.value("id", 0), ++id) << r;
        EXPECT_TRUE(r.value("erro", "").starts_with(erro)) << r;
    }
    // A megabyte where a number belongs: the sentence quotes only its beginning.
    const auto resposta = p.pedir(R"({"id":6,"comando":"caixa_pix","args":{"valor":")" + std::string(1 << 20, '9') +
                                  "\"}}");
    // Asserted first, so a long reply stops the test here with 200 characters shown instead of a
    // megabyte.
    ASSERT_LT(resposta.size(), 1024u) << resposta.substr(0, 200);
    // Of the 1,048,576 digits sent, the sentence quotes 40 and then an ellipsis.
    EXPECT_EQ(resposta, R"({"id":6,"erro":"invalid args `valor` for command `caixa_pix`: invalid type: string \")" +
                            std::string(40, '9') + R"(…\", expected i64"})");
    p.fechar_entrada();
    EXPECT_EQ(p.esperar(), 0);
}

TEST(BalcoraCmd, AoTerminarFazOBackupDeFechamentoQuandoAlgoMudou) {
    // Both endings must lead to the same closing backup and to status 0, so SIGTERM has to be
    // handled as an orderly end.
    const std::pair<const char*, std::function<void(Processo&)>> fins[] = {
        {"entrada fechada", [](Processo& p) { p.fechar_entrada(); }},
        {"SIGTERM", [](Processo& p) { ::kill(p.pid(), SIGTERM); }},
    };
    for (const auto& [nome, terminar] : fins) {
        PastaTemporaria dados, cofre;
        auto backups = [&] {
            std::vector<std::string> r;
            // With the error code, a missing backups folder gives an empty list instead of an
            // exception.
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dados / "backups", ec)) r.push_back(e.path().filename());
            std::sort(r.begin(), r.end());
            return r;
        };
        {
            balcora::teste::Programa loja(dados, cofre);
            ASSERT_TRUE(loja("configurar_nome_loja", {{"nome", "Loja da Ana"}}).starts_with(R"({"ok")"));
            terminar(loja.p);
            EXPECT_EQ(loja.p.esperar(), 0) << nome;
        }
        // The store's day is in a backup of its own, and nothing of the work is left beside it.
        const auto feitos = backups();
        // The listing takes in every entry of the folder, so a leftover snapshot or partial file
        // would make the count wrong too.
        ASSERT_EQ(feitos.size(), 1u) << nome;
        // The store's name goes into the file name with hyphens in place of its spaces.
        EXPECT_TRUE(feitos[0].starts_with("Balcora_Loja-da-Ana_") && feitos[0].ends_with("_fechamento.pmbk"))
            << nome << ": " << feitos[0];
        // Started and ended again with nothing changed: no other file.
        {
            balcora::teste::Programa loja(dados, cofre);
            // Waiting for this answer makes sure the host is up before it is told to end, and the
            // request changes nothing in the store.
            EXPECT_EQ(loja("info_app"), R"({"ok":{"versao":"1.2.1","demonstracao":false}})");
            terminar(loja.p);
            EXPECT_EQ(loja.p.esperar(), 0) << nome;
        }
        // The names are compared, not just their number, so a backup that replaced the first one
        // would also be noticed.
        EXPECT_EQ(backups(), feitos) << nome;
    }
}
