// The sale request as caixa_vender reads and checks it: the reader's texts,
// then every rule of the request once, each with its exact sentence.
#include <gtest/gtest.h>

#include "app/ambiente_teste.hpp"

using namespace balcora::app;
using balcora::teste::AppTeste;

namespace {

// Goes through the text reader instead of building a Json directly, because the tests need what
// only the text shows, such as repeated keys. Success and refusal both come back as one string, so
// a table can compare either.
std::string vender(AppTeste& app, const std::string& args) {
    auto lido = ler_json(args);
    EXPECT_TRUE(lido) << args;
    Pedido p{"caixa_vender", lido->valor, "main", {}, lido->onde};
    // Repeated keys travel beside the value, as the first and last elements of each reported path.
    // Without this the duplicate `chave` case could not be told from a normal request.
    for (const auto& caminho : lido->repeticoes) p.repetidas.emplace(caminho.front(), caminho.back());
    auto r = app.chamar(std::move(p));
    return r ? r->dump() : r.error();
}

// A valid request with one field replaced by `troca` (a JSON text of "key":value pairs).
std::string pedido(const std::string& troca = "") {
    // `troca` is appended after these three fields, so it suits the optional ones. Naming `chave`,
    // `itens` or `pagamentos` in it would give a repeated key.
    std::string base = R"("chave":"venda-0001","itens":[{"variacao_id":1,"quantidade":2}],)"
                       R"("pagamentos":[{"forma":"dinheiro","valor":5000}])";
    return R"({"pedido":{)" + base + (troca.empty() ? "" : "," + troca) + "}}";
}

// Joins n copies with commas and no trailing one: n = 3 gives "x,x,x" and n = 0 gives an empty
// string, so the result fits straight between brackets.
std::string muitas(int n, const std::string& item) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s;
}

// Prefix of the refusals made while the request is being read. The rule sentences in the first
// test come without it, which shows which stage answered.
const std::string LEITOR = "invalid args `pedido` for command `caixa_vender`: ";

}  // namespace

// The seller is logged in with the selling permission, so the guard lets each request through to
// the rules. No drawer is opened, which gives the last case its answer.
TEST(PedidoVenda, RegrasNaOrdemComSuasFrases) {
    AppTeste app;
    app.entrar({Permissao::vender}, Perfil::operador);
    // Unlike pedido(), this takes the whole body, so a case can break `chave`, `itens` or
    // `pagamentos` themselves.
    auto com = [](const std::string& corpo) { return R"({"pedido":{)" + corpo + "}}"; };
    // Payments, items and loose lines may be written as arrays in field order. The cases mix this
    // with the object form to show that both reach the same rules.
    const std::string pag = R"("pagamentos":[["dinheiro",100]])";
    struct Caso {
        std::string args;
        std::string resposta;
    };
    // Most cases sit one step past a limit. 181 items plus 20 loose lines make 201, while the 20
    // alone are still allowed. The description " \t x " trims to one letter. Quantities add up per
    // variation even when its lines are apart: 600 + 400 = 1000 is refused, and 600 + 399 = 999
    // passes in the last case. A percentage counts hundredths, so 10001 is 100,01%. The CPF ends
    // in 4 where its check digit works out to 5. The last case also shows a lower-case voucher
    // code and a blank `cpf_nota` being accepted.
    const Caso casos[] = {
        {com(R"("chave":"venda-1","itens":[[1,1]],)" + pag), "Identificação da venda inválida. Feche e abra a tela do caixa."},
        {com(R"("chave":"venda_0001","itens":[[1,1]],)" + pag), "Identificação da venda inválida. Feche e abra a tela do caixa."},
        {com(R"("chave":"venda-0001","itens":[],)" + pag), "A venda não tem itens."},
        {com(R"("chave":"venda-0001","itens":[)" + muitas(181, "[1,1]") + "],\"avulsos\":[" +
             muitas(20, R"(["Conserto",100])") + "]," + pag),
         "A venda passou de 200 itens. Finalize e comece outra."},
        {com(R"("chave":"venda-0001","itens":[],"avulsos":[)" + muitas(21, R"(["Conserto",100])") + "]," + pag),
         "Venda avulsa: use no máximo 20 linhas avulsas numa venda."},
        {com(R"("chave":"venda-0001","itens":[],"avulsos":[[" \t x ",100]],)" + pag),
         "Venda avulsa: escreva a descrição (de 2 a 60 letras)."},
        {com(R"("chave":"venda-0001","itens":[],"avulsos":[["Conserto",5000001]],)" + pag),
         "Venda avulsa: o valor vai de R$ 0,01 a R$ 50.000,00."},
        {com(R"("chave":"venda-0001","itens":[[1,0]],)" + pag), "Quantidade inválida: use de 1 a 999 peças por item."},
        {com(R"("chave":"venda-0001","itens":[[1,600],[2,1],[1,400]],)" + pag),
         "Quantidade inválida: use de 1 a 999 peças por item."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"pagamentos":[])"), "Informe como o cliente vai pagar."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"pagamentos":[)" + muitas(7, R"(["pix",1])") + "]"),
         "Use no máximo 6 formas de pagamento numa venda."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"pagamentos":[["pix",0]])"),
         "O valor de cada pagamento precisa ser maior que zero."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"pagamentos":[["dinheiro",1],{"forma":"dinheiro","valor":2}])"),
         "Use cada forma de pagamento uma vez só na venda."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"cliente_id":1,"parcelas":13,"pagamentos":[["crediario",1]])"),
         "Escolha o cliente e o número de parcelas do crediário."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"pagamentos":[[{"cashback":null},1]])"),
         "Para pagar com cashback, escolha o cliente da venda."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"vale_troca":"VT-1234ABCG","pagamentos":[["vale_troca",1]])"),
         "Digite o código do vale-troca (VT + 8 letras e números)."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"cpf_nota":"529.982.247-24",)" + pag),
         "CPF/CNPJ na nota: CPF inválido: confira os números digitados."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"desconto":{"valor":10001,"tipo":"percentual"},)" + pag),
         "O desconto não pode passar de 100%."},
        {com(R"("chave":"venda-0001","itens":[[1,1]],"desconto":["valor",-1],)" + pag),
         "O desconto precisa ser menor que o valor da venda."},
        // What passes every rule reaches the registration, which wants an open drawer.
        {com(R"("chave":"0f8e2c1a-7b3d-4e5f-9a0b-1c2d3e4f5a6b","itens":[[1,600],[1,399]],"parcelas":3,)"
             R"("vale_troca":"vt-1234abcd","cpf_nota":"  ","desconto":{"tipo":"nenhum","extra":1},)"
             R"("pagamentos":[["vale_troca",1]],"avulsos":[])"),
         "O caixa está fechado. Abra o caixa para vender."},
    };
    // All cases share one application and mostly one key, which works because none of them
    // registers a sale.
    for (const auto& c : casos) EXPECT_EQ(vender(app, c.args), c.resposta) << c.args;
}

// Nobody logs in here. The malformed requests still get the reader's text, and only the
// well-formed one at the end is asked for a login, which proves that reading comes before the
// guard.
TEST(PedidoVenda, TextosDoLeitor) {
    AppTeste app;
    struct Caso {
        std::string args;
        std::string resposta;
    };
    // The numbers sit just outside their types: 256 is one more than a u8 holds, and 4294967296 is
    // 2^32, one more than a u32 holds. A number of the wrong kind, such as 1.5 for an id, is an
    // invalid type and not an invalid value. In `desconto`, `percentual` requires `valor`, while a
    // missing `tipo` is reported even when `valor` is present.
    const Caso casos[] = {
        {R"({"pedido":{"itens":[],"pagamentos":[]}})", LEITOR + "missing field `chave`"},
        {pedido(R"("brinde":true)"),
         LEITOR + "unknown field `brinde`, expected one of `chave`, `itens`, `desconto`, `pagamentos`, `vendedor_id`, "
                  "`cliente_id`, `parcelas`, `vale_troca`, `cpf_nota`, `condicional_id`, `orcamento_id`, `avulsos`"},
        {R"({"pedido":{"chave":"a","chave":"b","itens":[],"pagamentos":[]}})", LEITOR + "duplicate field `chave`"},
        {pedido(R"("parcelas":256)"), LEITOR + "invalid value: integer `256`, expected u8"},
        {pedido(R"("vendedor_id":1.5)"), LEITOR + "invalid type: floating point `1.5`, expected i64"},
        {pedido(R"("cpf_nota":7)"), LEITOR + "invalid type: integer `7`, expected a string"},
        {pedido(R"("desconto":{"tipo":"brinde"})"),
         LEITOR + "unknown variant `brinde`, expected one of `nenhum`, `percentual`, `valor`"},
        {pedido(R"("desconto":{"valor":5})"), LEITOR + "missing field `tipo`"},
        {pedido(R"("desconto":{"tipo":"percentual"})"), LEITOR + "missing field `valor`"},
        {pedido(R"("desconto":{"tipo":"percentual","valor":4294967296})"),
         LEITOR + "invalid value: integer `4294967296`, expected u32"},
        {pedido(R"("avulsos":[["Conserto"]])"), LEITOR + "invalid length 1, expected struct ItemAvulso with 2 elements"},
        {R"({"pedido":{"chave":"venda-0001","itens":[],"pagamentos":[{"forma":"boleto","valor":1}]}})",
         LEITOR + "unknown variant `boleto`, expected one of `dinheiro`, `pix`, `debito`, `credito`, `crediario`, "
                  "`vale_troca`, `cashback`"},
        {R"({"pedido":null})", LEITOR + "invalid type: null, expected struct PedidoVenda"},
        {pedido() + "", "Entre com seu usuário e senha."},  // read first, then the guard
    };
    // The whole sentence is compared, so adding a field or a payment form to the request changes
    // the expected lists above.
    for (const auto& c : casos) EXPECT_EQ(vender(app, c.args), c.resposta) << c.args;
}
