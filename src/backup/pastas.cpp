#include "backup/pastas.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

#include "dominio/texto.hpp"

namespace balcora::backup {

namespace fs = std::filesystem;

std::string_view palavra(MotivoBackup m) {
    switch (m) {
        case MotivoBackup::automatico:
            return "automatico";
        case MotivoBackup::fechamento:
            return "fechamento";
        case MotivoBackup::manual:
            return "manual";
        case MotivoBackup::antes_de_restaurar:
            return "antes-de-restaurar";
        case MotivoBackup::antes_de_atualizar:
            return "antes-de-atualizar";
    }
    return "manual";
}

FileTime filetime_de(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto cem_ns =
        duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(t.time_since_epoch());
    return FILETIME_1970 + cem_ns.count();
}

std::string data_hora_de_filetime(FileTime t) {
    const std::int64_t segundos = t < FILETIME_1970 ? 0 : (t - FILETIME_1970) / 10'000'000;
    const std::int64_t dias = segundos / 86'400, r = segundos % 86'400;
    // Civil date from the day count (proleptic Gregorian calendar).
    const std::int64_t z = dias + 719'468, era = z / 146'097, doe = z % 146'097;
    const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const std::int64_t dia = doy - (153 * mp + 2) / 5 + 1, mes = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t ano = yoe + 400 * era + (mes <= 2 ? 1 : 0);
    char b[40];
    std::snprintf(b, sizeof b, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(ano),
                  static_cast<long long>(mes), static_cast<long long>(dia), static_cast<long long>(r / 3'600),
                  static_cast<long long>(r % 3'600 / 60), static_cast<long long>(r % 60));
    return b;
}

std::string slug_da_loja(std::string_view loja) {
    std::u32string s;
    for (char32_t c : dominio::caracteres(loja)) {
        auto minuscula = dominio::caracteres(dominio::minusculas(dominio::utf8(std::u32string(1, c))));
        char32_t m = minuscula.empty() ? c : minuscula.front();
        m = dominio::sem_acento(m);
        const bool maiuscula = (c >= U'A' && c <= U'Z') || (c >= 0xC0 && u_isupper(static_cast<UChar32>(c)));
        if (maiuscula && m >= U'a' && m <= U'z') m = m - U'a' + U'A';
        const bool ascii_alnum =
            (m >= U'a' && m <= U'z') || (m >= U'A' && m <= U'Z') || (m >= U'0' && m <= U'9');
        s.push_back(ascii_alnum ? m : U'-');
    }
    auto i = s.find_first_not_of(U'-');
    if (i == std::u32string::npos) return "loja";
    s = s.substr(i, s.find_last_not_of(U'-') - i + 1).substr(0, 30);
    return std::string(s.begin(), s.end());
}

std::string nome_do_arquivo_backup(std::string_view loja, std::string_view criado_em, MotivoBackup motivo) {
    std::string carimbo(criado_em.substr(0, 19));
    for (auto& c : carimbo) {
        if (c == 'T')
            c = '_';
        else if (c == ':')
            c = '-';
    }
    return "Balcora_" + slug_da_loja(loja) + "_" + carimbo + "_" + std::string(palavra(motivo)) + ".pmbk";
}

fs::path pasta_padrao(const fs::path& pasta_dados) {
    return pasta_dados / "backups";
}

std::string motivo_do_nome(std::string_view nome) {
    while (nome.ends_with(EXTENSAO)) nome.remove_suffix(EXTENSAO.size());
    auto i = nome.rfind('_');
    return std::string(i == std::string_view::npos ? nome : nome.substr(i + 1));
}

namespace {

std::optional<ArquivoBackup> ler_entrada_de_backup(const fs::directory_entry& entrada,
                                                   std::string_view local) {
    const std::string nome = entrada.path().filename().string();
    if (dominio::utf8(dominio::caracteres(nome)) != nome) return std::nullopt;  // not valid UTF-8
    if (!nome.ends_with(EXTENSAO)) return std::nullopt;
    std::error_code ec;
    if (!entrada.is_regular_file(ec)) return std::nullopt;
    const auto tamanho = entrada.file_size(ec);
    if (ec) return std::nullopt;
    EntradaArquivo arquivo;
    if (!arquivo.abrir(entrada.path())) return std::nullopt;
    auto cab = ler_cabecalho_backup(arquivo);
    if (!cab) return std::nullopt;
    const auto& m = cab->manifesto;
    // The folder part may hold bytes that are not UTF-8: shown with U+FFFD in their place.
    return ArquivoBackup{dominio::utf8(dominio::caracteres(entrada.path().string())),
                         nome,
                         std::string(local),
                         m.criado_em,
                         motivo_do_nome(nome),
                         tamanho,
                         m.loja,
                         m.computador,
                         m.app,
                         m.chave_id};
}

}  // namespace

std::vector<ArquivoBackup> listar_pasta_de_backups(const fs::path& pasta, std::string_view local) {
    std::vector<ArquivoBackup> lista;
    std::error_code ec;
    fs::directory_iterator it(pasta, ec), fim;
    while (!ec && it != fim) {
        if (auto a = ler_entrada_de_backup(*it, local)) lista.push_back(std::move(*a));
        it.increment(ec);
    }
    return lista;
}

std::vector<ArquivoBackup> listar_backups(const fs::path& padrao, const std::optional<fs::path>& extra) {
    auto lista = listar_pasta_de_backups(padrao, "padrao");
    if (extra) {
        auto outros = listar_pasta_de_backups(*extra, "extra");
        lista.insert(lista.end(), std::make_move_iterator(outros.begin()),
                     std::make_move_iterator(outros.end()));
    }
    std::stable_sort(lista.begin(), lista.end(), [](const ArquivoBackup& a, const ArquivoBackup& b) {
        if (a.criado_em != b.criado_em) return a.criado_em > b.criado_em;
        return a.local < b.local;
    });
    return lista;
}

void aplicar_retencao(const fs::path& pasta, std::chrono::system_clock::time_point agora) {
    const auto limite = data_hora_de_filetime(filetime_de(agora) - RETENCAO_SEGUNDOS * 10'000'000);
    auto lista = listar_pasta_de_backups(pasta, "");
    std::erase_if(lista, [](const ArquivoBackup& a) { return !a.nome.starts_with("Balcora_"); });
    std::stable_sort(lista.begin(), lista.end(), [](const ArquivoBackup& a, const ArquivoBackup& b) {
        return a.criado_em > b.criado_em;
    });
    for (std::size_t i = MANTER_SEMPRE; i < lista.size(); ++i) {
        if (lista[i].criado_em < limite) {
            std::error_code ec;
            fs::remove(lista[i].arquivo, ec);
        }
    }
}

std::optional<std::string> concluir_gravacao(const fs::path& arquivo, const fs::path& padrao,
                                             const std::optional<fs::path>& extra,
                                             std::chrono::system_clock::time_point agora) {
    aplicar_retencao(padrao, agora);
    if (!extra) return std::nullopt;
    // The extra folder was made when the owner chose it. Missing now, its disk
    // is off (a pen drive's mount point is gone, and its parent is this
    // computer's own disk): a folder made here would only pretend to be a copy.
    std::error_code ec;
    if (!fs::is_directory(*extra, ec)) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    // Copied under the temporary name and renamed, so an interrupted copy
    // never carries a backup's name.
    const fs::path copia = *extra / arquivo.filename(), parcial = caminho_parcial(copia);
    if (!ec) fs::copy_file(arquivo, parcial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(parcial, copia, ec);
    if (ec) {
        std::error_code ignorado;
        fs::remove(parcial, ignorado);
    }
    if (ec)
        return "O backup foi feito, mas não foi possível copiar para " + extra->string() +
               " (pen drive ou disco desligado?).";
    aplicar_retencao(*extra, agora);
    return std::nullopt;
}

namespace {

constexpr std::string_view PREFIXO_COPIA = ".copia-";

// This program's own snapshots: a sweep passes over them without opening them,
// so two backups of this program never race each other's creation.
std::mutex m_proprias;
std::set<fs::path> proprias;

bool travar(int fd, int modo) {
    int r;
    do r = ::flock(fd, modo);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

void esquecer(const fs::path& pasta) {
    std::scoped_lock lk(m_proprias);
    proprias.erase(pasta);
}

}  // namespace

std::optional<CopiaDoBanco> CopiaDoBanco::criar(const fs::path& pasta, std::string_view id) {
    auto propria = pasta / (std::string(PREFIXO_COPIA) + std::string(id));
    {
        std::scoped_lock lk(m_proprias);
        if (!proprias.insert(propria).second) return std::nullopt;
    }
    // The folder lets no one else in from the moment it exists; the file is made
    // empty and 0600 before SQLite writes into it (VACUUM INTO takes an empty
    // file), so the snapshot is this user's alone even if it leaves the folder.
    int fd = -1;
    if (::mkdir(propria.c_str(), 0700) == 0) fd = ::open(propria.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        esquecer(propria);
        return std::nullopt;
    }
    CopiaDoBanco c(propria, fd);
    const int arquivo = ::openat(fd, "banco.db", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (arquivo < 0) return std::nullopt;
    ::close(arquivo);
    // A sweep of another program may have met the folder between its creation
    // and the lock: then the name no longer leads to it, and this snapshot is given up.
    struct stat aberto{}, no_nome{};
    if (!travar(fd, LOCK_EX) || ::fstat(fd, &aberto) != 0 || ::lstat(propria.c_str(), &no_nome) != 0 ||
        aberto.st_ino != no_nome.st_ino || aberto.st_dev != no_nome.st_dev) {
        c.remover_ = false;  // not ours to remove
        return std::nullopt;
    }
    return c;
}

CopiaDoBanco::CopiaDoBanco(CopiaDoBanco&& o) noexcept
    : pasta_(std::move(o.pasta_)), fd_(o.fd_), remover_(o.remover_) {
    o.pasta_.clear();
    o.fd_ = -1;
}

CopiaDoBanco::~CopiaDoBanco() {
    if (pasta_.empty()) return;
    // Removed while still locked, so no sweep ever takes a live snapshot for a left-over.
    std::error_code ec;
    if (remover_) fs::remove_all(pasta_, ec);
    if (fd_ >= 0) ::close(fd_);
    esquecer(pasta_);
}

void apagar_copias_esquecidas(const fs::path& pasta) {
    std::error_code ec;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        const auto& caminho = it->path();
        if (!caminho.filename().string().starts_with(PREFIXO_COPIA)) continue;
        std::scoped_lock lk(m_proprias);
        if (proprias.contains(caminho)) continue;
        // A snapshot another program is making is held under its lock. One that
        // cannot be opened (a link, say) goes all the same: no one holds it.
        const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 || travar(fd, LOCK_EX | LOCK_NB)) {
            std::error_code ignorado;
            fs::remove_all(caminho, ignorado);
        }
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace balcora::backup
