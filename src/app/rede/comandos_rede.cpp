// The network screen's commands: this computer's role (server, standalone,
// station), the pairing code, the register of stations, a synchronisation
// now, and the status every one of them answers.
#include <fmt/format.h>
#include <openssl/rand.h>

#include <thread>

#include "app/efeitos.hpp"
#include "app/estado.hpp"
#include "app/rede/identidade_guardada.hpp"
#include "app/rede/laco_sinc.hpp"
#include "app/rede/ligar_servidor.hpp"
#include "app/rede/pareamento_rede.hpp"
#include "app/rede/situacao_rede.hpp"
#include "app/sinal.hpp"
#include "backup/formato.hpp"
#include "dados/rede/rede.hpp"
#include "dados/rede/sinc.hpp"
#include "rede/protocolo.hpp"

namespace balcora::app {

namespace {

// Indexed by the stored role number when rede_sozinho writes its audit entry, so the order here
// must follow the values of Papel.
constexpr std::string_view NOMES_PAPEL[] = {"sozinho", "servidor", "caixa"};

std::string frase(rede::ErroRede::Tipo t) { return rede::mensagem(rede::erro_rede(t)); }

// Runs a query on a connection from the pool and returns its error as it came; gravar_rede below
// is the variant that translates the error.
template <class F>
auto ler(const Chamada& ch, F&& f) {
    return dados::com_conexao(ch.pool(), std::forward<F>(f));
}

// A write to the network tables, its failure told in the user's words.
template <class F>
Retorno<void> gravar_rede(const Chamada& ch, F&& f) {
    auto r = dados::com_conexao(ch.pool(), std::forward<F>(f));
    if (!r) return std::unexpected(Falha(dados::traduzir_erro_rede(r.error())));
    return {};
}

// Best effort: the result is discarded, so a system that refuses the change does not fail the
// command. Demonstration mode and a missing implementation leave the setting alone.
void ligar_inicio_automatico(const Estado& estado, const MeiosRede& meios, bool ligar) {
    if (estado.demonstracao || !meios.inicio_automatico) return;
    (void)(ligar ? meios.inicio_automatico->ativar() : meios.inicio_automatico->desativar());
}

}  // namespace

Retorno<Json> rede_situacao(const Chamada& ch) { return situacao_rede(ch.estado); }

// The server is started before anything is stored, so a start that fails leaves the saved role,
// port and identity as they were.
Retorno<Json> rede_virar_servidor(const Chamada& ch, std::uint16_t porta) {
    // Only the lower bound needs a check, because the type itself ends at 65535: 1023 is refused
    // and 1024 passes.
    if (porta < 1024) return std::unexpected(Falha("Use uma porta de 1024 a 65535 (o padrão é 47800)."));
    auto config = TRY(ler(ch, [](const dados::Conexao& c) { return dados::ler_rede_config(c); }));
    // A station has to go through rede_sozinho first, which refuses to let it leave while it still
    // has records to send.
    if (config.papel == static_cast<std::uint8_t>(Papel::caixa))
        return std::unexpected(
            Falha("Este computador é uma estação pareada. Desligue-o da rede antes de torná-lo servidor."));
    auto meios = TRY(meios_rede(*ch.estado.estado_rede));

    // A stored identity is reused, since stations keep the server's fingerprint from their pairing
    // and a new identity would not match it. One that is stored but does not open ends the command
    // instead of being replaced.
    auto guardada = TRY(ler(ch, [](const dados::Conexao& c) { return dados::ler_identidade_rede(c); }));
    rede::IdentidadeRede aberta;
    if (guardada) {
        aberta = TRY(abrir_identidade_rede(*meios->cofre, *guardada));
    } else {
        auto nova = rede::gerar_identidade_rede(ch.estado.computador);
        if (!nova) return std::unexpected(Falha(rede::mensagem(nova.error())));
        aberta = std::move(*nova);
    }

    TRY(ligar_servidor(meios->executor, aberta, *ch.estado.estado_rede, ch.estado.banco.pool, ch.estado.computador,
                       porta, *meios->anunciante, meios->prazos_servidor));
    // A reused identity is sealed again too, so both branches store the same kind of record
    // together with the port.
    auto protegida = TRY(guardar_identidade_rede(*meios->cofre, aberta));
    TRY(gravar_rede(ch, [&](const dados::Conexao& c) {
        return dados::gravar_papel_servidor(c, porta, protegida.cert_der, protegida.chave_protegida);
    }));
    TRY(auditar(ch, Auditoria{"rede_servidor_ligado", {{"porta", porta}}}));
    ligar_inicio_automatico(ch.estado, *meios, true);
    return situacao_rede(ch.estado);
}

// The refusals come first and change nothing. After them the running task stops, the database
// takes the new role, and only then does the role in memory follow, because parar_servidor leaves
// it untouched.
Retorno<Json> rede_sozinho(const Chamada& ch) {
    // A value here is the refusal's own sentence; no value means the computer may go on.
    if (auto recusa = TRY(ler(ch, [](const dados::Conexao& c) { return dados::exigir_servidor_sem_estacoes(c); })))
        return std::unexpected(Falha(*recusa));
    auto config = TRY(ler(ch, [](const dados::Conexao& c) { return dados::ler_rede_config(c); }));
    const auto antes = config.papel;
    auto pendentes = TRY(ler(ch, [](const dados::Conexao& c) { return dados::contar_pendentes(c); }));
    // Only a station is held back by its queue, and one record is enough: with 3 pending the
    // sentence says 3, with 0 the station may leave.
    if (antes == static_cast<std::uint8_t>(Papel::caixa) && pendentes >= 1)
        return std::unexpected(Falha(fmt::format(
            "Ainda há {} registro(s) desta estação que não chegaram ao servidor. Ligue o servidor e espere a "
            "sincronização antes de tirar a estação da rede.",
            pendentes)));

    parar_servidor(*ch.estado.estado_rede);
    TRY(gravar_rede(ch, [](const dados::Conexao& c) { return dados::gravar_papel_sozinho(c); }));
    definir_papel(*ch.estado.estado_rede, Papel::sozinho);
    // rede_virar_servidor is what turns the automatic start on, so only a computer leaving that
    // role turns it off. Missing network means skip this step without failing the command.
    if (antes == static_cast<std::uint8_t>(Papel::servidor))
        if (auto meios = meios_rede(*ch.estado.estado_rede)) ligar_inicio_automatico(ch.estado, **meios, false);
    // The role was read before the write, so the entry names the one being left.
    TRY(auditar(ch, Auditoria{"rede_desligada", {{"papel_antes", NOMES_PAPEL[antes]}}}));
    return situacao_rede(ch.estado);
}

Retorno<Json> rede_gerar_codigo(const Chamada& ch) {
    // The code lives in the running server's record, so without a server there is nowhere to put
    // it. The shared pointer keeps that record alive even if the server stops during this call.
    auto s = estado_do_servidor(*ch.estado.estado_rede);
    if (!s) return std::unexpected(Falha("Ligue o servidor da loja antes de gerar o código."));
    // Only numbers below the largest multiple of a million are kept, so every
    // code is equally likely.
    std::optional<std::uint32_t> sorteado;
    // 4,294,000,000 is 4294 times a million, so only the top 967,296 of the 32-bit values are
    // drawn again, about one in 4,440. A failing RAND_bytes ends the loop at once and leaves no
    // number, which is refused below.
    for (int i = 0; i < 64 && !sorteado; ++i) {
        std::uint32_t n = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&n), sizeof n) != 1) break;
        if (n < 4'294'000'000u) sorteado = n;
    }
    const auto identidade = Falha(frase(rede::ErroRede::Tipo::Identidade));
    if (!sorteado) return std::unexpected(identidade);
    // Leading zeros are part of the code: a draw of 4,000,042 leaves 42 and becomes 000042. The
    // expiry is counted on the server record's own clock, which tests can move, and storing the
    // new code replaces the previous one.
    CodigoPareamento novo{fmt::format("{:06}", *sorteado % 1'000'000u), s->agora() + std::chrono::seconds(600), 5};
    if (!s->codigo.trocar(std::move(novo))) return std::unexpected(identidade);
    TRY(auditar(ch, Auditoria{"rede_codigo_gerado", nlohmann::json::object()}));
    return situacao_rede(ch.estado);
}

// The name is carried out of the connection callback because it answers two questions: whether a
// station was removed at all, and what to call it in the audit entry.
Retorno<Json> rede_remover_estacao(const Chamada& ch, const std::string& id) {
    std::optional<std::string> nome;
    TRY(gravar_rede(ch, [&](const dados::Conexao& c) -> dados::Resultado<void> {
        nome = TRY(dados::remover_estacao(c, id, ch.ator().login));
        return {};
    }));
    if (!nome) return std::unexpected(Falha("Caixa não encontrado ou já removido."));
    TRY(auditar(ch, Auditoria{"rede_caixa_removido", {{"estacao", id}, {"nome", *nome}}}));
    return situacao_rede(ch.estado);
}

Retorno<Json> rede_sincronizar(const Chamada& ch) {
    // No cycle runs in this call: it wakes the loop's wait and then pauses briefly, so the status
    // returned shows whatever the loop has recorded by then. A longer cycle shows up in a later
    // status.
    ch.estado.sinal_sincronizacao->acordar();
    auto meios = meios_rede(*ch.estado.estado_rede);
    // No lock is held while a quick cycle finishes.
    std::this_thread::sleep_for(meios ? (*meios)->espera_ciclo : std::chrono::milliseconds(1500));
    return situacao_rede(ch.estado);
}

// Local checks come first, then the exchange with the server, then the database, then the loop.
// Nothing is stored on this computer until the server has accepted the pairing.
Retorno<Json> rede_parear(const Chamada& ch, const std::string& endereco, const std::string& codigo) {
    auto& estado = ch.estado;
    if (auto recusa = TRY(ler(ch, [](const dados::Conexao& c) { return dados::exigir_servidor_sem_estacoes(c); })))
        return std::unexpected(Falha(*recusa));
    // A single registered product is enough to refuse.
    if (TRY(ler(ch, [](const dados::Conexao& c) { return dados::contar_produtos(c); })) > 0)
        return std::unexpected(Falha(dados::ErroDados::invalido(
            "este computador já tem dados cadastrados. Só um computador novo (sem dados) pode virar estação da "
            "rede, para nada se perder.")));
    // The code and the address are put in their normal form here, so a malformed one is refused
    // without contacting the server. The normal form of the address is also the one stored and
    // used by the loop.
    auto digitos = ler_codigo_pareamento(codigo);
    if (!digitos) return std::unexpected(Falha(frase(rede::ErroRede::Tipo::CodigoFormato)));
    auto alvo = normalizar_endereco(endereco);
    if (!alvo) return std::unexpected(Falha(frase(rede::ErroRede::Tipo::EnderecoInvalido)));
    auto meios = TRY(meios_rede(*estado.estado_rede));

    auto pareado = parear_com_servidor(*alvo, *digitos, estado.computador, meios->prazos_cliente);
    if (!pareado) return std::unexpected(Falha(rede::mensagem(pareado.error())));

    // Only the sealed copy goes to the database. The plain identity stays in the pairing result,
    // because the loop started below needs it opened.
    auto protegida = TRY(guardar_identidade_rede(*meios->cofre, pareado->identidade));
    TRY(gravar_rede(ch, [&](const dados::Conexao& c) {
        return dados::gravar_pareamento(
            c, {protegida.cert_der, protegida.chave_protegida, *alvo, pareado->impressao_servidor,
                pareado->nome_servidor, pareado->estacao});
    }));
    // The entry keeps a shortened fingerprint, not the full one.
    TRY(auditar(ch, Auditoria{"rede_caixa_pareado",
                              {{"impressao_servidor", rede::impressao_curta(pareado->impressao_servidor)},
                               {"servidor", *alvo}}}));
    // The users now come from the server without this computer's seal: the
    // seal key goes, so they can log in at once.
    if (estado.banco.chave_selo) estado.banco.chave_selo->gravar(std::nullopt);
    (void)estado.situacao_selo.trocar(std::nullopt);
    // The identity is moved away here, so it must not be read afterwards. This call also sets the
    // station role in memory, which is why no definir_papel appears in this command.
    iniciar_sincronizacao(estado, *alvo, std::move(pareado->identidade), pareado->impressao_servidor);
    // The first cycle gets this time to bring the server's data before the team session is cleared
    // and the status is read.
    std::this_thread::sleep_for(meios->espera_ciclo);
    (void)estado.sessao_equipe.trocar(std::nullopt);
    return situacao_rede(estado);
}

void registrar_comandos_rede(Comandos& c) {
    c.implementar("rede_situacao", rede_situacao);
    c.implementar("rede_virar_servidor", rede_virar_servidor);
    c.implementar("rede_sozinho", rede_sozinho);
    c.implementar("rede_gerar_codigo", rede_gerar_codigo);
    c.implementar("rede_remover_estacao", rede_remover_estacao);
    c.implementar("rede_sincronizar", rede_sincronizar);
    c.implementar("rede_parear", rede_parear);
}

}  // namespace balcora::app
