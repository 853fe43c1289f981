/*
 * Turns a stored quote or consignment loan into a piece list and sends it to the configured
 * printer. The two public receipt functions differ only in the builder they pass to one shared
 * template, which reads the settings, builds the list, converts it to bytes and sends them. An
 * empty result means success; a sentence means the job was not handed over.
 */
#include "app/moda/recibos.hpp"

#include <fmt/format.h>

#include "app/impressora/impressao.hpp"
#include "impressora/config.hpp"

namespace balcora::app {

namespace {

// The builder is a plain function pointer whose second parameter is the record's type, so a quote
// cannot be paired with the loan's layout.
template <class R>
std::optional<std::string> imprimir(const Chamada& ch, const R& registro,
                                    impressora::CupomDePecas (*montar)(std::string, const R&)) {
    const auto config = ler_config_impressora(ch.estado);
    // Tested first, so nothing is built or sent when no printer is set up.
    if (std::holds_alternative<impressora::ConexaoNenhuma>(config.conexao))
        return std::string("A impressora não está configurada.");
    auto cupom = montar(ler_nome_da_loja(ch.estado), registro);
    auto bytes = impressora::montar_cupom_de_pecas(config, cupom);
    // The list's title, such as "ORÇAMENTO Nº 12", also goes along with the job.
    auto enviado =
        enviar_para_impressora(runtime_da_chamada(ch), config.conexao, cupom.titulo, std::move(bytes));
    if (!enviado) return enviado.error();
    return std::nullopt;
}

// The part both printouts share: the store, the title and the three lines under it.
impressora::CupomDePecas cabecalho(std::string loja, std::string titulo, std::string cliente,
                                   std::string data, std::string destaque) {
    impressora::CupomDePecas c;
    c.loja = std::move(loja);
    c.titulo = std::move(titulo);
    c.cliente = std::move(cliente);
    c.linha_1 = std::move(data);
    c.linha_2 = std::move(destaque);
    return c;
}

}  // namespace

impressora::CupomDePecas cupom_do_orcamento(std::string loja, const dominio::Orcamento& o) {
    auto c = cabecalho(std::move(loja), fmt::format("ORÇAMENTO Nº {}", o.id), o.cliente, o.criado_em,
                       "Válido até " + impressora::formatar_data(o.validade));
    for (const auto& i : o.itens)
        c.pecas.push_back({i.descricao + " " + i.variacao, i.codigo, i.quantidade, i.preco_unitario});
    c.avisos.emplace_back("Preço garantido até a validade. Se baixar antes, vale o menor.");
    // Printed only for quotes that reserve their pieces; the others must not promise it.
    if (o.reservar) c.avisos.emplace_back("As peças ficam separadas até a validade.");
    return c;
}

impressora::CupomDePecas cupom_do_condicional(std::string loja, const dominio::Condicional& k) {
    auto c = cabecalho(std::move(loja), fmt::format("CONDICIONAL Nº {}", k.id), k.cliente, k.saiu_em,
                       "Devolver até " + impressora::formatar_data(k.prazo));
    for (const auto& i : k.itens) {
        // Only what is still with the customer is listed: 5 taken and 2 returned prints 3, and a
        // line returned in full disappears. A reprint after a partial return therefore shows the
        // remaining pieces.
        if (i.quantidade - i.devolvida > 0)
            c.pecas.push_back(
                {i.descricao + " " + i.variacao, i.codigo, i.quantidade - i.devolvida, i.preco_unitario});
    }
    c.observacao = k.observacao;
    c.avisos = {"As peças continuam da loja até o acerto. Devolva sem uso, com etiqueta, até a data acima.",
                "O que não voltar no prazo pode ser cobrado pelo preço acima."};
    // Unlike the quote, the loan asks for a signature and two copies.
    c.assinatura = true;
    c.vias = 2;
    return c;
}

std::optional<std::string> recibo_orcamento(const Chamada& ch, const dominio::Orcamento& orcamento) {
    return imprimir(ch, orcamento, &cupom_do_orcamento);
}

std::optional<std::string> recibo_condicional(const Chamada& ch, const dominio::Condicional& condicional) {
    return imprimir(ch, condicional, &cupom_do_condicional);
}

}  // namespace balcora::app
