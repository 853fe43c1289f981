#pragma once
// Receiving a supplier's invoice into stock: the preview that matches each
// item to a store variation, and the confirmation that plans every line
// before writing and then stores the note in one transaction. Both read the
// XML again with the NF-e reader; neither trusts what the other computed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/sessao.hpp"
#include "dados/notas_compra/notas_compra.hpp"
#include "dados/pool.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::app::notas_compra {

struct ItemPrevia {
    std::uint32_t numero = 0;
    std::string codigo;
    std::optional<std::string> ean;
    std::string descricao;
    std::string ncm;
    std::string unidade;
    std::int64_t quantidade = 0;  // ten-thousandths
    dominio::Dinheiro custo_total = 0;
    std::optional<std::uint32_t> fator_nota;
    std::optional<dados::notas_compra::Sugestao> sugestao;
};

struct PreviaNota {
    std::string chave;
    std::uint64_t numero = 0;
    std::uint32_t serie = 0;
    std::string emissao;
    std::string fornecedor;
    std::string fornecedor_cnpj;
    dominio::Dinheiro valor_total = 0;
    std::vector<ItemPrevia> itens;
    std::optional<dados::notas_compra::NotaJaLancada> ja_lancada;
    std::optional<std::string> aviso;
};

// Only reads, on the caller's connection.
dados::Resultado<PreviaNota> previa_da_nota(const dados::Conexao& c, std::string_view xml);

struct DecisaoExistente {
    std::uint32_t item = 0;
    std::string codigo;
    std::uint32_t fator = 0;
};
struct DecisaoNovo {
    std::uint32_t item = 0;
    std::string descricao;
    std::int64_t categoria_id = 0;
    dominio::Dinheiro preco = 0;
    std::uint32_t fator = 0;
    std::string tamanho;
    std::string cor;
    bool usar_codigo_da_nota = false;
};
struct DecisaoIgnorar {
    std::uint32_t item = 0;
};
using Decisao = std::variant<DecisaoExistente, DecisaoNovo, DecisaoIgnorar>;

struct NotaLancada {
    std::int64_t nota_id = 0;
    std::int64_t lancados = 0;
    std::int64_t cadastrados = 0;
    std::int64_t ignorados = 0;
    std::vector<std::int64_t> variacoes;
};

// What the confirmation wrote, for the result and the audit records.
struct Confirmacao {
    NotaLancada lancada;
    std::vector<std::int64_t> produtos_criados;
    std::uint64_t numero = 0;  // nNF
    std::string chave;
    std::string fornecedor_cnpj;
};

// The checks (on a borrowed connection, no transaction), then the storing step
// in one BEGIN IMMEDIATE transaction. Audit records are the caller's.
dados::Resultado<Confirmacao> confirmar_nota(dados::Pool& pool, std::string_view xml,
                                             const std::vector<Decisao>& decisoes, bool atualizar_custo,
                                             const CopiaSessao& ator);

}  // namespace balcora::app::notas_compra
