// A line-speaking helper process that misbehaves: it exits at once, stops
// reading its input, writes a line without end, or freezes. Writing to it never
// waits nor raises SIGPIPE (this test process keeps SIGPIPE's default, so a
// raised one ends it), and its end is reported once with bounded memory.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include <signal.h>
#include <mutex>
#include <vector>

#include "apoio/aguardar.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "plataforma/suporte/processo_linhas.hpp"

using namespace balcora;
using plataforma::ProcessoLinhas;

namespace {

struct Ouvido {
    std::mutex m;
    std::vector<std::string> linhas;
    std::atomic<int> fins = 0;
    std::size_t maior = 0;
    ProcessoLinhas::AoLer ao_ler() {
        return [this](std::optional<std::string> linha) {
            if (!linha) {
                ++fins;
                return;
            }
            std::scoped_lock lk(m);
            maior = std::max(maior, linha->size());
            linhas.push_back(std::move(*linha));
        };
    }
};

std::string script(const teste::PastaTemporaria& pasta, const std::string& nome, const std::string& corpo) {
    const auto caminho = pasta / nome;
    std::ofstream(caminho) << "#!/bin/sh\n" << corpo << "\n";
    std::filesystem::permissions(caminho, std::filesystem::perms::owner_all);
    return caminho.string();
}

// Writes until the process is reported gone; how many lines were taken.
int escrever_ate_recusar(ProcessoLinhas& p, Ouvido& o) {
    const std::string linha(100, 'x');
    int aceitas = 0;
    for (int i = 0; i < 100000 && p.escrever(linha); ++i) ++aceitas;
    EXPECT_TRUE(teste::aguardar([&] { return o.fins == 1; }));
    EXPECT_FALSE(p.escrever(linha));
    return aceitas;
}

TEST(ProcessoLinhas, EcoEmOrdemMesmoComAEntradaCheia) {
    teste::PastaTemporaria pasta;
    Ouvido o;
    auto p = ProcessoLinhas::iniciar(script(pasta, "eco", "exec cat"), o.ao_ler());
    ASSERT_TRUE(p);
    // Far more than the input holds at once: what waits goes out as the process
    // reads. In bursts that stay under what may wait unread, since a process that
    // falls that far behind is ended (a busy machine may not run it for a while).
    for (int rajada = 0; rajada < 20000; rajada += 2500) {
        for (int i = rajada; i < rajada + 2500; ++i) ASSERT_TRUE(p->escrever(std::to_string(i) + std::string(50, '.')));
        ASSERT_TRUE(teste::aguardar([&] {
            std::scoped_lock lk(o.m);
            return o.linhas.size() == static_cast<std::size_t>(rajada + 2500);
        }));
    }
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(o.linhas[i], std::to_string(i) + std::string(50, '.'));
    // Let go, it gets the end of its input and finishes on its own.
    p.reset();
    EXPECT_EQ(o.fins, 1);
}

TEST(ProcessoLinhas, ProcessoQueSaiOuParaDeLerNaoPrendeQuemEscreve) {
    struct Caso {
        const char* nome;
        const char* corpo;
        int aceitas_no_maximo;
    };
    const Caso casos[] = {
        {"sai", "exit 0", 100000},
        {"sai_depois_de_falar", "echo '{\"e\":\"oferta\"}'", 100000},
        // Never reads its input: what waits for it is bounded.
        {"surdo", "exec tail -f /dev/null", (ProcessoLinhas::MAIOR_ATRASO + 256 * 1024) / 101},
    };
    for (const auto& c : casos) {
        teste::PastaTemporaria pasta;
        Ouvido o;
        auto p = ProcessoLinhas::iniciar(script(pasta, c.nome, c.corpo), o.ao_ler());
        ASSERT_TRUE(p) << c.nome;
        p->prazo = std::chrono::milliseconds(0);
        if (std::string_view(c.nome) == "sai") {
            ASSERT_TRUE(teste::aguardar([&] { return o.fins == 1; }));
        }
        EXPECT_LE(escrever_ate_recusar(*p, o), c.aceitas_no_maximo) << c.nome;
        p.reset();
        EXPECT_EQ(o.fins, 1) << c.nome;
    }
}

TEST(ProcessoLinhas, LinhaSemFimEncerraComMemoriaLimitada) {
    teste::PastaTemporaria pasta;
    Ouvido o;
    // A first line, then bytes without a newline for ever.
    auto p = ProcessoLinhas::iniciar(script(pasta, "sem_fim", "echo primeira; exec cat /dev/zero"), o.ao_ler());
    ASSERT_TRUE(p);
    p->prazo = std::chrono::milliseconds(0);
    ASSERT_TRUE(teste::aguardar([&] { return o.fins == 1; }));
    EXPECT_EQ(o.linhas, std::vector<std::string>{"primeira"});
    EXPECT_FALSE(p->escrever("depois"));
    p.reset();
    EXPECT_EQ(o.fins, 1);
}

// Watched, a process that goes silent past the limit is killed and its end
// reported; one that keeps talking, or is no longer watched, is left alone.
TEST(ProcessoLinhas, ProcessoCaladoAlemDoLimiteEMorto) {
    teste::PastaTemporaria pasta;
    Ouvido falante, calado;
    auto vivo = ProcessoLinhas::iniciar(script(pasta, "falante", "while :; do echo vivo; sleep 0.05; done"),
                                        falante.ao_ler());
    // It says its process id, then stops itself, as a frozen process is.
    auto parado = ProcessoLinhas::iniciar(script(pasta, "calado", "echo $$; kill -STOP $$"), calado.ao_ler());
    Ouvido dispensado;
    auto deixado = ProcessoLinhas::iniciar(script(pasta, "dispensado", "kill -STOP $$"), dispensado.ao_ler());
    ASSERT_TRUE(vivo && parado && deixado);
    ASSERT_TRUE(teste::aguardar([&] {
        std::scoped_lock lk(calado.m);
        return !calado.linhas.empty();
    }));
    const pid_t pid = std::stoi(calado.linhas[0]);
    for (auto* p : {vivo.get(), parado.get(), deixado.get()}) p->vigiar_silencio(std::chrono::milliseconds(300));
    deixado->vigiar_silencio(std::nullopt);
    ASSERT_TRUE(teste::aguardar([&] { return calado.fins == 1; }));
    // Killed (a stopped process takes no other signal), so it is reaped at once.
    parado->prazo = std::chrono::milliseconds(10000);
    const auto antes = std::chrono::steady_clock::now();
    parado.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(5));
    EXPECT_NE(::kill(pid, 0), 0);
    // Three limits' worth of lines later the talking one is still heard.
    const auto ouvidas = [&] {
        std::scoped_lock lk(falante.m);
        return falante.linhas.size();
    };
    const auto n = ouvidas();
    EXPECT_TRUE(teste::aguardar([&] { return ouvidas() > n + 18; }));
    EXPECT_EQ(falante.fins, 0);
    EXPECT_EQ(dispensado.fins, 0);
    vivo->prazo = deixado->prazo = std::chrono::milliseconds(0);
}

}  // namespace
