/*
 * Normalises and checks stock entries, adjustments and inventory counts, and supplies their
 * messages, names and journal note. The two validar functions take the request by value, clean its
 * text, check its lines and return the cleaned copy, so a caller must continue with the returned
 * value and not its own. Checking stops at the first failure, so the order of the checks decides
 * which message is given.
 */
#include "dominio/estoque.hpp"

#include <algorithm>
#include <unordered_set>

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

// The checks that an entry, an adjustment and an inventory share: some lines,
// not too many, and each variation once.
template <class Linha>
std::expected<void, ErroEstoque> conferir_linhas(const std::vector<Linha>& linhas) {
    if (linhas.empty()) return std::unexpected(ErroEstoque::sem_itens);
    // Testing the size before the set is built keeps it to at most 500 ids.
    if (linhas.size() > maximo_linhas_estoque) return std::unexpected(ErroEstoque::itens_demais);
    std::unordered_set<std::int64_t> vistas;
    vistas.reserve(linhas.size());
    // The test fills the set as it goes: insert reports false for an id already there, so 7, 9, 7
    // stops at the third line.
    if (!std::ranges::all_of(linhas, [&](const Linha& l) { return vistas.insert(l.variacao_id).second; })) {
        return std::unexpected(ErroEstoque::variacao_repetida);
    }
    return {};
}

bool acima_do_maximo(std::int64_t quantidade) {
    // Comparing with both bounds avoids taking the absolute value, which overflows for the most
    // negative number. Exactly 1,000,000 either way passes.
    return quantidade > maximo_pecas_estoque || quantidade < -maximo_pecas_estoque;
}

}  // namespace

std::string mensagem(ErroEstoque e) {
    switch (e) {
        case ErroEstoque::sem_itens: return "Informe a quantidade de pelo menos uma variação.";
        case ErroEstoque::itens_demais: return "Lance no máximo 500 variações de uma vez.";
        case ErroEstoque::variacao_repetida: return "A mesma variação aparece duas vezes no lançamento.";
        case ErroEstoque::entrada_nao_positiva: return "Na entrada, a quantidade precisa ser maior que zero.";
        case ErroEstoque::ajuste_zero:
            return "No ajuste, use quantidade positiva para somar e negativa para tirar (diferente de zero).";
        case ErroEstoque::quantidade_grande: return "Quantidade grande demais: use até 1.000.000 peças.";
        case ErroEstoque::motivo_curto:
            return "Explique o motivo do ajuste (ex.: peça avariada, correção de contagem).";
        case ErroEstoque::observacao_invalida:
            return "O motivo pode ter no máximo 200 caracteres, sem caracteres especiais de controle.";
        case ErroEstoque::contagem_negativa: return "A contagem do inventário não pode ser negativa.";
    }
    return {};
}

std::string_view nome(TipoLancamento t) { return t == TipoLancamento::entrada ? "entrada" : "ajuste"; }

std::string_view nome(TipoMovimento t) {
    switch (t) {
        case TipoMovimento::inicial: return "inicial";
        case TipoMovimento::entrada: return "entrada";
        case TipoMovimento::ajuste: return "ajuste";
        case TipoMovimento::venda: return "venda";
        case TipoMovimento::troca: return "troca";
    }
    return {};
}

TipoMovimento tipo_do_lancamento(TipoLancamento t) {
    return t == TipoLancamento::entrada ? TipoMovimento::entrada : TipoMovimento::ajuste;
}

std::string nota_do_inventario(std::string_view observacao) {
    if (observacao.empty()) return "Inventário";
    // The cut is made on decoded characters because cutting UTF-8 bytes could split an accented
    // letter. The prefix takes 12 characters, so 188 remain for the observation.
    const std::u32string nota = caracteres(std::string("Inventário: ") + std::string(observacao));
    return utf8(std::u32string_view(nota).substr(0, 200));
}

std::expected<std::string, ErroEstoque> normalizar_observacao(std::string_view texto) {
    std::string normal = juntar_espacos(texto);
    // The limits apply to the text after juntar_espacos, which is the text returned.
    if (contar_caracteres(normal) > 200 || tem_controle(normal)) {
        return std::unexpected(ErroEstoque::observacao_invalida);
    }
    return normal;
}

std::expected<Lancamento, ErroEstoque> validar_lancamento(Lancamento l) {
    auto motivo = normalizar_observacao(l.motivo);
    if (!motivo) return std::unexpected(motivo.error());
    l.motivo = std::move(*motivo);

    if (l.tipo == TipoLancamento::entrada) {
        if (std::ranges::any_of(l.itens, [](const ItemLancamento& i) { return i.quantidade < 0; })) {
            return std::unexpected(ErroEstoque::entrada_nao_positiva);
        }
        // Zero lines go before conferir_linhas, so they count neither towards the 500 nor as
        // repeats: variation 7 with 0 and again with 5 is accepted as one line. An entry of zeros
        // alone becomes empty and gives sem_itens.
        std::erase_if(l.itens, [](const ItemLancamento& i) { return i.quantidade == 0; });
    }
    if (auto ok = conferir_linhas(l.itens); !ok) return std::unexpected(ok.error());
    for (const ItemLancamento& item : l.itens) {
        // Entries have lost their zeros by now, so only an adjustment can fail here.
        if (item.quantidade == 0) return std::unexpected(ErroEstoque::ajuste_zero);
        if (acima_do_maximo(item.quantidade)) return std::unexpected(ErroEstoque::quantidade_grande);
    }
    // The length is that of the normalised reason. An entry may have none.
    if (l.tipo == TipoLancamento::ajuste && contar_caracteres(l.motivo) < 3) {
        return std::unexpected(ErroEstoque::motivo_curto);
    }
    return l;
}

std::expected<Inventario, ErroEstoque> validar_inventario(Inventario inv) {
    auto observacao = normalizar_observacao(inv.observacao);
    if (!observacao) return std::unexpected(observacao.error());
    inv.observacao = std::move(*observacao);
    if (auto ok = conferir_linhas(inv.contagens); !ok) return std::unexpected(ok.error());
    for (const Contagem& c : inv.contagens) {
        // A count of zero is valid and its line is kept, unlike a zero line in an entry.
        if (c.contado < 0) return std::unexpected(ErroEstoque::contagem_negativa);
        if (c.contado > maximo_pecas_estoque) return std::unexpected(ErroEstoque::quantidade_grande);
    }
    return inv;
}

}  // namespace balcora::dominio
