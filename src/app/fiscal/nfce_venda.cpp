#include "app/fiscal/nfce_venda.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "dados/fiscal/fiscal.hpp"
#include "dominio/fiscal/nfce.hpp"
#include "integracoes/nfce/documento_nfce.hpp"

namespace balcora::app {

namespace {

using Falha = std::unexpected<std::string>;

}  // namespace

std::uint32_t semente_uuid_v7() {
    // 48 bits of Unix milliseconds, version 7, variant 10, random everywhere else.
    std::array<std::uint8_t, 16> u{};
    randombytes_buf(u.data(), u.size());
    const auto ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    for (int i = 0; i < 6; ++i) u[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
    u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x70);
    u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);
    return (std::uint32_t{u[12]} << 24) | (std::uint32_t{u[13]} << 16) | (std::uint32_t{u[14]} << 8) | u[15];
}

std::expected<NfceEmitida, std::string> emitir_nfce(const dados::Conexao& c, std::string_view computador,
                                                   const dominio::VendaCompleta& venda, const EmissaoNfce& emissao,
                                                   const SementeNfce& semente) {
    const dominio::Emitente& emitente = emissao.emitente;
    const bool homologacao = emitente.ambiente == dominio::Ambiente::homologacao;
    auto urls = dominio::urls_nfce_da_uf(emitente.endereco.uf, homologacao);
    if (!urls) return Falha(urls.error());
    auto agora = dados::agora_com_fuso(c);
    if (!agora) return Falha(agora.error().mensagem());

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
    entrada.serie = static_cast<std::uint32_t>(std::clamp<std::int64_t>(emissao.serie, 0, 1000));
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

dominio::ResultadoFiscal conferir_identificacao_nfce(const EmissaoNfce& emissao, dominio::Dinheiro total) {
    const dominio::TabelaUf* uf = dominio::buscar_uf(emissao.emitente.endereco.uf);
    if (!uf) return std::unexpected("UF inválida.");
    return dominio::conferir_limite_identificacao(*uf, total, emissao.destinatario.has_value());
}

}  // namespace balcora::app
