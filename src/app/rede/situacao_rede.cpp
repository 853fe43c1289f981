/*
 * Assembles the network picture from the stored configuration, the in-memory contact with the
 * server and, when this computer is the server, its pairing code. The configuration is read first
 * because its role decides which other parts are filled; parts that do not apply stay null or an
 * empty list, so the answer has the same keys in each role. Each database read borrows a
 * connection of its own, so the parts may show slightly different moments, and a failed read ends
 * the whole answer.
 */
#include "app/rede/situacao_rede.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "app/estado.hpp"
#include "dados/acesso.hpp"
#include "dados/rede/rede.hpp"
#include "dados/rede/sinc.hpp"
#include "rede/identidade.hpp"

namespace balcora::app {

namespace asio = boost::asio;

namespace {

// Every value other than 1 and 2, not just 0, is reported as "sozinho".
const char* nome_papel(std::uint8_t p) {
    return p == 1 ? "servidor" : p == 2 ? "caixa" : "sozinho";
}

Json ou_nulo(const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); }

}  // namespace

std::optional<std::string> endereco_local(std::uint16_t porta) {
    // Connecting a datagram socket sends nothing: it only makes the system
    // pick the route, and so the local address.
    asio::io_context io;
    // Each step below runs only if the one before left ec clear, so one test at the end covers
    // opening, binding and connecting.
    asio::ip::udp::socket s(io);
    boost::system::error_code ec;
    s.open(asio::ip::udp::v4(), ec);
    if (!ec) s.bind({asio::ip::address_v4::any(), 0}, ec);
    // The target is a documentation address (TEST-NET-1) that belongs to no real host; it only has
    // to lie beyond the local network so that the default route is chosen.
    if (!ec) s.connect({asio::ip::make_address_v4("192.0.2.1"), 9}, ec);
    if (ec) return std::nullopt;
    auto local = s.local_endpoint(ec);
    if (ec || !local.address().is_v4()) return std::nullopt;
    auto v4 = local.address().to_v4();
    if (v4.is_unspecified() || v4.to_bytes()[0] == 127) return std::nullopt;
    return v4.to_string() + ":" + std::to_string(porta);
}

Retorno<Json> situacao_rede(Estado& estado) {
    auto& pool = *estado.banco.pool;
    auto config = TRY(dados::com_conexao(pool, [](const dados::Conexao& c) { return dados::ler_rede_config(c); }));
    // Only the certificate's fingerprint is kept from the stored identity.
    auto minha = TRY(dados::com_conexao(pool, [](const dados::Conexao& c) -> dados::Resultado<Json> {
        // Having no stored identity yet is not an error: the fingerprint is then null.
        auto id = TRY(dados::ler_identidade_rede(c));
        if (!id) return Json(nullptr);
        return Json(rede::impressao_curta(rede::impressao(id->cert_der)));
    }));
    auto contato = ler_contato_servidor(*estado.estado_rede);

    Json servidor = nullptr;
    // A station without a server address keeps the whole section null, and the reads below are
    // skipped.
    if (config.papel == 2 && config.servidor_endereco) {
        auto pendentes =
            TRY(dados::com_conexao(pool, [](const dados::Conexao& c) { return dados::contar_pendentes(c); }));
        auto ultima = TRY(dados::com_conexao(pool, [](const dados::Conexao& c) { return dados::ler_ultima_sinc(c); }));
        // Null means no contact is known, which differs from 0, a contact less than a second ago.
        // The clock is monotonic, so changing the computer's date does not distort the figure.
        Json desde = nullptr;
        if (contato.contato)
            desde = std::chrono::duration_cast<std::chrono::seconds>(estado.relogio->monotonico() - *contato.contato)
                        .count();
        servidor = Json{{"endereco", *config.servidor_endereco},
                        {"nome", config.servidor_nome.value_or("")},
                        {"impressao", rede::impressao_curta(config.servidor_impressao.value_or(""))},
                        {"conectado", contato.conectado},
                        {"segundosDesdeContato", desde},
                        {"aviso", ou_nulo(contato.aviso)},
                        {"pendentes", pendentes},
                        {"ultimaSinc", ou_nulo(ultima)}};
    }

    Json estacoes = Json::array();
    if (config.papel == 1) {
        auto lista = TRY(dados::com_conexao(pool, [](const dados::Conexao& c) { return dados::listar_estacoes(c); }));
        for (const auto& e : lista)
            estacoes.push_back(Json{{"id", e.id},
                                    {"nome", e.nome},
                                    {"impressao", rede::impressao_curta(e.impressao)},
                                    {"pareadaEm", e.pareada_em},
                                    {"ultimoIp", ou_nulo(e.ultimo_ip)},
                                    {"ultimoContato", ou_nulo(e.ultimo_contato)},
                                    {"removidaEm", ou_nulo(e.removida_em)}});
    }

    // An expired or spent code is only hidden here, not cleared.
    Json codigo = nullptr;
    // No server state means no code to show. The lookup does not depend on the configured role.
    if (auto s = estado_do_servidor(*estado.estado_rede)) {
        // One reading of the clock serves both the usability test and the remaining time, so a
        // code accepted here cannot show a time taken at a later instant. Fractions are cut: 59.9
        // seconds left shows as 59.
        const auto agora = s->agora();
        auto c = s->codigo.com([&](std::optional<CodigoPareamento>& cel) -> Json {
            if (!cel || !cel->usavel(agora)) return nullptr;
            return Json{{"codigo", cel->codigo},
                        {"segundos", std::chrono::duration_cast<std::chrono::seconds>(cel->expira - agora).count()},
                        {"tentativas", cel->tentativas}};
        });
        // An empty result means the cell could not be read; the code then stays null and the rest
        // of the picture is still answered.
        if (c) codigo = std::move(*c);
    }

    Json local = nullptr;
    if (config.papel == 1)
        if (auto e = endereco_local(config.porta)) local = *e;

    return Json{{"papel", nome_papel(config.papel)},
                {"porta", config.porta},
                {"computador", estado.computador},
                {"minhaImpressao", minha},
                {"enderecoLocal", local},
                {"servidor", servidor},
                {"estacoes", estacoes},
                {"codigo", codigo}};
}

}  // namespace balcora::app
