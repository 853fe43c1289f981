/*
 * Takes a sale from the raw till request to checked totals, keeping no state between calls.
 * validar_venda checks and normalises its own copy of the request, calcular_totais_venda turns
 * priced lines, promotions, the manual discount and the payments into totals and change, and
 * conferir_limite_desconto holds the manual discount in those totals to the seller's or the
 * authoriser's ceiling. Each of these stops at its first refusal and answers an ErroVenda, which
 * mensagem words in Portuguese for the screen. The remaining functions turn text into payment
 * forms, voucher codes, catalogue codes and promotion rules.
 */
#include "dominio/venda.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

using T = ErroVenda::Tipo;

// The index is the enumerator's value: forma_de_texto casts a position to FormaPagamento and
// nome_da_forma indexes with the enum, so both lists must keep the same order and length. "debito"
// at index 2 is FormaPagamento::debito.
constexpr std::array<std::string_view, 7> nomes_formas{"dinheiro", "pix",        "debito",  "credito",
                                                       "crediario", "vale_troca", "cashback"};

// The other fields keep their defaults, so this suits refusals whose message needs nothing beyond
// the type.
std::unexpected<ErroVenda> falha(T tipo) { return std::unexpected(ErroVenda{.tipo = tipo}); }

std::unexpected<ErroVenda> falha_avulso(std::string_view motivo) {
    return std::unexpected(ErroVenda{.tipo = T::avulso, .texto = std::string(motivo)});
}

std::unexpected<ErroVenda> falha(ErroDinheiro e) { return std::unexpected(ErroVenda::de(e)); }

// 8 to 64 ASCII letters, digits or hyphens; a UUID written with hyphens has 36 characters and
// fits.
bool chave_valida(std::string_view chave) {
    return chave.size() >= 8 && chave.size() <= 64 && std::ranges::all_of(chave, [](char c) {
               return eh_digito_ascii(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
           });
}

bool tem_forma(const PedidoVenda& p, FormaPagamento forma) {
    return std::ranges::any_of(p.pagamentos, [forma](const Pagamento& pg) { return pg.forma == forma; });
}

// Edits the lines in place and stops at the first bad one, leaving earlier ones already rewritten.
// That does no harm in validar_venda, which then drops its copy and answers only the error.
std::expected<void, ErroVenda> normalizar_avulsos(std::vector<ItemAvulso>& avulsos) {
    for (ItemAvulso& a : avulsos) {
        std::u32string letras = caracteres(juntar_espacos(a.descricao));
        std::erase_if(letras, eh_controle);
        // The length is measured on the char32_t text, not on UTF-8 bytes, and after control
        // characters are gone, so they can't help a description reach the minimum of 2.
        if (letras.size() < 2 || letras.size() > 60) return falha_avulso(motivo_avulso_descricao);
        a.descricao = utf8(letras);
        if (a.valor < 1 || a.valor > maximo_avulso) return falha_avulso(motivo_avulso_valor);
    }
    return {};
}

// Lines of one variation become one line at the first one's place.
std::expected<void, ErroVenda> juntar_itens(std::vector<ItemPedido>& itens) {
    // Each quantity is checked before anything is added up: with both terms at most 999 the
    // running sum below can't overflow, and a negative line can't offset a large one.
    for (const ItemPedido& i : itens) {
        if (i.quantidade < 1 || i.quantidade > maximo_pecas_item) return falha(T::quantidade_invalida);
    }
    std::vector<ItemPedido> juntos;
    std::unordered_map<std::int64_t, std::size_t> posicao;
    juntos.reserve(itens.size());
    for (const ItemPedido& i : itens) {
        // The value stored is the index the new line is about to take in juntos; for a variation
        // already seen, try_emplace changes nothing and gives back the earlier index.
        auto [it, nova] = posicao.try_emplace(i.variacao_id, juntos.size());
        if (nova) {
            juntos.push_back(i);
            continue;
        }
        ItemPedido& linha = juntos[it->second];
        linha.quantidade += i.quantidade;
        // The limit holds for the merged line too: 600 and 500 pieces of one variation pass one by
        // one but are refused together as 1100.
        if (linha.quantidade > maximo_pecas_item) return falha(T::quantidade_invalida);
    }
    itens = std::move(juntos);
    return {};
}

std::expected<void, ErroVenda> conferir_pagamentos(const std::vector<Pagamento>& pagamentos) {
    if (pagamentos.empty()) return falha(T::sem_pagamento);
    if (pagamentos.size() > maximo_pagamentos) return falha(T::pagamentos_demais);
    if (std::ranges::any_of(pagamentos, [](const Pagamento& p) { return p.valor < 1; })) {
        return falha(T::pagamento_nao_positivo);
    }
    // The enum is stored in one byte, so 256 entries cover whatever value the cast gives and the
    // index stays in range.
    std::array<bool, 256> vistas{};  // indexed by the form's byte
    for (const Pagamento& p : pagamentos) {
        bool& vista = vistas[static_cast<std::uint8_t>(p.forma)];
        if (vista) return falha(T::forma_repetida);
        vista = true;
    }
    return {};
}

// A blank field counts as not given and becomes empty instead of an error. Otherwise the typed
// text is replaced by the number validar_documento answers, and its refusal travels inside
// ErroVenda so that mensagem can explain it.
std::expected<void, ErroVenda> normalizar_cpf_nota(std::optional<std::string>& cpf_nota) {
    if (!cpf_nota) return {};
    const std::string_view aparado = aparar(*cpf_nota);
    if (aparado.empty()) {
        cpf_nota.reset();
        return {};
    }
    auto documento = validar_documento(aparado);
    if (!documento) return std::unexpected(ErroVenda{.tipo = T::cpf_nota, .documento = documento.error()});
    cpf_nota = std::move(documento->numero);
    return {};
}

// A discount of zero, by percentage or by value, becomes SemDesconto, so equal requests compare
// equal however the screen sent "no discount".
void normalizar_desconto(Desconto& desconto) {
    const bool zero = std::visit(
        [](const auto& d) {
            using D = std::decay_t<decltype(d)>;
            // if constexpr is needed because the lambda is instantiated for each alternative and
            // SemDesconto has neither field to read.
            if constexpr (std::is_same_v<D, DescontoPercentual>) return d.percentual == 0;
            else if constexpr (std::is_same_v<D, DescontoValor>) return d.valor == 0;
            else return false;
        },
        desconto);
    if (zero) desconto = SemDesconto{};
}

// Checks only what can be judged without prices; 10000 stands for 100%. Whether a discount by
// value is too large depends on the subtotal, so calcular_totais_venda decides it.
std::expected<void, ErroVenda> conferir_desconto(const Desconto& desconto) {
    if (const auto* p = std::get_if<DescontoPercentual>(&desconto); p && p->percentual > 10000) {
        return falha(T::desconto_acima_de_100);
    }
    if (const auto* v = std::get_if<DescontoValor>(&desconto); v && v->valor < 0) return falha(T::desconto_invalido);
    return {};
}

// discount × 10000 > base × teto, exactly.
bool passa_do_teto(Dinheiro desconto, Dinheiro base, Taxa teto) {
    // Comparing products avoids the rounding of a division, and 128 bits keep a large amount from
    // overflowing. With a base of 10000 and a ceiling of 1500, a discount of 1500 gives 15,000,000
    // on both sides and still passes; 1501 does not.
    return static_cast<__int128>(desconto) * 10000 > static_cast<__int128>(base) * teto;
}

}  // namespace

std::optional<FormaPagamento> forma_de_texto(std::string_view texto) {
    auto it = std::ranges::find(nomes_formas, texto);
    if (it == nomes_formas.end()) return std::nullopt;
    return static_cast<FormaPagamento>(it - nomes_formas.begin());
}

// A value outside the table gives an empty name instead of reading past its end.
std::string_view nome_da_forma(FormaPagamento forma) {
    const auto i = static_cast<std::size_t>(forma);
    return i < nomes_formas.size() ? nomes_formas[i] : std::string_view{};
}

// Uses the fields that go with e.tipo, so whoever builds the error must fill them. The switch has
// no default, which lets the compiler warn when a new type has no message; the last return serves
// only values outside the enum.
std::string mensagem(const ErroVenda& e) {
    switch (e.tipo) {
        case T::sem_itens: return "A venda não tem itens.";
        case T::itens_demais:
            return fmt::format("A venda passou de {} itens. Finalize e comece outra.", maximo_linhas_venda);
        case T::quantidade_invalida:
            return fmt::format("Quantidade inválida: use de 1 a {} peças por item.", maximo_pecas_item);
        case T::sem_preco: return e.texto + " está sem preço no cadastro. Chame o gerente.";
        case T::identificacao_invalida: return "Identificação da venda inválida. Feche e abra a tela do caixa.";
        case T::sem_pagamento: return "Informe como o cliente vai pagar.";
        case T::pagamentos_demais:
            return fmt::format("Use no máximo {} formas de pagamento numa venda.", maximo_pagamentos);
        case T::pagamento_nao_positivo: return "O valor de cada pagamento precisa ser maior que zero.";
        case T::desconto_acima_de_100: return "O desconto não pode passar de 100%.";
        case T::desconto_invalido: return "O desconto precisa ser menor que o valor da venda.";
        case T::acima_do_total:
            return "Pix e cartão não podem passar do total da venda (" + texto_dinheiro(e.valor) +
                   "). Só dinheiro tem troco.";
        case T::falta_receber: return "Ainda falta receber " + texto_dinheiro(e.valor) + ".";
        case T::acima_do_teto:
            return "Desconto de " + texto_percentual(e.percentual) + " passa do limite de " +
                   texto_percentual(e.teto) + " do seu perfil. Peça a senha do gerente ou do dono.";
        case T::crediario_incompleto: return "Escolha o cliente e o número de parcelas do crediário.";
        case T::cpf_nota: return "CPF/CNPJ na nota: " + mensagem(e.documento);
        case T::forma_repetida: return "Use cada forma de pagamento uma vez só na venda.";
        case T::vale_troca_invalido: return "Digite o código do vale-troca (VT + 8 letras e números).";
        case T::acima_do_teto_autorizador:
            return "Quem autorizou pode dar no máximo " + texto_percentual(e.teto) + " de desconto.";
        case T::cashback_sem_cliente: return "Para pagar com cashback, escolha o cliente da venda.";
        case T::avulso: return "Venda avulsa: " + e.texto;
        case T::dinheiro: return mensagem(e.erro_dinheiro);
    }
    return e.texto;
}

std::optional<std::string> normalizar_codigo_vale(std::string_view texto) {
    // Separators and other characters are dropped and letters raised to upper case: "vt-12ab 34cd"
    // becomes "VT12AB34CD".
    std::string codigo;
    for (char c : texto) {
        if (c >= 'a' && c <= 'z') codigo += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || eh_digito_ascii(c)) codigo += c;
    }
    // substr throws when it starts past the end, and this runs before the size check, so the start
    // is capped for codes shorter than two characters.
    const bool hexadecimal = std::ranges::all_of(std::string_view(codigo).substr(std::min<std::size_t>(2, codigo.size())),
                                                 [](char c) { return eh_digito_ascii(c) || (c >= 'A' && c <= 'F'); });
    if (codigo.size() != 10 || !codigo.starts_with("VT") || !hexadecimal) return std::nullopt;
    return codigo;
}

std::expected<PedidoVenda, ErroVenda> validar_venda(PedidoVenda p) {
    if (!chave_valida(p.chave)) return falha(T::identificacao_invalida);
    if (p.itens.empty() && p.avulsos.empty()) return falha(T::sem_itens);
    // Counted before juntar_itens merges anything, so 201 lines of a single variation are refused
    // although they would become one.
    if (p.itens.size() + p.avulsos.size() > maximo_linhas_venda) return falha(T::itens_demais);
    if (p.avulsos.size() > maximo_avulsos) return falha_avulso(motivo_avulsos_demais);
    if (auto ok = normalizar_avulsos(p.avulsos); !ok) return std::unexpected(ok.error());
    if (auto ok = juntar_itens(p.itens); !ok) return std::unexpected(ok.error());
    if (auto ok = conferir_pagamentos(p.pagamentos); !ok) return std::unexpected(ok.error());

    if (tem_forma(p, FormaPagamento::crediario)) {
        if (!p.cliente_id || !p.parcelas || *p.parcelas < 1 || *p.parcelas > maximo_parcelas_venda) {
            return falha(T::crediario_incompleto);
        }
    } else {
        // Instalments without crediário are dropped, not refused, so later steps never see a
        // leftover from a form the customer gave up. The voucher code gets the same treatment
        // below.
        p.parcelas.reset();
    }
    if (tem_forma(p, FormaPagamento::cashback) && !p.cliente_id) return falha(T::cashback_sem_cliente);
    if (tem_forma(p, FormaPagamento::vale_troca)) {
        auto codigo = p.vale_troca ? normalizar_codigo_vale(*p.vale_troca) : std::nullopt;
        if (!codigo) return falha(T::vale_troca_invalido);
        p.vale_troca = std::move(codigo);
    } else {
        p.vale_troca.reset();
    }
    if (auto ok = normalizar_cpf_nota(p.cpf_nota); !ok) return std::unexpected(ok.error());
    if (auto ok = conferir_desconto(p.desconto); !ok) return std::unexpected(ok.error());
    normalizar_desconto(p.desconto);
    return p;
}

std::expected<TotaisVenda, ErroVenda> calcular_totais_venda(std::span<const LinhaVenda> linhas,
                                                            Dinheiro desconto_promocoes, const Desconto& desconto,
                                                            std::span<const Pagamento> pagamentos) {
    if (linhas.empty()) return falha(T::sem_itens);
    TotaisVenda t;
    for (const LinhaVenda& l : linhas) {
        auto subtotal = somar(t.subtotal, l.total);
        auto pecas = somar(t.pecas, l.quantidade);
        if (!subtotal) return falha(subtotal.error());
        if (!pecas) return falha(pecas.error());
        t.subtotal = *subtotal;
        t.pecas = *pecas;
    }

    // A subtotal of zero is refused here as well, since even a promotion discount of 0 is not
    // below it. After this line base is at least 1.
    if (desconto_promocoes < 0 || desconto_promocoes >= t.subtotal) return falha(T::desconto_invalido);
    t.desconto_promocoes = desconto_promocoes;
    const Dinheiro base = t.subtotal - desconto_promocoes;

    if (const auto* p = std::get_if<DescontoPercentual>(&desconto)) {
        auto valor = percentual_de(base, p->percentual);
        if (!valor) return falha(valor.error());
        t.desconto = *valor;
    } else if (const auto* v = std::get_if<DescontoValor>(&desconto)) {
        t.desconto = v->valor;
    }
    // A sale never reaches zero: what is left to pay is at least one centavo.
    if (t.desconto < 0 || t.desconto >= base) return falha(T::desconto_invalido);
    t.total = base - t.desconto;

    // Sums what was paid in forms that give no change. For a total of 8000, pix 5000 and cash 4000
    // give sem_troco 5000, recebido 9000 and troco 1000.
    Dinheiro sem_troco = 0;
    for (const Pagamento& p : pagamentos) {
        auto recebido = somar(t.recebido, p.valor);
        if (!recebido) return falha(recebido.error());
        t.recebido = *recebido;
        if (p.forma == FormaPagamento::dinheiro) continue;
        auto soma = somar(sem_troco, p.valor);
        if (!soma) return falha(soma.error());
        sem_troco = *soma;
    }
    // Keeping sem_troco within the total ensures the change never exceeds the cash handed over.
    if (sem_troco > t.total) return std::unexpected(ErroVenda{.tipo = T::acima_do_total, .valor = t.total});
    if (t.recebido < t.total) {
        return std::unexpected(ErroVenda{.tipo = T::falta_receber, .valor = t.total - t.recebido});
    }
    t.troco = t.recebido - t.total;
    return t;
}

// An empty optional is a success, meaning no authorisation was needed, even if an authoriser was
// supplied; a refusal comes only as ErroVenda.
std::expected<std::optional<std::string>, ErroVenda> conferir_limite_desconto(
    const TotaisVenda& totais, Perfil vendedor, const std::optional<Autorizador>& autorizador) {
    const Dinheiro desconto = totais.desconto;
    if (desconto == 0) return std::nullopt;
    auto base = subtrair(totais.subtotal, totais.desconto_promocoes);
    if (!base) return falha(base.error());
    // Totals that did not come from calcular_totais_venda could hold a discount the
    // sale would refuse; they are refused the same way, never divided by.
    if (desconto < 0 || desconto >= *base) return falha(T::desconto_invalido);

    const Taxa teto_vendedor = teto_desconto(vendedor);
    if (!passa_do_teto(desconto, *base, teto_vendedor)) return std::nullopt;

    // A person authorised for another permission counts as no authoriser, and the refusal then
    // quotes the seller's ceiling.
    if (autorizador && autorizador->permissao == Permissao::desconto_alto) {
        const Taxa teto = teto_desconto(autorizador->perfil);
        if (passa_do_teto(desconto, *base, teto)) {
            return std::unexpected(ErroVenda{.tipo = T::acima_do_teto_autorizador, .teto = teto});
        }
        return autorizador->login;
    }
    // Rounded up so the message never shows a percentage equal to the ceiling it broke: 3001 off
    // 30000 with a ceiling of 1000 gives 1001, where truncation would show 1000.
    const __int128 produto = static_cast<__int128>(desconto) * 10000;
    const auto percentual = static_cast<Taxa>((produto + *base - 1) / *base);
    return std::unexpected(ErroVenda{.tipo = T::acima_do_teto, .percentual = percentual, .teto = teto_vendedor});
}

// Answers a view, not a copy, so the text behind digitado must outlive the result.
std::optional<std::string_view> codigo_de_leitura(std::string_view digitado) {
    const std::string_view codigo = aparar(digitado);
    const bool ascii = std::ranges::all_of(
        codigo, [](char c) { return eh_digito_ascii(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    if (codigo.empty() || codigo.size() > 20 || !ascii) return std::nullopt;
    return codigo;
}

std::optional<RegraPromocao> regra_promocao(std::string_view tipo, std::optional<std::int64_t> percentual,
                                            std::optional<std::int64_t> leve, std::optional<std::int64_t> pague) {
    // The range is checked before the cast, which would otherwise wrap a negative or oversized
    // number into a plausible one.
    auto u32 = [](std::optional<std::int64_t> v) -> std::optional<std::uint32_t> {
        if (!v || *v < 0 || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(*v);
    };
    if (tipo == "percentual") {
        if (auto p = u32(percentual)) return PromocaoPercentual{*p};
        return std::nullopt;
    }
    if (tipo == "leve_pague") {
        auto l = u32(leve);
        auto p = u32(pague);
        if (l && p) return PromocaoLevePague{*l, *p};
    }
    return std::nullopt;
}

}  // namespace balcora::dominio
