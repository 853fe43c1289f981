// The remote-support commands that need no cloud: the situation the
// interface reads, the attendant's input, and the choice of the shared screen.
#include "app/comandos.hpp"
#include "app/estado.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/captura.hpp"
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

}  // namespace

void registrar_comandos_suporte(Comandos& c) {
    c.implementar("suporte_situacao", suporte_situacao);
    c.implementar("suporte_entrada", suporte_entrada);
    c.implementar("suporte_captura", suporte_captura);
}

}  // namespace balcora::app
