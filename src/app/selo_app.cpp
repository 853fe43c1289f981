/*
 * Translates the data layer's seal check into the application's own result and reports it to the
 * window. The check returns its outcome, while the command reads only the stored situation and
 * never repeats the check.
 */
#include "app/selo_app.hpp"

#include "dados/selo.hpp"

namespace balcora::app {

SituacaoSelo conferir_selos_na_partida(Estado& estado, const std::filesystem::path& pasta, cofre::Cofre& cofre) {
    auto s = dados::conferir_selos(estado.banco, pasta, estado.computador, cofre);
    switch (s.tipo) {
        case dados::SituacaoSelo::Tipo::Intacto: return {SituacaoSelo::Tipo::intacto, {}};
        case dados::SituacaoSelo::Tipo::Falhou: return {SituacaoSelo::Tipo::falhou, {}};
        case dados::SituacaoSelo::Tipo::Violados: return {SituacaoSelo::Tipo::violados, std::move(s.violados)};
    }
    // Reached only by a value outside the enumeration, which counts as a failed check rather than
    // an intact one.
    return {SituacaoSelo::Tipo::falhou, {}};
}

SituacaoSelo conferir_selos_na_partida(Estado& estado, const std::filesystem::path& pasta) {
    auto cofre = cofre::cofre_do_sistema();
    // Without a system vault the seals cannot be checked, so the outcome is a failure, never
    // intact.
    if (!cofre) return {SituacaoSelo::Tipo::falhou, {}};
    return conferir_selos_na_partida(estado, pasta, *cofre);
}

Retorno<> selo_situacao(const Chamada& ch) {
    if (ch.ator().perfil == Perfil::operador || ch.ator().perfil == Perfil::fiscal) return Json(nullptr);
    auto s = TRY(ch.estado.situacao_selo.ler());
    // No recorded outcome and an intact one both answer null.
    if (!s || s->tipo == SituacaoSelo::Tipo::intacto) return Json(nullptr);
    Json j = Json::object();
    bool falhou = s->tipo == SituacaoSelo::Tipo::falhou;
    // A failed check names no users, so it answers 0 with refeito true; three broken seals answer
    // 3 with refeito false.
    j["violados"] = falhou ? 0 : s->violados.size();
    j["refeito"] = falhou;
    return j;
}

Resposta selo_situacao(Estado& estado) { return executar_corpo("selo_situacao", estado, selo_situacao); }

}  // namespace balcora::app
