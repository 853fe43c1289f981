/*
 * Turns a timed browse for announced services into a list of stores. The browse's own error is
 * passed on; otherwise its resolutions are grouped by full instance name, their IPv4 addresses are
 * gathered, and each group gives one entry built from its latest resolution. Announced texts are
 * cleaned before use, and a version that cannot be read counts as 0. Nothing is kept between
 * calls.
 */
#include "app/rede/descoberta.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

#include "integracoes/limpar_texto.hpp"

namespace balcora::app {

std::optional<std::uint32_t> ler_versao(std::string_view texto) {
    // Only one sign is taken off, so "+7" reads as 7 while "++7" and "-7" fail the digit check.
    if (texto.starts_with('+')) texto.remove_prefix(1);
    if (texto.empty() || !std::ranges::all_of(texto, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t v = 0;
    auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    // A number too large is refused, not wrapped: 4294967295 is read, 4294967296 gives nothing.
    if (erro != std::errc{} || fim != texto.data() + texto.size()) return std::nullopt;
    return v;
}

namespace {

// The four bytes from the first, so that comparing them is the numeric order.
using Ipv4 = std::array<std::uint8_t, 4>;

// Accepts only dotted IPv4 text; an IPv6 address or a host name gives nothing, and the caller
// leaves it out.
std::optional<Ipv4> ler_ipv4(const std::string& texto) {
    Ipv4 b{};
    if (::inet_pton(AF_INET, texto.c_str(), b.data()) != 1) return std::nullopt;
    return b;
}

std::string txt(const ServicoResolvido& s, const char* chave) {
    // A missing key is handled as empty text, so callers need no case for it.
    auto it = s.txt.find(chave);
    return integracoes::limpar_texto(it == s.txt.end() ? std::string_view{} : std::string_view(it->second), 60);
}

}  // namespace

std::vector<LojaEncontrada> lojas_encontradas(const std::vector<ServicoResolvido>& resolvidos) {
    // The pointer refers to an element of the caller's vector, which outlives this map.
    struct Achado {
        const ServicoResolvido* ultimo;
        std::vector<Ipv4> enderecos;
    };
    std::map<std::string, Achado> por_nome;
    for (const auto& s : resolvidos) {
        std::vector<Ipv4> enderecos;
        for (const auto& e : s.enderecos)
            if (auto ip = ler_ipv4(e)) enderecos.push_back(*ip);
        // A resolution without IPv4 is skipped whole, so its port and texts do not replace those
        // of an earlier usable one.
        if (enderecos.empty()) continue;
        // The responder reports one address per resolution, so a server on two
        // networks arrives twice: its addresses are gathered.
        auto [it, novo] = por_nome.try_emplace(s.nome_completo, Achado{&s, {}});
        it->second.ultimo = &s;
        it->second.enderecos.insert(it->second.enderecos.end(), enderecos.begin(), enderecos.end());
    }
    std::vector<LojaEncontrada> lojas;
    for (const auto& [nome, achado] : por_nome) {
        const auto& s = *achado.ultimo;
        const auto ip = std::ranges::min(achado.enderecos);
        LojaEncontrada l;
        l.loja = txt(s, "loja");
        l.computador = txt(s, "pc");
        l.endereco = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
                     std::to_string(ip[3]) + ":" + std::to_string(s.porta);
        l.versao = ler_versao(txt(s, "v")).value_or(0);
        lojas.push_back(std::move(l));
    }
    return lojas;
}

std::expected<std::vector<LojaEncontrada>, rede::ErroRede> procurar_servidores(Navegador& navegador) {
    auto resolvidos = navegador.navegar(TIPO_SERVICO, DURACAO_PROCURA);
    if (!resolvidos) return std::unexpected(resolvidos.error());
    return lojas_encontradas(*resolvidos);
}

}  // namespace balcora::app
