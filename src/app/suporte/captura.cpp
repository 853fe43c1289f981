/*
 * Matches the captured picture to one of this computer's monitors and returns that monitor's
 * rectangle, or none. A single monitor is taken directly; several are narrowed by exact picture
 * size, and a tie is settled by the display number in the track label, which the caller's lookup
 * turns into a device name. Nothing is kept between calls.
 */
#include "app/suporte/captura.hpp"

#include <algorithm>
#include <charconv>

namespace balcora::app {

namespace {

// Decodes one UTF-8 character at `i` (the text came from a JSON reader, so it is well formed).
char32_t proximo(std::string_view t, std::size_t& i) {
    // The lead byte sets the length: 0xC3 0xA9 gives n = 2 and c = 0x03, then (0x03 << 6) | 0x29 =
    // 0xE9, and `i` moves by 2.
    const auto b = static_cast<unsigned char>(t[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n && i + k < t.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    i += n;
    return c;
}

bool espaco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Folds ASCII letters only; any other byte must be equal.
bool mesmo_nome(std::string_view a, std::string_view b) {
    auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return minuscula(x) == minuscula(y); });
}

// "screen", a display number and a third field of any content.
std::optional<std::uint32_t> numero_da_tela(std::string_view rotulo) {
    const auto p1 = rotulo.find(':');
    if (p1 == std::string_view::npos || rotulo.substr(0, p1) != "screen") return std::nullopt;
    const auto p2 = rotulo.find(':', p1 + 1);
    if (p2 == std::string_view::npos) return std::nullopt;
    // For "screen:12:0", p1 = 6 and p2 = 9, so `n` is "12".
    std::string_view n = rotulo.substr(p1 + 1, p2 - p1 - 1);
    // std::from_chars takes no plus sign, so one is dropped here; a second one fails the digit
    // test below.
    if (n.starts_with('+')) n.remove_prefix(1);
    if (n.empty() || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t v = 0;
    auto [fim, erro] = std::from_chars(n.data(), n.data() + n.size(), v);
    // A number above 4294967295 is out of range for `v` and gives none.
    if (erro != std::errc() || fim != n.data() + n.size()) return std::nullopt;
    return v;
}

MonitorCompartilhado retangulo(const plataforma::MonitorDaTela& m) { return {m.x, m.y, m.largura, m.altura}; }

}  // namespace

std::string limpar_nome(std::string_view texto, std::size_t limite) {
    // The limit counts kept characters and trimming comes after the cut, so the result can be
    // shorter: "ab  cd" with a limit of 3 keeps "ab " and returns "ab".
    std::vector<std::pair<std::size_t, std::size_t>> mantidos;  // byte ranges of the kept characters
    std::vector<bool> brancos;
    for (std::size_t i = 0; i < texto.size() && mantidos.size() < limite;) {
        const std::size_t inicio = i;
        const char32_t c = proximo(texto, i);
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) continue;
        mantidos.emplace_back(inicio, i);
        brancos.push_back(espaco(c));
    }
    std::size_t a = 0, b = mantidos.size();
    while (a < b && brancos[a]) ++a;
    while (b > a && brancos[b - 1]) --b;
    std::string r;
    for (std::size_t k = a; k < b; ++k) r.append(texto.substr(mantidos[k].first, mantidos[k].second - mantidos[k].first));
    return r;
}

std::optional<MonitorCompartilhado> escolher_monitor(CapturaTela captura,
                                                     const std::vector<plataforma::MonitorDaTela>& monitores,
                                                     const DispositivoDaTela& dispositivo) {
    captura.superficie = limpar_nome(captura.superficie, 20);
    captura.rotulo = limpar_nome(captura.rotulo, 120);
    constexpr std::uint32_t LIMITE = 0x80000000u;
    // A size of 2^31 or more is treated as unknown, like a reported 0.
    if (captura.largura >= LIMITE) captura.largura = 0;
    if (captura.altura >= LIMITE) captura.altura = 0;

    if (captura.superficie != "monitor") return std::nullopt;
    // With one monitor the reported size is not compared, so an unknown size still matches.
    if (monitores.size() == 1) return retangulo(monitores.front());
    std::vector<const plataforma::MonitorDaTela*> candidatos;
    for (const auto& m : monitores)
        if (m.largura >= 0 && m.altura >= 0 && static_cast<std::uint32_t>(m.largura) == captura.largura &&
            static_cast<std::uint32_t>(m.altura) == captura.altura)
            candidatos.push_back(&m);
    // With monitors of 1920x1080 and 1280x1024, a 1280x1024 picture is settled here without the
    // label; two of 1920x1080 go on to it.
    if (candidatos.size() == 1) return retangulo(*candidatos.front());
    auto n = numero_da_tela(captura.rotulo);
    // The lookup may be an empty std::function, when the caller has no desktop service, and
    // calling it then would throw.
    if (!n || !dispositivo) return std::nullopt;
    auto nome = dispositivo(*n);
    if (!nome) return std::nullopt;
    // Only monitors of the right size are searched, so a label naming a monitor of another size
    // gives none.
    for (const auto* m : candidatos)
        if (mesmo_nome(m->dispositivo, *nome)) return retangulo(*m);
    return std::nullopt;
}

}  // namespace balcora::app
