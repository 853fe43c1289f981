#include "plataforma/ambiente.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace balcora::plataforma {

std::optional<std::vector<char32_t>> decodificar_utf8(std::string_view s) {
    std::vector<char32_t> pontos;
    pontos.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return std::nullopt;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t minimo[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        pontos.push_back(cp);
        i += n;
    }
    return pontos;
}

bool utf8_valido(std::string_view s) { return decodificar_utf8(s).has_value(); }

bool nome_webview2(std::string_view nome) {
    static constexpr std::string_view prefixo = "WEBVIEW2_";
    if (nome.size() < prefixo.size() || !utf8_valido(nome)) return false;
    for (std::size_t i = 0; i < prefixo.size(); ++i) {
        char c = nome[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefixo[i]) return false;
    }
    return true;
}

std::vector<std::string> variaveis_webview2(char** bloco) {
    std::vector<std::string> nomes;
    for (char** p = bloco; p && *p; ++p) {
        std::string_view entrada(*p);
        auto igual = entrada.find('=');
        auto nome = entrada.substr(0, igual);
        if (nome_webview2(nome)) nomes.emplace_back(nome);
    }
    return nomes;
}

void remover_variaveis_webview2() {
    for (const auto& nome : variaveis_webview2(environ)) ::unsetenv(nome.c_str());
}

bool tem_gpu(const std::filesystem::path& dri) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dri, ec), fim; !ec && it != fim; it.increment(ec))
        if (it->path().filename().string().starts_with("renderD")) return true;
    return false;
}

bool pintar_na_cpu_sem_gpu(const std::filesystem::path& dri) {
    if (tem_gpu(dri)) return false;
    // Painted by one thread straight into memory the window shows, without
    // compositing layers: on a computer without a GPU the layers could only
    // be composited with GL on the software rasteriser, and at the till with a
    // year's report and a backup running that cost more than the painting
    // itself (three threads, 8 s of processor in 20 s of scans) and held the
    // frames while they waited for a processor. Without layers the page paints
    // only what changed and the window copies it in.
    //
    // Should an engine no longer paint without layers, the rest still holds:
    // the pages paint on the CPU and the software rasteriser gets two threads,
    // not its default of one per core that each frame waits for (at the till
    // eight of them took more than a core and each waited about 2 s in 20 for
    // a processor; two do the same frames with a third less processor time
    // and half the waiting).
    static constexpr std::pair<const char*, const char*> cpu[] = {
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},
        {"WEBKIT_SKIA_CPU_PAINTING_THREADS", "0"},
        {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"},
        {"LP_NUM_THREADS", "2"},
    };
    for (const auto& [nome, valor] : cpu) ::setenv(nome, valor, 0);
    return true;
}

void conter_heap_dos_scripts() {
    static constexpr std::pair<const char*, const char*> heap[] = {
        {"JSC_largeHeapSize", "8388608"},
        {"JSC_smallHeapGrowthFactor", "1.5"},
        // Past any machine's memory: the growth of computers under 16 GB.
        {"JSC_aggressiveHeapThresholdInMB", "1048576"},
        // One marking thread, not one per core up to eight: these heaps hold
        // a few MB, and a collection of them spent its pause mostly waiting for
        // its helper threads to get a processor. At the till with a year's
        // report and a backup running, the page's collections held its main
        // thread a median 3.6 ms (up to 12), and those of the window's own
        // heap, which holds the page's messages, 2.8 ms (up to 20): the window
        // takes the page's painted frames, so its pauses held the frames too.
        // With one marker, 1.2 and 0.9 ms (up to 12 and 6).
        {"JSC_numberOfGCMarkers", "1"},
    };
    for (const auto& [nome, valor] : heap) ::setenv(nome, valor, 0);
}

std::optional<std::filesystem::path> programa_em_execucao() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
}

std::optional<std::string> nome_host() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return std::nullopt;
    return std::string(buf);
}

}  // namespace balcora::plataforma
