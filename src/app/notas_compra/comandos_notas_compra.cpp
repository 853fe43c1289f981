// Goods receipt from a supplier's NF-e: the preview and the confirmation.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/notas_compra/recebimento.hpp"
#include "dados/acesso.hpp"

namespace balcora::app {

namespace {

Retorno<notas_compra::PreviaNota> nota_previa(const Chamada& ch, const std::string& xml) {
    return TRY(dados::com_conexao(ch.pool(), notas_compra::previa_da_nota, xml));
}

Retorno<notas_compra::NotaLancada> nota_confirmar(const Chamada& ch, const std::string& xml,
                                                  const std::vector<notas_compra::Decisao>& decisoes,
                                                  bool atualizar_custo) {
    const auto feita =
        TRY(notas_compra::confirmar_nota(ch.pool(), xml, decisoes, atualizar_custo, ch.ator()));
    // After the note's commit, its records in one transaction of their own:
    // one disk sync however many products it created. A crash in between
    // leaves the note with all of its records or with none, never records
    // without the note; a record that cannot be written does not undo it.
    const auto& l = feita.lancada;
    std::vector<Auditoria> registros;
    registros.reserve(feita.produtos_criados.size() + 1);
    for (std::int64_t produto : feita.produtos_criados)
        registros.push_back({"produto_criado",
                             {{"nota", feita.numero}, {"origem", "nota_compra"}, {"produto_id", produto}}});
    registros.push_back({"nota_compra_lancada",
                         {{"cadastrados", l.cadastrados},
                          {"chave", feita.chave},
                          {"fornecedor", feita.fornecedor_cnpj},
                          {"ignorados", l.ignorados},
                          {"itens", l.lancados},
                          {"nota_id", l.nota_id}}});
    TRY(auditar_todas(ch, registros));
    return l;
}

}  // namespace

void registrar_comandos_notas_compra(Comandos& c) {
    c.implementar("nota_previa", nota_previa);
    c.implementar("nota_confirmar", nota_confirmar);
}

}  // namespace balcora::app
