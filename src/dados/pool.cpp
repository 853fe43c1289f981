/*
 * Lends database connections up to a limit and takes them back when each loan is destroyed. A
 * request uses an idle connection first, opens a new one while there is room, and otherwise waits.
 * `abertas_` counts idle, lent and reserved connections plus those being opened; it changes with
 * `ociosas_` under `mutex_`. A thread may also reserve an idle connection, which its next loan
 * receives and which refuses to wait on database locks.
 */
#include "dados/pool.hpp"

#include <algorithm>

namespace balcora::dados {

Emprestimo::~Emprestimo() {
    if (pool_) pool_->devolver(std::move(item_));
}

// One slot per thread, shared by all pools, so a reservation serves only the thread that made it
// and needs no lock.
thread_local Pool::Reservada Pool::reservada_;

Reserva::~Reserva() {
    if (!pool_) return;
    auto& r = Pool::reservada_;
    // Still filled only if no loan took the connection; a loan that did take it returns it by
    // itself.
    std::optional<Emprestimo::Item> sobra = std::exchange(r.item, std::nullopt);
    r.pool = nullptr;
    if (sobra) pool_->devolver(std::move(*sobra));
}

bool Reserva::esperaria() const { return Pool::reservada_.esperaria; }

namespace {
// SQLite's busy handler of a reserved connection: notes the wait and refuses it.
int recusar_espera(void* esperaria, int) {
    *static_cast<bool*>(esperaria) = true;
    // Zero tells SQLite to stop retrying, so the blocked statement fails as busy at once.
    return 0;
}
}  // namespace

std::optional<Reserva> Pool::reservar_ociosa() {
    if (reservada_.pool) return std::nullopt;
    {
        std::lock_guard lk(mutex_);
        if (ociosas_.empty()) return std::nullopt;
        reservada_.item = std::move(ociosas_.back());
        ociosas_.pop_back();
    }
    reservada_.pool = this;
    reservada_.esperaria = false;
    reservada_.item->sem_espera = true;
    // SQLite keeps the address of this thread's flag, so the handler must be replaced before
    // another thread can get the connection; `devolver` does that.
    sqlite3_busy_handler(reservada_.item->conexao.bruto(), recusar_espera, &reservada_.esperaria);
    return Reserva(this);
}

Pool::Pool(Fabrica fabrica, LimitesPool limites, Relogio relogio)
    : fabrica_(std::move(fabrica)), limites_(limites), relogio_(std::move(relogio)) {}

// A limit of zero switches that check off.
bool Pool::expirada(const Emprestimo::Item& i, std::chrono::steady_clock::time_point agora) const {
    if (limites_.vida.count() > 0 && agora - i.criada >= limites_.vida) return true;
    if (limites_.ociosa.count() > 0 && agora - i.usada >= limites_.ociosa) return true;
    return false;
}

void Pool::podar() {
    std::vector<Emprestimo::Item> fechar;
    {
        std::lock_guard lk(mutex_);
        auto agora = relogio_();
        for (auto it = ociosas_.begin(); it != ociosas_.end();) {
            if (expirada(*it, agora)) {
                // Moved out so that the connections close after the lock is released, when
                // `fechar` is destroyed.
                fechar.push_back(std::move(*it));
                it = ociosas_.erase(it);
                --abertas_;
            } else {
                ++it;
            }
        }
    }
    if (!fechar.empty()) livre_.notify_all();
}

Resultado<Emprestimo> Pool::emprestar() {
    // Only the first loan gets the reserved connection; a second one taken meanwhile follows the
    // ordinary path.
    if (reservada_.pool == this && reservada_.item) {
        auto item = std::move(*reservada_.item);
        reservada_.item.reset();
        return Emprestimo(this, std::move(item));
    }
    // Must run before the lock below, since it takes the same mutex itself.
    podar();
    std::unique_lock lk(mutex_);
    // Fixed once, outside the loop, so that repeated wake-ups do not lengthen the wait.
    auto limite = std::chrono::steady_clock::now() + limites_.espera;
    for (;;) {
        if (!ociosas_.empty()) {
            auto item = std::move(ociosas_.back());
            ociosas_.pop_back();
            return Emprestimo(this, std::move(item));
        }
        if (abertas_ < limites_.maximo) {
            // The place is claimed before unlocking, so other threads cannot exceed the maximum
            // while the factory runs without the lock.
            ++abertas_;
            lk.unlock();
            auto c = fabrica_();
            if (!c) {
                lk.lock();
                --abertas_;
                lk.unlock();
                livre_.notify_one();
                return std::unexpected(ErroDados::consulta(c.error().causa, c.error().codigo, c.error().sistema));
            }
            auto agora = relogio_();
            return Emprestimo(this, Emprestimo::Item{std::move(*c), agora, agora});
        }
        // A timeout alone is not a refusal: a connection or a place may have come free just as the
        // wait ended, and then the loop tries again.
        if (livre_.wait_until(lk, limite) == std::cv_status::timeout && ociosas_.empty() &&
            abertas_ >= limites_.maximo) {
            return std::unexpected(ErroDados::consulta("nenhuma conexão livre no tempo de espera"));
        }
    }
}

std::vector<Emprestimo> Pool::emprestar_sem_esperar(std::size_t minimo, std::size_t maximo) {
    podar();
    std::vector<Emprestimo> dadas;
    std::size_t abrir = 0;
    {
        std::lock_guard lk(mutex_);
        // With a maximum of 8, 6 open and 2 idle, 2 more may be opened, so at most 2 + 2 = 4 can
        // be lent.
        const auto fechadas = limites_.maximo > abertas_ ? limites_.maximo - abertas_ : 0;
        const auto n = std::min(maximo, ociosas_.size() + fechadas);
        if (n == 0 || n < minimo) return {};
        dadas.reserve(n);
        while (dadas.size() < n && !ociosas_.empty()) {
            dadas.push_back(Emprestimo(this, std::move(ociosas_.back())));
            ociosas_.pop_back();
        }
        abrir = n - dadas.size();
        abertas_ += abrir;
    }
    for (; abrir > 0; --abrir) {
        auto c = fabrica_();
        if (!c) {
            {
                std::lock_guard lk(mutex_);
                // `abrir` still includes the failed one and those not tried: if the second of 3
                // fails, 2 places are given back, and the first returns through its loan.
                abertas_ -= abrir;
            }
            livre_.notify_all();
            return {};  // the ones already given go back as the vector ends
        }
        auto agora = relogio_();
        dadas.push_back(Emprestimo(this, Emprestimo::Item{std::move(*c), agora, agora}));
    }
    return dadas;
}

Resultado<void> Pool::abrir_primeira() {
    auto c = fabrica_();
    if (!c) return std::unexpected(c.error());
    std::lock_guard lk(mutex_);
    auto agora = relogio_();
    ociosas_.push_back(Emprestimo::Item{std::move(*c), agora, agora});
    ++abertas_;
    return {};
}

void Pool::devolver(Emprestimo::Item item) {
    // Setting a timeout replaces the refusing busy handler, so the next borrower waits on locks as
    // usual.
    if (std::exchange(item.sem_espera, false))
        sqlite3_busy_timeout(item.conexao.bruto(), static_cast<int>(limites_.trava.count()));
    auto agora = relogio_();
    item.usada = agora;
    {
        std::lock_guard lk(mutex_);
        // Only age matters here, as the idle time has just restarted. An expired connection leaves
        // the count and closes when `item` is destroyed.
        if (limites_.vida.count() > 0 && agora - item.criada >= limites_.vida) {
            --abertas_;
        } else {
            ociosas_.push_back(std::move(item));
        }
    }
    livre_.notify_one();
}

std::size_t Pool::abertas() const {
    std::lock_guard lk(mutex_);
    return abertas_;
}

}  // namespace balcora::dados
