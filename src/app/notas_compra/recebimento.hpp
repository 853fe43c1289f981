/*
 * Declares the data and the two entry points for receiving a supplier's note. previa_da_nota turns
 * the XML into a PreviaNota with one ItemPrevia per item. The answers come back to confirmar_nota
 * as a list of Decisao, and its outcome is a Confirmacao wrapping the NotaLancada meant for the
 * caller's result. The descrever overloads give these records their outside field names, so a
 * member can be renamed in C++ while the published name stays fixed.
 */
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
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::app::notas_compra {

namespace registro = dominio::registro;

struct ItemPrevia {
    std::uint32_t numero = 0;
    std::string codigo;
    std::optional<std::string> ean;
    std::string descricao;
    std::string ncm;
    std::string unidade;
    // Fixed point keeps fractional quantities exact: 2.5 units is held as 25000.
    std::int64_t quantidade = 0;  // ten-thousandths
    dominio::Dinheiro custo_total = 0;
    // Empty means there is no factor to offer, which a reader must not confuse with a factor of 0
    // or 1.
    std::optional<std::uint32_t> fator_nota;
    std::optional<dados::notas_compra::Sugestao> sugestao;
};
// The parameter has no name because only its type matters: it selects the overload for this
// record. Each campo ties a published name to a member, so custo_total goes out as custoTotal.
inline auto descrever(registro::De<ItemPrevia>) {
    using namespace registro;
    using I = ItemPrevia;
    return estrito("ItemPrevia", campo("numero", &I::numero), campo("codigo", &I::codigo),
                   campo("ean", &I::ean), campo("descricao", &I::descricao), campo("ncm", &I::ncm),
                   campo("unidade", &I::unidade), campo("quantidade", &I::quantidade),
                   campo("custoTotal", &I::custo_total), campo("fatorNota", &I::fator_nota),
                   campo("sugestao", &I::sugestao));
}

struct PreviaNota {
    std::string chave;
    std::uint64_t numero = 0;
    std::uint32_t serie = 0;
    std::string emissao;
    std::string fornecedor;
    std::string fornecedor_cnpj;
    dominio::Dinheiro valor_total = 0;
    std::vector<ItemPrevia> itens;
    // Empty unless an earlier entry was found, so its presence alone tells the two cases apart.
    std::optional<dados::notas_compra::NotaJaLancada> ja_lancada;
    std::optional<std::string> aviso;
};
inline auto descrever(registro::De<PreviaNota>) {
    using namespace registro;
    using P = PreviaNota;
    return estrito("PreviaNota", campo("chave", &P::chave), campo("numero", &P::numero),
                   campo("serie", &P::serie), campo("emissao", &P::emissao),
                   campo("fornecedor", &P::fornecedor), campo("fornecedorCnpj", &P::fornecedor_cnpj),
                   campo("valorTotal", &P::valor_total), campo("itens", &P::itens),
                   campo("jaLancada", &P::ja_lancada), campo("aviso", &P::aviso));
}

// Only reads, on the caller's connection.
dados::Resultado<PreviaNota> previa_da_nota(const dados::Conexao& c, std::string_view xml);

// A decision carries its own item number, so it says which item it is about without relying on its
// position in the list.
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
inline auto descrever(registro::De<DecisaoExistente>) {
    using namespace registro;
    using D = DecisaoExistente;
    return estrito("DecisaoExistente", campo("item", &D::item), campo("codigo", &D::codigo),
                   campo("fator", &D::fator));
}
// The names here keep their underscores (categoria_id, usar_codigo_da_nota), unlike the camelCase
// of the preview. They are part of the exchanged format, so making them uniform would change what
// the other side has to send.
inline auto descrever(registro::De<DecisaoNovo>) {
    using namespace registro;
    using D = DecisaoNovo;
    return estrito("DecisaoNovo", campo("item", &D::item), campo("descricao", &D::descricao),
                   campo("categoria_id", &D::categoria_id), campo("preco", &D::preco),
                   campo("fator", &D::fator), campo("tamanho", &D::tamanho), campo("cor", &D::cor),
                   campo("usar_codigo_da_nota", &D::usar_codigo_da_nota));
}
inline auto descrever(registro::De<DecisaoIgnorar>) {
    return registro::estrito("DecisaoIgnorar", registro::campo("item", &DecisaoIgnorar::item));
}
// The three action names follow the order of the alternatives in Decisao: "existente" goes with
// DecisaoExistente, "novo" with DecisaoNovo, "ignorar" with DecisaoIgnorar. Reordering one list
// without the other would pair a name with the wrong struct, and a new alternative needs a name at
// the same position.
inline registro::Variante<Decisao> descrever(registro::De<Decisao>) {
    return {"Decisao", "acao", {"existente", "novo", "ignorar"}};
}

struct NotaLancada {
    std::int64_t nota_id = 0;
    std::int64_t lancados = 0;
    std::int64_t cadastrados = 0;
    std::int64_t ignorados = 0;
    std::vector<std::int64_t> variacoes;
};
inline auto descrever(registro::De<NotaLancada>) {
    using namespace registro;
    using N = NotaLancada;
    return estrito("NotaLancada", campo("notaId", &N::nota_id), campo("lancados", &N::lancados),
                   campo("cadastrados", &N::cadastrados), campo("ignorados", &N::ignorados),
                   campo("variacoes", &N::variacoes));
}

// What the confirmation wrote, for the result and the audit records.
struct Confirmacao {
    // This part alone has a descrever overload here; the fields after it stay on the C++ side for
    // the caller's audit records.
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
