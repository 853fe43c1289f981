#pragma once
// The backup file: a plain header anyone can read (magic "PMBK", format
// version, a JSON manifest, a random nonce prefix) and a body of encrypted
// pieces holding the store database as one zstd frame.
//
// Layout, integers big-endian, L the manifest length:
//   0 "PMBK" | 4 version 1 | 5 L (u32, 1..65536) | 9 manifest | 9+L nonce prefix (16) | 25+L pieces…
// A piece is its ciphertext length N (u32, at most 1 MiB + 64) and N bytes of
// XChaCha20-Poly1305 output. Piece i uses the nonce prefix ‖ u64(i) and
// authenticates the whole header ‖ u64(i) ‖ last-flag, so no header byte,
// piece order or truncation goes unnoticed. Plaintext pieces are 1 MiB except
// the last (1 byte to 1 MiB).
//
// Everything is streamed: the database is read, compressed, encrypted and
// written in pieces, and read back the same way, so memory stays at a few
// MiB whatever the size of the store.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::backup {

using Bytes = std::vector<std::uint8_t>;
using Chave = std::array<std::uint8_t, 32>;

inline constexpr std::size_t TAM_PEDACO = 1'048'576;
inline constexpr std::size_t TAM_CIFRADO_MAXIMO = TAM_PEDACO + 64;
inline constexpr std::uint32_t TAM_MANIFESTO_MAXIMO = 65'536;
inline constexpr std::size_t TAM_PREFIXO_NONCE = 16;
inline constexpr int NIVEL_ZSTD = 9;

enum class ErroBackup : std::uint8_t {
    LerOuGravar,
    NaoEBackup,
    VersaoMaisNova,
    OutraChave,
    Danificado,
    ChaveDeRecuperacaoInvalida,
    GerarChave,
};
std::string_view mensagem(ErroBackup e);

// SHA-256 written as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::span<const std::uint8_t> dados);
std::string hex(std::span<const std::uint8_t> dados);

// SHA-256 fed piece by piece.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void acrescentar(std::span<const std::uint8_t> dados);
    std::string hex_final();

  private:
    void* ctx_;
};

struct Manifesto {
    std::string produto;
    std::string criado_em;
    std::string app;
    std::int64_t schema = 0;
    std::string computador;
    std::string loja;
    std::uint64_t tamanho_banco = 0;
    std::string sha256_banco;
    std::string chave_id;
    friend bool operator==(const Manifesto&, const Manifesto&) = default;
};

// Compact JSON, members in the fixed order; none when a text is not valid UTF-8.
std::optional<std::string> manifesto_json(const Manifesto& m);
// The nine members in any order, each once, of the right type, nothing else.
std::optional<Manifesto> ler_manifesto(std::string_view texto);

// The associated data of piece `indice`.
Bytes aad_do_pedaco(std::span<const std::uint8_t> cabecalho, std::uint64_t indice, bool ultimo);

// Where bytes come from: answers how many were read (0 at the end), or none on a read failure.
class Entrada {
  public:
    virtual ~Entrada() = default;
    virtual std::optional<std::size_t> ler(std::span<std::uint8_t> destino) = 0;
    // Reads until `destino` is full or the end; how many were read, none on a failure.
    std::optional<std::size_t> ler_tudo(std::span<std::uint8_t> destino);
};

// A file read through an 8 KiB buffer.
class EntradaArquivo final : public Entrada {
  public:
    ~EntradaArquivo() override;
    bool abrir(const std::filesystem::path& caminho);
    std::optional<std::size_t> ler(std::span<std::uint8_t> destino) override;

  private:
    int fd_ = -1;
    std::array<std::uint8_t, 8192> buffer_{};
    std::size_t inicio_ = 0, fim_ = 0;
};

class EntradaMemoria final : public Entrada {
  public:
    explicit EntradaMemoria(std::span<const std::uint8_t> dados) : dados_(dados) {}
    std::optional<std::size_t> ler(std::span<std::uint8_t> destino) override;

  private:
    std::span<const std::uint8_t> dados_;
    std::size_t pos_ = 0;
};

// Where the database bytes read out of a backup go; false stops the reading.
using Destino = std::function<bool(std::span<const std::uint8_t>)>;

struct Cabecalho {
    Manifesto manifesto;
    Bytes bytes;  // the 9 fixed bytes, the manifest and the nonce prefix, as in the file
};

std::expected<Cabecalho, ErroBackup> ler_cabecalho_backup(Entrada& entrada);

// Reads and checks a whole file, handing the database to `destino` as it is
// decompressed. A refusal by `destino` ends the reading as LerOuGravar.
std::expected<Manifesto, ErroBackup> ler_backup(Entrada& entrada, const Chave& chave, const Destino& destino);
// The same, keeping the database in memory.
std::expected<std::pair<Manifesto, Bytes>, ErroBackup> ler_backup(Entrada& entrada, const Chave& chave);

// The file at `caminho`; "O arquivo não abre." when it cannot be opened.
std::expected<Manifesto, std::string> abrir_e_ler_backup(const std::filesystem::path& caminho,
                                                         const Chave& chave, const Destino& destino);

// Fills the span from the system's random source; false when it fails.
using FonteAleatoria = std::function<bool(std::span<std::uint8_t>)>;
bool aleatorio_do_sistema(std::span<std::uint8_t> destino);

struct OpcoesGravacao {
    FonteAleatoria aleatorio = aleatorio_do_sistema;
    // zstd worker threads; 0 compresses on the calling thread. The file is the same either way.
    int trabalhadores_zstd = 0;
    // The finished file reaches the disk before it takes the backup's name,
    // so a power cut never leaves a truncated file under that name.
    bool forcar_disco = true;
};

// Writes a backup: header then pieces, streaming from `banco`. Checks that
// the key matches the manifest's key id and the bytes its size (Danificado
// otherwise); the digest is checked when the file is read back.
std::expected<void, ErroBackup> escrever_backup(
    Entrada& banco, const Manifesto& manifesto, const Chave& chave,
    const std::function<bool(std::span<const std::uint8_t>)>& saida, const OpcoesGravacao& opcoes = {});

// What is done with a checked file: retention, the extra copy; its notice, if any.
using Concluir = std::function<std::optional<std::string>(const std::filesystem::path& arquivo)>;

// Writes `destino` under the temporary name (extension "parcial"), renames
// it, reads it back whole, and then runs `concluir`. On any failure neither
// name is left behind. Success carries `concluir`'s notice.
std::expected<std::optional<std::string>, std::string> gravar_arquivo_backup(
    Entrada& banco, const Manifesto& manifesto, const std::filesystem::path& destino, const Chave& chave,
    const Concluir& concluir, const OpcoesGravacao& opcoes = {});

// The temporary name of a file being written.
std::filesystem::path caminho_parcial(const std::filesystem::path& destino);

}  // namespace balcora::backup
