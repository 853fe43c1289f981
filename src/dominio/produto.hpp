#pragma once
// The catalogue's rules: a product with its size × colour grid and wholesale
// price is checked and normalised before it is stored; a variation gets its
// short label; a category name is cleaned and recased.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

struct ErroProduto {
    enum class Tipo : std::uint8_t {
        descricao,           // "Digite a descrição do produto (até 120 caracteres)."
        atacado,             // texto: one of the two wholesale sentences below
        categoria,           // "Escolha a categoria do produto."
        preco,               // "O preço de venda precisa ser maior que zero."
        custo,               // "O custo não pode ser negativo."
        garantia,            // "A garantia pode ser de até 60 meses."
        sem_variacao,        // "O produto precisa de pelo menos uma variação (...)."
        variacoes_demais,    // "Um produto pode ter no máximo 200 variações."
        tamanho_cor,         // "Tamanho e cor podem ter até 20 caracteres, sem símbolos estranhos."
        variacao_repetida,   // texto: the repeated variation's label
        codigo_barras,       // texto: the code whose check digit does not match
        codigo_invalido,     // texto: the code
        codigo_repetido,     // texto: the code
        estoque,             // "Estoque inválido: use números inteiros de 0 a 1.000.000."
    };

    Tipo tipo;
    std::string texto{};

    bool operator==(const ErroProduto&) const = default;
};

inline constexpr std::string_view frase_atacado_minimo = "O atacado vale a partir de 2 a 999 peças.";
inline constexpr std::string_view frase_atacado_preco = "O preço de atacado precisa ser menor que o preço normal.";

std::string mensagem(const ErroProduto& e);

struct ErroCategoria {
    enum class Tipo : std::uint8_t {
        vazio,       // "Digite o nome da categoria."
        longo,       // "O nome da categoria pode ter no máximo 40 caracteres."
        caracteres,  // "Use só letras, números, espaço e os sinais - & / no nome da categoria."
        ja_existe,   // nome: the category already stored under the same key
    };

    Tipo tipo;
    std::string nome{};

    bool operator==(const ErroCategoria&) const = default;
};

std::string mensagem(const ErroCategoria& e);

struct Atacado {
    Dinheiro preco = 0;        // unit price from the minimum quantity on
    std::int64_t minimo = 0;   // pieces from which it applies

    bool operator==(const Atacado&) const = default;
};

struct DadosVariacao {
    std::optional<std::int64_t> id{};  // present for a variation that already exists
    std::string tamanho{};
    std::string cor{};
    std::optional<std::string> codigo{};  // absent asks for an internal code
    std::int64_t estoque_minimo = 0;
    std::int64_t estoque_inicial = 0;
    bool ativa = true;

    bool operator==(const DadosVariacao&) const = default;
};

struct DadosProduto {
    std::string descricao{};
    std::int64_t categoria_id = 0;
    Dinheiro preco = 0;
    Dinheiro custo = 0;
    std::optional<std::uint16_t> garantia_meses{};
    bool ativo = true;
    std::optional<Atacado> atacado{};
    std::vector<DadosVariacao> variacoes{};

    bool operator==(const DadosProduto&) const = default;
};

// The JSON forms of the product form: keys the records do not declare are
// refused, except in the wholesale rule, where they are ignored.
inline auto descrever(registro::De<Atacado>) {
    return registro::livre("Atacado", registro::campo("preco", &Atacado::preco),
                           registro::campo("minimo", &Atacado::minimo));
}
inline auto descrever(registro::De<DadosVariacao>) {
    using V = DadosVariacao;
    return registro::estrito("DadosVariacao", registro::campo("id", &V::id), registro::padrao("tamanho", &V::tamanho),
                             registro::padrao("cor", &V::cor), registro::campo("codigo", &V::codigo),
                             registro::padrao("estoque_minimo", &V::estoque_minimo),
                             registro::padrao("estoque_inicial", &V::estoque_inicial),
                             registro::padrao("ativa", &V::ativa));
}
inline auto descrever(registro::De<DadosProduto>) {
    using P = DadosProduto;
    return registro::estrito("DadosProduto", registro::campo("descricao", &P::descricao),
                             registro::campo("categoria_id", &P::categoria_id), registro::campo("preco", &P::preco),
                             registro::campo("custo", &P::custo), registro::campo("garantia_meses", &P::garantia_meses),
                             registro::padrao("ativo", &P::ativo), registro::campo("variacoes", &P::variacoes),
                             registro::campo("atacado", &P::atacado));
}

inline constexpr std::size_t maximo_variacoes = 200;
inline constexpr std::int64_t maximo_estoque = 1'000'000;

std::expected<DadosProduto, ErroProduto> normalizar_produto(DadosProduto produto);
std::expected<std::string, ErroProduto> normalizar_tamanho_cor(std::string_view texto);
// The code must already be trimmed and upper-cased.
std::expected<void, ErroProduto> validar_codigo_produto(std::string_view codigo);
// "P · Azul", "P", "Azul" or "Único".
std::string rotulo_variacao(std::string_view tamanho, std::string_view cor);

std::expected<std::string, ErroCategoria> normalizar_nome_categoria(std::string_view nome);

// What the product list searches for: the first 60 characters typed (not
// bytes), then trimmed of white space at both ends.
std::string termo_da_busca(std::string_view busca);

}  // namespace balcora::dominio
