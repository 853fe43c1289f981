/*
 * Covers the state shared by the network role code and the storage of the network identity. A real
 * TLS listener is put into the protected state by hand, then stopped, to see which fields are
 * cleared and which stay. The pairing code's limits and the sealing of the private key in a local
 * vault are checked on their own, without a server.
 */
#include "app/rede/estado_rede.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/rede/identidade_guardada.hpp"
#include "rede/servidor.hpp"
#include "apoio/pasta_temporaria.hpp"

using namespace balcora;
using namespace balcora::app;

TEST(EstadoRede, PararServidorParaOQueRodaELimpaOContatoMasNaoOPapel) {
    Protegido<EstadoRede> rede{std::string(FRASE_REDE_INDISPONIVEL)};
    boost::asio::io_context io;
    auto id = *balcora::rede::gerar_identidade_rede("PC");
    // Port 0 lets the system choose a free port; the real number is read back so the same port can
    // be bound again after the stop.
    auto servidor = balcora::rede::ligar_servidor_tls(io.get_executor(), 0, id, {});
    ASSERT_TRUE(servidor);
    auto porta = (*servidor)->porta();
    (void)rede.com([&](EstadoRede& r) {
        r.papel = 1;
        r.aviso = "x";
        r.conectado = true;
        // A zero time point still counts as a contact that is set, so the check below shows that
        // it was really cleared.
        r.contato = std::chrono::steady_clock::time_point{};
        r.parar = *servidor;
        r.estado_servidor = std::make_shared<EstadoServidor>(nullptr, "PC", "Loja", "imp");
    });
    // Gives up the test's own reference, leaving the one in r.parar for parar_servidor to work on.
    servidor->reset();
    EXPECT_TRUE(estado_do_servidor(rede));
    parar_servidor(rede);
    auto c = ler_contato_servidor(rede);
    EXPECT_FALSE(c.aviso || c.contato || c.conectado);
    EXPECT_FALSE(estado_do_servidor(rede));
    EXPECT_EQ(papel_na_rede(rede), 1);
    // The port is free again as soon as the stop returns.
    EXPECT_TRUE(balcora::rede::ligar_servidor_tls(io.get_executor(), porta, id, {}));
    parar_servidor(rede);  // nothing runs: only the contact is cleared
    definir_papel(rede, Papel::caixa);
    EXPECT_EQ(papel_na_rede(rede), 2);
}

TEST(EstadoRede, CodigoUsavelAteVencerOuAcabarAsTentativas) {
    auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    CodigoPareamento c{"012345", t0 + std::chrono::seconds(600), 5};
    EXPECT_TRUE(c.usavel(t0));
    // The deadline itself is already too late: the code is good at 0 seconds and refused at
    // exactly 600.
    EXPECT_FALSE(c.usavel(t0 + std::chrono::seconds(600)));
    // Checked at t0, well before the deadline, so only the spent attempts can refuse it.
    c.tentativas = 0;
    EXPECT_FALSE(c.usavel(t0));
}

TEST(IdentidadeGuardada, GuardaEAbreNoCofreERecusaChaveForaDoTamanho) {
    teste::PastaTemporaria pasta;
    cofre::CofreLocal cofre(pasta.caminho(), "maquina", "1000");
    auto id = *balcora::rede::gerar_identidade_rede("PC");
    auto guardada = guardar_identidade_rede(cofre, id);
    ASSERT_TRUE(guardada);
    EXPECT_NE(guardada->chave_protegida, id.chave_pkcs8);
    auto aberta = abrir_identidade_rede(cofre, *guardada);
    ASSERT_TRUE(aberta);
    EXPECT_EQ(aberta->chave_pkcs8, id.chave_pkcs8);
    // An empty key and one a single byte over 2 MiB (2 * 1,048,576 = 2,097,152) get the same
    // sentence as a key that does not open.
    for (std::size_t n : {std::size_t{0}, std::size_t{2'097'153}})
        EXPECT_EQ(abrir_identidade_rede(cofre, {id.cert_der, dados::Bytes(n, 1)}).error(), FRASE_CHAVE_REDE_NAO_ABRE);
    // Another machine's vault cannot open it.
    cofre::CofreLocal outro(pasta.caminho() / "outro", "outra", "1000");
    EXPECT_EQ(abrir_identidade_rede(outro, *guardada).error(), FRASE_CHAVE_REDE_NAO_ABRE);
}
