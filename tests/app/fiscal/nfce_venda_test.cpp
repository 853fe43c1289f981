/*
 * Covers an NFC-e from the check before a sale to the pending document stored after it. The
 * preparation step reads the configuration, product data and sealed CSC and yields either a
 * refusal, nothing when the NFC-e is off, or the data that the issuing step takes together with
 * the finished sale. The first fixture supplies an in-memory database with two sales and hand-made
 * issuing data; the second extends it with a product, a tax profile and a vault so that the
 * preparation can run for real. Much of the file pins which refusal wins and that a refusal
 * consumes neither a number nor a series.
 */
#include "app/fiscal/nfce_venda.hpp"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "app/fiscal/registros_fiscais.hpp"
#include "dados/banco.hpp"
#include "dados/fiscal/fiscal.hpp"
#include "dados/linhas_apoio.hpp"
#include "dominio/nfe_chave.hpp"

namespace balcora::app {
namespace {

using namespace dominio;

// The tests search the stored XML, QR code and address for this text to show that the CSC itself
// is never written there.
constexpr const char* csc = "ABCDEF0123456789ABCDEF0123456789";

using teste::linhas;

// Holds one borrowed connection for the whole test, so the code under test and the checking
// queries see the same open transaction.
class NfceVenda : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = dados::abrir_memoria_sem_dados();
        ASSERT_TRUE(b);
        banco = std::move(*b);
        auto e = banco.pool->emprestar();
        ASSERT_TRUE(e);
        emprestimo.emplace(std::move(*e));
        // The amounts match those built by venda(): 3000 less 100 makes 2900, and 3000 paid leaves
        // 100 in change.
        ASSERT_TRUE(c().executar_script(
            "INSERT INTO turnos (computador, aberto_por, fundo) VALUES ('CAIXA-1', 'ana', 0);"
            "INSERT INTO vendas (id, chave, turno_id, operador, subtotal, desconto, total, troco) VALUES "
            "(5, 'venda-0005', 1, 'ana', 3000, 100, 2900, 100), (6, 'venda-0006', 1, 'ana', 3000, 100, 2900, 100);"));
    }
    // Unwraps the optional and then the loan, so it may be used only after the connection was
    // borrowed in SetUp.
    const dados::Conexao& c() { return **emprestimo; }

    // The number must be 5 or 6, the sales that SetUp inserts, because the document is stored
    // against that sale. Three equal items with a discount of 100 are chosen so that the discount
    // does not divide evenly.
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
        // Keyed by variation id, so the ids must be the same three that venda() puts in the sale.
        for (std::int64_t id : {10, 11, 12}) e.itens_fiscais[id] = {"61091000", std::nullopt, 0, perfil};
        e.destinatario = Documento{TipoDocumento::cpf, "52998224725"};
        return e;
    }

    // Declared before the loan: members are destroyed in reverse order, so the connection goes
    // back while its pool still exists.
    dados::Banco banco;
    std::optional<dados::Emprestimo> emprestimo;
    // A fixed seed in place of a random one keeps the generated access key repeatable.
    SementeNfce semente = [] { return 123u; };
};

TEST_F(NfceVenda, NumeraMontaEGuardaPendente) {
    auto emitida = emitir_nfce(c(), "CAIXA-1", venda(5), emissao(), semente);
    ASSERT_TRUE(emitida) << emitida.error();
    EXPECT_EQ(emitida->numero, 1);
    EXPECT_EQ(emitida->serie, 1);
    EXPECT_TRUE(emitida->homologacao);
    EXPECT_TRUE(validar_chave_nfe(emitida->chave));
    // In an NF-e access key the state takes two digits and the year and month four, so the
    // issuer's CNPJ fills the fourteen digits from index 6.
    EXPECT_EQ(emitida->chave.substr(6, 14), "11222333000181");

    // The issuer's CNPJ is stored as bare digits, the buyer's CPF with its punctuation.
    EXPECT_EQ(linhas(c(), "SELECT cnpj || '|' || situacao || '|' || valor_centavos || '|' || consumidor || '|' || chave "
                          "FROM documentos_fiscais WHERE venda_id = 5"),
              std::vector<std::string>{"11222333000181|pendente|2900|529.982.247-25|" + emitida->chave});
    const std::string xml = linhas(c(), "SELECT xml FROM documentos_fiscais")[0];
    // The discount of 100 centavos over three equal items gives 33, 33 and 34, so the parts add up
    // to the sale's discount exactly.
    EXPECT_NE(xml.find("<vDesc>0.33</vDesc>"), std::string::npos);
    // The fragment runs on to the closing of the item and the start of the totals, which proves
    // that the last item is the one that takes the odd centavo.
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
    // The same CNPJ saved without punctuation keeps its numbering.
    EmissaoNfce sem_pontos = emissao();
    sem_pontos.emitente.cnpj = "11222333000181";
    auto segunda = emitir_nfce(c(), "CAIXA-1", venda(6), sem_pontos, semente);
    ASSERT_TRUE(segunda) << segunda.error();
    // It is 2 and not 3, so the refused repeat above took no number.
    EXPECT_EQ(segunda->numero, 2);
    // A single counter row: both spellings of the CNPJ lead to the same sequence.
    EXPECT_EQ(linhas(c(), "SELECT cnpj || ':' || ultimo FROM numeracao_nfce"),
              std::vector<std::string>{"11222333000181:2"});
}

TEST_F(NfceVenda, RecusasNaoConsomemNumero) {
    VendaCompleta diferente = venda(5);
    // One centavo more than the items less the discount, which is 2900.
    diferente.resumo.total = 2901;
    EXPECT_EQ(emitir_nfce(c(), "CAIXA-1", diferente, emissao(), semente).error(),
              "NFC-e: total da nota diferente do total da venda.");

    EmissaoNfce sem_fiscal = emissao();
    // One item out of three without fiscal data is enough to refuse the whole note.
    sem_fiscal.itens_fiscais.erase(11);
    EXPECT_EQ(emitir_nfce(c(), "CAIXA-1", venda(5), sem_fiscal, semente).error(), "NFC-e: Camiseta sem dados fiscais.");

    EmissaoNfce rio = emissao();
    rio.emitente.endereco.uf = "RJ";
    EXPECT_EQ(emitir_nfce(c(), "CAIXA-1", venda(5), rio, semente).error(),
              "NFC-e ainda não habilitada para Rio de Janeiro (RJ): faltam conferir os endereços oficiais da SEFAZ "
              "(docs/FISCAL-UFS.md).");
    // There is not even a counter row, so the refusals left no trace of a number being reserved.
    EXPECT_EQ(linhas(c(), "SELECT ultimo FROM numeracao_nfce"), std::vector<std::string>{});
    EXPECT_EQ(linhas(c(), "SELECT count(*) FROM documentos_fiscais"), std::vector<std::string>{"0"});

    // Inside the sale's own transaction a refusal leaves the sale's writes alone.
    ASSERT_TRUE(c().executar_script("BEGIN IMMEDIATE; INSERT INTO turnos (computador, aberto_por, fundo) "
                                    "VALUES ('CAIXA-2', 'bia', 0);"));
    // The caller's transaction is already open, and SQLite does not nest BEGIN. A refusal
    // therefore has to undo its own work only, without rolling back the sale around it.
    EXPECT_FALSE(emitir_nfce(c(), "CAIXA-1", diferente, emissao(), semente));
    ASSERT_TRUE(emitir_nfce(c(), "CAIXA-1", venda(5), emissao(), semente));
    ASSERT_TRUE(c().executar_script("COMMIT"));
    // One shift from SetUp and the one inserted inside the transaction, which survived the
    // refusal.
    EXPECT_EQ(linhas(c(), "SELECT count(*) FROM turnos"), std::vector<std::string>{"2"});
    // The accepted note got number 1 although a refused attempt came before it in the same
    // transaction.
    EXPECT_EQ(linhas(c(), "SELECT ultimo FROM numeracao_nfce"), std::vector<std::string>{"1"});
}

// Adds what the preparation reads from the database. The tests change one piece at a time through
// perfil(), emitente() or plain SQL and then prepare again.
class PrepararNfce : public NfceVenda {
protected:
    void SetUp() override {
        // The base fixture must run first, since it opens the database and borrows the connection
        // used below.
        NfceVenda::SetUp();
        // The price of 5000 centavos matters for the buyer identification limit tested later. The
        // second customer's CPF, with its repeated digit, does not pass validation.
        ASSERT_TRUE(c().executar_script(
            "INSERT INTO produtos (id, descricao, categoria_id, preco) VALUES (1, 'Camiseta', 1, 5000);"
            "INSERT INTO variacoes (id, produto_id, codigo) VALUES (10, 1, '7891234567895');"
            "INSERT INTO clientes (id, nome, cpf) VALUES (1, 'Bia', '52998224725'), (2, 'Caio', '11111111111');"));
        perfil(R"({"nome":"Simples","cfop":"5102","icms":{"tipo":"csosn","csosn":102},"pis_cofins":{"tipo":"outras"}})");
        emitente(emissao().emitente);
    }
    // Stores the JSON without checking it, so a test can plant an unreadable profile. It also
    // restores the product's NCM and profile link, undoing any earlier change to them.
    void perfil(const std::string& dados) {
        ASSERT_TRUE(c().executar("INSERT OR REPLACE INTO perfis_tributarios (id, nome, dados) VALUES (1, 'P', ?1)", dados));
        ASSERT_TRUE(c().executar("UPDATE produtos SET ncm = '61091000', perfil_tributario_id = 1 WHERE id = 1"));
    }
    // Writes the configuration directly, without the checks of the save command, so that states
    // and environments which that command refuses can still be set up here.
    void emitente(const Emitente& e, bool ativa = true, bool com_csc = true) {
        auto texto = escrever_emitente(e);
        ASSERT_TRUE(texto);
        std::optional<dados::Bytes> csc_selado;
        if (com_csc) {
            // A named copy keeps the characters alive while the span points at them.
            const std::string csc_texto = csc;
            csc_selado = cofre.proteger_no_cofre(std::span(reinterpret_cast<const std::uint8_t*>(csc_texto.data()),
                                                           csc_texto.size()),
                                                 true);
        }
        // Clearing first leaves exactly one configuration row, with no CSC carried over when
        // com_csc is false.
        ASSERT_TRUE(c().executar("DELETE FROM config_fiscal"));
        ASSERT_TRUE(dados::gravar_config_fiscal(c(), *texto, csc_selado, ativa, "ana"));
    }
    // Three outcomes: an error is a refusal, an empty optional means that the sale goes on without
    // an NFC-e, and a value is ready for issuing.
    std::expected<std::optional<EmissaoNfce>, std::string> preparar(PedidoVenda p) {
        return preparar_nfce(c(), cofre, "CAIXA-1", p);
    }
    static PedidoVenda pedido(std::int64_t quantidade = 1) {
        PedidoVenda p;
        p.itens = {{10, quantidade}};
        return p;
    }
    // The folder comes before the vault because the vault is built from its path and must also be
    // destroyed first.
    teste::PastaTemporaria pasta;
    cofre::CofreLocal cofre{pasta.caminho(), "maquina", "usuario"};
};

TEST_F(PrepararNfce, ProntaComCscSerieEDadosFiscais) {
    auto pronta = preparar(pedido());
    ASSERT_TRUE(pronta) << pronta.error();
    ASSERT_TRUE(*pronta);
    // The CSC comes back in clear, so the vault that sealed it in emitente() opened it again.
    EXPECT_EQ((*pronta)->csc, csc);
    EXPECT_EQ((*pronta)->serie, 1);
    EXPECT_FALSE((*pronta)->destinatario);
    ASSERT_EQ((*pronta)->itens_fiscais.count(10), 1u);
    EXPECT_EQ((*pronta)->itens_fiscais[10].ncm, "61091000");
    EXPECT_EQ((*pronta)->itens_fiscais[10].perfil.icms, Icms{IcmsCsosn{102}});
    // A successful preparation registers this till's series: "CAIXA-1" followed by 1.
    EXPECT_EQ(linhas(c(), "SELECT computador || serie FROM series_nfce"), std::vector<std::string>{"CAIXA-11"});

    // The buyer: the typed document first, else the customer's valid CPF.
    PedidoVenda com_cliente = pedido();
    com_cliente.cliente_id = 1;
    EXPECT_EQ((*preparar(com_cliente))->destinatario, (Documento{TipoDocumento::cpf, "52998224725"}));
    com_cliente.cliente_id = 2;  // a CPF that does not pass: no buyer, no refusal
    EXPECT_FALSE((*preparar(com_cliente))->destinatario);
    // The typed document wins over the customer, and its fourteen digits make it a CNPJ and not a
    // CPF.
    com_cliente.cpf_nota = "11444777000161";
    EXPECT_EQ((*preparar(com_cliente))->destinatario, (Documento{TipoDocumento::cnpj, "11444777000161"}));

    // The switch off, or no row: no NFC-e.
    emitente(emissao().emitente, false);
    EXPECT_EQ(*preparar(pedido()), std::nullopt);
    ASSERT_TRUE(c().executar("DELETE FROM config_fiscal"));
    // Having no configuration is treated like a switched-off NFC-e and not as an error.
    EXPECT_EQ(*preparar(pedido()), std::nullopt);
}

TEST_F(PrepararNfce, RecusasAntesDaVenda) {
    PedidoVenda avulsa = pedido();
    // The order also holds a catalogue piece, so a single loose item is enough to refuse the sale.
    avulsa.avulsos = {{"Conserto", 1000}};
    EXPECT_EQ(preparar(avulsa).error(),
              "Com a NFC-e ligada, a venda avulsa não sai: cadastre o produto para emitir a nota.");
    PedidoVenda cpf_ruim = pedido();
    // The check digits are wrong. A typed document that fails stops the sale, while an invalid CPF
    // in the customer's record is just ignored.
    cpf_ruim.cpf_nota = "52998224700";
    EXPECT_EQ(preparar(cpf_ruim).error(), "CPF inválido: confira os números digitados.");
    PedidoVenda sumida = pedido();
    sumida.itens = {{99, 1}};
    EXPECT_EQ(preparar(sumida).error(), "Uma das peças da venda não foi encontrada.");
    // 200 pieces at 5000 centavos make 1,000,000, exactly R$ 10.000,00, so the limit itself
    // already requires a buyer.
    EXPECT_EQ(preparar(pedido(200)).error(),  // R$ 10.000,00 of catalogue value in SP
              "Em São Paulo a NFC-e a partir de R$ 10.000,00 exige o CPF ou CNPJ do cliente. Informe em \"CPF na nota\".");

    perfil("{}");
    EXPECT_EQ(preparar(pedido()).error(), "Perfil de tributação ilegível. Salve de novo.");
    perfil(R"({"nome":"Isento","cfop":"5102","icms":{"tipo":"cst_isento","cst":40},"pis_cofins":{"tipo":"outras"},)"
           R"("c_benef":"SEM CBENEF"})");
    Emitente sc = emissao().emitente;
    sc.endereco.uf = "SC";
    sc.endereco.codigo_municipio = "4205407";
    emitente(sc);
    EXPECT_EQ(preparar(pedido()).error(), "NFC-e: NFC-e ainda não habilitada para Santa Catarina (SC): faltam conferir "
                                          "os endereços oficiais da SEFAZ (docs/FISCAL-UFS.md).");
    Emitente normal = emissao().emitente;
    normal.crt = Crt::normal;
    // Replaces the Santa Catarina issuer with a São Paulo one, so the state no longer blocks and
    // the check on the profile is reached.
    emitente(normal);
    // The normal regime requires IBS/CBS data, which this profile leaves out.
    perfil(R"({"nome":"Isento","cfop":"5102","icms":{"tipo":"cst_isento","cst":40},"pis_cofins":{"tipo":"outras"}})");
    EXPECT_EQ(preparar(pedido()).error(),
              "Camiseta: perfil \"Isento\" sem IBS/CBS (obrigatório no regime normal). Chame o gerente.");
    ASSERT_TRUE(c().executar("UPDATE produtos SET perfil_tributario_id = NULL"));
    EXPECT_EQ(preparar(pedido()).error(), "Camiseta: sem perfil de tributação. Chame o gerente.");
    // Both the profile and the NCM are null now, and the NCM is the one reported, so it is checked
    // first.
    ASSERT_TRUE(c().executar("UPDATE produtos SET ncm = NULL"));
    EXPECT_EQ(preparar(pedido()).error(), "Camiseta: sem NCM. Chame o gerente (Fiscal e PIX › Produtos).");

    Emitente producao = emissao().emitente;
    producao.ambiente = Ambiente::producao;
    // The product still has neither NCM nor profile. That the refusals from here on speak of the
    // configuration shows that it is checked before the items.
    emitente(producao);
    EXPECT_EQ(preparar(pedido()).error(),
              "NFC-e: Produção ainda não liberada para esta UF: falta a ficha de homologação aprovada (docs/FISCAL.md). "
              "Use homologação.");
    emitente(emissao().emitente, true, false);
    EXPECT_EQ(preparar(pedido()).error(), "NFC-e: CSC não cadastrado. Chame o gerente.");
    // Five bytes that the vault did not produce: a CSC is present but cannot be opened, which gets
    // a different sentence from having none.
    ASSERT_TRUE(c().executar("UPDATE config_fiscal SET csc_protegido = X'0102030405'"));
    EXPECT_EQ(preparar(pedido()).error(), "Não foi possível abrir o CSC da NFC-e guardado (foi gravado em outro "
                                          "computador ou por outro usuário deste computador). Digite de novo em Fiscal "
                                          "e PIX › Dados da loja (emitente), campo CSC.");
    // The CSC is still unopenable, yet the issuer is reported, so the issuer's data is read before
    // the CSC.
    ASSERT_TRUE(c().executar("UPDATE config_fiscal SET emitente = '{}'"));
    EXPECT_EQ(preparar(pedido()).error(), "Configuração fiscal gravada está ilegível. Salve de novo.");
    // None of the refusals above gave the till a series.
    EXPECT_EQ(linhas(c(), "SELECT count(*) FROM series_nfce"), std::vector<std::string>{"0"});
}

// What the till says as a piece is read: the sale's own sentence, and nothing
// while the NFC-e is off or the piece can go on a note.
TEST_F(PrepararNfce, PendenciaDaPecaAoSerLida) {
    // The steps are cumulative: each statement runs on top of the previous ones. By the third the
    // profile is null as well, and the NCM is still named first. In the last the product remains
    // incomplete, so the silence comes from the switch alone.
    const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
        {"", std::nullopt},
        {"UPDATE produtos SET perfil_tributario_id = NULL", "Camiseta: sem perfil de tributação. Chame o gerente."},
        {"UPDATE produtos SET ncm = NULL", "Camiseta: sem NCM. Chame o gerente (Fiscal e PIX › Produtos)."},
        {"UPDATE config_fiscal SET nfce_ativa = 0", std::nullopt},
    };
    for (const auto& [sql, esperado] : casos) {
        if (!sql.empty()) {
            ASSERT_TRUE(c().executar(sql));
        }
        // No vault is passed in: this check looks at the configuration and the product, and never
        // opens the CSC.
        auto pendencia = pendencia_fiscal_da_variacao(c(), 10);
        ASSERT_TRUE(pendencia) << pendencia.error();
        EXPECT_EQ(*pendencia, esperado) << sql;
    }
    // Turns the NFC-e back on after the last case. Otherwise the empty answer below would be
    // explained by the switch and not by the unknown piece.
    emitente(emissao().emitente);
    EXPECT_EQ(*pendencia_fiscal_da_variacao(c(), 99), std::nullopt);  // no such piece: the sale says so
}

TEST(SementeUuid, Varia) {
    // Drawn from the random tail of a version-7 UUID: two draws agreeing is a one-in-four-billion event.
    EXPECT_NE(semente_uuid_v7(), semente_uuid_v7());
}

}  // namespace
}  // namespace balcora::app
