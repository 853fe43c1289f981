/*
 * Writes a product and its variations. salvar_produto checks the category, stores the product row,
 * then hands its id to each variation in turn; a new variation without a typed code draws one from
 * the counter in codigo_interno_seq. The first failure returns at once with the earlier rows
 * already written, so the transaction must be rolled back by whoever began it. New ids come from
 * the connection's last insert, which makes the order of the statements matter.
 */
#include "dados/produtos.hpp"
#include "dados/acesso.hpp"

#include <fmt/format.h>

#include <array>

#include "dominio/texto.hpp"

namespace balcora::dados {

namespace {

constexpr int maximo_tentativas_codigo = 50;
// The largest number that fits the 11 digits codigo_interno pads to; 100000000000 would make its
// string 13 characters long before the check digit.
constexpr std::int64_t maior_numero_interno = 99'999'999'999;

// Reads column 0 of the first row. No row, or a value there that is not an integer, becomes a
// query error carrying the SQL, so a caller cannot mistake absence for 0.
Resultado<std::int64_t> um_inteiro(const Conexao& c, std::string_view sql, const auto&... args) {
    auto st = c.preparar(sql);
    if (!st) return std::unexpected(st.error());
    st->com(args...);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r || st->tipo(0) != SQLITE_INTEGER) return std::unexpected(ErroDados::consulta(std::string(sql)));
    return st->inteiro(0);
}

// The caller has already kept numero between 1 and maior_numero_interno, so the string has exactly
// the 12 digits the array takes: 42 gives 200000000042.
std::string codigo_interno(std::int64_t numero) {
    auto doze = fmt::format("2{:011}", numero);
    std::array<std::uint8_t, 12> digitos{};
    for (std::size_t i = 0; i < digitos.size(); ++i) digitos[i] = static_cast<std::uint8_t>(doze[i] - '0');
    // The outer % 10 matters when the sum is a multiple of 10: a sum of 37 gives 3, while 40 gives
    // 10 and then 0, still one digit.
    auto verificador = (10 - dominio::soma_digito_gtin(digitos) % 10) % 10;
    return doze + static_cast<char>('0' + verificador);
}

std::optional<std::int64_t> opcional(const std::optional<std::uint16_t>& v) {
    if (!v) return std::nullopt;
    return *v;
}

Resultado<std::int64_t> gravar_linha_produto(const Conexao& c, std::optional<std::int64_t> id,
                                             const dominio::DadosProduto& p) {
    std::optional<std::int64_t> preco_atacado, atacado_minimo;
    if (p.atacado) {
        preco_atacado = p.atacado->preco;
        atacado_minimo = p.atacado->minimo;
    }
    if (!id) {
        auto r = c.executar(
            "INSERT INTO produtos (descricao, categoria_id, preco, custo, garantia_meses, ativo, preco_atacado, "
            "atacado_minimo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            p.descricao, p.categoria_id, p.preco, p.custo, opcional(p.garantia_meses), p.ativo, preco_atacado,
            atacado_minimo);
        if (!r) return std::unexpected(r.error());
        return c.ultimo_id();
    }
    auto r = c.executar(
        "UPDATE produtos SET descricao = ?2, categoria_id = ?3, preco = ?4, custo = ?5, garantia_meses = ?6, "
        "ativo = ?7, preco_atacado = ?8, atacado_minimo = ?9, "
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1",
        *id, p.descricao, p.categoria_id, p.preco, p.custo, opcional(p.garantia_meses), p.ativo, preco_atacado,
        atacado_minimo);
    if (!r) return std::unexpected(r.error());
    // An UPDATE that matches no row is not an SQL error; only the change count tells that the id
    // does not exist.
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Produto não encontrado."));
    return *id;
}

Resultado<void> gravar_variacao(const Conexao& c, std::int64_t produto_id, const dominio::DadosVariacao& v,
                                std::string_view usuario) {
    // The UPDATE also matches on produto_id, so the id of another product's variation changes
    // nothing and is refused through the change count.
    if (v.id) {
        // Size, colour and code never change: only these two columns are named,
        // or the identity trigger refuses the update.
        auto r = c.executar("UPDATE variacoes SET estoque_minimo = ?1, ativa = ?2 WHERE id = ?3 AND produto_id = ?4",
                            v.estoque_minimo, v.ativa, *v.id, produto_id);
        if (!r) return r;
        if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Uma das variações não pertence a este produto."));
        return {};
    }
    std::string codigo;
    if (v.codigo) {
        auto usado = codigo_em_uso(c, *v.codigo);
        if (!usado) return std::unexpected(usado.error());
        if (*usado) return std::unexpected(ErroDados::regra(fmt::format("O código {} já está em outro produto.", *v.codigo)));
        codigo = *v.codigo;
    } else {
        auto gerado = gerar_codigo_interno(c);
        if (!gerado) return std::unexpected(gerado.error());
        codigo = std::move(*gerado);
    }
    auto r = c.executar(
        "INSERT INTO variacoes (produto_id, tamanho, cor, codigo, estoque_minimo, ativa) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        produto_id, v.tamanho, v.cor, codigo, v.estoque_minimo, v.ativa);
    if (!r) return r;
    if (v.estoque_inicial < 1) return {};
    // ultimo_id is read before this INSERT runs, so it is still the id of the variation stored
    // just above. An insert placed between the two would tie the opening stock to the wrong row.
    return c.executar(
        "INSERT INTO estoque_movimentos (variacao_id, tipo, quantidade, motivo, usuario) "
        "VALUES (?1, 'inicial', ?2, 'Estoque inicial no cadastro', ?3)",
        c.ultimo_id(), v.estoque_inicial, usuario);
}

}  // namespace

Resultado<bool> codigo_em_uso(const Conexao& transacao, std::string_view codigo) {
    auto n = um_inteiro(transacao, "SELECT COUNT(*) FROM variacoes WHERE codigo = ?1", codigo);
    if (!n) return std::unexpected(n.error());
    return *n > 0;
}

Resultado<std::string> gerar_codigo_interno(const Conexao& transacao) {
    for (int tentativa = 0; tentativa < maximo_tentativas_codigo; ++tentativa) {
        // The counter moves before it is read: with ultimo at 7 this attempt tries 8, and if that
        // code is taken the next tries 9. A rollback takes these steps back too.
        if (auto r = transacao.executar("UPDATE codigo_interno_seq SET ultimo = ultimo + 1 WHERE id = 1"); !r)
            return std::unexpected(r.error());
        auto n = um_inteiro(transacao, "SELECT ultimo FROM codigo_interno_seq WHERE id = 1");
        if (!n) return std::unexpected(n.error());
        if (*n < 1 || *n > maior_numero_interno)
            return std::unexpected(ErroDados::regra("Acabaram os códigos internos. Fale com o suporte."));
        auto candidato = codigo_interno(*n);
        auto usado = codigo_em_uso(transacao, candidato);
        if (!usado) return std::unexpected(usado.error());
        if (!*usado) return candidato;
    }
    return std::unexpected(ErroDados::regra("Não foi possível gerar o código interno. Fale com o suporte."));
}

Resultado<std::int64_t> salvar_produto(const Conexao& transacao, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario) {
    {
        // An inactive category is refused like a missing one, on updates as well. The block
        // destroys the statement before the writes begin.
        auto st = transacao.preparar("SELECT id FROM categorias WHERE id = ?1 AND ativa = 1");
        if (!st) return std::unexpected(st.error());
        st->com(produto.categoria_id);
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) return std::unexpected(ErroDados::regra("Categoria não encontrada. Escolha outra."));
    }
    auto produto_id = gravar_linha_produto(transacao, id, produto);
    if (!produto_id) return produto_id;
    for (const auto& v : produto.variacoes) {
        // A creation names no existing variation.
        if (!id && v.id) return std::unexpected(ErroDados::regra("Uma das variações não pertence a este produto."));
        if (auto r = gravar_variacao(transacao, *produto_id, v, usuario); !r) return std::unexpected(r.error());
    }
    return produto_id;
}

Resultado<std::int64_t> gravar_produto(Pool& pool, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario) {
    // The lambda uses only the connection it is handed; borrowing from the pool in here would
    // break the rule that a holder never asks for another.
    return com_transacao(pool, [&](const Conexao& c) { return salvar_produto(c, id, produto, usuario); });
}

}  // namespace balcora::dados
