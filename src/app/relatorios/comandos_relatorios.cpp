// The manager's read-only views: the period report, the day's dashboard and
// the cash flow. The dashboard reads statement after statement on one pooled
// connection outside any transaction; the cash flow reads inside one, so that
// its figures agree; the report reads one state of the database on several
// connections at once (on one when the pool has no more free), all of it below
// the window's priority. A failure anywhere answers only its sentence.
#include "app/comandos.hpp"
#include "dados/acesso.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/relatorios/periodo.hpp"
#include "plataforma/linha.hpp"

namespace balcora::app {

namespace {

namespace rel = dados::relatorios;
using dados::Conexao;

Retorno<rel::Relatorio> relatorio(const Chamada& ch, const dominio::Periodo& periodo) {
    auto datas = dominio::validar_periodo(periodo);
    if (!datas) return std::unexpected(Falha(datas.error()));
    // A year's report keeps several cores busy for a while: its coordinating
    // reads and merges, like its slices, yield the processor to the till's
    // window and page.
    auto r = plataforma::executar_em_segundo_plano(
        [&] { return rel::relatorio_do_periodo(ch.pool(), datas->first, datas->second); });
    return TRY(std::move(r));
}

Retorno<rel::PainelDia> painel_dia(const Chamada& ch) {
    return TRY(dados::com_conexao(
        ch.pool(), [&](const Conexao& c) { return rel::painel_do_dia(c, ch.estado.computador); }));
}

Retorno<rel::FluxoCaixa> fluxo_caixa(const Chamada& ch, const std::string& de, const std::string& ate) {
    if (!dominio::periodo_de_fluxo_valido(de, ate)) return std::unexpected(Falha(dominio::FRASE_PERIODO_FLUXO));
    auto f = TRY(dados::com_leitura(ch.pool(), [&](const Conexao& c) { return rel::fluxo_do_periodo(c, de, ate); }));
    // Checked, though the stored amounts' limits keep it far from overflowing.
    const dominio::Dinheiro partes[] = {f.vendas_recebidas, f.crediario_recebido, -f.contas_pagas};
    auto saldo = dominio::somar_todos(partes);
    if (!saldo) return std::unexpected(Falha(dominio::mensagem(saldo.error())));
    f.saldo = *saldo;
    return f;
}

}  // namespace

void registrar_comandos_relatorios(Comandos& c) {
    c.implementar("relatorio", relatorio);
    c.implementar("painel_dia", painel_dia);
    c.implementar("fluxo_caixa", fluxo_caixa);
}

}  // namespace balcora::app
