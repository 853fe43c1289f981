// The store's identity: reading it, naming the store on the first run, and
// renaming it later with the right permission.
#include "app/comandos.hpp"
#include "app/guarda.hpp"
#include "dados/auditoria.hpp"
#include "dados/loja.hpp"
#include "dominio/pessoas.hpp"

namespace balcora::app {

namespace {

std::expected<std::string, std::string> normalizar_nome(std::string_view bruto) {
    auto nome = dominio::normalizar_nome_loja(bruto);
    if (!nome) return std::unexpected(dominio::mensagem(nome.error()));
    return *nome;
}

const std::string NAO_LIDA = "Não foi possível ler os dados da loja.";

Json json_loja(const dados::DadosLoja& l) {
    auto opcional = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
    return Json{{"nome", l.nome},
                {"razao_social", opcional(l.razao_social)},
                {"cnpj", opcional(l.cnpj)},
                {"telefone", opcional(l.telefone)},
                {"cep", opcional(l.cep)}};
}

// The row read back after a write: missing is its own sentence.
Resposta reler(dados::Pool& pool) {
    auto loja = dados::ler_loja(pool);
    if (!loja) return std::unexpected(loja.error().mensagem());
    if (!*loja) return std::unexpected(NAO_LIDA);
    return json_loja(**loja);
}

Resposta obter_loja(Estado& estado, const Argumentos&, const Origem&) {
    auto loja = dados::ler_loja(*estado.banco.pool);
    if (!loja) return std::unexpected(loja.error().mensagem());
    if (!*loja) return Json(nullptr);
    return json_loja(**loja);
}

Resposta configurar_nome_loja(Estado& estado, const Argumentos& args, const Origem&) {
    auto bruto = args.ler<std::string>("nome");
    if (!bruto) return std::unexpected(bruto.error());
    auto nome = normalizar_nome(*bruto);
    if (!nome) return std::unexpected(nome.error());
    auto inserida = dados::criar_loja_com_nome(*estado.banco.pool, *nome);
    if (!inserida) return std::unexpected(inserida.error().mensagem());
    if (!*inserida)
        return std::unexpected(std::string(
            "A empresa já foi configurada. Para trocar o nome, entre como dono ou gerente em Configurações › Empresa."));
    return reler(*estado.banco.pool);
}

Resposta alterar_nome_empresa(Estado& estado, const Argumentos& args, const Origem&) {
    auto bruto = args.ler<std::string>("nome");
    if (!bruto) return std::unexpected(bruto.error());
    auto sessao = exigir_escrita(estado, Permissao::configurar_loja);
    if (!sessao) return std::unexpected(sessao.error());
    auto nome = normalizar_nome(*bruto);
    if (!nome) return std::unexpected(nome.error());
    auto atual = dados::ler_loja(*estado.banco.pool);
    if (!atual) return std::unexpected(atual.error().mensagem());
    if (!*atual) return std::unexpected(std::string("A loja ainda não foi configurada."));
    if (auto r = dados::gravar_nome_loja(*estado.banco.pool, *nome); !r) return std::unexpected(r.error().mensagem());
    if (auto r = dados::auditar(*estado.banco.pool, estado.computador, sessao->login, "nome_empresa_alterado",
                                nlohmann::json{{"antes", (*atual)->nome}, {"depois", *nome}});
        !r)
        return std::unexpected(r.error());
    return reler(*estado.banco.pool);
}

}  // namespace

void registrar_comandos_loja(Comandos& c) {
    c.implementar("obter_loja", obter_loja);
    c.implementar("configurar_nome_loja", configurar_nome_loja);
    c.implementar("alterar_nome_empresa", alterar_nome_empresa);
}

}  // namespace balcora::app
