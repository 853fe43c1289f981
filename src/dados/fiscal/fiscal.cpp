#include "dados/fiscal/fiscal.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace balcora::dados {

namespace {

// BEGIN IMMEDIATE on a connection in autocommit; inside the caller's transaction a savepoint, so that
// a refusal undoes only this function's writes. Rolled back on destruction unless confirmed.
class Escrita {
public:
    static Resultado<Escrita> abrir(const Conexao& c) {
        const bool aninhada = sqlite3_get_autocommit(c.bruto()) == 0;
        auto r = c.executar_script(aninhada ? "SAVEPOINT fiscal" : "BEGIN IMMEDIATE");
        if (!r) return std::unexpected(r.error());
        return Escrita(c, aninhada);
    }
    Escrita(Escrita&& o) noexcept : c_(std::exchange(o.c_, nullptr)), aninhada_(o.aninhada_) {}
    Escrita& operator=(Escrita&&) = delete;
    ~Escrita() {
        if (c_) (void)c_->executar_script(aninhada_ ? "ROLLBACK TO fiscal; RELEASE fiscal" : "ROLLBACK");
    }
    Resultado<void> confirmar() {
        auto r = c_->executar_script(aninhada_ ? "RELEASE fiscal" : "COMMIT");
        if (r) c_ = nullptr;
        return r;
    }

private:
    Escrita(const Conexao& c, bool aninhada) : c_(&c), aninhada_(aninhada) {}
    const Conexao* c_;
    bool aninhada_;
};

bool menciona(const ErroDados& e, std::string_view palavra) { return e.causa.find(palavra) != std::string::npos; }

// Runs a query and hands each row to `ler`.
template <class F, class... A>
Resultado<void> cada_linha(const Conexao& c, std::string_view sql, F&& ler, const A&... args) {
    auto st = c.preparar(sql);
    if (!st) return std::unexpected(st.error());
    st->com(args...);
    for (;;) {
        auto r = st->passo();
        if (!r) return std::unexpected(r.error());
        if (!*r) return {};
        ler(*st);
    }
}

// The first row of a query read by `ler`, none when there is none.
template <class T, class F, class... A>
Resultado<std::optional<T>> uma_linha(const Conexao& c, std::string_view sql, F&& ler, const A&... args) {
    auto st = c.preparar(sql);
    if (!st) return std::unexpected(st.error());
    st->com(args...);
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<T>{};
    return std::optional<T>(ler(*st));
}

}  // namespace

Resultado<std::optional<ConfigFiscal>> ler_config_fiscal(const Conexao& c) {
    return uma_linha<ConfigFiscal>(c, "SELECT emitente, csc_protegido, nfce_ativa FROM config_fiscal WHERE id = 1",
                                   [](const Instrucao& st) {
                                       return ConfigFiscal{st.texto(0), st.blob_opcional(1), st.inteiro(2) != 0};
                                   });
}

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

Resultado<std::int64_t> contar_pendencias_fiscais(const Conexao& c) {
    auto n = uma_linha<std::int64_t>(
        c, "SELECT COUNT(*) FROM produtos WHERE ativo = 1 AND (ncm IS NULL OR perfil_tributario_id IS NULL)",
        [](const Instrucao& st) { return st.inteiro(0); });
    if (!n) return std::unexpected(n.error());
    return n->value_or(0);
}

Resultado<std::vector<PerfilGravado>> listar_perfis_tributarios(const Conexao& c) {
    std::vector<PerfilGravado> perfis;
    auto r = cada_linha(c,
                        "SELECT t.id, t.nome, t.dados, (SELECT COUNT(*) FROM produtos p WHERE "
                        "p.perfil_tributario_id = t.id AND p.ativo = 1) AS produtos FROM perfis_tributarios t "
                        "ORDER BY t.nome COLLATE NOCASE",
                        [&](const Instrucao& st) {
                            perfis.push_back({st.inteiro(0), st.texto(1), st.texto(2), st.inteiro(3)});
                        });
    if (!r) return std::unexpected(r.error());
    return perfis;
}

Resultado<std::int64_t> gravar_perfil_tributario(const Conexao& c, std::optional<std::int64_t> id,
                                                 std::string_view nome, std::string_view dados) {
    auto gravado =
        id ? uma_linha<std::int64_t>(c, "UPDATE perfis_tributarios SET nome = ?1, dados = ?2 WHERE id = ?3 RETURNING id",
                                     [](const Instrucao& st) { return st.inteiro(0); }, nome, dados, *id)
           : uma_linha<std::int64_t>(c, "INSERT INTO perfis_tributarios (nome, dados) VALUES (?1, ?2) RETURNING id",
                                     [](const Instrucao& st) { return st.inteiro(0); }, nome, dados);
    if (!gravado) {
        if (menciona(gravado.error(), "UNIQUE")) return std::unexpected(ErroDados::regra("Já existe um perfil com esse nome."));
        return std::unexpected(gravado.error());
    }
    if (!*gravado) return std::unexpected(ErroDados::regra("Perfil não encontrado."));
    return **gravado;
}

Resultado<std::vector<ProdutoFiscal>> listar_produtos_fiscais(const Conexao& c, bool so_pendentes) {
    std::vector<ProdutoFiscal> produtos;
    auto r = cada_linha(
        c,
        "SELECT p.id, p.descricao, p.categoria_id, c.nome AS categoria, p.ncm, p.cest, p.origem, "
        "p.perfil_tributario_id AS perfil_id FROM produtos p JOIN categorias c ON c.id = p.categoria_id "
        "WHERE p.ativo = 1 AND (?1 = 0 OR p.ncm IS NULL OR p.perfil_tributario_id IS NULL) "
        "ORDER BY (p.ncm IS NULL OR p.perfil_tributario_id IS NULL) DESC, p.descricao COLLATE NOCASE LIMIT 5000",
        [&](const Instrucao& st) {
            produtos.push_back({st.inteiro(0), st.texto(1), st.inteiro(2), st.texto(3), st.texto_opcional(4),
                                st.texto_opcional(5), st.inteiro(6), st.inteiro_opcional(7)});
        },
        so_pendentes);
    if (!r) return std::unexpected(r.error());
    return produtos;
}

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
    if (c.alteradas() == 0) return std::unexpected(ErroDados::regra("Produto não encontrado."));
    return {};
}

Resultado<std::int64_t> atribuir_perfil_a_categoria(const Conexao& c, std::int64_t perfil, std::int64_t categoria) {
    auto escrita = Escrita::abrir(c);
    if (!escrita) return std::unexpected(escrita.error());
    auto existe = uma_linha<std::int64_t>(c, "SELECT id FROM perfis_tributarios WHERE id = ?1",
                                          [](const Instrucao& st) { return st.inteiro(0); }, perfil);
    if (!existe) return std::unexpected(existe.error());
    if (!*existe) return std::unexpected(ErroDados::regra("Perfil não encontrado."));
    auto r = c.executar("UPDATE produtos SET perfil_tributario_id = ?1 WHERE categoria_id = ?2", perfil, categoria);
    if (!r) return std::unexpected(r.error());
    const std::int64_t alterados = c.alteradas();
    if (auto ok = escrita->confirmar(); !ok) return std::unexpected(ok.error());
    return alterados;
}

Resultado<std::optional<FiscalDaVariacao>> ler_fiscal_da_variacao(const Conexao& c, std::int64_t variacao) {
    return uma_linha<FiscalDaVariacao>(
        c,
        "SELECT v.id AS variacao_id, p.descricao, p.preco, p.ncm, p.cest, p.origem,\n"
        "                        t.dados AS perfil\n"
        "                 FROM variacoes v JOIN produtos p ON p.id = v.produto_id\n"
        "                 LEFT JOIN perfis_tributarios t ON t.id = p.perfil_tributario_id\n"
        "                 WHERE v.id = ?1",
        [](const Instrucao& st) {
            return FiscalDaVariacao{st.texto(1), st.inteiro(2), st.texto_opcional(3), st.texto_opcional(4),
                                    st.inteiro(5), st.texto_opcional(6)};
        },
        variacao);
}

Resultado<std::optional<std::string>> ler_cpf_do_cliente(const Conexao& c, std::int64_t cliente) {
    return uma_linha<std::string>(c, "SELECT cpf FROM clientes WHERE id = ?1",
                                  [](const Instrucao& st) { return st.texto(0); }, cliente);
}

Resultado<std::vector<DocumentoListado>> listar_documentos_fiscais(const Conexao& c, std::int64_t quantos) {
    std::vector<DocumentoListado> documentos;
    auto r = cada_linha(
        c,
        "SELECT id, venda_id, serie, numero, chave, ambiente, situacao, valor_centavos, ultimo_retorno, criado_em "
        "FROM documentos_fiscais ORDER BY id DESC LIMIT ?1",
        [&](const Instrucao& st) {
            documentos.push_back({st.inteiro(0), st.inteiro(1), st.inteiro(2), st.inteiro(3), st.texto(4),
                                  st.inteiro(5), st.texto(6), st.inteiro(7), st.texto_opcional(8), st.texto(9)});
        },
        std::clamp<std::int64_t>(quantos, 1, 500));
    if (!r) return std::unexpected(r.error());
    return documentos;
}

Resultado<std::optional<std::string>> ler_xml_do_documento(const Conexao& c, std::int64_t id) {
    return uma_linha<std::string>(c, "SELECT xml FROM documentos_fiscais WHERE id = ?1",
                                  [](const Instrucao& st) { return st.texto(0); }, id);
}

Resultado<std::optional<NfceDaVenda>> ler_nfce_da_venda(const Conexao& c, std::int64_t venda) {
    return uma_linha<NfceDaVenda>(
        c,
        "SELECT serie, numero, chave, ambiente, qr_code, url_chave, data_emissao, consumidor, protocolo\n"
        "             FROM documentos_fiscais WHERE venda_id = ?1",
        [](const Instrucao& st) {
            return NfceDaVenda{st.inteiro(0), st.inteiro(1), st.texto(2), st.inteiro(3), st.texto(4),
                               st.texto(5), st.texto(6), st.texto_opcional(7), st.texto_opcional(8)};
        },
        venda);
}

Resultado<std::string> agora_com_fuso(const Conexao& c) {
    auto agora = uma_linha<std::string>(
        c,
        "SELECT strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') || printf('%s%02d:%02d', CASE WHEN m < 0 THEN "
        "'-' ELSE '+' END, abs(m) / 60, abs(m) % 60) FROM (SELECT CAST(round((julianday('now', 'localtime') - "
        "julianday('now')) * 1440) AS INTEGER) AS m)",
        [](const Instrucao& st) { return st.texto(0); });
    if (!agora) return std::unexpected(agora.error());
    if (!*agora) return std::unexpected(ErroDados::consulta("agora_com_fuso sem linha"));
    return **agora;
}

Resultado<std::int64_t> reservar_serie_nfce(const Conexao& c, std::string_view computador) {
    auto escrita = Escrita::abrir(c);
    if (!escrita) return std::unexpected(escrita.error());
    const auto inteiro = [](const Instrucao& st) { return st.inteiro(0); };
    auto propria = uma_linha<std::int64_t>(c, "SELECT serie FROM series_nfce WHERE computador = ?1", inteiro, computador);
    if (!propria) return std::unexpected(propria.error());
    std::int64_t serie = 0;
    if (*propria) {
        serie = **propria;
    } else {
        auto livre = uma_linha<std::int64_t>(
            c,
            "SELECT COALESCE(MIN(s.serie + 1), 1) FROM (SELECT 0 AS serie UNION SELECT serie FROM series_nfce) s "
            "WHERE s.serie + 1 NOT IN (SELECT serie FROM series_nfce)",
            inteiro);
        if (!livre) return std::unexpected(livre.error());
        serie = livre->value_or(1);
        auto r = c.executar("INSERT INTO series_nfce (computador, serie) VALUES (?1, ?2)", computador, serie);
        if (!r) return std::unexpected(r.error());
    }
    if (auto ok = escrita->confirmar(); !ok) return std::unexpected(ok.error());
    return serie;
}

Resultado<NfceGravada> numerar_e_gravar_nfce(
    const Conexao& c, std::int64_t venda, std::string_view cnpj, std::int64_t serie, int ambiente,
    const std::function<std::expected<dominio::DocumentoNfce, std::string>(std::int64_t numero)>& montar) {
    auto escrita = Escrita::abrir(c);
    if (!escrita) return std::unexpected(escrita.error());
    const auto inteiro = [](const Instrucao& st) { return st.inteiro(0); };

    auto existente = uma_linha<std::int64_t>(c, "SELECT id, numero FROM documentos_fiscais WHERE venda_id = ?1",
                                             [](const Instrucao& st) { return st.inteiro(1); }, venda);
    if (!existente) return std::unexpected(existente.error());
    if (*existente) {
        return std::unexpected(ErroDados::regra(fmt::format(
            "NFC-e nº {} já existia para esta venda: nada foi gerado de novo.", std::max<std::int64_t>(**existente, 0))));
    }
    if (auto r = c.executar("INSERT INTO numeracao_nfce (cnpj, serie, ultimo) VALUES (?1, ?2, 0) ON CONFLICT DO NOTHING",
                            cnpj, serie);
        !r) {
        return std::unexpected(r.error());
    }
    auto numero = uma_linha<std::int64_t>(
        c, "UPDATE numeracao_nfce SET ultimo = ultimo + 1 WHERE cnpj = ?1 AND serie = ?2 RETURNING ultimo", inteiro,
        cnpj, serie);
    if (!numero) return std::unexpected(numero.error());
    if (!*numero) return std::unexpected(ErroDados::consulta("numeracao_nfce sem linha"));

    auto documento = montar(**numero);
    if (!documento) return std::unexpected(ErroDados::regra(documento.error()));
    auto id = uma_linha<std::int64_t>(
        c,
        "INSERT INTO documentos_fiscais (venda_id, modelo, cnpj, serie, numero, chave, ambiente, tp_emis, situacao, "
        "valor_centavos, xml, qr_code, url_chave, data_emissao, consumidor) VALUES (?1, 65, ?2, ?3, ?4, ?5, ?6, ?7, "
        "'pendente', ?8, ?9, ?10, ?11, ?12, ?13) RETURNING id",
        inteiro, venda, cnpj, serie, **numero, documento->chave, ambiente, 1, documento->valor, documento->xml,
        documento->qr_code, documento->url_chave, documento->data_emissao, documento->consumidor);
    if (!id) return std::unexpected(id.error());
    if (!*id) return std::unexpected(ErroDados::consulta("documentos_fiscais sem id"));
    if (auto ok = escrita->confirmar(); !ok) return std::unexpected(ok.error());
    return NfceGravada{**id, **numero};
}

Resultado<std::optional<dominio::DadosPix>> ler_config_pix(const Conexao& c) {
    return uma_linha<dominio::DadosPix>(c, "SELECT chave, nome, cidade FROM config_pix WHERE id = 1",
                                        [](const Instrucao& st) {
                                            return dominio::DadosPix{st.texto(0), st.texto(1), st.texto(2)};
                                        });
}

Resultado<void> gravar_config_pix(const Conexao& c, const dominio::DadosPix& pix, std::string_view usuario) {
    return c.executar(
        "INSERT INTO config_pix (id, chave, nome, cidade, atualizado_por) VALUES (1, ?1, ?2, ?3, ?4)\n"
        "             ON CONFLICT (id) DO UPDATE SET chave = excluded.chave, nome = excluded.nome,\n"
        "               cidade = excluded.cidade, atualizado_por = excluded.atualizado_por,\n"
        "               atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        pix.chave, pix.nome, pix.cidade, usuario);
}

}  // namespace balcora::dados
