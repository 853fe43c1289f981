/*
 * Asks the update endpoint for a release newer than the running program, keeps the outcome in the
 * shared updater state, and downloads and hands over a release on request. A check goes from
 * montar_atualizador, which builds the request and reads the answer, to procurar_atualizacao,
 * which reduces it to what the interface shows and stores it; situacao_atualizacao only reads that
 * state. Installing takes the full Lancamento, because the address and signature are not kept in
 * the state. The periodic task runs the same check as the command.
 */
#include "app/atualizacao/atualizacao.hpp"

#include "app/backup/backup_app.hpp"
#include "app/nuvem/estado_conta.hpp"
#include "app/runtime.hpp"
#include "dominio/texto.hpp"
#include "nuvem/assinatura.hpp"
#include "nuvem/confirmacao.hpp"
#include "nuvem/enderecos.hpp"
#include "nuvem/versao.hpp"
#include "plataforma/atualizacao/instalador.hpp"

namespace balcora::app {

using nlohmann::json;

namespace {

// 512 MiB, that is 536,870,912 bytes. It is the response limit of the package download, whose body
// is held whole in memory until the installer has it.
constexpr std::size_t PACOTE_MAXIMO = 512u * 1024 * 1024;

std::shared_ptr<nuvem::ClienteHttp> cliente(const AjustesNuvem& a) {
    return nuvem::criar_cliente_http({.conexao = std::chrono::seconds(8),
                                      .total = std::chrono::seconds(30),
                                      .agente = "Balcora/" + std::string(VERSAO_PROGRAMA),
                                      .autoridade = a.autoridade});
}

// A missing field and one that is not a string both give none, so callers treat them alike and
// get<std::string> cannot throw on a wrong type.
std::optional<std::string> texto(const json& o, const char* nome) {
    auto it = o.find(nome);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// None means there is nothing to offer: demonstration mode, no base address configured, a 204
// answer, or a version that is not newer. An error means the check itself failed, with a sentence
// fit for the user.
std::expected<std::optional<Lancamento>, std::string> montar_atualizador(Estado& estado) {
    if (estado.demonstracao) return std::nullopt;
    const auto& ajustes = estado.estado_conta->ajustes;
    // The path added below starts with a slash, so trailing ones are dropped first to avoid a
    // double slash.
    const auto base = nuvem::sem_barras_finais(ajustes.base);
    if (base.empty()) return std::nullopt;
    const auto endereco = base + "/functions/v1/atualizacoes?produto=org.pellmar.balcora&alvo=" +
                          std::string(ALVO_ATUALIZACAO) + "&versao=" + std::string(VERSAO_PROGRAMA);
    auto analisado = nuvem::analisar_endereco(endereco);
    if (!analisado || !analisado->host) return std::unexpected(std::string("Endereço de atualização inválido."));
    if (analisado->esquema != "https")
        return std::unexpected(std::string("O endereço de atualização precisa usar HTTPS."));
    auto http = cliente(ajustes);
    const std::string falha = "Não foi possível consultar atualizações agora.";
    if (!http) return std::unexpected(falha);
    nuvem::PedidoHttp p;
    p.url = endereco;
    p.cabecalhos = {{"accept", "application/json"}};
    p.so_https = true;
    p.limite = 1'048'576;
    auto r = http->enviar(p);
    if (!r) return std::unexpected(falha);
    if (r->status == 204) return std::nullopt;
    if (r->status < 200 || r->status > 299) return std::unexpected(falha);
    // With exceptions turned off, malformed JSON comes back as a discarded value. Arrays and bare
    // values are refused as well, since the fields are looked up by name.
    auto v = json::parse(r->corpo, nullptr, false);
    if (v.is_discarded() || !v.is_object()) return std::unexpected(falha);
    Lancamento l;
    auto versao = texto(v, "version");
    if (!versao) return std::unexpected(falha);
    l.versao = *versao;
    if (auto it = v.find("notes"); it != v.end() && it->is_string()) l.notas = it->get<std::string>();
    const json* fonte = &v;
    // With a "platforms" object, the address and signature come from this target's entry, and a
    // missing entry is a failure. Without one, they come from the top level. Version and notes are
    // top level in both forms.
    if (auto pl = v.find("platforms"); pl != v.end()) {
        if (!pl->is_object()) return std::unexpected(falha);
        auto alvo = pl->find(std::string(ALVO_ATUALIZACAO));
        if (alvo == pl->end() || !alvo->is_object()) return std::unexpected(falha);
        fonte = &*alvo;
    }
    auto url = texto(*fonte, "url");
    auto assinatura = texto(*fonte, "signature");
    if (!url || !assinatura) return std::unexpected(falha);
    l.url = *url;
    l.assinatura = *assinatura;
    // This must come after url and signature are copied out, because fonte points into v. The
    // whole answer is kept so that procurar_atualizacao can look for versaoMinima.
    l.resposta = std::move(v);
    auto ordem = nuvem::comparar_versoes(l.versao, VERSAO_PROGRAMA);
    if (!ordem) return std::unexpected(falha);
    // Zero is the same version and a negative result an older one, so a server that offers a past
    // release never causes a downgrade.
    if (*ordem <= 0) return std::nullopt;
    return l;
}

// A failed check returns before the state is touched, so the release found earlier stays on show.
// A successful check that finds nothing stores none and clears it.
std::expected<std::optional<AtualizacaoDisponivel>, std::string> procurar_atualizacao(Estado& estado) {
    auto l = montar_atualizador(estado);
    if (!l) return std::unexpected(l.error());
    std::optional<AtualizacaoDisponivel> nova;
    if (*l) {
        AtualizacaoDisponivel d{(*l)->versao, dominio::primeiros_caracteres((*l)->notas, 2000), false};
        auto minima = (*l)->resposta.find("versaoMinima");
        // A missing, non-string or empty minimum leaves the update optional.
        if (minima != (*l)->resposta.end() && minima->is_string() && !minima->get<std::string>().empty())
            d.obrigatoria = nuvem::abaixo_da_minima(VERSAO_PROGRAMA, minima->get<std::string>());
        nova = std::move(d);
    }
    (void)estado.estado_atualizacao->com([&](EstadoAtualizacao& e) { e.disponivel = nova; });
    return nova;
}

Json situacao_atualizacao(Estado& estado) {
    // If the state cannot be read, the interface gets the defaults: no release and no installation
    // running.
    auto copia = estado.estado_atualizacao->ler().value_or(EstadoAtualizacao{});
    Json disponivel = nullptr;
    if (copia.disponivel)
        disponivel = Json{{"versao", copia.disponivel->versao},
                          {"notas", copia.disponivel->notas},
                          {"obrigatoria", copia.disponivel->obrigatoria}};
    return Json{{"versaoAtual", std::string(VERSAO_PROGRAMA)}, {"disponivel", disponivel}, {"instalando", copia.instalando}};
}

// The key and the package address are checked before the download, so a bad setting costs no
// transfer. Each error is a short reason, which the install command writes to the audit.
std::expected<void, std::string> instalar_lancamento(Estado& estado, const Lancamento& l) {
    const auto& ajustes = estado.estado_conta->ajustes;
    auto chave = nuvem::ler_chave_publica(ajustes.chave_atualizacao);
    if (!chave) return std::unexpected(std::string("chave de atualização ausente ou inválida"));
    // The package address comes from the server's answer, not from the settings, so its scheme is
    // checked separately from the endpoint's.
    auto analisado = nuvem::analisar_endereco(l.url);
    if (!analisado || analisado->esquema != "https") return std::unexpected(std::string("endereço do pacote inválido"));
    auto http = cliente(ajustes);
    if (!http) return std::unexpected(std::string("cliente HTTP indisponível"));
    nuvem::PedidoHttp p;
    p.url = l.url;
    p.cabecalhos = {{"accept", "application/octet-stream"}};
    p.so_https = true;
    p.limite = PACOTE_MAXIMO;
    auto r = http->enviar(p);
    if (!r) return std::unexpected(std::string(r.error() == nuvem::FalhaHttp::Excedeu ? "pacote grande demais"
                                                                                        : "download interrompido"));
    if (r->status < 200 || r->status > 299) return std::unexpected("download recusado (HTTP " + std::to_string(r->status) + ")");
    // A view over the response body, not a copy: r has to live until the installer returns. The
    // bytes whose signature is checked are the same ones handed over.
    const std::span<const std::uint8_t> pacote(reinterpret_cast<const std::uint8_t*>(r->corpo.data()), r->corpo.size());
    // Nothing downloaded runs unless its signature holds.
    if (!nuvem::assinatura_confere(pacote, l.assinatura, *chave))
        return std::unexpected(std::string("assinatura do pacote não confere"));
    return plataforma::instalador_do_programa()->instalar(pacote, l.versao);
}

void iniciar_tarefa_atualizacoes(std::shared_ptr<Estado> estado, Runtime& runtime) {
    // The task holds its own shared pointer, so the state outlives every run. A failed check still
    // returns true; its error is dropped here.
    runtime.repetir(std::chrono::seconds(60), std::chrono::seconds(3600), [estado] {
        (void)procurar_atualizacao(*estado);
        return true;
    });
}

}  // namespace balcora::app
