#include "app/suporte/entrada.hpp"

#include <algorithm>
#include <array>

#include "app/suporte/entrada_remota.hpp"
#include "app/suporte/sessao_suporte.hpp"

namespace balcora::app {

namespace pl = plataforma;

namespace {

constexpr std::uint32_t MOVER_ABSOLUTO = pl::MOUSE_MOVER | pl::MOUSE_AREA_VIRTUAL | pl::MOUSE_ABSOLUTO;

std::uint32_t flag_do_botao(std::uint8_t botao, bool apertar) {
    switch (botao) {
        case 0: return apertar ? pl::MOUSE_ESQUERDO_DESCE : pl::MOUSE_ESQUERDO_SOBE;
        case 1: return apertar ? pl::MOUSE_MEIO_DESCE : pl::MOUSE_MEIO_SOBE;
        default: return apertar ? pl::MOUSE_DIREITO_DESCE : pl::MOUSE_DIREITO_SOBE;
    }
}

pl::EntradaSintetica tecla(TeclaPresa t, bool sobe) {
    pl::EntradaSintetica e{.tipo = pl::EntradaSintetica::Tipo::teclado, .scan = t.scan};
    e.flags = pl::TECLA_POR_SCAN | (t.estendida ? pl::TECLA_ESTENDIDA : 0u) | (sobe ? pl::TECLA_SOBE : 0u);
    return e;
}

void enviar(pl::InjetorEntrada* injetor, std::span<const pl::EntradaSintetica> entradas) {
    if (injetor) injetor->enviar(entradas);
}

constexpr TeclaPresa F12{0x58, false};
constexpr auto AGORA_HA_POUCO = std::chrono::seconds(1);
constexpr std::array<TeclaPresa, 2> TRAVAS = {TeclaPresa{0x3A, false}, TeclaPresa{0x45, true}};  // CapsLock, NumLock

bool tem(const auto& lista, const TeclaPresa& t) { return std::ranges::find(lista, t) != std::ranges::end(lista); }

template <class T>
void trocar_para_o_fim(std::vector<T>& lista, const T& item, bool apertar) {
    std::erase(lista, item);
    if (apertar) lista.push_back(item);
}

}  // namespace

void soltar_tudo(EntradaPresa& presa, pl::InjetorEntrada* injetor) {
    for (const TeclaPresa& t : std::exchange(presa.teclas, {})) {
        const auto e = tecla(t, true);
        enviar(injetor, {&e, 1});
    }
    for (std::uint8_t b : std::exchange(presa.botoes, {})) {
        const pl::EntradaSintetica e{.flags = flag_do_botao(b, false)};
        enviar(injetor, {&e, 1});
    }
    for (const TeclaPresa& t : std::exchange(presa.alternadas, {})) {
        const std::array<pl::EntradaSintetica, 2> de_volta{tecla(t, false), tecla(t, true)};
        enviar(injetor, de_volta);
    }
}

bool do_atendente(EstadoSuporte& s, Instante agora, bool f12) {
    return s.entrada
        .com([&](EntradaPresa& presa) {
            const auto& em = f12 ? presa.f12_em : presa.botao_em;
            return em && agora - *em <= AGORA_HA_POUCO;
        })
        .value_or(false);
}

void tratar_entrada(EstadoSuporte& s, Instante agora, std::string_view mensagem) {
    auto evento = ler_evento_remoto(mensagem);
    if (!evento) return;
    pl::InjetorEntrada* injetor = s.ambiente.injetor.get();
    // Held from admission to the last input sent, so the lists always match
    // what went out; a record left by a failed holder is used all the same.
    auto presa = s.entrada.travar_reparando([](EntradaPresa&) {});
    auto monitor = admitir_entrada(s, agora);
    if (!monitor) {
        if (!presa->vazia() && !controle_ativo(s, agora))
            soltar_tudo(*presa, injetor);
        return;
    }
    const pl::AreaVirtual area = injetor ? injetor->area_virtual() : pl::AreaVirtual{};
    auto mover = [&](double x, double y) -> std::optional<pl::EntradaSintetica> {
        auto p = mapear_coordenadas(x, y, *monitor, area);
        if (!p) return std::nullopt;
        return pl::EntradaSintetica{.dx = p->first, .dy = p->second, .flags = MOVER_ABSOLUTO};
    };
    std::visit(
        [&](const auto& ev) {
            using T = std::decay_t<decltype(ev)>;
            if constexpr (std::is_same_v<T, MoverMouse>) {
                if (auto m = mover(ev.x, ev.y)) enviar(injetor, {&*m, 1});
            } else if constexpr (std::is_same_v<T, BotaoMouse>) {
                auto m = mover(ev.x, ev.y);
                if (!m) return;
                trocar_para_o_fim(presa->botoes, ev.botao, ev.apertar);
                presa->botao_em = agora;
                m->flags |= flag_do_botao(ev.botao, ev.apertar);
                enviar(injetor, {&*m, 1});
            } else if constexpr (std::is_same_v<T, RodaMouse>) {
                auto m = mover(ev.x, ev.y);
                if (!m) return;
                std::vector<pl::EntradaSintetica> lote{*m};
                if (ev.dy != 0) lote.push_back({.dados = ev.dy, .flags = pl::MOUSE_RODA});
                if (ev.dx != 0) lote.push_back({.dados = ev.dx, .flags = pl::MOUSE_RODA_HORIZONTAL});
                enviar(injetor, lote);
            } else {
                // A press of a lock key already down (a repeat) toggles nothing.
                if (ev.apertar && tem(TRAVAS, ev.tecla) && !tem(presa->teclas, ev.tecla))
                    trocar_para_o_fim(presa->alternadas, ev.tecla, !tem(presa->alternadas, ev.tecla));
                trocar_para_o_fim(presa->teclas, ev.tecla, ev.apertar);
                if (ev.apertar && ev.tecla == F12) presa->f12_em = agora;
                const auto e = tecla(ev.tecla, !ev.apertar);
                enviar(injetor, {&e, 1});
            }
        },
        *evento);
}

}  // namespace balcora::app
