// Updates: the check of the update endpoint over HTTPS, the status, and the
// installation, which hands only a package with a good signature to the installer.
#include <gtest/gtest.h>

#include "apoio/minisign_teste.hpp"
#include "nuvem/enderecos.hpp"
#include "nuvem_apoio.hpp"
#include "plataforma/atualizacao/instalador.hpp"

using namespace balcora;
using namespace balcora::app;
using nlohmann::json;
using teste::LojaNaNuvem;
namespace fs = std::filesystem;

namespace {

// The exact path and query the check must request, with the running version 1.2.1 in it. The base
// address set below ends in a slash, so finding a request here also shows that the slash is not
// doubled.
const std::string CAMINHO = "/functions/v1/atualizacoes?produto=org.pellmar.balcora&alvo=windows-x86_64&versao=1.2.1";
const std::string PACOTE = "pacote de instalação da versão nova";
const std::string NAO_INSTALOU =
    "A atualização não foi instalada (download incompleto ou assinatura que não confere). A versão atual continua "
    "funcionando.";

// Stands in for the system installer. It accepts whatever it is handed and keeps the bytes, so the
// length of recebidos is the number of packages that got through the checks.
class InstaladorGravador : public plataforma::Instalador {
public:
    std::expected<void, std::string> instalar(std::span<const std::uint8_t> pacote, const std::string& versao) override {
        recebidos.emplace_back(pacote.begin(), pacote.end());
        return {};
    }
    std::vector<std::string> recebidos;
};

struct Atualizavel : LojaNaNuvem {
    teste::ChaveAssinatura chave;
    std::shared_ptr<InstaladorGravador> instalador = std::make_shared<InstaladorGravador>();
    Atualizavel() : LojaNaNuvem(true) {
        auto a = ajustes();
        a.base = nuvem.base_https() + "/";
        a.autoridade = nuvem.autoridade();
        a.chave_atualizacao = chave.publica();
        preparar(a);
        plataforma::definir_instalador(instalador);
        entrar(Perfil::dono, {Permissao::configurar_loja, Permissao::acessar_gerencia});
    }
    // The installer is set for the whole process, so it must be put back or later tests would hand
    // their packages to this object.
    ~Atualizavel() { plataforma::definir_instalador(plataforma::instalador_do_sistema()); }
    json lancamento(const std::string& versao, const std::string& assinatura) {
        return {{"version", versao}, {"notes", "Novidades"}, {"url", nuvem.base_https() + "/pacotes/1.3.0"},
                {"signature", assinatura}};
    }
    // The package goes in base64 because it is raw bytes inside JSON. A null release means that
    // nothing is published.
    void publicar(const json& l) {
        nuvem.configurar({{"lancamento", l}, {"pacote_b64", nuvem::base64(reinterpret_cast<const std::uint8_t*>(PACOTE.data()), PACOTE.size())}});
    }
    std::string situacao() { return chamar("atualizacao_situacao")->dump(); }
    // With the error_code overload, a folder that does not exist yet yields an empty range, so the
    // count is 0 and nothing is thrown.
    std::size_t backups_antes_de_atualizar() {
        std::size_t n = 0;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(backup::pasta_padrao(pasta.caminho()), ec))
            n += e.path().filename().string().ends_with("_antes-de-atualizar.pmbk");
        return n;
    }
};

}  // namespace

// Runs the published releases through one store, so each check starts from what the previous one
// left.
TEST(Atualizacoes, ProcurarGuardaOQueAchou) {
    Atualizavel l;
    ASSERT_TRUE(l.nuvem.pronta());
    EXPECT_EQ(l.situacao(), R"({"versaoAtual":"1.2.1","disponivel":null,"instalando":false})");
    // 4 + 2496 = 2500 characters, but ç and ã take two bytes each in UTF-8. The expected cut at
    // 2002 bytes is 6 + 1996, that is, 2000 characters: the limit counts characters, not bytes.
    const std::string notas = "Ação" + std::string(2496, 'n');
    const std::string sig = l.chave.assinar(PACOTE);
    auto com = [&](json base, json extra) {
        for (auto& [k, v] : extra.items()) base[k] = v;
        return base;
    };
    // Versions equal to or below 1.2.1 offer nothing, while 1.2.2-beta counts as newer. A release
    // may give url and signature per platform, and missing notes become empty. obrigatoria is true
    // when the running version is below versaoMinima: 1.2.10 forces it, 1.2.1 does not. A minimum
    // that is not a full version string, such as 2 or "1.3", is disregarded. A null url is a
    // failure, not "no update".
    struct Caso {
        json lancamento;
        std::string disponivel;  // the "disponivel" member after the check, or the failure
    } casos[] = {
        {nullptr, "null"},
        {com(l.lancamento("1.3.0", sig), {{"notes", notas}}),
         R"({"versao":"1.3.0","notas":")" + notas.substr(0, 2002) + R"(","obrigatoria":false})"},
        {l.lancamento("1.2.1", sig), "null"},
        {l.lancamento("1.1.9", sig), "null"},
        {l.lancamento("1.2.2-beta", sig), R"({"versao":"1.2.2-beta","notas":"Novidades","obrigatoria":false})"},
        {json{{"version", "2.0.0"}, {"platforms", {{"windows-x86_64", {{"url", "u"}, {"signature", "s"}}}}}, {"versaoMinima", "1.2.10"}},
         R"({"versao":"2.0.0","notas":"","obrigatoria":true})"},
        {com(l.lancamento("1.3.0", sig), {{"versaoMinima", "1.2.1"}}), R"({"versao":"1.3.0","notas":"Novidades","obrigatoria":false})"},
        {com(l.lancamento("1.3.0", sig), {{"versaoMinima", 2}}), R"({"versao":"1.3.0","notas":"Novidades","obrigatoria":false})"},
        {com(l.lancamento("1.3.0", sig), {{"versaoMinima", "1.3"}}), R"({"versao":"1.3.0","notas":"Novidades","obrigatoria":false})"},
        {com(l.lancamento("1.3.0", sig), {{"url", nullptr}}), "Não foi possível consultar atualizações agora."},
    };
    std::string anterior = "null";
    for (const auto& c : casos) {
        l.publicar(c.lancamento);
        auto r = l.chamar("atualizacao_procurar");
        // A failure is told from a result by its first word; results start with a brace or are
        // null.
        if (c.disponivel.starts_with("Não")) {
            EXPECT_EQ(r.error(), c.disponivel);
            EXPECT_EQ((*l.chamar("atualizacao_situacao"))["disponivel"].dump(), anterior);  // a failed check keeps it
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ((*r)["disponivel"].dump(), c.disponivel) << c.lancamento.dump().substr(0, 200);
        anterior = c.disponivel;
    }
    // The check must go out without the account's credentials, so neither apikey nor authorization
    // may be present.
    auto pedido = l.nuvem.pedidos_em(CAMINHO).back();
    EXPECT_EQ(pedido["tls"], true);
    EXPECT_EQ(pedido["cabecalhos"]["accept"], "application/json");
    EXPECT_FALSE(pedido["cabecalhos"].contains("apikey"));
    EXPECT_FALSE(pedido["cabecalhos"].contains("authorization"));
}

TEST(Atualizacoes, SoHttpsEDemonstracao) {
    Atualizavel l;
    auto a = l.ajustes();
    // The plain-HTTP stand-in serves the rest of the cloud, never the updates, even with the key and CA set.
    for (const auto& base : {l.nuvem.base(), l.nuvem.base() + "/", std::string("http://127.0.0.1")}) {
        a.base = base;
        a.autoridade = l.nuvem.autoridade();
        a.chave_atualizacao = l.chave.publica();
        l.preparar(a);
        EXPECT_EQ(l.erro("atualizacao_procurar"), "O endereço de atualização precisa usar HTTPS.") << base;
        EXPECT_EQ(l.erro("atualizacao_instalar"), "O endereço de atualização precisa usar HTTPS.") << base;
    }
    // The scheme passes here, but the space makes the host invalid, which has a message of its
    // own.
    a.base = "https://nuvem exemplo";
    l.preparar(a);
    EXPECT_EQ(l.erro("atualizacao_procurar"), "Endereço de atualização inválido.");
    // Nothing but slashes counts as no address at all: the check succeeds and reports no update.
    a.base = "///";
    l.preparar(a);
    EXPECT_EQ(l.chamar("atualizacao_procurar")->dump(), R"({"versaoAtual":"1.2.1","disponivel":null,"instalando":false})");
    EXPECT_TRUE(l.nuvem.pedidos().empty());
    l.estado->demonstracao = true;
    EXPECT_EQ(l.erro("atualizacao_procurar"), "Na demonstração não há atualização para procurar.");
    // A backup precedes an installation, so without a data folder the refusal speaks of the
    // backup.
    l.estado->pasta_dados.reset();
    EXPECT_EQ(l.erro("atualizacao_instalar"), "No modo demonstração não há backup (os dados não ficam gravados).");
}

// The good package is the last case, so recebidos must still be empty in the ones before it.
TEST(Atualizacoes, InstalaSoPacoteAssinado) {
    Atualizavel l;
    teste::ChaveAssinatura outra;
    struct Caso {
        std::string nome;
        json falha_pacote;  // on the package download
        std::string assinatura;
        bool instala;
    } casos[] = {
        {"assinatura de outra chave", nullptr, outra.assinar(PACOTE), false},
        {"pacote cortado", {{"encurtar", 1}}, l.chave.assinar(PACOTE), false},
        {"download recusado", {{"status", 404}}, l.chave.assinar(PACOTE), false},
        {"assinatura ilegível", nullptr, "assinatura", false},
        {"tudo certo", nullptr, l.chave.assinar(PACOTE), true},
    };
    std::size_t backups = 0;
    for (const auto& c : casos) {
        l.publicar(l.lancamento("1.3.0", c.assinatura));
        if (!c.falha_pacote.is_null()) l.nuvem.falha("/pacotes/GET", c.falha_pacote);
        const auto r = l.chamar("atualizacao_instalar");
        EXPECT_EQ(r.has_value(), c.instala) << c.nome << (r ? "" : r.error());
        // The backup is made before the download, so a refused attempt leaves one too and the
        // count grows by one in every case.
        EXPECT_EQ(l.backups_antes_de_atualizar(), ++backups) << c.nome;
        EXPECT_EQ(l.instalador->recebidos.size(), c.instala ? 1u : 0u) << c.nome;
        if (c.instala) {
            EXPECT_EQ(l.instalador->recebidos[0], PACOTE);
            EXPECT_EQ(l.texto("SELECT detalhe FROM auditoria ORDER BY id DESC LIMIT 1"), R"({"de":"1.2.1","para":"1.3.0"})");
        } else {
            EXPECT_EQ(r.error(), NAO_INSTALOU);
            EXPECT_EQ(l.texto("SELECT acao FROM auditoria ORDER BY id DESC LIMIT 1"), "atualizacao_recusada");
            EXPECT_EQ(l.texto("SELECT json_extract(detalhe, '$.versao') FROM auditoria ORDER BY id DESC LIMIT 1"), "1.3.0");
            // The flag has to be cleared after a failure; left on, the next attempt would be
            // answered as already in progress.
            EXPECT_FALSE((*l.chamar("atualizacao_situacao"))["instalando"].get<bool>());
        }
    }
    EXPECT_EQ(l.nuvem.pedidos_em("/pacotes/1.3.0").back()["cabecalhos"]["accept"], "application/octet-stream");
}

TEST(Atualizacoes, RecusasAntesDeInstalar) {
    Atualizavel l;
    l.publicar(nullptr);
    EXPECT_EQ(l.erro("atualizacao_instalar"), "Não há versão nova para instalar agora.");
    // The lack of a new version is found out before the backup is made, so no file is left.
    EXPECT_EQ(l.backups_antes_de_atualizar(), 0u);
    (void)l.estado->estado_atualizacao->com([](EstadoAtualizacao& e) { e.instalando = true; });
    EXPECT_EQ(l.erro("atualizacao_instalar"), "A atualização já está em andamento.");
    EXPECT_TRUE((*l.chamar("atualizacao_situacao"))["instalando"].get<bool>());
    (void)l.estado->estado_atualizacao->com([](EstadoAtualizacao& e) { e.instalando = false; });
    l.sql("INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-1', 'ana', 0)");
    l.nuvem.limpar();
    EXPECT_EQ(l.erro("atualizacao_instalar"), "Feche o caixa antes de atualizar: a atualização reinicia o programa.");
    EXPECT_TRUE(l.nuvem.pedidos().empty());
    // Makes the shared update state unusable. Installing is then refused, while the status still
    // answers as if nothing had been found.
    l.estado->estado_atualizacao->inutilizar();
    // The shift is closed so that its refusal cannot answer in place of the unusable state.
    l.sql("UPDATE turnos SET fechado_por = 'ana', fechado_em = 'x', contado = 0, esperado = 0");
    EXPECT_EQ(l.erro("atualizacao_instalar"), "Atualização indisponível. Feche e abra o programa.");
    EXPECT_EQ(l.situacao(), R"({"versaoAtual":"1.2.1","disponivel":null,"instalando":false})");
}
