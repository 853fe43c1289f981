// The customer register, the store-credit rules and the removal of personal data.
#include "app/clientes/apoio_clientes.hpp"

using balcora::app::Json;
using balcora::app::Perfil;
using balcora::app::Permissao;
using balcora::teste::executar;
using balcora::teste::LojaClientes;

namespace {

// With the defaults, a customer has no credit and is active, so a case only spells out the limit
// or the state when it matters.
Json dados_cliente(const std::string& nome, const std::string& cpf, std::int64_t limite = 0, bool ativo = true) {
    return {{"nome", nome}, {"cpf", cpf}, {"limite", limite}, {"ativo", ativo}};
}

// Reduces an answer to one text, so a table can hold successes and refusals side by side.
std::string resposta(const balcora::app::Resposta& r) { return r ? "ok" : r.error(); }

}  // namespace

TEST(ClienteSalvar, CreditoSoComPermissaoCpfFixoEAuditoria) {
    LojaClientes l;
    // A null id creates. The store already has Rita as customer 1, so this one is 2; the name is
    // tidied and the CPF kept as digits only.
    auto nova = l.app.chamar("cliente_salvar", {{"id", nullptr}, {"dados", dados_cliente("  Ana   Maria ", "111.444.777-35", 5000)}});
    ASSERT_TRUE(nova) << nova.error();
    const Json id = (*nova)["id"];
    EXPECT_EQ((*nova)["nome"], "Ana Maria");
    EXPECT_EQ((*nova)["cpf"], "11144477735");
    EXPECT_EQ(nova->dump().substr(0, 8), R"({"id":2,)");
    // The audit record carries the id, the limit and the state, but neither the name nor the CPF.
    EXPECT_EQ(l.um("SELECT detalhe FROM auditoria WHERE acao = 'cliente_salvo'"),
              R"({"ativo":true,"cliente":2,"limite":5000})");

    // A cashier without the credit permission, whatever the profile.
    l.app.entrar({Permissao::vender}, Perfil::gerente);
    struct Caso {
        Json id;
        Json dados;
        std::string esperado;
    };
    // The cases run in order on the same store and build on each other. Bia is created inactive
    // without credit, which needs no credit permission. A change of both limit and state is
    // answered for the limit first. 52998224725 is Rita's CPF, so a new customer cannot take it,
    // and Ana cannot change to it because a CPF is fixed.
    for (const auto& c : {
             Caso{nullptr, dados_cliente("Bia", "390.533.447-05", 5000), "Só o gerente ou o dono definem o limite de crédito."},
             Caso{nullptr, dados_cliente("Bia", "390.533.447-05", 0, false), "ok"},
             Caso{id, dados_cliente("Ana", "11144477735", 6000, false), "Só o gerente ou o dono mudam o limite de crédito."},
             Caso{id, dados_cliente("Ana", "11144477735", 5000, false),
                  "Só o gerente ou o dono bloqueiam ou reativam um cliente."},
             Caso{id, dados_cliente("Ana Souza", "111.444.777-35", 5000), "ok"},
             Caso{id, dados_cliente("Ana", "52998224725", 5000),
                  "O CPF do cliente não muda. Se foi digitado errado, cadastre outro cliente."},
             Caso{nullptr, dados_cliente("Outra", "52998224725"), "Já existe um cliente com este CPF. Procure pelo nome ou CPF."},
             Caso{99, dados_cliente("Ana", "11144477735"), "Cliente não encontrado. Atualize a tela."},
             Caso{nullptr, dados_cliente("Eva", "11.222.333/0001-81"), "No crediário o cliente precisa ser pessoa física (CPF)."},
             // The customer rule names the field before the document rule's sentence.
             Caso{nullptr, dados_cliente("Eva", "529.982.247-24"), "CPF do cliente: CPF inválido: confira os números digitados."},
         }) {
        EXPECT_EQ(resposta(l.app.chamar("cliente_salvar", {{"id", c.id}, {"dados", c.dados}})), c.esperado)
            << c.dados.dump();
    }
    // Only the new name got through; the limit and the state are the ones the owner set.
    EXPECT_EQ(l.um("SELECT nome || ' ' || limite || ' ' || ativo FROM clientes WHERE id = 2"), "Ana Souza 5000 1");
    // Rita, Ana and Bia: the refused cases added no row.
    EXPECT_EQ(l.um("SELECT count(*) FROM clientes"), "3");

    // Sends the limit and state already stored, so the cashier's lack of credit permission does
    // not get in the way and only the birth date is tested.
    auto nascimento = [&](const std::string& data) {
        Json d = dados_cliente("Ana Souza", "11144477735", 5000);
        d["nascimento"] = data;
        return resposta(l.app.chamar("cliente_salvar", {{"id", id}, {"dados", d}}));
    };
    // Both dates come from the database in local time, so the limit falls on the day the store
    // sees: tomorrow is refused, today is accepted.
    EXPECT_EQ(nascimento(l.um("SELECT date('now', 'localtime', '+1 day')")), "A data de nascimento não pode ser no futuro.");
    EXPECT_EQ(nascimento(l.um("SELECT date('now', 'localtime')")), "ok");

    Json extra = dados_cliente("Ana", "11144477735");
    extra["apelido"] = "Aninha";
    EXPECT_TRUE(resposta(l.app.chamar("cliente_salvar", {{"id", id}, {"dados", extra}}))
                    .starts_with("invalid args `dados` for command `cliente_salvar`: unknown field `apelido`"));
}

TEST(ClientesListar, BuscaPorNomeOuInicioDoCpfAtivosPrimeiro) {
    LojaClientes l;
    // Written directly so the list meets each state: an inactive customer, and one whose data was
    // removed and whose CPF is already a replacement.
    executar(l.pool, R"(
        INSERT INTO clientes (id, nome, cpf, ativo) VALUES (2, 'Anamaria', '11144477735', 1), (3, 'ana paula', '39053344705', 0),
                                                           (4, 'Zeca', '12345678909', 1);
        INSERT INTO clientes (id, nome, cpf, removido_em, removido_por) VALUES (5, 'Antigo', 'R0000000005', '2025-01-01', 'x');)");
    // Joins the names in the order received, so one comparison checks both who is found and the
    // order.
    auto nomes = [&](const std::string& busca) {
        auto r = l.app.chamar("clientes_listar", {{"busca", busca}});
        std::string s;
        for (const auto& c : *r) s += std::string(c["nome"]) + ";";
        return s;
    };
    // Active customers come first and the inactive one last, although "ana paula" would sort near
    // the top by name. The removed customer does not appear.
    EXPECT_EQ(nomes(""), "Anamaria;Rita;Zeca;ana paula;");
    // The percent sign is not a search by itself: what remains is empty and lists everyone.
    EXPECT_EQ(nomes("  %  "), "Anamaria;Rita;Zeca;ana paula;");
    EXPECT_EQ(nomes("ana"), "Anamaria;ana paula;");
    // The underscore is dropped. As a wildcard it would need one character between "ana" and
    // "maria", and "Anamaria" has none.
    EXPECT_EQ(nomes("ana_maria"), "Anamaria;");
    // The dot is ignored and 529982 is compared with the start of the CPF.
    EXPECT_EQ(nomes("529.982"), "Rita;");
    EXPECT_EQ(nomes("12"), "");  // fewer than 3 digits: names only
    auto um = l.app.chamar("clientes_listar", {{"busca", "Rita"}});
    EXPECT_EQ((*um)[0].dump(),
              R"({"id":1,"nome":"Rita","cpf":"52998224725","telefone":"","endereco":"","limite":100000,"ativo":true,)"
              R"("removido":false,"nascimento":null,"em_aberto":0,"vencidas":0})");
}

TEST(RegrasCrediario, SoODonoMudaLimitesNaOrdemEAuditoria) {
    LojaClientes l;
    // Interest is in hundredths of a percent: 100 is 1% a month and 50 is 0.5%.
    auto regras = [](std::int64_t juros, std::int64_t tolerancia, std::int64_t parcelas) {
        return Json{{"regras", {{"juros_mora", juros}, {"tolerancia_dias", tolerancia}, {"parcelas_max", parcelas}}}};
    };
    struct Caso {
        Json args;
        std::string esperado;
    };
    // The first case breaks all three rules, the second one only the tolerance and the next two
    // only the instalments, so the first shows that interest is answered first. The last case sits
    // on the upper limits of 60 days and 12 instalments and is saved.
    for (const auto& c : {
             Caso{regras(101, 61, 13), "Juros de mora podem ser de 0% a 1% ao mês."},
             Caso{regras(100, 61, 12), "A tolerância de atraso pode ser de 0 a 60 dias."},
             Caso{regras(100, 60, 13), "O número de parcelas pode ser de 1 a 12."},
             Caso{regras(100, 60, 0), "O número de parcelas pode ser de 1 a 12."},
             Caso{regras(50, 60, 12), "ok"},
         }) {
        EXPECT_EQ(resposta(l.app.chamar("crediario_regras_salvar", c.args)), c.esperado) << c.args.dump();
    }
    // 13 instalments get the rule's own sentence, but 300 is already refused while the argument is
    // read.
    EXPECT_TRUE(resposta(l.app.chamar("crediario_regras_salvar", regras(50, 60, 300))).starts_with("invalid args `regras`"));
    Json extra = regras(50, 60, 12);
    extra["regras"]["multa"] = 2;
    EXPECT_TRUE(resposta(l.app.chamar("crediario_regras_salvar", extra)).starts_with("invalid args `regras`"));
    // `um` returns the first row found, so a record written by one of the refusals before the
    // accepted save would show here.
    EXPECT_EQ(l.um("SELECT detalhe FROM auditoria WHERE acao = 'crediario_regras'"),
              R"({"regras":{"juros_mora":50,"parcelas_max":12,"tolerancia_dias":60}})");

    auto dono = l.app.chamar("crediario_regras_obter");
    // The sentence is built from the stored interest: 50 is written as 0,5%. `pode_alterar` tells
    // the screen whether this user may save.
    EXPECT_EQ(dono->dump(), R"({"juros_mora":50,"tolerancia_dias":60,"parcelas_max":12,"texto":"Em atraso: multa de 2% )"
                            R"(sobre a parcela e juros de mora de 0,5% ao mês, proporcionais aos dias.","pode_alterar":true})");
    // The manager holds the credit permission and still may not change the rules: here the profile
    // decides, not the permission.
    l.app.entrar({Permissao::vender, Permissao::gerenciar_crediario}, Perfil::gerente);
    EXPECT_EQ((*l.app.chamar("crediario_regras_obter"))["pode_alterar"], false);
    EXPECT_EQ(resposta(l.app.chamar("crediario_regras_salvar", regras(0, 0, 1))), "Só o dono muda as regras do crediário.");
    // The refused call asked for 0, so the 50 proves that nothing was written.
    EXPECT_EQ(l.um("SELECT juros_mora FROM crediario_regras"), "50");
}

TEST(RemoverDadosCliente, RecusasNaOrdemEDadosApagadosSemPerderOHistorico) {
    LojaClientes l;
    const auto peca = balcora::teste::cadastrar(l.pool, "Saia", 3000, {{"P", "", "", 3}})[0];
    // One instalment for the whole 3000, so a single payment settles the debt later.
    auto venda = l.vender_no_crediario(peca, 3000, 1, "venda-0001");

    l.app.entrar({Permissao::vender, Permissao::gerenciar_crediario}, Perfil::gerente);
    EXPECT_EQ(resposta(l.app.chamar("cliente_remover_dados", {{"id", 1}})), "Só o dono apaga os dados pessoais de um cliente.");
    // Without a profile the login is the owner's, so the next answers come from the later rules.
    l.app.entrar({Permissao::vender, Permissao::gerenciar_crediario});
    EXPECT_EQ(resposta(l.app.chamar("cliente_remover_dados", {{"id", 9}})), "Cliente não encontrado. Atualize a tela.");
    // The customer now has both pieces out and an open instalment. The pieces are answered first,
    // and only closing them lets the debt be reached.
    executar(l.pool, "INSERT INTO condicionais (id, cliente_id, prazo, usuario) VALUES (1, 1, '2020-01-01', 'ana')");
    EXPECT_EQ(resposta(l.app.chamar("cliente_remover_dados", {{"id", 1}})),
              "O cliente está com peças em condicional. Faça o acerto antes de apagar os dados.");
    executar(l.pool, "UPDATE condicionais SET fechado_em = '2020-01-02', fechado_por = 'ana'");
    EXPECT_EQ(resposta(l.app.chamar("cliente_remover_dados", {{"id", 1}})),
              "O cliente ainda tem parcelas em aberto no crediário. Receba ou quite as parcelas antes: enquanto houver "
              "dívida, a loja guarda os dados para cobrar.");
    // None of the refusals erased a part of the data.
    EXPECT_EQ(l.um("SELECT nome FROM clientes WHERE id = 1"), "Rita");

    // The instalment's id is taken from the customer's own record, which lists the open ones.
    auto ficha = l.app.chamar("cliente_obter", {{"id", 1}});
    ASSERT_TRUE(l.app.chamar("crediario_receber", {{"parcelaId", (*ficha)["abertas"][0]["id"]}, {"forma", "pix"}}));
    EXPECT_EQ(resposta(l.app.chamar("cliente_remover_dados", {{"id", 1}})), "ok");
    // The replacement CPF is R and the id padded to ten digits, 11 characters like a real one, so
    // it stays different for each removed customer. The limit drops to 0 and the customer becomes
    // inactive.
    EXPECT_EQ(l.um("SELECT nome || '|' || cpf || '|' || telefone || '|' || limite || '|' || ativo || '|' || removido_por "
                   "FROM clientes WHERE id = 1"),
              "Cliente removido nº 1|R0000000001||0|0|ana");
    // The record of the removal names the customer only by id, so the audit does not keep what was
    // erased.
    EXPECT_EQ(l.um("SELECT detalhe FROM auditoria WHERE acao = 'cliente_dados_removidos'"), R"({"cliente":1})");
    // Removing twice is refused rather than repeated.
    EXPECT_EQ(resposta(l.app.chamar("cliente_remover_dados", {{"id", 1}})), "Os dados deste cliente já foram apagados.");

    // The sale keeps its customer; the real CPF is free again; the removed row is opened but never listed.
    EXPECT_EQ(l.um("SELECT cliente_id FROM vendas WHERE id = " + std::to_string(venda.numero)), "1");
    EXPECT_EQ((*l.app.chamar("cliente_obter", {{"id", 1}}))["removido"], true);
    // Rita was the only customer, so the list is empty once her data is removed.
    EXPECT_EQ(l.app.chamar("clientes_listar", {{"busca", ""}})->size(), 0U);
    // Leaving the id out creates, the same as null. The CPF is accepted because the removed row no
    // longer holds it.
    EXPECT_EQ(resposta(l.app.chamar("cliente_salvar", {{"dados", dados_cliente("Rita", "52998224725")}})), "ok");
    // Opening an unknown customer gives null, while saving or removing one is an error.
    EXPECT_TRUE(l.app.chamar("cliente_obter", {{"id", 77}})->is_null());
}
