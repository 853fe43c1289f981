// The manager's read-only views: the period report, the day's dashboard and
// the cash flow. Each section reads with its own statements on a pooled
// connection, outside any transaction (the cash flow alone reads inside one,
// so its six figures agree); a failure anywhere answers only its sentence.
#include "app/comandos.hpp"
#include "dados/acesso.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dominio/relatorios/periodo.hpp"

namespace balcora::app {

namespace {

namespace rel = dados::relatorios;
using dados::Conexao;

Retorno<rel::Relatorio> relatorio(const Chamada& ch, const dominio::Periodo& periodo) {
    auto datas = dominio::validar_periodo(periodo);
    if (!datas) return std::unexpected(Falha(datas.error()));
    const std::string& de = datas->first;
    const std::string& ate = datas->second;
    auto& pool = ch.pool();
    auto ler = [&](auto f) { return dados::com_conexao(pool, [&](const Conexao& c) { return f(c); }); };
    rel::Relatorio r;
    r.vendas = TRY(ler([&](const Conexao& c) { return rel::resumo_vendas(c, de, ate); }));
    r.vendas.ticket_medio = dominio::ticket_medio(r.vendas.faturamento, r.vendas.vendas);
    r.produtos = TRY(ler([&](const Conexao& c) { return rel::produtos_do_periodo(c, de, ate); }));
    std::vector<dominio::Dinheiro> receitas;
    for (const auto& p : r.produtos) receitas.push_back(p.receita);
    auto classes = dominio::classificar_abc(receitas);
    for (std::size_t i = 0; i < r.produtos.size(); ++i) r.produtos[i].classe = std::move(classes[i]);
    r.categorias = TRY(ler([&](const Conexao& c) { return rel::categorias_do_periodo(c, de, ate); }));
    r.tamanhos = TRY(ler([&](const Conexao& c) { return rel::tamanhos_do_periodo(c, de, ate); }));
    r.crediario = TRY(ler([&](const Conexao& c) { return rel::resumo_crediario(c, de, ate); }));
    r.estoque = TRY(ler([&](const Conexao& c) { return rel::resumo_estoque(c); }));
    r.parados = TRY(ler([&](const Conexao& c) { return rel::parados_do_periodo(c, de, ate); }));
    return r;
}

Retorno<rel::PainelDia> painel_dia(const Chamada& ch) {
    auto& pool = ch.pool();
    const auto [hoje, ontem] = TRY(dados::com_conexao(pool, [](const Conexao& c) { return rel::hoje_e_ontem(c); }));
    auto p = TRY(dados::com_conexao(pool, [&](const Conexao& c) { return rel::painel_do_dia(c, hoje, ontem); }));
    p.caixa_aberto = TRY(dados::com_conexao(
        pool, [&](const Conexao& c) { return rel::turno_aberto(c, ch.estado.computador); }));
    p.por_forma =
        TRY(dados::com_conexao(pool, [&](const Conexao& c) { return rel::formas_do_periodo(c, hoje, hoje); }));
    p.ticket_medio = dominio::ticket_medio(p.faturamento, p.vendas);
    return p;
}

Retorno<rel::FluxoCaixa> fluxo_caixa(const Chamada& ch, const std::string& de, const std::string& ate) {
    if (!dominio::periodo_de_fluxo_valido(de, ate)) return std::unexpected(Falha(dominio::FRASE_PERIODO_FLUXO));
    auto f = TRY(dados::com_leitura(ch.pool(), [&](const Conexao& c) { return rel::fluxo_do_periodo(c, de, ate); }));
    // Stored amounts are bounded far below what could overflow here.
    f.saldo = f.vendas_recebidas + f.crediario_recebido - f.contas_pagas;
    return f;
}

}  // namespace

void registrar_comandos_relatorios(Comandos& c) {
    c.implementar("relatorio", relatorio);
    c.implementar("painel_dia", painel_dia);
    c.implementar("fluxo_caixa", fluxo_caixa);
}

}  // namespace balcora::app
