#include "plataforma/linha.hpp"

#include <pthread.h>
#include <sched.h>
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
            // On Linux the nice value and the scheduling policy belong to the
            // thread, and an ordinary process cannot raise them again: only
            // this thread is lowered. In the idle class a waking thread of
            // the window takes the processor from this work at once: at the
            // till beside a year's report and a backup, the window's and the
            // page's main threads waited 2-3 s and 1.1-1.5 s in 20 s for a
            // processor with nice 10 alone, 1.5 s and 0.9 s so. This work
            // still gets what is left, and a small share when nothing is.
            const auto eu = static_cast<id_t>(gettid());
            (void)setpriority(PRIO_PROCESS, eu, std::min(19, getpriority(PRIO_PROCESS, eu) + 10));
            const sched_param nenhuma{};
            (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &nenhuma);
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
