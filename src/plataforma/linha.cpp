#include "plataforma/linha.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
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

void executar_em_segundo_plano(const std::function<void()>& f) {
    std::exception_ptr falha;
    try {
        std::jthread([&f, &falha] {
            // On Linux the nice value belongs to the thread, and an ordinary
            // process cannot raise it again: only this thread is lowered.
            const auto eu = static_cast<id_t>(gettid());
            (void)setpriority(PRIO_PROCESS, eu, std::min(19, getpriority(PRIO_PROCESS, eu) + 10));
            try {
                f();
            } catch (...) {
                falha = std::current_exception();  // an exception leaving a thread would end the program
            }
        });
    } catch (const std::system_error&) {
        return f();
    }
    if (falha) std::rethrow_exception(falha);
}

}  // namespace balcora::plataforma
