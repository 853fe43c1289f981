/*
 * Builds the program's state and dispatcher around a clock, windows and a launcher that a test can
 * set or read. A test makes an AppTeste, may call entrar to put a session into the state, then
 * sends commands with chamar or texto, which block on a promise until the dispatcher's callback
 * delivers the answer. Time comes from the shared RelogioManual, which moves when a test writes
 * its fields.
 */
#pragma once
// A running application for command tests: an in-memory database, the real
// dispatcher with the program's commands, a launcher that only records, and
// helpers to open a staff session and to call a command and wait for its answer.
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/despachante.hpp"
#include "app/janelas.hpp"
#include "app/runtime.hpp"
#include "dados/banco.hpp"
#include "plataforma/abrir_externo.hpp"

namespace balcora::teste {

class AbridorGravador : public plataforma::AbridorExterno {
public:
    bool abrir(const std::string& endereco) override {
        std::scoped_lock lk(m_);
        abertos.push_back(endereco);
        return sucesso;
    }
    std::vector<std::string> abertos;
    // Set to false, abrir reports a failed launch but still records the address.
    bool sucesso = true;

private:
    std::mutex m_;
};

class RelogioManual : public app::Relogio {
public:
    std::chrono::steady_clock::time_point monotonico() const override { return mono; }
    std::chrono::system_clock::time_point utc() const override { return agora; }
    // Starts well above zero, so a test can take a moment some hours earlier without going
    // negative.
    std::chrono::steady_clock::time_point mono{std::chrono::hours(1000)};
    std::chrono::system_clock::time_point agora{};
};

struct AppTeste {
    // Declared first and so destroyed last, after the objects below that use it.
    app::Runtime runtime{2, 1};
    std::shared_ptr<app::Estado> estado;
    app::JanelasSemTela janelas;
    AbridorGravador abridor;
    std::shared_ptr<RelogioManual> relogio = std::make_shared<RelogioManual>();
    std::unique_ptr<app::Despachante> despachante;

    explicit AppTeste(bool demonstracao = false) {
        estado = std::make_shared<app::Estado>(runtime.executor());
        auto banco = demonstracao ? dados::abrir_demonstracao() : dados::abrir_memoria_sem_dados();
        estado->banco = std::move(*banco);
        estado->computador = "CAIXA-1";
        estado->demonstracao = demonstracao;
        // The state holds this same clock object, so a change to relogio->mono or agora reaches
        // commands at once.
        estado->relogio = relogio;
        despachante = std::make_unique<app::Despachante>(estado, app::Aplicacao{janelas, abridor, runtime},
                                                         app::comandos_do_programa());
    }
    ~AppTeste() {
        despachante.reset();
        estado.reset();
    }

    // Puts the session straight into the state, with no login command or password; idle time
    // starts from the manual clock's present value.
    void entrar(std::vector<app::Permissao> permissoes, app::Perfil perfil = app::Perfil::dono,
                std::string login = "ana") {
        app::SessaoEquipe s;
        s.login = std::move(login);
        s.nome = "Ana";
        s.permissoes = std::move(permissoes);
        s.perfil = perfil;
        s.ultima_atividade = relogio->mono;
        (void)estado->sessao_equipe.trocar(s);
    }

    app::Resposta chamar(const std::string& comando, app::Json args = app::Json::object(),
                         const std::string& janela = "main") {
        return chamar(app::Pedido{comando, std::move(args), janela, {}});
    }
    app::Resposta chamar(app::Pedido p) {
        auto promessa = std::make_shared<std::promise<app::Resposta>>();
        auto futuro = promessa->get_future();
        // A promise cannot be copied, so the callback shares it by pointer. The callback must run
        // exactly once: if it never runs, get() below waits forever, and a second set_value
        // throws.
        despachante->chamar(std::move(p), [promessa](app::Resposta r) { promessa->set_value(std::move(r)); });
        return futuro.get();
    }
    // The answer as the window reads it: the result's text as the window's
    // road writes it, or the sentence as a JSON string.
    std::string texto(const std::string& comando, app::Json args = app::Json::object(),
                      const std::string& janela = "main") {
        auto promessa = std::make_shared<std::promise<app::RespostaTexto>>();
        auto futuro = promessa->get_future();
        despachante->chamar_em_texto(app::Pedido{comando, std::move(args), janela, {}},
                                     [promessa](app::RespostaTexto r) { promessa->set_value(std::move(r)); });
        auto r = futuro.get();
        return r ? *r : app::Despachante::serializar(std::unexpected(r.error()));
    }
};

}  // namespace balcora::teste
