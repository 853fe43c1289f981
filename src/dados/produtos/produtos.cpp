/*
 * Saves a product with its variations and reads it back whole. On the way in, salvar_produto
 * checks the category, writes the product row and then each variation, which may take a code from
 * the counter and record opening stock as a movement. On the way out, ler_produto joins one query
 * for the product with another for its variations. Failures leave through TRY at the step that met
 * them, so undoing the earlier writes falls to the transaction around them.
 */
#include "dados/produtos/produtos.hpp"
#include "dados/acesso.hpp"

#include <fmt/format.h>

#include <array>

#include "dados/estoque/estoque.hpp"
#include "dominio/texto.hpp"

namespace balcora::dados {

namespace {

// Limits how many taken codes gerar_codigo_interno steps over in one call before it gives up with
// an error.
constexpr int maximo_tentativas_codigo = 50;
constexpr std::int64_t maior_numero_interno = 99'999'999'999;

// Builds "2", the number padded to 11 digits and the check digit, 13 characters in all. This holds
// only up to maior_numero_interno, since padding never shortens a longer number.
std::string codigo_interno(std::int64_t numero) {
    auto doze = fmt::format("2{:011}", numero);
    std::array<std::uint8_t, 12> digitos{};
    for (std::size_t i = 0; i < digitos.size(); ++i) digitos[i] = static_cast<std::uint8_t>(doze[i] - '0');
    auto verificador = (10 - dominio::soma_digito_gtin(digitos) % 10) % 10;
    return doze + static_cast<char>('0' + verificador);
}

// Keeps a missing warranty apart from one of 0 months while widening the value for the 64-bit
// column.
std::optional<std::int64_t> opcional(const std::optional<std::uint16_t>& v) {
    if (!v) return std::nullopt;
    return *v;
}

// Returns the id the variations will refer to: that of the row just inserted, or the given one
// once the UPDATE has matched it.
Resultado<std::int64_t> gravar_linha_produto(const Conexao& c, std::optional<std::int64_t> id,
                                             const dominio::DadosProduto& p) {
    // Both stay empty without wholesale terms, so the two columns are written as a pair and an
    // update can clear earlier terms.
    std::optional<std::int64_t> preco_atacado, atacado_minimo;
    if (p.atacado) {
        preco_atacado = p.atacado->preco;
        atacado_minimo = p.atacado->minimo;
    }
    if (!id) {
        TRY(c.executar(
            "INSERT INTO produtos (descricao, categoria_id, preco, custo, garantia_meses, ativo, preco_atacado, "
            "atacado_minimo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            p.descricao, p.categoria_id, p.preco, p.custo, opcional(p.garantia_meses), p.ativo, preco_atacado,
            atacado_minimo));
        return c.ultimo_id();
    }
    TRY(c.executar(
        "UPDATE produtos SET descricao = ?2, categoria_id = ?3, preco = ?4, custo = ?5, garantia_meses = ?6, "
        "ativo = ?7, preco_atacado = ?8, atacado_minimo = ?9, "
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1",
        *id, p.descricao, p.categoria_id, p.preco, p.custo, opcional(p.garantia_meses), p.ativo, preco_atacado,
        atacado_minimo));
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Produto não encontrado."));
    return *id;
}

Resultado<void> gravar_variacao(const Conexao& c, std::int64_t produto_id, const dominio::DadosVariacao& v,
                                std::string_view usuario) {
    // An existing variation ends in this branch: a code or opening stock sent along with its id is
    // ignored, and no movement is recorded.
    if (v.id) {
        // Size, colour and code never change: only these two columns are named,
        // or the identity trigger refuses the update.
        TRY(c.executar("UPDATE variacoes SET estoque_minimo = ?1, ativa = ?2 WHERE id = ?3 AND produto_id = ?4",
                       v.estoque_minimo, v.ativa, *v.id, produto_id));
        if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Uma das variações não pertence a este produto."));
        return {};
    }
    std::string codigo;
    if (v.codigo) {
        // Checked before the INSERT so that a taken code is answered with a message naming it.
        if (TRY(codigo_em_uso(c, *v.codigo)))
            return std::unexpected(ErroDados::regra(fmt::format("O código {} já está em outro produto.", *v.codigo)));
        codigo = *v.codigo;
    } else {
        codigo = TRY(gerar_codigo_interno(c));
    }
    TRY(c.executar(
        "INSERT INTO variacoes (produto_id, tamanho, cor, codigo, estoque_minimo, ativa) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        produto_id, v.tamanho, v.cor, codigo, v.estoque_minimo, v.ativa));
    // An opening stock of 0 or less records no movement; the variation itself is already stored.
    if (v.estoque_inicial < 1) return {};
    // The last insert is still the variation here, because the argument is evaluated before the
    // call can insert its movement.
    return registrar_movimento_estoque(c, c.ultimo_id(), dominio::TipoMovimento::inicial, v.estoque_inicial,
                                       "Estoque inicial no cadastro", usuario);
}

// The product row as stored: id, descricao, categoria_id, preco, custo,
// garantia_meses, ativo, preco_atacado, atacado_minimo.
using LinhaProduto = std::tuple<std::int64_t, std::string, std::int64_t, std::int64_t, std::int64_t,
                                std::optional<std::int64_t>, bool, std::optional<std::int64_t>,
                                std::optional<std::int64_t>>;

}  // namespace

// The columns follow the order of LinhaProduto and of the names unpacked in ler_produto. Change
// all three together: swapping preco and custo, both 64-bit integers, would still compile.
const std::string_view SQL_PRODUTO =
    "SELECT id, descricao, categoria_id, preco, custo, garantia_meses, ativo, preco_atacado, atacado_minimo "
    "FROM produtos WHERE id = ?1";

// The inner join leaves out a variation that has no row in estoque_saldos, while one without a row
// in estoque_fora stays, with 0 as fora.
const std::string_view SQL_VARIACOES_DO_PRODUTO =
    "SELECT v.id, v.tamanho, v.cor, v.codigo, v.estoque_minimo, s.saldo, v.ativa, "
    "COALESCE((SELECT quantidade FROM estoque_fora f WHERE f.variacao_id = v.id), 0) AS fora "
    "FROM variacoes v JOIN estoque_saldos s ON s.variacao_id = v.id "
    "WHERE v.produto_id = ?1 ORDER BY v.id";

// An unknown id gives a successful result holding an empty optional; an error means that a query
// failed.
Resultado<std::optional<ProdutoCompleto>> ler_produto(const Conexao& conexao, std::int64_t id) {
    auto linha = TRY(um<LinhaProduto>(conexao, SQL_PRODUTO, id));
    if (!linha) return std::optional<ProdutoCompleto>{};
    auto& [pid, descricao, categoria_id, preco, custo, garantia, ativo, preco_atacado, atacado_minimo] = *linha;
    ProdutoCompleto p{.id = pid,
                      .descricao = std::move(descricao),
                      .categoria_id = categoria_id,
                      .preco = preco,
                      .custo = custo,
                      .garantia_meses = garantia,
                      .ativo = ativo,
                      .variacoes = TRY(todas<VariacaoComSaldo>(conexao, SQL_VARIACOES_DO_PRODUTO, id))};
    // Wholesale terms exist only when both columns are filled; a row with just one of them reads
    // as having none.
    if (preco_atacado && atacado_minimo) p.atacado = dominio::Atacado{*preco_atacado, *atacado_minimo};
    return std::optional<ProdutoCompleto>(std::move(p));
}

Resultado<bool> codigo_em_uso(const Conexao& transacao, std::string_view codigo) {
    auto n = TRY(um<std::int64_t>(transacao, "SELECT COUNT(*) FROM variacoes WHERE codigo = ?1", codigo));
    return n.value_or(0) > 0;
}

// Must run in a write transaction: the UPDATE and the read after it have to see the same counter,
// or two callers could draw the same number.
Resultado<std::string> gerar_codigo_interno(const Conexao& transacao) {
    for (int tentativa = 0; tentativa < maximo_tentativas_codigo; ++tentativa) {
        TRY(transacao.executar("UPDATE codigo_interno_seq SET ultimo = ultimo + 1 WHERE id = 1"));
        auto n = TRY(um<std::int64_t>(transacao, "SELECT ultimo FROM codigo_interno_seq WHERE id = 1"));
        // With row 1 absent the UPDATE above still succeeds, changing nothing, so this read is
        // where the gap shows.
        if (!n) return std::unexpected(ErroDados::consulta("codigo_interno_seq sem a linha 1"));
        if (*n < 1 || *n > maior_numero_interno)
            return std::unexpected(ErroDados::regra("Acabaram os códigos internos. Fale com o suporte."));
        auto candidato = codigo_interno(*n);
        // A typed code may already equal the candidate; the loop then moves on to the next number,
        // and the skipped one is not tried again unless a rollback restores the counter.
        if (!TRY(codigo_em_uso(transacao, candidato))) return candidato;
    }
    return std::unexpected(ErroDados::regra("Não foi possível gerar o código interno. Fale com o suporte."));
}

Resultado<std::int64_t> salvar_produto(const Conexao& transacao, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario) {
    // Runs before any write and applies to updates too: a product whose category has become
    // inactive cannot be saved until another is chosen.
    if (!TRY(um<std::int64_t>(transacao, "SELECT id FROM categorias WHERE id = ?1 AND ativa = 1", produto.categoria_id)))
        return std::unexpected(ErroDados::regra("Categoria não encontrada. Escolha outra."));
    const auto produto_id = TRY(gravar_linha_produto(transacao, id, produto));
    for (const auto& v : produto.variacoes) {
        // A creation names no existing variation.
        if (!id && v.id) return std::unexpected(ErroDados::regra("Uma das variações não pertence a este produto."));
        // Variations already stored but absent from the list are left untouched, not removed.
        TRY(gravar_variacao(transacao, produto_id, v, usuario));
    }
    return produto_id;
}

Resultado<std::int64_t> gravar_produto(Pool& pool, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario) {
    // Returning the result of salvar_produto unchanged lets com_transacao see a failure;
    // swallowing it here would hide a half-written product.
    return com_transacao(pool, [&](const Conexao& c) { return salvar_produto(c, id, produto, usuario); });
}

}  // namespace balcora::dados
