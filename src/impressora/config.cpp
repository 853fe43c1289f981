/*
 * Builds, checks, stores and words the printer configuration, and formats dates.
 * configuracao_padrao gives the starting value, validar_config_impressora judges one without
 * changing it, and the writing and reading pair turns it into JSON text and back. Reading does not
 * run the validation, so a caller that needs both must call both.
 */
#include "impressora/config.hpp"

#include <arpa/inet.h>

#include "dominio/registro.hpp"
#include "dominio/texto.hpp"

namespace balcora::impressora {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character, and the end
// of the text also counts as a boundary.
bool eh_fronteira(std::string_view t, std::size_t p) {
    return p >= t.size() || (static_cast<unsigned char>(t[p]) & 0xC0) != 0x80;
}

}  // namespace

ConfigImpressora configuracao_padrao(bool demonstracao) {
    ConfigImpressora c;
    if (demonstracao) c.conexao = ConexaoSimulada{};
    return c;
}

std::string mensagem(const ErroConfigImpressora& e) {
    switch (e.tipo) {
        case ErroConfigImpressora::Tipo::nao_configurada:
            return "Nenhuma impressora configurada neste computador. Configure em Impressora.";
        case ErroConfigImpressora::Tipo::falhou:
            return "Não foi possível imprimir: " + e.detalhe;
        case ErroConfigImpressora::Tipo::invalida:
            break;
    }
    return "Configuração da impressora inválida: " + e.detalhe;
}

// inet_pton accepts numeric addresses only, so a host name fails. It needs a terminated string,
// hence the copy, and 16 bytes hold the longer IPv6 result.
bool eh_endereco_ip(std::string_view ip) {
    std::string t(ip);
    unsigned char destino[16];
    return ::inet_pton(AF_INET, t.c_str(), destino) == 1 || ::inet_pton(AF_INET6, t.c_str(), destino) == 1;
}

std::expected<void, ErroConfigImpressora> validar_config_impressora(const ConfigImpressora& c, bool demonstracao) {
    if (c.colunas != 32 && c.colunas != 42 && c.colunas != 48)
        return std::unexpected(ErroConfigImpressora::invalida("largura da bobina deve ter 32, 42 ou 48 colunas."));
    if (const auto* w = std::get_if<ConexaoWindows>(&c.conexao)) {
        // The name is trimmed only for this check; c keeps it as given.
        auto nome = dominio::aparar(w->nome);
        auto n = dominio::contar_caracteres(nome);
        if (n < 1 || n > 128 || dominio::tem_controle(nome))
            return std::unexpected(ErroConfigImpressora::invalida("escolha a impressora na lista do computador."));
    } else if (const auto* r = std::get_if<ConexaoRede>(&c.conexao)) {
        if (!eh_endereco_ip(r->ip))
            return std::unexpected(ErroConfigImpressora::invalida("IP da impressora inválido (ex.: 192.168.0.50)."));
        if (r->porta == 0)
            return std::unexpected(ErroConfigImpressora::invalida("porta da impressora inválida (normalmente 9100)."));
    } else if (std::holds_alternative<ConexaoSimulada>(c.conexao) && !demonstracao) {
        return std::unexpected(
            ErroConfigImpressora::invalida("impressora simulada só existe no modo demonstração."));
    }
    return {};
}

std::string_view nome_da_pagina(PaginaDeCodigo p) {
    switch (p) {
        case PaginaDeCodigo::cp860: return "cp860";
        case PaginaDeCodigo::cp850: return "cp850";
        case PaginaDeCodigo::sem_acento: break;
    }
    return "sem_acento";
}

std::string escrever_config_impressora(const ConfigImpressora& c) { return registro::escrever(c).dump(); }

std::expected<ConfigImpressora, std::string> ler_config_impressora_texto(std::string_view texto) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which must be
    // tested before registro::ler uses it.
    auto v = registro::Json::parse(texto, nullptr, false);
    if (v.is_discarded()) return std::unexpected(std::string("not JSON"));
    return registro::ler<ConfigImpressora>(v);
}

// Rearranges by byte position, "2024-03-15 10:20" into "15/03/2024", dropping what follows the
// tenth byte. Text that is too short comes back unchanged.
std::string formatar_data(std::string_view t) {
    if (t.size() < 10) return std::string(t);
    // These are the edges of the three slices; a cut inside a multibyte character would produce
    // broken UTF-8.
    for (std::size_t p : {0, 4, 5, 7, 8, 10})
        if (!eh_fronteira(t, p)) return std::string(t);
    return std::string(t.substr(8, 2)) + "/" + std::string(t.substr(5, 2)) + "/" + std::string(t.substr(0, 4));
}

}  // namespace balcora::impressora
