#include "dados/selo.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fstream>
#include <iterator>
#include <system_error>

#include "dados/arquivo_inteiro.hpp"
#include "dados/auditoria.hpp"
#include "dominio/texto.hpp"

namespace balcora::dados {

namespace {

// Marks the digest as a user seal of this program; exactly 20 bytes.
constexpr std::string_view ROTULO = "balcora-selo-usuario";
static_assert(ROTULO.size() == 20);

constexpr std::uintmax_t TAMANHO_MAXIMO_ARQUIVO = 2 * 1024 * 1024;

std::string hex(const unsigned char* p, std::size_t n) {
    std::string s(n * 2 + 1, '\0');
    sodium_bin2hex(s.data(), s.size(), p, n);
    s.resize(n * 2);
    return s;
}

Resultado<LinhaUsuario> ler_linha(const Instrucao& st) {
    auto texto = [&](int c) { return st.tipo(c) == SQLITE_TEXT; };
    auto inteiro = [&](int c) { return st.tipo(c) == SQLITE_INTEGER; };
    if (!inteiro(0) || !texto(1) || !texto(2) || !texto(3) || !inteiro(4) || (!st.nulo(5) && !texto(5)) ||
        (!st.nulo(6) && !texto(6)) || (!st.nulo(7) && !inteiro(7)))
        return std::unexpected(ErroDados::consulta("usuarios: linha ilegível"));
    return LinhaUsuario{st.inteiro(0),         st.texto(1),          st.texto(2),
                        st.texto(3),           st.inteiro(4) != 0,   st.texto_opcional(5),
                        st.texto_opcional(6), st.inteiro_opcional(7)};
}

std::optional<cofre::Bytes> ler_arquivo(const std::filesystem::path& caminho) {
    std::error_code ec;
    auto tamanho = std::filesystem::file_size(caminho, ec);
    if (ec || tamanho == 0 || tamanho > TAMANHO_MAXIMO_ARQUIVO) return std::nullopt;
    std::ifstream f(caminho, std::ios::binary);
    if (!f) return std::nullopt;
    cofre::Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f.good() && !f.eof()) return std::nullopt;
    if (b.empty() || b.size() > TAMANHO_MAXIMO_ARQUIVO) return std::nullopt;
    return b;
}

std::optional<ChaveSelo> abrir_chave(cofre::Cofre& cofre, const cofre::Bytes& blob) {
    auto aberto = cofre.proteger_no_cofre(blob, false);
    if (!aberto) return std::nullopt;
    std::optional<ChaveSelo> chave;
    if (aberto->size() == 32) {
        chave.emplace();
        std::copy(aberto->begin(), aberto->end(), chave->begin());
    }
    sodium_memzero(aberto->data(), aberto->size());
    return chave;
}

// The vault refused the blob (another account, computer or vault key): a key
// that may open again one day. A blob that opens to the wrong size is damaged.
bool cofre_recusou(cofre::Cofre& cofre, const cofre::Bytes& blob) {
    auto aberto = cofre.proteger_no_cofre(blob, false);
    if (!aberto) return true;
    sodium_memzero(aberto->data(), aberto->size());
    return false;
}

// Exclusive lock on the data folder for as long as the object lives (other
// processes wait); when the folder cannot be locked the work goes on unlocked.
class TravaPasta {
public:
    explicit TravaPasta(const std::filesystem::path& pasta)
        : fd_(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TravaPasta() {
        if (fd_ >= 0) ::close(fd_);
    }
    TravaPasta(const TravaPasta&) = delete;
    TravaPasta& operator=(const TravaPasta&) = delete;

private:
    int fd_;
};

std::expected<void, std::string> gravar_inteiro(const std::filesystem::path& caminho, const cofre::Bytes& conteudo) {
    return dados::gravar_inteiro(caminho,
                                 std::string_view(reinterpret_cast<const char*>(conteudo.data()), conteudo.size()));
}

// Keys kept aside are named after their content, so the same blob is kept once
// however often the program starts under a vault that cannot open it.
constexpr std::string_view PREFIXO_GUARDADA = ".guardada-";

std::expected<void, std::string> guardar_de_lado(const std::filesystem::path& pasta, const cofre::Bytes& blob) {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, blob.data(), blob.size());
    auto destino = pasta / (std::string(ARQUIVO_CHAVE_SELO) + std::string(PREFIXO_GUARDADA) + hex(d, 16));
    std::error_code ec;
    if (std::filesystem::exists(destino, ec)) return {};
    return gravar_inteiro(destino, blob);
}

// The keys kept aside, the most recently kept first.
std::vector<std::filesystem::path> guardadas(const std::filesystem::path& pasta) {
    const std::string prefixo = std::string(ARQUIVO_CHAVE_SELO) + std::string(PREFIXO_GUARDADA);
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> achadas;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        auto nome = it->path().filename().string();
        if (!nome.starts_with(prefixo) || nome.size() != prefixo.size() + 32) continue;
        std::error_code ec2;
        auto quando = std::filesystem::last_write_time(it->path(), ec2);
        if (!ec2) achadas.emplace_back(quando, it->path());
    }
    std::sort(achadas.begin(), achadas.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> caminhos;
    for (auto& [q, c] : achadas) caminhos.push_back(std::move(c));
    return caminhos;
}

}  // namespace

std::string selo_do_usuario(const ChaveSelo& chave, const LinhaUsuario& l) {
    std::string msg(ROTULO);
    msg += std::to_string(l.id);
    msg += '|';
    msg += dominio::minusculas(l.login);
    msg += '|';
    msg += l.perfil;
    msg += '|';
    msg += l.senha_hash;
    msg += l.ativo ? "|1" : "|0";
    if (l.permissoes) {
        msg += "|acessos:";
        msg += *l.permissoes;
    }
    if (l.vendedor_id) {
        msg += "|vendedor:";
        msg += std::to_string(*l.vendedor_id);
    }
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, chave.data(), chave.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&st, mac);
    return hex(mac, sizeof mac);
}

std::string id_da_chave_do_selo(const ChaveSelo& chave) {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, chave.data(), chave.size());
    return hex(d, 16);
}

std::expected<ChaveSelo, std::string> chave_do_selo(const std::filesystem::path& pasta, cofre::Cofre& cofre) {
    // Two copies of the program starting together must end up with one key:
    // the whole read-or-make runs under an exclusive lock on the data folder.
    TravaPasta trava(pasta);
    auto caminho = pasta / ARQUIVO_CHAVE_SELO;
    auto atual = ler_arquivo(caminho);
    if (atual) {
        if (auto chave = abrir_chave(cofre, *atual)) return *chave;
    }
    // This vault cannot open the current file. A key kept aside earlier may be
    // this vault's own (the right account or vault key file came back): it is
    // put back in place, and the one that does not open here is kept aside in turn.
    for (const auto& guardada : guardadas(pasta)) {
        auto blob = ler_arquivo(guardada);
        if (!blob) continue;
        auto chave = abrir_chave(cofre, *blob);
        if (!chave) continue;
        if (atual && cofre_recusou(cofre, *atual)) {
            if (auto r = guardar_de_lado(pasta, *atual); !r) return std::unexpected(r.error());
        }
        if (auto r = gravar_inteiro(caminho, *blob); !r) return std::unexpected(r.error());
        std::error_code ignorado;
        std::filesystem::remove(guardada, ignorado);
        return *chave;
    }
    // No usable key here (none yet, damaged, or sealed for another computer
    // or account): a new one takes its place; users sealed under the old key
    // then fail the check until the program seals them again. A file the vault
    // refused is kept aside, never destroyed: it may open again later.
    if (atual && cofre_recusou(cofre, *atual)) {
        if (auto r = guardar_de_lado(pasta, *atual); !r) return std::unexpected(r.error());
    }
    if (sodium_init() < 0) return std::unexpected("Não foi possível gerar a chave do backup.");
    ChaveSelo chave;
    randombytes_buf(chave.data(), chave.size());
    auto blob = cofre.proteger_no_cofre(chave, true);
    if (!blob) return std::unexpected(std::string(cofre::mensagem(cofre::ErroCofre::Guardar)));
    if (auto r = gravar_inteiro(caminho, *blob); !r) return std::unexpected(r.error());
    return chave;
}

Resultado<std::vector<LinhaUsuario>> ler_usuarios_do_selo(const Conexao& c, std::optional<std::int64_t> id) {
    auto st = c.preparar(
        "SELECT id, login, perfil, senha_hash, ativo, selo, permissoes, vendedor_id FROM usuarios "
        "WHERE ?1 IS NULL OR id = ?1 ORDER BY id");
    if (!st) return std::unexpected(ErroDados::consulta(st.error().causa));
    st->com(id);
    std::vector<LinhaUsuario> linhas;
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(ErroDados::consulta(r.error().causa));
        if (!*r) return linhas;
        auto l = ler_linha(*st);
        if (!l) return std::unexpected(l.error());
        linhas.push_back(std::move(*l));
    }
}

Resultado<std::vector<LinhaUsuario>> ler_usuarios_do_selo(Pool& pool, std::optional<std::int64_t> id) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(ErroDados::consulta(c.error().causa));
    return ler_usuarios_do_selo(**c, id);
}

Resultado<void> gravar_selos(const Conexao& c, const ChaveSelo& chave, std::optional<std::int64_t> id) {
    auto linhas = ler_usuarios_do_selo(c, id);
    if (!linhas) return std::unexpected(linhas.error());
    for (const auto& l : *linhas) {
        auto r = c.executar("UPDATE usuarios SET selo = ?2 WHERE id = ?1", l.id, selo_do_usuario(chave, l));
        if (!r) return std::unexpected(ErroDados::consulta(r.error().causa, r.error().codigo));
    }
    return {};
}

Resultado<void> selar_usuarios(const Banco& banco, std::optional<std::int64_t> id) {
    auto chave = banco.chave_selo ? banco.chave_selo->ler() : std::nullopt;
    if (!chave) return {};
    auto c = banco.pool->emprestar();
    if (!c) return std::unexpected(ErroDados::consulta(c.error().causa));
    return gravar_selos(**c, *chave, id);
}

std::vector<std::int64_t> usuarios_violados(const ChaveSelo& chave, const std::vector<LinhaUsuario>& linhas) {
    std::vector<std::int64_t> ids;
    for (const auto& l : linhas) {
        auto esperado = selo_do_usuario(chave, l);
        if (!l.selo || *l.selo != esperado) ids.push_back(l.id);
    }
    return ids;
}

SituacaoSelo conferir_selos(const Banco& banco, const std::filesystem::path& pasta, std::string_view computador,
                            cofre::Cofre& cofre) {
    if (!banco.pool || !banco.chave_selo) return SituacaoSelo::falhou();
    auto chave = chave_do_selo(pasta, cofre);
    if (!chave) return SituacaoSelo::falhou();
    banco.chave_selo->gravar(*chave);
    auto id_chave = id_da_chave_do_selo(*chave);

    std::vector<LinhaUsuario> linhas;
    {
        auto c = banco.pool->emprestar();
        if (!c) return SituacaoSelo::falhou();
        std::optional<std::string> guardado;
        {
            auto st = (*c)->preparar("SELECT chave_id FROM selo_usuarios WHERE id = 1");
            if (!st) return SituacaoSelo::falhou();
            auto r = st->passo();
            if (!r) return SituacaoSelo::falhou();
            if (*r) guardado = st->texto(0);
        }
        std::int64_t usuarios = 0;
        {
            auto st = (*c)->preparar("SELECT COUNT(*) FROM usuarios");
            if (!st) return SituacaoSelo::falhou();
            auto r = st->passo();
            if (!r || !*r) return SituacaoSelo::falhou();
            usuarios = st->inteiro(0);
        }
        if (guardado != id_chave) {
            auto r = (*c)->executar(
                "INSERT INTO selo_usuarios (id, chave_id) VALUES (1, ?1) "
                "ON CONFLICT(id) DO UPDATE SET chave_id = excluded.chave_id",
                id_chave);
            if (!r) return SituacaoSelo::falhou();
            if (usuarios == 0) return SituacaoSelo::intacto();
        }
        auto l = ler_usuarios_do_selo(**c, std::nullopt);
        if (!l) return SituacaoSelo::falhou();
        linhas = std::move(*l);
    }  // the connection goes back before the audit append borrows one

    auto ids = usuarios_violados(*chave, linhas);
    if (ids.empty()) return SituacaoSelo::intacto();
    nlohmann::json detalhe = {{"selos", "violados"}, {"usuarios", ids}};
    auto texto = json_compacto_ordenado(detalhe);
    (void)registrar_auditoria(*banco.pool, NovaAuditoria{"sistema", computador, "selo_usuarios", texto});
    return SituacaoSelo{SituacaoSelo::Tipo::Violados, std::move(ids)};
}

}  // namespace balcora::dados
