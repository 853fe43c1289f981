// The store's identity: reading it, naming the store on the first run, and
// renaming it later with the right permission.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "dados/loja.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::app {

namespace {

// Turns the domain error into its sentence, a plain string that converts to the Falha both naming
// commands return.
std::expected<std::string, std::string> normalizar_nome(std::string_view bruto) {
    auto nome = dominio::normalizar_nome_loja(bruto);
    if (!nome) return std::unexpected(dominio::mensagem(nome.error()));
    return *nome;
}

// The row read back after a write: missing is its own sentence.
Retorno<dados::DadosLoja> reler(dados::Pool& pool) {
    auto loja = TRY(dados::ler_loja(pool));
    if (!loja) return std::unexpected(Falha("Não foi possível ler os dados da loja."));
    return std::move(*loja);
}

// A store not configured yet is a successful null here, while reler treats the same empty read as
// a failure.
Retorno<std::optional<dados::DadosLoja>> obter_loja(const Chamada& ch) { return dados::ler_loja(ch.pool()); }

Retorno<dados::DadosLoja> configurar_nome_loja(const Chamada& ch, const std::string& bruto) {
    auto nome = TRY(normalizar_nome(bruto));
    // No earlier read asks whether a store exists; the creating call's own false result refuses a
    // second naming.
    if (!TRY(dados::com_conexao(ch.pool(), dados::criar_loja_com_nome, nome)))
        return std::unexpected(Falha(
            "A empresa já foi configurada. Para trocar o nome, entre como dono ou gerente em Configurações › Empresa."));
    return reler(ch.pool());
}

Retorno<dados::DadosLoja> alterar_nome_empresa(const Chamada& ch, const std::string& bruto) {
    auto nome = TRY(normalizar_nome(bruto));
    // Read before the write because the audit needs the old name: storing "Lua" over "Sol" records
    // antes "Sol" and depois "Lua".
    auto atual = TRY(dados::ler_loja(ch.pool()));
    if (!atual) return std::unexpected(Falha("A loja ainda não foi configurada."));
    TRY(gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return dados::gravar_nome_loja(c, nome); },
        [&] { return Auditoria{"nome_empresa_alterado", {{"antes", atual->nome}, {"depois", nome}}}; }));
    // Reached only after gravar_e_auditar succeeded, so an error from this read does not mean the
    // name stayed unchanged.
    return reler(ch.pool());
}

}  // namespace

// The table row must list no keys for obter_loja and exactly one for each naming command, or
// registration aborts.
void registrar_comandos_loja(Comandos& c) {
    c.implementar("obter_loja", obter_loja);
    c.implementar("configurar_nome_loja", configurar_nome_loja);
    c.implementar("alterar_nome_empresa", alterar_nome_empresa);
}

}  // namespace balcora::app
