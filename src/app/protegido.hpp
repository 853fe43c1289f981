#pragma once
// A value behind a plain blocking lock that becomes unusable when a holder
// fails (throws) while holding it. C++ mutexes do not remember such a failure,
// so a half-changed value would be read as if nothing happened; here every
// later reader gets the fixed sentence the value was built with instead, until
// the program is started again. Nothing repairs it.
#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace balcora::app {

template <class T>
class Protegido {
public:
    // Exclusive access while alive. Leaving the scope because of an exception
    // makes the lock unusable.
    class Acesso {
    public:
        Acesso(Acesso&& o) noexcept
            : dono_(std::exchange(o.dono_, nullptr)), lk_(std::move(o.lk_)), excecoes_(o.excecoes_) {}
        Acesso& operator=(Acesso&&) = delete;
        ~Acesso() {
            if (dono_ && std::uncaught_exceptions() > excecoes_) dono_->envenenado_.store(true);
        }
        T& operator*() const { return dono_->valor_; }
        T* operator->() const { return &dono_->valor_; }

    private:
        friend class Protegido;
        explicit Acesso(Protegido& p) : dono_(&p), lk_(p.m_), excecoes_(std::uncaught_exceptions()) {}
        Protegido* dono_;
        std::unique_lock<std::mutex> lk_;
        int excecoes_;
    };

    explicit Protegido(std::string frase_indisponivel, T inicial = T{})
        : frase_(std::move(frase_indisponivel)), valor_(std::move(inicial)) {}
    Protegido(const Protegido&) = delete;
    Protegido& operator=(const Protegido&) = delete;

    // Takes the lock; answers the sentence when the lock is unusable.
    std::expected<Acesso, std::string> travar() {
        Acesso a(*this);
        if (envenenado_.load()) return std::unexpected(frase_);
        return a;
    }

    // Takes the lock even after a holder failed, for values that can always
    // start over: `reparar` puts the value right first, then the failure
    // mark is cleared and the taker goes on as usual.
    template <class F>
    Acesso travar_reparando(F&& reparar) {
        Acesso a(*this);
        if (envenenado_.load()) {
            std::forward<F>(reparar)(valor_);
            envenenado_.store(false);
        }
        return a;
    }

    // Runs f with the value under the lock. An exception escaping f leaves
    // the lock unusable and is answered with the sentence; it does not travel
    // further (failures are values in this program).
    template <class F>
    auto com(F&& f) -> std::expected<std::invoke_result_t<F, T&>, std::string> {
        using R = std::invoke_result_t<F, T&>;
        auto a = travar();
        if (!a) return std::unexpected(a.error());
        try {
            if constexpr (std::is_void_v<R>) {
                std::forward<F>(f)(**a);
                return {};
            } else {
                return std::forward<F>(f)(**a);
            }
        } catch (...) {
            envenenado_.store(true);
            return std::unexpected(frase_);
        }
    }

    // A copy of the value, or the sentence.
    std::expected<T, std::string> ler() {
        return com([](T& v) { return v; });
    }
    // Replaces the value, or answers the sentence.
    std::expected<void, std::string> trocar(T novo) {
        return com([&](T& v) { v = std::move(novo); });
    }

    bool indisponivel() const { return envenenado_.load(); }
    const std::string& frase() const { return frase_; }
    // For a failure detected other than by an exception (and for tests).
    void inutilizar() { envenenado_.store(true); }

private:
    std::mutex m_;
    std::atomic<bool> envenenado_{false};
    std::string frase_;
    T valor_;
};

}  // namespace balcora::app
