// Confirming a supplier's invoice of 250 new products on a store on disk
// (synchronous FULL, so every commit is synced), through the dispatcher as
// the window asks it, beside the floor: the statements the command ran,
// recorded as SQLite ran them, replayed on a twin of the store through the
// SQLite C interface alone, in one transaction, each text prepared once and
// bound with the values it was run with. Each iteration confirms a note of
// its own and then replays it; "razao" is command / floor.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <strings.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../tests/apoio/gerador_nfe.hpp"
#include "app/despachante.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "lado_a_lado.hpp"
#include "plataforma/abrir_externo.hpp"

using namespace balcora;

namespace {

constexpr std::uint32_t ITENS = 250;
const std::string CNPJ_LOJA = teste::cnpj_com_digitos("998887770001");

teste::NotaGerada nota(std::uint64_t numero) {
    teste::NotaGerada g;
    g.numero = numero;
    g.destinatario = CNPJ_LOJA;
    g.itens.clear();
    for (std::uint32_t n = 1; n <= ITENS; ++n) {
        teste::ItemGerado i;
        i.numero = n;
        i.codigo = "F" + std::to_string(numero) + "-" + std::to_string(n);
        i.descricao = "PRODUTO NOVO " + std::to_string(n);
        g.itens.push_back(i);
    }
    return g;
}

app::Json decisoes() {
    app::Json d = app::Json::array();
    for (std::uint32_t n = 1; n <= ITENS; ++n)
        d.push_back({{"acao", "novo"}, {"item", n}, {"descricao", "Produto novo " + std::to_string(n)},
                     {"categoria_id", 1 + n % 12}, {"preco", 1990}, {"fator", 1}, {"tamanho", "U"}, {"cor", ""},
                     {"usar_codigo_da_nota", false}});
    return d;
}

// What a connection ran, as SQLite reports each statement starting: its text
// with parameters and the same text with the values bound. The statements of
// triggers run inside the one that fired them and are not recorded. Writing
// the values into the text is the bench's work, done on the command's thread
// while it runs (a few microseconds a statement, thousands of statements): its
// time is kept apart and taken out of the command's.
struct Gravacao {
    std::vector<std::pair<std::string, std::string>> instrucoes;
    std::atomic<std::int64_t> gasto_ns{0};

    static int anotar(unsigned tipo, void* eu, void* p, void* x) {
        const auto inicio = std::chrono::steady_clock::now();
        const char* texto = static_cast<const char*>(x);
        if (tipo != SQLITE_TRACE_STMT || (texto && std::string_view(texto).starts_with("--"))) return 0;
        auto* st = static_cast<sqlite3_stmt*>(p);
        auto* g = static_cast<Gravacao*>(eu);
        char* expandida = sqlite3_expanded_sql(st);
        g->instrucoes.emplace_back(sqlite3_sql(st), expandida ? expandida : "");
        sqlite3_free(expandida);
        g->gasto_ns.fetch_add(std::chrono::nanoseconds(std::chrono::steady_clock::now() - inicio).count(),
                              std::memory_order_relaxed);
        return 0;
    }
};

// The floor: each recorded statement on `db`, inside one BEGIN IMMEDIATE and
// COMMIT of its own (the recorded transaction statements are left out), each
// text prepared once for the run, its values read back from the expanded text.
class Reprise {
public:
    explicit Reprise(sqlite3* db) : db_(db) {}
    ~Reprise() {
        for (auto& [_, st] : preparadas_) sqlite3_finalize(st);
    }
    Reprise(const Reprise&) = delete;
    Reprise& operator=(const Reprise&) = delete;

    bool executar(const std::vector<std::pair<std::string, std::string>>& instrucoes) {
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        for (const auto& [sql, expandida] : instrucoes) {
            if (de_transacao(sql)) continue;
            auto& st = preparadas_[sql];
            if (!st && sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
                return false;
            if (!ligar(st, sql, expandida)) return false;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) return false;
        }
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    static bool de_transacao(std::string_view sql) {
        for (std::string_view p : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END"})
            if (sql.size() >= p.size() && strncasecmp(sql.data(), p.data(), p.size()) == 0) return true;
        return false;
    }

    // Walks the text and its expanded form side by side: where the text has
    // ?N the expanded one has the value, as SQLite writes a literal.
    static bool ligar(sqlite3_stmt* st, std::string_view t, std::string_view e) {
        std::size_t i = 0, j = 0;
        int seguinte = 1;
        while (i < t.size()) {
            if (t[i] == '\'' || t[i] == '"') {  // a literal or a quoted name: the same in both
                const char aspas = t[i];
                do {
                    if (j >= e.size() || e[j] != t[i]) return false;
                    ++i, ++j;
                } while (i < t.size() && t[i] != aspas);
                if (i < t.size()) ++i, ++j;
                continue;
            }
            if (t[i] != '?') {
                if (j >= e.size() || e[j] != t[i]) return false;
                ++i, ++j;
                continue;
            }
            int n = 0;
            for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) n = n * 10 + (t[i] - '0');
            if (n == 0) n = seguinte;
            seguinte = n + 1;
            if (!valor(st, n, e, j)) return false;
        }
        return j == e.size();
    }

    static bool valor(sqlite3_stmt* st, int n, std::string_view e, std::size_t& j) {
        if (e.substr(j, 4) == "NULL") {
            j += 4;
            return sqlite3_bind_null(st, n) == SQLITE_OK;
        }
        if (j < e.size() && e[j] == '\'') {
            std::string texto;
            for (++j; j < e.size(); ++j) {
                if (e[j] == '\'') {
                    if (j + 1 < e.size() && e[j + 1] == '\'') {
                        texto += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                texto += e[j];
            }
            ++j;
            return sqlite3_bind_text(st, n, texto.data(), static_cast<int>(texto.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        if (e.substr(j, 2) == "x'") {
            std::string bytes;
            for (j += 2; j + 1 < e.size() && e[j] != '\''; j += 2)
                bytes += static_cast<char>(std::stoi(std::string(e.substr(j, 2)), nullptr, 16));
            ++j;
            return sqlite3_bind_blob(st, n, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        const std::size_t inicio = j;
        bool real = false;
        while (j < e.size() &&
               (std::isdigit(static_cast<unsigned char>(e[j])) || std::string_view("-+.eE").find(e[j]) != std::string_view::npos)) {
            real = real || e[j] == '.' || e[j] == 'e' || e[j] == 'E';
            ++j;
        }
        const std::string numero(e.substr(inicio, j - inicio));
        if (numero.empty()) return false;
        return (real ? sqlite3_bind_double(st, n, std::stod(numero)) : sqlite3_bind_int64(st, n, std::stoll(numero))) ==
               SQLITE_OK;
    }

    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> preparadas_;
};

}  // namespace

static void BM_ConfirmarNota250Novos(benchmark::State& state) {
    using Relogio = std::chrono::steady_clock;
    const std::string carga = "INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja', '" + CNPJ_LOJA + "');";
    bench::BancoDeCarga loja(carga), gemea(carga);
    if (!loja.banco.pool || !gemea.banco.pool) return state.SkipWithError("carga da loja");
    // Every connection the command may take records what it runs.
    Gravacao gravacao;
    {
        std::vector<dados::Emprestimo> todas;
        for (std::size_t i = 0; i < dados::LimitesPool{}.maximo; ++i) {
            auto c = loja.banco.pool->emprestar();
            if (!c) return state.SkipWithError("conexões da loja");
            sqlite3_trace_v2((*c)->bruto(), SQLITE_TRACE_STMT, &Gravacao::anotar, &gravacao);
            todas.push_back(std::move(*c));
        }
    }
    app::Runtime runtime{2, 1};
    app::JanelasSemTela janelas;
    plataforma::AbridorXdg abridor;
    auto estado = std::make_shared<app::Estado>(runtime.executor());
    estado->banco = loja.banco;
    estado->computador = "CAIXA-1";
    app::SessaoEquipe s;
    s.login = "ana";
    s.permissoes = {app::Permissao::movimentar_estoque, app::Permissao::cadastrar_produtos};
    (void)estado->sessao_equipe.trocar(s);
    app::Despachante d(estado, app::Aplicacao{janelas, abridor, runtime}, app::comandos_do_programa());
    const app::Json escolhas = decisoes();
    auto na_gemea = gemea.banco.pool->emprestar();
    if (!na_gemea) return state.SkipWithError("conexão da gêmea");
    Reprise piso((*na_gemea)->bruto());

    std::uint64_t numero = 1;
    Relogio::duration no_comando{}, no_piso{}, gravando{};
    std::size_t instrucoes = 0;
    // Each store's log is emptied into it before its side runs, untimed.
    // SQLite does it on its own after the commit that passes 1,000 pages, and
    // with the two sides taking turns, that commit fell on the same side run
    // after run: the side that paid for every copy into the store depended on
    // where the log stood when the run began, and the ratio swung from 0.8 to 1.5.
    auto esvaziar_registro = [](const dados::Conexao& c) { return c.executar_script("PRAGMA wal_checkpoint(TRUNCATE)"); };
    for (auto _ : state) {
        app::Json args{{"xml", nota(numero).xml()}, {"decisoes", escolhas}, {"atualizarCusto", false}};
        {
            auto c = loja.banco.pool->emprestar();
            if (!c || !esvaziar_registro(**c)) return state.SkipWithError("checkpoint");
        }
        gravacao.instrucoes.clear();
        gravacao.gasto_ns = 0;
        const auto t0 = Relogio::now();
        std::promise<std::string> pronto;
        d.chamar(app::Pedido{.comando = "nota_confirmar", .args = std::move(args)},
                 [&](app::Resposta r) { pronto.set_value(app::Despachante::serializar(r)); });
        const auto saida = pronto.get_future().get();
        const auto t1 = Relogio::now() - std::chrono::nanoseconds(gravacao.gasto_ns.load());
        if (saida.front() != '{') return state.SkipWithError(saida.c_str());
        const auto gravadas = std::move(gravacao.instrucoes);
        if (!esvaziar_registro(**na_gemea)) return state.SkipWithError("checkpoint");
        const auto t2 = Relogio::now();
        if (!piso.executar(gravadas)) return state.SkipWithError(sqlite3_errmsg((*na_gemea)->bruto()));
        const auto t3 = Relogio::now();
        ++numero;
        instrucoes = gravadas.size();
        no_comando += t1 - t0;
        gravando += std::chrono::nanoseconds(gravacao.gasto_ns.load());
        no_piso += t3 - t2;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    const double comando = std::chrono::duration<double, std::milli>(no_comando).count() / n;
    const double um_commit = std::chrono::duration<double, std::milli>(no_piso).count() / n;
    state.counters["comando_ms"] = comando;
    state.counters["piso_ms"] = um_commit;
    state.counters["razao"] = comando / um_commit;
    state.counters["gravacao_ms"] = std::chrono::duration<double, std::milli>(gravando).count() / n;
    state.counters["instrucoes"] = static_cast<double>(instrucoes);
}
BENCHMARK(BM_ConfirmarNota250Novos)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
