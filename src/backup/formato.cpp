/*
 * Turns a stream of database bytes into a compressed, encrypted backup and back again. When
 * writing, escrever_backup emits the header, gathers zstd output into pieces and seals each one;
 * when reading, ler_backup parses the header, opens the pieces in order, decompresses them and
 * compares size and digest at the end. Both directions build nonces and associated data with the
 * same two helpers, so a change to either helper makes existing files unreadable.
 * gravar_arquivo_backup joins the two halves: it writes, renames, reopens the result and runs
 * ler_backup over it before calling `concluir`. Errors travel as ErroBackup until the functions
 * that work on paths turn them into sentences through mensagem.
 */
#include "backup/formato.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <sys/random.h>
#include <unistd.h>
#include <zstd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <memory>
#include <set>

#include "backup/chave.hpp"
#include "backup/saida_arquivo.hpp"

namespace balcora::backup {

namespace fs = std::filesystem;

std::string_view mensagem(ErroBackup e) {
    switch (e) {
        case ErroBackup::LerOuGravar:
            return "Não foi possível ler ou gravar o arquivo de backup.";
        case ErroBackup::NaoEBackup:
            return "Este arquivo não é um backup do Balcora.";
        case ErroBackup::VersaoMaisNova:
            return "Backup feito por uma versão mais nova do formato. Atualize o programa antes de "
                   "restaurar.";
        case ErroBackup::OutraChave:
            return "Este backup foi feito com outra chave. Informe a chave de recuperação da loja que fez o "
                   "backup.";
        case ErroBackup::Danificado:
            return "O arquivo de backup está danificado ou foi alterado.";
        case ErroBackup::ChaveDeRecuperacaoInvalida:
            return "Chave de recuperação inválida: confira as letras e os números.";
        case ErroBackup::GerarChave:
            return "Não foi possível gerar a chave do backup.";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new enumerator has no sentence.
    return "Não foi possível ler ou gravar o arquivo de backup.";
}

std::string hex(std::span<const std::uint8_t> dados) {
    // Lower case is part of the contract: ler_backup compares the digest with the manifest as
    // plain text, so "3C" and "3c" would differ. A byte 0x3c gives index 3, then 12, hence "3c".
    static constexpr char D[] = "0123456789abcdef";
    std::string s;
    s.reserve(dados.size() * 2);
    for (auto b : dados) {
        s.push_back(D[b >> 4]);
        s.push_back(D[b & 15]);
    }
    return s;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
}
Sha256::~Sha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}
void Sha256::acrescentar(std::span<const std::uint8_t> dados) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), dados.data(), dados.size());
}
// Ends the digest, so call it once and add nothing afterwards; a further hash needs a new object.
std::string Sha256::hex_final() {
    std::array<std::uint8_t, 32> d{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d.data(), &n);
    return hex(d);
}

std::string sha256_hex(std::span<const std::uint8_t> dados) {
    Sha256 h;
    h.acrescentar(dados);
    return h.hex_final();
}

// ---------------------------------------------------------------- manifest

namespace {

using JsonOrdenado = nlohmann::ordered_json;

// The exact set of names ler_manifesto accepts. A new member has to be added here, in Manifesto,
// in manifesto_json and in ler_manifesto together, or the program refuses the manifests it writes
// itself.
constexpr std::array<std::string_view, 9> MEMBROS = {"produto",       "criado_em",    "app",
                                                     "schema",        "computador",   "loja",
                                                     "tamanho_banco", "sha256_banco", "chave_id"};

void escrever_u32(Bytes& b, std::uint32_t v) {
    // The cast keeps the low byte of each shift, so the most significant byte goes first: 258
    // becomes 00 00 01 02.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void escrever_u64(Bytes& b, std::uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
std::uint32_t ler_u32(const std::uint8_t* p) {
    // Each byte is widened before shifting, because a byte promoted to int and shifted by 24 could
    // reach the sign bit. The caller guarantees four readable bytes; 00 00 01 2C reads as 300.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::optional<std::string> manifesto_json(const Manifesto& m) {
    // The ordered variant keeps insertion order; the plain json type would sort the names.
    JsonOrdenado j = JsonOrdenado::object();
    j["produto"] = m.produto;
    j["criado_em"] = m.criado_em;
    j["app"] = m.app;
    j["schema"] = m.schema;
    j["computador"] = m.computador;
    j["loja"] = m.loja;
    j["tamanho_banco"] = m.tamanho_banco;
    j["sha256_banco"] = m.sha256_banco;
    j["chave_id"] = m.chave_id;
    try {
        // dump throws on text that is not valid UTF-8, which the handler turns into an empty
        // result.
        return j.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<Manifesto> ler_manifesto(std::string_view texto) {
    // A repeated member must be seen while parsing: the finished value keeps only one.
    int profundidade = 0;
    // Ten members with "app" given twice still leave nine in the finished object, so the size test
    // below would pass; this flag is what catches that case.
    bool repetido = false;
    std::set<std::string> vistos;
    auto observar = [&](int, nlohmann::json::parse_event_t ev, nlohmann::json& v) {
        using E = nlohmann::json::parse_event_t;
        // The depth is counted here, so the top-level object's own keys are seen at depth 1. Keys
        // of nested objects are ignored, since a nested value fails the type tests below anyway.
        if (ev == E::object_start || ev == E::array_start) ++profundidade;
        if (ev == E::object_end || ev == E::array_end) --profundidade;
        if (ev == E::key && profundidade == 1 && !vistos.insert(v.get<std::string>()).second) repetido = true;
        // True keeps the value; false would make the parser drop it.
        return true;
    };
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(texto.begin(), texto.end(), observar);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // Nine distinct names here, together with the presence of each expected name below, prove that
    // no unknown member exists.
    if (repetido || !j.is_object() || j.size() != MEMBROS.size()) return std::nullopt;
    for (auto nome : MEMBROS)
        if (!j.contains(std::string(nome))) return std::nullopt;
    Manifesto m;
    auto texto_de = [&](const char* nome, std::string& destino) {
        // Indexing cannot insert a member here, because the presence of each name was established
        // above.
        const auto& v = j[nome];
        if (!v.is_string()) return false;
        destino = v.get<std::string>();
        return true;
    };
    if (!texto_de("produto", m.produto) || !texto_de("criado_em", m.criado_em) || !texto_de("app", m.app) ||
        !texto_de("computador", m.computador) || !texto_de("loja", m.loja) ||
        !texto_de("sha256_banco", m.sha256_banco) || !texto_de("chave_id", m.chave_id))
        return std::nullopt;
    const auto& schema = j["schema"];
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each
    // sign has its own branch. -1 is taken here, 5 by the next branch, while 9223372036854775808
    // exceeds INT64_MAX and 1.0 is a float, so both are refused.
    if (schema.is_number_integer() && !schema.is_number_unsigned())
        m.schema = schema.get<std::int64_t>();
    else if (schema.is_number_unsigned() && schema.get<std::uint64_t>() <= INT64_MAX)
        m.schema = static_cast<std::int64_t>(schema.get<std::uint64_t>());
    else
        return std::nullopt;
    const auto& tamanho = j["tamanho_banco"];
    // Negative numbers, fractions and integers too large for 64 bits (parsed as floating point)
    // are refused here.
    if (!tamanho.is_number_unsigned()) return std::nullopt;
    m.tamanho_banco = tamanho.get<std::uint64_t>();
    return m;
}

Bytes aad_do_pedaco(std::span<const std::uint8_t> cabecalho, std::uint64_t indice, bool ultimo) {
    // The header bytes go in exactly as they stand in the file. Rebuilding them from a parsed
    // manifest could change member order or spacing, and then no piece would open.
    Bytes aad(cabecalho.begin(), cabecalho.end());
    escrever_u64(aad, indice);
    aad.push_back(ultimo ? 1 : 0);
    return aad;
}

// ---------------------------------------------------------------- input

std::optional<std::size_t> Entrada::ler_tudo(std::span<std::uint8_t> destino) {
    std::size_t total = 0;
    while (total < destino.size()) {
        auto n = ler(destino.subspan(total));
        if (!n) return std::nullopt;
        // Ending early is not an error here: a count below the requested size means the input
        // ended, and callers must test for it.
        if (*n == 0) break;
        total += *n;
    }
    return total;
}

EntradaArquivo::~EntradaArquivo() {
    if (fd_ >= 0) ::close(fd_);
}

bool EntradaArquivo::abrir(const fs::path& caminho) {
    // The object can be reused: the earlier descriptor is closed, and resetting the indices below
    // keeps bytes buffered from the old file from being served as the new one's.
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    inicio_ = fim_ = 0;
    return fd_ >= 0;
}

std::optional<std::size_t> EntradaArquivo::ler(std::span<std::uint8_t> destino) {
    if (destino.empty()) return 0;
    // The file is touched only when the buffer is used up, because a direct read while bytes
    // remain would deliver them out of order. After a 9-byte header read fills the buffer, a 1 MiB
    // request first gets what is left there, and ler_tudo's next call reads straight into the
    // destination.
    if (inicio_ == fim_) {
        // Large reads skip the buffer: the pieces are a megabyte each.
        if (destino.size() >= buffer_.size()) {
            for (;;) {
                auto n = ::read(fd_, destino.data(), destino.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return std::nullopt;
                return static_cast<std::size_t>(n);
            }
        }
        for (;;) {
            auto n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            // At the end of the file both indices become 0, which is the empty state, so a later
            // call tries the file again.
            inicio_ = 0;
            fim_ = static_cast<std::size_t>(n);
            break;
        }
        if (fim_ == 0) return 0;
    }
    // May return less than asked even though the file has more; ler_tudo is the call that insists.
    auto n = std::min(destino.size(), fim_ - inicio_);
    std::copy_n(buffer_.data() + inicio_, n, destino.data());
    inicio_ += n;
    return n;
}

std::optional<std::size_t> EntradaMemoria::ler(std::span<std::uint8_t> destino) {
    // Gives 0 once everything is consumed. The bytes are not owned, so the memory behind `dados_`
    // must outlive this object.
    auto n = std::min(destino.size(), dados_.size() - pos_);
    std::copy_n(dados_.data() + pos_, n, destino.data());
    pos_ += n;
    return n;
}

// ---------------------------------------------------------------- reading

std::expected<Cabecalho, ErroBackup> ler_cabecalho_backup(Entrada& entrada) {
    Cabecalho c;
    // Nine bytes are magic (4), version (1) and manifest length (4). Up to the length check, a
    // failure means NaoEBackup or VersaoMaisNova; after it the file is taken for a backup and
    // failures become Danificado.
    c.bytes.resize(9);
    auto n = entrada.ler_tudo(c.bytes);
    if (!n || *n < 9) return std::unexpected(ErroBackup::NaoEBackup);
    if (std::string_view(reinterpret_cast<const char*>(c.bytes.data()), 4) != "PMBK")
        return std::unexpected(ErroBackup::NaoEBackup);
    if (c.bytes[4] == 0) return std::unexpected(ErroBackup::NaoEBackup);
    // Tested before the length, since a later format may lay out everything after this byte
    // differently.
    if (c.bytes[4] >= 2) return std::unexpected(ErroBackup::VersaoMaisNova);
    const std::uint32_t l = ler_u32(c.bytes.data() + 5);
    if (l == 0 || l > TAM_MANIFESTO_MAXIMO) return std::unexpected(ErroBackup::NaoEBackup);
    // The length is bounded before this allocation. All the space is taken at once because
    // `manifesto` below points into the vector, and another resize could move it.
    c.bytes.resize(9 + l + TAM_PREFIXO_NONCE);
    auto manifesto = std::span(c.bytes).subspan(9, l);
    n = entrada.ler_tudo(manifesto);
    if (!n || *n < l) return std::unexpected(ErroBackup::Danificado);
    auto m = ler_manifesto(std::string_view(reinterpret_cast<const char*>(manifesto.data()), l));
    if (!m) return std::unexpected(ErroBackup::Danificado);
    n = entrada.ler_tudo(std::span(c.bytes).subspan(9 + l));
    if (!n || *n < TAM_PREFIXO_NONCE) return std::unexpected(ErroBackup::Danificado);
    c.manifesto = std::move(*m);
    return c;
}

namespace {

// Owns one zstd context. It must not be copied, or both copies would free the same context; the
// pointer is null when creation failed, which the user of the struct tests.
struct Dctx {
    ZSTD_DCtx* p = ZSTD_createDCtx();
    ~Dctx() { ZSTD_freeDCtx(p); }
};
struct Cctx {
    ZSTD_CCtx* p = ZSTD_createCCtx();
    ~Cctx() { ZSTD_freeCCtx(p); }
};

// The 16-byte prefix fills positions 0 to 15 and the piece number positions 16 to 23, highest byte
// first; piece 1 ends in 00 01. A nonce must not repeat under one key: the prefix separates files,
// the number separates pieces.
std::array<std::uint8_t, 24> nonce_de(std::span<const std::uint8_t> prefixo, std::uint64_t i) {
    std::array<std::uint8_t, 24> n{};
    std::copy(prefixo.begin(), prefixo.end(), n.begin());
    for (int k = 0; k < 8; ++k) n[16 + k] = static_cast<std::uint8_t>(i >> (56 - 8 * k));
    return n;
}

}  // namespace

// `destino` receives data before the size and digest of the whole are known, so the caller must
// treat what it got as provisional until this returns a manifest.
std::expected<Manifesto, ErroBackup> ler_backup(Entrada& entrada, const Chave& chave,
                                                const Destino& destino) {
    auto cab = ler_cabecalho_backup(entrada);
    if (!cab) return std::unexpected(cab.error());
    // Compared before any decryption, so that a wrong key is reported as such; otherwise the first
    // piece would fail to open and look like damage.
    if (id_da_chave(chave) != cab->manifesto.chave_id) return std::unexpected(ErroBackup::OutraChave);
    // Points into the bytes held by `cab`, which therefore have to stay unmodified for the whole
    // loop.
    const auto prefixo = std::span<const std::uint8_t>(cab->bytes).last(TAM_PREFIXO_NONCE);

    Dctx dctx;
    if (!dctx.p) return std::unexpected(ErroBackup::Danificado);
    Sha256 hash;
    std::uint64_t tamanho = 0;
    bool destino_recusou = false;
    std::size_t fim_do_quadro = 0;  // ZSTD_decompressStream's last answer: 0 once a frame is complete
    // Set once compressed input has been consumed. It tells "no frame at all" from "frame
    // complete", since fim_do_quadro is 0 in both.
    bool algum = false;
    Bytes saida(ZSTD_DStreamOutSize());
    // One decompression step over `in`; the output goes to the digest and the destination.
    auto passo = [&](ZSTD_inBuffer& in) -> std::optional<std::size_t> {
        ZSTD_outBuffer out{saida.data(), saida.size(), 0};
        auto r = ZSTD_decompressStream(dctx.p, &out, &in);
        if (ZSTD_isError(r)) return std::nullopt;
        // Nonzero means the frame wants more input or still holds output. It becomes 0 when a
        // frame ends and is nonzero again if further bytes start another.
        fim_do_quadro = r;
        if (out.pos > 0) {
            std::span<const std::uint8_t> parte(saida.data(), out.pos);
            hash.acrescentar(parte);
            tamanho += out.pos;
            if (!destino(parte)) {
                // Kept apart from the return value, so callers can tell a refusal (LerOuGravar)
                // from a decompression error (Danificado).
                destino_recusou = true;
                return std::nullopt;
            }
        }
        return out.pos;
    };
    auto descomprimir = [&](std::span<const std::uint8_t> dados) -> bool {
        ZSTD_inBuffer in{dados.data(), dados.size(), 0};
        while (in.pos < in.size) {
            // Tests for failure, not for a zero count: a step may take input and produce no output
            // yet, which is normal.
            if (!passo(in)) return false;
            algum = true;
        }
        return true;
    };
    // Output a frame still holds after its last input byte.
    auto esvaziar = [&]() -> bool {
        while (algum && fim_do_quadro != 0) {
            ZSTD_inBuffer in{nullptr, 0, 0};
            auto n = passo(in);
            if (!n) return false;
            // No input and no output means the frame was cut short; without this exit the loop
            // would keep asking for output that cannot come.
            if (*n == 0) break;
        }
        return true;
    };

    Bytes cifrado(TAM_CIFRADO_MAXIMO), claro(TAM_PEDACO);
    for (std::uint64_t i = 0;; ++i) {
        std::array<std::uint8_t, 4> tam{};
        auto n = entrada.ler_tudo(tam);
        // A file cut between two pieces ends up here: the piece before the cut was not sealed as
        // the last, so another length is expected.
        if (!n || *n < 4) return std::unexpected(ErroBackup::Danificado);
        const std::uint32_t ncif = ler_u32(tam.data());
        if (ncif > TAM_CIFRADO_MAXIMO || ncif < crypto_aead_xchacha20poly1305_ietf_ABYTES)
            return std::unexpected(ErroBackup::Danificado);
        n = entrada.ler_tudo(std::span(cifrado).first(ncif));
        if (!n || *n < ncif) return std::unexpected(ErroBackup::Danificado);
        const auto nonce = nonce_de(prefixo, i);
        unsigned long long nclaro = 0;
        bool ultimo = false;
        // The last-piece flag is not stored in the file; it is learned from which associated data
        // authenticates. With three pieces, 0 and 1 open with false, while 2 fails with false and
        // opens with true.
        auto abrir = [&](bool flag) {
            auto aad = aad_do_pedaco(cab->bytes, i, flag);
            return crypto_aead_xchacha20poly1305_ietf_decrypt(claro.data(), &nclaro, nullptr, cifrado.data(),
                                                              ncif, aad.data(), aad.size(), nonce.data(),
                                                              chave.data()) == 0;
        };
        if (!abrir(false)) {
            if (!abrir(true)) return std::unexpected(ErroBackup::Danificado);
            ultimo = true;
        }
        if (!descomprimir(std::span(claro).first(nclaro)))
            return std::unexpected(destino_recusou ? ErroBackup::LerOuGravar : ErroBackup::Danificado);
        if (ultimo) break;
    }
    std::uint8_t extra = 0;
    // Nothing may follow the last piece. Appended bytes are not covered by any authentication tag,
    // so only this read finds them.
    auto n = entrada.ler(std::span(&extra, 1));
    if (!n || *n != 0) return std::unexpected(ErroBackup::Danificado);
    if (!esvaziar())
        return std::unexpected(destino_recusou ? ErroBackup::LerOuGravar : ErroBackup::Danificado);
    // An empty stream is no frame at all; a frame cut short is damage.
    if (!algum || fim_do_quadro != 0) return std::unexpected(ErroBackup::Danificado);
    // Both values are taken from the decompressed output, and the digest must match as exact text.
    // hex_final runs only when the size agrees.
    if (tamanho != cab->manifesto.tamanho_banco || hash.hex_final() != cab->manifesto.sha256_banco)
        return std::unexpected(ErroBackup::Danificado);
    return cab->manifesto;
}

std::expected<std::pair<Manifesto, Bytes>, ErroBackup> ler_backup(Entrada& entrada, const Chave& chave) {
    // Grows with the whole database, unlike the streaming overload; on failure the partial content
    // is dropped with this local.
    Bytes banco;
    auto m = ler_backup(entrada, chave, [&](std::span<const std::uint8_t> p) {
        banco.insert(banco.end(), p.begin(), p.end());
        return true;
    });
    if (!m) return std::unexpected(m.error());
    return std::pair{std::move(*m), std::move(banco)};
}

std::expected<Manifesto, std::string> abrir_e_ler_backup(const fs::path& caminho, const Chave& chave,
                                                         const Destino& destino) {
    EntradaArquivo e;
    if (!e.abrir(caminho)) return std::unexpected(std::string("O arquivo não abre."));
    auto m = ler_backup(e, chave, destino);
    if (!m) return std::unexpected(std::string(mensagem(m.error())));
    return *m;
}

// ---------------------------------------------------------------- writing

bool aleatorio_do_sistema(std::span<std::uint8_t> destino) {
    std::size_t feito = 0;
    while (feito < destino.size()) {
        auto n = ::getrandom(destino.data() + feito, destino.size() - feito, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, because the loop would make no progress with it.
        if (n <= 0) return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

std::expected<void, ErroBackup> escrever_backup(
    Entrada& banco, const Manifesto& manifesto, const Chave& chave,
    const std::function<bool(std::span<const std::uint8_t>)>& saida, const OpcoesGravacao& opcoes) {
    // Checked before any output. A mismatched id would give a file that its own key is refused for
    // when reading.
    if (id_da_chave(chave) != manifesto.chave_id) return std::unexpected(ErroBackup::Danificado);
    auto json = manifesto_json(manifesto);
    if (!json || json->size() > UINT32_MAX) return std::unexpected(ErroBackup::LerOuGravar);
    std::array<std::uint8_t, TAM_PREFIXO_NONCE> prefixo{};
    // Drawn anew for each file. Two files sharing both prefix and key would reuse nonces, which
    // breaks the encryption.
    if (!opcoes.aleatorio(prefixo)) return std::unexpected(ErroBackup::GerarChave);

    // Must not change once sent: each selar call authenticates these same bytes, and the reader
    // repeats that with what it finds in the file.
    Bytes cab{'P', 'M', 'B', 'K', 1};
    escrever_u32(cab, static_cast<std::uint32_t>(json->size()));
    cab.insert(cab.end(), json->begin(), json->end());
    cab.insert(cab.end(), prefixo.begin(), prefixo.end());
    if (!saida(cab)) return std::unexpected(ErroBackup::LerOuGravar);

    Cctx cctx;
    if (!cctx.p) return std::unexpected(ErroBackup::LerOuGravar);
    // Streaming compression: the frame records neither the content size nor a checksum.
    ZSTD_CCtx_setParameter(cctx.p, ZSTD_c_compressionLevel, NIVEL_ZSTD);
    ZSTD_CCtx_setParameter(cctx.p, ZSTD_c_checksumFlag, 0);
    ZSTD_CCtx_setParameter(cctx.p, ZSTD_c_contentSizeFlag, 0);
    if (opcoes.trabalhadores_zstd > 0)
        ZSTD_CCtx_setParameter(cctx.p, ZSTD_c_nbWorkers, opcoes.trabalhadores_zstd);

    // One full piece is held back until the next byte shows it is not the last.
    Bytes pedaco;
    pedaco.reserve(TAM_PEDACO);
    Bytes pendente;
    bool ha_pendente = false;
    std::uint64_t indice = 0;
    // Four bytes in front leave room for the length, so length and ciphertext go out in one call
    // to `saida`.
    Bytes cifrado(TAM_CIFRADO_MAXIMO + 4);
    // Numbers pieces by the order of calls, so pieces must be sealed in stream order, and only the
    // final one with `ultimo` true, since the reader stops there.
    auto selar = [&](const Bytes& claro, bool ultimo) -> bool {
        const auto nonce = nonce_de(prefixo, indice);
        const auto aad = aad_do_pedaco(cab, indice, ultimo);
        unsigned long long n = 0;
        if (crypto_aead_xchacha20poly1305_ietf_encrypt(cifrado.data() + 4, &n, claro.data(), claro.size(),
                                                       aad.data(), aad.size(), nullptr, nonce.data(),
                                                       chave.data()) != 0)
            return false;
        // Written after encryption, when the ciphertext length, tag included, is known; highest
        // byte first, as ler_u32 expects.
        for (int k = 0; k < 4; ++k) cifrado[k] = static_cast<std::uint8_t>(n >> (24 - 8 * k));
        ++indice;
        return saida(std::span(cifrado).first(4 + n));
    };
    // A full piece moves on only when another byte arrives. For 2.5 MiB of compressed data, A
    // fills and waits in `pendente`; the first byte after B seals A as piece 0 and puts B in its
    // place; the end seals B as piece 1 and the half piece as piece 2, the last.
    auto acrescentar = [&](const std::uint8_t* p, std::size_t n) -> bool {
        while (n > 0) {
            if (pedaco.size() == TAM_PEDACO) {
                if (ha_pendente && !selar(pendente, false)) return false;
                std::swap(pendente, pedaco);
                ha_pendente = true;
                pedaco.clear();
            }
            auto k = std::min(n, TAM_PEDACO - pedaco.size());
            pedaco.insert(pedaco.end(), p, p + k);
            p += k;
            n -= k;
        }
        return true;
    };

    std::uint64_t tamanho = 0;
    Bytes entrada(1 << 20), comprimido(ZSTD_CStreamOutSize());
    for (bool fim = false; !fim;) {
        auto n = banco.ler(entrada);
        if (!n) return std::unexpected(ErroBackup::LerOuGravar);
        // Only a count of 0 marks the end, so short reads are fine. This last turn has no input
        // and serves to finish the frame.
        fim = *n == 0;
        std::span<const std::uint8_t> lido(entrada.data(), *n);
        tamanho += *n;
        ZSTD_inBuffer in{lido.data(), lido.size(), 0};
        const auto modo = fim ? ZSTD_e_end : ZSTD_e_continue;
        for (;;) {
            ZSTD_outBuffer out{comprimido.data(), comprimido.size(), 0};
            auto r = ZSTD_compressStream2(cctx.p, &out, &in, modo);
            if (ZSTD_isError(r)) return std::unexpected(ErroBackup::LerOuGravar);
            if (!acrescentar(comprimido.data(), out.pos)) return std::unexpected(ErroBackup::LerOuGravar);
            // While data still comes in, a turn is over when its input is consumed, even if zstd
            // keeps some output back. At the end it takes r == 0, meaning the frame is fully
            // flushed; stopping sooner would truncate it.
            if (fim ? r == 0 : in.pos == in.size) break;
        }
    }
    // The digest is checked by the read-back of every written file, which
    // decompresses and hashes it anyway; a second hash here would only repeat it.
    if (tamanho != manifesto.tamanho_banco) return std::unexpected(ErroBackup::Danificado);
    // The last piece: the remainder, or the held-back full piece when the
    // stream ended exactly at a piece boundary.
    if (pedaco.empty() && ha_pendente) {
        if (!selar(pendente, true)) return std::unexpected(ErroBackup::LerOuGravar);
    } else {
        if (ha_pendente && !selar(pendente, false)) return std::unexpected(ErroBackup::LerOuGravar);
        // Not empty even for an empty database, since zstd still writes a frame header and a
        // closing block.
        if (!selar(pedaco, true)) return std::unexpected(ErroBackup::LerOuGravar);
    }
    return {};
}

// "loja.pmbk" becomes "loja.parcial", and a name without a dot gets ".parcial" appended. Staying
// in the same folder lets a rename finish the job without copying. Targets that differ only in
// extension share one temporary name, so they must not be written at the same time.
fs::path caminho_parcial(const fs::path& destino) {
    std::string nome = destino.filename().string();
    auto ponto = nome.rfind('.');
    nome = ponto == std::string::npos ? nome + ".parcial" : nome.substr(0, ponto + 1) + "parcial";
    return destino.parent_path() / nome;
}

std::expected<std::optional<std::string>, std::string> gravar_arquivo_backup(
    Entrada& banco, const Manifesto& manifesto, const fs::path& destino, const Chave& chave,
    const Concluir& concluir, const OpcoesGravacao& opcoes) {
    const fs::path parcial = caminho_parcial(destino);
    auto falhar = [&](std::string frase) -> std::expected<std::optional<std::string>, std::string> {
        // Removal errors are ignored, so the caller hears the original cause; one of the two names
        // is often absent anyway.
        std::error_code ec;
        fs::remove(parcial, ec);
        fs::remove(destino, ec);
        return std::unexpected(std::move(frase));
    };
    std::expected<void, ErroBackup> escrito;
    {
        SaidaArquivo arquivo;
        if (!arquivo.criar(parcial)) return falhar("Não foi possível criar o arquivo de backup.");
        escrito = escrever_backup(
            banco, manifesto, chave, [&](std::span<const std::uint8_t> d) { return arquivo.escrever(d); },
            opcoes);
        // Closing is attempted even after a failed write, and its own failure is recorded only if
        // writing succeeded, so the first error is the one reported.
        if (!arquivo.fechar(opcoes.forcar_disco) && escrito)
            escrito = std::unexpected(ErroBackup::LerOuGravar);
    }
    if (!escrito) return falhar(std::string(mensagem(escrito.error())));

    std::error_code ec;
    // Happens only after the file is closed. On POSIX systems this replaces an existing file of
    // that name in a single step.
    fs::rename(parcial, destino, ec);
    if (ec) return falhar("Não foi possível gravar o backup.");

    EntradaArquivo releitura;
    if (!releitura.abrir(destino)) return falhar("Backup gravado não abre.");
    std::uint64_t relidos = 0;
    // Nothing is stored; the bytes are only counted while ler_backup authenticates, decompresses
    // and hashes what was written. This is where a database that does not match sha256_banco is
    // found.
    auto lido = ler_backup(releitura, chave, [&](std::span<const std::uint8_t> p) {
        relidos += p.size();
        return true;
    });
    if (!lido) return falhar(std::string(mensagem(lido.error())));
    // Compares with the caller's manifest, whereas ler_backup used the one it read from the file.
    if (relidos != manifesto.tamanho_banco) return falhar("Conferência do backup falhou.");
    // `concluir` may be empty, and then there is no notice. It runs last, so whatever it does to
    // other backups happens only once this one has been read back.
    return concluir ? concluir(destino) : std::nullopt;
}

}  // namespace balcora::backup
