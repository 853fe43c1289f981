// The remote-support commands that talk to the maker's cloud: the request and
// the user's answer, the offer and the attendant's answer, control, the end
// and the history. No session lock is held while the cloud answers: each
// command reads the session, calls, and re-checks it before applying the reply.
#include "app/comandos.hpp"
#include "app/contexto.hpp"
#include "app/estado.hpp"
#include "app/janela_permissoes.hpp"
#include "app/janelas.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/captura.hpp"
#include "app/suporte/cliente_suporte.hpp"
#include "app/suporte/compartilhamento.hpp"
#include "app/suporte/entrada.hpp"
#include "app/suporte/sessao_suporte.hpp"
#include "app/suporte/sessoes_na_nuvem.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::app {

namespace {

// Wraps the user's sentence for the error, so any command can return it whatever its result type
// is.
std::unexpected<Falha> recusa(ErroSuporte e) { return std::unexpected(Falha(frase_suporte(e))); }

// Forgets the acceptance in flight of `id` when the acceptance ends, however it ends.
struct AceiteEmCurso {
    EstadoSuporte& s;
    std::string id;
    // Compares ids first, so a finished acceptance doesn't wipe the mark of another. It takes the
    // session lock itself, so the object must die with that lock free.
    ~AceiteEmCurso() {
        auto sessao = travar_sessao(s);
        if (sessao->aceitando == id) sessao->aceitando.reset();
    }
};

// row {"suporte_pendente", {}}
Retorno<> suporte_pendente(const Chamada& ch) {
    Estado& estado = ch.estado;
    EstadoSuporte& s = *estado.estado_suporte;
    // A refusal known on this computer is a normal answer with its reason, and the cloud isn't
    // called. A failure on the next step comes back as an error instead.
    if (auto motivo = suporte_recusado_aqui(estado))
        return Json{{"disponivel", false}, {"motivo", *motivo}, {"pedido", nullptr}, {"aviso", nullptr}};
    const auto dispositivo = TRY(exigir_suporte_disponivel(estado));
    Json campos = Json::object();
    campos["versao"] = contexto::VERSAO;
    auto bruta = TRY(chamar_suporte(estado, "pendente", campos));
    auto resposta = TRY(ler_resposta_suporte<RespostaPendente>(bruta));
    Json aviso = aviso_do_suporte(estado, resposta.canal, dispositivo);

    // Stays empty unless the cloud reports a request still waiting, so any other status clears the
    // pending request stored below.
    std::optional<PedidoPendente> esperando;
    Json pedido = nullptr;
    bool manter_pendente = false;  // the request is being accepted right now
    if (const auto& p = resposta.pedido) {
        auto id = nuvem::normalizar_uuid(p->id);
        // An unusable id fails the whole command before anything in the session changes.
        if (!id) return std::unexpected(Falha(FRASE_RESPOSTA_INESPERADA));
        const auto atendente = nome_do_atendente(p->atendente.value_or(""));
        switch (p->status) {
            case StatusAtendimento::pedido: {
                esperando = PedidoPendente{*id, atendente};
                pedido = Json::object();
                pedido["id"] = *id;
                pedido["atendente"] = atendente;
                pedido["expiraEm"] = p->expira_em ? Json(limpar_nome(*p->expira_em, 40)) : Json(nullptr);
                break;
            }
            case StatusAtendimento::aceito:
            case StatusAtendimento::em_andamento: {
                // The lambda limits the lock to the comparison, so it is free again before the
                // cloud is called below.
                const bool conhecido = [&] {
                    auto sessao = travar_sessao(s);
                    // The cloud may already say accepted while suporte_aceitar still waits for its
                    // reply and the phase here hasn't moved. Without this mark, the poll would
                    // take that session for an unknown one and end it.
                    manter_pendente = sessao->aceitando == *id;
                    return manter_pendente || atendimento_da_sessao(*sessao) == *id;
                }();
                // The cloud believes in a session this computer does not have (after a restart).
                if (!conhecido && chamar_suporte(estado, "encerrar", Json{{"id", *id}})) esquecer_sessao_na_nuvem(estado, *id);
                break;
            }
            default: break;
        }
    }
    {
        auto sessao = travar_sessao(s);
        // The lock was released since the first look, so the mark is read again. While the
        // acceptance still runs, the empty `esperando` must not replace the request
        // suporte_aceitar is about to check a second time. Once the mark is gone, the cloud's
        // reply decides.
        if (!(manter_pendente && sessao->aceitando)) sessao->pedido_pendente = std::move(esperando);
    }
    aplicar_estado_suporte(estado);
    return Json{{"disponivel", true}, {"motivo", nullptr}, {"pedido", std::move(pedido)}, {"aviso", std::move(aviso)}};
}

// row {"suporte_aceitar", {"id"}}
Retorno<> suporte_aceitar(const Chamada& ch, const std::string& texto) {
    Estado& estado = ch.estado;
    EstadoSuporte& s = *estado.estado_suporte;
    auto id = nuvem::normalizar_uuid(texto);
    // A text that isn't a uuid gets the same refusal as a request that is no longer there.
    if (!id) return recusa(ErroSuporte::pedido_indisponivel);
    {
        auto sessao = travar_sessao(s);
        // The check and the mark share one lock, so no poll can run between them and see a checked
        // request without its mark.
        if (auto a = conferir_pedido(*sessao, *id); !a) return recusa(a.error());
        sessao->aceitando = *id;
    }
    // Created after the block above has released the lock, because its destructor takes it. From
    // here on every return, including those inside TRY, clears the mark.
    AceiteEmCurso em_curso{s, *id};
    auto bruta = TRY(chamar_suporte(estado, "aceitar", Json{{"id", *id}}));
    auto resposta = TRY(ler_resposta_suporte<RespostaAceite>(bruta));
    // Any other status means the request can't be accepted any more. Nothing has been remembered
    // or changed in the phase at this point.
    if (resposta.status != StatusAtendimento::aceito) return recusa(ErroSuporte::pedido_indisponivel);
    // From here the cloud holds it accepted, whatever happens to this program.
    lembrar_sessao_na_nuvem(estado, *id);
    std::string atendente;
    // The cleaned list is used twice: converted for the sharing process below, then returned to
    // the window, so it is moved only in the last line.
    Json servidores = servidores_ice(resposta.ice_servers);
    {
        auto sessao = travar_sessao(s);
        // Second check, because the request may have been refused or replaced while the cloud was
        // answering. Only a request that still passes moves the session on.
        auto a = conferir_pedido(*sessao, *id);
        if (!a) return recusa(a.error());
        // Copied out so the audit entry below can be written without the lock.
        atendente = *a;
        aceitar_atendimento(*sessao, *id, atendente, estado.relogio->monotonico(),
                            converter_servidores_ice(servidores));
    }
    Json detalhe = Json::object();
    detalhe["atendimento"] = *id;
    detalhe["atendente"] = atendente;
    auditar_suporte(estado, "suporte_aceito", detalhe);
    aplicar_estado_suporte(estado);
    return Json{{"iceServers", std::move(servidores)}};
}

// row {"suporte_recusar", {"id"}}
Retorno<void> suporte_recusar(const Chamada& ch, const std::string& texto) {
    Estado& estado = ch.estado;
    auto id = nuvem::normalizar_uuid(texto);
    if (!id) return recusa(ErroSuporte::pedido_indisponivel);
    std::string atendente;
    {
        auto sessao = travar_sessao(*estado.estado_suporte);
        auto a = conferir_pedido(*sessao, *id);
        if (!a) return recusa(a.error());
        atendente = *a;
        // Dropped before the cloud is told, so the request disappears here even if the call fails.
        sessao->pedido_pendente.reset();
    }
    // A failed call returns here, so the refusal is audited only after the cloud took it.
    TRY(chamar_suporte(estado, "recusar", Json{{"id", *id}}));
    Json detalhe = Json::object();
    detalhe["atendimento"] = *id;
    detalhe["atendente"] = atendente;
    auditar_suporte(estado, "suporte_recusado", detalhe);
    aplicar_estado_suporte(estado);
    return {};
}

// row {"suporte_atencao", {}}: brings the main window forward when there is something to answer.
Retorno<void> suporte_atencao(const Chamada& ch) {
    // Something to answer means a waiting request or a phase other than free. The lock is gone
    // before the window is touched.
    const bool algo = [&] {
        auto sessao = travar_sessao(*ch.estado.estado_suporte);
        return sessao->pedido_pendente.has_value() || !std::holds_alternative<FaseLivre>(sessao->fase);
    }();
    Janelas* janelas = ch.estado.estado_suporte->ambiente.janelas;
    // Without windows in the support environment, those of the calling window's application serve
    // instead.
    if (!janelas && ch.origem) janelas = &ch.origem->app.janelas;
    // With nothing to answer or no main window, the command does nothing and still succeeds.
    if (algo && janelas && janelas->existe(JANELA_PRINCIPAL)) janelas->mostrar(JANELA_PRINCIPAL);
    return {};
}

// row {"suporte_oferta", {"sdp"}}
Retorno<void> suporte_oferta(const Chamada& ch, const std::string& sdp) { return entregar_oferta(ch.estado, sdp); }

// row {"suporte_estado", {}}
Retorno<> suporte_estado(const Chamada& ch) {
    Estado& estado = ch.estado;
    EstadoSuporte& s = *estado.estado_suporte;
    auto id = atendimento_atual(s);
    // Without a session the answer is "encerrado" straight away, with no cloud call.
    if (!id) return Json{{"status", "encerrado"}, {"resposta", nullptr}};
    auto bruta = TRY(chamar_suporte(estado, "estado", Json{{"id", *id}}));
    auto resposta = TRY(ler_resposta_suporte<RespostaEstado>(bruta));
    {
        auto sessao = travar_sessao(s);
        // The id goes with the status because the session may have changed while the lock was free
        // during the call.
        aplicar_status_da_nuvem(*sessao, *id, nome_status(resposta.status), estado.relogio->monotonico());
    }
    // Any status but accepted or in progress means the cloud holds nothing open for this id, so
    // the note of it can go.
    if (resposta.status != StatusAtendimento::aceito && resposta.status != StatusAtendimento::em_andamento)
        esquecer_sessao_na_nuvem(estado, *id);
    aplicar_estado_suporte(estado);
    // Stays null unless the session is in progress and its answer is an acceptable description.
    // Repeated polls return the same answer, but aplicar_resposta passes it to the process only
    // the first time.
    Json devolvida = nullptr;
    if (resposta.status == StatusAtendimento::em_andamento && resposta.resposta &&
        descricao_sessao_aceitavel(*resposta.resposta)) {
        devolvida = *resposta.resposta;
        aplicar_resposta(s, *id, *resposta.resposta);
    }
    return Json{{"status", nome_status(resposta.status)}, {"resposta", std::move(devolvida)}};
}

// Control off here at once, then the cloud told; its answer is not waited on for anything.
void retirar_controle(Estado& estado) {
    EstadoSuporte& s = *estado.estado_suporte;
    // The attendant may click "Retirar mouse e teclado" too.
    const bool pelo_atendente = do_atendente(s, estado.relogio->monotonico(), false);
    // Keeps what desligar_controle returned, which decides at the end whether the withdrawal is
    // audited.
    const bool estava = [&] {
        auto sessao = travar_sessao(s);
        return desligar_controle(*sessao);
    }();
    aplicar_estado_suporte(estado);
    std::optional<std::string> id;
    {
        auto sessao = travar_sessao(s);
        // Only a session in progress has an id to report. In any other phase the control is off
        // here and the cloud isn't called.
        if (auto* e = std::get_if<FaseEmAndamento>(&sessao->fase)) id = e->id;
    }
    if (!id) return;
    Json campos = Json::object();
    campos["id"] = *id;
    campos["concedido"] = false;
    (void)chamar_suporte(estado, "controle", campos);
    if (estava) auditar_suporte(estado, "suporte_controle_retirado", Json{{"atendimento", *id}}, pelo_atendente);
}

// row {"suporte_controle", {"concedido"}}
Retorno<SituacaoSuporte> suporte_controle(const Chamada& ch, bool concedido) {
    Estado& estado = ch.estado;
    EstadoSuporte& s = *estado.estado_suporte;
    // The two directions run in opposite order. Granting asks the cloud first and turns control on
    // here only after its yes, while withdrawing acts here first and then tells the cloud.
    if (concedido) {
        std::string id;
        {
            auto sessao = travar_sessao(s);
            // Expires first, so a session past its time isn't granted control just because its
            // phase hasn't been updated yet.
            expirar_suporte(*sessao, estado.relogio->monotonico());
            auto* e = std::get_if<FaseEmAndamento>(&sessao->fase);
            if (!e) return recusa(ErroSuporte::sem_sessao);
            // Control needs a chosen monitor, so a session without one is refused before the cloud
            // hears of it.
            if (!e->monitor) return recusa(ErroSuporte::tela_inteira);
            id = e->id;
        }
        Json campos = Json::object();
        campos["id"] = id;
        campos["concedido"] = true;
        auto bruta = TRY(chamar_suporte(estado, "controle", campos));
        auto resposta = TRY(ler_resposta_suporte<RespostaControle>(bruta));
        // Both are required: a session in progress whose reply has control false is refused too.
        if (resposta.status != StatusAtendimento::em_andamento || !resposta.controle)
            return recusa(ErroSuporte::sem_sessao);
        // The id is passed again since the session may have ended during the call. A refusal here
        // leaves no audit entry.
        if (auto c = conceder_controle(s, id, estado.relogio->monotonico()); !c) return recusa(c.error());
        auditar_suporte(estado, "suporte_controle_liberado", Json{{"atendimento", id}});
        aplicar_estado_suporte(estado);
    } else {
        retirar_controle(estado);
    }
    return situacao_suporte(s, estado.relogio->monotonico());
}

// row {"suporte_retirar_controle", {}}
Retorno<SituacaoSuporte> suporte_retirar_controle(const Chamada& ch) {
    // Same path as suporte_controle with false, so both commands audit and notify alike.
    retirar_controle(ch.estado);
    return situacao_suporte(*ch.estado.estado_suporte, ch.estado.relogio->monotonico());
}

// row {"suporte_encerrar", {}}
Retorno<SituacaoSuporte> suporte_encerrar(const Chamada& ch) {
    encerrar_suporte(ch.estado, POR_CLIENTE);
    // Read after the end has been applied, so the window receives the resulting situation.
    return situacao_suporte(*ch.estado.estado_suporte, ch.estado.relogio->monotonico());
}

// row {"suporte_historico", {}}: guarded by the table (acessar_gerencia).
Retorno<std::vector<ItemHistorico>> suporte_historico(const Chamada& ch) {
    auto bruta = TRY(chamar_suporte(ch.estado, "historico"));
    return TRY(ler_historico(bruta));
}

}  // namespace

Retorno<void> entregar_oferta(Estado& estado, const std::string& sdp) {
    // Checked before the session is even looked at, so an unacceptable description is never sent
    // to the cloud.
    if (!descricao_sessao_aceitavel(sdp)) return std::unexpected(Falha(FRASE_PREPARAR));
    std::string id;
    {
        auto sessao = travar_sessao(*estado.estado_suporte);
        expirar_suporte(*sessao, estado.relogio->monotonico());
        // Offers belong to the accepted phase alone. A session already in progress is refused with
        // the same error as none at all.
        auto* a = std::get_if<FaseAceito>(&sessao->fase);
        if (!a) return recusa(ErroSuporte::sem_sessao);
        id = a->id;
    }
    Json campos = Json::object();
    campos["id"] = id;
    campos["sdp"] = sdp;
    // Only success matters here: the reply's content is dropped, and a failure goes back to the
    // caller.
    TRY(chamar_suporte(estado, "oferta", campos));
    return {};
}

void registrar_comandos_suporte_nuvem(Comandos& c) {
    // These names must stay equal to those in the row comments above each function, since the name
    // is what ties a command to its code.
    c.implementar("suporte_pendente", suporte_pendente);
    c.implementar("suporte_aceitar", suporte_aceitar);
    c.implementar("suporte_recusar", suporte_recusar);
    c.implementar("suporte_atencao", suporte_atencao);
    c.implementar("suporte_oferta", suporte_oferta);
    c.implementar("suporte_estado", suporte_estado);
    c.implementar("suporte_controle", suporte_controle);
    c.implementar("suporte_retirar_controle", suporte_retirar_controle);
    c.implementar("suporte_encerrar", suporte_encerrar);
    c.implementar("suporte_historico", suporte_historico);
}

}  // namespace balcora::app
