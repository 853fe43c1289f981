#include "dados/clientes.hpp"
#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {

constexpr const char* resumo_por_id =
    "SELECT c.id, c.nome, c.cpf, c.telefone, c.endereco, c.limite, c.ativo, "
    "c.removido_em IS NOT NULL AS removido, c.nascimento, "
    "COALESCE((SELECT SUM(valor) FROM crediario_em_aberto p WHERE p.cliente_id = c.id), 0) AS em_aberto, "
    "(SELECT COUNT(*) FROM crediario_em_aberto p "
    "WHERE p.cliente_id = c.id AND p.vencimento < date('now', 'localtime')) AS vencidas "
    "FROM clientes c WHERE c.id = ?1";

Resultado<ClienteResumo> ler_resumo(const Conexao& c, std::int64_t id) {
    auto r = TRY(um<ClienteResumo>(c, resumo_por_id, id));
    if (!r) return std::unexpected(ErroDados::consulta("cliente gravado não foi encontrado"));
    return *r;
}

Resultado<std::int64_t> inserir(const Conexao& c, const dominio::DadosCliente& d, bool pode_mexer_no_credito) {
    if (!pode_mexer_no_credito && d.limite != 0)
        return std::unexpected(ErroDados::regra("Só o gerente ou o dono definem o limite de crédito."));
    auto r = c.executar(
        "INSERT INTO clientes (nome, cpf, telefone, endereco, limite, ativo, nascimento) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        d.nome, d.cpf, d.telefone, d.endereco, d.limite, d.ativo, d.nascimento);
    if (!r) {
        // Only the CPF is unique among the customers' columns.
        if (r.error().causa.find("UNIQUE") != std::string::npos)
            return std::unexpected(ErroDados::regra("Já existe um cliente com este CPF. Procure pelo nome ou CPF."));
        return std::unexpected(r.error());
    }
    return c.ultimo_id();
}

Resultado<std::int64_t> alterar(const Conexao& c, std::int64_t id, const dominio::DadosCliente& d,
                                bool pode_mexer_no_credito) {
    auto atual = TRY(um<std::tuple<std::string, std::int64_t, bool>>(
        c, "SELECT cpf, limite, ativo FROM clientes WHERE id = ?1", id));
    if (!atual) return std::unexpected(ErroDados::regra("Cliente não encontrado. Atualize a tela."));
    const auto& [cpf, limite, ativo] = *atual;
    if (cpf != d.cpf)
        return std::unexpected(
            ErroDados::regra("O CPF do cliente não muda. Se foi digitado errado, cadastre outro cliente."));
    if (!pode_mexer_no_credito) {
        if (limite != d.limite)
            return std::unexpected(ErroDados::regra("Só o gerente ou o dono mudam o limite de crédito."));
        if (ativo != d.ativo)
            return std::unexpected(ErroDados::regra("Só o gerente ou o dono bloqueiam ou reativam um cliente."));
    }
    TRY(c.executar(
        "UPDATE clientes SET nome = ?2, telefone = ?3, endereco = ?4, limite = ?5, ativo = ?6, nascimento = ?7 "
        "WHERE id = ?1",
        id, d.nome, d.telefone, d.endereco, d.limite, d.ativo, d.nascimento));
    return id;
}

}  // namespace

Resultado<ClienteResumo> gravar_cliente(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosCliente& dados,
                                        bool pode_mexer_no_credito) {
    return com_transacao(pool, [&](const Conexao& c) -> Resultado<ClienteResumo> {
        if (dados.nascimento &&
            TRY(um<bool>(c, "SELECT ?1 > date('now', 'localtime')", *dados.nascimento)).value_or(false))
            return std::unexpected(ErroDados::regra("A data de nascimento não pode ser no futuro."));
        auto gravado = TRY(id ? alterar(c, *id, dados, pode_mexer_no_credito) : inserir(c, dados, pode_mexer_no_credito));
        return ler_resumo(c, gravado);
    });
}

}  // namespace balcora::dados
