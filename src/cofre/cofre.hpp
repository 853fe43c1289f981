#pragma once
// The vault turns a secret into a blob that only this user on this computer can
// open again. It stores nothing itself: callers keep the blob where they like.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::cofre {

using Bytes = std::vector<std::uint8_t>;

enum class ErroCofre { Guardar, AbrirSegredo, SemCofre };

std::string_view mensagem(ErroCofre e);

// The refusal for one stored secret this vault cannot open (a store restored
// from another computer brings secrets sealed by that computer's vault): it
// names the secret and the place where the user types it again.
std::string nao_abre(std::string_view segredo, std::string_view onde);

// Names the product, its maker and the vault's version (1). Fixed for every
// installation and every secret; a blob sealed with one value
// opens only with the same value.
inline constexpr std::string_view ENTROPIA = "Balcora|Pellmar|org.pellmar.balcora|cofre v1";
static_assert(ENTROPIA.size() == 44);

class Cofre {
public:
    virtual ~Cofre() = default;
    // proteger = true seals `conteudo`; false opens a blob made by this operation.
    // Any refusal answers nothing, never a partial result.
    virtual std::optional<Bytes> proteger_no_cofre(std::span<const std::uint8_t> conteudo, bool proteger) = 0;
};

// The Linux stand-in: a per-user master key file (mode 0600, made on first use)
// whose key is further bound to this machine's identity and the user's id, and
// secrets sealed with XChaCha20-Poly1305 using the fixed entropy as associated data.
class CofreLocal final : public Cofre {
public:
    // `pasta` holds the master key file; `maquina` identifies the computer and
    // `usuario` the account. Tests pass their own values to play another machine.
    CofreLocal(std::filesystem::path pasta, std::string maquina, std::string usuario);
    std::optional<Bytes> proteger_no_cofre(std::span<const std::uint8_t> conteudo, bool proteger) override;

private:
    std::optional<Bytes> chave();
    std::filesystem::path pasta_;
    std::string maquina_;
    std::string usuario_;
};

// Where the master key lives by default: $XDG_CONFIG_HOME/balcora (else ~/.config/balcora).
std::filesystem::path pasta_padrao_cofre();
// /etc/machine-id (else the host name) and the numeric user id.
std::string identidade_maquina();
std::string identidade_usuario();

// The process-wide vault for this user on this machine.
std::shared_ptr<Cofre> cofre_do_sistema();


}  // namespace balcora::cofre
