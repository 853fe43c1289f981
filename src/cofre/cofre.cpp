/*
 * Seals and opens secrets with XChaCha20-Poly1305 under a key that is rebuilt for each call and
 * wiped after it. proteger_no_cofre asks chave for it; chave reads the 32-byte master key file
 * through ler_ou_criar_mestra, which makes it on first use, and mixes in the machine and user
 * strings given to the constructor. cofre_do_sistema takes those from the system and shares one
 * vault across the process. Another key file, machine or user string gives another key, and blobs
 * sealed before then no longer open.
 */
#include "cofre/cofre.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace balcora::cofre {

namespace {

constexpr std::uint8_t VERSAO_BLOB = 1;
constexpr std::size_t TAM_CHAVE = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t TAM_NONCE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TAM_TAG = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr const char* NOME_ARQUIVO = "cofre.chave";

bool iniciar_sodium() {
    // sodium_init answers 1 when it already ran, so only a negative value is a failure; the static
    // keeps the first outcome for the whole process.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Reads the master key, or creates it atomically when the file does not exist yet.
std::optional<Bytes> ler_ou_criar_mestra(const std::filesystem::path& pasta) {
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    if (ec) return std::nullopt;
    ::chmod(pasta.c_str(), 0700);
    const auto caminho = pasta / NOME_ARQUIVO;
    // When the file is missing, the first pass creates it and the second reads it, so a new key
    // goes through the same checks as an old one.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        // O_NOFOLLOW makes a symbolic link at this name fail with ELOOP, which ends below as a
        // refusal since it is not ENOENT.
        int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            Bytes chave(TAM_CHAVE);
            struct stat st {};
            // A file of another owner, open to group or others, or not 32 bytes long is refused
            // and left as it is: replacing it would make the blobs sealed with it impossible to
            // open.
            const bool seguro = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                                (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(TAM_CHAVE);
            const ssize_t lidos = seguro ? ::read(fd, chave.data(), chave.size()) : -1;
            ::close(fd);
            if (!seguro || lidos != static_cast<ssize_t>(TAM_CHAVE)) return std::nullopt;
            return chave;
        }
        if (errno != ENOENT) return std::nullopt;
        // Write a temporary file then link it into place: two processes starting
        // together agree on one key, and a half-written key is never visible.
        auto temporario = pasta / (std::string(NOME_ARQUIVO) + ".XXXXXX");
        std::string modelo = temporario.string();
        int tfd = ::mkstemp(modelo.data());
        if (tfd < 0) return std::nullopt;
        ::fchmod(tfd, 0600);
        Bytes chave(TAM_CHAVE);
        randombytes_buf(chave.data(), chave.size());
        const bool escrito = ::write(tfd, chave.data(), chave.size()) == static_cast<ssize_t>(TAM_CHAVE) &&
                             ::fsync(tfd) == 0;
        ::close(tfd);
        sodium_memzero(chave.data(), chave.size());
        if (!escrito) {
            ::unlink(modelo.c_str());
            return std::nullopt;
        }
        // Unlike rename, link fails when the name exists, so a key another process put there first
        // survives.
        const int r = ::link(modelo.c_str(), caminho.c_str());
        ::unlink(modelo.c_str());
        if (r != 0 && errno != EEXIST) return std::nullopt;
        // Loop: read back whichever key won.
    }
    return std::nullopt;
}

}  // namespace

std::string_view mensagem(ErroCofre e) {
    switch (e) {
        case ErroCofre::Guardar:
            return "Não foi possível guardar o segredo no cofre deste computador.";
        case ErroCofre::AbrirSegredo:
            return "Não foi possível abrir o segredo guardado (foi gravado em outro computador ou por outro "
                   "usuário deste computador). Cadastre de novo.";
        case ErroCofre::SemCofre:
            return "O cofre deste computador não está disponível.";
    }
    return "O cofre deste computador não está disponível.";
}

// The name brings its own article and should be masculine to agree with "guardado": "o PIN" and
// "Ajustes" give "Não foi possível abrir o PIN guardado (…). Digite de novo em Ajustes."
std::string nao_abre(std::string_view segredo, std::string_view onde) {
    std::string s = "Não foi possível abrir ";
    s.append(segredo);
    s.append(" guardado (foi gravado em outro computador ou por outro usuário deste computador). Digite de novo em ");
    s.append(onde);
    s.push_back('.');
    return s;
}

CofreLocal::CofreLocal(std::filesystem::path pasta, std::string maquina, std::string usuario)
    : pasta_(std::move(pasta)), maquina_(std::move(maquina)), usuario_(std::move(usuario)) {}

std::optional<Bytes> CofreLocal::chave() {
    if (!iniciar_sodium()) return std::nullopt;
    auto mestra = ler_ou_criar_mestra(pasta_);
    if (!mestra) return std::nullopt;
    // The key actually used depends on the machine and the account as well, so
    // the key file copied elsewhere does not open the blobs either.
    const std::string vinculo = "maquina=" + maquina_ + "\nusuario=" + usuario_;
    Bytes chave(TAM_CHAVE);
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, mestra->data(), mestra->size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(vinculo.data()), vinculo.size());
    crypto_auth_hmacsha256_final(&st, chave.data());
    sodium_memzero(mestra->data(), mestra->size());
    return chave;
}

std::optional<Bytes> CofreLocal::proteger_no_cofre(std::span<const std::uint8_t> conteudo, bool proteger) {
    // Opening passes here too, so in an empty folder it creates a master key before the blob is
    // even looked at.
    auto k = chave();
    if (!k) return std::nullopt;
    const auto* ad = reinterpret_cast<const unsigned char*>(ENTROPIA.data());
    std::optional<Bytes> saida;
    if (proteger) {
        // Layout: version, 24-byte nonce, ciphertext, 16-byte tag; a 10-byte secret takes 1 + 24 +
        // 10 + 16 = 51 bytes.
        Bytes blob(1 + TAM_NONCE + conteudo.size() + TAM_TAG);
        blob[0] = VERSAO_BLOB;
        randombytes_buf(blob.data() + 1, TAM_NONCE);
        unsigned long long tam = 0;
        if (crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + 1 + TAM_NONCE, &tam, conteudo.data(),
                                                       conteudo.size(), ad, ENTROPIA.size(), nullptr,
                                                       blob.data() + 1, k->data()) == 0) {
            blob.resize(1 + TAM_NONCE + tam);
            saida = std::move(blob);
        }
    } else if (conteudo.size() >= 1 + TAM_NONCE + TAM_TAG && conteudo[0] == VERSAO_BLOB) {
        // The length test above rules out a wrap below zero: 51 bytes leave 10, and the minimum of
        // 41 leaves an empty secret.
        Bytes claro(conteudo.size() - 1 - TAM_NONCE - TAM_TAG);
        unsigned long long tam = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(claro.data(), &tam, nullptr, conteudo.data() + 1 + TAM_NONCE,
                                                       conteudo.size() - 1 - TAM_NONCE, ad, ENTROPIA.size(),
                                                       conteudo.data() + 1, k->data()) == 0) {
            claro.resize(tam);
            saida = std::move(claro);
        }
    }
    sodium_memzero(k->data(), k->size());
    return saida;
}

std::filesystem::path pasta_padrao_cofre() {
    // An empty variable counts as unset, since it would give a path relative to the current
    // folder.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::filesystem::path(x) / "balcora";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".config" / "balcora";
    return std::filesystem::path("/tmp") / ("balcora-" + std::to_string(::geteuid()));
}

std::string identidade_maquina() {
    for (const char* arquivo : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(arquivo);
        std::string id;
        if (in && std::getline(in, id) && !id.empty()) return id;
    }
    std::array<char, 256> nome{};
    if (::gethostname(nome.data(), nome.size() - 1) == 0) return nome.data();
    return "desconhecida";
}

std::string identidade_usuario() { return std::to_string(::geteuid()); }

std::shared_ptr<Cofre> cofre_do_sistema() {
    static std::once_flag uma;
    static std::shared_ptr<Cofre> c;
    // Folder and identities are read once, at the first call; a later change of the environment
    // has no effect on this vault.
    std::call_once(uma, [] {
        c = std::make_shared<CofreLocal>(pasta_padrao_cofre(), identidade_maquina(), identidade_usuario());
    });
    return c;
}

}  // namespace balcora::cofre
