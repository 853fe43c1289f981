#include "app/fiscal/nfce_venda.hpp"

#include <gtest/gtest.h>

#include "dados/banco.hpp"
#include "dados/fiscal/fiscal.hpp"
#include "dominio/nfe_chave.hpp"

namespace balcora::app {
namespace {

using namespace dominio;

constexpr const char* csc = "ABCDEF0123456789ABCDEF0123456789";

std::vector<std::string> linhas(const dados::Conexao& c, const std::string& sql) {
    std::vector<std::string> saida;
    auto st = c.preparar(sql);
    EXPECT_TRUE(st) << sql;
    while (st && *st->passo()) saida.push_back(st->texto(0));
    return saida;
}

class NfceVenda : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = dados::abrir_memoria_sem_dados();
        ASSERT_TRUE(b);
        banco = std::move(*b);
        auto e = banco.pool->emprestar();
        ASSERT_TRUE(e);
        emprestimo.emplace(std::move(*e));
        ASSERT_TRUE(c().executar_script(
            "INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-1', 'ana', 0);"
            "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco) VALUES "
            "(5, 'venda-0005', 1, 'ana', 3000, 100, 2900, 100), (6, 'venda-0006', 1, 'ana', 3000, 100, 2900, 100);"));
    }
    const dados::Conexao& c() { return **emprestimo; }

    static VendaCompleta venda(std::int64_t numero) {
        VendaCompleta v;
        v.numero = numero;
        v.operador = "Ana";
        for (std::int64_t id : {10, 11, 12}) {
            v.itens.push_back({.variacao_id = id,
                               .descricao = "Camiseta",
                               .variacao = "M · Azul",
                               .codigo = id == 10 ? "7891234567895" : "2000000000015",
                               .quantidade = 1,
                               .preco_unitario = 1000,
                               .total = 1000});
        }
        v.pagamentos = {{FormaPagamento::dinheiro, 3000}};
        v.resumo = {.subtotal = 3000, .promocao = 0, .desconto = 100, .total = 2900, .pago = 3000, .troco = 100};
        return v;
    }

    static EmissaoNfce emissao() {
        EmissaoNfce e;
        e.emitente = Emitente{.cnpj = "11.222.333/0001-81",
                              .inscricao_estadual = "110042490114",
                              .razao_social = "Arvoredo Variedades Ltda",
                              .nome_fantasia = "Arvoredo",
                              .endereco = {"Rua das Flores", "100", "Centro", "3550308", "São Paulo", "SP", "01001000"},
                              .crt = Crt::simples_nacional,
                              .csc_id = 1,
                              .ambiente = Ambiente::homologacao};
        e.csc = csc;
        e.serie = 1;
        const PerfilTributario perfil{.nome = "Simples", .cfop = "5102", .icms = IcmsCsosn{102},
                                      .pis_cofins = PisCofinsOutras{}};
        for (std::int64_t id : {10, 11, 12}) e.itens_fiscais[id] = {"61091000", std::nullopt, 0, perfil};
        e.destinatario = Documento{TipoDocumento::cpf, "52998224725"};
        return e;
    }

    dados::Banco banco;
    std::optional<dados::Emprestimo> emprestimo;
    SementeNfce semente = [] { return 123u; };
};

TEST_F(NfceVenda, NumeraMontaEGuardaPendente) {
    auto emitida = emitir_nfce(c(), "CAIXA-1", venda(5), emissao(), semente);
    ASSERT_TRUE(emitida) << emitida.error();
    EXPECT_EQ(emitida->numero, 1);
    EXPECT_EQ(emitida->serie, 1);
    EXPECT_TRUE(emitida->homologacao);
    EXPECT_TRUE(validar_chave_nfe(emitida->chave));
    EXPECT_EQ(emitida->chave.substr(6, 14), "11222333000181");

    EXPECT_EQ(linhas(c(), "SELECT cnpj || '|' || situacao || '|' || valor_centavos || '|' || consumidor || '|' || chave "
                          "FROM documentos_fiscais WHERE venda_id = 5"),
              std::vector<std::string>{"11222333000181|pendente|2900|529.982.247-25|" + emitida->chave});
    const std::string xml = linhas(c(), "SELECT xml FROM documentos_fiscais")[0];
    EXPECT_NE(xml.find("<vDesc>0.33</vDesc>"), std::string::npos);
    EXPECT_NE(xml.find("<vDesc>0.34</vDesc><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig>"
                       "<CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000"
                       "</pPIS><vPIS>0.00</vPIS></PISOutr></PIS><COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC>"
                       "<pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS></imposto></det><total>"),
              std::string::npos);
    EXPECT_NE(xml.find("<cEAN>7891234567895</cEAN>"), std::string::npos);
    EXPECT_NE(xml.find("<xProd>Camiseta M · Azul</xProd>"), std::string::npos);
    EXPECT_NE(xml.find("<infCpl>Venda 5 - Caixa CAIXA-1 - Operador(a) Ana</infCpl>"), std::string::npos);
    EXPECT_NE(xml.find("<CPF>52998224725</CPF>"), std::string::npos);
    for (const auto& texto : linhas(c(), "SELECT xml || qr_code || url_chave FROM documentos_fiscais")) {
        EXPECT_EQ(texto.find(csc), std::string::npos);
    }

    // Once per sale; the next sale takes the next number.
    EXPECT_EQ(emitir_nfce(c(), "CAIXA-1", venda(5), emissao(), semente).error(),
              "NFC-e nº 1 já existia para esta venda: nada foi gerado de novo.");
    auto segunda = emitir_nfce(c(), "CAIXA-1", venda(6), emissao(), semente);
    ASSERT_TRUE(segunda) << segunda.error();
    EXPECT_EQ(segunda->numero, 2);
}

TEST_F(NfceVenda, RecusasNaoConsomemNumero) {
    VendaCompleta diferente = venda(5);
    diferente.resumo.total = 2901;
    EXPECT_EQ(emitir_nfce(c(), "CAIXA-1", diferente, emissao(), semente).error(),
              "NFC-e: total da nota diferente do total da venda.");

    EmissaoNfce sem_fiscal = emissao();
    sem_fiscal.itens_fiscais.erase(11);
    EXPECT_EQ(emitir_nfce(c(), "CAIXA-1", venda(5), sem_fiscal, semente).error(), "NFC-e: Camiseta sem dados fiscais.");

    EmissaoNfce rio = emissao();
    rio.emitente.endereco.uf = "RJ";
    EXPECT_EQ(emitir_nfce(c(), "CAIXA-1", venda(5), rio, semente).error(),
              "NFC-e ainda não habilitada para Rio de Janeiro (RJ): faltam conferir os endereços oficiais da SEFAZ "
              "(docs/FISCAL-UFS.md).");
    EXPECT_EQ(linhas(c(), "SELECT ultimo FROM numeracao_nfce"), std::vector<std::string>{});
    EXPECT_EQ(linhas(c(), "SELECT count(*) FROM documentos_fiscais"), std::vector<std::string>{"0"});

    // Inside the sale's own transaction a refusal leaves the sale's writes alone.
    ASSERT_TRUE(c().executar_script("BEGIN IMMEDIATE; INSERT INTO turnos (computador, aberto_por, fundo) "
                                    "VALUES ('CAIXA-2', 'bia', 0);"));
    EXPECT_FALSE(emitir_nfce(c(), "CAIXA-1", diferente, emissao(), semente));
    ASSERT_TRUE(emitir_nfce(c(), "CAIXA-1", venda(5), emissao(), semente));
    ASSERT_TRUE(c().executar_script("COMMIT"));
    EXPECT_EQ(linhas(c(), "SELECT count(*) FROM turnos"), std::vector<std::string>{"2"});
    EXPECT_EQ(linhas(c(), "SELECT ultimo FROM numeracao_nfce"), std::vector<std::string>{"1"});
}

TEST(IdentificacaoNfce, LimiteDoEstado) {
    EmissaoNfce e;
    e.emitente.endereco.uf = "BA";  // the buyer is named from R$ 500,00
    EXPECT_TRUE(conferir_identificacao_nfce(e, 49'999));
    EXPECT_EQ(conferir_identificacao_nfce(e, 50'000).error(),
              "Em Bahia a NFC-e a partir de R$ 500,00 exige o CPF ou CNPJ do cliente. Informe em \"CPF na nota\".");
    e.destinatario = Documento{TipoDocumento::cpf, "52998224725"};
    EXPECT_TRUE(conferir_identificacao_nfce(e, 50'000));
    e.emitente.endereco.uf = "SP";
    e.destinatario.reset();
    EXPECT_TRUE(conferir_identificacao_nfce(e, 999'999));
    EXPECT_FALSE(conferir_identificacao_nfce(e, 1'000'000));
}

TEST(SementeUuid, Varia) {
    // Drawn from the random tail of a version-7 UUID: two draws agreeing is a one-in-four-billion event.
    EXPECT_NE(semente_uuid_v7(), semente_uuid_v7());
}

}  // namespace
}  // namespace balcora::app
