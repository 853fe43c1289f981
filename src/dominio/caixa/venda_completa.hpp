#pragma once
// A registered sale as it is read back in one piece: shown at the till,
// answered by the sale and cancellation commands and printed on receipts.
// Plain records, filled by the data layer; no rule lives here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/venda.hpp"

namespace balcora::dominio {

// One line of a sale. A loose line (typed at the till, no product) has
// variacao_id 0: it counts in totals and payments, never in pieces or stock.
struct ItemDaVenda {
    std::int64_t variacao_id = 0;
    std::string descricao{};
    std::string variacao{};  // the label fixed at the sale; "Venda avulsa" for a loose line
    std::string codigo{};    // "AVULSO" for a loose line
    std::int64_t quantidade = 0;
    Dinheiro preco_unitario = 0;
    Dinheiro total = 0;
    std::optional<std::int64_t> garantia_meses{};
    std::optional<Dinheiro> preco_cheio{};  // the list price when a promotion changed the price
    std::optional<std::string> promocao{};  // that promotion's name

    bool operator==(const ItemDaVenda&) const = default;
};

inline constexpr std::string_view rotulo_avulso = "Venda avulsa";
inline constexpr std::string_view codigo_avulso = "AVULSO";

// One store-credit instalment of the sale.
struct ParcelaDaVenda {
    std::int64_t numero = 0;
    std::string vencimento{};  // "YYYY-MM-DD" as stored
    Dinheiro valor = 0;

    bool operator==(const ParcelaDaVenda&) const = default;
};

struct ResumoDaVenda {
    Dinheiro subtotal = 0;
    Dinheiro promocao = 0;  // the promotions' share of the discount
    Dinheiro desconto = 0;  // the discount given at the till (stored discount minus promotions)
    Dinheiro total = 0;
    Dinheiro pago = 0;  // every payment summed, change included
    Dinheiro troco = 0;
    std::int64_t pecas = 0;  // catalogue pieces only

    bool operator==(const ResumoDaVenda&) const = default;
};

struct VendaCompleta {
    std::int64_t numero = 0;
    std::string criada_em{};  // UTC time stamp as stored
    std::string data_hora{};  // local "dd/mm/aaaa hh:mm"
    std::string data{};       // local "YYYY-MM-DD"
    std::string operador{};   // the user's name, or the stored login when no user has it
    std::optional<std::string> cliente{};
    std::vector<ParcelaDaVenda> parcelas{};
    std::int64_t juros_mora = 0;  // hundredths of a percent a month; 0 without instalments
    std::optional<std::string> vale_troca{};
    std::optional<std::string> vendedor{};
    std::vector<ItemDaVenda> itens{};  // catalogue lines first, then loose lines
    std::vector<Pagamento> pagamentos{};
    ResumoDaVenda resumo{};
    std::optional<std::string> desconto_autorizado_por{};
    Dinheiro comissao = 0;
    bool cancelada = false;
    bool repetida = false;  // true only when a repeated request key answered an earlier sale
    Dinheiro cashback_ganho = 0;
    std::optional<std::string> cashback_vence{};

    bool operator==(const VendaCompleta&) const = default;
};

// One row of the recent-sales list.
struct VendaRecente {
    std::int64_t numero = 0;
    std::string criada_em{};
    std::string operador{};
    std::optional<std::string> vendedor{};
    Dinheiro total = 0;
    std::int64_t pecas = 0;
    std::string formas{};  // the distinct payment forms, in the order of FormaPagamento, joined by ", "
    bool cancelada = false;

    bool operator==(const VendaRecente&) const = default;
};

// The JSON forms, keys in the order of the fields.
inline auto descrever(registro::De<ItemDaVenda>) {
    using I = ItemDaVenda;
    return registro::estrito("ItemDaVenda", registro::campo("variacao_id", &I::variacao_id),
                             registro::campo("descricao", &I::descricao), registro::campo("variacao", &I::variacao),
                             registro::campo("codigo", &I::codigo), registro::campo("quantidade", &I::quantidade),
                             registro::campo("preco_unitario", &I::preco_unitario), registro::campo("total", &I::total),
                             registro::campo("garantia_meses", &I::garantia_meses),
                             registro::campo("preco_cheio", &I::preco_cheio), registro::campo("promocao", &I::promocao));
}
inline auto descrever(registro::De<ParcelaDaVenda>) {
    return registro::estrito("ParcelaDaVenda", registro::campo("numero", &ParcelaDaVenda::numero),
                             registro::campo("vencimento", &ParcelaDaVenda::vencimento),
                             registro::campo("valor", &ParcelaDaVenda::valor));
}
inline auto descrever(registro::De<ResumoDaVenda>) {
    using R = ResumoDaVenda;
    return registro::estrito("ResumoDaVenda", registro::campo("subtotal", &R::subtotal),
                             registro::campo("promocao", &R::promocao), registro::campo("desconto", &R::desconto),
                             registro::campo("total", &R::total), registro::campo("pago", &R::pago),
                             registro::campo("troco", &R::troco), registro::campo("pecas", &R::pecas));
}
inline auto descrever(registro::De<VendaCompleta>) {
    using V = VendaCompleta;
    return registro::estrito(
        "VendaCompleta", registro::campo("numero", &V::numero), registro::campo("criada_em", &V::criada_em),
        registro::campo("data_hora", &V::data_hora), registro::campo("data", &V::data),
        registro::campo("operador", &V::operador), registro::campo("cliente", &V::cliente),
        registro::campo("parcelas", &V::parcelas), registro::campo("juros_mora", &V::juros_mora),
        registro::campo("vale_troca", &V::vale_troca), registro::campo("vendedor", &V::vendedor),
        registro::campo("itens", &V::itens), registro::campo("pagamentos", &V::pagamentos),
        registro::campo("resumo", &V::resumo), registro::campo("desconto_autorizado_por", &V::desconto_autorizado_por),
        registro::campo("comissao", &V::comissao), registro::campo("cancelada", &V::cancelada),
        registro::campo("repetida", &V::repetida), registro::campo("cashback_ganho", &V::cashback_ganho),
        registro::campo("cashback_vence", &V::cashback_vence));
}
inline auto descrever(registro::De<VendaRecente>) {
    using V = VendaRecente;
    return registro::estrito("VendaRecente", registro::campo("numero", &V::numero),
                             registro::campo("criada_em", &V::criada_em), registro::campo("operador", &V::operador),
                             registro::campo("vendedor", &V::vendedor), registro::campo("total", &V::total),
                             registro::campo("pecas", &V::pecas), registro::campo("formas", &V::formas),
                             registro::campo("cancelada", &V::cancelada));
}

}  // namespace balcora::dominio
