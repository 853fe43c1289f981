/*
 * Receives a supplier's NF-e in two stages that both parse the XML afresh and check the addressee.
 * The preview only reads, and offers a suggested product for each item. The confirmation takes the
 * user's decisions, turns them into a complete plan on one connection, and only then writes that
 * plan in a transaction. Problems with the note or the decisions come back as rule errors carrying
 * a sentence, while database errors pass through unchanged.
 */
#include "app/notas_compra/recebimento.hpp"

#include <algorithm>

#include "dados/acesso.hpp"
#include "dominio/nfe.hpp"
#include "dominio/notas_compra/recebimento.hpp"
#include "dominio/produto.hpp"
#include "integracoes/nfe/leitor_nfe.hpp"

namespace balcora::app::notas_compra {

namespace {

using dados::ErroDados;
using dados::Resultado;
using integracoes::ItemNfe;
using integracoes::NfeLida;

ErroDados recusa(std::string frase) {
    return ErroDados::regra(std::move(frase));
}

// Parses the note and turns the reader's error into the sentence shown to the user.
Resultado<NfeLida> ler(std::string_view xml) {
    auto nota = integracoes::ler_nfe(xml);
    if (!nota) return std::unexpected(recusa(dominio::mensagem(nota.error())));
    return std::move(*nota);
}

// The addressee check: its warning, or the refusal.
Resultado<std::optional<std::string>> conferir(const dados::Conexao& c, const NfeLida& nota) {
    // The result has two layers: an error stops the receipt, while a text inside a successful
    // result is only a warning. The preview shows that warning; planejar looks at the error alone.
    auto docs = dados::notas_compra::ler_documentos_da_loja(c);
    if (!docs) return std::unexpected(docs.error());
    auto r = dominio::conferir_destinatario(docs->da_loja, docs->do_emitente, nota.destinatario);
    if (!r) return std::unexpected(recusa(r.error()));
    return *r;
}

// Every kind of decision carries the item number, so one generic visitor serves them all. A new
// kind must have an item field as well.
std::uint32_t item_de(const Decisao& d) {
    return std::visit([](const auto& x) { return x.item; }, d);
}

std::string item_texto(const ItemNfe& i) {
    return std::to_string(i.numero);
}

// Converts the item's quantity and cost by the chosen factor. Both planning paths go through here,
// so a bad conversion reads the same in each and names the item.
Resultado<dominio::ItemConvertido> converter(const ItemNfe& item, std::uint32_t fator) {
    auto r = dominio::converter_item_nota(integracoes::item_da_nota(item), fator);
    if (!r) return std::unexpected(recusa("Item " + item_texto(item) + ": " + dominio::mensagem(r.error())));
    return *r;
}

// Plans a line for a product the store already has. The lookup has three outcomes: a database
// error, no active variation with that code, which is refused, or the id that goes into the line.
Resultado<dados::notas_compra::LinhaParaLancar> planejar_existente(const dados::Conexao& c,
                                                                   const ItemNfe& item,
                                                                   const DecisaoExistente& d) {
    auto convertido = converter(item, d.fator);
    if (!convertido) return std::unexpected(convertido.error());
    auto variacao = dados::notas_compra::variacao_ativa_por_codigo(c, d.codigo);
    if (!variacao) return std::unexpected(variacao.error());
    if (!*variacao)
        return std::unexpected(
            recusa("Item " + item_texto(item) + ": nenhum produto ativo com o código " + d.codigo + "."));
    return dados::notas_compra::LinhaParaLancar{**variacao, convertido->unidades, convertido->custo_unitario,
                                                d.fator,    item.codigo,          item.ncm};
}

Resultado<dados::notas_compra::LinhaParaLancar> planejar_novo(const dados::Conexao& c, const ItemNfe& item,
                                                              const DecisaoNovo& d) {
    auto convertido = converter(item, d.fator);
    if (!convertido) return std::unexpected(convertido.error());
    std::optional<std::string> codigo;
    // Without this choice the product goes to normalisation with no code, and the duplicate check
    // below applies only if a code is there afterwards.
    if (d.usar_codigo_da_nota) codigo = dominio::codigo_de_barras_do_item(item.ean_tributavel, item.ean);
    // The product starts with one variation and no stock. The units received travel in the planned
    // line instead, and the cost is the converted unit cost, not the price of the supplier's
    // package.
    dominio::DadosProduto produto{.descricao = d.descricao,
                                  .categoria_id = d.categoria_id,
                                  .preco = d.preco,
                                  .custo = convertido->custo_unitario,
                                  .garantia_meses = std::nullopt,
                                  .ativo = true,
                                  .atacado = std::nullopt,
                                  .variacoes = {dominio::DadosVariacao{.id = std::nullopt,
                                                                       .tamanho = d.tamanho,
                                                                       .cor = d.cor,
                                                                       .codigo = codigo,
                                                                       .estoque_minimo = 0,
                                                                       .estoque_inicial = 0,
                                                                       .ativa = true}}};
    auto normalizado = dominio::normalizar_produto(std::move(produto));
    if (!normalizado) {
        return std::unexpected(recusa("Item " + item_texto(item) + " (" + item.descricao +
                                      "): " + dominio::mensagem(normalizado.error())));
    }
    // Checked after normalisation, so the lookup uses the code in the form the plan will carry. A
    // match is refused with a hint to link the item to the existing product.
    if (const auto& cod = normalizado->variacoes.front().codigo) {
        auto existe = dados::notas_compra::variacao_ativa_por_codigo(c, *cod);
        if (!existe) return std::unexpected(existe.error());
        if (*existe) {
            return std::unexpected(recusa("Item " + item_texto(item) +
                                          ": já existe um produto com o código " + *cod +
                                          ". Escolha \"Produto que já tenho\"."));
        }
    }
    return dados::notas_compra::LinhaParaLancar{std::move(*normalizado),
                                                convertido->unidades,
                                                convertido->custo_unitario,
                                                d.fator,
                                                item.codigo,
                                                item.ncm};
}

// Everything the write needs, settled beforehand. linhas holds the items to post, and ignorados
// counts those the user chose to leave out.
struct Plano {
    NfeLida nota;
    std::vector<dados::notas_compra::LinhaParaLancar> linhas;
    std::int64_t ignorados = 0;
};

// Steps before any write, on one borrowed connection and no transaction.
Resultado<Plano> planejar(const dados::Conexao& c, std::string_view xml, const std::vector<Decisao>& decisoes,
                          const CopiaSessao& ator) {
    auto nota = ler(xml);
    if (!nota) return std::unexpected(nota.error());
    if (auto r = conferir(c, *nota); !r) return std::unexpected(r.error());
    auto ja = dados::notas_compra::buscar_nota_lancada(c, nota->chave);
    if (!ja) return std::unexpected(ja.error());
    // The preview merely reports a note that was already posted; here it stops the confirmation.
    if (*ja) return std::unexpected(recusa(std::string(dados::notas_compra::FRASE_JA_LANCADA)));

    // The permission is needed only when some decision creates a product, so a user without it can
    // still receive notes whose items are linked or ignored.
    const bool algum_novo = std::ranges::any_of(
        decisoes, [](const Decisao& d) { return std::holds_alternative<DecisaoNovo>(d); });
    if (algum_novo &&
        std::ranges::find(ator.permissoes, Permissao::cadastrar_produtos) == ator.permissoes.end()) {
        return std::unexpected(
            recusa("Seu usuário não pode cadastrar produtos. Ligue os itens a produtos que já existem."));
    }

    // The note moves into the plan here, so the loop must read plano.nota from now on.
    Plano plano{std::move(*nota), {}, 0};
    for (const ItemNfe& item : plano.nota.itens) {
        // The loop follows the note's items, not the decisions. An item without a decision is
        // refused, the first of several decisions for the same item wins, and a decision whose
        // number matches no item has no line.
        const auto d =
            std::ranges::find_if(decisoes, [&](const Decisao& x) { return item_de(x) == item.numero; });
        if (d == decisoes.end()) {
            return std::unexpected(recusa("Item " + item_texto(item) + " (" + item.descricao +
                                          "): escolha o que fazer com ele."));
        }
        if (std::holds_alternative<DecisaoIgnorar>(*d)) {
            ++plano.ignorados;
            continue;
        }
        auto linha = std::holds_alternative<DecisaoExistente>(*d)
                         ? planejar_existente(c, item, std::get<DecisaoExistente>(*d))
                         : planejar_novo(c, item, std::get<DecisaoNovo>(*d));
        if (!linha) return std::unexpected(linha.error());
        plano.linhas.push_back(std::move(*linha));
    }
    // Reached with no lines when every item was ignored, or when the note has none. Nothing would
    // be posted, so it is refused.
    if (plano.linhas.empty()) return std::unexpected(recusa("Nenhum item foi ligado a um produto."));
    return plano;
}

}  // namespace

// Builds the screen's data without writing. One item whose total cannot be computed fails the
// whole preview.
Resultado<PreviaNota> previa_da_nota(const dados::Conexao& c, std::string_view xml) {
    auto nota = ler(xml);
    if (!nota) return std::unexpected(nota.error());
    auto aviso = conferir(c, *nota);
    if (!aviso) return std::unexpected(aviso.error());

    PreviaNota previa{nota->chave,         nota->numero,      nota->serie, nota->emissao, nota->emitente_nome,
                      nota->emitente_cnpj, nota->valor_total, {},          std::nullopt,  std::move(*aviso)};
    for (const ItemNfe& item : nota->itens) {
        auto total = dominio::total_item_nota(integracoes::item_da_nota(item));
        if (!total) return std::unexpected(recusa(dominio::mensagem(total.error())));
        // The factor comes from the item's two quantities. It is shown to the user and also handed
        // to the suggestion search, beside the supplier's CNPJ, the supplier's item code and both
        // barcodes.
        const auto fator = dominio::fator_conversao(item.quantidade_tributavel, item.quantidade);
        auto sugestao = dados::notas_compra::sugerir_variacao(
            c, nota->emitente_cnpj, {item.codigo, item.ean_tributavel, item.ean, fator});
        if (!sugestao) return std::unexpected(sugestao.error());
        previa.itens.push_back(
            {item.numero, item.codigo, dominio::codigo_de_barras_do_item(item.ean_tributavel, item.ean),
             item.descricao, item.ncm, item.unidade, item.quantidade, *total, fator, std::move(*sugestao)});
    }
    auto ja = dados::notas_compra::buscar_nota_lancada(c, nota->chave);
    if (!ja) return std::unexpected(ja.error());
    // Filled in rather than refused, so the user can still look at a note that was posted before.
    previa.ja_lancada = std::move(*ja);
    return previa;
}

Resultado<Confirmacao> confirmar_nota(dados::Pool& pool, std::string_view xml,
                                      const std::vector<Decisao>& decisoes, bool atualizar_custo,
                                      const CopiaSessao& ator) {
    // Planning finishes before the transaction starts, so a refused decision never opens one.
    const Plano plano = TRY(dados::com_conexao(pool, planejar, xml, decisoes, ator));
    const NfeLida& nota = plano.nota;
    // The XML is kept in the record beside the fields read from it.
    const dados::notas_compra::NotaParaLancar registro{
        nota.chave,         static_cast<std::int64_t>(nota.numero),
        nota.serie,         nota.emissao,
        nota.emitente_cnpj, nota.emitente_nome,
        nota.valor_total,   xml};
    const auto gravada = TRY(dados::com_transacao(pool, [&](const dados::Conexao& c) {
        return dados::notas_compra::lancar_nota_compra(c, registro, plano.linhas, atualizar_custo,
                                                       ator.login);
    }));

    // The counts come from different places: posted lines and ignored items from the plan, created
    // products from the write. A note of five items with one ignored and two new products reports
    // 4 posted, 2 created and 1 ignored.
    const auto criados = static_cast<std::int64_t>(gravada.produtos_criados.size());
    return Confirmacao{{gravada.nota_id, static_cast<std::int64_t>(plano.linhas.size()), criados,
                        plano.ignorados, gravada.variacoes},
                       gravada.produtos_criados,
                       nota.numero,
                       nota.chave,
                       nota.emitente_cnpj};
}

}  // namespace balcora::app::notas_compra
