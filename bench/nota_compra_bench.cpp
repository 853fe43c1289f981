// Confirming a supplier's invoice of 250 new products on a store on disk
// (synchronous FULL, so every commit is synced), through the dispatcher as
// the window asks it, beside the floor: the same writes (the note, its
// products, stock and supplier codes, and the same 251 audit records) in one
// transaction through the data layer. Each iteration confirms a note of its
// own and then writes the floor's note; "razao" is command / floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "../tests/apoio/gerador_nfe.hpp"
#include "app/despachante.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "dados/acesso.hpp"
#include "dados/auditoria.hpp"
#include "dados/notas_compra/notas_compra.hpp"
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

// The floor's note: the lines the confirmation plans for the same items, a
// key of its own, and the audit records the command writes after it.
dados::Resultado<void> piso(const dados::Conexao& c, std::uint64_t numero) {
    const auto g = nota(numero);
    const std::string xml = g.xml();
    const dados::notas_compra::NotaParaLancar registro{g.chave(), static_cast<std::int64_t>(numero), 1, g.emissao,
                                                        g.cnpj,    g.nome,                           10000, xml};
    std::vector<dados::notas_compra::LinhaParaLancar> linhas;
    for (std::uint32_t n = 1; n <= ITENS; ++n) {
        dominio::DadosProduto p{.descricao = "Produto novo " + std::to_string(n),
                                .categoria_id = 1 + n % 12,
                                .preco = 1990,
                                .custo = 2500,
                                .variacoes = {dominio::DadosVariacao{.tamanho = "U", .ativa = true}}};
        linhas.push_back({std::move(p), 1, 2500, 1, g.itens[n - 1].codigo, g.itens[n - 1].ncm});
    }
    auto t = dados::Transacao::imediata(c);
    if (!t) return std::unexpected(t.error());
    auto feita = TRY(dados::notas_compra::lancar_nota_compra(c, registro, linhas, false, "ana"));
    for (auto produto : feita.produtos_criados) {
        const auto detalhe = dados::json_compacto_ordenado(
            {{"nota", numero}, {"origem", "nota_compra"}, {"produto_id", produto}});
        TRY(dados::acrescentar_auditoria(c, {"ana", "CAIXA-1", "produto_criado", detalhe}));
    }
    const auto detalhe = dados::json_compacto_ordenado({{"cadastrados", ITENS},
                                                        {"chave", g.chave()},
                                                        {"fornecedor", g.cnpj},
                                                        {"ignorados", 0},
                                                        {"itens", ITENS},
                                                        {"nota_id", feita.nota_id}});
    TRY(dados::acrescentar_auditoria(c, {"ana", "CAIXA-1", "nota_compra_lancada", detalhe}));
    return t->confirmar();
}

}  // namespace

static void BM_ConfirmarNota250Novos(benchmark::State& state) {
    using Relogio = std::chrono::steady_clock;
    bench::BancoDeCarga loja("INSERT INTO loja (id, nome, cnpj) VALUES (1, 'Loja', '" + CNPJ_LOJA + "');");
    if (!loja.banco.pool) return state.SkipWithError("carga da loja");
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

    std::uint64_t numero = 1;
    Relogio::duration no_comando{}, no_piso{};
    // The log is emptied into the store before each side, untimed. SQLite does
    // it on its own after the commit that passes 1,000 pages, and with the two
    // sides taking turns, that commit fell on the same side run after run: the
    // side that paid for every copy into the store depended on where the log
    // stood when the run began, and the ratio swung from 0.8 to 1.5.
    auto esvaziar_registro = [&] {
        auto c = loja.banco.pool->emprestar();
        return c && (*c)->executar_script("PRAGMA wal_checkpoint(TRUNCATE)");
    };
    for (auto _ : state) {
        app::Json args{{"xml", nota(numero).xml()}, {"decisoes", escolhas}, {"atualizarCusto", false}};
        if (!esvaziar_registro()) return state.SkipWithError("checkpoint");
        const auto t0 = Relogio::now();
        std::promise<std::string> pronto;
        d.chamar(app::Pedido{.comando = "nota_confirmar", .args = std::move(args)},
                 [&](app::Resposta r) { pronto.set_value(app::Despachante::serializar(r)); });
        const auto saida = pronto.get_future().get();
        const auto t1 = Relogio::now();
        if (saida.front() != '{') return state.SkipWithError(saida.c_str());
        if (!esvaziar_registro()) return state.SkipWithError("checkpoint");
        auto c = loja.banco.pool->emprestar();
        const auto t2 = Relogio::now();
        if (!c || !piso(**c, numero + 1)) return state.SkipWithError("o piso falhou");
        const auto t3 = Relogio::now();
        numero += 2;
        no_comando += t1 - t0;
        no_piso += t3 - t2;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    const double comando = std::chrono::duration<double, std::milli>(no_comando).count() / n;
    const double um_commit = std::chrono::duration<double, std::milli>(no_piso).count() / n;
    state.counters["comando_ms"] = comando;
    state.counters["piso_ms"] = um_commit;
    state.counters["razao"] = comando / um_commit;
}
BENCHMARK(BM_ConfirmarNota250Novos)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
