// The fiscal screen and its saves (issuer with the CSC and the NFC-e switch,
// tax profiles, products' fiscal data), the stored XML of a document, and the
// store's PIX key with the till's PIX charge.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/fiscal/nfce_venda.hpp"
#include "app/fiscal/registros_fiscais.hpp"
#include "cofre/cofre.hpp"
#include "dados/fiscal/fiscal.hpp"
#include "dominio/fiscal/cadastro.hpp"
#include "dominio/texto.hpp"

#include <fmt/format.h>

namespace balcora::app {

namespace {

namespace r = dominio::registro;

// One profile of the screen. A stored text that cannot be read does not hide the others: its
// `perfil` is null and `erro` names it, so that it can be saved again.
struct PerfilListado {
    std::int64_t id = 0;
    std::optional<dominio::PerfilTributario> perfil{};
    std::int64_t produtos = 0;
    std::optional<std::string> erro{};
};
auto descrever(r::De<PerfilListado>) {
    return r::livre("PerfilListado", r::campo("id", &PerfilListado::id), r::campo("perfil", &PerfilListado::perfil),
                    r::campo("produtos", &PerfilListado::produtos), r::campo("erro", &PerfilListado::erro));
}

// The defaults describe a store without a fiscal row: no issuer, no CSC, NFC-e off. The lists, the
// pending count, the series and the PIX data are read whether that row exists or not.
struct DadosTelaFiscal {
    std::optional<dominio::Emitente> emitente{};
    bool csc_cadastrado = false;
    bool csc_nao_abre = false;  // stored, but sealed by another computer's vault
    bool nfce_ativa = false;
    std::vector<PerfilListado> perfis{};
    std::vector<dados::ProdutoFiscal> produtos{};
    std::int64_t pendencias = 0;
    std::vector<dados::DocumentoListado> documentos{};
    std::int64_t serie_deste_caixa = 0;
    std::string computador{};
    std::optional<dominio::DadosPix> pix{};
};
auto descrever(r::De<DadosTelaFiscal>) {
    return r::livre("DadosTelaFiscal", r::campo("emitente", &DadosTelaFiscal::emitente),
                    r::campo("csc_cadastrado", &DadosTelaFiscal::csc_cadastrado),
                    r::campo("csc_nao_abre", &DadosTelaFiscal::csc_nao_abre),
                    r::campo("nfce_ativa", &DadosTelaFiscal::nfce_ativa), r::campo("perfis", &DadosTelaFiscal::perfis),
                    r::campo("produtos", &DadosTelaFiscal::produtos),
                    r::campo("pendencias", &DadosTelaFiscal::pendencias),
                    r::campo("documentos", &DadosTelaFiscal::documentos),
                    r::campo("serie_deste_caixa", &DadosTelaFiscal::serie_deste_caixa),
                    r::campo("computador", &DadosTelaFiscal::computador), r::campo("pix", &DadosTelaFiscal::pix));
}

struct CobrancaPix {
    std::string copia_e_cola{};
    std::string nome{};
    std::string chave{};
};
auto descrever(r::De<CobrancaPix>) {
    return r::livre("CobrancaPix", r::campo("copia_e_cola", &CobrancaPix::copia_e_cola),
                    r::campo("nome", &CobrancaPix::nome), r::campo("chave", &CobrancaPix::chave));
}

// Reads the whole screen over one connection. Each TRY ends the answer at its first failure, so
// tela is returned complete or not at all; an unreadable profile is the exception, turned into an
// entry of its list.
Retorno<DadosTelaFiscal> fiscal_tela(const Chamada& ch) {
    return dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) -> Retorno<DadosTelaFiscal> {
        DadosTelaFiscal tela;
        tela.computador = ch.estado.computador;
        auto config = TRY(dados::ler_config_fiscal(c));
        for (auto& gravado : TRY(dados::listar_perfis_tributarios(c))) {
            PerfilListado p{.id = gravado.id, .produtos = gravado.produtos};
            if (auto perfil = ler_perfil_tributario(gravado.dados)) {
                p.perfil = std::move(*perfil);
            } else {
                p.erro = fmt::format("Perfil \"{}\" ilegível. Salve de novo.", gravado.nome);
            }
            tela.perfis.push_back(std::move(p));
        }
        if (config) {
            tela.emitente = TRY(ler_emitente(config->emitente));
            tela.csc_cadastrado = config->csc_protegido.has_value();
            // The && guards the dereference: the sealed bytes are touched only when csc_cadastrado
            // is true. The opened CSC is dropped at once and just the success is kept, so the
            // secret does not reach the screen.
            tela.csc_nao_abre = tela.csc_cadastrado && !abrir_csc(*cofre::cofre_do_sistema(), *config->csc_protegido);
            tela.nfce_ativa = config->nfce_ativa;
        }
        tela.produtos = TRY(dados::listar_produtos_fiscais(c, false));
        tela.pendencias = TRY(dados::contar_pendencias_fiscais(c));
        tela.documentos = TRY(dados::listar_documentos_fiscais(c, 50));
        // The call preparar_nfce also ends with. Opening this screen therefore reserves a series
        // for this computer, even before its first NFC-e.
        tela.serie_deste_caixa = TRY(dados::reservar_serie_nfce(c, ch.estado.computador));
        tela.pix = TRY(dados::ler_config_pix(c));
        return tela;
    });
}

// Works in three steps: validates the issuer and seals a typed CSC, then checks what a switched-on
// NFC-e needs, then writes and audits. A refusal before the write leaves the stored configuration
// as it was. The NFC-e checks run on each save that has nfce_ativa true, also when the switch was
// already on.
Retorno<void> fiscal_salvar_emitente(const Chamada& ch, const dominio::Emitente& emitente,
                                     const std::optional<std::string>& csc, const bool& nfce_ativa) {
    if (auto ok = dominio::validar_emitente(emitente); !ok) return std::unexpected(Falha(ok.error()));
    auto novo_csc = TRY(dominio::conferir_csc(csc));
    std::optional<dados::Bytes> selado;
    // The last argument chooses the direction: true seals here, false opens in abrir_csc. When no
    // CSC was typed, selado stays empty and the checks below turn to the stored one.
    if (novo_csc) {
        selado = cofre::cofre_do_sistema()->proteger_no_cofre(
            std::span(reinterpret_cast<const std::uint8_t*>(novo_csc->data()), novo_csc->size()), true);
        // Going on with an empty selado would pass for a CSC that was not typed, and the new one
        // would be lost without a word.
        if (!selado) return std::unexpected(Falha(std::string(cofre::mensagem(cofre::ErroCofre::Guardar))));
    }
    if (nfce_ativa) {
        const bool homologacao = emitente.ambiente == dominio::Ambiente::homologacao;
        if (auto urls = dominio::urls_nfce_da_uf(emitente.endereco.uf, homologacao); !urls) {
            return std::unexpected(Falha(urls.error()));
        }
        if (!selado) {
            auto config = TRY(dados::com_conexao(ch.pool(), dados::ler_config_fiscal));
            if (!config || !config->csc_protegido) {
                return std::unexpected(Falha("Para ligar a NFC-e, informe o CSC fornecido pela SEFAZ."));
            }
            // A CSC that does not open here would refuse every sale.
            if (!abrir_csc(*cofre::cofre_do_sistema(), *config->csc_protegido)) {
                return std::unexpected(
                    Falha("Para ligar a NFC-e, digite de novo o CSC: o guardado não abre neste computador."));
            }
        }
        // With 3 products pending the save is refused and the sentence says 3. Sales check again
        // through conferir_item_fiscal, since a product can change after the switch goes on.
        const auto pendentes = TRY(dados::com_conexao(ch.pool(), dados::contar_pendencias_fiscais));
        if (pendentes > 0) {
            return std::unexpected(Falha(fmt::format(
                "Para ligar a NFC-e, corrija antes {} produto(s) sem NCM ou sem perfil de tributação.", pendentes)));
        }
    }
    // Rendered before the write, so an issuer that cannot be turned into JSON stops here with
    // nothing stored.
    const auto texto = TRY(escrever_emitente(emitente));
    return gravar_e_auditar(
        ch,
        [&] {
            return dados::com_conexao(ch.pool(), dados::gravar_config_fiscal, std::string_view(texto), selado,
                                      nfce_ativa, std::string_view(ch.ator().login));
        },
        [&] {
            // The CSC itself stays out of the audit record; csc_alterado tells only whether this
            // save carried a new one.
            return Auditoria{"configurar_fiscal",
                             {{"ambiente", dominio::nome_ambiente(emitente.ambiente)},
                              {"cnpj", emitente.cnpj},
                              {"crt", dominio::nome_crt(emitente.crt)},
                              {"csc_alterado", selado.has_value()},
                              {"nfce_ativa", nfce_ativa}}};
        });
}

// A profile is judged against the issuer, whose tax regime (crt) and state both enter the
// validation. That is why the issuer's data must be stored before the first profile.
Retorno<std::int64_t> fiscal_salvar_perfil(const Chamada& ch, const std::optional<std::int64_t>& id,
                                           const dominio::PerfilTributario& perfil) {
    auto config = TRY(dados::com_conexao(ch.pool(), dados::ler_config_fiscal));
    if (!config) return std::unexpected(Falha("Preencha antes os dados fiscais da loja."));
    const auto emitente = TRY(ler_emitente(config->emitente));
    if (auto ok = dominio::validar_perfil_tributario(perfil, emitente.crt); !ok) return std::unexpected(Falha(ok.error()));
    if (auto ok = dominio::conferir_c_benef(perfil, emitente.endereco.uf); !ok) return std::unexpected(Falha(ok.error()));
    const auto texto = TRY(escrever_perfil_tributario(perfil));
    // The name is stored beside the JSON text as well, which lets fiscal_tela name a profile whose
    // text no longer reads.
    const std::string nome(dominio::aparar(perfil.nome));
    return gravar_e_auditar(
        ch,
        [&] {
            return dados::com_conexao(ch.pool(), dados::gravar_perfil_tributario, id, std::string_view(nome),
                                      std::string_view(texto));
        },
        [&](std::int64_t gravado) {
            // gravado is the id returned by the write. The parameter id cannot serve here, as it
            // may be empty.
            return Auditoria{"perfil_tributario", {{"id", gravado}, {"perfil", r::detalhe_auditoria(perfil)}}};
        });
}

// NCM, CEST and origin are stored as normalised; the profile id goes through as received. Inside,
// dados:: still means the namespace although a parameter has that name, because a name before ::
// is looked up among namespaces and types, not variables.
Retorno<void> fiscal_salvar_produto(const Chamada& ch, const std::int64_t& id, const dominio::FiscalDoProduto& dados) {
    const auto fiscal =
        TRY(dominio::normalizar_fiscal_do_produto(dados));
    return gravar_e_auditar(
        ch,
        [&] {
            return dados::com_conexao(ch.pool(), dados::gravar_fiscal_do_produto, id, fiscal.ncm, fiscal.cest,
                                      std::int64_t{fiscal.origem}, dados.perfil_id);
        },
        [&] {
            // A missing CEST or NCM is audited as an empty text, a missing profile as null. Both
            // branches are spelled nlohmann::json because the conditional operator needs one
            // common type.
            return Auditoria{"fiscal_produto",
                             {{"cest", fiscal.cest.value_or("")},
                              {"ncm", fiscal.ncm.value_or("")},
                              {"origem", fiscal.origem},
                              {"perfil", dados.perfil_id ? nlohmann::json(*dados.perfil_id) : nlohmann::json(nullptr)},
                              {"produto", id}}};
        });
}

Retorno<std::int64_t> fiscal_perfil_categoria(const Chamada& ch, const std::int64_t& perfil,
                                              const std::int64_t& categoria) {
    return gravar_e_auditar(
        ch, [&] { return dados::com_conexao(ch.pool(), dados::atribuir_perfil_a_categoria, perfil, categoria); },
        [&](std::int64_t alterados) {
            return Auditoria{"atribuir_perfil", {{"alterados", alterados}, {"categoria", categoria}, {"perfil", perfil}}};
        });
}

// A read error leaves through TRY, while a read that finds nothing gives an empty optional and the
// not-found sentence.
Retorno<std::string> fiscal_documento_xml(const Chamada& ch, const std::int64_t& id) {
    auto xml = TRY(dados::com_conexao(ch.pool(), dados::ler_xml_do_documento, id));
    if (!xml) return std::unexpected(Falha("Documento não encontrado."));
    return std::move(*xml);
}

// The normalised data in kept is what gets stored, audited and returned, so the screen shows the
// stored form and not the typed one.
Retorno<dominio::DadosPix> pix_salvar(const Chamada& ch, const dominio::DadosPix& dados) {
    auto kept = dominio::normalizar_dados_pix(dados);
    if (!kept) return std::unexpected(Falha(dominio::mensagem(kept.error())));
    TRY(gravar_e_auditar(
        ch,
        [&] { return dados::com_conexao(ch.pool(), dados::gravar_config_pix, *kept, std::string_view(ch.ator().login)); },
        [&] {
            return Auditoria{"pix_configurado", {{"chave", kept->chave}, {"nome", kept->nome}, {"cidade", kept->cidade}}};
        }));
    // Moved last: both lambdas above read kept by reference, so moving it earlier would hand them
    // emptied texts.
    return std::move(*kept);
}

// Checks the amount first, so an invalid one is refused without opening a connection; 1 and
// 10,000,000 are both accepted, 0 and 10,000,001 refused. Nothing is written here: each charge is
// built anew from the stored PIX data.
Retorno<CobrancaPix> caixa_pix(const Chamada& ch, const std::int64_t& valor) {
    if (valor < 1 || valor > 10'000'000) return std::unexpected(Falha("Valor do PIX inválido."));
    auto pix = TRY(dados::com_conexao(ch.pool(), dados::ler_config_pix));
    if (!pix) return std::unexpected(Falha("A chave PIX da loja não está cadastrada (Fiscal e PIX)."));
    // payload_pix takes the key as validar_chave_pix returns it, so the stored text goes through
    // validation again here. The answer below shows the stored text.
    auto chave = dominio::validar_chave_pix(pix->chave);
    if (!chave) return std::unexpected(Falha(dominio::mensagem(chave.error())));
    auto payload = dominio::payload_pix(*chave, pix->nome, pix->cidade, valor);
    if (!payload) return std::unexpected(Falha(dominio::mensagem(payload.error())));
    return CobrancaPix{std::move(*payload), pix->nome, pix->chave};
}

}  // namespace

// The quoted names are the ones commands are registered under; renaming a function here is free,
// renaming its text changes the command.
void registrar_comandos_fiscal(Comandos& c) {
    c.implementar("fiscal_tela", fiscal_tela);
    c.implementar("fiscal_salvar_emitente", fiscal_salvar_emitente);
    c.implementar("fiscal_salvar_perfil", fiscal_salvar_perfil);
    c.implementar("fiscal_salvar_produto", fiscal_salvar_produto);
    c.implementar("fiscal_perfil_categoria", fiscal_perfil_categoria);
    c.implementar("fiscal_documento_xml", fiscal_documento_xml);
    c.implementar("pix_salvar", pix_salvar);
    c.implementar("caixa_pix", caixa_pix);
}

}  // namespace balcora::app
