// The backup file byte by byte: what is written reads back, and every change,
// cut or misplaced piece is refused with the right kind.
#include <gtest/gtest.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>

#include "apoio/pasta_temporaria.hpp"
#include "backup/chave.hpp"
#include "backup/formato.hpp"

using namespace balcora::backup;
using balcora::teste::PastaTemporaria;
namespace fs = std::filesystem;

namespace {

// Consecutive bytes that start at 31 times the seed, modulo 256: seed 8 starts at 248 and wraps to
// 0 at the ninth byte. Different seeds used here give different keys.
Chave chave_de(std::uint8_t semente) {
    Chave c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint8_t>(semente * 31 + i);
    return c;
}

// The seed is fixed, so the same size gives the same bytes on each call. Tests rely on this to
// build the expected data a second time instead of keeping it.
Bytes aleatorios(std::size_t n, unsigned semente = 7) {
    std::mt19937 g(semente);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(g());
    return b;
}

// Size, hash and key id are computed from the arguments, so the manifest matches the data until a
// test changes it. The store name has quotes and a line break to force escaping in the JSON.
Manifesto manifesto_de(const Bytes& banco, const Chave& chave) {
    return {"balcora",         "2025-03-14T09:05:07Z",      "1.2.1",      16,
            "CAIXA-1",         "Arvoredo \"Variedades\"\n", banco.size(), sha256_hex(banco),
            id_da_chave(chave)};
}

// The whole file in memory.
Bytes escrever(const Bytes& banco, const Chave& chave, std::optional<Manifesto> m = std::nullopt) {
    Bytes arquivo;
    EntradaMemoria e(banco);
    // The writer hands over the file in stretches, which are appended in the order they arrive.
    // Returning true tells it to go on.
    auto r = escrever_backup(e, m.value_or(manifesto_de(banco, chave)), chave,
                             [&](std::span<const std::uint8_t> d) {
                                 arquivo.insert(arquivo.end(), d.begin(), d.end());
                                 return true;
                             });
    EXPECT_TRUE(r.has_value());
    return arquivo;
}

std::expected<Bytes, ErroBackup> ler(const Bytes& arquivo, const Chave& chave) {
    EntradaMemoria e(arquivo);
    auto r = ler_backup(e, chave);
    if (!r) return std::unexpected(r.error());
    return r->second;
}

// Reads four bytes with the highest first: 00 01 00 00 gives 65,536. The caller must make sure
// that four bytes exist from i on.
std::uint32_t u32(const Bytes& b, std::size_t i) {
    return (std::uint32_t{b[i]} << 24) | (std::uint32_t{b[i + 1]} << 16) | (std::uint32_t{b[i + 2]} << 8) |
           b[i + 3];
}

// Offsets and sizes of the pieces (length field included).
std::vector<std::pair<std::size_t, std::size_t>> pedacos(const Bytes& arquivo) {
    std::vector<std::pair<std::size_t, std::size_t>> r;
    // The fixed part is 25 bytes: 4 of signature, 1 of version, 4 of manifest length and 16 of
    // nonce. With a manifest of 300 bytes the first piece starts at 325.
    std::size_t pos = 25 + u32(arquivo, 5);
    while (pos < arquivo.size()) {
        // The stored length counts only the encrypted bytes, so the four bytes of the field itself
        // are added to reach the next piece.
        const std::size_t n = 4 + u32(arquivo, pos);
        r.emplace_back(pos, n);
        pos += n;
    }
    return r;
}

}  // namespace

TEST(FormatoBackup, EscreveOLayoutELeDeVolta) {
    const auto chave = chave_de(1);
    const Bytes banco(200'000, 'x');
    const auto arquivo = escrever(banco, chave);
    EXPECT_EQ(std::string(arquivo.begin(), arquivo.begin() + 4), "PMBK");
    EXPECT_EQ(arquivo[4], 1);
    const auto l = u32(arquivo, 5);
    const auto m = manifesto_de(banco, chave);
    EXPECT_EQ(std::string(arquivo.begin() + 9, arquivo.begin() + 9 + l), *manifesto_json(m));
    EXPECT_EQ(
        *manifesto_json(m),
        "{\"produto\":\"balcora\",\"criado_em\":\"2025-03-14T09:05:07Z\",\"app\":\"1.2.1\",\"schema\":16,"
        "\"computador\":\"CAIXA-1\",\"loja\":\"Arvoredo \\\"Variedades\\\"\\n\",\"tamanho_banco\":200000,"
        "\"sha256_banco\":\"" +
            sha256_hex(banco) + "\",\"chave_id\":\"" + id_da_chave(chave) + "\"}");
    ASSERT_EQ(pedacos(arquivo).size(), 1u);
    EXPECT_EQ(ler(arquivo, chave).value(), banco);

    // The body is one zstd frame without content size or checksum.
    const auto [pos, n] = pedacos(arquivo)[0];
    // What remains of the piece without its 4-byte length field and its 16-byte authentication
    // tag.
    Bytes claro(n - 4 - 16);
    unsigned long long tam = 0;
    std::array<std::uint8_t, 24> nonce{};
    // The header stores only 16 of the 24 nonce bytes. The other eight stay zero for this first
    // piece.
    std::copy_n(arquivo.begin() + 9 + l, 16, nonce.begin());
    Bytes cab(arquivo.begin(), arquivo.begin() + 25 + l);
    // The whole header, nonce included, goes into the authenticated data together with the piece
    // number and the mark of the last piece. This piece is both number 0 and the last, and any
    // other values would make the decryption below fail.
    auto aad = aad_do_pedaco(cab, 0, true);
    ASSERT_EQ(
        crypto_aead_xchacha20poly1305_ietf_decrypt(claro.data(), &tam, nullptr, arquivo.data() + pos + 4,
                                                   n - 4, aad.data(), aad.size(), nonce.data(), chave.data()),
        0);
    EXPECT_EQ(u32(claro, 0), 0x28B52FFDu);  // zstd magic, little-endian on the wire
    const std::uint8_t descritor = claro[4];
    // The mask keeps bits 7 and 6, which give the width of the content size field, and bit 2,
    // which announces a checksum.
    EXPECT_EQ(descritor & 0xC4, 0) << "no content size, no checksum";
}

TEST(FormatoBackup, PedacosDeUmMegaECorteNaFronteira) {
    const auto chave = chave_de(2);
    // Random bytes do not compress: find the size whose frame is exactly 1 MiB.
    std::optional<std::size_t> exato;
    // The frame is slightly larger than its data because of its own headers. Trying the 32 sizes
    // from 48 to 17 bytes below the limit finds the right one without fixing that overhead in the
    // test.
    for (std::size_t n = TAM_PEDACO - 48; n < TAM_PEDACO - 16 && !exato; ++n) {
        const auto a = escrever(aleatorios(n), chave);
        std::size_t claro = 0;
        // Without length fields and tags, the pieces add up to the size of the compressed frame.
        for (auto [p, t] : pedacos(a)) claro += t - 4 - 16;
        if (claro == TAM_PEDACO) exato = n;
    }
    ASSERT_TRUE(exato);
    const auto um = escrever(aleatorios(*exato), chave);
    // A frame that fills the piece exactly must end in it, with no empty piece after it.
    EXPECT_EQ(pedacos(um).size(), 1u);
    EXPECT_EQ(ler(um, chave).value(), aleatorios(*exato));
    const auto dois = escrever(aleatorios(*exato + 1), chave);
    ASSERT_EQ(pedacos(dois).size(), 2u);
    // One more byte of data opens a second piece, while the first stays full: 4 + 1,048,576 + 16 =
    // 1,048,596 bytes.
    EXPECT_EQ(pedacos(dois)[0].second, 4 + TAM_PEDACO + 16);
    EXPECT_EQ(ler(dois, chave).value(), aleatorios(*exato + 1));
}

TEST(FormatoBackup, CabecalhoRecusado) {
    auto base = escrever(Bytes(10, 'a'), chave_de(3));
    // Applies one change to a copy of a good file and returns the error. An accepted header gives
    // an empty optional, which equals no error kind, so the comparison fails then too.
    auto com = [&](auto mudar) {
        Bytes b = base;
        mudar(b);
        EntradaMemoria e(b);
        auto r = ler_cabecalho_backup(e);
        return r ? std::optional<ErroBackup>() : std::optional<ErroBackup>(r.error());
    };
    // Builds a change that overwrites the manifest length, highest byte first: 65,537 becomes 00
    // 01 00 01.
    auto tamanho = [](std::uint32_t l) {
        return [l](Bytes& b) {
            for (int k = 0; k < 4; ++k) b[5 + k] = static_cast<std::uint8_t>(l >> (24 - 8 * k));
        };
    };
    // Eight bytes do not even hold the nine of signature, version and length, so the file is not
    // taken for a backup. Once those nine are good, a cut counts as damage.
    EXPECT_EQ(com([](Bytes& b) { b.resize(8); }), ErroBackup::NaoEBackup);
    EXPECT_EQ(com([](Bytes& b) { b[0] = 'X'; }), ErroBackup::NaoEBackup);
    EXPECT_EQ(com([](Bytes& b) { b[4] = 0; }), ErroBackup::NaoEBackup);
    EXPECT_EQ(com([](Bytes& b) { b[4] = 2; }), ErroBackup::VersaoMaisNova);
    EXPECT_EQ(com(tamanho(0)), ErroBackup::NaoEBackup);
    EXPECT_EQ(com(tamanho(65'537)), ErroBackup::NaoEBackup);
    EXPECT_EQ(com([](Bytes& b) { b.resize(20); }), ErroBackup::Danificado);  // cut inside the manifest
    EXPECT_EQ(com([](Bytes& b) { b.resize(25 + u32(b, 5) - 3); }),
              ErroBackup::Danificado);  // inside the nonce

    // A manifest of exactly 65,536 bytes (white space around the object is allowed).
    auto json = *manifesto_json(manifesto_de(Bytes(10, 'a'), chave_de(3)));
    json.resize(65'536, ' ');
    Bytes grande(9 + json.size() + 16);
    // The last four bytes are the length 65,536, the largest one accepted. The nonce after the
    // manifest stays zero and no piece follows, since only the header is read.
    const std::uint8_t fixos[] = {'P', 'M', 'B', 'K', 1, 0, 1, 0, 0};
    std::copy(std::begin(fixos), std::end(fixos), grande.begin());
    std::copy(json.begin(), json.end(), grande.begin() + 9);
    EntradaMemoria e(grande);
    EXPECT_TRUE(ler_cabecalho_backup(e).has_value());
}

TEST(FormatoBackup, ManifestoEstrito) {
    const auto valido = *manifesto_json(manifesto_de(Bytes(3, 'a'), chave_de(4)));
    auto j = nlohmann::json::parse(valido);
    // Members in another order are read.
    nlohmann::ordered_json invertido;
    // The plain json type keeps its members sorted by name, so walking it backwards into an
    // ordered object gives an order that the writer does not use.
    for (auto it = j.rbegin(); it != j.rend(); ++it) invertido[it.key()] = it.value();
    EXPECT_EQ(ler_manifesto(invertido.dump()), ler_manifesto(valido));
    EXPECT_TRUE(ler_manifesto(" \n" + valido + "\t").has_value());

    // Changes one member of a valid manifest and tells whether it is still read. The case with
    // schema -3 is accepted, which shows that the refusals come from the change and not from the
    // new text.
    auto com = [&](auto mudar) {
        auto k = j;
        mudar(k);
        return ler_manifesto(k.dump()).has_value();
    };
    EXPECT_FALSE(com([](auto& k) { k["decimo"] = 1; }));
    EXPECT_FALSE(com([](auto& k) { k.erase("chave_id"); }));
    EXPECT_FALSE(com([](auto& k) { k["schema"] = "16"; }));
    EXPECT_FALSE(com([](auto& k) { k["schema"] = 16.5; }));
    // This is 2^63, one more than a signed 64-bit integer can hold.
    EXPECT_FALSE(com([](auto& k) { k["schema"] = 9223372036854775808ull; }));
    EXPECT_TRUE(com([](auto& k) { k["schema"] = -3; }));
    EXPECT_FALSE(com([](auto& k) { k["tamanho_banco"] = -1; }));
    // Written out as 3.0, a floating-point number, and refused although its value is whole and
    // equals the real size.
    EXPECT_FALSE(com([](auto& k) { k["tamanho_banco"] = 3.0; }));
    EXPECT_FALSE(com([](auto& k) { k["loja"] = nullptr; }));
    EXPECT_FALSE(ler_manifesto(valido + "x").has_value());
    EXPECT_FALSE(ler_manifesto("[" + valido + "]").has_value());
    // A repeated member, which a plain parse would silently keep once.
    auto repetido = valido;
    // Position 1 is just after the opening brace, so the object gets a second "loja" before the
    // real one.
    repetido.insert(1, "\"loja\":\"outra\",");
    EXPECT_FALSE(ler_manifesto(repetido).has_value());
}

TEST(FormatoBackup, QualquerByteTrocadoOuCorteERecusado) {
    const auto chave = chave_de(5);
    // Repeated bytes compress to very little, which keeps the file small enough to read it again
    // for each position and each cut.
    const Bytes banco(5'000, 'q');
    const auto arquivo = escrever(banco, chave);
    const std::size_t corpo = 25 + u32(arquivo, 5);
    for (std::size_t i = 0; i < arquivo.size(); ++i) {
        Bytes b = arquivo;
        b[i] ^= 0x01;
        auto r = ler(b, chave);
        ASSERT_FALSE(r.has_value()) << "byte " << i;
        // In the header the kind of error depends on the field: the version goes from 1 to 0 and
        // is no backup, while other fields fail in other ways. From the first piece on it must be
        // damage.
        if (i >= corpo) {
            EXPECT_EQ(r.error(), ErroBackup::Danificado) << "byte " << i;
        }
    }
    for (std::size_t n = 0; n < arquivo.size(); ++n) {
        Bytes b(arquivo.begin(), arquivo.begin() + n);
        ASSERT_FALSE(ler(b, chave).has_value()) << "cut at " << n;
    }
    // A byte after the last piece is refused too, so a file cannot carry anything behind its end.
    Bytes mais = arquivo;
    mais.push_back(0);
    EXPECT_EQ(ler(mais, chave).error(), ErroBackup::Danificado);
}

TEST(FormatoBackup, PedacosTrocadosRepetidosOuLongosDemais) {
    const auto chave = chave_de(6);
    const auto banco = aleatorios(2 * TAM_PEDACO + 1000);
    const auto arquivo = escrever(banco, chave);
    const auto p = pedacos(arquivo);
    ASSERT_EQ(p.size(), 3u);
    auto trecho = [&](std::size_t i) {
        return Bytes(arquivo.begin() + p[i].first, arquivo.begin() + p[i].first + p[i].second);
    };
    Bytes cab(arquivo.begin(), arquivo.begin() + p[0].first);
    auto montar = [&](std::initializer_list<std::size_t> ordem) {
        Bytes b = cab;
        for (auto i : ordem) {
            auto t = trecho(i);
            b.insert(b.end(), t.begin(), t.end());
        }
        return b;
    };
    // The pieces put back in their own order must read well. This shows that the refusals below
    // come from the order and not from taking the file apart.
    EXPECT_EQ(ler(montar({0, 1, 2}), chave).value(), banco);
    EXPECT_EQ(ler(montar({1, 0, 2}), chave).error(), ErroBackup::Danificado);
    EXPECT_EQ(ler(montar({0, 0, 1, 2}), chave).error(), ErroBackup::Danificado);
    EXPECT_EQ(ler(montar({0, 1}), chave).error(), ErroBackup::Danificado);  // ends before the last piece
    Bytes longo = montar({0});
    const std::uint32_t n = TAM_CIFRADO_MAXIMO + 1;
    // The header is copied unchanged, so the length field of the first piece is at the same offset
    // in the new file.
    for (int k = 0; k < 4; ++k) longo[p[0].first + k] = static_cast<std::uint8_t>(n >> (24 - 8 * k));
    EXPECT_EQ(ler(longo, chave).error(), ErroBackup::Danificado);
}

TEST(FormatoBackup, OutraChave) {
    const auto a = chave_de(7), b = chave_de(8);
    const Bytes banco(100, 'z');
    const auto arquivo = escrever(banco, a);
    EXPECT_EQ(ler(arquivo, b).error(), ErroBackup::OutraChave);
    // The manifest changed to name the other key.
    auto m = manifesto_de(banco, a);
    auto texto = *manifesto_json(m);
    auto i = texto.find(id_da_chave(a));
    Bytes trocado = arquivo;
    auto outro = id_da_chave(b);
    // Both ids have 16 characters, so the new one covers the old without moving anything. The
    // manifest starts at byte 9, after the fixed fields.
    std::copy(outro.begin(), outro.end(), trocado.begin() + 9 + i);
    // The id in the manifest is compared with that of the key, so even the key that encrypted the
    // file is turned away. With key b the id fits, but the pieces do not decrypt, and the result
    // is damage.
    EXPECT_EQ(ler(trocado, a).error(), ErroBackup::OutraChave);
    EXPECT_EQ(ler(trocado, b).error(), ErroBackup::Danificado);
}

TEST(FormatoBackup, GravacaoConfereRenomeiaERelê) {
    PastaTemporaria pasta;
    const auto chave = chave_de(9);
    const Bytes banco(50'000, 'm');
    const auto destino = pasta / "Balcora_loja_2025-03-14_09-05-07_manual.pmbk";
    EXPECT_EQ(caminho_parcial(destino).filename(), "Balcora_loja_2025-03-14_09-05-07_manual.parcial");
    EXPECT_EQ(caminho_parcial(pasta / "semext").filename(), "semext.parcial");

    int concluidos = 0;
    // Counts its calls, so that the end of the test can show that failed writes never reach it.
    // The text it returns comes back as the result of the write.
    auto concluir = [&](const fs::path& p) -> std::optional<std::string> {
        ++concluidos;
        EXPECT_EQ(p, destino);
        return "aviso";
    };
    {
        EntradaMemoria e(banco);
        auto r = gravar_arquivo_backup(e, manifesto_de(banco, chave), destino, chave, concluir);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, "aviso");
        auto lido = abrir_e_ler_backup(destino, chave, [](auto) { return true; });
        EXPECT_TRUE(lido.has_value());
        EXPECT_FALSE(fs::exists(caminho_parcial(destino)));
    }
    // A manifest that does not match the data leaves no file under either name.
    auto errados = std::vector<Manifesto>(3, manifesto_de(banco, chave));
    errados[0].tamanho_banco += 1;
    errados[1].sha256_banco = sha256_hex(Bytes(1, 0));
    errados[2].chave_id = id_da_chave(chave_de(10));
    // The name still holds the good file from the block above when the first of these runs. After
    // the refusal it is empty as well.
    for (const auto& m : errados) {
        EntradaMemoria e(banco);
        auto r = gravar_arquivo_backup(e, m, destino, chave, concluir);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "O arquivo de backup está danificado ou foi alterado.");
        EXPECT_FALSE(fs::exists(destino));
        EXPECT_FALSE(fs::exists(caminho_parcial(destino)));
    }
    // A failing random source.
    {
        EntradaMemoria e(banco);
        OpcoesGravacao o;
        o.aleatorio = [](std::span<std::uint8_t>) { return false; };
        auto r = gravar_arquivo_backup(e, manifesto_de(banco, chave), destino, chave, concluir, o);
        EXPECT_EQ(r.error(), "Não foi possível gerar a chave do backup.");
    }
    // The rename fails: a folder holds the name.
    fs::create_directories(destino / "ocupado");
    {
        EntradaMemoria e(banco);
        auto r = gravar_arquivo_backup(e, manifesto_de(banco, chave), destino, chave, concluir);
        EXPECT_EQ(r.error(), "Não foi possível gravar o backup.");
        EXPECT_FALSE(fs::exists(caminho_parcial(destino)));
    }
    EXPECT_EQ(concluidos, 1);
    EXPECT_EQ(abrir_e_ler_backup(pasta / "nao-existe.pmbk", chave, [](auto) { return true; }).error(),
              "O arquivo não abre.");
}

TEST(FormatoBackup, ComTrabalhadoresOArquivoLeIgual) {
    const auto chave = chave_de(11);
    const auto banco = aleatorios(3 * TAM_PEDACO);
    Bytes arquivo;
    EntradaMemoria e(banco);
    OpcoesGravacao o;
    o.trabalhadores_zstd = 2;
    ASSERT_TRUE(escrever_backup(
        e, manifesto_de(banco, chave), chave,
        [&](std::span<const std::uint8_t> d) {
            arquivo.insert(arquivo.end(), d.begin(), d.end());
            return true;
        },
        o));
    // Only the data read back is compared, because worker threads may divide the frame
    // differently.
    EXPECT_EQ(ler(arquivo, chave).value(), banco);
}
