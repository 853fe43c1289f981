/*
 * Decides whether the server's TCP port is open in the active firewall front end, and opens it on
 * request. The free functions build argument vectors and read text without running anything;
 * FirewallSistema picks the front end, hands those vectors to its runner and judges by exit code
 * or captured output. The front end is looked up afresh for a query or a creation, while ports
 * opened through ufw are remembered under a mutex. FirewallArquivo gives the same interface over a
 * key=value file, which it rereads at each access.
 */
#include "plataforma/firewall.hpp"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "plataforma/processo.hpp"

namespace balcora::plataforma {

namespace {

constexpr const char* FIREWALL_CMD = "/usr/bin/firewall-cmd";
constexpr const char* UFW = "/usr/sbin/ufw";
constexpr const char* PKEXEC = "pkexec";

std::string porta_tcp(std::uint16_t porta) { return std::to_string(porta) + "/tcp"; }

// Carriage return counts as blank, so lines with CRLF endings compare like plain ones. An
// all-blank line gives an empty view; otherwise the result points into the caller's text.
std::string_view aparar(std::string_view s) {
    const auto i = s.find_first_not_of(" \t\r");
    if (i == std::string_view::npos) return {};
    const auto f = s.find_last_not_of(" \t\r");
    return s.substr(i, f - i + 1);
}

template <class F>
void cada_linha(std::string_view texto, F&& f) {
    // A final newline yields no extra empty line: "a\nb\n" calls f with a and b, then nothing is
    // left. A last line without a newline leaves through the npos test.
    while (!texto.empty()) {
        const auto fim = texto.find('\n');
        f(texto.substr(0, fim));
        if (fim == std::string_view::npos) break;
        texto.remove_prefix(fim + 1);
    }
}

}  // namespace

std::vector<std::string> comando_consultar_regra(FrenteFirewall frente, std::uint16_t porta) {
    switch (frente) {
    case FrenteFirewall::firewalld:
        return {FIREWALL_CMD, "--query-port=" + porta_tcp(porta)};
    case FrenteFirewall::ufw:
        return {UFW, "status"};
    case FrenteFirewall::nenhuma:
        break;
    }
    return {};
}

std::vector<std::vector<std::string>> comandos_criar_regra(FrenteFirewall frente, std::uint16_t porta) {
    switch (frente) {
    case FrenteFirewall::firewalld:
        // firewalld keeps the saved rules apart from the running ones: the
        // port goes to both, so it holds now and after the next start.
        return {{PKEXEC, FIREWALL_CMD, "--permanent", "--add-port=" + porta_tcp(porta)},
                {PKEXEC, FIREWALL_CMD, "--add-port=" + porta_tcp(porta)}};
    case FrenteFirewall::ufw:
        return {{PKEXEC, UFW, "allow", porta_tcp(porta), "comment", std::string(NOME_REGRA_FIREWALL)}};
    case FrenteFirewall::nenhuma:
        break;
    }
    return {};
}

bool ufw_ligado(std::string_view conf) {
    bool ligado = false;
    cada_linha(conf, [&](std::string_view linha) {
        linha = aparar(linha);
        if (linha.starts_with("ENABLED=")) {
            auto v = aparar(linha.substr(8));
            // The size check keeps a lone quote from counting as both ends. ENABLED="yes" gives a
            // value of five characters, cut here to the three of yes.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            // Assigned, not accumulated: the last ENABLED line decides, so a later no overrides an
            // earlier yes.
            ligado = v == "yes";
        }
    });
    return ligado;
}

bool ufw_lista_porta(std::string_view status, std::uint16_t porta) {
    const auto alvo = porta_tcp(porta);
    bool achou = false;
    cada_linha(status, [&](std::string_view linha) {
        if (!linha.starts_with(alvo)) return;
        const auto resto = linha.substr(alvo.size());
        if (!resto.empty() && resto.front() != ' ') return;  // 47800/tcp, not 478000/tcp
        if (resto.find("ALLOW") != std::string_view::npos) achou = true;
    });
    return achou;
}

FrenteFirewall FirewallSistema::frente_ativa() {
    // firewalld is asked first and wins when both are on. No result or a nonzero code moves on to
    // the ufw settings, and a settings file that cannot be opened counts as off.
    if (auto r = rodar_({FIREWALL_CMD, "--state"}, false); r && r->codigo == 0) return FrenteFirewall::firewalld;
    std::ifstream conf(ufw_conf_);
    std::stringstream texto;
    texto << conf.rdbuf();
    if (conf && ufw_ligado(texto.str())) return FrenteFirewall::ufw;
    return FrenteFirewall::nenhuma;
}

bool FirewallSistema::regra_existe(std::uint16_t porta) {
    const auto frente = frente_ativa();
    if (frente == FrenteFirewall::nenhuma) return true;
    const bool ufw = frente == FrenteFirewall::ufw;
    // firewalld answers by exit code, so output is captured for ufw alone, whose status text must
    // be parsed.
    auto r = rodar_(comando_consultar_regra(frente, porta), ufw);
    if (ufw && r && r->codigo != 0 && !administrador_) {
        // The lock covers the set and not the command run above, so a slow program does not hold
        // up other callers.
        std::scoped_lock lk(m_);
        return liberadas_pelo_ufw_.contains(porta);
    }
    if (!r || r->codigo != 0) return false;
    return !ufw || ufw_lista_porta(r->saida, porta);
}

// Linux gives a network no such category as private or public.
std::optional<std::string> FirewallSistema::perfil_rede() { return std::nullopt; }

bool FirewallSistema::criar_regra(const std::filesystem::path&, std::uint16_t porta) {
    const auto frente = frente_ativa();
    // With no active front end the list is empty, so nothing runs and the call succeeds. Otherwise
    // the first command that fails ends it, before the port can be remembered below.
    for (const auto& argv : comandos_criar_regra(frente, porta)) {
        auto r = rodar_(argv, false);
        if (!r || r->codigo != 0) return false;
    }
    if (frente == FrenteFirewall::ufw) {
        std::scoped_lock lk(m_);
        liberadas_pelo_ufw_.insert(porta);
    }
    return true;
}

namespace {

std::map<std::string, std::string, std::less<>> ler_pares(const std::filesystem::path& arquivo) {
    std::map<std::string, std::string, std::less<>> pares;
    std::ifstream in(arquivo);
    std::string linha;
    while (std::getline(in, linha)) {
        const auto igual = linha.find('=');
        // Splits at the first equals sign, so a value may contain others. A repeated key keeps its
        // last value, and a line without the sign is dropped.
        if (igual != std::string::npos) pares[linha.substr(0, igual)] = linha.substr(igual + 1);
    }
    return pares;
}

}  // namespace

std::optional<std::string> FirewallArquivo::valor(std::string_view chave) const {
    auto pares = ler_pares(arquivo_);
    auto it = pares.find(chave);
    if (it == pares.end()) return std::nullopt;
    return it->second;
}

void FirewallArquivo::definir(std::string_view chave, std::string_view valor) {
    // The file is rewritten whole from this map, so it must be read before the stream below
    // truncates it. Other keys survive, in sorted order.
    auto pares = ler_pares(arquivo_);
    pares[std::string(chave)] = std::string(valor);
    std::ofstream out(arquivo_, std::ios::trunc);
    for (const auto& [k, v] : pares) out << k << '=' << v << '\n';
}

bool FirewallArquivo::regra_existe(std::uint16_t) { return valor("regra") == "sim"; }

std::optional<std::string> FirewallArquivo::perfil_rede() { return valor("perfil"); }

bool FirewallArquivo::criar_regra(const std::filesystem::path& programa, std::uint16_t porta) {
    const auto antes = valor("pedidos").value_or("0");
    int pedidos = 0;
    // Text that does not start with a number leaves the count at zero, so this request is then
    // written as 1.
    std::from_chars(antes.data(), antes.data() + antes.size(), pedidos);
    definir("pedidos", std::to_string(pedidos + 1));
    const auto confirmacao = valor("confirmacao").value_or("aceita");
    if (confirmacao == "recusada") return false;
    if (confirmacao == "aceita") {
        definir("regra", "sim");
        definir("programa", programa.string());
        definir("porta", std::to_string(porta));
    }
    return true;
}

}  // namespace balcora::plataforma
