// The printer screen (show, save and test this computer's settings) and the
// two commands whose only work is printing a sale: the reprint and the gift
// receipt. A printing failure is their answer; nothing is stored by printing.
#include <fmt/format.h>

#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/impressora/impressao.hpp"
#include "dados/acesso.hpp"
#include "dados/caixa/vendas.hpp"
#include "dados/impressora/config_impressora.hpp"
#include "dados/loja.hpp"

namespace balcora::app {

namespace {

using impressora::ConfigImpressora;

// The answer of impressora_obter: the settings in force, the printers the system lists and the
// demonstration flag.
struct ImpressoraNaTela {
    ConfigImpressora config;
    std::vector<std::string> impressoras{};
    bool demonstracao = false;
};
// Pairs each field name with its member; a new member needs its own entry here to be part of the
// description.
inline auto descrever(registro::De<ImpressoraNaTela>) {
    return registro::estrito("ImpressoraNaTela", registro::campo("config", &ImpressoraNaTela::config),
                             registro::campo("impressoras", &ImpressoraNaTela::impressoras),
                             registro::campo("demonstracao", &ImpressoraNaTela::demonstracao));
}

// Turns the plain sentence of the printing functions into the Falha that a command answers with.
Retorno<void> como_retorno(std::expected<void, std::string> r) {
    if (!r) return std::unexpected(Falha(std::move(r).error()));
    return {};
}

// Keeps two failures apart: a failed read leaves through TRY with its own error, while a number
// without a sale gets the sentence below.
Retorno<dominio::VendaCompleta> venda_existente(const Chamada& ch, std::int64_t numero) {
    auto venda = TRY(dados::caixa::carregar_venda(ch.pool(), numero));
    if (!venda) return std::unexpected(Falha(fmt::format("Venda nº {} não encontrada.", numero)));
    return std::move(*venda);
}

// Still answers when something is missing: unreadable settings fall back to defaults, and a
// printer list that cannot be made is empty.
Retorno<ImpressoraNaTela> impressora_obter(const Chamada& ch) {
    ImpressoraNaTela tela{.config = ler_config_impressora(ch.estado), .demonstracao = ch.estado.demonstracao};
    tela.impressoras = listar_impressoras(runtime_da_chamada(ch));
    return tela;
}

// Validates, then serialises, then stores, so settings that fail either of the first two steps
// never reach the database.
Retorno<void> impressora_salvar(const Chamada& ch, const ConfigImpressora& config) {
    if (auto r = impressora::validar_config_impressora(config, ch.estado.demonstracao); !r)
        return std::unexpected(Falha(impressora::mensagem(r.error())));
    // Writing refuses text that is not UTF-8; nothing is stored then.
    std::string json;
    nlohmann::json detalhe;
    try {
        json = impressora::escrever_config_impressora(config);
        // Built before the write, inside the same try, so a failure to describe the settings for
        // the audit also stops the save.
        detalhe = registro::detalhe_auditoria(config);
    } catch (const std::exception&) {
        return std::unexpected(Falha(impressora::mensagem(impressora::ErroConfigImpressora::invalida("não foi possível gravar."))));
    }
    return gravar_e_auditar(
        ch,
        [&] {
            // The row belongs to this computer's name, the same key that ler_config_impressora
            // reads back.
            return dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) {
                return dados::gravar_config_impressora(c, ch.estado.computador, json);
            });
        },
        [&] { return Auditoria{"impressora_configurada", {{"config", detalhe}}}; });
}

// Tests the stored settings, not unsaved edits on the screen. With no printer configured the page
// is still built, and tarefa_imprimir gives the refusal; the simulated connection answers success.
Retorno<void> impressora_testar(const Chamada& ch) {
    auto config = ler_config_impressora(ch.estado);
    auto bytes = impressora::montar_pagina_de_teste(config, ler_nome_da_loja(ch.estado), ch.estado.computador);
    return como_retorno(enviar_para_impressora(runtime_da_chamada(ch), config.conexao, "Teste", std::move(bytes)));
}

// The final true marks a second copy, which reaches both the receipt and the cash drawer decision.
// A cancelled sale is accepted here and prints without its DANFE.
Retorno<void> caixa_reimprimir(const Chamada& ch, std::int64_t numero) {
    auto venda = TRY(venda_existente(ch, numero));
    auto config = ler_config_impressora(ch.estado);
    return como_retorno(imprimir_venda(ch.estado, runtime_da_chamada(ch), config, venda, true));
}

Retorno<void> venda_imprimir_presente(const Chamada& ch, std::int64_t numero) {
    auto venda = TRY(venda_existente(ch, numero));
    if (venda.cancelada) return std::unexpected(Falha("Venda cancelada não tem cupom de presente."));
    auto config = ler_config_impressora(ch.estado);
    // Checked here because this path goes straight to enviar_para_impressora and skips the same
    // check in imprimir_venda.
    if (std::holds_alternative<impressora::ConexaoNenhuma>(config.conexao))
        return std::unexpected(Falha("A impressora não está configurada."));
    // An exchange policy that cannot be read prints as empty text rather than stopping the
    // receipt.
    auto politica = dados::ler_politica_troca(ch.pool()).value_or(std::string());
    auto bytes = impressora::montar_cupom_de_presente(config, ler_nome_da_loja(ch.estado), venda, politica);
    return como_retorno(
        enviar_para_impressora(runtime_da_chamada(ch), config.conexao, "Presente " + std::to_string(numero), std::move(bytes)));
}

}  // namespace

// The bodies above have internal linkage, so this registration is how the rest of the program
// reaches them, by name.
void registrar_comandos_impressora(Comandos& c) {
    c.implementar("impressora_obter", impressora_obter);
    c.implementar("impressora_salvar", impressora_salvar);
    c.implementar("impressora_testar", impressora_testar);
    c.implementar("caixa_reimprimir", caixa_reimprimir);
    c.implementar("venda_imprimir_presente", venda_imprimir_presente);
}

}  // namespace balcora::app
