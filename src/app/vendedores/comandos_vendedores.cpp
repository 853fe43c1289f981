// The salespeople: the register the till picks from, and what each one sold
// and earned in a period. Commissions are never computed here: the sale fixed
// its amount and an exchange fixed what it takes back.
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "dados/acesso.hpp"
#include "dados/relatorios/relatorios.hpp"
#include "dados/vendedores.hpp"
#include "dominio/relatorios/periodo.hpp"

namespace balcora::app {

namespace {

using dados::Conexao;

Retorno<std::vector<dados::Vendedor>> vendedores_listar(const Chamada& ch) {
    return TRY(dados::com_conexao(ch.pool(), [](const Conexao& c) { return dados::listar_vendedores(c); }));
}

Retorno<dados::Vendedor> vendedor_salvar(const Chamada& ch, const std::optional<std::int64_t>& id,
                                         const dominio::DadosVendedor& dados) {
    auto validos = dominio::validar_vendedor(dados);
    if (!validos) return std::unexpected(Falha(dominio::mensagem(validos.error())));
    return gravar_e_auditar(
        ch, [&](const Conexao& c) { return dados::salvar_vendedor(c, id, *validos); },
        [&](const dados::Vendedor& v) {
            return Auditoria{"vendedor_salvo",
                             {{"ativo", v.ativo}, {"codigo", v.codigo}, {"comissao", v.comissao}, {"nome", v.nome}}};
        });
}

Retorno<std::vector<dados::relatorios::ComissaoDoVendedor>> comissoes(const Chamada& ch, const std::string& de,
                                                                      const std::string& ate) {
    if (!dominio::periodo_de_comissoes_valido(de, ate))
        return std::unexpected(Falha(dominio::FRASE_PERIODO_COMISSOES));
    return TRY(dados::com_conexao(
        ch.pool(), [&](const Conexao& c) { return dados::relatorios::comissoes_do_periodo(c, de, ate); }));
}

}  // namespace

void registrar_comandos_vendedores(Comandos& c) {
    c.implementar("vendedores_listar", vendedores_listar);
    c.implementar("vendedor_salvar", vendedor_salvar);
    c.implementar("comissoes", comissoes);
}

}  // namespace balcora::app
