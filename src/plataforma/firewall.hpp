#pragma once
// The inbound rule that lets the stations reach the store server, and how
// the system classifies the current network. On Linux the rule lives in the
// firewall front end that is active (firewalld or ufw) as the server's TCP
// port, added through the desktop's administrator prompt (pkexec); with no
// active firewall nothing blocks the port and the rule counts as in place.
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/processo.hpp"

namespace balcora::plataforma {

inline constexpr std::string_view NOME_REGRA_FIREWALL = "Balcora - servidor da empresa";

class Firewall {
public:
    virtual ~Firewall() = default;
    virtual bool regra_existe(std::uint16_t porta) = 0;
    // "privada", "pública" or "domínio"; none when the system says nothing of the kind.
    virtual std::optional<std::string> perfil_rede() = 0;
    // Adds the rule for the private network, asking the administrator once;
    // false when the prompt could not start, was refused, or the addition failed.
    virtual bool criar_regra(const std::filesystem::path& programa, std::uint16_t porta) = 0;
};

enum class FrenteFirewall : std::uint8_t { nenhuma, firewalld, ufw };

// The programs each front end runs, as argument vectors.
std::vector<std::string> comando_consultar_regra(FrenteFirewall frente, std::uint16_t porta);
std::vector<std::vector<std::string>> comandos_criar_regra(FrenteFirewall frente, std::uint16_t porta);
// /etc/ufw/ufw.conf says the firewall is on.
bool ufw_ligado(std::string_view conf);
// `ufw status` lists an allowing rule for the TCP port.
bool ufw_lista_porta(std::string_view status, std::uint16_t porta);

// The system's own front end, looked for at every call. ufw lists its rules
// only to the administrator: when it refuses the list, a port this process
// saw added through the prompt counts as in place.
class FirewallSistema final : public Firewall {
public:
    using Rodar = std::function<std::optional<SaidaProcesso>(const std::vector<std::string>& argv, bool capturar)>;
    // Tests give their own runner, settings file and rights.
    explicit FirewallSistema(Rodar rodar = rodar_processo, std::filesystem::path ufw_conf = "/etc/ufw/ufw.conf",
                             bool administrador = ::geteuid() == 0)
        : rodar_(std::move(rodar)), ufw_conf_(std::move(ufw_conf)), administrador_(administrador) {}
    bool regra_existe(std::uint16_t porta) override;
    std::optional<std::string> perfil_rede() override;
    bool criar_regra(const std::filesystem::path& programa, std::uint16_t porta) override;
    FrenteFirewall frente_ativa();

private:
    Rodar rodar_;
    std::filesystem::path ufw_conf_;
    bool administrador_;
    std::mutex m_;
    std::set<std::uint16_t> liberadas_pelo_ufw_;
};

// A firewall kept in a small text file, one `key=value` a line, for tests of
// the program: `regra` (sim/nao), `perfil` (the answer of perfil_rede),
// `confirmacao` (aceita, recusada, or sem_efeito when the administrator
// accepts but no rule appears). Each creation asked for adds one to
// `pedidos`; an accepted one writes `regra=sim`, `programa` and `porta`.
// A missing file is no rule, no profile, a prompt that accepts.
class FirewallArquivo final : public Firewall {
public:
    explicit FirewallArquivo(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {}
    bool regra_existe(std::uint16_t porta) override;
    std::optional<std::string> perfil_rede() override;
    bool criar_regra(const std::filesystem::path& programa, std::uint16_t porta) override;

    std::optional<std::string> valor(std::string_view chave) const;
    void definir(std::string_view chave, std::string_view valor);

private:
    std::filesystem::path arquivo_;
};

}  // namespace balcora::plataforma
