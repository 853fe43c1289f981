/*
 * Checks the server side of the synchronisation between a shop's server and its stations by
 * calling the handlers directly, with no network. Each test starts on a fresh in-memory database
 * with one paired station. The SQL helper and the server state work on the same connection pool,
 * so a row changed by SQL shows in the next handler's answer. A station is known by its
 * fingerprint, its upload is acknowledged by echoing a sequence number, and its download carries
 * the catalogue unless both sides hold the same version.
 */
#include "app/rede/sinc_servidor.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dados/acesso.hpp"
#include "dados/banco.hpp"
#include "dados/rede/sinc.hpp"

using namespace balcora;
using namespace balcora::app;

namespace {

// Must stay different from the server's own fingerprint (64 times 'a') and from the unknown one
// (64 times 'c') used below.
const std::string IMP(64, 'b');
const std::string NAO_PAREADA =
    R"({"erro":"Esta estação não está pareada com o servidor (ou foi removida). Faça o pareamento de novo."})";

struct SincServidor : ::testing::Test {
    void SetUp() override {
        auto b = dados::abrir_memoria_sem_dados();
        ASSERT_TRUE(b);
        banco.emplace(std::move(*b));
        s = std::make_shared<EstadoServidor>(banco->pool, "SERVIDOR", "Loja", std::string(64, 'a'));
        sql("INSERT INTO estacoes (id, nome, impressao) VALUES ('e1', 'Caixa 2', '" + IMP + "')");
    }
    // Has to return void, because ASSERT_TRUE leaves the function with a plain return; the calling
    // test goes on after such a failure.
    void sql(const std::string& texto) {
        auto r = dados::com_conexao(*banco->pool, [&](const dados::Conexao& c) { return c.executar_script(texto); });
        ASSERT_TRUE(r) << r.error().depuracao();
    }
    std::int64_t versao() {
        return *dados::com_conexao(*banco->pool, [](const dados::Conexao& c) { return dados::ler_versao_catalogo(c); });
    }
    // Always speaks as the paired station, and expects 200 whatever the body holds.
    std::string receber(const std::string& corpo) {
        auto r = atender_recebimento(*s, {corpo, {IMP, "10.0.0.2"}});
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.tipo, "application/json");
        return r.corpo;
    }
    std::optional<dados::Banco> banco;
    std::shared_ptr<EstadoServidor> s;
};

}  // namespace

// The returned optional holds a refusal; empty means that the station is known and the request may
// go on.
TEST_F(SincServidor, EstacaoConhecidaPeloCertificadoAtivoComOContatoGuardado) {
    auto desconhecida = identificar_lote(*s, {std::string(64, 'c'), "10.0.0.9"});
    ASSERT_TRUE(desconhecida);
    EXPECT_EQ(desconhecida->status, 401u);
    EXPECT_EQ(desconhecida->corpo, NAO_PAREADA);

    EXPECT_FALSE(identificar_lote(*s, {IMP, "10.0.0.2"}));
    auto contato = dados::com_conexao(*banco->pool, [](const dados::Conexao& c) {
        return dados::um<std::tuple<std::string, std::string>>(c, "SELECT ultimo_ip, ultimo_contato FROM estacoes");
    });
    ASSERT_TRUE(contato && *contato);
    EXPECT_EQ(std::get<0>(**contato), "10.0.0.2");
    // 24 characters is the length of a UTC stamp with milliseconds, such as
    // 2025-03-15T13:15:00.000Z.
    EXPECT_EQ(std::get<1>(**contato).size(), 24u);

    // The row stays and only its removal columns are filled, yet the same fingerprint now gets the
    // 401 of an unknown station.
    sql("UPDATE estacoes SET removida_em = 'x', removida_por = 'ana'");
    auto removida = identificar_lote(*s, {IMP, "10.0.0.2"});
    ASSERT_TRUE(removida);
    EXPECT_EQ(removida->status, 401u);
}

// 9223372036854775807 is the largest signed 64-bit integer, so one more is refused, as are 5.0 and
// 5e0, which JSON parsing turns into floating point. Text that does not parse, whether empty or
// with a byte that is not UTF-8, gets a different sentence from valid JSON without a usable
// number.
TEST_F(SincServidor, EnvioConfirmaSoUmAteSeqInteiro) {
    const std::string ILEGIVEL = R"({"erro":"Os dados gravados estão inválidos: lote ilegível"})";
    const std::string SEM_ATE = R"({"erro":"Os dados gravados estão inválidos: lote sem ate_seq"})";
    struct Caso {
        std::string corpo;
        unsigned status;
        std::string resposta;
    } casos[] = {
        {R"({"ate_seq":-5})", 200, R"({"ate_seq":-5})"},
        {R"({"x":[1],"ate_seq":9223372036854775807})", 200, R"({"ate_seq":9223372036854775807})"},
        {R"({"ate_seq":9223372036854775808})", 409, SEM_ATE},
        {R"({"ate_seq":5.0})", 409, SEM_ATE},
        {R"({"ate_seq":5e0})", 409, SEM_ATE},
        {R"({"ate_seq":"5"})", 409, SEM_ATE},
        {R"({})", 409, SEM_ATE},
        {R"([5])", 409, SEM_ATE},
        {"", 409, ILEGIVEL},
        {"{\"ate_seq\":1,\"x\":\"\xff\"}", 409, ILEGIVEL},
    };
    for (const auto& c : casos) {
        auto r = atender_envio({c.corpo, {IMP, ""}});
        EXPECT_EQ(r.status, c.status) << c.corpo;
        EXPECT_EQ(r.corpo, c.resposta) << c.corpo;
    }
}

TEST_F(SincServidor, CatalogoSoQuandoAsVersoesDiferem) {
    EXPECT_EQ(receber(R"({"versao":0})"), R"({"versao":1,"catalogo":{"loja":null,"usuarios":[]}})");

    sql("INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja Centro', '12345678000195');"
        "INSERT INTO usuarios (login, nome, perfil, senha_hash) VALUES ('ana', 'Ana', 'dono', 'h1');"
        "INSERT INTO usuarios (login, nome, perfil, senha_hash, ativo, permissoes) "
        "VALUES ('gil', 'Gil', 'gerente', 'h2', 0, '[\"vender\",\"desconto_alto\"]');");
    // The version stood at 1, and the three rows inserted above, one store and two users, each add
    // one: 1 + 3 = 4.
    const auto v = versao();
    EXPECT_EQ(v, 4);
    // An inactive user travels too, with ativo 0, and permissoes goes out as the stored text, a
    // JSON string inside the JSON.
    const std::string catalogo =
        R"({"loja":{"nome":"Loja Centro","razao_social":null,"cnpj":"12345678000195","telefone":null,"cep":null},)"
        R"("usuarios":[{"login":"ana","nome":"Ana","perfil":"dono","senha_hash":"h1","ativo":1,"permissoes":null},)"
        R"({"login":"gil","nome":"Gil","perfil":"gerente","senha_hash":"h2","ativo":0,)"
        R"("permissoes":"[\"vender\",\"desconto_alto\"]"}]})";
    const std::string completo = R"({"versao":4,"catalogo":)" + catalogo + "}";
    // Only equality holds it back: a higher number (an older backup on the
    // server) and a body that names no version get it all.
    for (std::string corpo : {R"({"versao":3})", R"({"versao":5})", "", "nada", R"({"versao":"4"})"})
        EXPECT_EQ(receber(corpo), completo) << corpo;
    EXPECT_EQ(receber(R"({"versao":4})"), R"({"versao":4,"catalogo":null})");

    // The lock-out counters and the seal do not move the version; an edit does.
    sql("UPDATE usuarios SET tentativas_falhas = 3, bloqueado_ate = 'x' WHERE login = 'ana';"
        "UPDATE usuarios SET selo = NULL WHERE login = 'ana'");
    EXPECT_EQ(versao(), v);
    sql("UPDATE usuarios SET nome = nome, perfil = perfil, ativo = ativo, permissoes = '[\"vender\"]', "
        "vendedor_id = vendedor_id WHERE login = 'gil'");
    // Five columns are assigned but one row is updated, so the version moves by exactly one.
    EXPECT_EQ(versao(), v + 1);
}
