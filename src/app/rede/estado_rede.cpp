/*
 * Reads and changes the shared network state in short locked sections that only copy, move or
 * reset values. When the lock gives no result, readers fall back to an empty contact or a null
 * server.
 */
#include "app/rede/estado_rede.hpp"

#include "rede/servidor.hpp"

namespace balcora::app {

void definir_papel(Protegido<EstadoRede>& rede, Papel papel) {
    (void)rede.com([&](EstadoRede& r) { r.papel = static_cast<std::uint8_t>(papel); });
}

ContatoServidor ler_contato_servidor(Protegido<EstadoRede>& rede) {
    auto c = rede.com([](EstadoRede& r) { return ContatoServidor{r.aviso, r.contato, r.conectado}; });
    return c.value_or(ContatoServidor{});
}

std::shared_ptr<EstadoServidor> estado_do_servidor(Protegido<EstadoRede>& rede) {
    return rede.com([](EstadoRede& r) { return r.estado_servidor; }).value_or(nullptr);
}

void parar_servidor(Protegido<EstadoRede>& rede) {
    std::shared_ptr<rede::TarefaRede> parar;
    std::shared_ptr<EstadoServidor> servidor;
    std::shared_ptr<Anuncio> anuncio;
    (void)rede.com([&](EstadoRede& r) {
        // The handles move to locals that are released when the function returns, after the lock.
        // Dropped in here, the last one would stop its task while the lock is held.
        parar = std::move(r.parar);
        servidor = std::move(r.estado_servidor);
        anuncio = std::move(r.anuncio);
        r.aviso.reset();
        r.contato.reset();
        r.conectado = false;
    });
    // Stopped outside the lock: nothing waits while holding it.
    if (parar) parar->parar();
}

}  // namespace balcora::app
