// The owner's forgotten password, replaced at the login screen after a code
// sent over WhatsApp to the phone of this computer's cloud account.
#include "app/comandos.hpp"
#include "app/janelas.hpp"
#include "app/nuvem/conta.hpp"
#include "app/nuvem/entrada.hpp"
#include "app/usuarios.hpp"
#include "dados/auditoria.hpp"
#include "dados/usuarios.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/texto.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::app {

namespace {

// Shared by the request and the confirmation, so a blocked owner reads the same sentence at either
// step.
constexpr std::string_view FRASE_BLOQUEADO = "Muitos códigos errados. Aguarde 15 minutos e peça um código novo.";

// Holds copies of the few fields needed here, so the list does not depend on the user records it
// was built from.
struct Dono {
    std::int64_t id = 0;
    std::string login;
    std::string nome;
};

std::string frase_suporte(const Estado& e) {
    return "Fale com o suporte da Pellmar pelo WhatsApp " + e.estado_conta->ajustes.suporte + ".";
}

// Keeps only active users whose stored profile text parses as owner. A deactivated owner is
// therefore neither offered on the screen nor accepted by the confirmation.
Retorno<std::vector<Dono>> listar_donos(dados::Pool& pool) {
    auto usuarios = TRY(listar_usuarios(pool));
    std::vector<Dono> donos;
    for (auto& u : usuarios)
        if (u.ativo && dominio::perfil_de_texto(u.perfil) == Perfil::dono) donos.push_back({u.id, u.login, u.nome});
    return donos;
}

// The phone of this computer's cloud account, or why recovery is not possible here.
std::expected<std::string, std::string> conferir_recuperacao(Estado& e) {
    // All three commands pass through these checks, in this order: demonstration mode, then the
    // computer's role in the network, then the phone. A station is sent to the main computer even
    // if it has an account of its own.
    if (e.demonstracao) return std::unexpected(std::string("Na demonstração não há recuperação de senha."));
    if (papel_na_rede(e) == static_cast<std::uint8_t>(Papel::caixa))
        return std::unexpected(std::string(
            "Este computador é uma estação da rede. Recupere a senha no computador principal (o servidor)."));
    // Comes from the saved cloud session, so it is empty both when there is no session and when
    // the session carries no phone.
    auto celular = celular_da_conta(*e.estado_conta);
    if (!celular)
        return std::unexpected("Este computador ainda não tem uma conta PM com celular comprovado. " + frase_suporte(e));
    return *celular;
}

// The recovery's audit rows: no one is logged in.
dados::Resultado<void> auditar_sem_login(const Chamada& ch, std::string_view acao, const nlohmann::json& detalhe) {
    return dados::registrar_auditoria(ch.pool(), dados::NovaAuditoria{"sem-login", ch.estado.computador, std::string(acao),
                                                                      dados::json_compacto_ordenado(detalhe)});
}

Janelas& janelas_de(const Chamada& ch) {
    static JanelasSemTela sem_tela;
    return ch.origem ? ch.origem->app.janelas : sem_tela;
}

// Tells the login screen whether recovery can be offered. Not being available is a normal answer
// with a reason in "motivo"; only a failure to list the users becomes an error.
Retorno<> senha_recuperar_situacao(const Chamada& ch) {
    auto donos = TRY(listar_donos(ch.pool()));
    // Carries the same four keys as the positive answer, with null and an empty list in the unused
    // places, so the screen can read either one without testing for missing keys.
    auto indisponivel = [](std::string motivo) {
        return Json{{"disponivel", false}, {"motivo", std::move(motivo)}, {"celular", nullptr}, {"donos", Json::array()}};
    };
    auto celular = conferir_recuperacao(ch.estado);
    if (!celular) return indisponivel(celular.error());
    if (donos.empty()) return indisponivel("Não há usuário com perfil de dono ativo. " + frase_suporte(ch.estado));
    Json lista = Json::array();
    for (const auto& d : donos) lista.push_back(Json{{"login", d.login}, {"nome", d.nome}});
    // Masked because this answer is shown before anyone has logged in.
    return Json{{"disponivel", true}, {"motivo", nullptr}, {"celular", nuvem::mascarar_celular(*celular)}, {"donos", lista}};
}

Retorno<std::string> senha_recuperar_pedir(const Chamada& ch) {
    auto& conta = *ch.estado.estado_conta;
    auto celular = TRY(conferir_recuperacao(ch.estado));
    // Checked before the window opens and a message is sent, so a blocked owner receives no new
    // code. The monotonic clock is used because changing the computer's date does not move it.
    if (conta.erros_codigo.bloqueado_agora(ch.estado.relogio->monotonico()))
        return std::unexpected(Falha(std::string(FRASE_BLOQUEADO)));
    auto token = TRY(abrir_confirmacao(janelas_de(ch), conta));
    TRY(pedir_codigo(token, conta, celular));
    // One masked form serves both the audit row and the answer. The audit result is ignored on
    // purpose, since the code has already been requested by then.
    const auto mascara = nuvem::mascarar_celular(celular);
    (void)auditar_sem_login(ch, "senha_dono_codigo_pedido", {{"celular", mascara}});
    return mascara;
}

// Replaces an owner's password once the cloud accepts the code. Everything that can be checked
// locally comes first (block, digits, login, password rules), so a slip in the form is reported
// without sending the code to the cloud or counting as a wrong one.
Retorno<void> senha_recuperar_confirmar(const Chamada& ch, const std::string& codigo, const std::string& login,
                                        const std::string& senha) {
    auto& estado = ch.estado;
    auto& conta = *estado.estado_conta;
    auto celular = TRY(conferir_recuperacao(estado));
    if (conta.erros_codigo.bloqueado_agora(estado.relogio->monotonico()))
        return std::unexpected(Falha(std::string(FRASE_BLOQUEADO)));
    // Keeps only the digits, so "123 456" is accepted as 123456, while five or seven digits are
    // refused.
    const auto digitos = dominio::somente_digitos(codigo);
    if (digitos.size() != 6) return std::unexpected(Falha("Digite os 6 números do código que chegou no WhatsApp."));
    std::string digitado(dominio::aparar(login));
    // Letter case is ignored by lowering both sides one byte at a time. The cast to unsigned char
    // is needed because std::tolower is undefined for negative values, which bytes of accented
    // letters can be when char is signed.
    for (auto& c : digitado) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto donos = TRY(listar_donos(ch.pool()));
    // Points into donos, so that vector must not change while this pointer is in use.
    const Dono* dono = nullptr;
    for (const auto& d : donos) {
        std::string l = d.login;
        for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == digitado) {
            dono = &d;
            break;
        }
    }
    if (!dono) return std::unexpected(Falha("Escolha o usuário do dono na lista."));
    // The owner stands as both the one who changes and the one changed, so the rule is judged as a
    // person replacing their own password.
    const dominio::UsuarioSenha eu{dono->login, Perfil::dono};
    if (auto ok = dominio::pode_trocar_senha(eu, eu, senha); !ok)
        return std::unexpected(Falha(dominio::mensagem(ok.error())));
    auto conferido = confirmar_codigo(conta, ch.pool(), celular, digitos);
    if (!conferido) {
        // Only the cloud's verdict on the code counts: a lost connection or a
        // server fault spends none of the five tries.
        if (conferido.error().recusado) conta.erros_codigo.registrar_erro(estado.relogio->monotonico());
        (void)auditar_sem_login(ch, "senha_dono_codigo_recusado", {{"login", dono->login}});
        return std::unexpected(Falha(conferido.error().frase));
    }
    // A correct code wipes the earlier errors, so old mistakes do not count toward a later block.
    conta.erros_codigo.limpar();
    // Written before the staff session is dropped: if the write fails, the function returns here
    // and whoever is logged in stays so.
    TRY(dados::gravar_nova_senha(ch.banco(), dono->id, senha));
    (void)estado.sessao_equipe.trocar(std::nullopt);
    TRY(auditar_sem_login(ch, "senha_dono_recuperada",
                          {{"celular", nuvem::mascarar_celular(celular)}, {"login", dono->login}}));
    return {};
}

}  // namespace

// These commands run from the login screen, so their bodies check the recovery conditions
// themselves and never ask for a logged-in user.
void registrar_comandos_recuperacao(Comandos& c) {
    c.implementar("senha_recuperar_situacao", senha_recuperar_situacao);
    c.implementar("senha_recuperar_pedir", senha_recuperar_pedir);
    c.implementar("senha_recuperar_confirmar", senha_recuperar_confirmar);
}

}  // namespace balcora::app
