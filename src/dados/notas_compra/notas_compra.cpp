/*
 * Brings purchase invoices into stock and suggests which variation each invoice item stands for.
 * Launching a note inserts its row first, then takes each line through the same steps: find or
 * create the variation, book the stock entry, remember the supplier's code, and touch cost and
 * NCM. The remembered codes feed the suggestions for later notes from that supplier. Launching
 * returns at the first error with earlier writes still pending, so it depends on the caller's
 * transaction.
 */
#include "dados/notas_compra/notas_compra.hpp"

#include <algorithm>

#include "dados/acesso.hpp"
#include "dados/relogio_banco.hpp"
#include "dados/estoque/estoque.hpp"
#include "dados/produtos/produtos.hpp"
#include "dominio/texto.hpp"

namespace balcora::dados::notas_compra {

namespace {

// The first six columns of a `Sugestao`; each query appends the factor and the origin, in the
// order of the struct's fields.
constexpr std::string_view SUGESTAO_COLUNAS = "SELECT v.id, p.id, p.descricao, v.tamanho, v.cor, v.codigo, ";

// The factor takes no part in the search: it is bound as ?2 and comes back as a column of the
// suggestion.
Resultado<std::optional<Sugestao>> por_codigo_de_barras(const Conexao& c, const std::string& codigo,
                                                        std::int64_t fator) {
    return um<Sugestao>(c,
                        std::string(SUGESTAO_COLUNAS) +
                            "?2, 'codigo_barras' FROM variacoes v JOIN produtos p ON p.id = v.produto_id "
                            "WHERE v.codigo = ?1 AND v.ativa = 1 AND p.ativo = 1",
                        codigo, fator);
}

std::string motivo_da_entrada(std::int64_t numero, std::string_view fornecedor) {
    return dominio::primeiros_caracteres("NF-e " + std::to_string(numero) + " — " + std::string(fornecedor),
                                         200);
}

// Exactly eight ASCII digits: "61091000" passes, while "6109.10.00" fails on its length of ten.
bool ncm_valido(std::string_view ncm) {
    return ncm.size() == 8 && std::ranges::all_of(ncm, dominio::eh_digito_ascii);
}

// An existing id is returned unchecked, and the caller then verifies that it is active. For a new
// product, its id goes into `criados` and its first variation, the one with the lowest id,
// receives the stock.
Resultado<std::int64_t> variacao_da_linha(const Conexao& t, const LinhaParaLancar& linha,
                                          std::string_view login, std::vector<std::int64_t>& criados) {
    if (const auto* id = std::get_if<std::int64_t>(&linha.destino)) return *id;
    auto produto = salvar_produto(t, std::nullopt, std::get<dominio::DadosProduto>(linha.destino), login);
    if (!produto) return std::unexpected(produto.error());
    criados.push_back(*produto);
    const auto v = TRY(
        um<std::int64_t>(t, "SELECT id FROM variacoes WHERE produto_id = ?1 ORDER BY id LIMIT 1", *produto));
    if (!v) return std::unexpected(ErroDados::regra("Produto novo sem variação."));
    return *v;
}

}  // namespace

Resultado<std::optional<NotaJaLancada>> buscar_nota_lancada(const Conexao& c, std::string_view chave) {
    // Shown as a date: the shop's, not the UTC one the column keeps.
    static const std::string sql =
        "SELECT " + sql_carimbo_local("quando") + ", usuario FROM notas_compra WHERE chave = ?1";
    return um<NotaJaLancada>(c, sql, chave);
}

Resultado<DocumentosDaLoja> ler_documentos_da_loja(const Conexao& c) {
    using Linha = std::tuple<std::optional<std::string>, std::optional<std::string>>;
    // A SELECT without FROM gives one row even when both tables are empty, with NULL for what is
    // missing. json_valid is tested first because json_type raises an error on malformed JSON,
    // which would fail the whole query.
    const auto linha = TRY(
        um<Linha>(c,
                  "SELECT (SELECT cnpj FROM loja WHERE id = 1), "
                  "       (SELECT CASE WHEN json_valid(emitente) AND json_type(emitente, '$.cnpj') = 'text' "
                  "                    THEN json_extract(emitente, '$.cnpj') END "
                  "        FROM config_fiscal WHERE id = 1)"));
    if (!linha) return DocumentosDaLoja{};
    return DocumentosDaLoja{std::get<0>(*linha), std::get<1>(*linha)};
}

// Goes from the most specific evidence to the least. A link to an inactive variation or product
// counts as no link, so the barcodes are still tried.
Resultado<std::optional<Sugestao>> sugerir_variacao(const Conexao& c, std::string_view fornecedor_cnpj,
                                                    const ItemParaSugerir& item) {
    auto ligado = um<Sugestao>(
        c,
        std::string(SUGESTAO_COLUNAS) +
            "f.fator, 'fornecedor' FROM fornecedor_codigos f "
            "JOIN variacoes v ON v.id = f.variacao_id JOIN produtos p ON p.id = v.produto_id "
            "WHERE f.fornecedor_cnpj = ?1 AND f.codigo_fornecedor = ?2 AND v.ativa = 1 AND p.ativo = 1",
        fornecedor_cnpj, item.codigo);
    // Stops on a failed query as well as on a match; only a successful but empty answer moves on
    // to the barcodes.
    if (!ligado || *ligado) return ligado;
    if (item.ean_tributavel) {
        // A note factor of 12 is suggested as 12; a note without one gives 1.
        auto r = por_codigo_de_barras(c, *item.ean_tributavel, item.fator_nota.value_or(1));
        if (!r || *r) return r;
    }
    if (item.ean) return por_codigo_de_barras(c, *item.ean, 1);
    return std::optional<Sugestao>{};
}

Resultado<std::optional<std::int64_t>> variacao_ativa_por_codigo(const Conexao& c, std::string_view codigo) {
    return um<std::int64_t>(c,
                            "SELECT v.id FROM variacoes v JOIN produtos p ON p.id = v.produto_id "
                            "WHERE v.codigo = ?1 AND v.ativa = 1 AND p.ativo = 1",
                            dominio::aparar(codigo));
}

Resultado<NotaGravada> lancar_nota_compra(const Conexao& t, const NotaParaLancar& nota,
                                          std::span<const LinhaParaLancar> linhas, bool atualizar_custo,
                                          std::string_view login) {
    if (linhas.empty())
        return std::unexpected(ErroDados::regra("Nenhum item da nota foi ligado a um produto."));
    // Gives the plain refusal before anything is written.
    auto ja = buscar_nota_lancada(t, nota.chave);
    if (!ja) return std::unexpected(ja.error());
    if (*ja) return std::unexpected(ErroDados::regra(std::string(FRASE_JA_LANCADA)));

    NotaGravada gravada;
    if (auto r = t.executar("INSERT INTO notas_compra (chave, numero, serie, emissao, fornecedor_cnpj, "
                            "fornecedor_nome, valor_total, "
                            "xml, usuario) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                            nota.chave, nota.numero, nota.serie, nota.emissao, nota.fornecedor_cnpj,
                            nota.fornecedor_nome, nota.valor_total, nota.xml, login);
        !r) {
        // The constraint on the table has the last word on duplicates. SQLite names it in its
        // message ("UNIQUE constraint failed"), which is turned into the same sentence as the
        // check above; other failures pass through unchanged.
        if (r.error().causa.find("UNIQUE") != std::string::npos)
            return std::unexpected(ErroDados::regra(std::string(FRASE_JA_LANCADA)));
        return std::unexpected(r.error());
    }
    // Read before the lines are handled, as their inserts would replace the last inserted id.
    gravada.nota_id = t.ultimo_id();
    const std::string motivo = motivo_da_entrada(nota.numero, nota.fornecedor_nome);

    for (const LinhaParaLancar& linha : linhas) {
        auto variacao = variacao_da_linha(t, linha, login, gravada.produtos_criados);
        if (!variacao) return std::unexpected(variacao.error());
        // Confirms that the variation and its product are active, for chosen and newly created
        // ones alike, and obtains the product id that the cost and NCM updates need.
        const auto produto =
            TRY(um<std::int64_t>(t,
                                 "SELECT p.id FROM variacoes v JOIN produtos p ON p.id = v.produto_id "
                                 "WHERE v.id = ?1 AND v.ativa = 1 AND p.ativo = 1",
                                 *variacao));
        if (!produto)
            return std::unexpected(
                ErroDados::regra("Um dos produtos escolhidos não existe mais ou está inativo."));

        // `unidades` is booked as it stands: the factor is not applied here, only remembered
        // below, so the caller must already have converted the quantity. With 2 boxes of 12, it
        // passes 24.
        if (auto r = registrar_movimento_estoque(t, *variacao, dominio::TipoMovimento::entrada,
                                                 linha.unidades, motivo, login);
            !r)
            return std::unexpected(r.error());
        // One link per supplier and code: a later note, or a later line of this one, replaces the
        // variation and factor remembered before.
        if (auto r = t.executar(
                "INSERT INTO fornecedor_codigos (fornecedor_cnpj, codigo_fornecedor, variacao_id, fator) "
                "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (fornecedor_cnpj, codigo_fornecedor) DO UPDATE SET "
                "variacao_id = excluded.variacao_id, fator = excluded.fator, "
                "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
                nota.fornecedor_cnpj, dominio::primeiros_caracteres(linha.codigo_fornecedor, 60), *variacao,
                linha.fator);
            !r)
            return std::unexpected(r.error());
        // The cost belongs to the product, not the variation, so when two lines share a product
        // the later line's cost stays.
        if (atualizar_custo) {
            if (auto r = t.executar(
                    "UPDATE produtos SET custo = ?2, atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
                    "WHERE id = ?1",
                    *produto, linha.custo_unitario);
                !r)
                return std::unexpected(r.error());
        }
        // An NCM in another form is skipped without refusing the line, and one already on the
        // product is never overwritten.
        if (ncm_valido(linha.ncm)) {
            if (auto r = t.executar("UPDATE produtos SET ncm = ?2 WHERE id = ?1 AND ncm IS NULL", *produto,
                                    linha.ncm);
                !r)
                return std::unexpected(r.error());
        }
        gravada.variacoes.push_back(*variacao);
    }
    return gravada;
}

}  // namespace balcora::dados::notas_compra
