#include "dados/leitura_paralela.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {

Resultado<void> fazer_sem_excecao(const Tarefa& t, const Conexao& c) {
    try {
        return t.fazer(c);
    } catch (const std::exception& e) {
        return std::unexpected(ErroDados::consulta(e.what()));
    } catch (...) {
        return std::unexpected(ErroDados::consulta("falha inesperada numa tarefa de leitura"));
    }
}

// What the connections share while the tasks run.
class Andamento {
public:
    explicit Andamento(std::vector<Tarefa>& tarefas) : tarefas_(tarefas), terminadas_(tarefas.size(), false) {}

    // Takes the next task and runs it on `c`, until none is left.
    void trabalhar(const Conexao& c) {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lk(mutex_);
                if (proxima_ == tarefas_.size()) return;
                i = proxima_++;
                mudou_.wait(lk, [&] {
                    return falhou_ || std::ranges::all_of(tarefas_[i].depois_de, [&](std::size_t d) {
                               return d < i && terminadas_[d];
                           });
                });
                if (falhou_) {
                    terminadas_[i] = true;
                    continue;
                }
            }
            auto r = fazer_sem_excecao(tarefas_[i], c);
            {
                std::lock_guard lk(mutex_);
                terminadas_[i] = true;
                if (!r && (!erro_ || i < erro_->first)) erro_.emplace(i, std::move(r.error()));
                falhou_ = falhou_ || !r;
            }
            mudou_.notify_all();
        }
    }

    Resultado<void> resultado() const {
        if (erro_) return std::unexpected(erro_->second);
        return {};
    }

private:
    std::vector<Tarefa>& tarefas_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    std::size_t proxima_ = 0;
    std::vector<bool> terminadas_;
    bool falhou_ = false;
    std::optional<std::pair<std::size_t, ErroDados>> erro_;
};

}  // namespace

Resultado<void> executar_tarefas(std::span<const Conexao* const> conexoes, std::vector<Tarefa>& tarefas) {
    for (std::size_t i = 0; i < tarefas.size(); ++i)
        for (auto d : tarefas[i].depois_de)
            if (d >= i) return std::unexpected(ErroDados::consulta("tarefa à espera de outra posterior"));
    if (conexoes.empty()) return std::unexpected(ErroDados::consulta("tarefas sem conexão"));
    Andamento andamento(tarefas);
    {
        // Every slice runs on a thread of its own at a lower priority (nice 10,
        // or the caller's when that is lower already): a year's report takes
        // every core, and the till's window and page come first. The caller
        // only waits (it cannot lower its own priority and get it back).
        std::vector<std::jthread> linhas;
        for (const Conexao* c : conexoes) {
            try {
                linhas.emplace_back([&andamento, c] {
                    const auto eu = static_cast<id_t>(gettid());
                    (void)setpriority(PRIO_PROCESS, eu, std::max(10, getpriority(PRIO_PROCESS, eu)));
                    andamento.trabalhar(*c);
                });
            } catch (...) {
                break;  // fewer threads: the ones running take every task anyway
            }
        }
        if (linhas.empty()) andamento.trabalhar(*conexoes[0]);
    }  // joined here
    return andamento.resultado();
}

std::optional<LeituraParalela> LeituraParalela::abrir(Pool& pool, std::size_t minimo, std::size_t maximo) {
    auto conexoes = pool.emprestar_sem_esperar(minimo + 1, maximo + 1);
    if (conexoes.empty()) return std::nullopt;
    Emprestimo trava = std::move(conexoes.back());
    conexoes.pop_back();
    auto escrita = Transacao::imediata(*trava);
    if (!escrita) return std::nullopt;
    LeituraParalela l;
    l.emprestadas_ = std::move(conexoes);
    for (const auto& e : l.emprestadas_) {
        auto t = Transacao::leitura(*e);
        if (!t) return std::nullopt;
        l.transacoes_.push_back(std::move(*t));
        // The first read fixes the state this transaction reads.
        if (!um<std::int64_t>(*e, "SELECT COUNT(*) FROM sqlite_schema")) return std::nullopt;
        l.ponteiros_.push_back(&*e);
    }
    return l;  // `escrita` rolls back here: writers may commit again
}

Resultado<void> LeituraParalela::encerrar() {
    for (auto& t : transacoes_) TRY(t.confirmar());
    return {};
}

}  // namespace balcora::dados
