// The floor of the till's lookup by barcode through the headless host: one
// process, one thread, the store file named on the command line, the reads
// the lookup makes (the item with today's date, its wholesale price and the
// NFC-e switch, the pieces out, the day's promotions, and with the NFC-e on
// the piece's fiscal check: the issuer's state and regime, the piece's NCM
// and tax profile) on statements prepared once, one request line in and one
// answer line out and flushed, each answer in a read transaction of its own.
// No dispatcher, no JSON library, no session, no data layer. With
// PISO_ATRASO_US=n it spins n microseconds more before each answer: the
// bench's copy of known extra cost.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

sqlite3_stmt* preparar(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) std::abort();
    return st;
}

const char* texto(sqlite3_stmt* st, int i) {
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? t : "";
}

}  // namespace

int main(int argc, char** argv) {
    const char* atraso_env = std::getenv("PISO_ATRASO_US");
    const auto atraso = std::chrono::microseconds(atraso_env ? std::atoi(atraso_env) : 0);
    if (argc < 2) return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return 2;
    // As the program's connections read the store.
    sqlite3_exec(db, "PRAGMA cache_size = -32768; PRAGMA mmap_size = 2147418112;", nullptr, nullptr, nullptr);
    sqlite3_stmt* item = preparar(db,
        "SELECT v.id, p.id, p.descricao, v.tamanho, v.cor, v.codigo, p.preco, s.saldo, p.ativo, v.ativa, "
        "p.garantia_meses, p.custo, date('now', 'localtime'), p.preco_atacado, p.atacado_minimo, "
        "COALESCE((SELECT nfce_ativa FROM config_fiscal WHERE id = 1), 0) "
        "FROM variacoes v JOIN produtos p ON p.id = v.produto_id "
        "JOIN estoque_saldos s ON s.variacao_id = v.id WHERE v.codigo = ?1");
    sqlite3_stmt* fora = preparar(db, "SELECT COALESCE((SELECT quantidade FROM estoque_fora WHERE variacao_id = ?1), 0)");
    sqlite3_stmt* promocoes = preparar(db,
        "SELECT id, nome, tipo, percentual, leve, pague FROM promocoes WHERE ativa = 1 AND inicio <= ?2 AND fim >= ?2 "
        "AND (produto_id = ?1 OR categoria_id = (SELECT categoria_id FROM produtos WHERE id = ?1))");
    // The fiscal check's two reads, only with the NFC-e on. The stored records'
    // fields are taken by SQLite; the state's own rules for the benefit code
    // are a lookup in a table in memory, left out.
    sqlite3_stmt* emitente = preparar(db,
        "SELECT emitente ->> '$.endereco.uf', emitente ->> '$.crt' FROM config_fiscal WHERE id = 1");
    sqlite3_stmt* fiscal = preparar(db,
        "SELECT p.descricao, p.ncm, t.id IS NOT NULL, t.dados ->> '$.ibs_cbs' IS NOT NULL "
        "FROM variacoes v JOIN produtos p ON p.id = v.produto_id "
        "LEFT JOIN perfis_tributarios t ON t.id = p.perfil_tributario_id WHERE v.id = ?1");

    char* linha = nullptr;
    size_t capacidade = 0;
    std::string saida;
    while (getline(&linha, &capacidade, stdin) > 0) {
        // The code is the text after "codigo":" up to the next quote, blanks trimmed.
        const char* inicio = std::strstr(linha, "\"codigo\":\"");
        std::string codigo;
        if (inicio) {
            inicio += 10;
            const char* fim = std::strchr(inicio, '"');
            codigo.assign(inicio, fim ? fim : inicio);
            auto a = codigo.find_first_not_of(" \t");
            auto b = codigo.find_last_not_of(" \t");
            codigo = a == std::string::npos ? "" : codigo.substr(a, b - a + 1);
        }
        saida = "{\"ok\":null}\n";
        sqlite3_bind_text(item, 1, codigo.data(), static_cast<int>(codigo.size()), SQLITE_STATIC);
        if (sqlite3_step(item) == SQLITE_ROW) {
            // The item's statement stays on its row while the other two read, so
            // the three share the read transaction SQLite keeps for it.
            const sqlite3_int64 variacao = sqlite3_column_int64(item, 0), produto = sqlite3_column_int64(item, 1);
            const std::string dia = texto(item, 12);
            sqlite3_bind_int64(fora, 1, variacao);
            sqlite3_step(fora);
            const sqlite3_int64 n_fora = sqlite3_column_int64(fora, 0);
            std::string lista;
            sqlite3_bind_int64(promocoes, 1, produto);
            sqlite3_bind_text(promocoes, 2, dia.data(), static_cast<int>(dia.size()), SQLITE_STATIC);
            while (sqlite3_step(promocoes) == SQLITE_ROW) {
                if (!lista.empty()) lista += ',';
                lista += std::string("{\"nome\":\"") + texto(promocoes, 1) + "\",\"tipo\":\"" + texto(promocoes, 2) + "\"}";
            }
            std::string por_atacado = "null";
            if (sqlite3_column_type(item, 13) != SQLITE_NULL && sqlite3_column_type(item, 14) != SQLITE_NULL)
                por_atacado = "{\"preco\":" + std::to_string(sqlite3_column_int64(item, 13)) +
                              ",\"minimo\":" + std::to_string(sqlite3_column_int64(item, 14)) + "}";
            std::string pendencia = "null";
            if (sqlite3_column_int64(item, 15) != 0 && sqlite3_step(emitente) == SQLITE_ROW) {
                const bool normal = std::strcmp(texto(emitente, 1), "normal") == 0;
                sqlite3_bind_int64(fiscal, 1, variacao);
                if (sqlite3_step(fiscal) == SQLITE_ROW) {
                    // The program's sentences, but for the profile's name.
                    const char* motivo =
                        std::strlen(texto(fiscal, 1)) != 8 ? "sem NCM. Chame o gerente (Fiscal e PIX › Produtos)."
                        : sqlite3_column_int(fiscal, 2) == 0 ? "sem perfil de tributação. Chame o gerente."
                        : normal && !sqlite3_column_int(fiscal, 3)
                            ? "perfil sem IBS/CBS (obrigatório no regime normal). Chame o gerente."
                            : nullptr;
                    if (motivo) pendencia = std::string("\"") + texto(fiscal, 0) + ": " + motivo + "\"";
                }
            }
            char cabeca[512];
            std::snprintf(cabeca, sizeof cabeca,
                          "{\"ok\":{\"variacao_id\":%lld,\"produto_id\":%lld,\"descricao\":\"%s\",\"variacao\":\"%s %s\","
                          "\"codigo\":\"%s\",\"preco\":%lld,\"saldo\":%lld,\"fora\":%lld,\"promocoes\":[",
                          static_cast<long long>(variacao), static_cast<long long>(produto), texto(item, 2),
                          texto(item, 3), texto(item, 4), texto(item, 5),
                          static_cast<long long>(sqlite3_column_int64(item, 6)),
                          static_cast<long long>(sqlite3_column_int64(item, 7)), static_cast<long long>(n_fora));
            saida = cabeca + lista + "],\"atacado\":" + por_atacado + ",\"pendencia_fiscal\":" + pendencia + "}}\n";
        }
        // Every statement reset before the answer goes out. A read that stops on
        // its row keeps its read transaction open until it is reset, so resetting
        // each one only before its next use left a transaction open for good:
        // every later scan would read the store as it was at the first one, and
        // the floor skipped the transaction a scan that sees new sales must start.
        for (sqlite3_stmt* st : {item, fora, promocoes, emitente, fiscal}) sqlite3_reset(st);
        // Spinning, not sleeping: the extra cost must stay on the core, as work does.
        for (const auto ate = std::chrono::steady_clock::now() + atraso; std::chrono::steady_clock::now() < ate;) {
        }
        std::fwrite(saida.data(), 1, saida.size(), stdout);
        std::fflush(stdout);
    }
    std::free(linha);
    for (sqlite3_stmt* st : {item, fora, promocoes, emitente, fiscal}) sqlite3_finalize(st);
    sqlite3_close(db);
    return 0;
}
