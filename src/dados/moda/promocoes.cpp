/*
 * Creates, ends and lists promotions, moving each rule between its domain variant and the nullable
 * columns of one table. The variant is split into columns on insertion and formed again from them
 * when listing. Ending a promotion only clears its `ativa` flag, and the state shown is derived
 * from that flag and the dates at each reading.
 */
#include "dados/moda/promocoes.hpp"

#include <optional>
#include <tuple>

#include "dados/acesso.hpp"
#include "dados/caixa/turnos.hpp"
#include "dominio/venda.hpp"

namespace balcora::dados::promocoes {

namespace {

// A rule as the table holds it: `tipo` names the kind, and the numbers that kind does not use stay
// NULL.
struct ColunasRegra {
    std::string tipo;
    std::optional<std::int64_t> percentual, leve, pague;
};

// A percentage of 10 becomes ("percentual", 10, NULL, NULL); take 3, pay 2 becomes ("leve_pague",
// NULL, 3, 2). A further alternative in the variant needs its own branch here, or std::get throws.
ColunasRegra colunas(const dominio::RegraPromocao& regra) {
    if (const auto* p = std::get_if<dominio::PromocaoPercentual>(&regra))
        return {"percentual", p->percentual, {}, {}};
    const auto& lp = std::get<dominio::PromocaoLevePague>(regra);
    return {"leve_pague", {}, lp.leve, lp.pague};
}

}  // namespace

Resultado<std::int64_t> inserir_promocao(const Conexao& t, const dominio::NovaPromocao& nova,
                                         const dominio::PromocaoValidada& v, std::string_view login) {
    const auto hoje = TRY(caixa::ler_data_de_hoje(t));
    if (v.inicio < hoje) return std::unexpected(ErroDados::regra(std::string(FRASE_COMECA_HOJE)));
    // Equal answers mean both targets or neither, and both cases are refused. The branches below
    // depend on it: without a product, `categoria_id` is dereferenced unchecked.
    if (nova.produto_id.has_value() == nova.categoria_id.has_value())
        return std::unexpected(ErroDados::regra(dominio::mensagem(dominio::ErroPromocao::SemAlvo)));
    if (nova.produto_id) {
        if (!TRY(um<std::int64_t>(t, "SELECT id FROM produtos WHERE id = ?1", *nova.produto_id)))
            return std::unexpected(ErroDados::regra("Produto não encontrado."));
    } else if (!TRY(um<std::int64_t>(t, "SELECT id FROM categorias WHERE id = ?1", *nova.categoria_id))) {
        return std::unexpected(ErroDados::regra("Categoria não encontrada."));
    }
    const auto r = colunas(nova.regra);
    TRY(t.executar(
        "INSERT INTO promocoes (nome, tipo, percentual, leve, pague, produto_id, categoria_id, inicio, "
        "fim, criada_por) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        v.nome, r.tipo, r.percentual, r.leve, r.pague, nova.produto_id, nova.categoria_id,
        dominio::escrever_data(v.inicio), dominio::escrever_data(v.fim), login));
    return t.ultimo_id();
}

Resultado<bool> encerrar_promocao(const Conexao& c, std::int64_t id) {
    // The `ativa = 1` condition makes a repeated call change nothing and return false.
    TRY(c.executar("UPDATE promocoes SET ativa = 0 WHERE id = ?1 AND ativa = 1", id));
    return c.alteradas() > 0;
}

Resultado<std::vector<PromocaoListada>> listar_promocoes(const Conexao& c) {
    using Linha = std::tuple<std::int64_t, std::string, std::string, std::optional<std::int64_t>,
                             std::optional<std::int64_t>, std::optional<std::int64_t>, std::string,
                             std::string, std::string, std::string, std::string>;
    // Both end days are included: from the 10th to the 20th, a promotion is 'agendada' on the 9th,
    // 'em_vigor' on the 20th and 'encerrada' on the 21st. One ended by hand is 'encerrada'
    // whatever its dates.
    const auto linhas = TRY(todas<Linha>(
        c,
        "SELECT id, nome, tipo, percentual, leve, pague, "
        "CASE WHEN produto_id IS NOT NULL "
        "THEN 'Produto: ' || (SELECT descricao FROM produtos WHERE id = p.produto_id) "
        "ELSE 'Categoria: ' || (SELECT nome FROM categorias WHERE id = p.categoria_id) END AS alvo, "
        "inicio, fim, "
        "CASE WHEN ativa = 0 OR fim < date('now', 'localtime') THEN 'encerrada' "
        "WHEN inicio > date('now', 'localtime') THEN 'agendada' ELSE 'em_vigor' END AS situacao, criada_por "
        "FROM promocoes p ORDER BY (ativa = 1 AND fim >= date('now', 'localtime')) DESC, inicio DESC, id "
        "DESC "
        "LIMIT ?1",
        200));
    std::vector<PromocaoListada> lista;
    for (const auto& [id, nome, tipo, percentual, leve, pague, alvo, inicio, fim, situacao, criada_por] :
         linhas) {
        auto regra = dominio::regra_promocao(tipo, percentual, leve, pague);
        // One unreadable row is left out instead of failing the whole list. The limit has already
        // been applied, so no older row takes its place.
        if (!regra) continue;
        lista.push_back({id, nome, *regra, alvo, inicio, fim, situacao, criada_por});
    }
    return lista;
}

}  // namespace balcora::dados::promocoes
