/*
 * Takes a sale to its NFC-e in two phases. preparar_nfce gathers and checks issuer, CSC, buyer and
 * items into one EmissaoNfce; emitir_nfce later joins that record with the registered sale and has
 * the document numbered and stored. conferir_item_fiscal is the shared rule for one item, so
 * pendencia_fiscal_da_variacao can give the sale's own refusal earlier. Failures travel as ready
 * sentences, not as codes.
 */
#include "app/fiscal/nfce_venda.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "app/fiscal/registros_fiscais.hpp"
#include "dados/fiscal/fiscal.hpp"
#include "dominio/texto.hpp"
#include "dominio/fiscal/nfce.hpp"
#include "integracoes/nfce/documento_nfce.hpp"

namespace balcora::app {

namespace {

using Falha = std::unexpected<std::string>;

constexpr std::size_t maximo_csc_protegido = 2'097'152;

// A sum past the int64 range is pinned to the maximum. The sale's value feeds a limit check, and a
// wrapped, negative total would pass under the limit.
std::int64_t somar_saturado(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::int64_t>::max() : r;
}
std::int64_t multiplicar_saturado(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<std::int64_t>::max() : r;
}

// Decodes the bytes to characters and encodes them back; a text that does not come out byte for
// byte the same is taken as invalid.
bool utf8_valido(const std::vector<std::uint8_t>& bytes) {
    const std::string texto(bytes.begin(), bytes.end());
    return dominio::utf8(dominio::caracteres(texto)) == texto;
}

}  // namespace

// The false asks the vault to open. An empty, oversized or unopenable value gives the same
// sentence, which points to the field where the CSC is typed.
std::expected<std::string, std::string> abrir_csc(cofre::Cofre& cofre, const std::vector<std::uint8_t>& selado) {
    std::optional<cofre::Bytes> aberto;
    if (!selado.empty() && selado.size() <= maximo_csc_protegido) aberto = cofre.proteger_no_cofre(selado, false);
    if (!aberto) return Falha(cofre::nao_abre("o CSC da NFC-e", "Fiscal e PIX › Dados da loja (emitente), campo CSC"));
    if (!utf8_valido(*aberto)) return Falha("NFC-e: CSC ilegível.");
    std::string csc(aberto->begin(), aberto->end());
    // The copy in csc is already made, so the vault's buffer can be wiped. A plain memset on
    // memory about to be freed may be optimised away; sodium_memzero is not.
    sodium_memzero(aberto->data(), aberto->size());
    return csc;
}

// The first failure is the answer, and the checks that need no parsing come first. v.perfil holds
// JSON text, not a record. The NCM is checked here by its length of 8 alone.
std::expected<FiscalDoItem, std::string> conferir_item_fiscal(const dados::FiscalDaVariacao& v,
                                                             const dominio::Emitente& e) {
    if (!v.ncm || v.ncm->size() != 8) {
        return Falha(fmt::format("{}: sem NCM. Chame o gerente (Fiscal e PIX › Produtos).", v.descricao));
    }
    if (!v.perfil) return Falha(fmt::format("{}: sem perfil de tributação. Chame o gerente.", v.descricao));
    auto perfil = ler_perfil_tributario(*v.perfil);
    if (!perfil) return Falha(perfil.error());
    // fiscal_salvar_perfil makes the same check, but against the issuer stored at that moment. An
    // issuer saved since with another state can leave a profile whose benefit code no longer fits.
    if (auto ok = dominio::conferir_c_benef(*perfil, e.endereco.uf); !ok) {
        return Falha(fmt::format("{}: {} Chame o gerente.", v.descricao, ok.error()));
    }
    if (e.crt == dominio::Crt::normal && !perfil->ibs_cbs) {
        return Falha(fmt::format("{}: perfil \"{}\" sem IBS/CBS (obrigatório no regime normal). Chame o gerente.",
                                 v.descricao, perfil->nome));
    }
    return FiscalDoItem{
        .ncm = *v.ncm, .cest = v.cest, .origem = static_cast<std::uint8_t>(v.origem), .perfil = std::move(*perfil)};
}

// The outer error is a failed read; the inner text is the reason the variation cannot go on a
// note; an empty inner value means there is nothing to say. A variation that is not found is also
// silent here, while preparar_nfce refuses it.
std::expected<std::optional<std::string>, std::string> pendencia_fiscal_da_variacao(const dados::Conexao& c,
                                                                                      std::int64_t variacao_id) {
    auto config = dados::ler_config_fiscal(c);
    if (!config) return Falha(config.error().mensagem());
    if (!*config || !(*config)->nfce_ativa) return std::optional<std::string>{};
    // An issuer that cannot be read is the sale's own refusal, said when the sale is sent.
    auto emitente = ler_emitente((*config)->emitente);
    if (!emitente) return std::optional<std::string>{};
    auto lido = dados::ler_fiscal_da_variacao(c, variacao_id);
    if (!lido) return Falha(lido.error().mensagem());
    if (!*lido) return std::optional<std::string>{};
    auto fiscal = conferir_item_fiscal(**lido, *emitente);
    if (fiscal) return std::optional<std::string>{};
    return std::optional<std::string>(std::move(fiscal.error()));
}

// Makes its checks first and reserves the series last, so a sale stopped on the way reserves none.
// An empty result lets the sale go on without a note; an error stops it.
std::expected<std::optional<EmissaoNfce>, std::string> preparar_nfce(const dados::Conexao& c, cofre::Cofre& cofre,
                                                                     std::string_view computador,
                                                                     const dominio::PedidoVenda& pedido) {
    auto config = dados::ler_config_fiscal(c);
    if (!config) return Falha(config.error().mensagem());
    if (!*config || !(*config)->nfce_ativa) return std::optional<EmissaoNfce>{};
    const dados::ConfigFiscal& fiscal = **config;

    // The item loop below reads pedido.itens alone, so loose items would be left out of the fiscal
    // checks.
    if (!pedido.avulsos.empty()) {
        return Falha("Com a NFC-e ligada, a venda avulsa não sai: cadastre o produto para emitir a nota.");
    }
    EmissaoNfce emissao;
    auto emitente = ler_emitente(fiscal.emitente);
    if (!emitente) return Falha(emitente.error());
    emissao.emitente = std::move(*emitente);
    const dominio::Emitente& e = emissao.emitente;
    if (auto ok = dominio::validar_emitente(e); !ok) return Falha("NFC-e: " + ok.error());
    if (auto urls = dominio::urls_nfce_da_uf(e.endereco.uf, e.ambiente == dominio::Ambiente::homologacao); !urls) {
        return Falha("NFC-e: " + urls.error());
    }

    // The CSC, out of the vault and into memory only.
    if (!fiscal.csc_protegido) return Falha("NFC-e: CSC não cadastrado. Chame o gerente.");
    auto csc = abrir_csc(cofre, *fiscal.csc_protegido);
    if (!csc) return Falha(csc.error());
    emissao.csc = std::move(*csc);

    // The buyer: the document typed for the note, else the customer's registered one when valid.
    if (pedido.cpf_nota) {
        // A typed document that fails validation stops the sale. A registered one that fails is
        // passed over and the buyer stays empty, which the limit check below then sees.
        auto documento = dominio::validar_documento(*pedido.cpf_nota);
        if (!documento) return Falha(dominio::mensagem(documento.error()));
        emissao.destinatario = std::move(*documento);
    } else if (pedido.cliente_id) {
        auto cpf = dados::ler_cpf_do_cliente(c, *pedido.cliente_id);
        if (!cpf) return Falha(cpf.error().mensagem());
        if (*cpf) {
            if (auto documento = dominio::validar_documento(**cpf)) emissao.destinatario = std::move(*documento);
        }
    }

    // Each sold variation's fiscal data, and the catalogue value of the sale.
    std::int64_t valor_catalogo = 0;
    bool tem_ibs_cbs = false;
    for (const dominio::ItemPedido& item : pedido.itens) {
        auto lido = dados::ler_fiscal_da_variacao(c, item.variacao_id);
        if (!lido) return Falha(lido.error().mensagem());
        if (!*lido) return Falha("Uma das peças da venda não foi encontrada.");
        const dados::FiscalDaVariacao& v = **lido;
        auto fiscal = conferir_item_fiscal(v, e);
        if (!fiscal) return Falha(fiscal.error());
        tem_ibs_cbs = tem_ibs_cbs || fiscal->perfil.ibs_cbs.has_value();
        // Catalogue price times quantity, before any discount: 2 pieces at 5000 and 1 at 3000 give
        // 13000.
        valor_catalogo = somar_saturado(valor_catalogo, multiplicar_saturado(item.quantidade, v.preco));
        // Keyed by variation, which is how emitir_nfce finds it again. The same variation on two
        // lines is stored once, while its value is counted for both lines.
        emissao.itens_fiscais[item.variacao_id] = std::move(*fiscal);
    }

    if (const dominio::TabelaUf* uf = dominio::buscar_uf(e.endereco.uf)) {
        if (auto ok = dominio::conferir_limite_identificacao(*uf, valor_catalogo, emissao.destinatario.has_value()); !ok) {
            return Falha(ok.error());
        }
    }
    if (tem_ibs_cbs) {
        auto agora = dados::agora_com_fuso(c);
        if (!agora) return Falha(agora.error().mensagem());
        const int ano = dominio::ano_da_emissao(*agora);
        if (!dominio::aliquotas_ibs_cbs(ano)) {
            return Falha(fmt::format(
                "NFC-e: as alíquotas de IBS/CBS de {} ainda não estão no sistema. Atualize o Balcora.", ano));
        }
    }
    auto serie = dados::reservar_serie_nfce(c, computador);
    if (!serie) return Falha(serie.error().mensagem());
    emissao.serie = *serie;
    return std::optional<EmissaoNfce>(std::move(emissao));
}

// Bytes 12 to 15 lie outside the time, version and variant fields, so the result is purely random
// and does not grow with the clock.
std::uint32_t semente_uuid_v7() {
    // 48 bits of Unix milliseconds, version 7, variant 10, random everywhere else.
    std::array<std::uint8_t, 16> u{};
    randombytes_buf(u.data(), u.size());
    const auto ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // Big-endian: i = 0 takes the top byte with a shift of 40, i = 5 the lowest with a shift of 0.
    for (int i = 0; i < 6; ++i) u[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
    // Keeps the low four bits and sets the high four to 7: 0xAB becomes 0x7B.
    u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x70);
    u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);
    return (std::uint32_t{u[12]} << 24) | (std::uint32_t{u[13]} << 16) | (std::uint32_t{u[14]} << 8) | u[15];
}

// Prices, totals and payments come from the registered venda; issuer, CSC, buyer and the items'
// fiscal data come from emissao. All of entrada but the number is filled before the numbering
// call.
std::expected<NfceEmitida, std::string> emitir_nfce(const dados::Conexao& c, std::string_view computador,
                                                   const dominio::VendaCompleta& venda, const EmissaoNfce& emissao,
                                                   const SementeNfce& semente) {
    const dominio::Emitente& emitente = emissao.emitente;
    const bool homologacao = emitente.ambiente == dominio::Ambiente::homologacao;
    auto urls = dominio::urls_nfce_da_uf(emitente.endereco.uf, homologacao);
    if (!urls) return Falha(urls.error());
    auto agora = dados::agora_com_fuso(c);
    if (!agora) return Falha(agora.error().mensagem());

    // One total per item, in sale order, because descontos[i] is read back by the same index.
    // Promotion and discount are added first and split as one amount.
    std::vector<dominio::Dinheiro> totais;
    for (const auto& item : venda.itens) totais.push_back(item.total);
    const auto descontos = dominio::dividir_descontos(venda.resumo.promocao + venda.resumo.desconto, totais);

    integracoes::EntradaNfce entrada;
    for (std::size_t i = 0; i < venda.itens.size(); ++i) {
        const dominio::ItemDaVenda& item = venda.itens[i];
        const auto fiscal = emissao.itens_fiscais.find(item.variacao_id);
        if (fiscal == emissao.itens_fiscais.end()) return Falha(fmt::format("NFC-e: {} sem dados fiscais.", item.descricao));
        const dominio::PerfilTributario& perfil = fiscal->second.perfil;
        entrada.itens.push_back({.codigo = item.codigo,
                                 .descricao = item.descricao + " " + item.variacao,
                                 .ncm = fiscal->second.ncm,
                                 .cest = fiscal->second.cest,
                                 .cfop = perfil.cfop,
                                 .gtin = dominio::gtin_do_codigo(item.codigo),
                                 .c_benef = perfil.c_benef,
                                 .origem = fiscal->second.origem,
                                 .quantidade = item.quantidade,
                                 .preco_unitario = item.preco_unitario,
                                 .valor = item.total,
                                 .desconto = descontos[i],
                                 .icms = perfil.icms,
                                 .pis_cofins = perfil.pis_cofins,
                                 .ibs_cbs = perfil.ibs_cbs});
    }
    entrada.emitente = emitente;
    // A bare cast would wrap: 4,294,967,297 would turn into series 1. Clamped, it becomes 1000,
    // and a negative value becomes 0.
    entrada.serie = static_cast<std::uint32_t>(std::clamp<std::int64_t>(emissao.serie, 0, 1000));
    // The year and month and the issue date derive from the same agora, so they cannot fall on
    // different sides of a month's end.
    entrada.aamm = dominio::aamm_da_emissao(*agora);
    entrada.semente = semente();
    entrada.csc = emissao.csc;
    entrada.url_qrcode = std::string(urls->qrcode);
    entrada.url_consulta = std::string(urls->consulta);
    entrada.data_emissao = *agora;
    entrada.pagamentos = venda.pagamentos;
    entrada.troco = venda.resumo.troco;
    entrada.total_venda = venda.resumo.total;
    entrada.destinatario = emissao.destinatario;
    entrada.informacoes = fmt::format("Venda {} - Caixa {} - Operador(a) {}", venda.numero, computador, venda.operador);
    if (emissao.destinatario) entrada.consumidor = dominio::formatar_documento(*emissao.destinatario);

    const int tp_amb = homologacao ? 2 : 1;
    std::string chave;
    // The number is known only inside this call, so the key and QR code are built in the callback.
    // It works on entrada and chave by reference; chave is copied out because the answer needs it
    // after documento is handed over.
    auto gravada = dados::numerar_e_gravar_nfce(
        c, venda.numero, dominio::cnpj_normalizado(emitente.cnpj), emissao.serie, tp_amb,
        [&](std::int64_t numero) {
            entrada.numero = numero;
            auto documento = integracoes::chave_e_qrcode_nfce(entrada);
            if (documento) chave = documento->chave;
            return documento;
        });
    if (!gravada) return Falha(gravada.error().mensagem());
    return NfceEmitida{.numero = gravada->numero, .serie = emissao.serie, .chave = std::move(chave),
                       .homologacao = homologacao};
}


}  // namespace balcora::app
