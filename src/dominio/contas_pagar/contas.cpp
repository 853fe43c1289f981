/*
 * Turns a typed bill, or the instalments of an invoice, into the rows to insert, and builds the
 * sentences that go with paying and cancelling bills. Both planners check their input as they go
 * and return either the complete list or one ErroConta, never a partial list. They share the value
 * range check and the calendar's date reading, and mensagem turns the error into the sentence to
 * show. Nothing is kept between calls, so the same input gives the same rows.
 */
#include "dominio/contas_pagar/contas.hpp"

#include <algorithm>
#include <set>

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

// Pads but never cuts: 7 at width 3 gives "007" and 1000 stays "1000". The size test also keeps
// the unsigned subtraction from wrapping.
std::string com_zeros(std::size_t n, std::size_t largura) {
    std::string s = std::to_string(n);
    return s.size() >= largura ? s : std::string(largura - s.size(), '0') + s;
}

bool valor_aceito(Dinheiro v) {
    return v >= 1 && v <= valor_maximo_conta;
}

}  // namespace

std::string mensagem(ErroConta e) {
    switch (e) {
        case ErroConta::descricao:
            return "Descreva a conta (2 a 80 letras).";
        case ErroConta::fornecedor:
            return "O fornecedor tem no máximo 80 letras.";
        case ErroConta::valor:
            return "Valor da conta inválido.";
        case ErroConta::vezes:
            return "Repita de 1 a 12 meses.";
        case ErroConta::vencimento:
            return "Data de vencimento inválida.";
        case ErroConta::data_do_mes:
            return "Data inválida.";
        case ErroConta::motivo:
            return "Explique por que a conta foi cancelada (3 a 120 letras).";
        case ErroConta::duplicata_invalida:
            return "Duplicata da nota com data ou valor inválido.";
    }
    return "Valor da conta inválido.";
}

std::expected<std::vector<ContaPlanejada>, ErroConta> planejar_contas(const NovaConta& nova) {
    const std::string descricao = juntar_espacos(nova.descricao);
    const std::string fornecedor = juntar_espacos(nova.fornecedor);
    const std::size_t letras = contar_caracteres(descricao);
    // The order of these checks decides which error is reported when several fields are wrong.
    if (letras < 2 || letras > 80) return std::unexpected(ErroConta::descricao);
    if (contar_caracteres(fornecedor) > 80) return std::unexpected(ErroConta::fornecedor);
    if (!valor_aceito(nova.valor)) return std::unexpected(ErroConta::valor);
    if (nova.vezes < 1 || nova.vezes > 12) return std::unexpected(ErroConta::vezes);
    const auto digitada = data_de_texto(nova.vencimento);
    if (!digitada) return std::unexpected(ErroConta::vencimento);

    std::vector<ContaPlanejada> contas;
    for (std::uint32_t k = 0; k < nova.vezes; ++k) {
        // Counting from the typed date keeps a shortened month from lowering the ones after it:
        // 2024-01-31 three times gives 31 January, 29 February and 31 March.
        const auto [ano, mes] = avancar_mes(digitada->ano, digitada->mes, static_cast<std::int32_t>(k));
        const auto data = criar_data(ano, mes, std::min(digitada->dia, dias_no_mes(ano, mes)));
        // The typed date is already valid and the day is lowered to fit, so this fails only when a
        // repetition passes the last accepted year, as 2200-12 repeated twice does.
        if (!data) return std::unexpected(ErroConta::data_do_mes);
        std::string texto = descricao;
        if (nova.vezes > 1) texto += " (" + std::to_string(k + 1) + "/" + std::to_string(nova.vezes) + ")";
        contas.push_back({primeiros_caracteres(texto, 80), fornecedor, *data, nova.valor});
    }
    return contas;
}

std::expected<std::string, ErroConta> normalizar_motivo_cancelamento_conta(std::string_view motivo) {
    std::string m = juntar_espacos(motivo);
    const std::size_t letras = contar_caracteres(m);
    if (letras < 3 || letras > 120) return std::unexpected(ErroConta::motivo);
    return m;
}

std::expected<std::vector<ContaPlanejada>, ErroConta> planejar_contas_da_nota(
    std::span<const DuplicataDaNota> duplicatas, std::string_view numero_nota, std::string_view fornecedor) {
    std::vector<ContaPlanejada> contas;
    // Holds the final numbers, suffix included, so a suffixed number is also protected from later
    // repeats.
    std::set<std::string> usados;
    const std::string nome = primeiros_caracteres(fornecedor, 80);
    for (std::size_t i = 0; i < duplicatas.size(); ++i) {
        const DuplicataDaNota& d = duplicatas[i];
        const std::size_t posicao = i + 1;
        const auto vencimento = data_de_texto(d.vencimento);
        if (!vencimento || !valor_aceito(d.valor)) return std::unexpected(ErroConta::duplicata_invalida);

        std::string base(aparar(d.numero));
        // A position number can clash with one written in the note, so it goes through the same
        // loop below.
        if (base.empty()) base = com_zeros(posicao, 3);
        std::string numero = primeiros_caracteres(base, 60);
        // With the numbers "1 (3)", "1" and "1", the third first tries "1 (3)", finds it taken and
        // becomes "1 (3-1)".
        for (std::size_t repeticao = 0; usados.contains(numero); ++repeticao) {
            const std::string sufixo = " (" + std::to_string(posicao) +
                                       (repeticao ? "-" + std::to_string(repeticao) : std::string()) + ")";
            // The base gives up room for the suffix, so the number stays within 60 characters and
            // the part that makes it unique is never cut.
            numero = primeiros_caracteres(base, 60 - sufixo.size()) + sufixo;
        }
        usados.insert(numero);
        // The description may lose its end at 80 characters, but the number also goes whole into
        // its own field.
        contas.push_back(
            {primeiros_caracteres("NF " + std::string(numero_nota) + " · duplicata " + numero, 80), nome,
             *vencimento, d.valor, numero});
    }
    return contas;
}

// The id comes before the description, so the cut to 100 can only shorten the description.
std::string motivo_da_sangria(std::int64_t conta_id, std::string_view descricao) {
    return primeiros_caracteres(
        "Conta a pagar nº " + std::to_string(conta_id) + ": " + std::string(descricao), 100);
}

std::string frase_gaveta_insuficiente(Dinheiro na_gaveta, Dinheiro valor) {
    return "A gaveta tem " + texto_dinheiro(na_gaveta) + " em dinheiro: não dá para pagar " +
           texto_dinheiro(valor) + ".";
}

}  // namespace balcora::dominio
