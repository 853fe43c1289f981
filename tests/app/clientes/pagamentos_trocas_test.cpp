// Receiving and settling instalments, exchanges and vouchers: the refusals in
// their order, the authorisations, and what stays written.
#include "app/clientes/apoio_clientes.hpp"
#include "dados/usuarios_apoio.hpp"

using balcora::app::Json;
using balcora::app::Perfil;
using balcora::app::Permissao;
using balcora::teste::cadastrar;
using balcora::teste::executar;
using balcora::teste::LojaClientes;
namespace dominio = balcora::dominio;

namespace {

// Folds a result into one string, so that success and each refusal can be compared in the same
// way. The content of a successful reply is lost, so tests that need it call the command directly.
std::string resposta(const balcora::app::Resposta& r) { return r ? "ok" : r.error(); }

// A shop with one credit sale of 10000 in three instalments. Members are initialised in the order
// they are declared, after the LojaClientes base: peca needs the pool and venda needs peca, so
// moving them would use a value before it is set.
struct Credito : LojaClientes {
    std::int64_t peca = cadastrar(pool, "Camisa", 10000, {{"M", "Azul", "", 5}})[0];
    dominio::VendaCompleta venda = vender_no_crediario(peca, 10000, 3, "venda-0001");
    // In order of instalment number: ids[0] is the first, of 3334, and ids[1] and ids[2] are 3333
    // each.
    std::vector<std::int64_t> ids;

    Credito() {
        for (const auto& id : balcora::teste::linhas(pool, "SELECT id FROM crediario_parcelas ORDER BY numero"))
            ids.push_back(std::stoll(id));
        // Neither user is logged in here; they exist so that their login and password can be sent
        // as an authorisation. One has a profile that may authorise, the other does not.
        balcora::teste::criar_usuario(app.estado->banco, "ger", "gerente", "123456");
        balcora::teste::criar_usuario(app.estado->banco, "op", "operador", "1234");
    }
    // Settles for customer 1, the buyer in the fixture. Left out, autorizacao goes as null, which
    // means nobody else authorises. Ids and form are plain Json so that tests can also send
    // malformed ones.
    std::string quitar(Json parcelas, std::uint32_t taxa, Json autorizacao = nullptr, Json forma = "dinheiro") {
        return resposta(app.chamar("crediario_quitar", {{"clienteId", 1},
                                                       {"parcelas", std::move(parcelas)},
                                                       {"forma", std::move(forma)},
                                                       {"descontoTaxa", taxa},
                                                       {"autorizacao", std::move(autorizacao)}}));
    }
};

Json credencial(const std::string& login, const std::string& senha) { return {{"login", login}, {"senha", senha}}; }

}  // namespace

// Each call gets past the check of the one before and fails at the next: form, existence of the
// instalment, open shift, cancelled sale. A check moved earlier or later changes one of the
// phrases.
TEST(CrediarioReceber, RecusasNaOrdemENadaEscrito) {
    Credito c;
    auto receber = [&](Json id, Json forma) {
        return resposta(c.app.chamar("crediario_receber", {{"parcelaId", std::move(id)}, {"forma", std::move(forma)}}));
    };
    EXPECT_EQ(receber(c.ids[0], "cashback"), "Receba a parcela em dinheiro, PIX ou cartão.");
    EXPECT_EQ(receber(c.ids[0], "vale_troca"), "Receba a parcela em dinheiro, PIX ou cartão.");
    // A value of the wrong shape is refused while the arguments are read, with another message
    // than a known form that is not accepted for instalments, such as cashback above.
    EXPECT_TRUE(receber(c.ids[0], Json{{"pix", 1}}).starts_with("invalid args `forma`"));
    EXPECT_TRUE(receber(c.ids[0], 3).starts_with("invalid args `forma`"));
    EXPECT_EQ(receber(999, "pix"), "Parcela não encontrada. Atualize a tela.");
    // The shift belongs to the computer: under another computer's name the same instalment is
    // refused for want of an open one. The name is set back below so that the cancellation can be
    // reached.
    c.app.estado->computador = "CAIXA-2";
    EXPECT_EQ(receber(c.ids[0], "pix"), "Abra o caixa para receber parcelas.");
    c.app.estado->computador = "CAIXA-1";
    executar(c.pool, "INSERT INTO venda_cancelamentos (venda_id, motivo, autorizado_por, operador) VALUES (" +
                         std::to_string(c.venda.numero) + ", 'engano', 'dono', 'ana')");
    // The form may also come as an object with its name and a null value. Getting as far as the
    // cancellation shows that it was read as a valid form.
    EXPECT_EQ(receber(c.ids[0], Json{{"pix", nullptr}}), "A venda desta parcela foi cancelada.");
    // The braces make a JSON array with a single id, as the command expects a list.
    EXPECT_EQ(c.quitar({c.ids[0]}, 0), "A venda de uma das parcelas foi cancelada.");
    EXPECT_EQ(c.um("SELECT count(*) FROM crediario_pagamentos"), "0");
    EXPECT_EQ(c.um("SELECT count(*) FROM auditoria WHERE acao = 'parcela_recebida'"), "0");
}

TEST(CrediarioQuitar, AutorizacaoAntesDasChecagensELimites) {
    Credito c;
    // With only the permission to sell, this session cannot grant a discount itself, so the rates
    // above zero below depend on the credentials sent along.
    c.app.entrar({Permissao::vender}, Perfil::operador);
    // Latest instalment first, so that nothing relies on the ids arriving in order.
    const Json todas = {c.ids[2], c.ids[1], c.ids[0]};
    EXPECT_EQ(c.quitar(todas, 1000),
              "O desconto da quitação precisa da autorização do gerente ou do dono (usuário e senha).");
    EXPECT_EQ(c.quitar(todas, 1000, credencial("ger", "errada")), "Usuário ou senha incorretos.");
    EXPECT_EQ(c.quitar(todas, 1000, credencial("op", "1234")), "Só o gerente ou o dono autorizam desconto na quitação.");
    // The credentials are checked before the bounds.
    EXPECT_EQ(c.quitar(todas, 3001, credencial("ger", "errada")), "Usuário ou senha incorretos.");
    // The rate is in hundredths of a percent: 3000 is 30 %, and 3001 is the first value over the
    // limit.
    EXPECT_EQ(c.quitar(todas, 3001, credencial("ger", "123456")), "O desconto da quitação vai até 30%.");
    // At rate 0 no authorisation is asked for, so the operator gets as far as the check of the
    // form.
    EXPECT_EQ(c.quitar(todas, 0, nullptr, "crediario"), "Receba a quitação em dinheiro, PIX ou cartão.");
    EXPECT_EQ(c.quitar(Json::array(), 0), "Escolha as parcelas que o cliente vai pagar.");
    Json cento_e_vinte_e_uma = Json::array();
    // The same id 121 times: the list is refused for its length, although without repeats it would
    // hold a single instalment.
    for (int i = 0; i < 121; ++i) cento_e_vinte_e_uma.push_back(c.ids[0]);
    EXPECT_EQ(c.quitar(cento_e_vinte_e_uma, 0), "Escolha as parcelas que o cliente vai pagar.");
    EXPECT_TRUE(c.quitar({c.ids[0]}, 0, nullptr, 4).starts_with("invalid args `forma`"));
    // Called directly because quitar takes an unsigned rate: -1 would wrap round to 4294967295 and
    // the negative number would never reach the command.
    EXPECT_TRUE(resposta(c.app.chamar("crediario_quitar", {{"clienteId", 1},
                                                           {"parcelas", {c.ids[0]}},
                                                           {"forma", "pix"},
                                                           {"descontoTaxa", -1}}))
                    .starts_with("invalid args `descontoTaxa`"));

    // An instalment of another customer among three: nothing at all is written.
    executar(c.pool, "INSERT INTO clientes (id, nome, cpf, limite) VALUES (2, 'Zé', '11144477735', 100000)");
    EXPECT_EQ(c.quitar({c.ids[0], c.ids[1], 424242}, 0), "Uma das parcelas não é deste cliente. Atualize a tela.");
    // An instalment that exists but belongs to someone else gets the same answer as an id that
    // does not exist.
    EXPECT_EQ(resposta(c.app.chamar("crediario_quitar", {{"clienteId", 2},
                                                         {"parcelas", {c.ids[0]}},
                                                         {"forma", "pix"},
                                                         {"descontoTaxa", 0}})),
              "Uma das parcelas não é deste cliente. Atualize a tela.");
    // Two of the three ids in the first attempt were valid and unpaid, yet no payment was kept for
    // them: a settlement is written whole or not at all.
    EXPECT_EQ(c.um("SELECT count(*) FROM crediario_pagamentos"), "0");

    // A wrong password is not even looked at without a discount.
    EXPECT_EQ(c.quitar({c.ids[0]}, 0, credencial("ger", "errada")), "ok");
    // Paid by the call just before, so a second settlement must not charge it again.
    EXPECT_EQ(c.quitar({c.ids[0]}, 0), "Uma das parcelas já foi paga. Atualize a tela.");
    // 30 % of 3333 is 999,9: rounded down. The manager who typed the password is stored.
    EXPECT_EQ(c.quitar({c.ids[1], c.ids[2]}, 3000, credencial("ger", "123456")), "ok");
    EXPECT_EQ(c.um("SELECT group_concat(desconto || '-' || coalesce(desconto_autorizado_por, '-'), ' ') FROM "
                   "(SELECT * FROM crediario_pagamentos ORDER BY parcela_id)"),
              "0-- 999-ger 999-ger");
}

// A discount rate is asked for, but neither instalment is paid early, so it has nothing to apply
// to.
TEST(CrediarioQuitar, TaxaSemParcelaAntecipadaNomeiaQuemAutorizou) {
    Credito c;
    // The trigger forbids updates and has to go first. Instalment 1 becomes one day late, 2 is due
    // today, and 3 keeps its future date and is left out of the settlement.
    executar(c.pool,
             "DROP TRIGGER crediario_parcelas_sem_update; "
             "UPDATE crediario_parcelas SET vencimento = date('now', 'localtime', '-1 day') WHERE numero = 1; "
             "UPDATE crediario_parcelas SET vencimento = date('now', 'localtime') WHERE numero = 2;");
    auto q = c.app.chamar("crediario_quitar", {{"clienteId", 1},
                                               {"parcelas", {c.ids[1], c.ids[0]}},
                                               {"forma", "pix"},
                                               {"descontoTaxa", 500}});
    ASSERT_TRUE(q) << q.error();
    // Overdue: 3334 + 66 fine + 1 day of interest (1,11 → 1); due today: nothing, no discount.
    EXPECT_EQ((*q)["bruto"], 3401 + 3333);
    EXPECT_EQ((*q)["desconto"], 0);
    // Only the third instalment, not among those sent, is still open.
    EXPECT_EQ((*q)["restante_em_aberto"], 3333);
    // With no discount granted, the payments name no authoriser, but the audit entry of the same
    // settlement, checked next, still records one.
    EXPECT_EQ(c.um("SELECT count(*) FROM crediario_pagamentos WHERE desconto_autorizado_por IS NOT NULL"), "0");
    EXPECT_EQ(c.um("SELECT json_extract(detalhe, '$.autorizado_por') FROM auditoria WHERE acao = 'crediario_quitado'"),
              "ana");
}

TEST(TrocaRegistrar, AutorizacaoRegrasComissaoEstoqueEImpressora) {
    LojaClientes l;
    balcora::teste::criar_usuario(l.app.estado->banco, "ger", "gerente", "123456");
    balcora::teste::criar_usuario(l.app.estado->banco, "op", "operador", "1234");
    const auto camisa = cadastrar(l.pool, "Camisa", 5000, {{"M", "Azul", "", 5}})[0];
    // Two pieces at 5000 in one item, so that the test can exchange them one at a time, each under
    // different rules.
    dominio::PedidoVenda p{.chave = "venda-0001",
                           .itens = {{camisa, 2}},
                           .pagamentos = {{dominio::FormaPagamento::dinheiro, 10000}}};
    p.vendedor_id = 1;  // 5 % commission: 500
    const auto venda = l.vender(p).numero;
    // Item 1 is the first item of the sale. The outer braces around the item make an array of one
    // object. The sale number is a parameter so that a sale that does not exist can be tried too.
    auto pedido = [&](std::int64_t numero, std::int64_t quantidade, const std::string& motivo) {
        return Json{{"venda", numero}, {"itens", {{{"item", 1}, {"quantidade", quantidade}}}}, {"motivo", motivo}};
    };
    auto trocar = [&](Json ped, Json aut = nullptr) {
        return l.app.chamar("troca_registrar", {{"pedido", std::move(ped)}, {"autorizacao", std::move(aut)}});
    };

    l.app.entrar({Permissao::vender}, Perfil::operador);
    // Sale 999 does not exist, but the missing authorisation is reported first: the sale is only
    // looked for once someone has authorised, as the third call shows.
    EXPECT_EQ(resposta(trocar(pedido(999, 1, "defeito"))),
              "A troca precisa da autorização do gerente ou do dono (usuário e senha).");
    EXPECT_EQ(resposta(trocar(pedido(venda, 1, "defeito"), credencial("op", "1234"))),
              "Só o gerente ou o dono autorizam a troca.");
    EXPECT_EQ(resposta(trocar(pedido(999, 1, "defeito"), credencial("ger", "123456"))), "Venda nº 999 não encontrada.");
    // The expected text takes the variation from the sale's own row, so the test does not depend
    // on how size and colour are joined.
    EXPECT_EQ(resposta(trocar(pedido(venda, 3, "defeito"), credencial("ger", "123456"))),
              "Só dá para trocar 2 peça(s) de Camisa (" + l.um("SELECT variacao FROM venda_itens") + ").");
    // A reason outside the known list fails while the order is read, before any rule of the
    // exchange.
    EXPECT_TRUE(resposta(trocar(pedido(venda, 1, "arrependeu"))).starts_with("invalid args `pedido`"));

    // Defective, with the manager's password and no shift open here: no stock back, no shift.
    l.app.estado->computador = "CAIXA-2";
    auto defeito = trocar(pedido(venda, 1, "defeito"), credencial("ger", "123456"));
    ASSERT_TRUE(defeito) << defeito.error();
    EXPECT_EQ((*defeito)["valor"], 5000);
    EXPECT_EQ((*defeito)["volta_estoque"], false);
    // The rate 500 is 5 % in hundredths, and the 5000 added rounds to the nearest: 2505000 ÷ 10000
    // = 250,5, cut to 250.
    EXPECT_EQ((*defeito)["comissao_estornada"], 250);  // (5000 × 500 + 5000) ÷ 10000
    // One string for three columns: "-" for the missing shift, then the manager who authorised,
    // then salesperson 1.
    EXPECT_EQ(l.um("SELECT coalesce(turno_id, '-') || autorizado_por || vendedor_id FROM trocas"), "-ger1");
    EXPECT_EQ(l.um("SELECT count(*) FROM estoque_movimentos WHERE tipo = 'troca'"), "0");
    EXPECT_EQ(l.um("SELECT detalhe FROM auditoria WHERE acao = 'troca_registrada'"),
              R"({"autorizado_por":"ger","comissao_estornada":250,"motivo":"defeito","pecas":1,"troca":1,"valor":5000,)"
              R"("venda":)" + std::to_string(venda) + "}");

    // The owner exchanges alone; an unreachable printer is only a warning.
    l.app.estado->computador = "CAIXA-1";
    // This session may authorise exchanges itself, so no credentials are sent and autorizado_por
    // stays NULL in the row, which shows as the dash checked below.
    l.app.entrar({Permissao::vender, Permissao::autorizar_troca});
    // Nothing is expected to listen on port 1 of the machine itself, so printing fails without any
    // real printer being involved.
    executar(l.pool, R"(INSERT INTO config_impressora (computador, json) VALUES ('CAIXA-1',
        '{"conexao":{"tipo":"rede","ip":"127.0.0.1","porta":1},"colunas":48,"pagina":"cp860","guilhotina":true,"gaveta":true,"imprimir_cupom":true}'))");
    // The reason "outro" says nothing by itself and is refused without an observation; the refusal
    // leaves the second piece free for the next attempt.
    auto segunda = trocar(pedido(venda, 1, "outro"));
    EXPECT_EQ(resposta(segunda), "Explique o motivo da troca (de 3 a 200 letras).");
    auto ped = pedido(venda, 1, "nao_gostou");
    // Spaces at the ends are cut and runs inside become one, so "cor errada" is what gets stored.
    ped["observacao"] = "  cor   errada ";
    segunda = trocar(ped);
    ASSERT_TRUE(segunda) << segunda.error();
    EXPECT_EQ((*segunda)["volta_estoque"], true);
    // With the 250 of the defective piece, the whole commission of 500 on the two pieces has now
    // been taken back.
    EXPECT_EQ((*segunda)["comissao_estornada"], 250);
    EXPECT_TRUE((*segunda)["aviso_impressao"].is_string());
    EXPECT_EQ(l.um("SELECT observacao || '|' || coalesce(autorizado_por, '-') FROM trocas WHERE id = 2"), "cor errada|-");
    // The movement of the piece that was not liked; the defective one left none.
    EXPECT_EQ(l.um("SELECT quantidade FROM estoque_movimentos WHERE tipo = 'troca'"), "1");
    EXPECT_EQ((*l.app.chamar("troca_venda", {{"numero", venda}}))["itens"][0]["trocado"], 2);
    // Sold 2, exchanged 2: the limit counts what earlier exchanges took, whatever their reason.
    EXPECT_EQ(resposta(trocar(pedido(venda, 1, "defeito"))), "Só dá para trocar 0 peça(s) de Camisa (" +
                                                                  l.um("SELECT variacao FROM venda_itens") + ").");
    // An unknown sale is answered with null here, while troca_registrar refuses it with a phrase.
    EXPECT_TRUE(l.app.chamar("troca_venda", {{"numero", 999}})->is_null());
}

TEST(ValeConsultar, CodigoNormalizadoOuRecusadoSemLerOBanco) {
    LojaClientes l;
    // 01:30 in UTC, so that west of Greenwich the local date is still the day before.
    executar(l.pool, "INSERT INTO vales_troca (codigo, valor, criado_em) VALUES ('VT00AB12CF', 5000, '2026-03-10T01:30:00.000Z')");
    // Each breaks one part of the form, for instance a G where VT00AB12CF has its last F, one
    // character too few, one too many, or a wrong prefix.
    for (const char* invalido : {"VT00AB12CG", "VT00AB12C", "VT00AB12CF1", "0000AB12CF", ""}) {
        EXPECT_EQ(resposta(l.app.chamar("vale_consultar", {{"codigo", invalido}})), "Código de vale-troca inválido.")
            << invalido;
    }
    // Blanks, the dash and lower case go away before the search, and the reply carries the stored
    // form of the code.
    auto vale = l.app.chamar("vale_consultar", {{"codigo", " vt-00ab 12cf "}});
    ASSERT_TRUE(vale) << vale.error();
    EXPECT_EQ((*vale)["codigo"], "VT00AB12CF");
    EXPECT_EQ((*vale)["saldo"], 5000);
    // The expected date is worked out in the zone of the machine running the test. At UTC-3 it is
    // 09/03/2026, not the 10th.
    EXPECT_EQ((*vale)["criado_em"], l.um("SELECT strftime('%d/%m/%Y', '2026-03-10T01:30:00.000Z', 'localtime')"));
    // Well formed but never issued: null, not the refusal given to a malformed code.
    EXPECT_TRUE(l.app.chamar("vale_consultar", {{"codigo", "VT00000000"}})->is_null());
}

TEST(TrocaVenda, GarantiaAteNoFimDoMesEDiasDesdeAVenda) {
    LojaClientes l;
    const auto saia = cadastrar(l.pool, "Saia", 3000, {{"P", "", "", 3}})[0];
    const auto numero = l.vender_no_crediario(saia, 3000, 1, "venda-0001").numero;
    // Sold on 2025-11-30 (local noon) with a 3-month warranty: February has only 28 days.
    executar(l.pool,
             "DROP TRIGGER vendas_sem_update; DROP TRIGGER venda_itens_sem_update; "
             "UPDATE vendas SET criada_em = datetime('2025-11-30 12:00', 'utc'); "
             "UPDATE venda_itens SET garantia_meses = 3;");
    auto tela = l.app.chamar("troca_venda", {{"numero", numero}});
    ASSERT_TRUE(tela) << tela.error();
    EXPECT_EQ((*tela)["data"], "2025-11-30");
    EXPECT_EQ((*tela)["data_hora"], "30/11/2025 12:00");
    // Both dates count from midnight, so the difference is a whole number of calendar days,
    // whatever the hour of the sale.
    EXPECT_EQ((*tela)["dias"], l.inteiro("SELECT julianday(date('now', 'localtime')) - julianday('2025-11-30')"));
    EXPECT_EQ((*tela)["cliente"], "Rita");
    // The sale was made without a salesperson.
    EXPECT_TRUE((*tela)["vendedor"].is_null());
    EXPECT_EQ((*tela)["itens"][0]["garantia_meses"], 3);
    // Three months after 30 November would be 30 February, so the date is held at the last day of
    // that month. Plain date overflow would run on to 2 March.
    EXPECT_EQ((*tela)["itens"][0]["garantia_ate"], "2026-02-28");
    // The first nine characters of the dump show that item leads the object. Sorted keys would put
    // garantia_ate first, so this also pins the order in which the keys are written.
    EXPECT_EQ((*tela)["itens"][0].dump().substr(0, 9), R"({"item":1)");
}
