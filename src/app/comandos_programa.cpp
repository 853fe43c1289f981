// The program's own information and the opening of external links.
#include <fmt/format.h>

#include "app/comandos.hpp"
#include "app/contexto.hpp"
#include "dominio/texto.hpp"
#include "plataforma/abrir_externo.hpp"
#include "plataforma/ambiente.hpp"

namespace balcora::app {

namespace {

// Works as an allow list: text that matches none of the forms built below is refused, so a new
// kind of link needs its own form here. The match is case-sensitive.
bool endereco_permitido(std::string_view url) {
    // The limit counts bytes, not characters: 2048 pass, 2049 are refused.
    if (url.empty() || url.size() > 2048) return false;
    if (!plataforma::utf8_valido(url)) return false;
    for (char32_t c : dominio::caracteres(url))
        if (c < 33 || dominio::eh_controle(c) || dominio::eh_espaco(c)) return false;
    // The slash after the host is part of the prefix; without it, a longer host name that merely
    // begins with the same letters would pass.
    const std::string curto = fmt::format("https://{}/", contexto::HOST_CHAT_CURTO);
    const std::string envio = fmt::format("https://{}/send?", contexto::HOST_CHAT_API);
    const std::string email = fmt::format("mailto:{}", contexto::EMAIL_CONTATO);
    // The contact address must stand alone or be followed by a query, so extra letters after it
    // are refused.
    return url.starts_with(curto) || url.starts_with(envio) || url == email || url.starts_with(email + "?");
}

Retorno<> info_app(const Chamada& ch) {
    return Json{{"versao", contexto::VERSAO}, {"demonstracao", ch.estado.demonstracao}};
}

Retorno<void> abrir_externo(const Chamada& ch, const std::string& url) {
    if (!endereco_permitido(url)) return std::unexpected(Falha("Este endereço não pode ser aberto pelo programa."));
    if (!ch.origem->app.abridor.abrir(url))
        return std::unexpected(
            Falha(fmt::format("Não foi possível abrir o navegador. Fale com a PM: {}.", contexto::TELEFONE_SUPORTE)));
    return {};
}

}  // namespace

void registrar_comandos_programa(Comandos& c) {
    c.implementar("info_app", info_app);
    c.implementar("abrir_externo", abrir_externo);
}

}  // namespace balcora::app
