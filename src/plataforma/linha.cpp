#include "plataforma/linha.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace balcora::plataforma {

namespace {
void* rodar(void* p) {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
}
}  // namespace

bool executar_com_pilha(std::size_t bytes_pilha, const std::function<void()>& f) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_t linha;
    bool ok = pthread_attr_setstacksize(&attr, bytes_pilha) == 0 &&
              pthread_create(&linha, &attr, rodar, const_cast<std::function<void()>*>(&f)) == 0;
    pthread_attr_destroy(&attr);
    if (ok) pthread_join(linha, nullptr);
    return ok;
}

void abaixar_prioridade_desta_linha() {
    // On Linux the nice value belongs to the thread; a failure leaves it as it was.
    const auto eu = static_cast<id_t>(gettid());
    (void)setpriority(PRIO_PROCESS, eu, std::min(19, getpriority(PRIO_PROCESS, eu) + 10));
}

void executar_em_segundo_plano(const std::function<void()>& f) {
    try {
        std::jthread([&f] {
            abaixar_prioridade_desta_linha();
            f();
        });
    } catch (const std::system_error&) {
        f();
    }
}

}  // namespace balcora::plataforma
