/*
 * Keeps this computer's cloud account: its settings, its session and its device identifier, and
 * makes the authenticated calls for the other cloud features. preparar_conta builds the shared
 * EstadoConta at the start, loading the session from the vault-protected row and the identifier
 * from a file. Each later call passes contexto_da_conta, waits its turn on conta.chamadas, renews
 * the session when it is near its end and only then sends the request. A renewed session is saved
 * to the database before it replaces the one in memory.
 */
#include "app/nuvem/conta.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "app/backup/backup_app.hpp"
#include "app/contexto.hpp"
#include "dados/nuvem/nuvem_dados.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Names the protected row that holds the session. Changing it would leave saved sessions unread,
// and each computer would have to sign in again.
constexpr std::string_view CHAVE_SESSAO = "sessao_pm";
constexpr std::string_view FRASE_DISPOSITIVO = "Não foi possível guardar a identificação deste computador na conta PM.";

// The base address of a stand-in on this computer (plain or TLS on 127.0.0.1).
bool base_no_computador(std::string_view base) {
    for (std::string_view p : {"http://127.0.0.1", "https://127.0.0.1"}) {
        if (!base.starts_with(p)) continue;
        auto resto = base.substr(p.size());
        // After the prefix only the end, a port or a path may follow. Without this test a longer
        // host name that merely begins with the same characters would count as local.
        if (resto.empty() || resto.front() == ':' || resto.front() == '/') return true;
    }
    return false;
}

std::unexpected<std::string> falha(std::string_view f) { return std::unexpected(std::string(f)); }

// The identifier kept for this computer, when the file holds one.
std::optional<std::string> ler_dispositivo(const fs::path& pasta) {
    std::ifstream in(pasta / "dispositivo");
    std::string texto;
    // A missing file, an empty one and a first line that is not a valid UUID all read as "no
    // identifier".
    if (!in || !std::getline(in, texto) || !nuvem::uuid_valido(texto)) return std::nullopt;
    return texto;
}

// Made once per computer, beside the vault's key: a restored database never
// brings another computer's identity with it.
std::expected<std::string, std::string> criar_dispositivo(const fs::path& pasta) {
    // An identifier already on disk is always reused; the rest runs only when none can be read.
    if (auto lido = ler_dispositivo(pasta)) return *lido;
    std::error_code ec;
    fs::create_directories(pasta, ec);
    const auto id = nuvem::novo_uuid();
    // The temporary file sits in the same folder because a hard link cannot cross file systems,
    // and its random name keeps two programs from sharing it.
    const auto tmp = pasta / ("dispositivo." + nuvem::novo_uuid());
    // O_EXCL insists on a new file, mode 0600 limits it to the current user, and O_CLOEXEC keeps
    // the descriptor from leaking into programs started later.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return falha(FRASE_DISPOSITIVO);
    const std::string linha = id + "\n";
    // A short write counts as a failure, and fsync comes before the link so that the final name
    // does not appear ahead of its contents on disk.
    const bool escrito = ::write(fd, linha.data(), linha.size()) == static_cast<ssize_t>(linha.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // Two programs at once: the first name in place wins and both read it.
    if (!escrito || ::link(tmp.c_str(), (pasta / "dispositivo").c_str()) != 0) {
        // Unlike rename, link refuses to replace an existing name, so the slower of two programs
        // lands here and adopts the identifier of the first. If the write failed, or the name is
        // held by a file without a valid identifier, the read finds nothing and the error is
        // returned.
        fs::remove(tmp, ec);
        if (auto lido = ler_dispositivo(pasta)) return *lido;
        return falha(FRASE_DISPOSITIVO);
    }
    // The link made a second name for the same file, so removing the temporary name leaves the
    // final one intact.
    fs::remove(tmp, ec);
    return id;
}

}  // namespace

// The lookup is passed in, so the overrides need not come from the process environment.
AjustesNuvem ajustes_nuvem(const std::function<std::optional<std::string>(const std::string&)>& variavel) {
    // The built-in settings of this build. The update key's public half comes
    // with the release build; without it no update is ever installed.
    AjustesNuvem a{
        .base = "https://nuvem.pellmar.com.br",
        .apikey = "",
        .pagina_captcha = "https://captcha.pellmar.com.br/",
        .host_desafio = "desafio.pellmar.com.br",
        .suporte = std::string(contexto::TELEFONE_SUPORTE),
        .chave_atualizacao = "",
        .autoridade = std::nullopt,
        .pasta_dispositivo = cofre::pasta_padrao_cofre(),
    };
    // A variable that is set but empty still overrides. An empty base makes preparar_conta return
    // an account that is not ready.
    if (auto v = variavel("BALCORA_NUVEM_BASE")) a.base = *v;
    if (auto v = variavel("BALCORA_NUVEM_CHAVE")) a.apikey = *v;
    // Another certificate authority or update key is accepted only when the base is on this
    // computer. With any other base these two variables are ignored and the built-in values stand.
    if (base_no_computador(a.base)) {
        if (auto v = variavel("BALCORA_NUVEM_CA"); v && !v->empty()) a.autoridade = *v;
        if (auto v = variavel("BALCORA_ATUALIZACAO_CHAVE")) a.chave_atualizacao = *v;
    }
    return a;
}

// Has no vault, clock or settings. Cloud calls stop at contexto_da_conta, which answers with this
// sentence, before they would touch any of those.
std::shared_ptr<EstadoConta> conta_de_demonstracao() {
    auto c = std::make_shared<EstadoConta>();
    c->forma = EstadoConta::Forma::demonstracao;
    c->frase = std::string(FRASE_DEMONSTRACAO_SEM_CONTA);
    return c;
}

// Always returns an account, never an error: problems show as a state other than pronta, and that
// state is set only in the last step, after the configuration and saved data are in place.
std::shared_ptr<EstadoConta> preparar_conta(dados::Pool& pool, AjustesNuvem ajustes, std::shared_ptr<cofre::Cofre> cofre,
                                            std::shared_ptr<Relogio> relogio) {
    auto c = std::make_shared<EstadoConta>();
    c->cofre = std::move(cofre);
    c->relogio = std::move(relogio);
    c->ajustes = std::move(ajustes);
    // Refers to the stored settings, because the parameter itself has just been moved from.
    const auto& a = c->ajustes;
    // Tokens never travel in clear: plain HTTP only to a stand-in on this computer.
    if (a.base.empty() || !nuvem::base_aceita(a.base)) return c;
    // Up to 8 seconds to connect and 20 for a whole request, unless the request sets its own
    // total.
    auto http = nuvem::criar_cliente_http({.conexao = std::chrono::seconds(8),
                                           .total = std::chrono::seconds(20),
                                           .agente = "Balcora/" + std::string(VERSAO_PROGRAMA),
                                           .autoridade = a.autoridade});
    if (!http) {
        c->frase = std::string(nuvem::FRASE_SEM_CONEXAO);
        return c;
    }
    c->config = ConfigNuvem{a.base, a.apikey, std::string(VERSAO_PROGRAMA), std::move(http)};
    DadosConta dados;
    // A session that cannot be read or opened is treated as none. The account still becomes ready,
    // and the owner only has to sign in again.
    if (auto guardada = ler_protegido(pool, *c->cofre, std::string(CHAVE_SESSAO)))
        dados.sessao = nuvem::ler_sessao(std::string_view(reinterpret_cast<const char*>(guardada->data()), guardada->size()));
    // Only read at this point. When there is none, dispositivo_da_conta creates it the first time
    // it is needed.
    dados.dispositivo = ler_dispositivo(a.pasta_dispositivo);
    (void)c->conta.trocar(std::move(dados));
    c->forma = EstadoConta::Forma::pronta;
    return c;
}

// The common gate: an account that is not ready answers with its stored sentence. A ready one
// gives a copy of the configuration, so the caller works with its own values during the request.
std::expected<ConfigNuvem, std::string> contexto_da_conta(const EstadoConta& conta) {
    if (conta.forma != EstadoConta::Forma::pronta) return std::unexpected(conta.frase);
    return conta.config;
}

std::expected<void, std::string> guardar_protegido(dados::Pool& pool, cofre::Cofre& cofre, const std::string& chave,
                                                   std::span<const std::uint8_t> valor) {
    // The plain value may have at most 1 MiB, while ler_protegido accepts up to 2 MiB, which
    // leaves room for what protection adds.
    if (valor.size() > 1'048'576) return falha(FRASE_COFRE_GUARDAR);
    // The flag gives the direction: true protects, and ler_protegido passes false to open again.
    auto protegido = cofre.proteger_no_cofre(valor, true);
    if (!protegido) return falha(FRASE_COFRE_GUARDAR);
    if (!dados::com_conexao(pool, dados::gravar_protegido, chave, *protegido))
        return falha("Erro ao ler ou gravar no banco de dados.");
    return {};
}

// A database failure, a missing row, an empty or oversized value and a refusal by the vault all
// give an empty result, so callers cannot tell them apart.
std::optional<std::vector<std::uint8_t>> ler_protegido(dados::Pool& pool, cofre::Cofre& cofre, const std::string& chave) {
    auto lido = dados::com_conexao(pool, dados::ler_protegido, chave);
    if (!lido || !*lido || (*lido)->empty() || (*lido)->size() > 2'097'152) return std::nullopt;
    return cofre.proteger_no_cofre(**lido, false);
}

std::int64_t agora_unix(const Relogio& relogio) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(relogio.utc().time_since_epoch()).count();
    // A clock set before 1970 gives 0 instead of a negative time, which renovar_sessao_conta
    // relies on in its subtraction.
    return s < 0 ? 0 : s;
}

// The database comes first: if protecting or storing fails, the session in memory stays as it was
// and the two do not drift apart.
std::expected<void, std::string> salvar_sessao(EstadoConta& conta, dados::Pool& pool, const nuvem::Sessao& s) {
    const auto texto = nuvem::escrever_sessao(s);
    TRY(guardar_protegido(pool, *conta.cofre, std::string(CHAVE_SESSAO),
                          {reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()}));
    return conta.conta.com([&](DadosConta& d) { d.sessao = s; });
}

std::vector<std::pair<std::string, std::string>> cabecalhos_json(const ConfigNuvem& c,
                                                                 const std::optional<std::string>& acesso) {
    std::vector<std::pair<std::string, std::string>> h{{"apikey", c.apikey}};
    // Left out for the renewal request, which proves itself with the refresh token in its body.
    if (acesso) h.emplace_back("authorization", "Bearer " + *acesso);
    h.emplace_back("content-type", "application/json");
    return h;
}

// Returns a session with more than a minute left, renewing it if needed. Both callers here hold
// the turn on conta.chamadas, so two threads do not spend the same refresh token; a new caller
// must take the turn too.
std::expected<nuvem::Sessao, std::string> renovar_sessao_conta(EstadoConta& conta, dados::Pool& pool) {
    auto config = TRY(contexto_da_conta(conta));
    // Works on a copy, so the request below does not run inside conta.com.
    auto copia = TRY(conta.conta.com([](DadosConta& d) { return d.sessao; }));
    if (!copia) return falha(FRASE_SEM_SESSAO_PM);
    // The remaining validity, saturated rather than overflowing.
    std::int64_t resta = 0;
    // The current time is never negative, so only a hugely negative expiry can overflow. It then
    // becomes the smallest value, counts as expired and leads to a renewal.
    if (__builtin_sub_overflow(copia->expira_em, agora_unix(*conta.relogio), &resta))
        resta = copia->expira_em < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    // With 61 seconds left the session is used as it is; with 60 it is renewed, so it does not
    // expire in the middle of the call that follows.
    if (resta > 60) return *copia;

    nuvem::PedidoHttp p;
    p.metodo = "POST";
    p.url = nuvem::url_da_nuvem(config.base, "/auth/v1/token?grant_type=refresh_token");
    p.cabecalhos = cabecalhos_json(config, std::nullopt);
    p.corpo = json{{"refresh_token", copia->refresh}}.dump();
    p.limite = LIMITE_RESPOSTA_NUVEM;
    auto resposta = nuvem::ler_resposta_auth(config.http->enviar(p));
    if (!resposta) {
        // A 4xx answer means the refresh token was refused, and only signing in again helps. Lost
        // connections and server faults keep their own message, and as the saved session is
        // untouched in both cases, a later try can still succeed.
        if (auto* r = std::get_if<nuvem::Recusa>(&resposta.error()); r && r->status >= 400 && r->status <= 499)
            return falha(FRASE_ENTRE_DE_NOVO_PM);
        return std::unexpected(nuvem::mensagem_erro_nuvem(resposta.error()));
    }
    auto nova = nuvem::sessao_da_resposta(*resposta, copia, agora_unix(*conta.relogio));
    // Nothing changed, so the vault and the database are left alone.
    if (nova == *copia) return nova;
    TRY(salvar_sessao(conta, pool, nova));
    return nova;
}

namespace {

// Checks the configuration before queuing, so an account that is not ready fails without waiting.
// The turn is then held through both the renewal and the request, which means calls to the cloud
// go out one at a time.
std::expected<nlohmann::ordered_json, std::string> chamar_com_corpo(EstadoConta& conta, dados::Pool& pool,
                                                                    const std::string& nome, std::string corpo) {
    auto config = TRY(contexto_da_conta(conta));
    TravaEmFila::Vez vez(conta.chamadas);
    auto sessao = TRY(renovar_sessao_conta(conta, pool));
    nuvem::PedidoHttp p;
    p.metodo = "POST";
    p.url = nuvem::url_da_nuvem(config.base, "/functions/v1/" + nome);
    p.cabecalhos = cabecalhos_json(config, sessao.access);
    p.corpo = std::move(corpo);
    p.limite = LIMITE_RESPOSTA_NUVEM;
    auto r = nuvem::ler_resposta_nuvem(config.http->enviar(p));
    if (!r) return std::unexpected(nuvem::mensagem_erro_nuvem(r.error()));
    return *r;
}

}  // namespace

std::expected<nlohmann::ordered_json, std::string> chamar_funcao_nuvem(EstadoConta& conta, dados::Pool& pool,
                                                                       const std::string& nome, const json& corpo) {
    return chamar_com_corpo(conta, pool, nome, corpo.dump());
}

// An ordered object is sent with its keys in the order they were added, whereas the plain json
// type sorts them by name.
std::expected<nlohmann::ordered_json, std::string> chamar_funcao_nuvem(EstadoConta& conta, dados::Pool& pool,
                                                                       const std::string& nome,
                                                                       const nlohmann::ordered_json& corpo) {
    return chamar_com_corpo(conta, pool, nome, corpo.dump());
}

// Makes sure the session is usable and returns this computer's identifier, not the access token.
// The turn ends with this function, so the chamar_funcao_nuvem that usually follows can take its
// own.
std::expected<std::string, std::string> token_nuvem(EstadoConta& conta, dados::Pool& pool) {
    TravaEmFila::Vez vez(conta.chamadas);
    TRY(renovar_sessao_conta(conta, pool));
    return dispositivo_da_conta(conta);
}

// Creates the identifier on first need and keeps it in memory for later calls. The test and the
// assignment happen in a single com call; its result wraps the lambda's own, and TRY removes the
// outer layer.
std::expected<std::string, std::string> dispositivo_da_conta(EstadoConta& conta) {
    return TRY(conta.conta.com([&](DadosConta& d) -> std::expected<std::string, std::string> {
        if (!d.dispositivo) d.dispositivo = TRY(criar_dispositivo(conta.ajustes.pasta_dispositivo));
        return *d.dispositivo;
    }));
}

std::optional<std::string> celular_da_conta(EstadoConta& conta) {
    auto c = conta.conta.com([](DadosConta& d) -> std::optional<std::string> {
        if (!d.sessao) return std::nullopt;
        return d.sessao->celular;
    });
    // A failed access, no session and a session without a phone all come out as empty.
    return c ? *c : std::nullopt;
}

}  // namespace balcora::app
