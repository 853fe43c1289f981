/*
 * Starts real TLS servers on local ports and checks what a start leaves in the shared state: the
 * server record, the role and the mDNS announcement. The announcer is a fake that keeps the data
 * it was given and notes when its announcement is dropped. The database lives in memory and
 * supplies the shop name.
 */
#include "app/rede/ligar_servidor.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <algorithm>

#include "backup/formato.hpp"
#include "dados/banco.hpp"
#include "dados/loja.hpp"

using namespace balcora;
using namespace balcora::app;

namespace {

// Records what was announced and whether it was withdrawn.
struct AnuncianteFalso : Anunciante {
    struct Registro : Anuncio {
        Registro(std::string n, bool& retirado) : nome(std::move(n)), retirado(retirado) {}
        // Dropping the announcement object is how it is withdrawn, so the destructor is the place
        // to record it.
        ~Registro() override { retirado = true; }
        const std::string& nome_completo() const override { return nome; }
        std::string nome;
        bool& retirado;
    };
    // The data is kept even when the announcement is refused, and a null pointer is the refusal.
    // Clearing retirado here means that it reflects what happened after the latest announcement.
    std::unique_ptr<Anuncio> anunciar(const DadosAnuncio& d) override {
        dados.push_back(d);
        retirado = false;
        if (recusar) return nullptr;
        return std::make_unique<Registro>(d.nome_completo(), retirado);
    }
    std::vector<DadosAnuncio> dados;
    bool recusar = false;
    bool retirado = false;
};

struct LigarServidor : ::testing::Test {
    void SetUp() override {
        auto b = dados::abrir_memoria_sem_dados();
        ASSERT_TRUE(b);
        banco.emplace(std::move(*b));
        id = *rede::gerar_identidade_rede("SERVIDOR");
    }
    // Port 0 asks for any free port, which keeps the tests from clashing; a test that needs the
    // number reads it from the running server.
    std::expected<void, std::string> ligar(std::uint16_t porta = 0) {
        return ligar_servidor(io.get_executor(), id, rede, banco->pool, "Caixa-01", porta, anunciante);
    }
    boost::asio::io_context io;
    std::optional<dados::Banco> banco;
    rede::IdentidadeRede id;
    Protegido<EstadoRede> rede{std::string(FRASE_REDE_INDISPONIVEL)};
    AnuncianteFalso anunciante;
};

TEST_F(LigarServidor, StartRecordsServerAnnouncementAndRole) {
    ASSERT_TRUE(dados::gravar_nome_loja(*banco->pool, "Mercado\x01 Sol"));
    ASSERT_TRUE(ligar());
    auto s = estado_do_servidor(rede);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->computador, "Caixa-01");
    // The state keeps the name as stored, control character included; only the announced TXT below
    // has it removed.
    EXPECT_EQ(s->nome_servidor, "Mercado\x01 Sol");
    EXPECT_EQ(s->impressao, backup::sha256_hex(id.cert_der));
    // A fresh server has no pairing code and no pending pairings.
    EXPECT_FALSE(*s->codigo.ler());
    EXPECT_TRUE(s->pendentes.ler()->empty());
    EXPECT_EQ(papel_na_rede(rede), static_cast<std::uint8_t>(Papel::servidor));

    ASSERT_EQ(anunciante.dados.size(), 1u);
    const auto& d = anunciante.dados[0];
    // r.parar holds a more general type, so the cast is needed to reach porta().
    auto porta = rede.com([](EstadoRede& r) { return std::dynamic_pointer_cast<rede::ServidorRodando>(r.parar)->porta(); });
    EXPECT_EQ(d.instancia, "Balcora Caixa-01");
    EXPECT_EQ(d.tipo, "_balcora._tcp.local.");
    EXPECT_EQ(d.nome_completo(), "Balcora Caixa-01._balcora._tcp.local.");
    EXPECT_EQ(d.host, "caixa-01.local.");
    EXPECT_EQ(d.porta, *porta);
    auto txt = d.txt;
    // Sorted because the order of the TXT entries is not part of what is checked.
    std::ranges::sort(txt);
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(txt, (std::vector<P>{{"loja", "Mercado Sol"}, {"pc", "Caixa-01"}, {"v", "1"}}));

    parar_servidor(rede);
    EXPECT_TRUE(anunciante.retirado);
    EXPECT_FALSE(estado_do_servidor(rede));
}

// Being announced is optional: the server takes its role and stays up with no announcement stored.
TEST_F(LigarServidor, NoStoreRowGivesDefaultNameAndRefusedAnnouncementIsNotAnError) {
    anunciante.recusar = true;
    ASSERT_TRUE(ligar());
    EXPECT_EQ(estado_do_servidor(rede)->nome_servidor, "Servidor da loja");
    EXPECT_FALSE(*rede.com([](EstadoRede& r) { return r.anuncio != nullptr; }));
    EXPECT_EQ(papel_na_rede(rede), static_cast<std::uint8_t>(Papel::servidor));
}

TEST_F(LigarServidor, SecondStartOnSamePortReplacesTheFirst) {
    ASSERT_TRUE(ligar());
    auto primeiro = estado_do_servidor(rede);
    auto porta = *rede.com([](EstadoRede& r) { return std::dynamic_pointer_cast<rede::ServidorRodando>(r.parar)->porta(); });
    // Binding the same port can only work if the first server has let go of it before the second
    // one listens.
    ASSERT_TRUE(ligar(porta));
    // Also checks the order: the old announcement has to go before the new one is made, or its
    // destructor would set retirado again after anunciar cleared it.
    EXPECT_TRUE(anunciante.dados.size() == 2 && !anunciante.retirado);
    // Holding primeiro keeps the old state alive, so the new one cannot reuse its address and pass
    // for the same object.
    EXPECT_NE(estado_do_servidor(rede), primeiro);
}

TEST_F(LigarServidor, PortInUseFailsAndLeavesRoleAndStateAlone) {
    auto ocupante = rede::ligar_servidor_tls(io.get_executor(), 0, id, {});
    ASSERT_TRUE(ocupante);
    auto r = ligar((*ocupante)->porta());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Não foi possível ligar o servidor da loja nesta porta (ela pode estar em uso).");
    EXPECT_EQ(papel_na_rede(rede), static_cast<std::uint8_t>(Papel::sozinho));
    EXPECT_FALSE(estado_do_servidor(rede));
    // The port is taken before anything is announced, so a failed start offers no shop to the
    // stations.
    EXPECT_TRUE(anunciante.dados.empty());
}

}  // namespace
