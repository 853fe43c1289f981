#include "dados/produtos/produtos.hpp"
#include "dados/acesso.hpp"

#include <fmt/format.h>

#include <array>

#include "dados/estoque/estoque.hpp"
#include "dominio/texto.hpp"

namespace balcora::dados {

namespace {

constexpr int maximo_tentativas_codigo = 50;
constexpr std::int64_t maior_numero_interno = 99'999'999'999;

Resultado<std::int64_t> um_inteiro(const Conexao& c, std::string_view sql, const auto&... args) {
    auto st = c.preparar(sql);
    if (!st) return std::unexpected(st.error());
    st->com(args...);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r || st->tipo(0) != SQLITE_INTEGER) return std::unexpected(ErroDados::consulta(std::string(sql)));
    return st->inteiro(0);
}

std::string codigo_interno(std::int64_t numero) {
    auto doze = fmt::format("2{:011}", numero);
    std::array<std::uint8_t, 12> digitos{};
    for (std::size_t i = 0; i < digitos.size(); ++i) digitos[i] = static_cast<std::uint8_t>(doze[i] - '0');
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
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Produto não encontrado."));
    return *id;
}

Resultado<void> gravar_variacao(const Conexao& c, std::int64_t produto_id, const dominio::DadosVariacao& v,
                                std::string_view usuario) {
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
    return registrar_movimento_estoque(c, c.ultimo_id(), dominio::TipoMovimento::inicial, v.estoque_inicial,
                                       "Estoque inicial no cadastro", usuario);
}

// A column that should hold an integer and does not is a failed read, not a zero.
bool inteiros(const Instrucao& st, std::initializer_list<int> colunas) {
    for (int c : colunas)
        if (st.tipo(c) != SQLITE_INTEGER) return false;
    return true;
}

bool inteiro_ou_nulo(const Instrucao& st, int coluna) {
    return st.tipo(coluna) == SQLITE_INTEGER || st.tipo(coluna) == SQLITE_NULL;
}

}  // namespace

const std::string_view SQL_PRODUTO =
    "SELECT id, descricao, categoria_id, preco, custo, garantia_meses, ativo, preco_atacado, atacado_minimo "
    "FROM produtos WHERE id = ?1";

const std::string_view SQL_VARIACOES_DO_PRODUTO =
    "SELECT v.id, v.tamanho, v.cor, v.codigo, v.estoque_minimo, s.saldo, v.ativa, "
    "COALESCE((SELECT quantidade FROM estoque_fora f WHERE f.variacao_id = v.id), 0) AS fora "
    "FROM variacoes v JOIN estoque_saldos s ON s.variacao_id = v.id "
    "WHERE v.produto_id = ?1 ORDER BY v.id";

Resultado<std::optional<ProdutoCompleto>> ler_produto(const Conexao& conexao, std::int64_t id) {
    auto st = conexao.preparar(SQL_PRODUTO);
    if (!st) return std::unexpected(st.error());
    st->com(id);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<ProdutoCompleto>{};
    if (!inteiros(*st, {0, 2, 3, 4, 6}) || st->tipo(1) != SQLITE_TEXT || !inteiro_ou_nulo(*st, 5) ||
        !inteiro_ou_nulo(*st, 7) || !inteiro_ou_nulo(*st, 8))
        return std::unexpected(ErroDados::consulta("produto com coluna ilegível"));
    ProdutoCompleto p{.id = st->inteiro(0),
                      .descricao = st->texto(1),
                      .categoria_id = st->inteiro(2),
                      .preco = st->inteiro(3),
                      .custo = st->inteiro(4),
                      .garantia_meses = st->inteiro_opcional(5),
                      .ativo = st->inteiro(6) != 0};
    if (!st->nulo(7) && !st->nulo(8)) p.atacado = dominio::Atacado{st->inteiro(7), st->inteiro(8)};

    auto vs = conexao.preparar(SQL_VARIACOES_DO_PRODUTO);
    if (!vs) return std::unexpected(vs.error());
    vs->com(id);
    for (;;) {
        auto linha = vs->passo();
        if (!linha) return std::unexpected(linha.error());
        if (!*linha) break;
        if (!inteiros(*vs, {0, 4, 5, 6, 7}) || vs->tipo(1) != SQLITE_TEXT || vs->tipo(2) != SQLITE_TEXT ||
            vs->tipo(3) != SQLITE_TEXT)
            return std::unexpected(ErroDados::consulta("variação com coluna ilegível"));
        p.variacoes.push_back(VariacaoComSaldo{vs->inteiro(0), vs->texto(1), vs->texto(2), vs->texto(3),
                                               vs->inteiro(4), vs->inteiro(5), vs->inteiro(6) != 0, vs->inteiro(7)});
    }
    return std::optional<ProdutoCompleto>(std::move(p));
}

Resultado<bool> codigo_em_uso(const Conexao& transacao, std::string_view codigo) {
    auto n = um_inteiro(transacao, "SELECT COUNT(*) FROM variacoes WHERE codigo = ?1", codigo);
    if (!n) return std::unexpected(n.error());
    return *n > 0;
}

Resultado<std::string> gerar_codigo_interno(const Conexao& transacao) {
    for (int tentativa = 0; tentativa < maximo_tentativas_codigo; ++tentativa) {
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
    return com_transacao(pool, [&](const Conexao& c) { return salvar_produto(c, id, produto, usuario); });
}

}  // namespace balcora::dados
