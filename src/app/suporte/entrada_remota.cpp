#include "app/suporte/entrada_remota.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "app/despachante.hpp"

namespace balcora::app {

namespace {

struct LinhaTecla {
    std::string_view code;
    std::uint16_t scan;
    bool estendida;
};

// The standard PC keyboard, row by row; the extended flag marks the keys
// whose set-1 code carries the E0 prefix, and NumLock.
constexpr std::array<LinhaTecla, 106> TECLAS{{
    {"Escape", 0x01, false},       {"Digit1", 0x02, false},        {"Digit2", 0x03, false},
    {"Digit3", 0x04, false},       {"Digit4", 0x05, false},        {"Digit5", 0x06, false},
    {"Digit6", 0x07, false},       {"Digit7", 0x08, false},        {"Digit8", 0x09, false},
    {"Digit9", 0x0A, false},       {"Digit0", 0x0B, false},        {"Minus", 0x0C, false},
    {"Equal", 0x0D, false},        {"Backspace", 0x0E, false},     {"Tab", 0x0F, false},
    {"KeyQ", 0x10, false},         {"KeyW", 0x11, false},          {"KeyE", 0x12, false},
    {"KeyR", 0x13, false},         {"KeyT", 0x14, false},          {"KeyY", 0x15, false},
    {"KeyU", 0x16, false},         {"KeyI", 0x17, false},          {"KeyO", 0x18, false},
    {"KeyP", 0x19, false},         {"BracketLeft", 0x1A, false},   {"BracketRight", 0x1B, false},
    {"Enter", 0x1C, false},        {"ControlLeft", 0x1D, false},   {"KeyA", 0x1E, false},
    {"KeyS", 0x1F, false},         {"KeyD", 0x20, false},          {"KeyF", 0x21, false},
    {"KeyG", 0x22, false},         {"KeyH", 0x23, false},          {"KeyJ", 0x24, false},
    {"KeyK", 0x25, false},         {"KeyL", 0x26, false},          {"Semicolon", 0x27, false},
    {"Quote", 0x28, false},        {"Backquote", 0x29, false},     {"ShiftLeft", 0x2A, false},
    {"Backslash", 0x2B, false},    {"KeyZ", 0x2C, false},          {"KeyX", 0x2D, false},
    {"KeyC", 0x2E, false},         {"KeyV", 0x2F, false},          {"KeyB", 0x30, false},
    {"KeyN", 0x31, false},         {"KeyM", 0x32, false},          {"Comma", 0x33, false},
    {"Period", 0x34, false},       {"Slash", 0x35, false},         {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false}, {"AltLeft", 0x38, false},     {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},     {"F1", 0x3B, false},            {"F2", 0x3C, false},
    {"F3", 0x3D, false},           {"F4", 0x3E, false},            {"F5", 0x3F, false},
    {"F6", 0x40, false},           {"F7", 0x41, false},            {"F8", 0x42, false},
    {"F9", 0x43, false},           {"F10", 0x44, false},           {"ScrollLock", 0x46, false},
    {"Numpad7", 0x47, false},      {"Numpad8", 0x48, false},       {"Numpad9", 0x49, false},
    {"NumpadSubtract", 0x4A, false}, {"Numpad4", 0x4B, false},     {"Numpad5", 0x4C, false},
    {"Numpad6", 0x4D, false},      {"NumpadAdd", 0x4E, false},     {"Numpad1", 0x4F, false},
    {"Numpad2", 0x50, false},      {"Numpad3", 0x51, false},       {"Numpad0", 0x52, false},
    {"NumpadDecimal", 0x53, false}, {"IntlBackslash", 0x56, false}, {"F11", 0x57, false},
    {"F12", 0x58, false},          {"IntlRo", 0x73, false},        {"NumpadComma", 0x7E, false},
    {"NumpadEnter", 0x1C, true},   {"ControlRight", 0x1D, true},   {"NumpadDivide", 0x35, true},
    {"PrintScreen", 0x37, true},   {"AltRight", 0x38, true},       {"NumLock", 0x45, true},
    {"Home", 0x47, true},          {"ArrowUp", 0x48, true},        {"PageUp", 0x49, true},
    {"ArrowLeft", 0x4B, true},     {"ArrowRight", 0x4D, true},     {"End", 0x4F, true},
    {"ArrowDown", 0x50, true},     {"PageDown", 0x51, true},       {"Insert", 0x52, true},
    {"Delete", 0x53, true},        {"MetaLeft", 0x5B, true},       {"MetaRight", 0x5C, true},
    {"ContextMenu", 0x5D, true},
}};

// A fraction of the monitor: finite, from 0 to 1 (−0 is 0).
bool fracao(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

// Required or optional members of the message, by type; a wrong type makes the message unreadable.
const Json* membro(const Json& o, const char* chave) {
    auto it = o.find(chave);
    return it == o.end() ? nullptr : &*it;
}
std::optional<double> numero(const Json& o, const char* chave) {
    const Json* v = membro(o, chave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}
std::optional<std::string> texto(const Json& o, const char* chave) {
    const Json* v = membro(o, chave);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Wheel units: finite and at most 120000 in magnitude, then limited to ±1200
// and rounded half away from zero. Absent is 0; anything else that fails is none.
std::optional<std::int32_t> roda(const Json& o, const char* chave) {
    const Json* v = membro(o, chave);
    if (!v) return 0;
    if (!v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > RODA_MAXIMA_LIDA) return std::nullopt;
    return static_cast<std::int32_t>(std::round(std::clamp(d, -double{RODA_MAXIMA}, double{RODA_MAXIMA})));
}

std::optional<EventoRemoto> ler_mouse(const Json& o) {
    auto a = texto(o, "a");
    auto x = numero(o, "x");
    auto y = numero(o, "y");
    if (!a || !x || !y) return std::nullopt;
    std::optional<std::uint8_t> botao;
    if (const Json* b = membro(o, "botao"); b && !b->is_null()) {
        if (!b->is_number_integer()) return std::nullopt;
        if (b->is_number_unsigned() ? b->get<std::uint64_t>() > 255 : b->get<std::int64_t>() < 0 ||
                                                                            b->get<std::int64_t>() > 255)
            return std::nullopt;
        botao = static_cast<std::uint8_t>(b->get<std::int64_t>());
    }
    if (*a != "mover" && *a != "apertar" && *a != "soltar") return std::nullopt;
    if (!fracao(*x) || !fracao(*y) || (botao && *botao > 2)) return std::nullopt;
    if (*a == "mover") return MoverMouse{*x, *y};
    if (!botao) return std::nullopt;
    return BotaoMouse{*x, *y, *botao, *a == "apertar"};
}

std::optional<EventoRemoto> ler_roda(const Json& o) {
    auto x = numero(o, "x");
    auto y = numero(o, "y");
    auto dx = roda(o, "dx");
    auto dy = roda(o, "dy");
    if (!x || !y || !dx || !dy || !fracao(*x) || !fracao(*y) || (*dx == 0 && *dy == 0)) return std::nullopt;
    return RodaMouse{*x, *y, *dx, *dy};
}

std::optional<EventoRemoto> ler_tecla(const Json& o) {
    auto a = texto(o, "a");
    auto code = texto(o, "code");
    if (!a || !code || (*a != "apertar" && *a != "soltar")) return std::nullopt;
    auto tecla = scan_da_tecla(*code);
    if (!tecla) return std::nullopt;
    return TeclaRemota{*tecla, *a == "apertar"};
}

}  // namespace

std::optional<EventoRemoto> ler_evento_remoto(std::string_view mensagem) {
    if (mensagem.size() > TAMANHO_MAXIMO_ENTRADA) return std::nullopt;
    auto lido = ler_json(mensagem);
    if (!lido || !lido->valor.is_object() || !lido->repeticoes.empty()) return std::nullopt;
    const Json& o = lido->valor;
    auto t = texto(o, "t");
    if (!t) return std::nullopt;
    if (*t == "mouse") return ler_mouse(o);
    if (*t == "roda") return ler_roda(o);
    if (*t == "tecla") return ler_tecla(o);
    return std::nullopt;
}

std::optional<TeclaPresa> scan_da_tecla(std::string_view code) {
    for (const auto& l : TECLAS)
        if (l.code == code) return TeclaPresa{l.scan, l.estendida};
    return std::nullopt;
}

std::optional<std::pair<std::int32_t, std::int32_t>> mapear_coordenadas(double x, double y,
                                                                       const MonitorCompartilhado& monitor,
                                                                       const plataforma::AreaVirtual& area) {
    if (!fracao(x) || !fracao(y) || monitor.largura < 1 || monitor.altura < 1) return std::nullopt;
    // The pixel of the fraction on the monitor (1 lands on the last one), then in the desktop.
    auto pixel = [](double f, std::int32_t origem, std::int32_t tamanho) -> std::optional<std::int64_t> {
        const double bruto = std::floor(f * tamanho);
        const std::int64_t p = bruto >= std::numeric_limits<std::int32_t>::max()
                                   ? std::numeric_limits<std::int32_t>::max()
                                   : static_cast<std::int64_t>(bruto);
        const std::int64_t v = std::int64_t{origem} + std::clamp<std::int64_t>(p, 0, tamanho - 1);
        if (v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return v;
    };
    auto px = pixel(x, monitor.x, monitor.largura);
    auto py = pixel(y, monitor.y, monitor.altura);
    if (!px || !py || area.largura <= 1 || area.altura <= 1) return std::nullopt;
    auto absoluto = [](std::int64_t p, std::int64_t origem, std::int64_t tamanho) -> std::optional<std::int32_t> {
        if (p < origem || p > origem + tamanho - 1) return std::nullopt;
        return static_cast<std::int32_t>(((p - origem) * 65535 + (tamanho - 1) / 2) / (tamanho - 1));
    };
    auto ax = absoluto(*px, area.esquerda, area.largura);
    auto ay = absoluto(*py, area.topo, area.altura);
    if (!ax || !ay) return std::nullopt;
    return std::pair{*ax, *ay};
}

}  // namespace balcora::app
