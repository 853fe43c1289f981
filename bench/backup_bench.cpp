// A backup of a 200 MB store, beside the floor of the same steps done
// directly with the libraries: the VACUUM INTO snapshot read back, zstd at the
// same level, XChaCha20-Poly1305 over 1 MiB pieces, the file written. The
// counter "pico_mb" is the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>
#include <zstd.h>

#include <fstream>

#include "app/backup/backup_app.hpp"
#include "dados/backup/backup_dados.hpp"
#include "dados/banco.hpp"

using namespace balcora;
namespace fs = std::filesystem;

namespace {

// The folder carries the process id, so two runs at once don't share a store. The destructor's
// body runs before the members go, so the files are unlinked while the database is still open,
// which Linux allows.
struct Loja {
    fs::path pasta = fs::temp_directory_path() / ("balcora-bench-backup-" + std::to_string(::getpid()));
    dados::Banco banco;
    app::MeiosBackup meios;
    Loja() {
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        banco = *dados::abrir_banco((pasta / "loja.db").string());
        meios.cofre = std::make_shared<cofre::CofreLocal>(pasta / "cofre", "bench", "1");
        auto c = banco.pool->emprestar();
        // About 200 MB of rows that compress like store data (text with repeats and some noise).
        (void)(*c)->executar_script(
            "CREATE TABLE volume (id INTEGER PRIMARY KEY, descricao TEXT, codigo TEXT, valor INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1850000) "
            "INSERT INTO volume (descricao, codigo, valor) SELECT printf('Camiseta básica tamanho %d cor %d "
            "coleção verão', i % 7, i % 13), hex(randomblob(24)), abs(random() % 100000) FROM n;"
            "PRAGMA wal_checkpoint(TRUNCATE);");
    }
    ~Loja() { fs::remove_all(pasta); }
};

// Built on the first call and kept until the process exits. Both benchmarks call it ahead of their
// timed loops, so filling the store is not measured.
Loja& loja() {
    static Loja l;
    return l;
}

// On Linux ru_maxrss is in KiB, so 204800 gives 200. It is a high-water mark that never falls: a
// later benchmark's figure includes the peak of the ones run before it.
double pico_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_FazerBackup(benchmark::State& state) {
    auto& l = loja();
    l.meios.gravacao.trabalhadores_zstd = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto feito =
            app::fazer_backup(l.pasta, "BENCH", *l.banco.pool, backup::MotivoBackup::manual, l.meios);
        // The archive is deleted inside the timed loop, so its removal counts in the result and
        // archives don't pile up between iterations.
        if (!feito)
            state.SkipWithError(feito.error().c_str());
        else
            fs::remove(feito->arquivo);
    }
    state.counters["banco_mb"] = fs::file_size(l.pasta / "loja.db") / 1048576.0;
    state.counters["pico_mb"] = pico_mb();
}
BENCHMARK(BM_FazerBackup)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PisoDasBibliotecas(benchmark::State& state) {
    auto& l = loja();
    const auto copia = l.pasta / "piso.db", saida = l.pasta / "piso.bin";
    unsigned char chave[32] = {1}, nonce[24] = {2};
    for (auto _ : state) {
        // VACUUM INTO refuses a target that already has content, so the previous iteration's copy
        // has to go first.
        fs::remove(copia);
        (void)dados::com_conexao(*l.banco.pool, dados::fotografar_banco, copia);
        std::ifstream in(copia, std::ios::binary);
        std::ofstream out(saida, std::ios::binary | std::ios::trunc);
        ZSTD_CCtx* z = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(z, ZSTD_c_compressionLevel, backup::NIVEL_ZSTD);
        std::vector<char> entrada(1 << 20);
        std::vector<unsigned char> comp(ZSTD_CStreamOutSize()), pedaco, cif(backup::TAM_CIFRADO_MAXIMO);
        // Encrypts the pending piece, writes it with its 16-byte tag (n counts both) and empties
        // it for the next one.
        auto selar = [&] {
            unsigned long long n = 0;
            crypto_aead_xchacha20poly1305_ietf_encrypt(cif.data(), &n, pedaco.data(), pedaco.size(), nullptr,
                                                       0, nullptr, nonce, chave);
            out.write(reinterpret_cast<char*>(cif.data()), static_cast<std::streamsize>(n));
            pedaco.clear();
        };
        // The end shows as a read of zero bytes, so a 2.5 MiB copy takes four passes: 1, 1 and 0.5
        // MiB, then an empty one that closes the zstd frame.
        for (bool fim = false; !fim;) {
            in.read(entrada.data(), static_cast<std::streamsize>(entrada.size()));
            const auto n = static_cast<std::size_t>(in.gcount());
            fim = n == 0;
            ZSTD_inBuffer ib{entrada.data(), n, 0};
            for (;;) {
                ZSTD_outBuffer ob{comp.data(), comp.size(), 0};
                auto r = ZSTD_compressStream2(z, &ob, &ib, fim ? ZSTD_e_end : ZSTD_e_continue);
                // Pieces are cut by compressed size, not by zstd's output blocks, so one block may
                // finish a piece and start the next.
                for (std::size_t i = 0; i < ob.pos; ++i) {
                    pedaco.push_back(comp[i]);
                    if (pedaco.size() == backup::TAM_PEDACO) selar();
                }
                // While reading, stop once the input is consumed; at the end, only when zstd
                // returns 0, meaning the whole frame is flushed. Leaving earlier would lose
                // compressed bytes.
                if (fim ? r == 0 : ib.pos == ib.size) break;
            }
        }
        // Seals the remainder, shorter than a full piece.
        selar();
        ZSTD_freeCCtx(z);
    }
    fs::remove(copia);
    fs::remove(saida);
    state.counters["pico_mb"] = pico_mb();
}
BENCHMARK(BM_PisoDasBibliotecas)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
