/*
 * Signs the store owner in over two calls to the account service. The security confirmation window
 * comes first and may yield a token, which the caller passes on when asking for the code; the code
 * typed by the owner is then exchanged for a session, saved through the account. The window's
 * callbacks and the waiting function talk only through a shared reply slot. Both network steps
 * hold the account's queue turn until they return, and failures come back as sentences for the
 * owner.
 */
#include "app/nuvem/entrada.hpp"

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/nuvem/conta.hpp"
#include "dominio/tentar.hpp"
#include "nuvem/confirmacao.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::app {

using nlohmann::json;

namespace {

constexpr std::string_view FRASE_CANCELADA = "Confirmação de segurança cancelada.";

std::string frase_celular_invalido() {
    return "Digite o celular do dono com DDD e WhatsApp, ex.: (11) 98765-4321.";
}

// One of the window's two holders of the reply slot; the slot closes when both are gone.
struct Remetente {
    std::shared_ptr<nuvem::SlotConfirmacao> slot;
    // The count rises once per object, and the window's callbacks hold the object through a
    // shared_ptr, so copying a callback does not count as another holder.
    explicit Remetente(std::shared_ptr<nuvem::SlotConfirmacao> s) : slot(std::move(s)) { slot->acrescentar_remetente(); }
    ~Remetente() { slot->soltar_remetente(); }
};

// No access token goes in the headers, because these calls are made before there is a session.
nuvem::PedidoHttp post_auth(const ConfigNuvem& c, std::string_view caminho, const json& corpo) {
    nuvem::PedidoHttp p;
    p.metodo = "POST";
    p.url = nuvem::url_da_nuvem(c.base, caminho);
    p.cabecalhos = cabecalhos_json(c, std::nullopt);
    p.corpo = corpo.dump();  // members in ascending order of their names
    p.limite = LIMITE_RESPOSTA_NUVEM;
    return p;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> abrir_confirmacao(Janelas& janelas, const EstadoConta& conta,
                                                                         std::chrono::steady_clock::duration prazo) {
    // Only a ready account has its config filled for use; the other forms fall back to the base in
    // the settings.
    const auto& base = conta.forma == EstadoConta::Forma::pronta ? conta.config.base : conta.ajustes.base;
    // The empty optional is a success: the caller goes on to ask for the code without a token.
    if (!base.starts_with("https://") || !janelas.tem_tela()) return std::optional<std::string>{};
    janelas.fechar(ROTULO_CAPTCHA);
    auto slot = std::make_shared<nuvem::SlotConfirmacao>();
    const std::string pagina = conta.ajustes.pagina_captcha;
    const std::string desafio = conta.ajustes.host_desafio;
    if (!nuvem::analisar_endereco(pagina)) return std::unexpected(std::string("Endereço da confirmação inválido."));

    auto do_filtro = std::make_shared<Remetente>(slot);
    auto do_evento = std::make_shared<Remetente>(slot);
    // Runs for each address the window is about to visit. The token is picked out of the
    // destination itself, and the return value tells the window whether to go there.
    FiltroNavegacao filtro = [do_filtro, pagina, desafio](const std::string& destino) {
        auto n = nuvem::filtrar_navegacao(pagina, desafio, destino);
        if (n.token) do_filtro->slot->enviar(nuvem::Token{*n.token});
        return n.permitir;
    };
    // Once this window is gone, closing by label would close a newer one.
    auto fechada = std::make_shared<std::atomic<bool>>(false);
    auto destruida = [do_evento, fechada] {
        // Set before the refusal is sent, so a waiter woken by that refusal already sees the
        // window as gone and does not close by label.
        fechada->store(true);
        do_evento->slot->enviar(nuvem::Recusada{std::string(FRASE_CANCELADA)});
    };
    auto aberta = janelas.abrir_externa(
        JanelaExterna{std::string(ROTULO_CAPTCHA), "Confirmação de segurança — Pellmar", pagina, 460, 420},
        std::move(filtro), std::move(destruida));
    // From here only the callbacks keep the holders alive. With these local copies still held, the
    // slot could not close when the window drops both callbacks, and the wait below would run to
    // its deadline.
    do_filtro.reset();
    do_evento.reset();
    if (!aberta) return std::unexpected(std::string("Não foi possível abrir a confirmação de segurança."));

    auto valor = slot->esperar_ate(std::chrono::steady_clock::now() + prazo);
    // When the token arrives or the time runs out the window is still open, so it is closed here.
    if (!fechada->load()) janelas.fechar(ROTULO_CAPTCHA);
    if (!valor) return std::unexpected(std::string("A confirmação de segurança demorou demais. Tente de novo."));
    if (auto* t = std::get_if<nuvem::Token>(&*valor)) return std::optional<std::string>(t->valor);
    const auto& frase = std::get<nuvem::Recusada>(*valor).frase;
    return std::unexpected(frase.empty() ? std::string(FRASE_CANCELADA) : frase);
}

std::expected<void, std::string> pedir_codigo(const std::optional<std::string>& token, EstadoConta& conta,
                                              const std::string& celular) {
    auto config = TRY(contexto_da_conta(conta));
    auto numero = nuvem::normalizar_celular(celular);
    if (!numero) return std::unexpected(frase_celular_invalido());
    // Taken after the local checks, so a bad number never waits in the queue.
    TravaEmFila::Vez vez(conta.chamadas);
    json corpo{{"create_user", true}, {"phone", *numero}};
    // The member is left out altogether when the confirmation gave no token.
    if (token) corpo["gotrue_meta_security"] = json{{"captcha_token", *token}};
    auto r = nuvem::ler_resposta_nuvem(config.http->enviar(post_auth(config, "/auth/v1/otp", corpo)));
    if (r) return {};
    if (auto* recusa = std::get_if<nuvem::Recusa>(&r.error())) {
        // Tested before the wider range, which also contains 429: 429 asks the owner to wait, 422
        // or 500 asks to check the number, and a failure without a refusal falls through to the
        // general message.
        if (recusa->status == 429) return std::unexpected(std::string("Muitos pedidos de código. Aguarde alguns minutos."));
        if (recusa->status >= 400 && recusa->status <= 599)
            return std::unexpected(std::string(
                "Não foi possível mandar o código pelo WhatsApp agora. Confira o número e tente de novo em instantes."));
    }
    return std::unexpected(nuvem::mensagem_erro_nuvem(r.error()));
}

std::expected<void, FalhaCodigo> confirmar_codigo(EstadoConta& conta, dados::Pool& pool, const std::string& celular,
                                                  const std::string& codigo) {
    auto config = contexto_da_conta(conta);
    if (!config) return std::unexpected(FalhaCodigo{config.error()});
    auto numero = nuvem::normalizar_celular(celular);
    if (!numero) return std::unexpected(FalhaCodigo{frase_celular_invalido()});
    TravaEmFila::Vez vez(conta.chamadas);
    const auto digitos = nuvem::so_digitos(codigo);
    // A code of the wrong length is turned down without a call, and `recusado` stays false because
    // the cloud never judged it.
    if (digitos.size() != 6) return std::unexpected(FalhaCodigo{std::string(nuvem::FRASE_CODIGO_INVALIDO)});
    const json corpo{{"phone", *numero}, {"token", digitos}, {"type", "sms"}};
    auto r = nuvem::ler_resposta_auth(config->http->enviar(post_auth(*config, "/auth/v1/verify", corpo)));
    if (!r) {
        // Only a 4xx answer sets `recusado`: a 403 counts as a refused code, while a 500 or a lost
        // connection gives the general message with the flag false.
        if (auto* recusa = std::get_if<nuvem::Recusa>(&r.error()); recusa && recusa->status >= 400 && recusa->status <= 499)
            return std::unexpected(FalhaCodigo{std::string(nuvem::FRASE_CODIGO_INVALIDO), true});
        return std::unexpected(FalhaCodigo{nuvem::mensagem_erro_nuvem(r.error())});
    }
    auto sessao = nuvem::sessao_da_resposta(*r, std::nullopt, agora_unix(*conta.relogio));
    // The turn is still held, so the next queued caller starts after the session is in place. A
    // failed save is reported as a failure even though the cloud accepted the code.
    if (auto s = salvar_sessao(conta, pool, sessao); !s) return std::unexpected(FalhaCodigo{s.error()});
    return {};
}

}  // namespace balcora::app
