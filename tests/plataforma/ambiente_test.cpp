/*
 * Checks how environment variables are picked, removed and given defaults for the web views, along
 * with UTF-8 decoding and the search for a render node. Most of these tests change the real
 * environment of the test process, which all of them share, so names that must start unset are
 * cleared first. The functions that set defaults fill in only what is missing, and the tests plant
 * one value beforehand to see it survive.
 */
#include "plataforma/ambiente.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "apoio/pasta_temporaria.hpp"

using namespace balcora::plataforma;

TEST(Webview2, QuaisNomesSaem) {
    struct Caso {
        std::string nome;
        bool sai;
    };
    const Caso casos[] = {
        {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", true},
        {"webview2_user_data_folder", true},
        {"WebView2_Qualquer", true},
        {"WEBVIEW2_", true},
        {"WEBVIEW2", false},
        {"WEBVIEW2X", false},
        {"MEU_WEBVIEW2_X", false},
        {"WEBVIEW_2", false},
        {"WEBVIEW2_\xff", false},  // not valid Unicode
        {"", false},
    };
    // The match is a prefix, ignoring case, and includes the underscore: "WEBVIEW2_" alone
    // matches, while "WEBVIEW2" and "WEBVIEW2X" do not.
    for (const auto& c : casos) EXPECT_EQ(nome_webview2(c.nome), c.sai) << c.nome;
}

TEST(Webview2, ColetaNaOrdemDoBlocoERemoveDoProcesso) {
    std::string a = "WEBVIEW2_A=1", b = "PATH=/bin", c = "webview2_b==x", d = "WEBVIEW2=2";
    char* bloco[] = {a.data(), b.data(), c.data(), d.data(), nullptr};
    // Each name ends at the first "=", so "webview2_b==x" gives webview2_b, in its own case. The
    // null pointer marks the end of the block.
    EXPECT_EQ(variaveis_webview2(bloco), (std::vector<std::string>{"WEBVIEW2_A", "webview2_b"}));

    ::setenv("WEBVIEW2_TESTE", "1", 1);
    ::setenv("webView2_outra", "", 1);
    ::setenv("WEBVIEW2", "fica", 1);
    ::setenv("X_WEBVIEW2_Y", "fica", 1);
    // Works on the live environment: a matching variable goes even if its value is empty, and near
    // matches stay.
    remover_variaveis_webview2();
    EXPECT_EQ(std::getenv("WEBVIEW2_TESTE"), nullptr);
    EXPECT_EQ(std::getenv("webView2_outra"), nullptr);
    EXPECT_STREQ(std::getenv("WEBVIEW2"), "fica");
    EXPECT_STREQ(std::getenv("X_WEBVIEW2_Y"), "fica");
}

TEST(Utf8, ValidaEDecodifica) {
    EXPECT_TRUE(utf8_valido("Balcão ✓ 😀"));
    EXPECT_FALSE(utf8_valido("\xc3"));          // cut short
    EXPECT_FALSE(utf8_valido("\xc0\xaf"));      // overlong
    EXPECT_FALSE(utf8_valido("\xed\xa0\x80"));  // surrogate
    // Seven bytes become three code points; the emoji takes four bytes but a single element.
    EXPECT_EQ(decodificar_utf8("aç😀").value(), (std::vector<char32_t>{U'a', U'ç', U'😀'}));
}

// The web views paint on the CPU only where no render node exists, and a
// painting already chosen in the environment is left as it is.
TEST(Pintura, NaCpuSoSemGpu) {
    balcora::teste::PastaTemporaria pasta;
    const auto dri = pasta / "dri";
    EXPECT_FALSE(tem_gpu(dri));  // no folder at all
    std::filesystem::create_directories(dri);
    EXPECT_FALSE(tem_gpu(dri));
    std::ofstream(dri / "card0").put('\n');  // a display only, nothing to draw with
    // A card node alone does not count; only the renderD128 node created further down does.
    EXPECT_FALSE(tem_gpu(dri));

    const char* nomes[] = {"WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_SKIA_ENABLE_CPU_RENDERING",
                           "WEBKIT_SKIA_CPU_PAINTING_THREADS", "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "LP_NUM_THREADS"};
    // Values inherited from whoever started the tests would be kept as already chosen, and the
    // defaults could not be seen.
    for (const char* n : nomes) ::unsetenv(n);
    ::setenv("WEBKIT_SKIA_CPU_PAINTING_THREADS", "2", 1);
    EXPECT_TRUE(pintar_na_cpu_sem_gpu(dri));
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
    EXPECT_STREQ(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "1");
    // This matches the value planted above, so it alone does not tell keeping from setting.
    EXPECT_STREQ(std::getenv("WEBKIT_SKIA_CPU_PAINTING_THREADS"), "2");
    EXPECT_STREQ(std::getenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM"), "1");
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "2");

    // The first call filled these in; left there, they would make the last check fail.
    for (const char* n : nomes) ::unsetenv(n);
    std::ofstream(dri / "renderD128").put('\n');
    EXPECT_TRUE(tem_gpu(dri));
    // With a render node the call reports false and must not touch any of the five names.
    EXPECT_FALSE(pintar_na_cpu_sem_gpu(dri));
    for (const char* n : nomes) EXPECT_EQ(std::getenv(n), nullptr) << n;
}

// The script heap's settings reach the pages' processes through the
// environment; one chosen before the program started is left as it is.
TEST(HeapDosScripts, ContidoSemTrocarOQueJaFoiEscolhido) {
    ::unsetenv("JSC_largeHeapSize");
    ::unsetenv("JSC_numberOfGCMarkers");
    ::setenv("JSC_aggressiveHeapThresholdInMB", "2048", 1);
    // The two cleared names receive defaults, while the threshold set just above keeps its 2048.
    conter_heap_dos_scripts();
    EXPECT_STREQ(std::getenv("JSC_largeHeapSize"), "8388608");
    EXPECT_STREQ(std::getenv("JSC_numberOfGCMarkers"), "1");
    EXPECT_STREQ(std::getenv("JSC_aggressiveHeapThresholdInMB"), "2048");
    ::unsetenv("JSC_largeHeapSize");
    ::unsetenv("JSC_numberOfGCMarkers");
    ::unsetenv("JSC_aggressiveHeapThresholdInMB");
}
