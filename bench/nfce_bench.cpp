// A full note (990 items, every tax group) built in one pass into its reserved buffer.
#include <benchmark/benchmark.h>

#include "integracoes/nfce/xml_nfce.hpp"

namespace {

using namespace balcora;

integracoes::DadosNfce nota_cheia() {
    integracoes::DadosNfce d;
    d.emitente.cnpj = "11222333000181";
    d.emitente.razao_social = "Arvoredo Variedades Ltda";
    d.emitente.endereco = {"Rua das Flores", "100", "Centro", "3550308", "São Paulo", "SP", "01001000"};
    d.emitente.crt = dominio::Crt::normal;
    d.chave = "35260311222333000181650010000000421000001231";
    d.data_emissao = "2026-03-15T10:20:30-03:00";
    d.numero = 42;
    d.serie = 1;
    for (int i = 0; i < 990; ++i) {
        integracoes::ItemNfce item;
        item.codigo = "7891234567895";
        // A bare ampersand is not legal in XML text, so this description needs escaping in every
        // one of the 990 items.
        item.descricao = "Camiseta Básica M · Azul & Branco";
        item.ncm = "61091000";
        item.cfop = "5102";
        item.quantidade = 2;
        item.preco_unitario = 4990;
        // Gross value, 2 x 4990 = 9980; the discount stays in its own field and is not taken off
        // here.
        item.valor = 9980;
        item.desconto = 10;
        item.icms = dominio::IcmsCst00{1800, 200};
        item.pis_cofins = dominio::PisCofinsTributado{165, 760};
        item.ibs_cbs = dominio::IbsCbsReduzida{"200003", 6000};
        d.itens.push_back(item);
    }
    // Must match the items' net sum: 9980 - 10 = 9970 each, 9,870,300 over 990, so a change to
    // quantity, price, discount or count has to reach this line too.
    d.pagamentos = {{dominio::FormaPagamento::dinheiro, 990 * 9970}};
    d.informacoes = "Venda 1 - Caixa CAIXA-1 - Operador(a) Ana";
    d.qr_code = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=x";
    d.url_chave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
    return d;
}

void BM_MontarXmlNfce990Itens(benchmark::State& state) {
    // Filled once before the loop, so the timing leaves out the item copies made here.
    const auto d = nota_cheia();
    for (auto _ : state) {
        // Declared inside the loop, so releasing the result is timed along with building it.
        auto xml = integracoes::montar_xml_nfce(d);
        benchmark::DoNotOptimize(xml);
    }
}
BENCHMARK(BM_MontarXmlNfce990Itens);

}  // namespace
