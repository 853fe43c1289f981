/*
 * Publishes and browses DNS-SD services through the Avahi client library. Publishing builds a
 * client on a threaded poll and hands both to an object whose destruction ends the announcement.
 * Browsing drives a simple poll in the caller's thread, while callbacks start a resolver for each
 * new service and gather the answers in one Busca. On both paths a client is freed before the poll
 * it runs on.
 */
#include "app/rede/mdns_avahi.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

namespace balcora::app {

// The cut falls on the dot that closes the protocol label. "_balcora._tcp.local." loses its last
// dot, "._tcp." is found at 8, so fim is 8 + 6 - 1 = 13: the first 13 characters are the type and
// those from 14 on the domain.
std::pair<std::string, std::string> tipo_e_dominio(std::string_view tipo) {
    if (tipo.ends_with('.')) tipo.remove_suffix(1);
    for (std::string_view protocolo : {"._tcp.", "._udp."}) {
        if (auto p = tipo.find(protocolo); p != std::string_view::npos) {
            const auto fim = p + protocolo.size() - 1;
            return {std::string(tipo.substr(0, fim)), std::string(tipo.substr(fim + 1))};
        }
    }
    // A type with nothing after the protocol, such as "_balcora._tcp", does not contain "._tcp."
    // and gets the default domain.
    return {std::string(tipo), "local"};
}

namespace {

void sem_reacao_cliente(AvahiClient*, AvahiClientState, void*) {}
void sem_reacao_grupo(AvahiEntryGroup*, AvahiEntryGroupState, void*) {}

// Sole owner of a poll whose thread is already running and of the client attached to it.
class AnuncioAvahi final : public Anuncio {
public:
    AnuncioAvahi(std::string nome, AvahiThreadedPoll* laco, AvahiClient* cliente)
        : nome_(std::move(nome)), laco_(laco), cliente_(cliente) {}
    ~AnuncioAvahi() override {
        // The thread stops first, so the client is then this thread's alone;
        // freeing the client frees its entry group, which the daemon then
        // withdraws from the network.
        avahi_threaded_poll_stop(laco_);
        avahi_client_free(cliente_);
        avahi_threaded_poll_free(laco_);
    }
    const std::string& nome_completo() const override { return nome_; }

private:
    std::string nome_;
    AvahiThreadedPoll* laco_;
    AvahiClient* cliente_;
};

}  // namespace

// Null is the answer to every failure, and whatever had been created by then is released first.
std::unique_ptr<Anuncio> AnuncianteAvahi::anunciar(const DadosAnuncio& dados) {
    AvahiThreadedPoll* laco = avahi_threaded_poll_new();
    if (!laco) return nullptr;
    int erro = 0;
    // Without the no-fail flag this returns null when no daemon is running, instead of waiting for
    // one to appear.
    AvahiClient* cliente = avahi_client_new(avahi_threaded_poll_get(laco), AvahiClientFlags(0), sem_reacao_cliente,
                                            nullptr, &erro);
    if (!cliente) {
        avahi_threaded_poll_free(laco);
        return nullptr;
    }
    // Used only while the poll thread is not running, the failed start included, so there is no
    // thread to stop before freeing.
    auto desistir = [&] {
        avahi_client_free(cliente);
        avahi_threaded_poll_free(laco);
        return nullptr;
    };
    AvahiEntryGroup* grupo = avahi_entry_group_new(cliente, sem_reacao_grupo, nullptr);
    if (!grupo) return desistir();

    AvahiStringList* txt = nullptr;
    // Each call returns the list's new head, which must replace the old one; null is the empty
    // list.
    for (const auto& [chave, valor] : dados.txt) txt = avahi_string_list_add_pair(txt, chave.c_str(), valor.c_str());
    const auto [tipo, dominio] = tipo_e_dominio(dados.tipo);
    // No host is given: the daemon's own host name carries the addresses it
    // keeps current; a name of ours would have no address records.
    const int r = avahi_entry_group_add_service_strlst(grupo, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                       dados.instancia.c_str(), tipo.c_str(), dominio.c_str(), nullptr,
                                                       dados.porta, txt);
    // The call above has already put the entries into its request, so the list can go whether it
    // succeeded or not.
    avahi_string_list_free(txt);
    // Adding only fills the group; the commit is what asks the daemon to publish it.
    if (r < 0 || avahi_entry_group_commit(grupo) < 0) return desistir();
    // The thread starts last: until here this thread alone touches the client, so the poll needs
    // no locking.
    if (avahi_threaded_poll_start(laco) < 0) return desistir();
    return std::make_unique<AnuncioAvahi>(dados.nome_completo(), laco, cliente);
}

namespace {

// Passed to the callbacks as their user data. It lives on the stack of navegar, so the client must
// be freed before that function returns.
struct Busca {
    AvahiClient* cliente = nullptr;
    std::vector<ServicoResolvido> achados;
    bool fechado = false;
};

// This can run inside avahi_client_new, before the `cliente` field is set, so it touches nothing
// but the flag.
void ao_mudar_cliente(AvahiClient*, AvahiClientState estado, void* dados) {
    if (estado == AVAHI_CLIENT_FAILURE) static_cast<Busca*>(dados)->fechado = true;
}

// One call per resolved instance and interface: a service reachable through two interfaces gives
// two entries, which are not merged here. "Loja", "_balcora._tcp" and "local" become
// "Loja._balcora._tcp.local.". A resolver that fails adds nothing.
void ao_resolver(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent evento, const char* nome,
                 const char* tipo, const char* dominio, const char*, const AvahiAddress* endereco,
                 std::uint16_t porta, AvahiStringList* txt, AvahiLookupResultFlags, void* dados) {
    if (evento != AVAHI_RESOLVER_FOUND || !nome || !tipo || !dominio) return;
    ServicoResolvido s;
    s.nome_completo = std::string(nome) + "." + tipo + "." + dominio + ".";
    s.porta = porta;
    // One answer carries at most one address, so the list ends up with none or one.
    if (endereco) {
        char texto[AVAHI_ADDRESS_STR_MAX];
        if (avahi_address_snprint(texto, sizeof texto, endereco)) s.enderecos.emplace_back(texto);
    }
    for (AvahiStringList* l = txt; l; l = avahi_string_list_get_next(l)) {
        char* chave = nullptr;
        char* valor = nullptr;
        if (avahi_string_list_get_pair(l, &chave, &valor, nullptr) < 0) continue;
        // A key seen twice keeps its first value, as DNS-SD reads it.
        s.txt.try_emplace(chave, valor ? valor : "");
        // Avahi allocated both texts, so its own free releases them, after the map has made its
        // copies. A key without "=" has a null value and is kept with an empty text.
        avahi_free(chave);
        avahi_free(valor);
    }
    static_cast<Busca*>(dados)->achados.push_back(std::move(s));
}

void ao_navegar(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocolo, AvahiBrowserEvent evento,
                const char* nome, const char* tipo, const char* dominio, AvahiLookupResultFlags, void* dados) {
    auto* busca = static_cast<Busca*>(dados);
    if (evento == AVAHI_BROWSER_FAILURE) {
        busca->fechado = true;
        return;
    }
    // Removals are not followed: a service that disappears during the browse stays in the result
    // if it was already resolved.
    if (evento != AVAHI_BROWSER_NEW) return;
    // Only IPv4 addresses serve (the server listens on IPv4 alone). The
    // resolver goes with the client when it is freed.
    (void)avahi_service_resolver_new(busca->cliente, interface, protocolo, nome, tipo, dominio, AVAHI_PROTO_INET,
                                     AvahiLookupFlags(0), ao_resolver, busca);
}

}  // namespace

// An error means the browse could not be set up. Once it runs, the services found so far are
// returned, even if the client fails midway, and an empty list is a valid result.
std::expected<std::vector<ServicoResolvido>, rede::ErroRede> NavegadorAvahi::navegar(
    std::string_view tipo_completo, std::chrono::milliseconds duracao) {
    const auto sem_resposta = std::unexpected(rede::erro_rede(rede::ErroRede::Tipo::SemResposta));
    AvahiSimplePoll* laco = avahi_simple_poll_new();
    if (!laco) return sem_resposta;
    Busca busca;
    int erro = 0;
    busca.cliente =
        avahi_client_new(avahi_simple_poll_get(laco), AvahiClientFlags(0), ao_mudar_cliente, &busca, &erro);
    if (!busca.cliente) {
        avahi_simple_poll_free(laco);
        return sem_resposta;
    }
    const auto [tipo, dominio] = tipo_e_dominio(tipo_completo);
    AvahiServiceBrowser* navegador = avahi_service_browser_new(busca.cliente, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                               tipo.c_str(), dominio.c_str(), AvahiLookupFlags(0),
                                                               ao_navegar, &busca);
    if (!navegador) {
        avahi_client_free(busca.cliente);
        avahi_simple_poll_free(laco);
        return sem_resposta;
    }
    // The deadline is fixed once, so events do not prolong the browse: with 3000 ms asked and an
    // event at 1200, the next wait is at most 1800.
    const auto prazo = std::chrono::steady_clock::now() + duracao;
    while (!busca.fechado) {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(prazo - std::chrono::steady_clock::now());
        // Less than a millisecond left truncates to 0 and ends the loop. A negative wait must not
        // reach the poll, which would take it as no time limit.
        if (resta.count() <= 0) break;
        if (avahi_simple_poll_iterate(laco, static_cast<int>(resta.count())) != 0) break;
    }
    // Freeing the client also ends resolvers still pending, which point at `busca`; the poll goes
    // last because the client's watches belong to it.
    avahi_service_browser_free(navegador);
    avahi_client_free(busca.cliente);
    avahi_simple_poll_free(laco);
    // The list is a member, so without the move it would be copied.
    return std::move(busca.achados);
}

}  // namespace balcora::app
