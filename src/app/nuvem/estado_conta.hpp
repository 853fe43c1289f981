#pragma once
// The cloud area's part of the application state: the account of this
// computer on the maker's cloud, fixed in form at start-up.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/estado_base.hpp"
#include "app/protegido.hpp"
#include "app/relogio.hpp"
#include "nuvem/http.hpp"
#include "nuvem/respostas.hpp"

namespace balcora::cofre {
class Cofre;
}

namespace balcora::app {

inline constexpr std::string_view FRASE_NUVEM_NAO_CONFIGURADA =
    "Esta versão do programa não tem a plataforma PM configurada.";

// The program's cloud settings, from one place (config_nuvem.cpp).
struct AjustesNuvem {
    std::string base;
    std::string apikey;
    std::string pagina_captcha;   // the security confirmation page, https on the captcha host
    std::string host_desafio;     // the outside challenge service the page uses
    std::string suporte;          // the support WhatsApp number, "(DD) NNNNN-NNNN"
    std::string chave_atualizacao;  // the public half of the update-signing key (minisign text)
    std::optional<std::string> autoridade;  // a CA file trusted instead of the system's (loopback only)
    std::filesystem::path pasta_dispositivo;  // where this computer's device identifier is kept
};

// What a ready account lends to its callers.
struct ConfigNuvem {
    std::string base;
    std::string apikey;
    std::string versao;
    std::shared_ptr<nuvem::ClienteHttp> http;
};

// One holder at a time, waiting callers served in the order they came.
class TravaEmFila {
public:
    class Vez {
    public:
        explicit Vez(TravaEmFila& t) : t_(&t) { t.entrar(); }
        Vez(const Vez&) = delete;
        Vez& operator=(const Vez&) = delete;
        ~Vez() { t_->sair(); }

    private:
        TravaEmFila* t_;
    };

private:
    void entrar() {
        std::unique_lock lk(m_);
        const auto minha = proxima_++;
        cv_.wait(lk, [&] { return atendendo_ == minha; });
    }
    void sair() {
        {
            std::scoped_lock lk(m_);
            ++atendendo_;
        }
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t proxima_ = 0;
    std::uint64_t atendendo_ = 0;
};

// Wrong codes of the owner password recovery: 5 within a fixed window of 900
// seconds from the first block it. Kept in memory only.
class ErrosDeCodigo {
public:
    using Instante = std::chrono::steady_clock::time_point;
    bool bloqueado_agora(Instante agora) {
        std::scoped_lock lk(m_);
        return desde_ && erros_ >= 5 && dentro(agora);
    }
    void registrar_erro(Instante agora) {
        std::scoped_lock lk(m_);
        if (desde_ && dentro(agora)) {
            ++erros_;
        } else {
            erros_ = 1;
            desde_ = agora;
        }
    }
    void limpar() {
        std::scoped_lock lk(m_);
        desde_.reset();
    }

private:
    // Less than 900 seconds since the window began (a start in the future counts as inside).
    bool dentro(Instante agora) const { return agora < *desde_ + std::chrono::seconds(900); }
    std::mutex m_;
    std::uint32_t erros_ = 0;
    std::optional<Instante> desde_;
};

struct DadosConta {
    std::optional<nuvem::Sessao> sessao;
    std::optional<std::string> dispositivo;  // this computer's identifier in the account
};

struct EstadoConta {
    enum class Forma : std::uint8_t { demonstracao, inutil, pronta };
    Forma forma = Forma::inutil;
    std::string frase{FRASE_NUVEM_NAO_CONFIGURADA};  // why an unusable account is so
    AjustesNuvem ajustes;
    ConfigNuvem config;
    Protegido<DadosConta> conta{std::string(FRASE_CONTA_INDISPONIVEL)};
    TravaEmFila chamadas;  // cloud calls that may renew the session, one at a time
    ErrosDeCodigo erros_codigo;
    std::shared_ptr<cofre::Cofre> cofre;
    std::shared_ptr<Relogio> relogio = relogio_do_sistema();
};

}  // namespace balcora::app
