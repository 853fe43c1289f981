#pragma once
// The sale's rules between the till screen and the sale transaction: the
// request is checked and normalised, the priced lines become totals and
// change, and a manual discount is held to the ceiling of the seller's
// profile or of the person who authorised it.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/documento.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::dominio {

enum class FormaPagamento : std::uint8_t { dinheiro, pix, debito, credito, crediario, vale_troca, cashback };

// The exact, case-sensitive serialised name; anything else is no form.
std::optional<FormaPagamento> forma_de_texto(std::string_view texto);
std::string_view nome_da_forma(FormaPagamento forma);

struct ErroVenda {
    enum class Tipo : std::uint8_t {
        sem_itens,                  // 0
        itens_demais,               // 1
        quantidade_invalida,        // 2
        sem_preco,                  // 3  texto: the piece
        identificacao_invalida,     // 4
        sem_pagamento,              // 5
        pagamentos_demais,          // 6
        pagamento_nao_positivo,     // 7
        desconto_acima_de_100,      // 8
        desconto_invalido,          // 9
        acima_do_total,             // 10 valor: the sale's total
        falta_receber,              // 11 valor: what is missing
        acima_do_teto,              // 12 percentual: the discount; teto: the seller's ceiling
        crediario_incompleto,       // 13
        cpf_nota,                   // 14 documento: the document rule's refusal
        forma_repetida,             // 15
        vale_troca_invalido,        // 16
        acima_do_teto_autorizador,  // 17 teto: the authoriser's ceiling
        cashback_sem_cliente,       // 18
        avulso,                     // 19 texto: one of the loose-line reasons below
        dinheiro,                   // 20 erro_dinheiro
    };

    Tipo tipo;
    std::string texto{};
    Dinheiro valor = 0;
    Taxa percentual = 0;
    Taxa teto = 0;
    ErroDocumento documento = ErroDocumento::tamanho;
    ErroDinheiro erro_dinheiro = ErroDinheiro::grande_demais;

    static ErroVenda sem_preco(std::string peca) { return {.tipo = Tipo::sem_preco, .texto = std::move(peca)}; }
    static ErroVenda de(ErroDinheiro e) { return {.tipo = Tipo::dinheiro, .erro_dinheiro = e}; }

    bool operator==(const ErroVenda&) const = default;
};

inline constexpr std::string_view motivo_avulsos_demais = "use no máximo 20 linhas avulsas numa venda.";
inline constexpr std::string_view motivo_avulso_descricao = "escreva a descrição (de 2 a 60 letras).";
inline constexpr std::string_view motivo_avulso_valor = "o valor vai de R$ 0,01 a R$ 50.000,00.";

std::string mensagem(const ErroVenda& e);

inline constexpr std::size_t maximo_linhas_venda = 200;
inline constexpr std::size_t maximo_avulsos = 20;
inline constexpr std::int64_t maximo_pecas_item = 999;
inline constexpr std::size_t maximo_pagamentos = 6;
inline constexpr std::uint8_t maximo_parcelas_venda = 12;
inline constexpr Dinheiro maximo_avulso = 5'000'000;

struct ItemPedido {
    std::int64_t variacao_id = 0;
    std::int64_t quantidade = 0;

    bool operator==(const ItemPedido&) const = default;
};

struct SemDesconto {
    bool operator==(const SemDesconto&) const = default;
};
struct DescontoPercentual {
    Taxa percentual = 0;
    bool operator==(const DescontoPercentual&) const = default;
};
struct DescontoValor {
    Dinheiro valor = 0;
    bool operator==(const DescontoValor&) const = default;
};
using Desconto = std::variant<SemDesconto, DescontoPercentual, DescontoValor>;

struct Pagamento {
    FormaPagamento forma = FormaPagamento::dinheiro;
    Dinheiro valor = 0;

    bool operator==(const Pagamento&) const = default;
};

// A loose line typed at the till, with no product.
struct ItemAvulso {
    std::string descricao{};
    Dinheiro valor = 0;

    bool operator==(const ItemAvulso&) const = default;
};

struct PedidoVenda {
    std::string chave{};  // made once per sale by the screen: a repeated request finds the sale it made
    std::vector<ItemPedido> itens{};
    Desconto desconto{};
    std::vector<Pagamento> pagamentos{};
    std::optional<std::int64_t> vendedor_id{};
    std::optional<std::int64_t> cliente_id{};
    std::optional<std::uint8_t> parcelas{};
    std::optional<std::string> vale_troca{};
    std::optional<std::string> cpf_nota{};
    std::optional<std::int64_t> condicional_id{};
    std::optional<std::int64_t> orcamento_id{};
    std::vector<ItemAvulso> avulsos{};

    bool operator==(const PedidoVenda&) const = default;
};

// The JSON forms of the sale request and its parts, each also read from an
// array of its fields in order. The discount's tagged form ({tipo, valor} or
// [tipo, valor]) is read by the sale command's reader.
inline registro::Enumeracao<FormaPagamento> descrever(registro::De<FormaPagamento>) {
    return {"FormaPagamento", 7, nome_da_forma};
}
inline auto descrever(registro::De<ItemPedido>) {
    return registro::estrito("ItemPedido", registro::campo("variacao_id", &ItemPedido::variacao_id),
                             registro::campo("quantidade", &ItemPedido::quantidade))
        .tambem_lista();
}
inline auto descrever(registro::De<Pagamento>) {
    return registro::estrito("Pagamento", registro::campo("forma", &Pagamento::forma),
                             registro::campo("valor", &Pagamento::valor))
        .tambem_lista();
}
inline auto descrever(registro::De<ItemAvulso>) {
    return registro::estrito("ItemAvulso", registro::campo("descricao", &ItemAvulso::descricao),
                             registro::campo("valor", &ItemAvulso::valor))
        .tambem_lista();
}
inline auto descrever(registro::De<PedidoVenda>) {
    using P = PedidoVenda;
    return registro::estrito("PedidoVenda", registro::campo("chave", &P::chave), registro::campo("itens", &P::itens),
                             registro::padrao("desconto", &P::desconto), registro::campo("pagamentos", &P::pagamentos),
                             registro::campo("vendedor_id", &P::vendedor_id), registro::campo("cliente_id", &P::cliente_id),
                             registro::campo("parcelas", &P::parcelas), registro::campo("vale_troca", &P::vale_troca),
                             registro::campo("cpf_nota", &P::cpf_nota),
                             registro::campo("condicional_id", &P::condicional_id),
                             registro::campo("orcamento_id", &P::orcamento_id), registro::padrao("avulsos", &P::avulsos))
        .tambem_lista();
}

std::expected<PedidoVenda, ErroVenda> validar_venda(PedidoVenda pedido);

// VT followed by eight hexadecimal characters, from whatever was typed around them.
std::optional<std::string> normalizar_codigo_vale(std::string_view texto);

// A priced line: its total and, for a product line, its pieces (0 for a loose line).
struct LinhaVenda {
    Dinheiro total = 0;
    std::int64_t quantidade = 0;
};

struct TotaisVenda {
    Dinheiro subtotal = 0;
    Dinheiro desconto_promocoes = 0;
    Dinheiro desconto = 0;
    Dinheiro total = 0;
    Dinheiro recebido = 0;
    Dinheiro troco = 0;
    std::int64_t pecas = 0;

    bool operator==(const TotaisVenda&) const = default;
};

std::expected<TotaisVenda, ErroVenda> calcular_totais_venda(std::span<const LinhaVenda> linhas,
                                                            Dinheiro desconto_promocoes, const Desconto& desconto,
                                                            std::span<const Pagamento> pagamentos);

// The person whose credentials the sale command checked, and for which permission.
struct Autorizador {
    std::string login{};
    Perfil perfil;
    Permissao permissao;
};

// The authoriser's login when the discount needed one and it suffices; nothing when none was needed.
std::expected<std::optional<std::string>, ErroVenda> conferir_limite_desconto(
    const TotaisVenda& totais, Perfil vendedor, const std::optional<Autorizador>& autorizador);

// A code scanned or typed at the till as the catalogue could hold it: white
// space around it removed, then 1 to 20 ASCII letters and digits, case kept;
// none for anything else, which no variation can have.
std::optional<std::string_view> codigo_de_leitura(std::string_view digitado);

// A stored promotion's rule: "percentual" with its percentage, "leve_pague"
// with both numbers, every value within 32 bits; anything else forms no rule.
std::optional<RegraPromocao> regra_promocao(std::string_view tipo, std::optional<std::int64_t> percentual,
                                            std::optional<std::int64_t> leve, std::optional<std::int64_t> pague);

}  // namespace balcora::dominio
