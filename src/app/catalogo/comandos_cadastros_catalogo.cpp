// The store's exchange-policy text, and the deletion of a record typed in error.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "dados/exclusao/exclusao.hpp"
#include "dados/loja.hpp"
#include "dominio/catalogo/cadastro.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace {

// The text is returned as the data layer reads it; a failed read goes back to the caller as the
// failure.
Retorno<std::string> politica_troca_obter(const Chamada& ch) {
    return dados::ler_politica_troca(ch.pool());
}

Retorno<std::string> politica_troca_salvar(const Chamada& ch, const std::string& texto) {
    // Everything after this works on the normalised text: it is what gets stored, what is measured
    // for the audit and what the screen receives back, so the screen ends up showing the saved
    // form and not what was typed.
    auto normal = dominio::normalizar_politica_troca(texto);
    if (!normal) return std::unexpected(Falha(normal.error()));
    auto& pool = ch.pool();
    // The audit details carry the length in characters, not the policy itself.
    TRY(gravar_e_auditar(
        ch, [&] { return dados::com_conexao(pool, dados::gravar_politica_troca, *normal); },
        [&] { return Auditoria{"politica_troca_alterada", {{"letras", dominio::contar_caracteres(*normal)}}}; }));
    return *normal;
}

// "nao_encontrado" and "tem_historico" are answers, not failures: the screen
// builds its own message from them.
Retorno<Json> cadastro_excluir(const Chamada& ch, dominio::TipoCadastro qual, std::int64_t id) {
    // A database failure leaves here through TRY. Past this line the record was deleted, was not
    // there, or was kept because of its history.
    auto r = TRY(dados::com_transacao(ch.pool(), dados::excluir_cadastro, qual, id));
    using T = dados::ResultadoExclusao::Tipo;
    switch (r.tipo) {
        case T::nao_encontrado: return Json{{"resultado", "nao_encontrado"}};
        case T::tem_historico: return Json{{"resultado", "tem_historico"}, {"historico", r.historico}};
        // Leaves the switch instead of returning, so a real deletion is the one outcome that
        // reaches the audit below.
        case T::excluido: break;
    }
    TRY(auditar(ch, Auditoria{"cadastro_excluido", {{"cadastro", dominio::nome(qual)}, {"id", id}}}));
    return Json{{"resultado", "excluido"}};
}

}  // namespace

void registrar_comandos_cadastros_catalogo(Comandos& c) {
    c.implementar("politica_troca_obter", politica_troca_obter);
    c.implementar("politica_troca_salvar", politica_troca_salvar);
    c.implementar("cadastro_excluir", cadastro_excluir);
}

}  // namespace balcora::app
