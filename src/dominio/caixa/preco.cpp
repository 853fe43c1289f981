/*
 * Prices the lines of a sale in two passes. The first goes product by product: it adds up the
 * pieces of all its variations, finds the cheapest rule for that quantity and decides whether a
 * quote beats it. The second goes line by line in request order and builds the sale items from
 * those decisions. The passes are linked by the price kept for each product and by the set of
 * quoted variations that must ignore their quote. Any overflow, or a line left without a price,
 * fails the whole call.
 */
#include "dominio/caixa/preco.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

constexpr Taxa teto_percentual_promocao = 9000;

using Calculo = std::expected<std::int64_t, ErroVenda>;

std::unexpected<ErroVenda> grande_demais() { return std::unexpected(ErroVenda::de(ErroDinheiro::grande_demais)); }

// Products are formed in 128 bits and narrowed only here, so an overflow becomes an error instead
// of wrapping.
Calculo caber(__int128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min()) {
        return grande_demais();
    }
    return static_cast<std::int64_t>(v);
}

Calculo vezes(std::int64_t a, std::int64_t b) { return caber(static_cast<__int128>(a) * b); }

// The promotion's name, " · " and its rule; a longer one is cut to the
// 40 characters the sale stores, so a long name never fails a sale.
std::string rotulo_promocao(const PromocaoDoItem& p) {
    // Cut while decoded to whole characters, so the shortened label never ends in the middle of a
    // UTF-8 sequence.
    std::u32string letras = caracteres(p.nome + " · " + texto_promocao(p.regra));
    if (letras.size() > maximo_rotulo_promocao) letras.resize(maximo_rotulo_promocao);
    return utf8(letras);
}

struct Preco {
    Dinheiro unitario = 0;
    std::optional<std::string> rotulo{};
};

struct Candidato {
    __int128 total;  // what the product's pieces cost at this candidate
    Dinheiro unitario;
    Dinheiro gratis;  // take-and-pay discount
    std::optional<std::string> rotulo;
};

// The best of list price, promotions (in order) and wholesale: a later
// candidate replaces the best only when strictly cheaper.
std::expected<Candidato, ErroVenda> melhor_preco(Dinheiro p, std::int64_t q, const RegrasDoProduto& regras) {
    auto lista = vezes(p, q);
    if (!lista) return std::unexpected(lista.error());
    Candidato melhor{*lista, p, 0, std::nullopt};
    for (const PromocaoDoItem& promo : regras.promocoes) {
        if (const auto* lp = std::get_if<PromocaoLevePague>(&promo.regra)) {
            // A rule that charges for as many pieces as it hands over gives nothing away.
            if (lp->pague >= lp->leve) continue;
            // Only complete groups count: 7 pieces under take 3, pay 2 make 2 groups, so 2 pieces
            // are free and at 1000 each the total is 5000.
            const __int128 gratis = static_cast<__int128>(lp->leve - lp->pague) * (q / lp->leve);
            if (gratis < 1) continue;
            auto desconto = caber(gratis * p);
            if (!desconto) return std::unexpected(desconto.error());
            const __int128 total = static_cast<__int128>(*lista) - *desconto;
            // The unit price stays at list; the saving travels apart in gratis.
            if (p > 0 && total < melhor.total) melhor = {total, p, *desconto, rotulo_promocao(promo)};
        } else {
            const Taxa taxa = std::min(std::get<PromocaoPercentual>(promo.regra).percentual, teto_percentual_promocao);
            // Rounds the discount half up: 999 at a rate of 1250 takes off 125 and leaves 874.
            const __int128 por_peca = (static_cast<__int128>(p) * taxa + 5000) / 10000;
            auto unitario = caber(static_cast<__int128>(p) - por_peca);
            if (!unitario) return std::unexpected(unitario.error());
            auto total = vezes(*unitario, q);
            if (!total) return std::unexpected(total.error());
            // A price of 1 at the top rate rounds down to 0; such a candidate is passed over, so a
            // promotion never makes a product free.
            if (*unitario > 0 && *total < melhor.total) melhor = {*total, *unitario, 0, rotulo_promocao(promo)};
        }
    }
    // The minimum is met by the product's pieces together: 4 of one size and 6 of another reach a
    // minimum of 10.
    if (const auto& a = regras.atacado; a && a->preco < p && q >= a->minimo) {
        auto total = vezes(a->preco, q);
        if (!total) return std::unexpected(total.error());
        if (a->preco > 0 && *total < melhor.total) {
            melhor = {*total, a->preco, 0, fmt::format("Atacado a partir de {} peças", a->minimo)};
        }
    }
    return melhor;
}

std::optional<std::string> rotulo_orcamento(std::optional<std::int64_t> orcamento_id) {
    if (!orcamento_id) return std::nullopt;
    return fmt::format("Orçamento nº {}", *orcamento_id);
}

}  // namespace

std::expected<ItensPrecificados, ErroVenda> precificar_itens(
    std::span<const LinhaPedida> linhas, const std::unordered_map<std::int64_t, RegrasDoProduto>& regras,
    const std::unordered_map<std::int64_t, Dinheiro>& orcamento, std::optional<std::int64_t> orcamento_id) {
    std::vector<std::int64_t> produtos;
    produtos.reserve(linhas.size());
    for (const LinhaPedida& l : linhas) produtos.push_back(l.linha.produto_id);
    std::ranges::sort(produtos);
    // Each product must be handled once, or its take-and-pay discount would be added again for
    // every variation.
    produtos.erase(std::unique(produtos.begin(), produtos.end()), produtos.end());

    ItensPrecificados saida;
    std::unordered_map<std::int64_t, Preco> precos;
    std::unordered_set<std::int64_t> mantidas;  // quoted variations the promotions won: they keep the product's price
    const RegrasDoProduto sem_regras;
    for (std::int64_t produto : produtos) {
        Dinheiro p = 0;
        std::int64_t q = 0;
        for (const LinhaPedida& l : linhas) {
            if (l.linha.produto_id != produto) continue;
            p = l.linha.preco;
            auto soma = somar(q, l.quantidade);
            if (!soma) return grande_demais();
            q = *soma;
        }
        auto it = regras.find(produto);
        auto melhor = melhor_preco(p, q, it == regras.end() ? sem_regras : it->second);
        if (!melhor) return std::unexpected(melhor.error());
        auto bruto = vezes(q, melhor->unitario);
        if (!bruto) return std::unexpected(bruto.error());
        // The quote has to be compared with what is really paid, so the free pieces come off
        // first.
        const __int128 liquido = static_cast<__int128>(*bruto) - melhor->gratis;

        bool cotado = false;
        __int128 pelo_orcamento = 0;
        for (const LinhaPedida& l : linhas) {
            if (l.linha.produto_id != produto) continue;
            Dinheiro unitario = melhor->unitario;
            if (auto o = orcamento.find(l.linha.variacao_id); o != orcamento.end()) {
                cotado = true;
                // A quote can only lower a line; lines without one count at the product's best
                // price.
                unitario = std::min(unitario, o->second);
            }
            pelo_orcamento += static_cast<__int128>(unitario) * l.quantidade;
        }
        if (!caber(pelo_orcamento)) return grande_demais();
        // Stored before the quote may skip the rest, because the second pass looks up every
        // product with at().
        precos[produto] = Preco{melhor->unitario, melhor->rotulo};
        // Take 3 pieces at 1000 under take 3, pay 2, which cost 2000. Quoted at 600 they cost 1800
        // and the quote wins; quoted at 900 they cost 2700, so the promotion stays.
        if (cotado && pelo_orcamento < liquido) continue;  // the quote prices it: no free pieces
        auto total = somar(saida.leve_pague, melhor->gratis);
        if (!total) return grande_demais();
        saida.leve_pague = *total;
        for (const LinhaPedida& l : linhas) {
            if (l.linha.produto_id == produto && orcamento.contains(l.linha.variacao_id)) {
                // Without this mark the line would get the quoted unit price and the free pieces
                // as well.
                mantidas.insert(l.linha.variacao_id);
            }
        }
    }

    for (const LinhaPedida& l : linhas) {
        const LinhaDaVariacao& v = l.linha;
        Preco preco = precos.at(v.produto_id);
        if (auto o = orcamento.find(v.variacao_id);
            o != orcamento.end() && !mantidas.contains(v.variacao_id) && o->second < preco.unitario) {
            preco = Preco{o->second, rotulo_orcamento(orcamento_id)};
        }
        saida.custos.push_back(v.custo);
        // Reached when the list price or the quoted price is below 1.
        if (preco.unitario < 1) return std::unexpected(ErroVenda::sem_preco(v.descricao));
        auto total = vezes(preco.unitario, l.quantidade);
        if (!total) return std::unexpected(total.error());
        // A take-and-pay win leaves the unit price at list, so its line gets no full price or
        // label and the saving shows only in leve_pague.
        const bool abaixo = preco.unitario < v.preco;
        saida.itens.push_back(ItemDaVenda{
            .variacao_id = v.variacao_id,
            .descricao = v.descricao,
            .variacao = rotulo_variacao(v.tamanho, v.cor),
            .codigo = v.codigo,
            .quantidade = l.quantidade,
            .preco_unitario = preco.unitario,
            .total = *total,
            .garantia_meses = v.garantia_meses && *v.garantia_meses > 0 ? v.garantia_meses : std::nullopt,
            .preco_cheio = abaixo ? std::optional(v.preco) : std::nullopt,
            .promocao = abaixo ? preco.rotulo : std::nullopt,
        });
    }
    return saida;
}

}  // namespace balcora::dominio
