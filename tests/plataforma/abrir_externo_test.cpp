#include "plataforma/abrir_externo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "apoio/pasta_temporaria.hpp"

using namespace balcora::plataforma;
using balcora::teste::PastaTemporaria;
namespace fs = std::filesystem;

// A stand-in xdg-open on PATH writes its arguments; the address must arrive
// as one argument, never read by a shell.
TEST(AbridorXdg, EntregaOEnderecoComoUmArgumentoSemShell) {
    PastaTemporaria pasta;
    const fs::path saida = pasta / "recebido";
    const fs::path marca = pasta / "injetado";
    {
        std::ofstream s(pasta / "xdg-open");
        // Also records where its standard output goes: never this process's streams.
        s << "#!/bin/sh\nsaida=$(readlink /proc/$$/fd/1)\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$saida\" > '"
          << saida.string() << ".tmp'\nmv '" << saida.string() << ".tmp' '" << saida.string() << "'\n";
    }
    fs::permissions(pasta / "xdg-open", fs::perms::owner_all);
    std::string path_antigo = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (pasta.caminho().string() + ":" + path_antigo).c_str(), 1);

    const std::string endereco = "https://wa.me/55?text=a;touch%20" + marca.string() + "$(touch " + marca.string() + ")";
    AbridorXdg abridor;
    ASSERT_TRUE(abridor.abrir(endereco));
    // The handler runs on its own; wait (bounded) for its file.
    for (int i = 0; i < 500 && !fs::exists(saida); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream f(saida);
    std::string recebido((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(recebido, "1|" + endereco + "|/dev/null");
    EXPECT_FALSE(fs::exists(marca));

    ::setenv("PATH", (pasta / "vazia").c_str(), 1);
    EXPECT_FALSE(abridor.abrir("https://wa.me/55"));

    // No program for the address (xdg-open ends with a failure code): not opened.
    // A handler that stays with the browser open: taken, without waiting for it.
    for (auto [corpo, abre] : {std::pair{"exit 3", false}, std::pair{"exit 0", true}, std::pair{"/bin/sleep 5", true}}) {
        fs::create_directories(pasta / "outro");
        std::ofstream(pasta / "outro" / "xdg-open") << "#!/bin/sh\n" << corpo << "\n";
        fs::permissions(pasta / "outro" / "xdg-open", fs::perms::owner_all);
        ::setenv("PATH", (pasta / "outro").c_str(), 1);
        const auto antes = std::chrono::steady_clock::now();
        EXPECT_EQ(abridor.abrir("https://wa.me/55"), abre) << corpo;
        EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(2)) << corpo;
    }
    ::setenv("PATH", path_antigo.c_str(), 1);
}
