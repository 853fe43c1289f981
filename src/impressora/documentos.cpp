/*
 * Turns sale records into finished ESC/POS print jobs: receipts, fiscal slips, gift slips, piece
 * lists and a test page. Data flows one way: comprovante_da_venda flattens a stored sale into a
 * printable record with its dates and warranty lines already worded, and documento_da_venda picks
 * which builders turn that record into bytes. A builder opens a fresh Cupom, appends to it in
 * print order and gives its buffer away through finalizar, so nothing is kept between calls. Bold
 * and alignment are printer modes that stay on until changed, which makes the order of the calls
 * part of the layout.
 */
#include "impressora/documentos.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "dominio/crediario.hpp"
#include "dominio/documento.hpp"
#include "dominio/texto.hpp"

namespace balcora::impressora {

namespace {

constexpr std::string_view ASSINATURA = "________________________________";

// Text made only of blanks counts as absent, so a blank policy or note does not print a heading
// with nothing under it.
bool tem_texto(std::string_view t) { return !dominio::aparar(t).empty(); }

// Products and sums stay inside the callers' limits; past 64 bits they hold at the edge.
dominio::Dinheiro produto(std::int64_t quantidade, dominio::Dinheiro preco) {
    // An overflow keeps the sign the true product would have: -2 pieces at a huge positive price
    // hold at the minimum, -2 at a huge negative price at the maximum. A zero factor cannot
    // overflow, so it needs no case of its own.
    auto r = dominio::multiplicar(preco, quantidade);
    if (r) return *r;
    return (quantidade < 0) != (preco < 0) ? std::numeric_limits<dominio::Dinheiro>::min()
                                            : std::numeric_limits<dominio::Dinheiro>::max();
}
dominio::Dinheiro soma(dominio::Dinheiro a, dominio::Dinheiro b) {
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which edge was passed. Piece counts go through here as well as money.
    auto r = dominio::somar(a, b);
    if (r) return *r;
    return b < 0 ? std::numeric_limits<dominio::Dinheiro>::min() : std::numeric_limits<dominio::Dinheiro>::max();
}

// Leaves the printer centred and bold off. Callers print their titles under that centring and
// switch to the left themselves before the body.
void cabecalho_da_loja(Cupom& c, std::string_view loja) {
    c.alinhar(Alinhamento::centro);
    c.negrito(true);
    c.linha(loja);
    c.negrito(false);
    c.separador();
}

// Ends by turning bold off whatever it was before, so a call inside a bold block would end that
// block early.
void em_negrito(Cupom& c, std::string_view texto) {
    c.negrito(true);
    c.linha(texto);
    c.negrito(false);
}

void assinatura(Cupom& c) {
    c.avancar(2);
    c.linha("Assinatura do cliente:");
    c.avancar(1);
    c.linha(ASSINATURA);
}

// Cupom::linha does not wrap, so the store's free text is broken at words to the paper width
// first. The alignment is whatever the caller left on.
void politica(Cupom& c, std::string_view texto) {
    c.separador();
    em_negrito(c, "POLÍTICA DE TROCA");
    for (const auto& l : quebrar_linhas(texto, c.colunas())) c.linha(l);
}

// The store's policy, or the standard sentence without one; ends centred.
void regras_de_troca(Cupom& c, std::string_view texto) {
    // Centring is switched on after the policy, not before, so the policy keeps the left alignment
    // both callers have set. Both branches end centred because the callers' closing lines count on
    // it.
    if (tem_texto(texto)) {
        politica(c, texto);
        c.alinhar(Alinhamento::centro);
        c.avancar(1);
    } else {
        c.alinhar(Alinhamento::centro);
        c.avancar(1);
        c.linha("Trocas com este comprovante.");
    }
}

// The piece of text between two byte positions, or nothing when it would cut a character.
std::string_view pedaco(std::string_view t, std::size_t de, std::size_t ate) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so a position is a boundary when its byte
    // is not one of them. The end of the text is tested first because there is no byte to read
    // there.
    auto fronteira = [&](std::size_t p) { return p == t.size() || (static_cast<unsigned char>(t[p]) & 0xC0) != 0x80; };
    // The length is tested before the boundaries; with de not beyond ate, that keeps both reads
    // inside the text.
    if (ate > t.size() || !fronteira(de) || !fronteira(ate)) return {};
    return t.substr(de, ate - de);
}

}  // namespace

// The cashback case leaves the switch and shares the final return, so a value outside the
// enumerators is also labelled instead of leaving the function without a result.
std::string_view rotulo_forma(dominio::FormaPagamento forma) {
    using F = dominio::FormaPagamento;
    switch (forma) {
        case F::dinheiro: return "Dinheiro";
        case F::pix: return "PIX";
        case F::debito: return "Cartão de débito";
        case F::credito: return "Cartão de crédito";
        case F::crediario: return "Crediário";
        case F::vale_troca: return "Vale-troca";
        case F::cashback: break;
    }
    return "Cashback";
}

Bytes montar_comprovante_de_venda(const ConfigImpressora& config, const ComprovanteVenda& v, bool abrir_gaveta) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    // The pulse has to come straight after novo, before any text. It takes both the caller's
    // request and a printer configured with a drawer.
    if (abrir_gaveta && config.gaveta) c.abrir_gaveta();
    cabecalho_da_loja(c, v.loja);
    em_negrito(c, "COMPROVANTE DE VENDA");
    c.linha("NÃO É DOCUMENTO FISCAL");
    if (v.segunda_via) c.linha("2ª VIA");
    if (v.cancelada) em_negrito(c, "*** VENDA CANCELADA ***");
    c.separador();
    c.alinhar(Alinhamento::esquerda);
    c.duas_colunas("ITEM  DESCRIÇÃO", "TOTAL");
    std::size_t n = 0;
    for (const auto& item : v.itens) {
        c.linha(fmt::format("{:03} {} {}", ++n, item.descricao, item.variacao));
        // duas_colunas shortens the left side to protect the right. On 48 columns a total of
        // "1.234,56" takes 8, leaving 39 characters and one space for the left, so the item code,
        // being last, is the first thing cut.
        c.duas_colunas(fmt::format("    {} x {}  {}", item.quantidade, texto_valor(item.preco_unitario), item.codigo),
                       texto_valor(item.total));
        if (item.preco_cheio)
            c.linha(fmt::format("    de {} · {}", texto_valor(*item.preco_cheio), item.promocao.value_or("promoção")));
    }
    const auto& r = v.resumo;
    c.separador();
    c.duas_colunas("Peças", texto_inteiro(r.pecas));
    // The subtotal appears when a promotion or a discount lowers the price; without either it
    // would add nothing to the total printed below.
    if (r.desconto > 0 || r.promocao > 0) {
        c.duas_colunas("Subtotal", texto_valor(r.subtotal));
        if (r.promocao > 0) c.duas_colunas("Promoção (leve e pague)", "-" + texto_valor(r.promocao));
    }
    if (r.desconto > 0) c.duas_colunas("Desconto", "-" + texto_valor(r.desconto));
    c.negrito(true);
    c.duas_colunas("TOTAL R$", texto_valor(r.total));
    c.negrito(false);
    for (const auto& p : v.pagamentos) c.duas_colunas(rotulo_forma(p.forma), texto_valor(p.valor));
    if (v.vale_troca) c.linha("Vale-troca usado: " + *v.vale_troca);
    if (r.troco > 0) c.duas_colunas("Troco", texto_valor(r.troco));
    if (v.linha_extra) c.linha(*v.linha_extra);
    // The customer's name is printed either inside this block or in the else branch, so a sale
    // with instalments does not show it twice.
    if (!v.parcelas.empty()) {
        c.separador();
        em_negrito(c, "CREDIÁRIO — PARCELAS");
        if (v.cliente) c.linha("Cliente: " + *v.cliente);
        // Adds up the instalments alone, so it need not match the sale's total when another form
        // of payment covered part of it.
        dominio::Dinheiro a_prazo = 0;
        for (const auto& p : v.parcelas) {
            c.duas_colunas(fmt::format("{}/{}  vence {}", p.numero, v.parcelas.size(), p.vencimento),
                           texto_valor(p.valor));
            a_prazo = soma(a_prazo, p.valor);
        }
        c.duas_colunas("Total a prazo (sem juros)", texto_valor(a_prazo));
        c.linha(v.regras_crediario);
        assinatura(c);
    } else if (v.cliente) {
        c.linha("Cliente: " + *v.cliente);
    }
    if (!v.garantias.empty()) {
        c.separador();
        em_negrito(c, "GARANTIA");
        for (const auto& g : v.garantias) c.linha(g);
    }
    c.separador();
    c.linha(fmt::format("Venda {:06}  Caixa {}", v.numero, v.computador));
    c.linha("Operador(a): " + v.operador);
    if (v.vendedor) c.linha("Vendedor(a): " + *v.vendedor);
    c.linha(v.data_hora);
    // From here on the slip is centred, and the two closing lines rely on that.
    regras_de_troca(c, v.politica_troca);
    c.linha("Obrigado pela preferência!");
    c.linha("Desenvolvido por Pellmar");
    // finalizar can be called only on an rvalue and moves the buffer out, so c must not be used
    // after this.
    return std::move(c).finalizar(config.guilhotina);
}

namespace {

// Builds one complete copy, from printer reset to feed and cut, which is what lets
// montar_cupom_de_pecas repeat the bytes as they are.
Bytes uma_via_de_pecas(const ConfigImpressora& config, const CupomDePecas& p) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    cabecalho_da_loja(c, p.loja);
    em_negrito(c, p.titulo);
    c.linha("NÃO É DOCUMENTO FISCAL");
    c.separador();
    c.alinhar(Alinhamento::esquerda);
    c.linha("Cliente: " + p.cliente);
    c.linha(p.linha_1);
    em_negrito(c, p.linha_2);
    c.separador();
    std::int64_t pecas = 0;
    dominio::Dinheiro total = 0;
    for (const auto& peca : p.pecas) {
        // Line values and totals are worked out here from quantity and price, as the input carries
        // none. 3 pieces at 10,00 add 30,00 to the total and 3 to the count.
        auto valor = produto(peca.quantidade, peca.preco);
        c.linha(peca.descricao);
        c.duas_colunas(fmt::format("    {} x {}  {}", peca.quantidade, texto_valor(peca.preco), peca.detalhe),
                       texto_valor(valor));
        pecas = soma(pecas, peca.quantidade);
        total = soma(total, valor);
    }
    c.separador();
    c.duas_colunas("Peças", texto_inteiro(pecas));
    c.negrito(true);
    c.duas_colunas("TOTAL R$", texto_valor(total));
    c.negrito(false);
    // The label is joined before wrapping so that its width counts in the first line.
    if (tem_texto(p.observacao))
        for (const auto& l : quebrar_linhas("Obs.: " + p.observacao, c.colunas())) c.linha(l);
    if (!p.avisos.empty()) {
        c.separador();
        for (const auto& aviso : p.avisos)
            for (const auto& l : quebrar_linhas(aviso, c.colunas())) c.linha(l);
    }
    if (p.assinatura) assinatura(c);
    c.alinhar(Alinhamento::centro);
    c.avancar(1);
    c.linha("Desenvolvido por Pellmar");
    return std::move(c).finalizar(config.guilhotina);
}

}  // namespace

Bytes montar_cupom_de_pecas(const ConfigImpressora& config, const CupomDePecas& p) {
    const auto via = uma_via_de_pecas(config, p);
    Bytes bytes;
    // The copy is built once and appended vias times; zero copies still print one. Each repetition
    // carries its own reset and, with a cutter, its own cut, so the copies come apart.
    for (unsigned i = 0; i < std::max(p.vias, 1u); ++i) bytes.insert(bytes.end(), via.begin(), via.end());
    return bytes;
}

// Rearranges by fixed positions: "2025-03-07T10:15:30-03:00" is cut to 19 characters, the T
// becomes a space, and the result is "07/03/2025 10:15:30". The offset is dropped, not applied.
// Pieces beyond a shorter text come out empty, so a bare date gives its day, month and year with
// no time.
std::string emissao_impressa(std::string_view data_emissao) {
    auto caracteres = dominio::caracteres(data_emissao);
    if (caracteres.size() > 19) caracteres.resize(19);
    for (auto& ch : caracteres)
        if (ch == U'T') ch = U' ';
    std::string t = dominio::utf8(caracteres);
    return fmt::format("{}/{}/{} {}", pedaco(t, 8, 10), pedaco(t, 5, 7), pedaco(t, 0, 4), pedaco(t, 11, 19));
}

std::string linha_do_consumidor(const std::optional<std::string>& consumidor) {
    if (!consumidor) return "CONSUMIDOR NÃO IDENTIFICADO";
    // A formatted CNPJ contains a slash and a formatted CPF does not, so the choice depends on the
    // number arriving in its printed form.
    if (consumidor->find('/') != std::string::npos) return "CONSUMIDOR - CNPJ " + *consumidor;
    return "CONSUMIDOR - CPF " + *consumidor;
}

// The issuer, access key and authorisation come from d, while items, payments and totals come from
// v; both must describe the same sale, as nothing here compares them.
Bytes montar_danfe_nfce(const ConfigImpressora& config, const DadosDanfe& d, const ComprovanteVenda& v,
                        bool abrir_gaveta) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    if (abrir_gaveta && config.gaveta) c.abrir_gaveta();
    c.alinhar(Alinhamento::centro);
    em_negrito(c, d.razao_social);
    c.linha(fmt::format("CNPJ {}  IE {}", d.cnpj_impresso, d.inscricao_estadual));
    c.linha(d.endereco_em_linha);
    c.separador();
    c.linha("DANFE NFC-e - Documento Auxiliar da");
    c.linha("Nota Fiscal de Consumidor Eletrônica");
    if (d.ambiente == 2) {
        c.negrito(true);
        c.linha("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO");
        c.linha("SEM VALOR FISCAL");
        c.negrito(false);
    }
    c.separador();
    c.alinhar(Alinhamento::esquerda);
    c.duas_colunas("CÓDIGO DESCRIÇÃO", "VL TOTAL");
    for (const auto& item : v.itens) {
        c.linha(fmt::format("{} {} {}", item.codigo, item.descricao, item.variacao));
        c.duas_colunas(fmt::format("   {} UN x {}", item.quantidade, texto_valor(item.preco_unitario)),
                       texto_valor(item.total));
    }
    const auto& r = v.resumo;
    c.separador();
    c.duas_colunas("Qtde. total de itens", texto_inteiro(r.pecas));
    c.duas_colunas("Valor total R$", texto_valor(r.subtotal));
    // Promotion and discount share one line here, unlike on the receipt: 10,00 and 5,00 print as
    // "-15,00" between the subtotal and the amount to pay.
    if (auto descontos = soma(r.promocao, r.desconto); descontos > 0)
        c.duas_colunas("Descontos R$", "-" + texto_valor(descontos));
    c.negrito(true);
    c.duas_colunas("Valor a pagar R$", texto_valor(r.total));
    c.negrito(false);
    c.duas_colunas("FORMA DE PAGAMENTO", "VALOR PAGO R$");
    for (const auto& p : v.pagamentos) c.duas_colunas(rotulo_forma(p.forma), texto_valor(p.valor));
    if (r.troco > 0) c.duas_colunas("Troco R$", texto_valor(r.troco));
    c.separador();
    c.alinhar(Alinhamento::centro);
    c.linha("Consulte pela Chave de Acesso em");
    c.linha(d.url_chave);
    std::string chave;
    // Splits the key into groups of four for reading aloud or typing; 44 digits give 11 groups
    // with 10 spaces. substr stops at the end of the text, so a shorter last group is kept whole.
    for (std::size_t i = 0; i < d.chave.size(); i += 4) {
        if (i) chave += ' ';
        chave += d.chave.substr(i, 4);
    }
    c.linha(chave);
    c.separador();
    c.linha(linha_do_consumidor(d.consumidor));
    // A negative number prints as nine zeros, since a minus sign would break the fixed-width
    // field.
    em_negrito(c, fmt::format("NFC-e nº {:09}  Série {:03}  {}", d.numero < 0 ? 0 : d.numero, d.serie,
                              emissao_impressa(d.data_emissao)));
    c.linha(d.protocolo ? "Protocolo de autorização: " + *d.protocolo : std::string("Aguardando autorização da SEFAZ"));
    if (config.qr_nativo)
        c.qrcode(d.qr_code);
    else
        c.linha("Consulte pelo QR Code no site da SEFAZ");
    c.linha(fmt::format("Venda {:06}  Caixa {}  Operador(a) {}", v.numero, v.computador, v.operador));
    c.linha("Desenvolvido por Pellmar");
    return std::move(c).finalizar(config.guilhotina);
}

// Takes the stored sale directly and leaves out prices, totals and payments, so the person
// receiving the gift sees no amounts.
Bytes montar_cupom_de_presente(const ConfigImpressora& config, std::string_view loja,
                               const dominio::VendaCompleta& venda, std::string_view politica_troca) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    cabecalho_da_loja(c, loja);
    em_negrito(c, "CUPOM DE PRESENTE");
    c.linha("Vale para troca · sem valores");
    c.separador();
    c.alinhar(Alinhamento::esquerda);
    for (const auto& item : venda.itens) {
        // The same test in linha_de_garantia keeps these items from getting a warranty line.
        if (item.variacao_id == 0) continue;
        c.linha(fmt::format("{} x {} {}", item.quantidade, item.descricao, item.variacao));
        c.linha("    " + item.codigo);
    }
    c.separador();
    c.linha(fmt::format("Venda {:06}", venda.numero));
    c.linha(venda.data_hora);
    // The choice resembles regras_de_troca, but the standard sentence names this slip and both
    // outcomes print before centring starts.
    if (tem_texto(politica_troca))
        politica(c, politica_troca);
    else
        c.linha("Trocas com este cupom.");
    c.alinhar(Alinhamento::centro);
    c.avancar(1);
    c.linha("Feito com carinho para você!");
    c.linha("Desenvolvido por Pellmar");
    return std::move(c).finalizar(config.guilhotina);
}

Bytes montar_pagina_de_teste(const ConfigImpressora& config, std::string_view loja, std::string_view computador) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    c.alinhar(Alinhamento::centro);
    c.letra_dupla(true);
    c.linha("TESTE");
    c.letra_dupla(false);
    em_negrito(c, loja);
    c.linha("Caixa " + std::string(computador));
    c.alinhar(Alinhamento::esquerda);
    std::string regua;
    // Prints the last digit of each column number, so 48 columns run 1234567890 and so on, ending
    // in 8. A ruler that spills onto a second line shows that the configured width is larger than
    // the paper takes.
    for (unsigned i = 1; i <= c.colunas(); ++i) regua.push_back(static_cast<char>('0' + i % 10));
    c.linha(regua);
    // Goes through the chosen character table, so wrong letters on paper point to a pagina that
    // does not match the printer.
    c.linha("Acentos: ÁÉÍÓÚ áéíóú ÂÊÔ âêô ÃÕ ãõ Çç ªº");
    c.duas_colunas("Esquerda", "Direita");
    c.separador();
    c.linha("Se a régua coube numa linha só, a largura");
    c.linha("da bobina está certa.");
    return std::move(c).finalizar(config.guilhotina);
}

std::optional<std::string> linha_de_garantia(const std::optional<dominio::Data>& data_venda,
                                             const dominio::ItemDaVenda& item) {
    // Without a warranty period or a readable sale date there is no end date to print, so the item
    // gets no line at all.
    if (!item.garantia_meses || !data_venda || item.variacao_id == 0) return std::nullopt;
    auto meses = *item.garantia_meses;
    // The count is range-checked before narrowing because a plain cast could turn a huge value
    // into some unrelated number of months. In the usual case, 3 months from 2025-03-07 give "3
    // meses, até 07/06/2025".
    std::int32_t n = meses < std::numeric_limits<std::int32_t>::min() || meses > std::numeric_limits<std::int32_t>::max()
                         ? 0
                         : static_cast<std::int32_t>(meses);
    auto fim = dominio::somar_meses(*data_venda, n);
    return fmt::format("{}: {} meses, até {}", item.descricao, meses, formatar_data(dominio::escrever_data(fim)));
}

std::string linha_de_cashback(dominio::Dinheiro ganho, const std::optional<std::string>& vence) {
    // The amount keeps its currency sign here because it stands inside a sentence, while the money
    // columns use texto_valor to leave it out.
    return fmt::format("Cashback ganho: {} · use até {}", dominio::texto_dinheiro(ganho),
                       vence ? formatar_data(*vence) : std::string());
}

ComprovanteVenda comprovante_da_venda(const dominio::VendaCompleta& venda, std::string_view loja,
                                      std::string_view computador, std::string_view politica_troca,
                                      bool segunda_via) {
    ComprovanteVenda c;
    c.loja = loja;
    c.computador = computador;
    c.operador = venda.operador;
    c.data_hora = venda.data_hora;
    c.numero = venda.numero;
    c.vendedor = venda.vendedor;
    c.cliente = venda.cliente;
    c.vale_troca = venda.vale_troca;
    // A cancelled sale announces no cashback, even when the stored sale still carries an amount.
    if (venda.cashback_ganho >= 1 && !venda.cancelada)
        c.linha_extra = linha_de_cashback(venda.cashback_ganho, venda.cashback_vence);
    c.itens = venda.itens;
    c.pagamentos = venda.pagamentos;
    c.resumo = venda.resumo;
    // Due dates are turned to day-first form here because the receipt prints vencimento exactly as
    // it receives it.
    for (const auto& p : venda.parcelas) c.parcelas.push_back({formatar_data(p.vencimento), p.numero, p.valor});
    // A stored rate that is negative or does not fit 32 bits counts as zero instead of wrapping to
    // another rate in the cast.
    auto juros = venda.juros_mora < 0 || venda.juros_mora > std::numeric_limits<std::uint32_t>::max()
                     ? 0
                     : static_cast<dominio::Taxa>(venda.juros_mora);
    c.regras_crediario = dominio::texto_regras_crediario(juros);
    // Parsed once for all items. If the text is not a date, linha_de_garantia returns nothing for
    // each of them and the receipt has no warranty block.
    auto data = dominio::data_de_texto(venda.data);
    for (const auto& item : venda.itens)
        if (auto g = linha_de_garantia(data, item)) c.garantias.push_back(std::move(*g));
    c.politica_troca = politica_troca;
    c.cancelada = venda.cancelada;
    c.segunda_via = segunda_via;
    return c;
}

Bytes montar_politica_da_venda(const ConfigImpressora& config, const ComprovanteVenda& v) {
    auto c = Cupom::novo(config.pagina, config.colunas);
    cabecalho_da_loja(c, v.loja);
    c.alinhar(Alinhamento::esquerda);
    c.linha(fmt::format("Venda {:06}  Caixa {}", v.numero, v.computador));
    regras_de_troca(c, v.politica_troca);
    c.linha("Obrigado pela preferência!");
    return std::move(c).finalizar(config.guilhotina);
}

Bytes documento_da_venda(const ConfigImpressora& config, const ComprovanteVenda& comprovante,
                         const std::optional<DadosDanfe>& danfe, bool abrir_gaveta) {
    // Cancellation wins over fiscal data: the plain receipt is printed because it is the one that
    // carries the cancellation notice.
    if (!danfe || comprovante.cancelada) return montar_comprovante_de_venda(config, comprovante, abrir_gaveta);
    auto bytes = montar_danfe_nfce(config, *danfe, comprovante, abrir_gaveta);
    // The full receipt ends with the policy; without it the slip brings the policy alone.
    const bool recibo = !comprovante.parcelas.empty() || !comprovante.garantias.empty();
    // The drawer flag is false because the fiscal slip at the head of the same job has already
    // carried the pulse.
    auto resto = recibo ? montar_comprovante_de_venda(config, comprovante, false)
                        : montar_politica_da_venda(config, comprovante);
    // The second document opens with its own printer reset, so the centring left on by the first
    // does not reach it.
    bytes.insert(bytes.end(), resto.begin(), resto.end());
    return bytes;
}

void completar_com_emitente(DadosDanfe& danfe, const dominio::Emitente& emitente) {
    danfe.razao_social = emitente.razao_social;
    danfe.inscricao_estadual = emitente.inscricao_estadual;
    auto cnpj = dominio::validar_documento(emitente.cnpj);
    // A CNPJ that fails validation is printed as stored, so the slip still shows what was
    // registered.
    danfe.cnpj_impresso = cnpj ? dominio::formatar_documento(*cnpj) : emitente.cnpj;
    const auto& e = emitente.endereco;
    danfe.endereco_em_linha = e.logradouro + ", " + e.numero + " - " + e.bairro + " - " + e.municipio + "/" + e.uf;
}

// One cash payment among several is enough, and a second copy never opens the drawer. The answer
// is just a request: the builders still check config.gaveta before sending the pulse.
bool abre_gaveta(const dominio::VendaCompleta& venda, bool segunda_via) {
    if (segunda_via) return false;
    for (const auto& p : venda.pagamentos)
        if (p.forma == dominio::FormaPagamento::dinheiro) return true;
    return false;
}

}  // namespace balcora::impressora
