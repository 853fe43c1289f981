#pragma once
// Saving a product with its size × colour variations, their codes and their
// opening stock, and reading it back with the balance of each variation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados {

// One variation as read back: its stored balance and the pieces out of the
// shop (open consignments and reserving quotes), 0 when none.
struct VariacaoComSaldo {
    std::int64_t id = 0;
    std::string tamanho{};
    std::string cor{};
    std::string codigo{};
    std::int64_t estoque_minimo = 0;
    std::int64_t saldo = 0;
    bool ativa = true;
    std::int64_t fora = 0;

    bool operator==(const VariacaoComSaldo&) const = default;
};

// A product as read back, active or not, with every variation in id order.
struct ProdutoCompleto {
    std::int64_t id = 0;
    std::string descricao{};
    std::int64_t categoria_id = 0;
    dominio::Dinheiro preco = 0;
    dominio::Dinheiro custo = 0;
    std::optional<std::int64_t> garantia_meses{};
    bool ativo = true;
    std::vector<VariacaoComSaldo> variacoes{};
    // Present only when both wholesale columns are set.
    std::optional<dominio::Atacado> atacado{};

    bool operator==(const ProdutoCompleto&) const = default;
};

// Inside a write transaction already begun (BEGIN IMMEDIATE) on `transacao`:
// creates the product (no id) or updates it, in list order writes its new
// variations (typed code, or the next internal code) with their opening stock
// as an 'inicial' movement by `usuario`, and updates the existing ones'
// minimum stock and active flag. `produto` has passed normalizar_produto.
// Neither begins nor ends the transaction: on failure the caller rolls back.
Resultado<std::int64_t> salvar_produto(const Conexao& transacao, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario);

// salvar_produto in a transaction of its own on a pooled connection: the whole
// product is saved or nothing is.
Resultado<std::int64_t> gravar_produto(Pool& pool, std::optional<std::int64_t> id,
                                       const dominio::DadosProduto& produto, std::string_view usuario);

inline auto descrever(dominio::registro::De<VariacaoComSaldo>) {
    namespace r = dominio::registro;
    using V = VariacaoComSaldo;
    return r::estrito("VariacaoComSaldo", r::campo("id", &V::id), r::campo("tamanho", &V::tamanho),
                      r::campo("cor", &V::cor), r::campo("codigo", &V::codigo),
                      r::campo("estoque_minimo", &V::estoque_minimo), r::campo("saldo", &V::saldo),
                      r::campo("ativa", &V::ativa), r::campo("fora", &V::fora));
}
inline auto descrever(dominio::registro::De<ProdutoCompleto>) {
    namespace r = dominio::registro;
    using P = ProdutoCompleto;
    return r::estrito("ProdutoCompleto", r::campo("id", &P::id), r::campo("descricao", &P::descricao),
                      r::campo("categoria_id", &P::categoria_id), r::campo("preco", &P::preco),
                      r::campo("custo", &P::custo), r::campo("garantia_meses", &P::garantia_meses),
                      r::campo("ativo", &P::ativo), r::campo("variacoes", &P::variacoes),
                      r::campo("atacado", &P::atacado));
}

// The two statements ler_produto runs (?1 the product id), shown for the
// benchmark that times them bare beside the read.
extern const std::string_view SQL_PRODUTO;
extern const std::string_view SQL_VARIACOES_DO_PRODUTO;

// The product with that id, or none; two reads without a transaction.
Resultado<std::optional<ProdutoCompleto>> ler_produto(const Conexao& conexao, std::int64_t id);

// Whether any variation holds exactly this code.
Resultado<bool> codigo_em_uso(const Conexao& transacao, std::string_view codigo);

// The next free internal code: "2", the counter in 11 digits and the EAN-13
// check digit. Advances the counter inside the caller's transaction.
Resultado<std::string> gerar_codigo_interno(const Conexao& transacao);

}  // namespace balcora::dados
