/*
 * Splits an address into its parts, decides from them whether a navigation loads, carries a token
 * back or is refused, and hands one result between threads. The filter relies on the parser having
 * lowered scheme and host, so its comparisons are exact. The slot's value, sender count and closed
 * flag change only under one mutex, and either a first value or closing settles it: nothing sent
 * afterwards is kept.
 */
#include "nuvem/confirmacao.hpp"

#include <algorithm>
#include <cctype>

#include "dominio/texto.hpp"

namespace balcora::nuvem {

namespace {

std::string minusculas(std::string_view s) {
    std::string r(s);
    std::ranges::transform(r, r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

int valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" and two hex digits give that byte; any other "%" and "+" stay as they are.
std::string decodificar(std::string_view s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the end is copied as it is. "%41"
        // gives 4 * 16 + 1 = 65, the letter A.
        if (s[i] == '%' && i + 2 < s.size() && valor_hex(s[i + 1]) >= 0 &&
            valor_hex(s[i + 2]) >= 0) {
            r.push_back(static_cast<char>(valor_hex(s[i + 1]) * 16 + valor_hex(s[i + 2])));
            i += 2;
        } else {
            r.push_back(s[i]);
        }
    }
    return r;
}

}  // namespace

std::optional<Endereco> analisar_endereco(std::string_view url) {
    const auto dois_pontos = url.find(':');
    if (dois_pontos == std::string_view::npos || dois_pontos == 0) return std::nullopt;
    const auto esquema = url.substr(0, dois_pontos);
    if (!std::isalpha(static_cast<unsigned char>(esquema[0]))) return std::nullopt;
    for (char c : esquema)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    if (std::ranges::any_of(url, [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) return std::nullopt;
    Endereco e;
    e.esquema = minusculas(esquema);
    auto resto = url.substr(dois_pontos + 1);
    // The fragment goes first, so a "/" or "?" inside it cannot be taken for part of the path or
    // query.
    if (auto f = resto.find('#'); f != std::string_view::npos) resto = resto.substr(0, f);
    if (resto.starts_with("//")) {
        resto.remove_prefix(2);
        const auto fim = std::min(resto.find_first_of("/?"), resto.size());
        auto autoridade = resto.substr(0, fim);
        resto = resto.substr(fim);
        if (auto arroba = autoridade.rfind('@'); arroba != std::string_view::npos)
            autoridade = autoridade.substr(arroba + 1);
        std::string_view host = autoridade;
        // A bracketed host holds colons of its own, so the port is looked for only after the "]";
        // the brackets stay in the host.
        if (autoridade.starts_with('[')) {
            const auto fecha = autoridade.find(']');
            if (fecha == std::string_view::npos) return std::nullopt;
            host = autoridade.substr(0, fecha + 1);
            const auto depois = autoridade.substr(fecha + 1);
            if (!depois.empty() && depois.front() != ':') return std::nullopt;
        } else if (auto p = autoridade.find(':'); p != std::string_view::npos) {
            host = autoridade.substr(0, p);
            const auto porta = autoridade.substr(p + 1);
            if (!std::ranges::all_of(porta, [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
        }
        if ((e.esquema == "http" || e.esquema == "https") && host.empty()) return std::nullopt;
        e.host = minusculas(host);
    }
    const auto q = resto.find('?');
    e.caminho = std::string(resto.substr(0, q));
    if (q != std::string_view::npos) e.consulta = std::string(resto.substr(q + 1));
    return e;
}

Navegacao filtrar_navegacao(std::string_view pagina_captcha, std::string_view host_desafio, std::string_view destino) {
    auto pagina = analisar_endereco(pagina_captcha);
    auto alvo = analisar_endereco(destino);
    if (!pagina || !alvo) return {};
    const bool https = alvo->esquema == "https";
    const bool host_da_pagina = alvo->host == pagina->host;
    // The token is tested before the general host rule, which would otherwise load this page. A
    // token that is empty, over 2048 bytes or not printable ASCII falls through to that rule, and
    // the page loads without giving a token.
    if (https && host_da_pagina && alvo->caminho == "/pronto" && alvo->consulta && alvo->consulta->starts_with("t=")) {
        // The bytes read as UTF-8 (bad sequences become U+FFFD), then the ASCII rule.
        const auto candidato = dominio::utf8(dominio::caracteres(decodificar(alvo->consulta->substr(2))));
        const bool imprimivel = std::ranges::all_of(candidato, [](unsigned char c) { return c >= 33 && c <= 126; });
        if (!candidato.empty() && candidato.size() <= 2048 && imprimivel) return {false, candidato};
    }
    if (alvo->esquema == "about") return {true, std::nullopt};
    if (https && (host_da_pagina || (alvo->host && *alvo->host == host_desafio))) return {true, std::nullopt};
    return {};
}

bool SlotConfirmacao::enviar(ValorConfirmacao v) {
    {
        std::scoped_lock lk(m_);
        if (valor_ || fechado_) return false;
        valor_ = std::move(v);
    }
    cv_.notify_all();
    return true;
}

void SlotConfirmacao::acrescentar_remetente() {
    std::scoped_lock lk(m_);
    ++remetentes_;
}

void SlotConfirmacao::soltar_remetente() {
    {
        std::scoped_lock lk(m_);
        // A value already sent stays available when its senders leave; closing only spares a
        // waiter from sitting until the deadline. Each holder must have been counted by
        // acrescentar_remetente before it is released here.
        if (--remetentes_ > 0 || valor_) return;
        fechado_ = true;
    }
    cv_.notify_all();
}

std::optional<ValorConfirmacao> SlotConfirmacao::esperar_ate(std::chrono::steady_clock::time_point prazo) {
    std::unique_lock lk(m_);
    // The predicate covers spurious wake-ups and a value sent before the wait began.
    cv_.wait_until(lk, prazo, [&] { return valor_.has_value() || fechado_; });
    // The slot is looked at before the deadline.
    if (valor_) return valor_;
    if (fechado_) return Recusada{};
    fechado_ = true;  // later values are dropped
    return std::nullopt;
}

}  // namespace balcora::nuvem
