/*
 * Keeps the fiscal tables and the PIX row through SQL on the connection received. Reads answer
 * with an optional row or a list, decoded into the header's structs; single-statement writes go
 * straight to the connection. Functions that read and then write, or write more than once, open an
 * Escrita first and call confirmar last, so an early return in between undoes their work.
 * Constraint failures and missing rows the user can act on become rule errors with a sentence,
 * while the rest pass through as they came.
 */
#include "dados/fiscal/fiscal.hpp"

#include "dados/acesso.hpp"
#include "dados/relogio_banco.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace balcora::dados {

namespace {

// BEGIN IMMEDIATE on a connection in autocommit; inside the caller's transaction a savepoint, so that
// a refusal undoes only this function's writes. Rolled back on destruction unless confirmed.
class Escrita {
public:
    // SQLite refuses BEGIN inside an open transaction, and sqlite3_get_autocommit returns 0 there,
    // which selects the savepoint. BEGIN IMMEDIATE takes the write lock at once, so no other
    // connection can write between the caller's first read and its last write.
    static Resultado<Escrita> abrir(const Conexao& c) {
        const bool aninhada = sqlite3_get_autocommit(c.bruto()) == 0;
        auto r = c.executar_script(aninhada ? "SAVEPOINT fiscal" : "BEGIN IMMEDIATE");
        if (!r) return std::unexpected(r.error());
        return Escrita(c, aninhada);
    }
    // The source is left with a null connection, so only the final holder rolls back when abrir's
    // result is moved out.
    Escrita(Escrita&& o) noexcept : c_(std::exchange(o.c_, nullptr)), aninhada_(o.aninhada_) {}
    Escrita& operator=(Escrita&&) = delete;
    ~Escrita() {
        // ROLLBACK TO undoes the writes but keeps the savepoint open, hence the RELEASE after it.
        // A destructor has nobody to report to, so the result is dropped.
        if (c_) (void)c_->executar_script(aninhada_ ? "ROLLBACK TO fiscal; RELEASE fiscal" : "ROLLBACK");
    }
    // The connection is cleared only on success: a failed COMMIT still leaves the rollback to the
    // destructor. Call it once, as the pointer is null afterwards.
    Resultado<void> confirmar() {
        auto r = c_->executar_script(aninhada_ ? "RELEASE fiscal" : "COMMIT");
        if (r) c_ = nullptr;
        return r;
    }

private:
    Escrita(const Conexao& c, bool aninhada) : c_(&c), aninhada_(aninhada) {}
    // Non-null while a rollback is still owed; borrowed, so the connection must outlive this
    // object.
    const Conexao* c_;
    bool aninhada_;
};

// Case-sensitive search in the error's cause, for the words SQLite puts in its constraint
// messages.
bool menciona(const ErroDados& e, std::string_view palavra) { return e.causa.find(palavra) != std::string::npos; }

}  // namespace

Resultado<std::optional<ConfigFiscal>> ler_config_fiscal(const Conexao& c) {
    return um<ConfigFiscal>(c, "SELECT emitente, csc_protegido, nfce_ativa FROM config_fiscal WHERE id = 1");
}

// Passing no CSC cannot clear the stored one, while the issuer and the switch are replaced on each
// save. The insert does not name atualizado_em, so a first save leaves it to the column's default.
Resultado<void> gravar_config_fiscal(const Conexao& c, std::string_view emitente_json,
                                     const std::optional<Bytes>& csc_protegido, bool nfce_ativa,
                                     std::string_view usuario) {
    return c.executar(
        "INSERT INTO config_fiscal (id, emitente, csc_protegido, nfce_ativa, atualizado_por) "
        "VALUES (1, ?1, ?2, ?3, ?4) "
        "ON CONFLICT (id) DO UPDATE SET emitente = excluded.emitente, "
        "csc_protegido = COALESCE(excluded.csc_protegido, config_fiscal.csc_protegido), "
        "nfce_ativa = excluded.nfce_ativa, atualizado_por = excluded.atualizado_por, "
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        emitente_json, csc_protegido, nfce_ativa, usuario);
}

// The pending condition matches the one in listar_produtos_fiscais; change both together or the
// count and the list will disagree.
Resultado<std::int64_t> contar_pendencias_fiscais(const Conexao& c) {
    auto n = TRY(um<std::int64_t>(
        c, "SELECT COUNT(*) FROM produtos WHERE ativo = 1 AND (ncm IS NULL OR perfil_tributario_id IS NULL)"));
    return n.value_or(0);
}

// The count is a subquery, so a profile that no product uses is still listed, with 0.
Resultado<std::vector<PerfilGravado>> listar_perfis_tributarios(const Conexao& c) {
    return todas<PerfilGravado>(c,
                                "SELECT t.id, t.nome, t.dados, (SELECT COUNT(*) FROM produtos p WHERE "
                                "p.perfil_tributario_id = t.id AND p.ativo = 1) AS produtos FROM perfis_tributarios t "
                                "ORDER BY t.nome COLLATE NOCASE");
}

// Both statements end in RETURNING id, so one path serves insert and update: an error means the
// statement failed, an empty optional means the UPDATE matched no row, and otherwise the id is
// returned.
Resultado<std::int64_t> gravar_perfil_tributario(const Conexao& c, std::optional<std::int64_t> id,
                                                 std::string_view nome, std::string_view dados) {
    auto gravado =
        id ? um<std::int64_t>(c, "UPDATE perfis_tributarios SET nome = ?1, dados = ?2 WHERE id = ?3 RETURNING id", nome,
                              dados, *id)
           : um<std::int64_t>(c, "INSERT INTO perfis_tributarios (nome, dados) VALUES (?1, ?2) RETURNING id", nome,
                              dados);
    if (!gravado) {
        if (menciona(gravado.error(), "UNIQUE")) return std::unexpected(ErroDados::regra("Já existe um perfil com esse nome."));
        return std::unexpected(gravado.error());
    }
    if (!*gravado) return std::unexpected(ErroDados::regra("Perfil não encontrado."));
    return **gravado;
}

// With so_pendentes false, ?1 = 0 lets every active product through. The sort comes before the
// LIMIT, so of 5100 products with 200 pending, all 200 are in the 5000 returned.
Resultado<std::vector<ProdutoFiscal>> listar_produtos_fiscais(const Conexao& c, bool so_pendentes) {
    return todas<ProdutoFiscal>(
        c,
        "SELECT p.id, p.descricao, p.categoria_id, c.nome AS categoria, p.ncm, p.cest, p.origem, "
        "p.perfil_tributario_id AS perfil_id FROM produtos p JOIN categorias c ON c.id = p.categoria_id "
        "WHERE p.ativo = 1 AND (?1 = 0 OR p.ncm IS NULL OR p.perfil_tributario_id IS NULL) "
        "ORDER BY (p.ncm IS NULL OR p.perfil_tributario_id IS NULL) DESC, p.descricao COLLATE NOCASE LIMIT 5000",
        so_pendentes);
}

// An empty ncm, cest or perfil is written as NULL, so callers must pass the values to keep as well
// as the changed ones.
Resultado<void> gravar_fiscal_do_produto(const Conexao& c, std::int64_t produto,
                                         const std::optional<std::string>& ncm,
                                         const std::optional<std::string>& cest, std::int64_t origem,
                                         std::optional<std::int64_t> perfil) {
    auto r = c.executar("UPDATE produtos SET ncm = ?2, cest = ?3, origem = ?4, perfil_tributario_id = ?5 WHERE id = ?1",
                        produto, ncm, cest, origem, perfil);
    if (!r) {
        if (menciona(r.error(), "FOREIGN KEY")) return std::unexpected(ErroDados::regra("Perfil não encontrado."));
        return r;
    }
    // SQLite counts a matched row even when its values stay equal, so 0 means that the id does not
    // exist.
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Produto não encontrado."));
    return {};
}

Resultado<std::int64_t> atribuir_perfil_a_categoria(const Conexao& c, std::int64_t perfil, std::int64_t categoria) {
    auto escrita = TRY(Escrita::abrir(c));
    // An UPDATE that touches no product would never trip the foreign key, so an unknown profile on
    // an empty category would otherwise pass as a success with 0 changed.
    if (!TRY(um<std::int64_t>(c, "SELECT id FROM perfis_tributarios WHERE id = ?1", perfil))) {
        return std::unexpected(ErroDados::regra("Perfil não encontrado."));
    }
    TRY(c.executar("UPDATE produtos SET perfil_tributario_id = ?1 WHERE categoria_id = ?2", perfil, categoria));
    // Read right after the UPDATE, before another statement runs on the connection.
    const std::int64_t alterados = c.alteradas();
    TRY(escrita.confirmar());
    return alterados;
}

// The LEFT JOIN keeps a product without a profile: the row comes back with `perfil` empty,
// distinct from no row at all.
Resultado<std::optional<FiscalDaVariacao>> ler_fiscal_da_variacao(const Conexao& c, std::int64_t variacao) {
    return um<FiscalDaVariacao>(c,
                                "SELECT p.descricao, p.preco, p.ncm, p.cest, p.origem,\n"
                                "                        t.dados AS perfil\n"
                                "                 FROM variacoes v JOIN produtos p ON p.id = v.produto_id\n"
                                "                 LEFT JOIN perfis_tributarios t ON t.id = p.perfil_tributario_id\n"
                                "                 WHERE v.id = ?1",
                                variacao);
}

Resultado<std::optional<std::string>> ler_cpf_do_cliente(const Conexao& c, std::int64_t cliente) {
    return um<std::string>(c, "SELECT cpf FROM clientes WHERE id = ?1", cliente);
}

Resultado<std::vector<DocumentoListado>> listar_documentos_fiscais(const Conexao& c, std::int64_t quantos) {
    // The clamp also matters below zero, since SQLite reads a negative LIMIT as no limit: -1
    // becomes 1 and 10000 becomes 500.
    return todas<DocumentoListado>(
        c,
        "SELECT id, venda_id, serie, numero, chave, ambiente, situacao, valor_centavos, ultimo_retorno, criado_em "
        "FROM documentos_fiscais ORDER BY id DESC LIMIT ?1",
        std::clamp<std::int64_t>(quantos, 1, 500));
}

Resultado<std::optional<std::string>> ler_xml_do_documento(const Conexao& c, std::int64_t id) {
    return um<std::string>(c, "SELECT xml FROM documentos_fiscais WHERE id = ?1", id);
}

Resultado<std::optional<NfceDaVenda>> ler_nfce_da_venda(const Conexao& c, std::int64_t venda) {
    return um<NfceDaVenda>(c,
                           "SELECT serie, numero, chave, ambiente, qr_code, url_chave, data_emissao, consumidor, protocolo\n"
                           "             FROM documentos_fiscais WHERE venda_id = ?1",
                           venda);
}

Resultado<std::string> agora_com_fuso(const Conexao& c) {
    // The text is built once, on the first call; the clock is read by each run of the query.
    static const std::string sql = "SELECT " + sql_carimbo_local("'now'");
    auto agora = TRY(um<std::string>(c, sql));
    if (!agora) return std::unexpected(ErroDados::consulta("agora_com_fuso sem linha"));
    return std::move(*agora);
}

Resultado<std::int64_t> reservar_serie_nfce(const Conexao& c, std::string_view computador) {
    auto escrita = TRY(Escrita::abrir(c));
    auto serie = TRY(um<std::int64_t>(c, "SELECT serie FROM series_nfce WHERE computador = ?1", computador));
    if (!serie) {
        // Each used series, plus 0, proposes its successor, and the smallest one not in use wins:
        // with 1, 2 and 4 taken the candidates are 1, 2, 3 and 5, and 3 is chosen. An empty table
        // gives 1.
        serie = TRY(um<std::int64_t>(
            c,
            "SELECT COALESCE(MIN(s.serie + 1), 1) FROM (SELECT 0 AS serie UNION SELECT serie FROM series_nfce) s "
            "WHERE s.serie + 1 NOT IN (SELECT serie FROM series_nfce)"));
        TRY(c.executar("INSERT INTO series_nfce (computador, serie) VALUES (?1, ?2)", computador, serie.value_or(1)));
    }
    TRY(escrita.confirmar());
    return serie.value_or(1);
}

Resultado<NfceGravada> numerar_e_gravar_nfce(
    const Conexao& c, std::int64_t venda, std::string_view cnpj, std::int64_t serie, int ambiente,
    const std::function<std::expected<dominio::DocumentoNfce, std::string>(std::int64_t numero)>& montar) {
    auto escrita = TRY(Escrita::abrir(c));
    using Existente = std::tuple<std::int64_t, std::int64_t>;
    // Comes before the counter is touched, so a repeated request for the same sale uses up no
    // number.
    if (auto doc = TRY(um<Existente>(c, "SELECT id, numero FROM documentos_fiscais WHERE venda_id = ?1", venda))) {
        return std::unexpected(ErroDados::regra(fmt::format("NFC-e nº {} já existia para esta venda: nada foi gerado de novo.",
                                                            std::max<std::int64_t>(std::get<1>(*doc), 0))));
    }
    // Makes sure that the counter row exists for the UPDATE below; an existing count is left
    // alone.
    TRY(c.executar("INSERT INTO numeracao_nfce (cnpj, serie, ultimo) VALUES (?1, ?2, 0) ON CONFLICT DO NOTHING", cnpj,
                   serie));
    // Increment and read are one statement: a new pair goes from 0 to 1, and a counter at 41
    // returns 42.
    auto numero = TRY(um<std::int64_t>(
        c, "UPDATE numeracao_nfce SET ultimo = ultimo + 1 WHERE cnpj = ?1 AND serie = ?2 RETURNING ultimo", cnpj, serie));
    if (!numero) return std::unexpected(ErroDados::consulta("numeracao_nfce sem linha"));

    // Runs with the write transaction open, so other writers wait until it returns. If it refuses
    // number 42, the counter goes back to 41 and the next attempt gets 42 again, without a gap.
    auto documento = montar(*numero);
    if (!documento) return std::unexpected(ErroDados::regra(documento.error()));
    auto id = TRY(um<std::int64_t>(
        c,
        "INSERT INTO documentos_fiscais (venda_id, modelo, cnpj, serie, numero, chave, ambiente, tp_emis, situacao, "
        "valor_centavos, xml, qr_code, url_chave, data_emissao, consumidor) VALUES (?1, 65, ?2, ?3, ?4, ?5, ?6, ?7, "
        "'pendente', ?8, ?9, ?10, ?11, ?12, ?13) RETURNING id",
        venda, cnpj, serie, *numero, documento->chave, ambiente, 1, documento->valor, documento->xml,
        documento->qr_code, documento->url_chave, documento->data_emissao, documento->consumidor));
    if (!id) return std::unexpected(ErroDados::consulta("documentos_fiscais sem id"));
    // Inside a caller's transaction this only releases the savepoint; number and document become
    // permanent when the caller commits.
    TRY(escrita.confirmar());
    return NfceGravada{*id, *numero};
}

Resultado<std::optional<dominio::DadosPix>> ler_config_pix(const Conexao& c) {
    return um<dominio::DadosPix>(c, "SELECT chave, nome, cidade FROM config_pix WHERE id = 1");
}

// Row 1 is the only one written, so a later save replaces all three fields of the key's data.
Resultado<void> gravar_config_pix(const Conexao& c, const dominio::DadosPix& pix, std::string_view usuario) {
    return c.executar(
        "INSERT INTO config_pix (id, chave, nome, cidade, atualizado_por) VALUES (1, ?1, ?2, ?3, ?4)\n"
        "             ON CONFLICT (id) DO UPDATE SET chave = excluded.chave, nome = excluded.nome,\n"
        "               cidade = excluded.cidade, atualizado_por = excluded.atualizado_por,\n"
        "               atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        pix.chave, pix.nome, pix.cidade, usuario);
}

}  // namespace balcora::dados
