// The audit-chain check walks the log as it reads it: its memory does not grow
// with the number of records (a store with years of records checks it on every
// manager's login). The test program counts the bytes it holds on the heap.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "dados/auditoria.hpp"
#include "dados/auditoria_cadeia.hpp"
#include "dados/banco.hpp"

namespace {

std::atomic<std::size_t> vivos{0};
std::atomic<std::size_t> pico{0};

void* reservar(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    auto agora = vivos += malloc_usable_size(p);
    for (auto visto = pico.load(); agora > visto && !pico.compare_exchange_weak(visto, agora);) {
    }
    return p;
}

void liberar(void* p) noexcept {
    if (!p) return;
    vivos -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return reservar(n); }
void* operator new[](std::size_t n) { return reservar(n); }
void operator delete(void* p) noexcept { liberar(p); }
void operator delete[](void* p) noexcept { liberar(p); }
void operator delete(void* p, std::size_t) noexcept { liberar(p); }
void operator delete[](void* p, std::size_t) noexcept { liberar(p); }

using namespace balcora::dados;

TEST(AuditoriaCadeia, ConfereSemGuardarOsRegistros) {
    auto banco = abrir_memoria_sem_dados();
    ASSERT_TRUE(banco);
    constexpr int REGISTROS = 30000;
    {
        auto c = banco->pool->emprestar();
        ASSERT_TRUE(c);
        auto t = Transacao::imediata(**c);
        ASSERT_TRUE(t);
        auto st = (*c)->preparar(
            "INSERT INTO auditoria (quando, usuario, computador, acao, detalhe, hash_anterior, hash) "
            "VALUES (?1, 'dono', 'CAIXA-1', 'venda_registrada', ?2, ?3, ?4)");
        ASSERT_TRUE(st);
        const std::string quando = "2026-12-16T20:00:00.000Z";
        std::string anterior(HASH_INICIAL);
        for (int i = 0; i < REGISTROS; ++i) {
            std::string detalhe = R"({"venda":)" + std::to_string(i) + R"(,"itens":")" + std::string(80, 'x') + "\"}";
            auto hash = hash_auditoria(anterior, quando, "dono", "CAIXA-1", "venda_registrada", detalhe);
            st->com(quando, detalhe, anterior, hash);
            ASSERT_TRUE(st->executar());
            st->reiniciar();
            anterior = hash;
        }
        ASSERT_TRUE(t->confirmar());
    }
    const auto antes = vivos.load();
    pico = antes;
    auto r = primeiro_registro_quebrado(*banco->pool);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::nullopt);
    // Holding the records would take several megabytes here.
    EXPECT_LT(pico.load() - antes, 256u * 1024);
}
