#pragma once
// A store in a file of its own, served by the running dispatcher, with its
// cloud account pointed at the stand-in of the maker's cloud.
#include <future>

#include "apoio/nuvem_ficticia.hpp"
#include "app/backup/backup_apoio.hpp"
#include "app/despachante.hpp"
#include "app/nuvem/conta.hpp"
#include "app/nuvem/entrada.hpp"
#include "app/runtime.hpp"
#include "dados/usuarios_apoio.hpp"

namespace balcora::teste {

inline const std::string CELULAR = "+5511987654321";

struct LojaNaNuvem : LojaEmArquivo {
    NuvemFicticia nuvem;
    PastaTemporaria config;  // the vault of the account and the device identifier
    app::Runtime runtime{2, 2};
    app::JanelasSemTela janelas;
    AbridorGravador abridor;
    std::unique_ptr<app::Despachante> despachante;

    explicit LojaNaNuvem(bool https = false) : nuvem(https) {
        relogio->agora = std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours(9);
        preparar();
        despachante = std::make_unique<app::Despachante>(estado, app::Aplicacao{janelas, abridor, runtime},
                                                         app::comandos_do_programa());
    }
    ~LojaNaNuvem() {
        runtime.parar();
        despachante.reset();
    }
    app::AjustesNuvem ajustes() const {
        app::AjustesNuvem a;
        a.base = nuvem.base();
        a.apikey = nuvem.apikey();
        a.pagina_captcha = "https://captcha.pellmar.com.br/";
        a.host_desafio = "desafio.exemplo.net";
        a.suporte = "(11) 94000-1234";
        a.pasta_dispositivo = config.caminho();
        return a;
    }
    // The account as a start-up makes it (the saved session read back).
    void preparar(std::optional<app::AjustesNuvem> a = std::nullopt) {
        estado->estado_conta = app::preparar_conta(pool(), a.value_or(ajustes()),
                                                   std::make_shared<cofre::CofreLocal>(config / "cofre", "maquina-a", "1000"),
                                                   relogio);
    }
    app::EstadoConta& conta() { return *estado->estado_conta; }
    std::int64_t agora() const { return app::agora_unix(*relogio); }
    // Signs in with the stand-in's code, as the owner does.
    void entrar_na_conta(const std::string& celular = CELULAR) {
        nuvem.configurar({{"expires_in", 3600}});
        app::pedir_codigo(std::nullopt, conta(), celular).value();
        app::confirmar_codigo(conta(), pool(), celular, "123456").value();
        nuvem.limpar();
    }
    void entrar(app::Perfil perfil = app::Perfil::dono, std::vector<app::Permissao> p = {app::Permissao::configurar_loja}) {
        app::SessaoEquipe s;
        s.login = "ana";
        s.perfil = perfil;
        s.permissoes = std::move(p);
        s.ultima_atividade = relogio->mono;
        (void)estado->sessao_equipe.trocar(s);
    }
    app::Resposta chamar(const std::string& comando, app::Json args = app::Json::object()) {
        auto p = std::make_shared<std::promise<app::Resposta>>();
        auto f = p->get_future();
        despachante->chamar(app::Pedido{comando, std::move(args), "main", {}},
                            [p](app::Resposta r) { p->set_value(std::move(r)); });
        return f.get();
    }
    std::string erro(const std::string& comando, app::Json args = app::Json::object()) {
        auto r = chamar(comando, std::move(args));
        return r ? "ok" : r.error();
    }
    // The body of the only request received on a path.
    std::string corpo(const std::string& caminho) {
        auto p = nuvem.pedidos_em(caminho);
        return p.size() == 1 ? p[0]["corpo"].get<std::string>() : "(" + std::to_string(p.size()) + " pedidos)";
    }
};

}  // namespace balcora::teste
