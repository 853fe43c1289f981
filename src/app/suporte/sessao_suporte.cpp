#include "app/suporte/sessao_suporte.hpp"

#include <utility>

namespace balcora::app {

namespace {

// Time since `desde`, zero when the clock reads earlier.
std::chrono::steady_clock::duration passado(Instante desde, Instante agora) {
    return agora > desde ? agora - desde : std::chrono::steady_clock::duration::zero();
}

const std::string* id_de(const FaseSuporte& f) {
    if (auto* a = std::get_if<FaseAceito>(&f)) return &a->id;
    if (auto* e = std::get_if<FaseEmAndamento>(&f)) return &e->id;
    return nullptr;
}

}  // namespace

std::string frase_suporte(ErroSuporte e) {
    switch (e) {
        case ErroSuporte::pedido_indisponivel:
            return "Este pedido de suporte não está mais disponível. Peça ao atendente para pedir de novo.";
        case ErroSuporte::sessao_aberta: return "Já existe um atendimento de suporte aberto neste computador.";
        case ErroSuporte::sem_sessao: return "Não há atendimento de suporte em andamento.";
        case ErroSuporte::tela_inteira:
            return "Para o atendente usar o mouse e o teclado, compartilhe a tela inteira (não uma janela).";
    }
    return {};
}

Protegido<SessaoSuporte>::Acesso travar_sessao(EstadoSuporte& s) {
    return s.sessao.travar_reparando([](SessaoSuporte& sessao) { sessao.fase = FaseLivre{}; });
}

void expirar_suporte(SessaoSuporte& s, Instante agora) {
    if (auto* a = std::get_if<FaseAceito>(&s.fase)) {
        if (passado(a->aceito_em, agora) > PRAZO_INICIO) s.fase = FaseLivre{};
    } else if (auto* e = std::get_if<FaseEmAndamento>(&s.fase)) {
        if (passado(e->iniciado_em, agora) > DURACAO_MAXIMA) s.fase = FaseLivre{};
        else if (passado(e->contato, agora) > PRAZO_CONTATO) e->controle = false;
    }
}

SituacaoSuporte situacao_da_sessao(SessaoSuporte& s, Instante agora) {
    expirar_suporte(s, agora);
    SituacaoSuporte r;
    if (auto* a = std::get_if<FaseAceito>(&s.fase)) {
        r.fase = "aceito";
        r.id = a->id;
        r.atendente = a->atendente;
        r.controlavel = a->monitor.has_value();
    } else if (auto* e = std::get_if<FaseEmAndamento>(&s.fase)) {
        r.fase = "em_andamento";
        r.id = e->id;
        r.atendente = e->atendente;
        r.controle = e->controle;
        r.controlavel = e->monitor.has_value();
        // The time of the session the user sees runs from the connection.
        if (e->conectado_em)
            r.segundos = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(passado(*e->conectado_em, agora)).count());
    }
    return r;
}

std::optional<MonitorCompartilhado> admitir(SessaoSuporte& s, Instante agora) {
    expirar_suporte(s, agora);
    auto* e = std::get_if<FaseEmAndamento>(&s.fase);
    if (!e || !e->controle || !e->monitor) return std::nullopt;
    while (!s.entradas_recentes.empty() && passado(s.entradas_recentes.front(), agora) >= std::chrono::seconds(1))
        s.entradas_recentes.pop_front();
    if (s.entradas_recentes.size() >= ENTRADAS_POR_SEGUNDO) return std::nullopt;
    s.entradas_recentes.push_back(agora);
    return e->monitor;
}

std::optional<std::string> tomar_atendimento(SessaoSuporte& s) {
    std::optional<std::string> id;
    if (const auto* i = id_de(s.fase)) id = *i;
    s.fase = FaseLivre{};
    return id;
}

std::expected<std::string, ErroSuporte> conferir_pedido(const SessaoSuporte& s, std::string_view id) {
    if (!std::holds_alternative<FaseLivre>(s.fase)) return std::unexpected(ErroSuporte::sessao_aberta);
    if (!s.pedido_pendente || s.pedido_pendente->id != id) return std::unexpected(ErroSuporte::pedido_indisponivel);
    return s.pedido_pendente->atendente;
}

void aceitar_atendimento(SessaoSuporte& s, std::string id, std::string atendente, Instante agora,
                         ServidoresIce ice) {
    s.pedido_pendente.reset();
    s.fase = FaseAceito{std::move(atendente), std::move(id), agora, std::nullopt, std::move(ice)};
}

void aplicar_status_da_nuvem(SessaoSuporte& s, std::string_view id, std::string_view status, Instante agora) {
    const std::string* atual = id_de(s.fase);
    if (!atual || *atual != id || status == "aceito") return;
    if (status != "em_andamento") {
        s.fase = FaseLivre{};
    } else if (auto* a = std::get_if<FaseAceito>(&s.fase)) {
        s.fase = FaseEmAndamento{std::move(a->atendente), std::move(a->id), agora, agora, a->monitor, false, std::nullopt};
    } else {
        std::get<FaseEmAndamento>(s.fase).contato = agora;
    }
}

std::expected<void, ErroSuporte> guardar_monitor(SessaoSuporte& s, const std::optional<MonitorCompartilhado>& monitor) {
    if (auto* a = std::get_if<FaseAceito>(&s.fase)) {
        a->monitor = monitor;
    } else if (auto* e = std::get_if<FaseEmAndamento>(&s.fase)) {
        if (e->monitor != monitor) e->controle = false;
        e->monitor = monitor;
    } else {
        return std::unexpected(ErroSuporte::sem_sessao);
    }
    return {};
}

bool desligar_controle(SessaoSuporte& s) {
    auto* e = std::get_if<FaseEmAndamento>(&s.fase);
    if (!e) return false;
    return std::exchange(e->controle, false);
}

std::expected<void, ErroSuporte> ligar_controle(SessaoSuporte& s, std::string_view id, Instante agora) {
    expirar_suporte(s, agora);
    auto* e = std::get_if<FaseEmAndamento>(&s.fase);
    if (!e) return std::unexpected(ErroSuporte::sem_sessao);
    if (!e->monitor) return std::unexpected(ErroSuporte::tela_inteira);
    if (e->id != id) return std::unexpected(ErroSuporte::sem_sessao);
    e->controle = true;
    return {};
}

SituacaoSuporte situacao_suporte(EstadoSuporte& s, Instante agora) {
    SituacaoSuporte r = [&] {
        auto sessao = travar_sessao(s);
        return situacao_da_sessao(*sessao, agora);
    }();
    r.tecla_emergencia = s.tecla.com([](TeclaEmergencia& t) { return t.ativa(); }).value_or(false);
    return r;
}

std::optional<MonitorCompartilhado> admitir_entrada(EstadoSuporte& s, Instante agora) {
    auto sessao = travar_sessao(s);
    return admitir(*sessao, agora);
}

bool controle_ativo(EstadoSuporte& s, Instante agora) {
    auto sessao = travar_sessao(s);
    expirar_suporte(*sessao, agora);
    auto* e = std::get_if<FaseEmAndamento>(&sessao->fase);
    return e && e->controle;
}

std::optional<std::string> atendimento_da_sessao(const SessaoSuporte& s) {
    if (const auto* i = id_de(s.fase)) return *i;
    return std::nullopt;
}

std::optional<std::string> atendimento_atual(EstadoSuporte& s) {
    auto sessao = travar_sessao(s);
    return atendimento_da_sessao(*sessao);
}

std::expected<void, ErroSuporte> conceder_controle(EstadoSuporte& s, std::string_view id, Instante agora) {
    auto sessao = travar_sessao(s);
    return ligar_controle(*sessao, id, agora);
}

}  // namespace balcora::app
