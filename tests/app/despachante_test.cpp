/*
 * Pins down the path of a command from a window to its body: the name and the window's permission,
 * the reading of the arguments, the guard of the command table, then the body. A refusal at one
 * step hides the later ones, so many cases check which sentence wins. Several tests build their
 * own dispatcher with a few stand-alone bodies over the shared test application. The answer may
 * arrive from a worker thread, so callbacks fill a promise and the test waits on its future before
 * the promise leaves scope. The last tests check the JSON reader, the argument conversions and the
 * window permissions by themselves.
 */
#include "app/despachante.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "ambiente_teste.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "app/inicio.hpp"
#include "app/janela_permissoes.hpp"

using namespace balcora::app;
using balcora::teste::AppTeste;

TEST(TabelaComandos, CentoETrintaENoveNomesComSeusModosEGuardas) {
    auto t = tabela_comandos();
    ASSERT_EQ(t.size(), 139u);
    // A set, so a repeated name would leave it smaller than the table.
    std::set<std::string_view> nomes;
    int sync = 0, sessao = 0, escrita = 0, nenhuma = 0;
    std::map<std::string_view, std::string_view> senhas;  // the rows that check a password, by where its login is
    for (const auto& e : t) {
        nomes.insert(e.nome);
        if (!e.senha_de.empty()) {
            senhas[e.nome] = e.senha_de;
            // Checking a password must not hold the thread that called, so such a row has to be
            // async.
            EXPECT_EQ(e.modo, Modo::async) << e.nome;
        }
        // Each comparison adds 0 or 1. The three guard counts cover the whole table: 73 + 39 + 27
        // = 139.
        sync += e.modo == Modo::sync;
        sessao += e.guarda == TipoGuarda::exigir_sessao;
        escrita += e.guarda == TipoGuarda::exigir_escrita;
        nenhuma += e.guarda == TipoGuarda::nenhuma;
        // A guard always names its permission; only cadastro_excluir picks it by `qual`.
        if (e.guarda != TipoGuarda::nenhuma && e.nome != "cadastro_excluir") {
            EXPECT_TRUE(e.permissao) << e.nome;
        }
        if (e.guarda == TipoGuarda::nenhuma) {
            EXPECT_FALSE(e.permissao) << e.nome;
        }
        // Compares addresses: the lookup must return this very row of the table, not an equal one
        // elsewhere.
        EXPECT_EQ(buscar_comando(e.nome), &e);
    }
    EXPECT_EQ(nomes.size(), 139u);
    EXPECT_EQ(sync, 6);
    EXPECT_EQ(sessao, 73);
    EXPECT_EQ(escrita, 39);
    EXPECT_EQ(nenhuma, 27);
    // The whole map is compared, so a row that starts or stops checking a password fails here
    // until the list is changed with it.
    EXPECT_EQ(senhas, (std::map<std::string_view, std::string_view>{
                          {"caixa_cancelar", "autorizacao"}, {"caixa_vender", "autorizacao"},
                          {"crediario_quitar", "autorizacao"}, {"gestao_entrar", "login"},
                          {"instalacao_criar_dono", "login"}, {"promocao_criar", "autorizacao"},
                          {"troca_registrar", "autorizacao"}}));
    for (auto n : {"info_app", "gestao_situacao", "gestao_sair", "selo_situacao", "atualizacao_situacao",
                   "suporte_situacao"})
        EXPECT_EQ(buscar_comando(n)->modo, Modo::sync) << n;
    // Starting the browser may take a while: never on the window's thread.
    EXPECT_EQ(buscar_comando("abrir_externo")->modo, Modo::async);
    const auto* vender = buscar_comando("caixa_vender");
    // The order counts as well as the names: when the arguments are not an object, the refusal for
    // this command names the first one, pedido.
    EXPECT_EQ(vender->argumentos, (std::vector<std::string_view>{"pedido", "autorizacao"}));
    EXPECT_EQ(vender->guarda, TipoGuarda::exigir_escrita);
    EXPECT_EQ(vender->permissao, Permissao::vender);
    EXPECT_EQ(buscar_comando("backup_configurar")->argumentos,
              (std::vector<std::string_view>{"ativo", "intervaloHoras", "pastaExtra"}));
}

// Counts by owning area and by guard with its permission: a row moved to the
// wrong area, guard or permission changes one of them.
TEST(TabelaComandos, ContasPorAreaEPorGuardaComPermissao) {
    std::map<int, int> por_area;
    std::map<std::pair<TipoGuarda, std::string_view>, int> por_guarda;
    std::size_t chaves = 0;
    for (const auto& e : tabela_comandos()) {
        ++por_area[e.subsistema];
        // A row without a permission is filed under "-". This keeps cadastro_excluir, which has a
        // write guard but no fixed permission, apart from the 27 rows with no guard at all.
        ++por_guarda[{e.guarda, e.permissao ? nome(*e.permissao) : std::string_view("-")}];
        chaves += e.argumentos.size();
    }
    // The areas add up to the 139 rows, so a row moved between two of them changes both counts
    // even though the total stays the same.
    EXPECT_EQ(por_area, (std::map<int, int>{{2, 5}, {3, 13}, {4, 13}, {5, 11}, {6, 5}, {7, 11}, {8, 8}, {9, 17},
                                            {10, 8}, {11, 6}, {13, 10}, {14, 5}, {15, 11}, {16, 16}}));
    using G = TipoGuarda;
    const std::map<std::pair<TipoGuarda, std::string_view>, int> esperado = {
        {{G::nenhuma, "-"}, 27},
        {{G::exigir_escrita, "-"}, 1},  // cadastro_excluir, by `qual`
        {{G::exigir_escrita, "cadastrar_produtos"}, 4},
        {{G::exigir_escrita, "configurar_loja"}, 10},
        {{G::exigir_escrita, "contas_pagar"}, 4},
        {{G::exigir_escrita, "criar_categoria"}, 1},
        {{G::exigir_escrita, "gerenciar_crediario"}, 2},
        {{G::exigir_escrita, "gerenciar_vendedores"}, 1},
        {{G::exigir_escrita, "movimentar_estoque"}, 3},
        {{G::exigir_escrita, "vender"}, 13},
        {{G::exigir_sessao, "acessar_gerencia"}, 11},
        {{G::exigir_sessao, "configurar_loja"}, 15},
        {{G::exigir_sessao, "configurar_rede"}, 10},
        {{G::exigir_sessao, "contas_pagar"}, 2},
        {{G::exigir_sessao, "gerenciar_usuarios"}, 5},
        {{G::exigir_sessao, "gerenciar_vendedores"}, 2},
        {{G::exigir_sessao, "movimentar_estoque"}, 1},
        {{G::exigir_sessao, "vender"}, 24},
        {{G::exigir_sessao, "ver_relatorios"}, 3},
    };
    EXPECT_EQ(por_guarda, esperado);
    // The sum of argument names over all rows, which moves when an argument is added or dropped
    // while the rows stay the same.
    EXPECT_EQ(chaves, 132u);
}

TEST(Despachante, ComandosAindaSemCorpoRespondemQueNaoEstaoDisponiveis) {
    // A set with nothing registered has no body even for a name that is in the table.
    Comandos vazios;
    EXPECT_FALSE(vazios.implementado("caixa_vender"));
    balcora::teste::AppTeste app;
    app.entrar({Permissao::vender});
    auto r = app.chamar("caixa_vender");
    Comandos programa = comandos_do_programa();
    for (auto n : {"info_app", "abrir_externo", "obter_loja", "configurar_nome_loja", "alterar_nome_empresa"})
        EXPECT_TRUE(programa.implementado(n)) << n;
    // The sentence is expected only while the program's own set has no body for this command, so
    // the test still holds once one is registered.
    if (!programa.implementado("caixa_vender")) {
        EXPECT_EQ(r, std::unexpected(std::string("Esta função ainda não está disponível nesta versão do Balcora.")));
    }
}

// Commands without their function yet: the argument object and the table's
// guard are checked at their door, in that order, before the sentence.
TEST(Despachante, ComandoSemCorpoPassaAntesPelaGuardaDaTabela) {
    const std::string nao = R"("Esta função ainda não está disponível nesta versão do Balcora.")";
    const std::string entre = R"("Entre com seu usuário e senha.")";
    const std::string sem_permissao = R"("Seu usuário não tem permissão para esta ação.")";
    const std::string estacao =
        R"("Este computador é uma estação da rede: faça isso no servidor da loja (os dados ficam lá).")";
    struct Caso {
        std::vector<Permissao> sessao;  // empty: no session open
        // With 2 the cases below draw the station refusal from commands such as caixa_situacao and
        // produto_salvar, while produtos_listar and rede_situacao still pass. With 0 that refusal
        // does not appear.
        std::uint8_t papel;
        const char* comando;
        const char* args;
        std::string resposta;
        Perfil perfil = Perfil::dono;
        bool usuarios = false;  // whether the store already has a user
    };
    // The two braces take the key and the reason. The text is not a compile-time constant, so fmt
    // needs it wrapped in fmt::runtime.
    const std::string excluir = "\"invalid args `{}` for command `cadastro_excluir`: {}\"";
    const std::string so_dono = R"("Só o dono pode fazer isso.")";
    // The reply nao means that the call got past the guard, since no command has a body here. The
    // first row shows that a missing argument is not reported for such a command: with an empty
    // object and no session, produto_salvar asks for the login. For cadastro_excluir the kind
    // picks the permission: gerenciar_crediario passes for a client and is refused for a product.
    const Caso casos[] = {
        {{}, 0, "produto_salvar", "{}", entre},
        {{}, 0, "suporte_estado", "{}", nao},
        {{}, 0, "senha_recuperar_pedir", "{}", nao},
        {{}, 0, "caixa_vender", "[1]",
         R"("invalid args `pedido` for command `caixa_vender`: command caixa_vender expected a value for key pedido but the IPC call used a bytes payload")"},
        {{Permissao::acessar_gerencia}, 0, "caixa_situacao", "{}", sem_permissao},
        {{Permissao::vender}, 0, "caixa_situacao", "{}", nao},
        {{Permissao::vender}, 2, "caixa_situacao", "{}", estacao},
        {{Permissao::cadastrar_produtos}, 2, "produto_salvar", "{}", estacao},
        {{Permissao::acessar_gerencia}, 2, "produtos_listar", "{}", nao},
        {{Permissao::configurar_rede}, 2, "rede_situacao", "{}", nao},
        {{Permissao::cadastrar_produtos}, 0, "cadastro_excluir", R"({"qual":"cliente","id":1})", sem_permissao},
        {{Permissao::gerenciar_crediario}, 0, "cadastro_excluir", R"({"qual":"cliente","id":1})", nao},
        {{Permissao::gerenciar_crediario}, 0, "cadastro_excluir", R"({"qual":"produto","id":1})", sem_permissao},
        // The kind decides the guard, so it is read before it.
        {{}, 0, "cadastro_excluir", "{}",
         fmt::format(fmt::runtime(excluir), "qual", "command cadastro_excluir missing required key qual")},
        {{}, 0, "cadastro_excluir", R"({"qual":"fornecedor","id":1})",
         fmt::format(fmt::runtime(excluir), "qual",
                     "unknown variant `fornecedor`, expected one of `produto`, `categoria`, `cliente`, `vendedor`")},
        {{}, 0, "cadastro_excluir", R"({"qual":"cliente"})",
         fmt::format(fmt::runtime(excluir), "id", "command cadastro_excluir missing required key id")},
        {{}, 0, "cadastro_excluir", R"({"qual":"cliente","id":1})", entre},
        // The owner's cloud commands: free before the first user, then an owner's session.
        {{}, 0, "backup_nuvem_pedir_codigo", R"({"celular":null})", nao},
        {{}, 0, "backup_nuvem_pedir_codigo", R"({"celular":null})", entre, Perfil::dono, true},
        {{}, 0, "backup_nuvem_confirmar", R"({"celular":"1","codigo":"2"})", entre, Perfil::dono, true},
        {{}, 0, "backup_nuvem_restaurar", R"({"backupId":"x"})", entre, Perfil::dono, true},
        {{Permissao::configurar_loja}, 0, "backup_nuvem_restaurar", R"({"backupId":"x"})", so_dono, Perfil::gerente, true},
        {{Permissao::acessar_gerencia}, 0, "backup_nuvem_restaurar", R"({"backupId":"x"})", sem_permissao,
         Perfil::dono, true},
        {{Permissao::configurar_loja}, 0, "backup_nuvem_confirmar", R"({"celular":"1","codigo":"2"})", nao,
         Perfil::dono, true},
    };
    for (const auto& c : casos) {
        // A new application for each case, so that no session, user or network role is left over
        // from the one before.
        AppTeste app;
        Despachante vazio(app.estado, Aplicacao{app.janelas, app.abridor, app.runtime}, Comandos{});
        // An empty list means no login at all, which is different from a session without
        // permissions.
        if (!c.sessao.empty()) app.entrar(c.sessao, c.perfil);
        if (c.usuarios) {
            auto con = app.estado->banco.pool->emprestar();
            // The user is inserted as inactive (ativo 0), and that is already enough for the cloud
            // commands to stop being free.
            ASSERT_TRUE((*con)->executar("INSERT INTO usuarios (login, nome, perfil, senha_hash, ativo) "
                                         "VALUES ('ana', 'Ana', 'dono', 'x', 0)"));
        }
        (void)app.estado->estado_rede->com([&](EstadoRede& r) { r.papel = c.papel; });
        // The callback captures this promise by reference, so the wait below must finish before
        // the loop body ends.
        std::promise<Resposta> pronto;
        vazio.chamar(Pedido{c.comando, Json::parse(c.args), "main", {}}, [&](Resposta r) { pronto.set_value(std::move(r)); });
        EXPECT_EQ(Despachante::serializar(pronto.get_future().get()), c.resposta) << c.comando;
    }
}

TEST(Despachante, CorpoQueLancaAindaRecebeUmaResposta) {
    AppTeste app;
    Comandos comandos;
    // An int is not a std::exception, so this body passes only if the dispatcher catches whatever
    // is thrown. The pair also covers two ways of running: info_app is a sync command and
    // obter_loja is not. In both cases the caller gets the fixed sentence and nothing of the
    // exception's own text.
    comandos.implementar("info_app", [](Estado&, const Argumentos&, const Origem&) -> Resposta { throw 7; });
    comandos.implementar("obter_loja",
                         [](Estado&, const Argumentos&, const Origem&) -> Resposta { throw std::runtime_error("x"); });
    Despachante d(app.estado, Aplicacao{app.janelas, app.abridor, app.runtime}, std::move(comandos));
    for (const char* n : {"info_app", "obter_loja"}) {
        std::promise<Resposta> pronto;
        d.chamar(Pedido{n, Json::object(), "main", {}}, [&](Resposta r) { pronto.set_value(std::move(r)); });
        EXPECT_EQ(pronto.get_future().get(),
                  std::unexpected(std::string("Ocorreu um erro inesperado no programa. Feche e abra o programa.")))
            << n;
    }
}

namespace {

// The quotes inside the text and the missing second value make both roads show how they escape a
// string and how they write null.
Retorno<std::vector<std::optional<std::string>>> lista_tipada(const Chamada&) {
    return std::vector<std::optional<std::string>>{"Único \"x\"", std::nullopt};
}

}  // namespace

// Both roads give the window the same bytes: a typed body's text written
// straight, a body that answers a JSON value (or replaced a typed one)
// written from its value, a refusal as its sentence.
TEST(Despachante, RespostaEmTextoComoOValorEscrito) {
    AppTeste app;
    Comandos comandos;
    comandos.implementar("info_app", lista_tipada);
    comandos.implementar("obter_loja", lista_tipada);
    // The second registration must replace the first entirely. If the typed body's text writer
    // stayed behind, the text road would still answer with the list while the value road gave the
    // object.
    comandos.implementar("obter_loja", [](Estado&, const Argumentos&, const Origem&) -> Resposta {
        return Json::parse(R"({"nome":"Loja","n":[1,2.5,null]})");
    });
    Despachante d(app.estado, Aplicacao{app.janelas, app.abridor, app.runtime}, std::move(comandos));
    const std::pair<const char*, const char*> casos[] = {
        {"info_app", R"(["Único \"x\"",null])"},
        {"obter_loja", R"({"nome":"Loja","n":[1,2.5,null]})"},
        {"nao_existe", R"("Command nao_existe not found")"},
    };
    // Both calls are sent before either is waited for, and both must end in the same expected
    // text. On the text road a refusal arrives as an error, so it is serialized here before the
    // comparison.
    for (const auto& [nome, esperado] : casos) {
        std::promise<Resposta> valor;
        std::promise<RespostaTexto> texto;
        d.chamar(Pedido{nome, Json::object(), "main", {}}, [&](Resposta r) { valor.set_value(std::move(r)); });
        d.chamar_em_texto(Pedido{nome, Json::object(), "main", {}},
                          [&](RespostaTexto r) { texto.set_value(std::move(r)); });
        const auto t = texto.get_future().get();
        EXPECT_EQ(t ? *t : Despachante::serializar(std::unexpected(t.error())), esperado) << nome;
        EXPECT_EQ(Despachante::serializar(valor.get_future().get()), esperado) << nome;
    }
}

// A short read is answered before the call returns, on the calling thread,
// when a store connection is idle; while the only one is held elsewhere it
// waits for it on a worker instead, and the caller goes on at once.
TEST(Despachante, LeituraCurtaNaLinhaQueChamaSoComConexaoLivre) {
    AppTeste app;
    Comandos comandos;
    // The body borrows a connection, as a real read does, and answers with a hash of the thread it
    // ran on, which lets the test tell the caller from a worker.
    comandos.implementar("caixa_ler", [](Estado& e, const Argumentos&, const Origem&) -> Resposta {
        auto c = e.banco.pool->emprestar();
        if (!c) return std::unexpected(c.error().mensagem());
        return Json(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    });
    Despachante d(app.estado, Aplicacao{app.janelas, app.abridor, app.runtime}, std::move(comandos));
    const Json aqui(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    auto chamar = [&](std::promise<Resposta>& pronto) {
        d.chamar(Pedido{"caixa_ler", Json{{"codigo", "7891000100110"}}, "main", {}},
                 [&](Resposta r) { pronto.set_value(std::move(r)); });
    };
    std::promise<Resposta> livre;
    chamar(livre);
    auto ja = livre.get_future();
    // A wait of zero seconds only asks for the state. Ready at this point means that the callback
    // ran before chamar returned.
    ASSERT_EQ(ja.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(ja.get(), Resposta(aqui));

    // Holds the pool's only connection, so the next read cannot be served at once. The block
    // further down moves it into a local that dies there, which gives it back and lets the worker
    // go on.
    auto ocupada = app.estado->banco.pool->emprestar();
    ASSERT_TRUE(ocupada);
    std::promise<Resposta> espera;
    chamar(espera);
    auto depois = espera.get_future();
    EXPECT_EQ(depois.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    { auto solta = std::move(*ocupada); }
    const auto r = depois.get();
    ASSERT_TRUE(r);
    // A different hash shows that the second read ran on another thread.
    EXPECT_NE(*r, aqui);
    // The behaviour above depends on this row's mode in the table, so a change of mode should be
    // noticed here too.
    EXPECT_EQ(buscar_comando("caixa_ler")->modo, Modo::leitura);
}

// A short read that meets another connection's write lock does not hold the
// calling thread (the window's) for the lock's wait: the call returns at once,
// unanswered, and the read done again on a worker answers once the lock goes.
TEST(Despachante, LeituraCurtaQueEncontraTravaNaoPrendeQuemChama) {
    AppTeste app;
    balcora::teste::PastaTemporaria pasta;
    // The database is a file because the writer below opens it outside the pool, and two separate
    // connections must meet on the same lock.
    const std::string arquivo = (pasta / "loja.db").string();
    // A journal whose writer keeps readers out (the store's log lets them read
    // beside a writer, but a reader may still meet a lock there).
    auto fabrica = [&]() -> balcora::dados::Resultado<balcora::dados::Conexao> {
        auto c = balcora::dados::Conexao::abrir(arquivo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // The wait of 5000 ms is what would hold the caller if the read simply waited on the lock.
        // The time limit and the last check of this test both refer to it.
        if (c) sqlite3_busy_timeout(c->bruto(), 5000);
        return c;
    };
    // The pool is replaced before the dispatcher is built, and allows two connections at most.
    app.estado->banco.pool = std::make_shared<balcora::dados::Pool>(fabrica, balcora::dados::LimitesPool{.maximo = 2});
    ASSERT_TRUE(app.estado->banco.pool->abrir_primeira());
    ASSERT_TRUE((*app.estado->banco.pool->emprestar())->executar_script("CREATE TABLE t (x); INSERT INTO t VALUES (7)"));
    Comandos comandos;
    comandos.implementar("caixa_ler", [](Estado& e, const Argumentos&, const Origem&) -> Resposta {
        auto c = e.banco.pool->emprestar();
        if (!c) return std::unexpected(c.error().mensagem());
        auto st = (*c)->preparar("SELECT x FROM t");
        if (!st) return std::unexpected(st.error().mensagem());
        auto linha = st->passo();
        if (!linha) return std::unexpected(linha.error().mensagem());
        // The value is read while the statement is still on its row; it is copied into the answer
        // before the statement and the connection are released.
        return Json(sqlite3_column_int64(st->bruto(), 0));
    });
    Despachante d(app.estado, Aplicacao{app.janelas, app.abridor, app.runtime}, std::move(comandos));
    auto escritor = balcora::dados::Conexao::abrir(arquivo, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(escritor);
    // In SQLite's default rollback journal an exclusive transaction keeps other connections from
    // reading. The row with 8 is never committed, so the read must answer 7.
    ASSERT_TRUE(escritor->executar_script("BEGIN EXCLUSIVE; INSERT INTO t VALUES (8)"));
    std::promise<Resposta> pronto;
    auto resposta = pronto.get_future();
    const auto antes = std::chrono::steady_clock::now();
    d.chamar(Pedido{"caixa_ler", Json{{"codigo", "7891000100110"}}, "main", {}},
             [&](Resposta r) { pronto.set_value(std::move(r)); });
    // Well under the lock's wait: the caller did not wait on it.
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(2500));
    // Still unanswered although the call has returned: the read is pending on a worker and not
    // refused because of the lock.
    EXPECT_EQ(resposta.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Releases the lock, and has to come before the get below, which waits for the worker's read.
    ASSERT_TRUE(escritor->executar_script("ROLLBACK"));
    EXPECT_EQ(resposta.get(), Resposta(Json(7)));
    // The reserved connection is back in the pool waiting on locks as any other.
    auto c = app.estado->banco.pool->emprestar();
    ASSERT_TRUE(c);
    auto st = (*c)->preparar("PRAGMA busy_timeout");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->passo().value_or(false));
    // The same 5000 the factory set, so any shorter wait used for the quick attempt was undone
    // before the connection went back.
    EXPECT_EQ(sqlite3_column_int64(st->bruto(), 0), 5000);
}

// The calls checking one login's password start in the order they arrived,
// each once the one before it has answered, even while a worker is free for
// them; a call of another login does not wait behind them. The first call
// holds one of the two workers until the other login's call, sent third,
// releases it: a second call of the first login run beside it would show.
TEST(Despachante, SenhasDeUmLoginNaOrdemEmQueChegaram) {
    AppTeste app;
    // Bodies may run on two workers at once, so the list of steps is written under this lock.
    std::mutex m;
    std::vector<std::string> passos;
    // The first promise tells that call 1 is running, the second lets it finish. Together they fix
    // the place of "outro" between "1 começa" and "1 termina" without relying on timing.
    std::promise<void> comecou, solta;
    auto comecado = comecou.get_future().share();
    auto soltou = solta.get_future().share();
    auto anotar = [&](std::string passo) {
        std::scoped_lock lk(m);
        passos.push_back(std::move(passo));
    };
    Comandos comandos;
    for (const char* n : {"gestao_entrar", "caixa_cancelar", "caixa_vender"})
        comandos.implementar(n, [&](Estado&, const Argumentos& a, const Origem&) -> Resposta {
            const auto quem = a.ler<std::string>("quem").value_or("?");
            if (quem == "outro") {
                // Waits for call 1 to have started before noting its step. If that does not happen
                // within 30 seconds the step is left out and the final comparison fails, but call
                // 1 is released all the same.
                if (comecado.wait_for(std::chrono::seconds(30)) == std::future_status::ready) anotar("outro");
                solta.set_value();
                return Json(nullptr);
            }
            anotar(quem + " começa");
            if (quem == "1") {
                comecou.set_value();
                // The limit turns a blocked queue into an extra step in the list, and so into a
                // failed comparison, where an endless wait would hang the run.
                if (soltou.wait_for(std::chrono::seconds(30)) != std::future_status::ready) anotar("1 não foi solto");
            }
            anotar(quem + " termina");
            return Json(nullptr);
        });
    Despachante d(app.estado, Aplicacao{app.janelas, app.abridor, app.runtime}, std::move(comandos));
    // Calls 1, 2 and 3 are the same login written in three ways: as the login argument, as the
    // first item of an array and as a field of an object. Letter case and outer spaces, the
    // no-break space included, must not make it another login, or call 2 would run beside call 1.
    const std::pair<const char*, const char*> chamadas[] = {
        {"gestao_entrar", R"({"login":"caio","senha":"x","quem":"1"})"},
        {"caixa_cancelar", "{\"autorizacao\":[\" CAIO\u00a0\",\"x\"],\"quem\":\"2\"}"},
        {"gestao_entrar", R"({"login":"ana","senha":"x","quem":"outro"})"},
        {"caixa_vender", R"({"autorizacao":{"login":"Caio","senha":"x"},"quem":"3"})"},
    };
    // Sized once and never grown, so the references the callbacks hold stay valid.
    std::vector<std::promise<Resposta>> respostas(std::size(chamadas));
    for (std::size_t i = 0; i < std::size(chamadas); ++i)
        d.chamar(Pedido{chamadas[i].first, Json::parse(chamadas[i].second), "main", {}},
                 [&respostas, i](Resposta r) { respostas[i].set_value(std::move(r)); });
    // After the last answer no body is still noting a step, so the list can be read without the
    // lock.
    for (auto& r : respostas) EXPECT_EQ(r.get_future().get(), Resposta(Json(nullptr)));
    EXPECT_EQ(passos, (std::vector<std::string>{"1 começa", "outro", "1 termina", "2 começa", "2 termina", "3 começa",
                                                "3 termina"}));
}

// One row of the table below, with the arguments as JSON text so that arrays, nulls and wrong
// types can be written directly.
struct CasoChamada {
    const char* janela;
    const char* comando;
    const char* args;  // JSON text
    const char* resposta;  // what the window receives
};

TEST(Despachante, RespostasDoNomeDaJanelaEDosArgumentos) {
    // Names are matched exactly: another letter case or a trailing space is a different command,
    // and the space is kept in the reply. An argument the command does not know, such as sobra, is
    // ignored. A window without the permission is refused before anything else, so caixa_vender
    // from suporte-faixa gets neither an argument error nor the login sentence.
    const CasoChamada casos[] = {
        {"main", "Info_app", "{}", R"("Command Info_app not found")"},
        {"main", "info_app ", "{}", R"("Command info_app  not found")"},
        {"main", "", "{}", R"("Command  not found")"},
        {"main", "info_app", R"({"sobra":1})", R"({"versao":"1.2.1","demonstracao":false})"},
        {"main", "abrir_externo", R"({"url":5})",
         R"("invalid args `url` for command `abrir_externo`: invalid type: integer `5`, expected a string")"},
        {"main", "abrir_externo", "{}",
         R"("invalid args `url` for command `abrir_externo`: command abrir_externo missing required key url")"},
        {"main", "alterar_nome_empresa", "{}",
         R"("invalid args `nome` for command `alterar_nome_empresa`: command alterar_nome_empresa missing required key nome")"},
        {"main", "alterar_nome_empresa", R"({"nome":null})",
         R"("invalid args `nome` for command `alterar_nome_empresa`: invalid type: null, expected a string")"},
        {"main", "alterar_nome_empresa", R"(["Loja"])",
         R"("invalid args `nome` for command `alterar_nome_empresa`: command alterar_nome_empresa expected a value for key nome but the IPC call used a bytes payload")"},
        {"main", "configurar_nome_loja", R"({"nome":{"a":1}})",
         R"("invalid args `nome` for command `configurar_nome_loja`: invalid type: map, expected a string")"},
        // Reading comes before the guard: a good argument reaches the guard.
        {"main", "alterar_nome_empresa", R"({"nome":"Loja"})", R"("Entre com seu usuário e senha.")"},
        {"suporte-faixa", "info_app", "{}", R"("Command info_app not allowed by ACL")"},
        {"suporte-faixa", "caixa_vender", "{}", R"("Command caixa_vender not allowed by ACL")"},
        {"captcha", "suporte_situacao", "{}", R"("Command suporte_situacao not allowed by ACL")"},
        {"Main", "info_app", "{}", R"("Command info_app not allowed by ACL")"},
        {"main", "plugin:window|start_dragging", "{}", R"("Command plugin:window|start_dragging not allowed by ACL")"},
        // Granted, but a framework operation has no command body here.
        {"suporte-faixa", "plugin:window|start_dragging", "{}", R"("Command plugin:window|start_dragging not found")"},
        {"", "info_app", "{}", R"("Command info_app not allowed by ACL")"},
    };
    // One application serves all the cases and nobody logs in, so a call with good arguments stops
    // at the guard.
    AppTeste app;
    for (const auto& c : casos) {
        EXPECT_EQ(app.texto(c.comando, Json::parse(c.args), c.janela), c.resposta) << c.janela << " " << c.comando;
    }
}

TEST(Despachante, AJanelaDoSuportePassaNosSeusTresComandos) {
    AppTeste app;
    for (auto n : {"suporte_encerrar", "suporte_retirar_controle", "suporte_situacao"}) {
        auto r = app.chamar(n, Json::object(), "suporte-faixa");
        // Only the window's permission is at stake: the command may still refuse for reasons of
        // its own, as long as the sentence is not the one about permission.
        if (!r) {
            EXPECT_EQ(r.error().find("not allowed"), std::string::npos) << n;
        }
    }
}

TEST(Despachante, ChaveRepetidaNaoEscolheUmDosValores) {
    AppTeste app;
    auto lido = ler_json(R"({"nome":"A","nome":"B"})");
    ASSERT_TRUE(lido);
    // The parsed object keeps a single value for a key, so the repeat cannot be seen in it and has
    // to travel beside the arguments.
    Pedido p{"configurar_nome_loja", lido->valor, "main", {{"nome", "nome"}}};
    EXPECT_EQ(Despachante::serializar(app.chamar(std::move(p))),
              R"("invalid args `nome` for command `configurar_nome_loja`: duplicate field `nome`")");
    // A repeated key under an argument the command does not read changes nothing.
    Pedido q{"info_app", Json::object(), "main", {{"outra", "x"}}};
    EXPECT_TRUE(app.chamar(std::move(q)));
}

TEST(LerJson, AnotaCadaChaveRepetidaComSeuCaminho) {
    auto lido = ler_json(R"({"args":{"a":1,"a":2,"b":{"c":1,"c":2}},"l":[{"x":1},{"x":1}]})");
    ASSERT_TRUE(lido);
    // Paths start at the root and follow the order of the text. The two x keys under l are not
    // repeats, because they belong to different objects.
    EXPECT_EQ(lido->repeticoes,
              (std::vector<std::vector<std::string>>{{"args", "a"}, {"args", "b", "c"}}));
    EXPECT_FALSE(ler_json("{\"a\":"));
    EXPECT_FALSE(ler_json("{\"a\":\"\xff\"}"));  // not UTF-8
    // Nesting without end is refused before anything copies or writes it.
    EXPECT_TRUE(ler_json(std::string(128, '[') + std::string(128, ']')));
    // The limit is inclusive: 128 levels are read and deeper text is refused with an error.
    EXPECT_EQ(ler_json(std::string(100000, '[') + std::string(100000, ']')).error(), "more than 128 nested levels");
}

TEST(Argumentos, ConversoesERegrasDoOpcional) {
    // One value for each rule. A number of the right kind but out of range is an "invalid value"
    // (-1, or 4294967296, which is one above the largest u32), while another kind of value is an
    // "invalid type" (1.5 or the text "true", neither of which is converted).
    Json args = Json::parse(R"({"n":-1,"f":1.5,"b":"true","g":4294967296,"nulo":null,"ok":42})");
    Argumentos a("cmd", args);
    EXPECT_EQ(a.ler<std::uint32_t>("n").error(),
              "invalid args `n` for command `cmd`: invalid value: integer `-1`, expected u32");
    EXPECT_EQ(a.ler<std::uint32_t>("f").error(),
              "invalid args `f` for command `cmd`: invalid type: floating point `1.5`, expected u32");
    EXPECT_EQ(a.ler<bool>("b").error(),
              "invalid args `b` for command `cmd`: invalid type: string \"true\", expected a boolean");
    EXPECT_EQ(a.ler<std::uint32_t>("g").error(),
              "invalid args `g` for command `cmd`: invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(a.ler<std::int64_t>("ok"), 42);
    // An optional argument treats null and absent alike, whereas the required read below refuses
    // null. A value that is present is converted by the same rules as a required one.
    EXPECT_EQ(a.opcional<std::string>("nulo").value(), std::nullopt);
    EXPECT_EQ(a.opcional<std::string>("ausente").value(), std::nullopt);
    EXPECT_EQ(a.ler<std::string>("nulo").error(),
              "invalid args `nulo` for command `cmd`: invalid type: null, expected a string");
    EXPECT_EQ(a.opcional<std::uint32_t>("ok").value(), 42u);
}

TEST(JanelaPermissoes, QuemPodeChamarOQue) {
    struct Caso {
        const char* operacao;
        // The expected answer for the three windows, in the order in which the loop asks.
        bool main, faixa, captcha;
    };
    // The permissions do not nest: suporte-faixa may start dragging and main may not, while
    // suporte_entrada belongs to main alone. The captcha window is refused in all these rows, and
    // a command that does not exist is refused even to main.
    const Caso casos[] = {
        {"caixa_vender", true, false, false},
        {"info_app", true, false, false},
        {"suporte_encerrar", true, true, false},
        {"suporte_retirar_controle", true, true, false},
        {"suporte_situacao", true, true, false},
        {"suporte_entrada", true, false, false},
        {"plugin:event|emit", true, true, false},
        {"plugin:event|emit_to", true, true, false},
        {"plugin:event|listen", true, true, false},
        {"plugin:event|unlisten", true, true, false},
        {"plugin:window|set_title", true, false, false},
        {"plugin:window|start_dragging", false, true, false},
        {"plugin:webview|print", true, false, false},
        {"plugin:opener|open_url", false, false, false},
        {"comando_inexistente", false, false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(janela_pode("main", c.operacao), c.main) << c.operacao;
        EXPECT_EQ(janela_pode("suporte-faixa", c.operacao), c.faixa) << c.operacao;
        EXPECT_EQ(janela_pode("captcha", c.operacao), c.captcha) << c.operacao;
    }
    int da_main = 0;
    for (const auto& e : tabela_comandos()) da_main += janela_pode("main", e.nome);
    // Equal to the size of the table, so a command added there without being granted to main fails
    // here.
    EXPECT_EQ(da_main, 139);
}

TEST(Contexto, ConfiguracaoEmbutidaConfere) { EXPECT_TRUE(construir_contexto()); }
