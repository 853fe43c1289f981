#include "plataforma/linha.hpp"

#include <pthread.h>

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

}  // namespace balcora::plataforma
