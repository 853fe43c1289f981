#include "dados/caixa/itens.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "dados/caixa/linha.hpp"
#include "dados/caixa/turnos.hpp"
#include "dominio/venda.hpp"

namespace balcora::dados::caixa {

namespace {

// The balance comes from the stored row the stock triggers keep, never from a
// sum over the journal: the lookup runs on every scan.
#define COLUNAS_ITEM                                                                     \
    "SELECT v.id AS variacao_id, p.id AS produto_id, p.descricao, v.tamanho, v.cor, "    \
    "v.codigo, p.preco, s.saldo, p.ativo AS produto_ativo, v.ativa AS variacao_ativa, " \
    "p.garantia_meses, p.custo "
#define ORIGEM_ITEM                                                                      \
    "FROM variacoes v "                                                                  \
    "JOIN produtos p ON p.id = v.produto_id "                                            \
    "JOIN estoque_saldos s ON s.variacao_id = v.id "
#define CONSULTA_ITEM COLUNAS_ITEM ORIGEM_ITEM

constexpr std::string_view POR_VARIACAO = CONSULTA_ITEM "WHERE v.id = ?1";
constexpr std::string_view POR_PRODUTO = CONSULTA_ITEM "WHERE p.id = ?1 AND p.ativo = 1 AND v.ativa = 1 ORDER BY v.id";
constexpr std::string_view POR_CODIGO = CONSULTA_ITEM "WHERE v.codigo = ?1";
// The scan's row: the item, then today's date and the wholesale columns, each
// as its own read below gives it, and the NFC-e switch (one row by its key).
constexpr std::string_view LEITURA_POR_CODIGO =
    COLUNAS_ITEM ", date('now', 'localtime'), "
    "p.preco_atacado, p.atacado_minimo, "
    "COALESCE((SELECT nfce_ativa FROM config_fiscal WHERE id = 1), 0) " ORIGEM_ITEM "WHERE v.codigo = ?1";
// The pieces off the shelf of one variation. Bound to a known id, SQLite
// narrows the view's grouping to that variation; tied to a row of another
// query it groups through its sorter on every scan.
constexpr std::string_view FORA_DA_VARIACAO =
    "SELECT COALESCE((SELECT quantidade FROM estoque_fora WHERE variacao_id = ?1), 0)";
constexpr int COLUNAS_DA_LINHA = 12;

#undef CONSULTA_ITEM
#undef ORIGEM_ITEM
#undef COLUNAS_ITEM

// The product's wholesale price, only when both its price and its minimum are set.
std::optional<dominio::Atacado> atacado_de(const std::optional<std::int64_t>& preco,
                                           const std::optional<std::int64_t>& minimo) {
    if (!preco || !minimo) return std::nullopt;
    return dominio::Atacado{*preco, *minimo};
}

}  // namespace

Resultado<std::optional<LinhaDaVariacao>> variacao_por_id(const Conexao& c, std::int64_t variacao_id) {
    return um<LinhaDaVariacao>(c, POR_VARIACAO, variacao_id);
}

Resultado<std::optional<LinhaDaVariacao>> variacao_por_codigo(const Conexao& c, std::string_view codigo) {
    return um<LinhaDaVariacao>(c, POR_CODIGO, codigo);
}

Resultado<std::optional<LeituraDoCaixa>> leitura_por_codigo(const Conexao& c, std::string_view codigo) {
    auto st = TRY(c.preparar(LEITURA_POR_CODIGO));
    st.com(codigo);
    if (!TRY(st.passo())) return std::optional<LeituraDoCaixa>{};
    LeituraDoCaixa l{.linha = TRY(linha::ler<LinhaDaVariacao>(st))};
    l.atacado = atacado_de(TRY(linha::coluna<std::optional<std::int64_t>>(st, COLUNAS_DA_LINHA + 1)),
                           TRY(linha::coluna<std::optional<std::int64_t>>(st, COLUNAS_DA_LINHA + 2)));
    const auto hoje = TRY(data_de_hoje(TRY(linha::coluna<std::optional<std::string>>(st, COLUNAS_DA_LINHA))));
    l.nfce_ativa = TRY(linha::coluna<bool>(st, COLUNAS_DA_LINHA + 3));
    // The item's statement stays on its row while the other two reads run:
    // SQLite keeps a connection's read transaction open while any of its
    // statements is active, so the three see one state of the store without
    // a BEGIN and COMMIT of their own.
    l.fora = TRY(um_inteiro(c, FORA_DA_VARIACAO, l.linha.variacao_id));
    l.promocoes = TRY(promocoes_vigentes(c, l.linha.produto_id, hoje));
    return std::optional<LeituraDoCaixa>(std::move(l));
}

Resultado<std::vector<LinhaDaVariacao>> variacoes_do_produto(const Conexao& c, std::int64_t produto_id) {
    return todas<LinhaDaVariacao>(c, POR_PRODUTO, produto_id);
}

ItemDoCaixa montar_item_da_variacao(const LinhaDaVariacao& linha) {
    return ItemDoCaixa{.variacao_id = linha.variacao_id,
                       .produto_id = linha.produto_id,
                       .descricao = linha.descricao,
                       .variacao = dominio::rotulo_variacao(linha.tamanho, linha.cor),
                       .codigo = linha.codigo,
                       .preco = linha.preco,
                       .saldo = linha.saldo};
}

Resultado<void> dados_extras_do_item(ItemDoCaixa& item, const Conexao& c, const dominio::Data& hoje) {
    auto fora = um_inteiro(c, FORA_DA_VARIACAO, item.variacao_id);
    if (!fora) return std::unexpected(fora.error());
    item.fora = *fora;
    auto promocoes = promocoes_vigentes(c, item.produto_id, hoje);
    if (!promocoes) return std::unexpected(promocoes.error());
    item.promocoes = std::move(*promocoes);
    auto atacado = ler_preco_atacado(c, item.produto_id);
    if (!atacado) return std::unexpected(atacado.error());
    item.atacado = *atacado;
    return {};
}

// Read on every scan and every sale. Promotions are never deleted, so the
// ones that ended pile up over the years: the read goes through the index of
// the active ones by end date, starting at today. The few it finds are put in
// id order here; asking SQLite for that order would either walk every
// promotion ever made in key order or start its sorter for two or three rows.
Resultado<std::vector<PromocaoDoItem>> promocoes_vigentes(const Conexao& c, std::int64_t produto_id,
                                                         const dominio::Data& dia) {
    std::vector<std::pair<std::int64_t, PromocaoDoItem>> achadas;
    auto r = cada_linha(
        c,
        "SELECT id, nome, tipo, percentual, leve, pague FROM promocoes "
        "WHERE ativa = 1 AND inicio <= ?2 AND fim >= ?2 "
        "AND (produto_id = ?1 OR categoria_id = (SELECT categoria_id FROM produtos WHERE id = ?1))",
        [&](LeitorLinha& l) {
            const std::int64_t id = l.inteiro();
            std::string nome = l.texto();
            std::string tipo = l.texto();
            auto percentual = l.inteiro_opcional();
            auto leve = l.inteiro_opcional();
            auto pague = l.inteiro_opcional();
            if (auto ok = l.fim(); !ok) return ok;
            if (auto regra = dominio::regra_promocao(tipo, percentual, leve, pague)) {
                achadas.emplace_back(id, PromocaoDoItem{std::move(nome), *regra});
            }
            return Resultado<void>{};
        },
        produto_id, dominio::escrever_data(dia));
    if (!r) return std::unexpected(r.error());
    std::ranges::sort(achadas, {}, &std::pair<std::int64_t, PromocaoDoItem>::first);
    std::vector<PromocaoDoItem> lista;
    lista.reserve(achadas.size());
    for (auto& [id, promocao] : achadas) lista.push_back(std::move(promocao));
    return lista;
}

Resultado<std::optional<dominio::Atacado>> ler_preco_atacado(const Conexao& c, std::int64_t produto_id) {
    using Colunas = std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>>;
    auto linha = TRY(um<Colunas>(c, "SELECT preco_atacado, atacado_minimo FROM produtos WHERE id = ?1", produto_id));
    if (!linha) return std::nullopt;
    return atacado_de(std::get<0>(*linha), std::get<1>(*linha));
}

Resultado<dominio::ItensPrecificados> itens_para_venda(const Conexao& transacao,
                                                       std::optional<std::int64_t> orcamento_id,
                                                       std::span<const dominio::ItemPedido> itens,
                                                       const std::unordered_map<std::int64_t, dominio::Dinheiro>& orcamento,
                                                       const dominio::Data& hoje) {
    std::vector<dominio::LinhaPedida> linhas;
    linhas.reserve(itens.size());
    std::unordered_map<std::int64_t, dominio::RegrasDoProduto> regras;
    for (const dominio::ItemPedido& pedido : itens) {
        auto linha = variacao_por_id(transacao, pedido.variacao_id);
        if (!linha) return std::unexpected(linha.error());
        if (!*linha) return std::unexpected(ErroDados::regra(std::string(FRASE_PECA_NAO_ENCONTRADA)));
        if (!(*linha)->produto_ativo || !(*linha)->variacao_ativa) {
            return std::unexpected(
                ErroDados::regra((*linha)->descricao + " está desativado no cadastro e não pode ser vendido."));
        }
        linhas.push_back(dominio::LinhaPedida{std::move(**linha), pedido.quantidade});
    }
    for (const auto& l : linhas) {
        const std::int64_t produto = l.linha.produto_id;
        if (regras.contains(produto)) continue;
        auto promocoes = promocoes_vigentes(transacao, produto, hoje);
        if (!promocoes) return std::unexpected(promocoes.error());
        auto atacado = ler_preco_atacado(transacao, produto);
        if (!atacado) return std::unexpected(atacado.error());
        regras.emplace(produto, dominio::RegrasDoProduto{std::move(*promocoes), *atacado});
    }
    auto precificados = dominio::precificar_itens(linhas, regras, orcamento, orcamento_id);
    if (!precificados) return std::unexpected(de_regra(precificados.error()));
    return std::move(*precificados);
}

}  // namespace balcora::dados::caixa
