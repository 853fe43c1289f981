#pragma once
// The read-only views of the business: the period report, the day's
// dashboard, the commission report and the cash flow. SQLite sums, groups
// and orders, except in the period report, which reads the period's sales and
// lines and the catalogue once each and sums them itself. A period's sales are
// chosen by the local business day of their UTC stamp: the dashboard and the
// commissions with `vendas_do_periodo` (a coarse UTC window in front, so that
// the index on the stamp bounds the scan), the period report with the exact
// range of stamps of its local days.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dados::relatorios {

namespace registro = dominio::registro;
using dominio::Dinheiro;

// The sales of ?1..?2 (local days, both included), cancelled ones left out.
extern const std::string vendas_do_periodo;
// Per variation over those sales: vid, pecas, receita (after the sale's discount), custo.
extern const std::string itens_do_periodo;

struct VendasDoDia {
    std::string dia{};
    std::int64_t vendas = 0;
    Dinheiro total = 0;
};
inline auto descrever(registro::De<VendasDoDia>) {
    return registro::estrito("VendasDoDia", registro::campo("dia", &VendasDoDia::dia),
                             registro::campo("vendas", &VendasDoDia::vendas),
                             registro::campo("total", &VendasDoDia::total));
}

struct VendasDaHora {
    std::int64_t hora = 0;
    std::int64_t vendas = 0;
    Dinheiro total = 0;
};
inline auto descrever(registro::De<VendasDaHora>) {
    return registro::estrito("VendasDaHora", registro::campo("hora", &VendasDaHora::hora),
                             registro::campo("vendas", &VendasDaHora::vendas),
                             registro::campo("total", &VendasDaHora::total));
}

struct ValorPorForma {
    std::string forma{};
    Dinheiro valor = 0;
};
inline auto descrever(registro::De<ValorPorForma>) {
    return registro::estrito("ValorPorForma", registro::campo("forma", &ValorPorForma::forma),
                             registro::campo("valor", &ValorPorForma::valor));
}

struct RelatorioVendas {
    std::int64_t vendas = 0;
    std::int64_t canceladas = 0;
    Dinheiro faturamento = 0;
    Dinheiro descontos = 0;
    std::int64_t pecas = 0;
    Dinheiro ticket_medio = 0;
    Dinheiro devolvido = 0;
    Dinheiro receita_com_custo = 0;
    Dinheiro custo = 0;
    std::vector<VendasDoDia> por_dia{};
    std::vector<VendasDaHora> por_hora{};
    std::vector<ValorPorForma> por_forma{};
};
inline auto descrever(registro::De<RelatorioVendas>) {
    using R = RelatorioVendas;
    return registro::estrito(
        "RelatorioVendas", registro::campo("vendas", &R::vendas), registro::campo("canceladas", &R::canceladas),
        registro::campo("faturamento", &R::faturamento), registro::campo("descontos", &R::descontos),
        registro::campo("pecas", &R::pecas), registro::campo("ticket_medio", &R::ticket_medio),
        registro::campo("devolvido", &R::devolvido), registro::campo("receita_com_custo", &R::receita_com_custo),
        registro::campo("custo", &R::custo), registro::campo("por_dia", &R::por_dia),
        registro::campo("por_hora", &R::por_hora), registro::campo("por_forma", &R::por_forma));
}

struct ProdutoDoRelatorio {
    std::int64_t produto_id = 0;
    std::string descricao{};
    std::string categoria{};
    std::int64_t pecas = 0;
    Dinheiro receita = 0;
    std::optional<Dinheiro> custo{};
    std::string classe{"C"};
};
inline auto descrever(registro::De<ProdutoDoRelatorio>) {
    using P = ProdutoDoRelatorio;
    return registro::estrito("ProdutoDoRelatorio", registro::campo("produto_id", &P::produto_id),
                             registro::campo("descricao", &P::descricao), registro::campo("categoria", &P::categoria),
                             registro::campo("pecas", &P::pecas), registro::campo("receita", &P::receita),
                             registro::campo("custo", &P::custo), registro::campo("classe", &P::classe));
}

struct CategoriaDoRelatorio {
    std::string categoria{};
    std::int64_t pecas = 0;
    Dinheiro receita = 0;
};
inline auto descrever(registro::De<CategoriaDoRelatorio>) {
    using C = CategoriaDoRelatorio;
    return registro::estrito("CategoriaDoRelatorio", registro::campo("categoria", &C::categoria),
                             registro::campo("pecas", &C::pecas), registro::campo("receita", &C::receita));
}

struct TamanhoDoRelatorio {
    std::string tamanho{};
    std::int64_t pecas = 0;
};
inline auto descrever(registro::De<TamanhoDoRelatorio>) {
    return registro::estrito("TamanhoDoRelatorio", registro::campo("tamanho", &TamanhoDoRelatorio::tamanho),
                             registro::campo("pecas", &TamanhoDoRelatorio::pecas));
}

struct ResumoCrediario {
    Dinheiro a_vencer = 0;
    Dinheiro vencido_ate_30 = 0;
    Dinheiro vencido_31_a_60 = 0;
    Dinheiro vencido_mais_60 = 0;
    std::int64_t clientes_em_atraso = 0;
    Dinheiro recebido = 0;
    Dinheiro encargos = 0;
};
inline auto descrever(registro::De<ResumoCrediario>) {
    using R = ResumoCrediario;
    return registro::estrito("ResumoCrediario", registro::campo("a_vencer", &R::a_vencer),
                             registro::campo("vencido_ate_30", &R::vencido_ate_30),
                             registro::campo("vencido_31_a_60", &R::vencido_31_a_60),
                             registro::campo("vencido_mais_60", &R::vencido_mais_60),
                             registro::campo("clientes_em_atraso", &R::clientes_em_atraso),
                             registro::campo("recebido", &R::recebido), registro::campo("encargos", &R::encargos));
}

struct ResumoEstoque {
    std::int64_t pecas = 0;
    Dinheiro valor_custo = 0;
    Dinheiro valor_venda = 0;
    std::int64_t abaixo_minimo = 0;
    std::int64_t zerados = 0;
};
inline auto descrever(registro::De<ResumoEstoque>) {
    using R = ResumoEstoque;
    return registro::estrito("ResumoEstoque", registro::campo("pecas", &R::pecas),
                             registro::campo("valor_custo", &R::valor_custo),
                             registro::campo("valor_venda", &R::valor_venda),
                             registro::campo("abaixo_minimo", &R::abaixo_minimo), registro::campo("zerados", &R::zerados));
}

struct ProdutoParado {
    std::int64_t produto_id = 0;
    std::string descricao{};
    std::string categoria{};
    std::int64_t saldo = 0;
    Dinheiro valor_custo = 0;
    std::optional<std::string> ultima_venda{};
};
inline auto descrever(registro::De<ProdutoParado>) {
    using P = ProdutoParado;
    return registro::estrito("ProdutoParado", registro::campo("produto_id", &P::produto_id),
                             registro::campo("descricao", &P::descricao), registro::campo("categoria", &P::categoria),
                             registro::campo("saldo", &P::saldo), registro::campo("valor_custo", &P::valor_custo),
                             registro::campo("ultima_venda", &P::ultima_venda));
}

struct Relatorio {
    RelatorioVendas vendas{};
    std::vector<ProdutoDoRelatorio> produtos{};
    std::vector<CategoriaDoRelatorio> categorias{};
    std::vector<TamanhoDoRelatorio> tamanhos{};
    ResumoCrediario crediario{};
    ResumoEstoque estoque{};
    std::vector<ProdutoParado> parados{};
};
inline auto descrever(registro::De<Relatorio>) {
    return registro::estrito("Relatorio", registro::campo("vendas", &Relatorio::vendas),
                             registro::campo("produtos", &Relatorio::produtos),
                             registro::campo("categorias", &Relatorio::categorias),
                             registro::campo("tamanhos", &Relatorio::tamanhos),
                             registro::campo("crediario", &Relatorio::crediario),
                             registro::campo("estoque", &Relatorio::estoque),
                             registro::campo("parados", &Relatorio::parados));
}

// ---- The period report ----

// The payments of the local days ?1..?2 per form (the dashboard's).
Resultado<std::vector<ValorPorForma>> formas_do_periodo(const Conexao& c, std::string_view de, std::string_view ate);

// The whole report of the local days de..ate (valid dates): sales figures,
// products (at most 5000, with their ABC classes), categories, sizes, store
// credit, stock and at most 200 products with stock that did not sell. Run
// it inside one read transaction (com_leitura): the period is turned once
// into a range of stored stamps and its totals are computed once into
// temporary tables of the connection, which the sections read and which
// are emptied before it returns.
Resultado<Relatorio> relatorio_do_periodo(const Conexao& c, std::string_view de, std::string_view ate);
// The same report read on several connections of the pool at once, all on
// one state of the database (leitura_paralela.hpp); in one read transaction
// on one connection when the pool cannot lend them now. Call it holding no
// connection of the pool.
Resultado<Relatorio> relatorio_do_periodo(Pool& pool, std::string_view de, std::string_view ate);

// ---- The day's dashboard ----

struct MaisVendido {
    std::string descricao{};
    std::int64_t pecas = 0;
    Dinheiro receita = 0;
};
inline auto descrever(registro::De<MaisVendido>) {
    return registro::estrito("MaisVendido", registro::campo("descricao", &MaisVendido::descricao),
                             registro::campo("pecas", &MaisVendido::pecas),
                             registro::campo("receita", &MaisVendido::receita));
}

struct PainelDia {
    std::string hoje{};
    std::int64_t vendas = 0;
    Dinheiro faturamento = 0;
    std::int64_t pecas = 0;
    Dinheiro ticket_medio = 0;
    Dinheiro ontem_ate_agora = 0;
    std::vector<ValorPorForma> por_forma{};
    std::vector<MaisVendido> mais_vendidos{};
    Dinheiro crediario_vencido = 0;
    std::int64_t clientes_em_atraso = 0;
    std::int64_t estoque_em_alerta = 0;
    bool caixa_aberto = false;
};
inline auto descrever(registro::De<PainelDia>) {
    using P = PainelDia;
    return registro::estrito(
        "PainelDia", registro::campo("hoje", &P::hoje), registro::campo("vendas", &P::vendas),
        registro::campo("faturamento", &P::faturamento), registro::campo("pecas", &P::pecas),
        registro::campo("ticket_medio", &P::ticket_medio), registro::campo("ontem_ate_agora", &P::ontem_ate_agora),
        registro::campo("por_forma", &P::por_forma), registro::campo("mais_vendidos", &P::mais_vendidos),
        registro::campo("crediario_vencido", &P::crediario_vencido),
        registro::campo("clientes_em_atraso", &P::clientes_em_atraso),
        registro::campo("estoque_em_alerta", &P::estoque_em_alerta),
        registro::campo("caixa_aberto", &P::caixa_aberto));
}

// The day's figures, today and yesterday read once first; `computador` is
// this computer, whose open shift sets caixa_aberto.
Resultado<PainelDia> painel_do_dia(const Conexao& c, std::string_view computador);
// The dashboard's statements in order, each with the day it binds as ?1 and
// ?2: 0 none, 1 today, 2 yesterday (the shift lookup binds the computer).
std::vector<std::pair<std::string_view, int>> instrucoes_do_painel();
// Whether `computador` has an open shift.
Resultado<bool> turno_aberto(const Conexao& c, std::string_view computador);

// ---- Commissions ----

struct ComissaoDoVendedor {
    std::int64_t vendedor_id = 0;
    std::int64_t codigo = 0;
    std::string nome{};
    std::int64_t vendas = 0;
    Dinheiro total = 0;
    Dinheiro devolvido = 0;
    Dinheiro comissao = 0;
};
inline auto descrever(registro::De<ComissaoDoVendedor>) {
    using C = ComissaoDoVendedor;
    return registro::estrito("ComissaoDoVendedor", registro::campo("vendedor_id", &C::vendedor_id),
                             registro::campo("codigo", &C::codigo), registro::campo("nome", &C::nome),
                             registro::campo("vendas", &C::vendas), registro::campo("total", &C::total),
                             registro::campo("devolvido", &C::devolvido), registro::campo("comissao", &C::comissao));
}

// One row per salesperson with a sale or an exchange on the local days ?1..?2.
Resultado<std::vector<ComissaoDoVendedor>> comissoes_do_periodo(const Conexao& c, std::string_view de,
                                                                std::string_view ate);

// ---- Cash flow ----

struct FluxoCaixa {
    Dinheiro vendas_recebidas = 0;
    Dinheiro crediario_recebido = 0;
    Dinheiro contas_pagas = 0;
    Dinheiro saldo = 0;
    Dinheiro a_receber_30 = 0;
    Dinheiro a_pagar_30 = 0;
};
inline auto descrever(registro::De<FluxoCaixa>) {
    using F = FluxoCaixa;
    return registro::estrito("FluxoCaixa", registro::campo("vendas_recebidas", &F::vendas_recebidas),
                             registro::campo("crediario_recebido", &F::crediario_recebido),
                             registro::campo("contas_pagas", &F::contas_pagas), registro::campo("saldo", &F::saldo),
                             registro::campo("a_receber_30", &F::a_receber_30),
                             registro::campo("a_pagar_30", &F::a_pagar_30));
}

// The three sums of the period and the 30-day outlook from today; run it in
// one read transaction (com_leitura) so the figures agree. saldo left 0.
Resultado<FluxoCaixa> fluxo_do_periodo(const Conexao& c, std::string_view de, std::string_view ate);

}  // namespace balcora::dados::relatorios
