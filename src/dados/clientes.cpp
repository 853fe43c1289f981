/*
 * Reads, saves and anonymises rows of the clientes table. The single summary and the customer list
 * share one column list, so both carry the same credit figures. gravar_cliente checks the birth
 * date, hands the data to inserir or alterar and reads the summary back on the same connection, so
 * its answer holds what was stored. remover_dados_cliente opens no transaction of its own and
 * relies on the caller's to keep its checks and its update together. Refusals a user can act on
 * come back as regra errors with a Portuguese message.
 */
#include "dados/clientes.hpp"
#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {

// The columns follow the field order of ClienteResumo. SUM over no rows is NULL, hence the
// COALESCE. The strict date comparison leaves an instalment due today out of vencidas. Keep the
// trailing space, since each query appends its WHERE here.
constexpr std::string_view colunas_resumo =
    "SELECT c.id, c.nome, c.cpf, c.telefone, c.endereco, c.limite, c.ativo, "
    "c.removido_em IS NOT NULL AS removido, c.nascimento, "
    "COALESCE((SELECT SUM(valor) FROM crediario_em_aberto p WHERE p.cliente_id = c.id), 0) AS em_aberto, "
    "(SELECT COUNT(*) FROM crediario_em_aberto p "
    "WHERE p.cliente_id = c.id AND p.vencimento < date('now', 'localtime')) AS vencidas "
    "FROM clientes c ";

const std::string resumo_por_id = std::string(colunas_resumo) + "WHERE c.id = ?1";
// An empty ?1 matches everyone not removed. The CPF test needs three digits: 12 is ignored, 123
// finds the CPFs starting with 123. Blocked customers sort last, so the LIMIT cuts them first.
const std::string lista =
    std::string(colunas_resumo) +
    "WHERE c.removido_em IS NULL AND (?1 = '' OR c.nome LIKE '%' || ?1 || '%' OR (length(?2) >= 3 AND c.cpf LIKE ?2 || '%')) "
    "ORDER BY c.ativo DESC, c.nome COLLATE NOCASE LIMIT ?3";

// The id was written in this same transaction, so a missing row is a query error here, not a
// normal empty answer.
Resultado<ClienteResumo> ler_resumo(const Conexao& c, std::int64_t id) {
    auto resumo = TRY(ler_cliente_resumo(c, id));
    if (!resumo) return std::unexpected(ErroDados::consulta("cliente gravado não foi encontrado"));
    return *resumo;
}

Resultado<std::int64_t> inserir(const Conexao& c, const dominio::DadosCliente& d, bool pode_mexer_no_credito) {
    if (!pode_mexer_no_credito && d.limite != 0)
        return std::unexpected(ErroDados::regra("Só o gerente ou o dono definem o limite de crédito."));
    auto r = c.executar(
        "INSERT INTO clientes (nome, cpf, telefone, endereco, limite, ativo, nascimento) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        d.nome, d.cpf, d.telefone, d.endereco, d.limite, d.ativo, d.nascimento);
    // SQLite puts UNIQUE in the message of a broken unique constraint; other failures go on
    // unchanged.
    if (!r) {
        // Only the CPF is unique among the customers' columns.
        if (r.error().causa.find("UNIQUE") != std::string::npos)
            return std::unexpected(ErroDados::regra("Já existe um cliente com este CPF. Procure pelo nome ou CPF."));
        return std::unexpected(r.error());
    }
    return c.ultimo_id();
}

// Compares with the stored row, so a user without credit rights may send the protected values back
// unchanged: with a stored limit of 50000, sending 50000 with a new phone number passes and 60000
// is refused.
Resultado<std::int64_t> alterar(const Conexao& c, std::int64_t id, const dominio::DadosCliente& d,
                                bool pode_mexer_no_credito) {
    auto st = c.preparar("SELECT cpf, limite, ativo FROM clientes WHERE id = ?1");
    if (!st) return std::unexpected(st.error());
    st->com(id);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::unexpected(ErroDados::regra("Cliente não encontrado. Atualize a tela."));
    if (st->texto(0) != d.cpf)
        return std::unexpected(
            ErroDados::regra("O CPF do cliente não muda. Se foi digitado errado, cadastre outro cliente."));
    if (!pode_mexer_no_credito) {
        if (st->inteiro(1) != d.limite)
            return std::unexpected(ErroDados::regra("Só o gerente ou o dono mudam o limite de crédito."));
        if ((st->inteiro(2) != 0) != d.ativo)
            return std::unexpected(ErroDados::regra("Só o gerente ou o dono bloqueiam ou reativam um cliente."));
    }
    if (auto u = c.executar(
            "UPDATE clientes SET nome = ?2, telefone = ?3, endereco = ?4, limite = ?5, ativo = ?6, nascimento = ?7 "
            "WHERE id = ?1",
            id, d.nome, d.telefone, d.endereco, d.limite, d.ativo, d.nascimento);
        !u)
        return std::unexpected(u.error());
    return id;
}

}  // namespace

Resultado<std::optional<ClienteResumo>> ler_cliente_resumo(const Conexao& c, std::int64_t id) {
    return um<ClienteResumo>(c, resumo_por_id, id);
}

Resultado<std::vector<ClienteResumo>> listar_clientes(const Conexao& c, std::string_view texto,
                                                      std::string_view digitos, std::int64_t limite) {
    return todas<ClienteResumo>(c, lista, texto, digitos, limite);
}

Resultado<void> remover_dados_cliente(const Conexao& t, std::int64_t id, std::string_view login) {
    auto removido = TRY(um<bool>(t, "SELECT removido_em IS NOT NULL FROM clientes WHERE id = ?1", id));
    if (!removido) return std::unexpected(ErroDados::regra("Cliente não encontrado. Atualize a tela."));
    if (*removido) return std::unexpected(ErroDados::regra("Os dados deste cliente já foram apagados."));
    if (TRY(um<std::int64_t>(t, "SELECT COUNT(*) FROM condicionais WHERE cliente_id = ?1 AND fechado_em IS NULL", id))
            .value_or(0) > 0)
        return std::unexpected(
            ErroDados::regra("O cliente está com peças em condicional. Faça o acerto antes de apagar os dados."));
    if (TRY(um<std::int64_t>(t, "SELECT COUNT(*) FROM crediario_em_aberto WHERE cliente_id = ?1", id)).value_or(0) > 0)
        return std::unexpected(ErroDados::regra(
            "O cliente ainda tem parcelas em aberto no crediário. Receba ou quite as parcelas antes: enquanto houver "
            "dívida, a loja guarda os dados para cobrar."));
    // The placeholder CPF is built from the id, so it stays unique and releases the real one: id
    // 42 becomes R0000000042. The row is kept because consignments and instalments refer to it.
    return t.executar(
        "UPDATE clientes SET nome = 'Cliente removido nº ' || id, cpf = printf('R%010d', id), "
        "telefone = '', endereco = '', limite = 0, ativo = 0, nascimento = NULL, "
        "removido_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), removido_por = ?2 WHERE id = ?1",
        id, login);
}

Resultado<ClienteResumo> gravar_cliente(Pool& pool, std::optional<std::int64_t> id, const dominio::DadosCliente& dados,
                                        bool pode_mexer_no_credito) {
    return com_transacao(pool, [&](const Conexao& c) -> Resultado<ClienteResumo> {
        // Both sides are YYYY-MM-DD text, which sorts by date. Today is accepted, and a customer
        // without a birth date skips the check.
        if (dados.nascimento &&
            TRY(um<bool>(c, "SELECT ?1 > date('now', 'localtime')", *dados.nascimento)).value_or(false))
            return std::unexpected(ErroDados::regra("A data de nascimento não pode ser no futuro."));
        auto gravado = TRY(id ? alterar(c, *id, dados, pode_mexer_no_credito) : inserir(c, dados, pode_mexer_no_credito));
        return ler_resumo(c, gravado);
    });
}

}  // namespace balcora::dados
