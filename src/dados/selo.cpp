#include "dados/selo.hpp"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <system_error>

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
    auto caminho = pasta / ARQUIVO_CHAVE_SELO;
    if (auto blob = ler_arquivo(caminho)) {
        if (auto aberto = cofre.proteger_no_cofre(*blob, false); aberto && aberto->size() == 32) {
            ChaveSelo chave;
            std::copy(aberto->begin(), aberto->end(), chave.begin());
            sodium_memzero(aberto->data(), aberto->size());
            return chave;
        }
    }
    // No usable key here (none yet, damaged, or sealed for another computer
    // or account): a new one replaces it; users sealed under the old key
    // then fail the check until the program seals them again.
    if (sodium_init() < 0) return std::unexpected("Não foi possível gerar a chave do backup.");
    ChaveSelo chave;
    randombytes_buf(chave.data(), chave.size());
    auto blob = cofre.proteger_no_cofre(chave, true);
    if (!blob) return std::unexpected(std::string(cofre::mensagem(cofre::ErroCofre::Guardar)));
    // Written beside the old file and renamed over it: a crash halfway never
    // leaves a truncated key that would fail every user at the next start.
    auto temporario = caminho;
    temporario += ".novo";
    {
        std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
        if (f) f.write(reinterpret_cast<const char*>(blob->data()), static_cast<std::streamsize>(blob->size()));
        if (f) f.close();
        if (!f) {
            auto erro = std::error_code(errno, std::generic_category()).message();
            std::error_code ignorado;
            std::filesystem::remove(temporario, ignorado);
            return std::unexpected(erro);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporario, caminho, ec);
    if (ec) {
        std::error_code ignorado;
        std::filesystem::remove(temporario, ignorado);
        return std::unexpected(ec.message());
    }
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
