#include "app/suporte/aplicar.hpp"

#include <chrono>

#include "app/janela_permissoes.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "app/suporte/cliente_suporte.hpp"
#include "app/suporte/compartilhamento.hpp"
#include "app/suporte/entrada.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "app/suporte/sessoes_na_nuvem.hpp"
#include "dados/auditoria.hpp"

namespace balcora::app {

NovaJanela janela_faixa_suporte() {
    return NovaJanela{.rotulo = std::string(JANELA_SUPORTE),
                      .endereco = "index.html?janela=suporte-faixa",
                      .titulo = "Suporte remoto",
                      .largura = 620,
                      .altura = 52,
                      .moldura = false,
                      .sempre_no_topo = true,
                      .redimensionavel = false,
                      .fechavel = false,
                      .tomar_foco = false,
                      .na_barra_de_tarefas = false,
                      .posicao = NovaJanela::Posicao::topo_do_monitor_principal};
}

void aplicar_estado_suporte(Estado& estado) {
    EstadoSuporte& s = *estado.estado_suporte;
    const Instante agora = estado.relogio->monotonico();
    bool em_andamento = false, conectado = false, controle = false;
    std::optional<std::string> aberta;
    {
        auto sessao = travar_sessao(s);
        expirar_suporte(*sessao, agora);
        aberta = atendimento_da_sessao(*sessao);
        if (auto* e = std::get_if<FaseEmAndamento>(&sessao->fase)) {
            em_andamento = true;
            conectado = e->conectado_em.has_value();
            controle = e->controle;
        }
    }
    // A sharing outlives no session: the picture stops with its session.
    parar_compartilhamento_alheio(s, aberta);
    if (!(em_andamento && controle)) {
        auto presa = s.entrada.travar_reparando([](EntradaPresa&) {});
        if (!presa->vazia()) soltar_tudo(*presa, s.ambiente.injetor.get());
    }
    // A broken record skips this step. Letting the key go waits for its
    // thread, which never waits for the ending it starts. The key works while
    // the session connects too: the user may regret having accepted.
    (void)s.tecla.com([&](TeclaEmergencia& t) {
        if (!aberta) t.registro.reset();
        else if (!t.ativa() && s.ambiente.tecla && s.ambiente.ao_apertar_emergencia)
            t.registro = s.ambiente.tecla->registrar(s.ambiente.ao_apertar_emergencia);
    });
    Janelas* janelas = s.ambiente.janelas;
    if (janelas) {
        // The banner says someone is seeing the screen: not before they do.
        const bool faixa = em_andamento && conectado;
        const bool existe = janelas->existe(JANELA_SUPORTE);
        if (existe && !faixa) janelas->fechar(JANELA_SUPORTE);
        else if (!existe && faixa) janelas->abrir(janela_faixa_suporte());
    }
    SituacaoSuporte atual = [&] {
        auto sessao = travar_sessao(s);
        return situacao_da_sessao(*sessao, agora);
    }();
    atual.segundos = 0;
    auto mudou = s.ultima_situacao.com([&](std::optional<SituacaoSuporte>& ultima) {
        if (ultima == atual) return false;
        ultima = atual;
        return true;
    });
    if (mudou && *mudou && janelas) janelas->emitir(EVENTO_SUPORTE_MUDOU, "null");
}

std::optional<std::string> encerrar_localmente(Estado& estado, const std::optional<std::string>& so) {
    auto id = [&]() -> std::optional<std::string> {
        auto sessao = travar_sessao(*estado.estado_suporte);
        if (so && atendimento_da_sessao(*sessao) != so) return std::nullopt;
        return tomar_atendimento(*sessao);
    }();
    aplicar_estado_suporte(estado);
    return id;
}

void encerrar_suporte(Estado& estado, std::string_view por, const std::optional<std::string>& so) {
    // Before the end's own news, which the windows would take for an end elsewhere.
    Janelas* janelas = estado.estado_suporte->ambiente.janelas;
    if (por == POR_TECLA_EMERGENCIA && janelas) janelas->emitir(EVENTO_SUPORTE_EMERGENCIA, "null");
    // Ctrl+Alt+F12 the attendant sent: the core's key catches it, or the
    // main window does and ends the session as the person's end.
    const bool pelo_atendente = (por == POR_TECLA_EMERGENCIA || por == POR_CLIENTE) &&
                                do_atendente(*estado.estado_suporte, estado.relogio->monotonico(), true);
    auto id = encerrar_localmente(estado, so);
    if (!id) return;
    // The attendant is told after the end here; the answer changes nothing
    // here, and one that does not come leaves the end to the next start.
    if (chamar_suporte(estado, "encerrar", nlohmann::ordered_json{{"id", *id}})) esquecer_sessao_na_nuvem(estado, *id);
    nlohmann::ordered_json detalhe;
    detalhe["atendimento"] = *id;
    detalhe["por"] = por;
    auditar_suporte(estado, "suporte_encerrado", detalhe, pelo_atendente);
}

void encerrar_suporte_ao_sair(Estado& estado) {
    // The sharing is taken out first, so that its process is waited for
    // here: the attendant hears "fim" while the cloud is told.
    auto processo = tirar_compartilhamento(*estado.estado_suporte);
    encerrar_suporte(estado, POR_FIM_DO_PROGRAMA);
    processo.reset();
    // Sharings that ended earlier may still be finishing.
    plataforma::ProcessoLinhas::esperar_largados();
}

void auditar_suporte(Estado& estado, std::string_view acao, const nlohmann::ordered_json& detalhe,
                     bool pelo_atendente) {
    auto login = estado.sessao_equipe.com([](std::optional<SessaoEquipe>& s) {
        return s ? std::optional<std::string>(s->login) : std::nullopt;
    });
    const std::string usuario = pelo_atendente      ? std::string(USUARIO_ATENDENTE)
                                : login && *login ? **login
                                                  : std::string("sem-login");
    const std::string texto = detalhe.dump();
    if (estado.banco.pool)
        (void)dados::registrar_auditoria(*estado.banco.pool, {usuario, estado.computador, acao, texto});
}

void iniciar_suporte(const std::shared_ptr<Estado>& estado, Runtime& runtime, Janelas* janelas,
                     AmbienteSuporte servicos) {
    std::weak_ptr<Estado> fraco = estado;
    servicos.janelas = janelas;
    if (!servicos.tarefa) servicos.tarefa = [&runtime](std::function<void()> f) { runtime.tarefa(std::move(f)); };
    // The key's thread only starts the ending: the ending lets the key go,
    // which waits for that same thread.
    servicos.ao_apertar_emergencia = [fraco, tarefa = servicos.tarefa] {
        tarefa([fraco] {
            if (auto e = fraco.lock()) encerrar_suporte(*e, POR_TECLA_EMERGENCIA);
        });
    };
    servicos.ao_terminar_compartilhamento = [fraco, tarefa = servicos.tarefa](std::string id, std::string motivo) {
        tarefa([fraco, id = std::move(id), motivo = std::move(motivo)] {
            if (auto e = fraco.lock()) encerrar_suporte(*e, motivo, id);
        });
    };
    servicos.reaplicar = [fraco, tarefa = servicos.tarefa] {
        tarefa([fraco] {
            if (auto e = fraco.lock()) aplicar_estado_suporte(*e);
        });
    };
    if (!servicos.repetir)
        servicos.repetir = [&runtime](std::chrono::steady_clock::duration intervalo, std::function<bool()> passo) {
            runtime.repetir(intervalo, intervalo, std::move(passo));
        };
    auto repetir = servicos.repetir;
    auto tarefa = servicos.tarefa;
    estado->estado_suporte->ambiente = std::move(servicos);
    // Sessions an earlier run left open in the cloud (killed in a session) end there now.
    if (!sessoes_na_nuvem(*estado).empty())
        tarefa([fraco] {
            if (auto e = fraco.lock()) encerrar_sessoes_deixadas(*e);
        });
    // The poll: the time limits take visible effect within 5 seconds even
    // when no command runs. It calls nothing in the cloud.
    repetir(std::chrono::seconds(5), [fraco] {
        auto e = fraco.lock();
        if (!e) return false;
        aplicar_estado_suporte(*e);
        return true;
    });
}

}  // namespace balcora::app
