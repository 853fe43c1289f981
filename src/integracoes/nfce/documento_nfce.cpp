/*
 * Turns one numbered sale into the access key, the QR-code text and the XML, in that order because
 * each feeds the next: the key opens the QR parameters, and both enter the XML. A failed step
 * returns its message at once, and a document comes back only when the XML's total equals the
 * sale's.
 */
#include "integracoes/nfce/documento_nfce.hpp"

#include <openssl/evp.h>

#include <array>

#include <fmt/format.h>

#include "dominio/fiscal/nfce.hpp"

namespace balcora::integracoes {

std::string hash_qrcode(std::string_view parametros, std::string_view csc) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> resumo{};
    unsigned int tamanho = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The chain stops at the first call that fails, and the free below runs either way; it accepts
    // a null context.
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, parametros.data(), parametros.size()) == 1 &&
                    EVP_DigestUpdate(ctx, csc.data(), csc.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, resumo.data(), &tamanho) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    std::string hex;
    for (unsigned int i = 0; i < tamanho; ++i) hex += fmt::format("{:02X}", resumo[i]);
    return hex;
}

std::expected<DocumentoNfce, std::string> chave_e_qrcode_nfce(const EntradaNfce& e) {
    // The same code goes into the key and into the XML, which must agree, so it is computed once
    // from the seed and number.
    const std::uint32_t cnf = dominio::codigo_numerico_nfce(e.semente, e.numero);
    auto chave = dominio::chave_nfce(e.emitente, e.aamm, e.serie, e.numero, cnf);
    if (!chave) return std::unexpected(chave.error());

    const int tp_amb = e.emitente.ambiente == dominio::Ambiente::producao ? 1 : 2;
    const std::string parametros = fmt::format("{}|2|{}|{}", *chave, tp_amb, e.emitente.csc_id);
    const std::string hash = hash_qrcode(parametros, e.csc);
    // SHA-1 gives 20 bytes, hence 40 hex digits; the empty string of a failed hash is caught here.
    if (hash.size() != 40) return std::unexpected("Não foi possível calcular o QR Code da NFC-e.");
    // The hashed parameters are reused unchanged in the address: the hash matches only that exact
    // text.
    const std::string qr_code = fmt::format("{}?p={}|{}", e.url_qrcode, parametros, hash);

    DadosNfce dados{.emitente = e.emitente,
                    .chave = *chave,
                    .data_emissao = e.data_emissao,
                    .numero = static_cast<std::uint64_t>(e.numero),
                    .serie = e.serie,
                    .codigo_numerico = cnf,
                    .tipo_emissao = 1,
                    .itens = e.itens,
                    .pagamentos = e.pagamentos,
                    .troco = e.troco,
                    .consumidor = e.destinatario,
                    .informacoes = e.informacoes,
                    .qr_code = qr_code,
                    .url_chave = e.url_consulta,
                    .responsavel_tecnico = std::nullopt};
    auto xml = montar_xml_nfce(dados);
    if (!xml) return std::unexpected("NFC-e: " + xml.error());
    // The XML's total is rebuilt from the items, so a lost discount or line shows up here before
    // the note leaves.
    if (xml->totais.valor_nota != e.total_venda) {
        return std::unexpected("NFC-e: total da nota diferente do total da venda.");
    }
    return DocumentoNfce{.chave = *chave,
                         .xml = std::move(xml->xml),
                         .qr_code = qr_code,
                         .url_chave = e.url_consulta,
                         .data_emissao = e.data_emissao,
                         .consumidor = e.consumidor,
                         .valor = xml->totais.valor_nota};
}

}  // namespace balcora::integracoes
