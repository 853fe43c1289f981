// One synchronisation cycle of a station against a store server on 127.0.0.1.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

#include "apoio/aguardar.hpp"
#include "apoio/servidor_rede.hpp"
#include "app/rede/laco_sinc.hpp"
#include "app/rede/sinc_servidor.hpp"
#include "dados/acesso.hpp"
#include "dados/banco.hpp"
#include "dados/rede/sinc.hpp"

using namespace balcora;
using namespace balcora::app;
namespace asio = boost::asio;

namespace {

const std::string BANCO = "Erro ao ler ou gravar no banco de dados.";

dados::Banco banco_novo() {
    auto b = dados::abrir_memoria_sem_dados();
    EXPECT_TRUE(b);
    return std::move(*b);
}

void sql(dados::Pool& pool, const std::string& texto) {
    auto r = dados::com_conexao(pool, [&](const dados::Conexao& c) { return c.executar_script(texto); });
    ASSERT_TRUE(r) << r.error().depuracao();
}

template <class T>
T um(dados::Pool& pool, const std::string& texto) {
    auto r = dados::com_conexao(pool, [&](const dados::Conexao& c) { return dados::um<T>(c, texto); });
    EXPECT_TRUE(r && *r) << texto;
    return r && *r ? **r : T{};
}

struct CicloSinc : ::testing::Test {
    void SetUp() override {
        servidor_id = *rede::gerar_identidade_rede("SERVIDOR");
        estacao_id = *rede::gerar_identidade_rede("CAIXA-2");
        s = std::make_shared<EstadoServidor>(servidor.pool, "SERVIDOR", "Loja", rede::impressao(servidor_id.cert_der));
        sql(*servidor.pool, "INSERT INTO loja (id, nome) VALUES (1, 'Loja Centro');"
                            "INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES ('ana', 'Ana', 'dono', 'h1');"
                            "INSERT INTO usuarios (login, nome, perfil, senha_hash, ativo) "
                            "VALUES ('gil', 'Gil', 'gerente', 'h2', 0);"
                            "INSERT INTO estacoes (id, nome, impressao) VALUES ('e1', 'CAIXA-2', '" +
                                rede::impressao(estacao_id.cert_der) + "')");
        // The station's own first owner, and a user the server also knows.
        sql(*estacao.pool, "INSERT INTO loja (id, nome, sessao_minutos) VALUES (1, 'Minha', 7);"
                           "INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES ('local', 'L', 'dono', 'x');"
                           "INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES ('ANA', 'A', 'operador', 'x');");

        rede::Rotas rotas;
        rotas.identificar_lote = [this](const rede::Par& p) { return identificar_lote(*s, p); };
        rotas.reconhecer = [this](const rede::Par& p) { return reconhecer_estacao(*s, p); };
        rotas.sinc_enviar = [](const rede::Pedido& p) { return atender_envio(p); };
        rotas.sinc_receber = [this](const rede::Pedido& p) {
            if (resposta_fixa) return rede::resposta_json(*resposta_fixa);
            return atender_recebimento(*s, p);
        };
        rede::Prazos prazos;
        prazos.agora = [this] { return std::chrono::steady_clock::time_point(relogio.load()); };
        rodando.emplace(servidor_id, rotas, prazos);
        ASSERT_TRUE(rodando->ligado());
    }

    Desfecho ciclo(std::optional<std::string> pino = std::nullopt, FonteLotes lotes = sem_lotes) {
        Ciclo c{estacao.pool, estacao_id, rodando->endereco(),
                pino.value_or(rede::impressao(servidor_id.cert_der)), {}, std::move(lotes)};
        asio::io_context local;
        Desfecho d{"não terminou"};
        asio::co_spawn(local, ciclo_sincronizacao(c), [&](std::exception_ptr, Desfecho r) { d = std::move(r); });
        local.run();
        return d;
    }
    // The server's clock, moved only by the test.
    std::atomic<std::chrono::steady_clock::duration> relogio{std::chrono::hours(1)};
    std::int64_t versao_local() { return um<std::int64_t>(*estacao.pool, "SELECT catalogo_versao FROM rede_config"); }
    std::string usuarios_local() {
        return um<std::string>(*estacao.pool, "SELECT group_concat(login || ':' || perfil || ':' || ativo || ':' || "
                                              "ifnull(selo, '-'), ' ') FROM (SELECT * FROM usuarios ORDER BY login)");
    }

    dados::Banco servidor = banco_novo(), estacao = banco_novo();
    rede::IdentidadeRede servidor_id, estacao_id;
    std::shared_ptr<EstadoServidor> s;
    std::optional<std::string> resposta_fixa;
    std::optional<teste::ServidorDeTeste> rodando;
};

}  // namespace

TEST_F(CicloSinc, CatalogoDoServidorAplicadoDeUmaVez) {
    EXPECT_EQ(ciclo(), std::nullopt);
    // Matched by login whatever the case; the local owner the server does not know ends inactive.
    EXPECT_EQ(usuarios_local(), "ANA:dono:1:- gil:gerente:0:- local:dono:0:-");
    EXPECT_EQ(um<std::string>(*estacao.pool, "SELECT nome || ':' || sessao_minutos FROM loja"), "Loja Centro:7");
    const auto v = um<std::int64_t>(*servidor.pool, "SELECT versao FROM sinc_versao");
    EXPECT_EQ(versao_local(), v);
    auto ultima = um<std::string>(*estacao.pool, "SELECT ultima_sinc FROM rede_config");
    EXPECT_EQ(ultima.size(), 24u);

    // Versions equal: only the time of the last synchronisation moves.
    sql(*estacao.pool, "UPDATE usuarios SET nome = 'Outro' WHERE login = 'gil'");
    EXPECT_EQ(ciclo(), std::nullopt);
    EXPECT_EQ(um<std::string>(*estacao.pool, "SELECT nome FROM usuarios WHERE login = 'gil'"), "Outro");
    EXPECT_EQ(versao_local(), v);
}

TEST_F(CicloSinc, RespostasQueNaoSeAplicamNaoMudamNada) {
    const std::string PREFIXO = "Os dados gravados estão inválidos: ";
    struct Caso {
        std::string resposta;
        std::string frase;
    } casos[] = {
        {"nada", PREFIXO + "pacote do servidor ilegível"},
        {"{\"versao\":\"\xff\"}", "Resposta inválida do servidor."},
        {R"({"versao":9,"catalogo":{"loja":null,"usuarios":[]}})",
         PREFIXO + "dados do servidor recusados: a loja precisa de pelo menos um dono ativo"},
        {R"({"catalogo":{"loja":null,"usuarios":[{"login":"local","nome":"L","perfil":"dono","senha_hash":"x","ativo":1}]}})",
         PREFIXO + "dados do servidor recusados: NOT NULL constraint failed: rede_config.catalogo_versao"},
    };
    for (const auto& c : casos) {
        resposta_fixa = c.resposta;
        EXPECT_EQ(ciclo(), c.frase) << c.resposta;
        EXPECT_EQ(usuarios_local(), "ANA:operador:1:- local:dono:1:-");
        EXPECT_EQ(versao_local(), 0);
    }
    // A null catalogue: nothing but the time.
    resposta_fixa = R"({"versao":7,"catalogo":null})";
    EXPECT_EQ(ciclo(), std::nullopt);
    EXPECT_EQ(versao_local(), 0);
    EXPECT_EQ(um<std::string>(*estacao.pool, "SELECT nome FROM loja"), "Minha");
}

TEST_F(CicloSinc, RemovidaOuServidorTrocadoFalhamComAFraseDoUsuario) {
    EXPECT_EQ(ciclo(std::string(64, 'f')),
              "O servidor encontrado não é o servidor pareado. Ninguém deve trocar o servidor sem avisar: chame o "
              "responsável pela loja.");
    sql(*servidor.pool, "UPDATE estacoes SET removida_em = 'x', removida_por = 'ana'");
    EXPECT_EQ(ciclo(), "Esta estação não está pareada com o servidor (ou foi removida). Faça o pareamento de novo.");
    EXPECT_EQ(versao_local(), 0);
}

TEST_F(CicloSinc, LoteEnviadoApagaAFilaAteOConfirmado) {
    sql(*estacao.pool, "INSERT INTO sinc_fila (tipo, chave) VALUES ('t', 'a'), ('t', 'b'), ('t', 'c'), ('t', 'd')");
    int enviados = 0;
    auto um_lote = [&](dados::Pool&) -> dados::Resultado<std::optional<std::string>> {
        if (enviados++) return std::optional<std::string>{};
        return std::optional<std::string>(R"({"ate_seq":3,"linhas":[]})");
    };
    EXPECT_EQ(ciclo(std::nullopt, um_lote), std::nullopt);
    EXPECT_EQ(um<std::string>(*estacao.pool, "SELECT group_concat(seq) FROM sinc_fila"), "4");
    EXPECT_EQ(*dados::com_conexao(*estacao.pool, [](const dados::Conexao& c) { return dados::contar_pendentes(c); }),
              1);
}

// Devices on the network that are no station hold idle connections, as many
// as the server takes: each gets only its own address's share, and with the
// probation full the paired station still synchronises at once, its
// certificate taking it out of probation.
TEST_F(CicloSinc, ConexoesOciosasDeUmEnderecoNaoBarramAEstacao) {
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> ociosas;
    auto abrir = [&](int ultimo) {
        auto& s = ociosas.emplace_back(io);
        s.open(asio::ip::tcp::v4());
        s.bind({asio::ip::make_address("127.0.0." + std::to_string(ultimo)), 0});
        s.connect({asio::ip::make_address("127.0.0.2"), (*rodando)->porta()});
    };
    for (std::size_t i = 0; i < rede::LIMITE_CONEXOES; ++i) abrir(2);
    // The server takes connections in the order they came: the idle ones were all met before the station's.
    EXPECT_EQ(ciclo(), std::nullopt);
    EXPECT_EQ(versao_local(), um<std::int64_t>(*servidor.pool, "SELECT versao FROM sinc_versao"));
    // Past its share each one was held a moment and closed; the share stays open, waiting for its handshake.
    auto abertas = [&] {
        std::size_t n = 0;
        for (auto& s : ociosas) {
            pollfd p{s.native_handle(), POLLIN, 0};
            n += ::poll(&p, 1, 0) == 0;
        }
        return n;
    };
    EXPECT_TRUE(teste::aguardar([&] { return abertas() == rede::LIMITE_CONEXOES_POR_ENDERECO; }));
    // A full share from each of enough more addresses fills the probation, all within their grace.
    for (int ultimo = 3; ultimo < 2 + static_cast<int>(rede::LIMITE_EM_PROVA / rede::LIMITE_CONEXOES_POR_ENDERECO); ++ultimo)
        for (std::size_t i = 0; i < rede::LIMITE_CONEXOES_POR_ENDERECO; ++i) abrir(ultimo);
    ASSERT_TRUE(teste::aguardar([&] { return (*rodando)->conexoes() == rede::LIMITE_EM_PROVA; }));
    for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(ciclo(), std::nullopt) << vez;
    // The first took the place of the oldest idle connection of an address holding the most; out of
    // probation at its handshake, it left that place free for the next ones.
    EXPECT_TRUE(teste::aguardar([&] { return abertas() == rede::LIMITE_EM_PROVA - 1; }));
    pollfd primeira{ociosas[0].native_handle(), POLLIN, 0};
    EXPECT_EQ(::poll(&primeira, 1, 0), 1);
}
