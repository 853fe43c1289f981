/*
 * Registers a copy of SQLite's default VFS under its own name, with only the two current-time
 * callbacks replaced, so file access stays with the system's functions. SQL's 'now' then reaches
 * hora_atual, which asks the shared clock or falls back to the base VFS. The clock can be swapped
 * at any time, under the mutex.
 */
#include "dados/relogio_banco.hpp"

#include <memory>
#include <mutex>

#include "dados/acesso.hpp"

namespace balcora::dados {

namespace {

std::mutex trava;
std::shared_ptr<const RelogioBanco> relogio_atual;
sqlite3_vfs* base = nullptr;
sqlite3_vfs nosso{};

// Julian day number times 86,400,000, the unit of xCurrentTimeInt64.
constexpr sqlite3_int64 MS_DA_EPOCA_JULIANA = 210866760000000LL;

int hora_atual(sqlite3_vfs*, sqlite3_int64* agora) {
    // The pointer is copied under the lock and the clock is called outside it: a concurrent swap
    // cannot destroy the function while it runs.
    std::shared_ptr<const RelogioBanco> r;
    {
        std::scoped_lock lk(trava);
        r = relogio_atual;
    }
    if (!r || !*r) {
        if (base->iVersion >= 2 && base->xCurrentTimeInt64) return base->xCurrentTimeInt64(base, agora);
        double dias = 0;
        int rc = base->xCurrentTime(base, &dias);
        *agora = static_cast<sqlite3_int64>(dias * 86400000.0);
        return rc;
    }
    // At the Unix epoch ms is 0, and the sum is Julian day 2440587.5.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>((*r)().time_since_epoch()).count();
    *agora = MS_DA_EPOCA_JULIANA + ms;
    return SQLITE_OK;
}

int hora_atual_real(sqlite3_vfs* v, double* agora) {
    sqlite3_int64 ms = 0;
    int rc = hora_atual(v, &ms);
    *agora = static_cast<double>(ms) / 86400000.0;
    return rc;
}

}  // namespace

const char* vfs_do_programa() {
    static const char* nome = [] {
        base = sqlite3_vfs_find(nullptr);
        nosso = *base;
        nosso.zName = "balcora";
        nosso.pNext = nullptr;
        // A version-1 VFS has no 64-bit clock; ours always has one.
        if (nosso.iVersion < 2) nosso.iVersion = 2;
        nosso.xCurrentTime = hora_atual_real;
        nosso.xCurrentTimeInt64 = hora_atual;
        // The 0 leaves the system's VFS as default, so a connection must name this one to get the
        // clock.
        sqlite3_vfs_register(&nosso, 0);
        return "balcora";
    }();
    return nome;
}

void definir_relogio_do_banco(RelogioBanco relogio) {
    auto novo = relogio ? std::make_shared<const RelogioBanco>(std::move(relogio)) : nullptr;
    std::scoped_lock lk(trava);
    relogio_atual = std::move(novo);
}

Resultado<std::string> hoje(const Conexao& c) {
    auto d = TRY(um<std::string>(c, "SELECT date('now', 'localtime')"));
    if (!d) return std::unexpected(ErroDados::consulta("date('now') sem linha"));
    return *d;
}

// `carimbo` is pasted in as SQL, not bound, so a literal needs its quotes. At three hours behind
// UTC the difference is -0.125 day, m is -180 and the suffix "-03:00"; round() absorbs
// floating-point error before CAST truncates.
std::string sql_carimbo_local(std::string_view carimbo) {
    const std::string x(carimbo);
    return "(strftime('%Y-%m-%dT%H:%M:%S', " + x + ", 'localtime') || (SELECT printf('%s%02d:%02d', CASE WHEN m < 0 "
           "THEN '-' ELSE '+' END, abs(m) / 60, abs(m) % 60) FROM (SELECT CAST(round((julianday(" + x +
           ", 'localtime') - julianday(" + x + ")) * 1440) AS INTEGER) AS m)))";
}

}  // namespace balcora::dados
