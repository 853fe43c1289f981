#include "dados/loja.hpp"

namespace balcora::dados {

namespace {
ErroDados decodificacao(const char* o_que) { return ErroDados::consulta(o_que); }
}  // namespace

Resultado<std::optional<DadosLoja>> ler_loja(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto st = (*c)->preparar("SELECT nome, razao_social, cnpj, telefone, cep FROM loja WHERE id = 1");
    if (!st) return std::unexpected(st.error());
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<DadosLoja>{};
    if (st->tipo(0) != SQLITE_TEXT) return std::unexpected(decodificacao("loja.nome não é texto"));
    for (int i = 1; i <= 4; ++i)
        if (!st->nulo(i) && st->tipo(i) != SQLITE_TEXT) return std::unexpected(decodificacao("loja: coluna não é texto"));
    return std::optional<DadosLoja>(DadosLoja{st->texto(0), st->texto_opcional(1), st->texto_opcional(2),
                                              st->texto_opcional(3), st->texto_opcional(4)});
}

Resultado<void> gravar_nome_loja(Pool& pool, const std::string& nome) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return (*c)->executar(
        "INSERT INTO loja (id, nome) VALUES (1, ?1) "
        "ON CONFLICT(id) DO UPDATE SET nome = excluded.nome, "
        "atualizado_em = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
        nome);
}

Resultado<bool> criar_loja_com_nome(Pool& pool, const std::string& nome) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto r = (*c)->executar("INSERT INTO loja (id, nome) VALUES (1, ?1) ON CONFLICT(id) DO NOTHING", nome);
    if (!r) return std::unexpected(r.error());
    return (*c)->alteradas() == 1;
}

Resultado<std::string> ler_politica_troca(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto st = (*c)->preparar("SELECT politica_troca FROM loja WHERE id = 1");
    if (!st) return std::unexpected(st.error());
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::string{};
    if (st->tipo(0) != SQLITE_TEXT) return std::unexpected(decodificacao("loja.politica_troca não é texto"));
    return st->texto(0);
}

Resultado<std::uint32_t> ler_sessao_minutos(Pool& pool) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    auto st = (*c)->preparar("SELECT sessao_minutos FROM loja WHERE id = 1");
    if (!st) return std::unexpected(st.error());
    auto r = st->passo();
    if (!r) return std::unexpected(r.error());
    if (!*r) return 0u;
    if (st->tipo(0) != SQLITE_INTEGER) return std::unexpected(decodificacao("loja.sessao_minutos não é número"));
    auto v = st->inteiro(0);
    if (v < 0 || v > 4294967295LL) return 0u;
    return static_cast<std::uint32_t>(v);
}

Resultado<void> gravar_sessao_minutos(Pool& pool, std::uint32_t minutos) {
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    return (*c)->executar("UPDATE loja SET sessao_minutos = ?1 WHERE id = 1", minutos);
}

}  // namespace balcora::dados
