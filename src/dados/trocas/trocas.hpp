#pragma once
// Exchanges of sold pieces and the vouchers they issue: the sale as the
// exchange screen shows it, the exchange written in one transaction (voucher,
// lines, commission taken back, stock back unless defective), the voucher
// looked up by its code, and the voucher's use by a sale.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dados/pool.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/troca.hpp"

namespace balcora::dados::trocas {

struct ItemParaTroca {
    std::int64_t item = 0;
    std::int64_t variacao_id = 0;
    std::string descricao{};
    std::string variacao{};
    std::string codigo{};
    std::int64_t quantidade = 0;
    std::int64_t trocado = 0;
    dominio::Dinheiro preco_unitario = 0;
    std::optional<std::int64_t> garantia_meses{};
    std::optional<std::string> garantia_ate{};
};
inline auto descrever(dominio::registro::De<ItemParaTroca>) {
    namespace r = dominio::registro;
    using I = ItemParaTroca;
    return r::estrito("ItemParaTroca", r::campo("item", &I::item), r::campo("variacao_id", &I::variacao_id),
                      r::campo("descricao", &I::descricao), r::campo("variacao", &I::variacao),
                      r::campo("codigo", &I::codigo), r::campo("quantidade", &I::quantidade),
                      r::campo("trocado", &I::trocado), r::campo("preco_unitario", &I::preco_unitario),
                      r::campo("garantia_meses", &I::garantia_meses), r::campo("garantia_ate", &I::garantia_ate));
}

struct VendaParaTroca {
    std::int64_t numero = 0;
    std::string data{};       // local year-month-day
    std::string data_hora{};  // local dd/mm/aaaa hh:mm
    std::int64_t dias = 0;    // from the sale's date to today
    std::optional<std::string> cliente{};
    std::optional<std::string> vendedor{};
    bool cancelada = false;
    dominio::Dinheiro subtotal = 0;
    dominio::Dinheiro total = 0;
    std::vector<ItemParaTroca> itens{};
};
inline auto descrever(dominio::registro::De<VendaParaTroca>) {
    namespace r = dominio::registro;
    using V = VendaParaTroca;
    return r::estrito("VendaParaTroca", r::campo("numero", &V::numero), r::campo("data", &V::data),
                      r::campo("data_hora", &V::data_hora), r::campo("dias", &V::dias),
                      r::campo("cliente", &V::cliente), r::campo("vendedor", &V::vendedor),
                      r::campo("cancelada", &V::cancelada), r::campo("subtotal", &V::subtotal),
                      r::campo("total", &V::total), r::campo("itens", &V::itens));
}

// The sale with its items, the pieces already exchanged and the warranty end dates; none when no
// sale has that number.
Resultado<std::optional<VendaParaTroca>> ler_venda_para_troca(const Conexao& c, std::int64_t numero);

struct TrocaGravada {
    std::int64_t troca = 0;
    std::string vale{};
    dominio::Dinheiro valor = 0;
    std::int64_t pecas = 0;
    bool volta_estoque = false;
    dominio::Dinheiro comissao_estornada = 0;
    std::string data_hora{};
};

// A fresh random tail for a voucher code (the last 32 bits of a version-7 UUID).
using GeradorDeVale = std::function<std::uint32_t()>;
inline constexpr int tentativas_codigo_vale = 5;

// Inside the caller's BEGIN IMMEDIATE: re-checks the cancellation and what each line may still
// give back, values the pieces, takes back commission, issues the voucher (five tries for a free
// code), writes the exchange, its lines and, unless the pieces are defective, their stock return.
// `pedido` has passed validar_pedido_troca; `venda` was read by ler_venda_para_troca.
Resultado<TrocaGravada> registrar_troca(const Conexao& transacao, const VendaParaTroca& venda,
                                        const dominio::PedidoTroca& pedido, std::string_view computador,
                                        std::string_view login, const std::optional<std::string>& autorizado_por,
                                        const GeradorDeVale& gerar);

struct SaldoVale {
    std::string codigo{};
    dominio::Dinheiro valor = 0;
    dominio::Dinheiro saldo = 0;
    std::string criado_em{};  // local dd/mm/aaaa
};
inline auto descrever(dominio::registro::De<SaldoVale>) {
    namespace r = dominio::registro;
    return r::estrito("SaldoVale", r::campo("codigo", &SaldoVale::codigo), r::campo("valor", &SaldoVale::valor),
                      r::campo("saldo", &SaldoVale::saldo), r::campo("criado_em", &SaldoVale::criado_em));
}
// `codigo` already normalised (normalizar_codigo_vale); none when no voucher has it.
Resultado<std::optional<SaldoVale>> consultar_vale(const Conexao& c, std::string_view codigo);

// ---- For the sale's transaction ----

struct ValeParaUso {
    std::int64_t vale_id = 0;
    dominio::Dinheiro saldo = 0;
};
// The voucher by its code as typed (spaces, dashes and case do not matter). A code of the wrong
// form is refused with "Código de vale-troca inválido."; none when no voucher has it.
Resultado<std::optional<ValeParaUso>> buscar_vale_para_uso(const Conexao& c, std::string_view codigo_digitado);
// The one use of a voucher by a sale. The database refuses a use above the balance
// ("saldo do vale-troca insuficiente") and a second use by the same sale.
Resultado<void> registrar_uso_vale(const Conexao& transacao, std::int64_t vale_id, std::int64_t venda_id,
                                   dominio::Dinheiro valor);

}  // namespace balcora::dados::trocas
