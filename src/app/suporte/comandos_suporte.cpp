// The remote-support commands that need no cloud: the situation the
// interface reads, the attendant's input, and the choice of the shared screen.
#include "app/comandos.hpp"
#include "app/estado.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/captura.hpp"
#include "app/suporte/cliente_suporte.hpp"
#include "app/suporte/compartilhamento.hpp"
#include "app/suporte/entrada.hpp"
#include "app/suporte/sessao_suporte.hpp"

namespace balcora::app {

namespace {

// row {"suporte_situacao", {}}: never fails; reading it applies the time limits.
Retorno<SituacaoSuporte> suporte_situacao(const Chamada& ch) {
    return situacao_suporte(*ch.estado.estado_suporte, ch.estado.relogio->monotonico());
}

// row {"suporte_entrada", {"mensagem"}}: always null.
Retorno<void> suporte_entrada(const Chamada& ch, const std::string& mensagem) {
    tratar_entrada(*ch.estado.estado_suporte, ch.estado.relogio->monotonico(), mensagem);
    return {};
}

// row {"suporte_captura", {"captura"}}
Retorno<RespostaCaptura> suporte_captura(const Chamada& ch, const CapturaTela& captura) {
    EstadoSuporte& s = *ch.estado.estado_suporte;
    // The desktop is read before the session lock is taken.
    std::vector<plataforma::MonitorDaTela> monitores;
    DispositivoDaTela dispositivo;
    if (auto telas = s.ambiente.telas) {
        monitores = telas->monitores();
        dispositivo = [telas](std::uint32_t n) { return telas->dispositivo(n); };
    }
    const auto monitor = escolher_monitor(captura, monitores, dispositivo);
    auto guardado = [&] {
        auto sessao = travar_sessao(s);
        return guardar_monitor(*sessao, monitor);
    }();
    if (!guardado) return std::unexpected(Falha(frase_suporte(guardado.error())));
    aplicar_estado_suporte(ch.estado);
    return RespostaCaptura{monitor.has_value()};
}

// row {"suporte_monitores", {}}: what the user may share, the primary monitor first.
Retorno<std::vector<MonitorParaEscolha>> suporte_monitores(const Chamada& ch) {
    auto lista = monitores_para_compartilhar(*ch.estado.estado_suporte);
    if (!lista) return std::unexpected(Falha(lista.error()));
    return std::move(*lista);
}

// The sharing process has this long to hand its offer (the candidates'
// gathering alone may take ten seconds).
constexpr std::chrono::seconds PRAZO_OFERTA{20};

// row {"suporte_compartilhar", {}}: shares the monitor chosen with
// `suporte_captura` and hands the offer to the cloud.
Retorno<RespostaCompartilhar> suporte_compartilhar(const Chamada& ch) {
    EstadoSuporte& s = *ch.estado.estado_suporte;
    auto sdp = TRY(iniciar_compartilhamento(ch.estado, PRAZO_OFERTA));
    if (auto entregue = entregar_oferta(ch.estado, sdp); !entregue) {
        parar_compartilhamento_alheio(s, std::nullopt);
        return std::unexpected(entregue.error());
    }
    auto [largura, altura] = tamanho_compartilhado(s);
    return RespostaCompartilhar{largura, altura};
}

// row {"suporte_avisar_controle", {"concedido"}}: tells the attendant whether
// mouse and keyboard are theirs; nothing when the channel is not open.
Retorno<void> suporte_avisar_controle(const Chamada& ch, bool concedido) {
    avisar_controle(*ch.estado.estado_suporte, concedido);
    return {};
}

}  // namespace

void registrar_comandos_suporte(Comandos& c) {
    c.implementar("suporte_situacao", suporte_situacao);
    c.implementar("suporte_entrada", suporte_entrada);
    c.implementar("suporte_captura", suporte_captura);
    c.implementar("suporte_monitores", suporte_monitores);
    c.implementar("suporte_compartilhar", suporte_compartilhar);
    c.implementar("suporte_avisar_controle", suporte_avisar_controle);
}

}  // namespace balcora::app
