#pragma once
// Bills to pay: a bill typed by hand (possibly repeated monthly) and the bills
// made from a purchase invoice's instalments ("duplicatas"). The rules here
// decide what is written; the data layer writes it.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/calendario.hpp"
#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"

namespace balcora::dominio {

enum class ErroConta : std::uint8_t {
    descricao,           // "Descreva a conta (2 a 80 letras)."
    fornecedor,          // "O fornecedor tem no máximo 80 letras."
    valor,               // "Valor da conta inválido."
    vezes,               // "Repita de 1 a 12 meses."
    vencimento,          // "Data de vencimento inválida."
    data_do_mes,         // "Data inválida."
    motivo,              // "Explique por que a conta foi cancelada (3 a 120 letras)."
    duplicata_invalida,  // "Duplicata da nota com data ou valor inválido."
};
std::string mensagem(ErroConta e);

inline constexpr Dinheiro valor_maximo_conta = 100000000;  // R$ 1.000.000,00

// Where the money of a payment came from: this computer's drawer, or outside it.
enum class FormaDaConta : std::uint8_t { caixa, fora };
inline constexpr std::string_view nome_forma(FormaDaConta f) {
    return f == FormaDaConta::caixa ? "caixa" : "fora";
}
inline registro::Enumeracao<FormaDaConta> descrever(registro::De<FormaDaConta>) {
    return {"FormaDaConta", 2, nome_forma};
}

struct NovaConta {
    std::string descricao;
    std::string fornecedor;
    std::string vencimento;  // YYYY-MM-DD; characters after the tenth are not looked at
    Dinheiro valor = 0;
    std::uint32_t vezes = 1;
};
inline auto descrever(registro::De<NovaConta>) {
    using namespace registro;
    using C = NovaConta;
    return livre("NovaConta", campo("descricao", &C::descricao), padrao("fornecedor", &C::fornecedor),
                 campo("vencimento", &C::vencimento), campo("valor", &C::valor), padrao("vezes", &C::vezes));
}

// One row to insert.
struct ContaPlanejada {
    std::string descricao;
    std::string fornecedor;
    Data vencimento;
    Dinheiro valor = 0;
    std::string duplicata{};  // empty for a bill typed by hand

    bool operator==(const ContaPlanejada&) const = default;
};

// The bills of a typed entry, one per month in due-date order: texts with
// their white space collapsed, the typed day kept in every month (lowered to
// the month's length), each month counted from the typed date, the full amount
// in every month, " (k/n)" after the description when repeated, cut to 80.
std::expected<std::vector<ContaPlanejada>, ErroConta> planejar_contas(const NovaConta& nova);

// The reason of a cancellation, white space collapsed, 3 to 120 characters.
std::expected<std::string, ErroConta> normalizar_motivo_cancelamento_conta(std::string_view motivo);

// An invoice instalment as the bills take it.
struct DuplicataDaNota {
    std::string numero;      // as read, possibly empty
    std::string vencimento;  // as read
    Dinheiro valor = 0;
};

// The bills of an invoice's instalments, in document order. Each needs a valid
// due date and a value of 1 centavo to R$ 1.000.000,00, else the whole list is
// refused. The due date is written as a plain date even when the note wrote a
// time after it. The instalment's number is its trimmed `numero`, or its
// position written with three digits; a number that an earlier instalment of
// the same note already took gets " (position)" after it, so that no
// instalment is ever swallowed as a repeat of another: calling again for the
// same note yields the same numbers, which is what keeps it from doubling.
std::expected<std::vector<ContaPlanejada>, ErroConta> planejar_contas_da_nota(
    std::span<const DuplicataDaNota> duplicatas, std::string_view numero_nota, std::string_view fornecedor);

// "Conta a pagar nº 12: Aluguel", cut to 100 characters: the drawer movement's reason.
std::string motivo_da_sangria(std::int64_t conta_id, std::string_view descricao);

// "A gaveta tem R$ 50,00 em dinheiro: não dá para pagar R$ 50,01."
std::string frase_gaveta_insuficiente(Dinheiro na_gaveta, Dinheiro valor);

}  // namespace balcora::dominio
