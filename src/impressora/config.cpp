#include "impressora/config.hpp"

#include <arpa/inet.h>

#include <fmt/format.h>

#include "dominio/texto.hpp"

namespace balcora::impressora {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view CHAVES_CONFIG[] = {"conexao",  "colunas", "pagina",        "guilhotina",
                                              "gaveta",   "qr_nativo", "imprimir_cupom"};

std::string lista(std::span<const std::string_view> nomes) {
    std::string t;
    for (auto n : nomes) t += (t.empty() ? "`" : ", `") + std::string(n) + "`";
    return t;
}

std::expected<void, std::string> so_chaves(const Json& v, std::span<const std::string_view> aceitas) {
    for (const auto& [chave, _] : v.items()) {
        if (std::find(aceitas.begin(), aceitas.end(), chave) == aceitas.end())
            return std::unexpected(fmt::format("unknown field `{}`, expected one of {}", chave, lista(aceitas)));
    }
    return {};
}

std::expected<const Json*, std::string> campo(const Json& v, std::string_view chave) {
    auto it = v.find(chave);
    if (it == v.end()) return std::unexpected(fmt::format("missing field `{}`", chave));
    return &*it;
}

std::expected<bool, std::string> booleano(const Json& v, std::string_view chave) {
    if (!v.is_boolean()) return std::unexpected(fmt::format("invalid type for `{}`, expected a boolean", chave));
    return v.get<bool>();
}

std::expected<std::uint64_t, std::string> inteiro(const Json& v, std::string_view chave, std::uint64_t maximo) {
    bool ok = v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
    if (!ok || v.get<std::uint64_t>() > maximo)
        return std::unexpected(
            fmt::format("invalid value for `{}`, expected an integer from 0 to {}", chave, maximo));
    return v.get<std::uint64_t>();
}

std::expected<std::string, std::string> texto(const Json& v, std::string_view chave) {
    if (!v.is_string()) return std::unexpected(fmt::format("invalid type for `{}`, expected a string", chave));
    return v.get<std::string>();
}

std::expected<ConexaoImpressora, std::string> ler_conexao(const Json& v) {
    if (!v.is_object()) return std::unexpected(std::string("invalid type for `conexao`, expected an object"));
    auto tipo_json = campo(v, "tipo");
    if (!tipo_json) return std::unexpected(tipo_json.error());
    auto tipo = texto(**tipo_json, "tipo");
    if (!tipo) return std::unexpected(tipo.error());
    // Every variant takes only its own fields, the data-less ones included.
    if (*tipo == "nenhuma" || *tipo == "simulada") {
        static constexpr std::string_view aceitas[] = {"tipo"};
        if (auto r = so_chaves(v, aceitas); !r) return std::unexpected(r.error());
        if (*tipo == "nenhuma") return ConexaoNenhuma{};
        return ConexaoSimulada{};
    }
    if (*tipo == "windows") {
        static constexpr std::string_view aceitas[] = {"tipo", "nome"};
        if (auto r = so_chaves(v, aceitas); !r) return std::unexpected(r.error());
        auto nome = campo(v, "nome");
        if (!nome) return std::unexpected(nome.error());
        auto n = texto(**nome, "nome");
        if (!n) return std::unexpected(n.error());
        return ConexaoWindows{*n};
    }
    if (*tipo == "rede") {
        static constexpr std::string_view aceitas[] = {"tipo", "ip", "porta"};
        if (auto r = so_chaves(v, aceitas); !r) return std::unexpected(r.error());
        auto ip = campo(v, "ip");
        if (!ip) return std::unexpected(ip.error());
        auto i = texto(**ip, "ip");
        if (!i) return std::unexpected(i.error());
        auto porta = campo(v, "porta");
        if (!porta) return std::unexpected(porta.error());
        auto p = inteiro(**porta, "porta", 65535);
        if (!p) return std::unexpected(p.error());
        return ConexaoRede{*i, static_cast<std::uint16_t>(*p)};
    }
    return std::unexpected(fmt::format(
        "unknown variant `{}`, expected one of `nenhuma`, `windows`, `rede`, `simulada`", *tipo));
}

Json json_conexao(const ConexaoImpressora& c) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ConexaoNenhuma>) return Json{{"tipo", "nenhuma"}};
            if constexpr (std::is_same_v<T, ConexaoWindows>) return Json{{"tipo", "windows"}, {"nome", v.nome}};
            if constexpr (std::is_same_v<T, ConexaoRede>)
                return Json{{"tipo", "rede"}, {"ip", v.ip}, {"porta", v.porta}};
            if constexpr (std::is_same_v<T, ConexaoSimulada>) return Json{{"tipo", "simulada"}};
        },
        c);
}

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

bool eh_endereco_ip(std::string_view ip) {
    std::string t(ip);
    unsigned char destino[16];
    return ::inet_pton(AF_INET, t.c_str(), destino) == 1 || ::inet_pton(AF_INET6, t.c_str(), destino) == 1;
}

std::expected<void, ErroConfigImpressora> validar_config_impressora(const ConfigImpressora& c, bool demonstracao) {
    if (c.colunas != 32 && c.colunas != 42 && c.colunas != 48)
        return std::unexpected(ErroConfigImpressora::invalida("largura da bobina deve ter 32, 42 ou 48 colunas."));
    if (const auto* w = std::get_if<ConexaoWindows>(&c.conexao)) {
        auto nome = dominio::aparar(w->nome);
        auto n = dominio::contar_caracteres(nome);
        if (n < 1 || n > 128 || dominio::tem_controle(nome))
            return std::unexpected(ErroConfigImpressora::invalida("escolha a impressora na lista do Windows."));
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

std::expected<PaginaDeCodigo, std::string> ler_pagina(const Json& v) {
    std::string nome;
    if (v.is_string()) {
        nome = v.get<std::string>();
    } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
        nome = v.begin().key();
    } else {
        return std::unexpected(std::string("invalid type for `pagina`, expected `cp860`, `cp850` or `sem_acento`"));
    }
    for (auto p : {PaginaDeCodigo::cp860, PaginaDeCodigo::cp850, PaginaDeCodigo::sem_acento})
        if (nome == nome_da_pagina(p)) return p;
    return std::unexpected(
        fmt::format("unknown variant `{}`, expected one of `cp860`, `cp850`, `sem_acento`", nome));
}

Json json_config_impressora(const ConfigImpressora& c) {
    return Json{{"conexao", json_conexao(c.conexao)},
                {"colunas", c.colunas},
                {"pagina", nome_da_pagina(c.pagina)},
                {"guilhotina", c.guilhotina},
                {"gaveta", c.gaveta},
                {"qr_nativo", c.qr_nativo},
                {"imprimir_cupom", c.imprimir_cupom}};
}

std::string escrever_config_impressora(const ConfigImpressora& c) { return json_config_impressora(c).dump(); }

std::expected<ConfigImpressora, std::string> ler_config_impressora_json(const Json& v) {
    if (!v.is_object()) return std::unexpected(std::string("invalid type, expected an object"));
    if (auto r = so_chaves(v, CHAVES_CONFIG); !r) return std::unexpected(r.error());
    ConfigImpressora c;
    auto conexao = campo(v, "conexao");
    if (!conexao) return std::unexpected(conexao.error());
    auto cx = ler_conexao(**conexao);
    if (!cx) return std::unexpected(cx.error());
    c.conexao = std::move(*cx);
    auto colunas = campo(v, "colunas");
    if (!colunas) return std::unexpected(colunas.error());
    auto n = inteiro(**colunas, "colunas", 255);
    if (!n) return std::unexpected(n.error());
    c.colunas = static_cast<std::uint8_t>(*n);
    auto pagina = campo(v, "pagina");
    if (!pagina) return std::unexpected(pagina.error());
    auto p = ler_pagina(**pagina);
    if (!p) return std::unexpected(p.error());
    c.pagina = *p;
    for (auto [chave, destino] : {std::pair{"guilhotina", &c.guilhotina}, std::pair{"gaveta", &c.gaveta},
                                  std::pair{"qr_nativo", &c.qr_nativo}, std::pair{"imprimir_cupom", &c.imprimir_cupom}}) {
        auto it = v.find(chave);
        if (it == v.end()) {
            if (std::string_view(chave) == "qr_nativo") continue;  // older settings lack it: native QR on
            return std::unexpected(fmt::format("missing field `{}`", chave));
        }
        auto b = booleano(*it, chave);
        if (!b) return std::unexpected(b.error());
        *destino = *b;
    }
    return c;
}

std::expected<ConfigImpressora, std::string> ler_config_impressora_texto(std::string_view texto) {
    auto v = Json::parse(texto, nullptr, false);
    if (v.is_discarded()) return std::unexpected(std::string("not JSON"));
    return ler_config_impressora_json(v);
}

std::string formatar_data(std::string_view t) {
    if (t.size() < 10) return std::string(t);
    for (std::size_t p : {0, 4, 5, 7, 8, 10})
        if (!eh_fronteira(t, p)) return std::string(t);
    return std::string(t.substr(8, 2)) + "/" + std::string(t.substr(5, 2)) + "/" + std::string(t.substr(0, 4));
}

}  // namespace balcora::impressora
