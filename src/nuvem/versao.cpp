/*
 * Parses and orders version texts under two separate rules. The minimum-version check reads plain
 * dotted numbers and compares them as lists, while comparar_versoes reads full semantic versions
 * with pre-release parts. Both cut the text with cortar and read digits with numero, which work on
 * views into the caller's text, so that text must outlive the pieces.
 */
#include "nuvem/versao.hpp"

#include <algorithm>
#include <charconv>
#include <string>

namespace balcora::nuvem {

namespace {

// Gives one piece more than there are separators, empty ones included: "1..2" gives "1", "" and
// "2", and empty text gives one empty piece. Callers rely on this to refuse stray dots.
std::vector<std::string_view> cortar(std::string_view t, char sep) {
    std::vector<std::string_view> r;
    for (;;) {
        const auto n = t.find(sep);
        r.push_back(t.substr(0, n));
        if (n == std::string_view::npos) return r;
        t.remove_prefix(n + 1);
    }
}

// Digits only, so signs and spaces are refused, and a value past 64 bits gives none instead of
// wrapping.
std::optional<std::uint64_t> numero(std::string_view p) {
    if (p.empty() || !std::ranges::all_of(p, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t v = 0;
    auto [fim, erro] = std::from_chars(p.data(), p.data() + p.size(), v);
    if (erro != std::errc() || fim != p.data() + p.size()) return std::nullopt;
    return v;
}

struct Semver {
    std::uint64_t n[3];
    std::vector<std::string_view> pre;
};

std::optional<Semver> semver(std::string_view t) {
    // Build data goes first because it may itself contain a hyphen: in "1.2.3+a-b" there is no
    // pre-release.
    if (auto mais = t.find('+'); mais != std::string_view::npos) t = t.substr(0, mais);
    std::string_view pre;
    if (auto traco = t.find('-'); traco != std::string_view::npos) {
        pre = t.substr(traco + 1);
        t = t.substr(0, traco);
        if (pre.empty()) return std::nullopt;
    }
    auto p = cortar(t, '.');
    if (p.size() != 3) return std::nullopt;
    Semver s{};
    for (int i = 0; i < 3; ++i) {
        auto v = numero(p[i]);
        // A lone "0" is fine, but "1.02.0" is not a version.
        if (!v || (p[i].size() > 1 && p[i][0] == '0')) return std::nullopt;
        s.n[i] = *v;
    }
    if (!pre.empty()) s.pre = cortar(pre, '.');
    for (auto id : s.pre)
        if (id.empty()) return std::nullopt;
    return s;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> partes_da_versao(std::string_view texto) {
    std::vector<std::uint64_t> r;
    for (auto p : cortar(texto, '.')) {
        // Removes one sign per piece, so "1.+2.3" reads as 1, 2, 3.
        if (p.starts_with('+')) p.remove_prefix(1);
        auto v = numero(p);
        if (!v) return std::nullopt;
        r.push_back(*v);
    }
    return r;
}

bool abaixo_da_minima(std::string_view atual, std::string_view minima) {
    auto a = partes_da_versao(atual);
    auto m = partes_da_versao(minima);
    // Text that cannot be read as three numbers answers false, the same as a version that is high
    // enough.
    if (!a || !m || a->size() != 3 || m->size() != 3) return false;
    // Vectors compare number by number from the left, so 1.9.0 is below 1.10.0.
    return *a < *m;
}

std::optional<int> comparar_versoes(std::string_view a, std::string_view b) {
    auto x = semver(a);
    auto y = semver(b);
    if (!x || !y) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (x->n[i] != y->n[i]) return x->n[i] < y->n[i] ? -1 : 1;
    // A release ranks above its own pre-releases: 1.0.0-rc is below 1.0.0.
    if (x->pre.empty() || y->pre.empty()) return x->pre.empty() == y->pre.empty() ? 0 : (x->pre.empty() ? 1 : -1);
    for (std::size_t i = 0; i < std::min(x->pre.size(), y->pre.size()); ++i) {
        auto nx = numero(x->pre[i]);
        auto ny = numero(y->pre[i]);
        // Compared as numbers, so rc.2 comes before rc.10, which text order would reverse.
        if (nx && ny) {
            if (*nx != *ny) return *nx < *ny ? -1 : 1;
        } else if (nx || ny) {
            return nx ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else if (x->pre[i] != y->pre[i]) {
            return x->pre[i] < y->pre[i] ? -1 : 1;
        }
    }
    // All shared identifiers are equal, so the shorter list ranks lower: 1.0.0-rc is below
    // 1.0.0-rc.1.
    if (x->pre.size() == y->pre.size()) return 0;
    return x->pre.size() < y->pre.size() ? -1 : 1;
}

}  // namespace balcora::nuvem
