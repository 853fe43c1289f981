#pragma once
// Purchase invoices brought into stock (`notas_compra`, each once, its XML
// kept) and the memory of each supplier's codes (`fornecedor_codigos`). Every
// function runs on the caller's connection; lancar_nota_compra inside the
// caller's BEGIN IMMEDIATE transaction.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dados/sqlite.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados::notas_compra {

struct NotaJaLancada {
    std::string quando;  // local time with its offset (AAAA-MM-DDTHH:MM:SS-03:00)
    std::string usuario;

    bool operator==(const NotaJaLancada&) const = default;
};
inline auto descrever(dominio::registro::De<NotaJaLancada>) {
    using namespace dominio::registro;
    return estrito("NotaJaLancada", campo("quando", &NotaJaLancada::quando),
                   campo("usuario", &NotaJaLancada::usuario));
}
Resultado<std::optional<NotaJaLancada>> buscar_nota_lancada(const Conexao& c, std::string_view chave);

// The store's CNPJ as registered in the store row, and the member "cnpj" of
// the fiscal issuer when it is a JSON text; each none when missing.
struct DocumentosDaLoja {
    std::optional<std::string> da_loja;
    std::optional<std::string> do_emitente;
};
Resultado<DocumentosDaLoja> ler_documentos_da_loja(const Conexao& c);

struct Sugestao {
    std::int64_t variacao_id = 0;
    std::int64_t produto_id = 0;
    std::string descricao;
    std::string tamanho;
    std::string cor;
    std::string codigo;
    std::int64_t fator = 1;
    std::string origem;  // "fornecedor" or "codigo_barras"

    bool operator==(const Sugestao&) const = default;
};
inline auto descrever(dominio::registro::De<Sugestao>) {
    using namespace dominio::registro;
    using S = Sugestao;
    return estrito("Sugestao", campo("variacaoId", &S::variacao_id), campo("produtoId", &S::produto_id),
                   campo("descricao", &S::descricao), campo("tamanho", &S::tamanho), campo("cor", &S::cor),
                   campo("codigo", &S::codigo), campo("fator", &S::fator), campo("origem", &S::origem));
}

struct ItemParaSugerir {
    std::string_view codigo;  // cProd as read
    std::optional<std::string> ean_tributavel;
    std::optional<std::string> ean;
    std::optional<std::uint32_t> fator_nota;
};
// The supplier's link, else the taxable barcode (the note's own factor), else
// the barcode (factor 1); only active variations of active products.
Resultado<std::optional<Sugestao>> sugerir_variacao(const Conexao& c, std::string_view fornecedor_cnpj,
                                                    const ItemParaSugerir& item);

// The active variation of an active product with exactly this code (white
// space around it dropped, letter case kept).
Resultado<std::optional<std::int64_t>> variacao_ativa_por_codigo(const Conexao& c, std::string_view codigo);

struct NotaParaLancar {
    std::string chave;
    std::int64_t numero = 0;
    std::int64_t serie = 0;
    std::string emissao;
    std::string fornecedor_cnpj;
    std::string fornecedor_nome;
    dominio::Dinheiro valor_total = 0;
    std::string_view xml;
};

struct LinhaParaLancar {
    // An existing variation, or the product to create with its one variation.
    std::variant<std::int64_t, dominio::DadosProduto> destino;
    std::int64_t unidades = 0;
    dominio::Dinheiro custo_unitario = 0;
    std::uint32_t fator = 1;
    std::string codigo_fornecedor;  // cProd
    std::string ncm;
};

struct NotaGravada {
    std::int64_t nota_id = 0;
    std::vector<std::int64_t> produtos_criados;
    std::vector<std::int64_t> variacoes;  // one per line, in order
};

// Records the note, creates the new products, books one 'entrada' per line,
// remembers each supplier code, updates the cost when asked and fills an
// empty NCM. Any refusal leaves the caller to roll everything back.
Resultado<NotaGravada> lancar_nota_compra(const Conexao& transacao, const NotaParaLancar& nota,
                                          std::span<const LinhaParaLancar> linhas, bool atualizar_custo,
                                          std::string_view login);

inline constexpr std::string_view FRASE_JA_LANCADA = "Esta nota já foi lançada no estoque.";

}  // namespace balcora::dados::notas_compra
