#include "app/caixa/impressao_caixa.hpp"

#include "app/impressora/impressao.hpp"
#include "app/runtime.hpp"
#include "dados/acesso.hpp"
#include "dados/caixa/turnos.hpp"

namespace balcora::app {

namespace {

using impressora::Cupom;

std::string_view rotulo_da_forma(dominio::FormaPagamento f) {
    switch (f) {
        case dominio::FormaPagamento::dinheiro: return "Dinheiro";
        case dominio::FormaPagamento::pix: return "PIX";
        case dominio::FormaPagamento::debito: return "Cartão de débito";
        case dominio::FormaPagamento::credito: return "Cartão de crédito";
        case dominio::FormaPagamento::crediario: return "Crediário";
        case dominio::FormaPagamento::vale_troca: return "Vale-troca";
        case dominio::FormaPagamento::cashback: return "Cashback";
    }
    return "";
}

bool sem_impressora(const impressora::ConfigImpressora& c) {
    return std::holds_alternative<impressora::ConexaoNenhuma>(c.conexao);
}

Runtime* runtime_da(const Chamada& ch) { return ch.origem ? &ch.origem->app.runtime : nullptr; }

}  // namespace

bool impressora_configurada(Estado& estado) { return !sem_impressora(ler_config_impressora(estado)); }

std::optional<std::string> imprimir_cupom_da_venda(const Chamada& ch, const dominio::VendaCompleta& venda) {
    const auto config = ler_config_impressora(ch.estado);
    Runtime* runtime = runtime_da(ch);
    if (!config.imprimir_cupom || sem_impressora(config) || !runtime) return std::nullopt;
    auto r = imprimir_venda(ch.estado, *runtime, config, venda, false);
    if (!r) return r.error();
    return std::nullopt;
}

impressora::Bytes montar_cupom_de_fechamento(const impressora::ConfigImpressora& config, const CabecalhoFechamento& c,
                                             const dominio::FechamentoDeCaixa& f) {
    using impressora::texto_inteiro;
    using impressora::texto_valor;
    Cupom cupom = Cupom::novo(config.pagina, config.colunas);
    cupom.alinhar(impressora::Alinhamento::centro);
    cupom.negrito(true);
    cupom.linha(c.loja);
    cupom.linha("FECHAMENTO DE CAIXA");
    cupom.negrito(false);
    cupom.linha("Caixa " + std::string(c.computador));
    cupom.linha(c.data_hora);
    cupom.separador();
    cupom.alinhar(impressora::Alinhamento::esquerda);
    cupom.duas_colunas("Vendas", texto_inteiro(f.vendas));
    cupom.duas_colunas("Canceladas", texto_inteiro(f.canceladas));
    cupom.duas_colunas("Total vendido", texto_valor(f.total_vendido));
    for (const auto& forma : f.por_forma) {
        cupom.duas_colunas("  " + std::string(rotulo_da_forma(forma.forma)), texto_valor(forma.valor));
    }
    cupom.separador();
    cupom.negrito(true);
    cupom.linha("DINHEIRO NA GAVETA");
    cupom.negrito(false);
    cupom.duas_colunas("Fundo de troco", texto_valor(f.dinheiro.fundo));
    cupom.duas_colunas("+ Vendas em dinheiro", texto_valor(f.dinheiro.vendas));
    cupom.duas_colunas("+ Suprimentos", texto_valor(f.dinheiro.suprimentos));
    cupom.duas_colunas("+ Crediário recebido", texto_valor(f.dinheiro.recebimentos));
    cupom.duas_colunas("- Sangrias", texto_valor(f.dinheiro.sangrias));
    cupom.duas_colunas("- Devoluções", texto_valor(f.dinheiro.devolucoes));
    cupom.duas_colunas("= Esperado", texto_valor(f.esperado));
    cupom.duas_colunas("Contado", texto_valor(f.contado));
    const std::string_view rotulo = f.diferenca < 0 ? "FALTA" : f.diferenca > 0 ? "SOBRA" : "DIFERENÇA";
    // The most negative amount has no positive twin: it is shown as it is.
    const dominio::Dinheiro absoluta =
        f.diferenca < 0 && f.diferenca != std::numeric_limits<dominio::Dinheiro>::min() ? -f.diferenca : f.diferenca;
    cupom.negrito(true);
    cupom.duas_colunas(rotulo, texto_valor(absoluta));
    cupom.negrito(false);
    cupom.separador();
    cupom.linha("Fechado por: " + std::string(c.fechado_por));
    cupom.avancar(2);
    cupom.linha("Assinatura: ______________________");
    return std::move(cupom).finalizar(config.guilhotina);
}

std::optional<std::string> imprimir_fechamento(const Chamada& ch, const dominio::FechamentoDeCaixa& f) {
    const auto config = ler_config_impressora(ch.estado);
    Runtime* runtime = runtime_da(ch);
    if (sem_impressora(config) || !runtime) return std::nullopt;
    const std::string loja = ler_nome_da_loja(ch.estado);
    auto agora = dados::com_conexao(ch.pool(), dados::caixa::ler_data_hora_local);
    const std::string data_hora = agora ? *agora : std::string();
    auto bytes = montar_cupom_de_fechamento(config, {loja, ch.estado.computador, data_hora, ch.ator().nome}, f);
    auto r = enviar_para_impressora(*runtime, config.conexao, "Fechamento de caixa", std::move(bytes));
    if (!r) return r.error();
    return std::nullopt;
}

}  // namespace balcora::app
