#pragma once
// Stand-ins for the desktop that remote support drives: an injector that
// records every batch it is handed, windows that record what was opened,
// closed and emitted, and a global key that a test presses by hand.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/janelas.hpp"
#include "app/suporte/estado_suporte.hpp"

namespace balcora::teste {

class InjetorGravador : public plataforma::InjetorEntrada {
public:
    plataforma::AreaVirtual area{0, 0, 3840, 1080};
    std::vector<std::vector<plataforma::EntradaSintetica>> lotes;

    plataforma::AreaVirtual area_virtual() override { return area; }
    // The span only views the caller's memory, so the batch is copied to stay readable after the
    // call.
    void enviar(std::span<const plataforma::EntradaSintetica> e) override { lotes.emplace_back(e.begin(), e.end()); }
};

class JanelasGravadoras : public app::JanelasSemTela {
public:
    bool existe(std::string_view rotulo) const override {
        std::scoped_lock lk(m_);
        return abertas.contains(std::string(rotulo));
    }
    // Opening one label twice leaves a single entry in abertas but two lines in historico.
    void abrir(const app::NovaJanela& j) override {
        std::scoped_lock lk(m_);
        abertas.insert(j.rotulo);
        historico.push_back("abrir " + j.rotulo);
    }
    void fechar(std::string_view rotulo) override {
        std::scoped_lock lk(m_);
        abertas.erase(std::string(rotulo));
        historico.push_back("fechar " + std::string(rotulo));
    }
    void mostrar(std::string_view rotulo) override {
        std::scoped_lock lk(m_);
        historico.push_back("mostrar " + std::string(rotulo));
    }
    void emitir(std::string_view evento, std::string_view carga) override {
        std::scoped_lock lk(m_);
        historico.push_back("emitir " + std::string(evento) + " " + std::string(carga));
    }
    std::vector<std::string> historico_copia() {
        std::scoped_lock lk(m_);
        return historico;
    }
    // Empties historico as it reads it, so the next check sees only newer calls; abertas is left
    // as it was.
    std::vector<std::string> tirar() {
        std::scoped_lock lk(m_);
        return std::exchange(historico, {});
    }

    std::set<std::string> abertas;
    std::vector<std::string> historico;

private:
    mutable std::mutex m_;
};

class TeclaManual : public plataforma::TeclaGlobal {
public:
    struct Registro : plataforma::TeclaGlobal::Registro {
        TeclaManual* dono;
        // dono is a bare pointer that the destructor locks through, so the TeclaManual must
        // outlive its registration.
        explicit Registro(TeclaManual* d) : dono(d) {}
        ~Registro() override {
            std::scoped_lock lk(dono->m_);
            dono->ao_apertar = nullptr;
            ++dono->soltas;
        }
    };
    std::unique_ptr<plataforma::TeclaGlobal::Registro> registrar(std::function<void()> f) override {
        std::scoped_lock lk(m_);
        ++tentativas;
        // A refused attempt is already counted in tentativas and leaves the current callback
        // alone.
        if (ocupada) return nullptr;
        ao_apertar = std::move(f);
        return std::make_unique<Registro>(this);
    }
    // What the key's thread does on a press.
    void apertar() {
        std::function<void()> f;
        {
            // Only the copy is made under the lock: the callback may drop the registration, whose
            // destructor takes the same mutex and would deadlock.
            std::scoped_lock lk(m_);
            f = ao_apertar;
        }
        if (f) f();
    }
    bool registrada() {
        std::scoped_lock lk(m_);
        return static_cast<bool>(ao_apertar);
    }

    bool ocupada = false;
    int tentativas = 0, soltas = 0;

private:
    std::mutex m_;
    std::function<void()> ao_apertar;
};

}  // namespace balcora::teste
