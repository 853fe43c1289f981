// The customer register (list, save, open with the instalments, removal of
// personal data) and the store-credit rules.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "dados/acesso.hpp"
#include "dados/caixa/linha.hpp"
#include "dados/clientes.hpp"
#include "dados/crediario/crediario.hpp"
#include "dominio/crediario.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/texto.hpp"

#include <algorithm>

namespace balcora::app {

namespace {

namespace r = dominio::registro;

// Upper bound handed to the customer query, whatever the search text.
constexpr std::int64_t maximo_lista_clientes = 300;

// Linear search over the permissions copied into the session; an empty list grants nothing.
bool tem(const CopiaSessao& s, Permissao p) { return std::ranges::find(s.permissoes, p) != s.permissoes.end(); }

Retorno<std::vector<dados::ClienteResumo>> clientes_listar(const Chamada& ch, const std::string& busca) {
    // One search text feeds two filters. "11-98" gives the text "11-98" and the digits "1198", so
    // a number typed with punctuation can still be matched by its digits. "ana" gives no digits,
    // and "%" leaves both filters empty.
    const auto aparada = dominio::aparar(busca);
    const auto digitos = dominio::somente_digitos(aparada);
    // Wildcards are dropped, not escaped: "ana_maria" searches for "anamaria".
    std::string texto;
    std::ranges::copy_if(aparada, std::back_inserter(texto), [](char c) { return c != '%' && c != '_' && c != '\\'; });
    return dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) {
        return dados::listar_clientes(c, texto, digitos, maximo_lista_clientes);
    });
}

Retorno<dados::ClienteResumo> cliente_salvar(const Chamada& ch, const std::optional<std::int64_t>& id,
                                            const dominio::DadosCliente& dados) {
    auto normal = dominio::validar_cliente(dados);
    if (!normal) return std::unexpected(Falha(dominio::mensagem(normal.error())));
    // The right to grant or change credit is a permission, whatever the profile.
    const bool pode_mexer_no_credito = tem(ch.ator(), Permissao::gerenciar_crediario);
    // The permission is settled before the write and travels with it as a flag, so the data layer
    // decides what happens to the credit fields of a user who lacks it.
    return gravar_e_auditar(
        ch, [&] { return dados::gravar_cliente(ch.pool(), id, *normal, pode_mexer_no_credito); },
        [&](const dados::ClienteResumo& c) {
            // The details come from the customer the save returned, not from the form. When the
            // user may not change credit, the limit recorded is the one reported by the save and
            // not the one asked for.
            return Auditoria{"cliente_salvo", {{"cliente", c.id}, {"limite", c.limite}, {"ativo", c.ativo}}};
        });
}

Retorno<Json> cliente_obter(const Chamada& ch, const std::int64_t& id) {
    auto lido = TRY(dados::crediario::ler_crediario_do_cliente(ch.pool(), id));
    // An unknown customer answers null instead of failing, so the caller must test for null before
    // reading any field.
    if (!lido) return Json(nullptr);
    Json j = r::escrever(lido->cliente);
    // The date and the two instalment lists are added to the customer's own object, not nested
    // beside it. A customer field named hoje, abertas or pagas would be overwritten here.
    j["hoje"] = lido->hoje;
    j["abertas"] = r::escrever(lido->abertas);
    j["pagas"] = r::escrever(lido->pagas);
    return j;
}

Retorno<void> cliente_remover_dados(const Chamada& ch, const std::int64_t& id) {
    // This goes by profile and not by permission: a manager holding every permission is still
    // refused, before anything is touched.
    if (ch.ator().perfil != Perfil::dono) return std::unexpected(Falha("Só o dono apaga os dados pessoais de um cliente."));
    return gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return dados::remover_dados_cliente(c, id, ch.ator().login); },
        [&] { return Auditoria{"cliente_dados_removidos", {{"cliente", id}}}; });
}

// The stored rules plus two values worked out for the screen: the explanatory text and whether
// this user may edit. Neither of the two is part of what the save command accepts.
struct RegrasNaTela {
    std::uint32_t juros_mora = 0;
    std::uint32_t tolerancia_dias = 0;
    std::uint8_t parcelas_max = 0;
    std::string texto{};
    bool pode_alterar = false;
};
auto descrever(r::De<RegrasNaTela>) {
    // The registered name differs from the C++ type name; the string is what the description
    // carries.
    return r::estrito("RegrasCrediarioNaTela", r::campo("juros_mora", &RegrasNaTela::juros_mora),
                      r::campo("tolerancia_dias", &RegrasNaTela::tolerancia_dias),
                      r::campo("parcelas_max", &RegrasNaTela::parcelas_max), r::campo("texto", &RegrasNaTela::texto),
                      r::campo("pode_alterar", &RegrasNaTela::pode_alterar));
}

RegrasNaTela na_tela(const dominio::RegrasCrediario& regras, bool pode_alterar) {
    // Filled by position, so the order must follow the fields of the struct. juros_mora and
    // tolerancia_dias have the same type, and swapping them would compile without complaint. The
    // text depends on juros_mora alone.
    return {regras.juros_mora, regras.tolerancia_dias, regras.parcelas_max,
            dominio::texto_regras_crediario(regras.juros_mora), pode_alterar};
}

Retorno<RegrasNaTela> crediario_regras_obter(const Chamada& ch) {
    auto regras = TRY(dados::caixa::em_leitura_unica(ch.pool(), dados::crediario::ler_regras_crediario));
    // Reading is open to other profiles; the flag just tells the screen whether to offer editing.
    // The save command checks the profile again and does not rely on it.
    return na_tela(regras, ch.ator().perfil == Perfil::dono);
}

Retorno<RegrasNaTela> crediario_regras_salvar(const Chamada& ch, const dominio::RegrasCrediario& regras) {
    // The rules bind every later credit sale: only the owner's profile changes them.
    if (ch.ator().perfil != Perfil::dono) return std::unexpected(Falha("Só o dono muda as regras do crediário."));
    if (auto ok = dominio::validar_regras_crediario(regras); !ok)
        return std::unexpected(Falha(dominio::mensagem(ok.error())));
    TRY(gravar_e_auditar(
        ch,
        [&] {
            return dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) {
                return dados::crediario::gravar_regras_crediario(c, regras);
            });
        },
        [&] {
            // The new values are grouped under one "regras" key; the previous ones are not read,
            // so the record shows the rules as they became.
            return Auditoria{"crediario_regras",
                             {{"regras",
                               {{"juros_mora", regras.juros_mora},
                                {"tolerancia_dias", regras.tolerancia_dias},
                                {"parcelas_max", regras.parcelas_max}}}}};
        }));
    // Always editable here, since other profiles were turned away at the top. The answer is built
    // from the validated request without reading the rules again.
    return na_tela(regras, true);
}

}  // namespace

void registrar_comandos_clientes(Comandos& c) {
    c.implementar("clientes_listar", clientes_listar);
    c.implementar("cliente_salvar", cliente_salvar);
    c.implementar("cliente_obter", cliente_obter);
    c.implementar("cliente_remover_dados", cliente_remover_dados);
    c.implementar("crediario_regras_obter", crediario_regras_obter);
    c.implementar("crediario_regras_salvar", crediario_regras_salvar);
}

}  // namespace balcora::app
