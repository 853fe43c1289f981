#include "app/gestao.hpp"

#include "app/autorizar.hpp"
#include "app/guarda.hpp"
#include "dados/auditoria.hpp"
#include "dados/auditoria_cadeia.hpp"
#include "dados/loja.hpp"

namespace balcora::app {

namespace {
constexpr std::uint32_t MINUTOS_MAXIMOS = 480;
}

Resposta gestao_entrar(Estado& estado, const std::string& login, const std::string& senha) {
    auto r = abrir_sessao_equipe(estado, login, senha);
    if (!r) return std::unexpected(r.error());
    return escrever_sessao(*r);
}

Resposta gestao_situacao(Estado& estado) {
    auto copia = exigir_sessao(estado, Permissao::acessar_gerencia);
    if (!copia) return Json(nullptr);
    return escrever_sessao(resposta_de(*copia));
}

Resposta gestao_sair(Estado& estado) {
    auto r = estado.sessao_equipe.trocar(std::nullopt);
    if (!r) return std::unexpected(r.error());
    return Json(nullptr);
}

Resposta sessao_tempo(Estado& estado) {
    auto copia = exigir_sessao(estado, Permissao::gerenciar_usuarios);
    if (!copia) return std::unexpected(copia.error());
    auto minutos = dados::ler_sessao_minutos(*estado.banco.pool);
    if (!minutos) return std::unexpected(minutos.error().mensagem());
    return Json(*minutos);
}

Resposta sessao_definir_tempo(Estado& estado, std::uint32_t minutos) {
    auto copia = exigir_escrita(estado, Permissao::configurar_loja);
    if (!copia) return std::unexpected(copia.error());
    if (copia->perfil != Perfil::dono) return std::unexpected(std::string("Só o dono muda o tempo de sessão."));
    if (minutos > MINUTOS_MAXIMOS)
        return std::unexpected(
            dados::ErroDados::invalido("tempo de sessão: de 0 (nunca) a 480 minutos").mensagem());
    if (auto r = dados::gravar_sessao_minutos(*estado.banco.pool, minutos); !r)
        return std::unexpected(r.error().mensagem());
    std::optional<std::chrono::seconds> tempo;
    if (minutos > 0) tempo = std::chrono::seconds(std::int64_t{minutos} * 60);
    if (auto r = estado.tempo_sessao.trocar(tempo); !r) return std::unexpected(r.error());
    auto a = dados::auditar(*estado.banco.pool, estado.computador, copia->login, "sessao_tempo",
                            nlohmann::json{{"minutos", minutos}});
    if (!a) return std::unexpected(a.error());
    return Json(nullptr);
}

Resposta auditoria_conferir(Estado& estado) {
    auto copia = exigir_sessao(estado, Permissao::acessar_gerencia);
    if (!copia) return std::unexpected(copia.error());
    if (copia->perfil == Perfil::operador || copia->perfil == Perfil::fiscal) return Json(nullptr);
    auto quebrado = dados::primeiro_registro_quebrado(*estado.banco.pool);
    if (!quebrado) return std::unexpected(quebrado.error().mensagem());
    return *quebrado ? Json(**quebrado) : Json(nullptr);
}

}  // namespace balcora::app
