/*
 * Checks the rules on people and on the store's name: profiles, permissions, user passwords,
 * sellers, customers, and the Portuguese sentences for refusals. Accepted input is compared with
 * its normalized form and refused input with the exact error value, so changing an error's kind or
 * the data it carries fails a test. Many cases sit on both sides of a limit, and repetir builds
 * the multi-byte strings that tell a count of characters from a count of bytes. The customer tests
 * start from one valid record and change a field or two of it.
 */
#include "dominio/pessoas.hpp"

#include <gtest/gtest.h>

namespace balcora::dominio {
namespace {

using TU = ErroUsuario::Tipo;
using TC = ErroCliente::Tipo;

// Repeats a whole string, which std::string(n, c) can't do for a letter of more than one byte:
// repetir("ã", 80) is 80 characters but 160 bytes in UTF-8. A count of zero or less gives an empty
// string.
std::string repetir(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(Perfis, NomesTetosEMinimos) {
    EXPECT_EQ(perfil_de_texto("operador"), Perfil::operador);
    EXPECT_EQ(perfil_de_texto("fiscal"), Perfil::fiscal);
    EXPECT_EQ(perfil_de_texto("gerente"), Perfil::gerente);
    EXPECT_EQ(perfil_de_texto("dono"), Perfil::dono);
    // The match is exact: other letter case, a leading space or an empty text gives nullopt, with
    // no trimming or folding first.
    for (const char* t : {"Dono", "DONO", " dono", "", "admin"}) EXPECT_EQ(perfil_de_texto(t), std::nullopt) << t;
    EXPECT_EQ(plural_perfil(Perfil::fiscal), "fiscais");
    EXPECT_EQ(teto_desconto(Perfil::operador), 1000u);
    EXPECT_EQ(teto_desconto(Perfil::fiscal), 1000u);
    EXPECT_EQ(teto_desconto(Perfil::gerente), 3000u);
    EXPECT_EQ(teto_desconto(Perfil::dono), 10000u);
}

TEST(Permissoes, NomesIdaEVolta) {
    // The cast relies on the permissions being numbered from 0 to total_permissoes - 1 without
    // gaps. Two permissions sharing a name would fail here too, since the name can lead back to
    // just one of them.
    for (std::size_t i = 0; i < total_permissoes; ++i) {
        const auto p = static_cast<Permissao>(i);
        EXPECT_EQ(permissao_de_texto(nome_permissao(p)), p);
    }
    EXPECT_EQ(nome_permissao(Permissao::configurar_loja), "configurar_loja");
    EXPECT_EQ(nome_permissao(Permissao::contas_pagar), "contas_pagar");
    EXPECT_EQ(permissao_de_texto("Vender"), std::nullopt);
}

TEST(Permissoes, Efetivas) {
    using P = Permissao;
    using L = std::vector<Permissao>;
    // Stored in the reverse of the expected order on purpose: the result follows the fixed order
    // of permissions, not the order of the list. It also gains acessar_gerencia, which the list
    // doesn't hold.
    const L guardada{P::configurar_loja, P::cancelar_venda};
    EXPECT_EQ(permissoes_efetivas(Perfil::operador, guardada), (L{P::cancelar_venda, P::configurar_loja, P::acessar_gerencia}));
    // An empty list and nullopt mean different things. Empty is a stored choice of no permissions,
    // so vender is lost and just acessar_gerencia remains; nullopt means nothing is stored, so the
    // profile's defaults apply.
    EXPECT_EQ(permissoes_efetivas(Perfil::operador, std::span<const Permissao>{}), (L{P::acessar_gerencia}));
    EXPECT_EQ(permissoes_efetivas(Perfil::operador, std::nullopt), (L{P::vender, P::acessar_gerencia}));
    EXPECT_EQ(permissoes_efetivas(Perfil::fiscal, std::nullopt), (L{P::vender, P::acessar_gerencia}));
    const L um{P::vender};
    // Copied from ordem_das_permissoes so that the comparisons below check the order as well as
    // the content.
    const L todas(ordem_das_permissoes.begin(), ordem_das_permissoes.end());
    // For the dono a stored list is ignored: even a list with vender alone yields the full set.
    EXPECT_EQ(permissoes_efetivas(Perfil::dono, um), todas);
    EXPECT_EQ(permissoes_efetivas(Perfil::dono, std::nullopt), todas);
    // The manager's defaults are the full set less two permissions. std::erase keeps the order of
    // the rest, which the comparison needs.
    L gerente = todas;
    std::erase(gerente, P::criar_categoria);
    std::erase(gerente, P::cancelar_venda);
    EXPECT_EQ(permissoes_efetivas(Perfil::gerente, std::nullopt), gerente);
    // A stored list wins over the profile, in both directions.
    EXPECT_EQ(permissoes_efetivas(Perfil::gerente, um), (L{P::vender, P::acessar_gerencia}));
}

TEST(Usuarios, Sentencas) {
    EXPECT_EQ(mensagem(ErroUsuario{TU::login_invalido}),
              "Login: de 2 a 40 letras minúsculas, números, ponto, hífen ou sublinhado (sem espaço).");
    EXPECT_EQ(mensagem(ErroUsuario{TU::nome_invalido}), "Informe o nome (até 80 letras).");
    // The profile in the error selects both the word and the minimum in the sentence: 6 for a
    // gerente, 4 for a fiscal.
    EXPECT_EQ(mensagem(ErroUsuario{TU::tamanho_senha, Perfil::gerente}), "A senha de gerente precisa ter de 6 a 64 caracteres.");
    EXPECT_EQ(mensagem(ErroUsuario{TU::tamanho_senha, Perfil::fiscal}), "A senha de fiscal precisa ter de 4 a 64 caracteres.");
    EXPECT_EQ(mensagem(ErroUsuario{TU::perfil_sem_poder, Perfil::gerente}),
              "Seu perfil não pode cadastrar nem alterar usuários gerentes.");
    EXPECT_EQ(mensagem(ErroUsuario{TU::proprio_perfil}),
              "Você não pode mudar o seu próprio perfil nem se desativar. Peça a outro gerente ou ao dono.");
    EXPECT_EQ(mensagem(ErroUsuario{TU::acessos_alem}), "Você só pode dar acessos que o seu usuário também tem.");
}

TEST(Usuarios, TamanhoDaSenhaEmCaracteres) {
    EXPECT_TRUE(validar_tamanho_senha(Perfil::operador, "12345"));
    EXPECT_TRUE(validar_tamanho_senha(Perfil::operador, "1234"));
    EXPECT_EQ(validar_tamanho_senha(Perfil::operador, "123"), std::unexpected(ErroUsuario{TU::tamanho_senha, Perfil::operador}));
    EXPECT_EQ(validar_tamanho_senha(Perfil::gerente, "12345"), std::unexpected(ErroUsuario{TU::tamanho_senha, Perfil::gerente}));
    EXPECT_TRUE(validar_tamanho_senha(Perfil::dono, "çãõé€😀"));  // six characters, many more bytes
    // This is the case that would fail if bytes were counted: 64 letters of two bytes make 128
    // bytes, yet they are right at the limit of 64 characters.
    EXPECT_TRUE(validar_tamanho_senha(Perfil::dono, repetir("ç", 64)));
    // The minimum varies with the profile but the maximum doesn't, so 65 characters are refused
    // for all four, and the error names the profile that was asked about.
    for (Perfil p : {Perfil::operador, Perfil::fiscal, Perfil::gerente, Perfil::dono}) {
        EXPECT_EQ(validar_tamanho_senha(p, std::string(65, 'a')), std::unexpected(ErroUsuario{TU::tamanho_senha, p}));
    }
}

TEST(Usuarios, NomeSoAparaAsPontas) {
    // Unlike the names of sellers and customers, a user's name keeps its inner run of spaces.
    EXPECT_EQ(validar_nome_usuario("  Maria  da Silva\t"), "Maria  da Silva");
    EXPECT_EQ(validar_nome_usuario(repetir("ã", 80)), repetir("ã", 80));
    const auto recusa = std::unexpected(ErroUsuario{TU::nome_invalido});
    EXPECT_EQ(validar_nome_usuario(repetir("ã", 81)), recusa);
    // The non-breaking space counts as blank here, so this is refused just like an empty name.
    EXPECT_EQ(validar_nome_usuario(" \u00a0 "), recusa);
    EXPECT_EQ(validar_nome_usuario("Ana\x01"), recusa);
    EXPECT_EQ(validar_nome_usuario("Ana\tMaria"), recusa);  // inner tab stays and is a control character
}

TEST(Usuarios, QuemPodeTrocarASenha) {
    // One attempt: quem changes the password of alvo to senha. An empty erro means the change is
    // allowed.
    struct Caso { UsuarioSenha quem, alvo; const char* senha; std::optional<ErroUsuario> erro; };
    // A gerente may change the password of a fiscal or an operador, but not that of another
    // gerente or of the dono. Users may change their own, recognized by login without regard to
    // ASCII case; "josé" and "JOSÉ" differ in a non-ASCII letter, so they count as two users. The
    // length is measured against the target's profile: the dono giving "12345" to a gerente fails
    // the minimum of 6. In both kinds of error the profile carried is the target's.
    const Caso casos[] = {
        {{"ana", Perfil::gerente}, {"bia", Perfil::fiscal}, "1234", std::nullopt},
        {{"ana", Perfil::gerente}, {"bia", Perfil::operador}, "1234", std::nullopt},
        {{"ana", Perfil::gerente}, {"bia", Perfil::gerente}, "123456", ErroUsuario{TU::perfil_sem_poder, Perfil::gerente}},
        {{"ana", Perfil::gerente}, {"dono", Perfil::dono}, "123456", ErroUsuario{TU::perfil_sem_poder, Perfil::dono}},
        {{"ana", Perfil::operador}, {"bia", Perfil::operador}, "1234", ErroUsuario{TU::perfil_sem_poder, Perfil::operador}},
        {{"ana", Perfil::fiscal}, {"ANA", Perfil::fiscal}, "1234", std::nullopt},  // his own, login in other case
        {{"Caixa.Dois", Perfil::operador}, {"caixa.dois", Perfil::operador}, "123", ErroUsuario{TU::tamanho_senha, Perfil::operador}},
        {{"dono", Perfil::dono}, {"bia", Perfil::gerente}, "12345", ErroUsuario{TU::tamanho_senha, Perfil::gerente}},
        {{"dono", Perfil::dono}, {"dono", Perfil::dono}, "123456", std::nullopt},
        {{"josé", Perfil::operador}, {"JOSÉ", Perfil::operador}, "1234", ErroUsuario{TU::perfil_sem_poder, Perfil::operador}},
    };
    for (const auto& c : casos) {
        const auto r = pode_trocar_senha(c.quem, c.alvo, c.senha);
        if (c.erro) {
            EXPECT_EQ(r, std::unexpected(*c.erro)) << c.quem.login << " -> " << c.alvo.login;
        } else {
            EXPECT_TRUE(r) << c.quem.login << " -> " << c.alvo.login;
        }
    }
}

TEST(Vendedores, Regras) {
    EXPECT_EQ(mensagem(ErroVendedor::nome_tamanho), "Informe o nome do vendedor (de 2 a 60 letras).");
    EXPECT_EQ(mensagem(ErroVendedor::nome_caracteres), "O nome do vendedor tem caracteres que não são aceitos.");
    EXPECT_EQ(mensagem(ErroVendedor::comissao_alta), "A comissão pode ser de no máximo 30%.");

    // Blanks are trimmed at the ends and inner runs become one space, while apostrophe, hyphen and
    // period stay. The commission is in hundredths of a percent, so 3000 is the 30% limit and is
    // still accepted.
    EXPECT_EQ(validar_vendedor({"  João   D'Ávila-Neto Jr. ", 3000, false}), (DadosVendedor{"João D'Ávila-Neto Jr.", 3000, false}));
    // Letters and digits of any script pass, not just Latin ones, and a commission of zero is
    // valid.
    EXPECT_TRUE(validar_vendedor({"Олег 李明 ٣", 0, true}));
    EXPECT_TRUE(validar_vendedor({repetir("é", 60), 0, true}));
    EXPECT_EQ(validar_vendedor({"A", 0, true}), std::unexpected(ErroVendedor::nome_tamanho));
    // Blanks are removed before the length is measured, so this is an empty name and gives the
    // length error rather than the one for characters.
    EXPECT_EQ(validar_vendedor({" \t ", 0, true}), std::unexpected(ErroVendedor::nome_tamanho));
    EXPECT_EQ(validar_vendedor({repetir("é", 61), 0, true}), std::unexpected(ErroVendedor::nome_tamanho));
    // The last name has a typographic apostrophe, which is refused although the plain one in
    // D'Ávila is accepted.
    for (const char* nome : {"Ana & Bia", "Ana_Bia", "Ana😀", "Ana\x01", "Ana ’s"}) {
        EXPECT_EQ(validar_vendedor({nome, 0, true}), std::unexpected(ErroVendedor::nome_caracteres)) << nome;
    }
    EXPECT_EQ(validar_vendedor({"Ana", 3001, true}), std::unexpected(ErroVendedor::comissao_alta));
}

// The valid base for the customer tests: telephone and address may be empty and the birth date
// absent. The CPF has correct check digits: the weighted sum of its first nine digits is 295,
// which leaves 9 modulo 11, and 11 - 9 = 2; with that 2 added the sum is 347, which leaves 6 and
// gives 5. Making any field invalid here would break tests that expect some other result.
DadosCliente cliente() { return {"Maria da Silva", "529.982.247-25", "", "", 0, true, std::nullopt}; }

TEST(Clientes, Sentencas) {
    // Errors whose sentence needs data are built by functions that carry it: parcelas_ate holds
    // the maximum, vencida_ha the days, sem_limite two amounts in cents (12345 prints as R$
    // 123,45). An ErroDocumento gets the prefix "CPF do cliente:", while an ErroDinheiro keeps its
    // own sentence.
    const std::pair<ErroCliente, const char*> casos[] = {
        {{TC::nome_tamanho}, "Informe o nome do cliente (de 2 a 80 letras)."},
        {{TC::nome_caracteres}, "O nome do cliente tem caracteres que não são aceitos."},
        {ErroCliente::de(ErroDocumento::tamanho), "CPF do cliente: Digite um CPF (11 números) ou CNPJ (14 caracteres)."},
        {{TC::cnpj_no_crediario}, "No crediário o cliente precisa ser pessoa física (CPF)."},
        {{TC::telefone}, "Telefone inválido: use DDD + número (10 ou 11 números)."},
        {{TC::endereco}, "O endereço pode ter no máximo 120 letras."},
        {{TC::nascimento}, "Data de nascimento inválida."},
        {{TC::limite}, "Limite de crédito inválido (de R$ 0,00 a R$ 100.000,00)."},
        {{TC::juros_mora}, "Juros de mora podem ser de 0% a 1% ao mês."},
        {{TC::tolerancia}, "A tolerância de atraso pode ser de 0 a 60 dias."},
        {ErroCliente::parcelas_ate(12), "O número de parcelas pode ser de 1 a 12."},
        {{TC::desativado}, "Cliente desativado: não pode comprar no crediário."},
        {ErroCliente::vencida_ha(7),
         "Cliente com parcela vencida há 7 dias: receba as parcelas atrasadas antes de vender no crediário."},
        {ErroCliente::sem_limite(12345, 200000), "Limite de crédito insuficiente: disponível R$ 123,45, compra de R$ 2.000,00."},
        {ErroCliente::de(ErroDinheiro::grande_demais), "O valor ficou grande demais para ser calculado."},
    };
    for (const auto& [erro, texto] : casos) EXPECT_EQ(mensagem(erro), texto);
}

TEST(Clientes, NormalizaOQueFoiDigitado) {
    // Each field is typed untidily to show its stored form: CPF and telephone keep digits alone,
    // name and address get single spaces, and the date loses its outer blanks. The limit is the
    // highest accepted, 10'000'000 cents or R$ 100.000,00.
    DadosCliente d{"  Maria   da  Silva ", " 529 982 247 25", "(11) 98765-4321", " Rua  das Flores,\t10 ", 10'000'000, false,
                   " 1990-01-05 "};
    const DadosCliente esperado{"Maria da Silva", "52998224725", "11987654321", "Rua das Flores, 10", 10'000'000, false,
                                "1990-01-05"};
    EXPECT_EQ(validar_cliente(d), esperado);

    DadosCliente vazio = cliente();
    // A birth date of blanks counts as not given and becomes nullopt, instead of failing as a
    // malformed date.
    vazio.nascimento = "   ";
    EXPECT_EQ(validar_cliente(vazio)->nascimento, std::nullopt);
    EXPECT_EQ(validar_cliente(cliente())->telefone, "");
}

TEST(Clientes, RecusasNaOrdem) {
    struct Caso { const char* nome; DadosCliente dados; ErroCliente erro; };
    // Returns a fresh copy of the valid customer after campo has changed it, so no case affects
    // another.
    auto com = [](auto campo) { DadosCliente d = cliente(); campo(d); return d; };
    // Most rows break one field, so the error can come from that field alone. The last two break
    // two fields and fix which check comes first: name before CPF, and limit before birth date.
    // "111.111.111-11" is refused even though its check digits are arithmetically right, and a
    // valid CNPJ gets an error of its own. The telephone with +55 has 12 digits because the
    // country code is counted, not removed.
    const Caso casos[] = {
        {"nome curto", com([](auto& d) { d.nome = " A "; }), {TC::nome_tamanho}},
        {"nome longo", com([](auto& d) { d.nome = repetir("a", 81); }), {TC::nome_tamanho}},
        {"nome símbolo", com([](auto& d) { d.nome = "Maria @ Silva"; }), {TC::nome_caracteres}},
        {"sem documento", com([](auto& d) { d.cpf = ""; }), ErroCliente::de(ErroDocumento::tamanho)},
        {"cpf errado", com([](auto& d) { d.cpf = "52998224726"; }), ErroCliente::de(ErroDocumento::cpf_invalido)},
        {"cpf repetido", com([](auto& d) { d.cpf = "111.111.111-11"; }), ErroCliente::de(ErroDocumento::cpf_invalido)},
        {"cnpj", com([](auto& d) { d.cpf = "11.222.333/0001-81"; }), {TC::cnpj_no_crediario}},
        {"telefone 9", com([](auto& d) { d.telefone = "98765-4321"; }), {TC::telefone}},
        {"telefone 12", com([](auto& d) { d.telefone = "+55 11 8765-4321"; }), {TC::telefone}},
        {"endereço longo", com([](auto& d) { d.endereco = repetir("a", 121); }), {TC::endereco}},
        {"endereço controle", com([](auto& d) { d.endereco = "Rua\x7f 1"; }), {TC::endereco}},
        {"limite negativo", com([](auto& d) { d.limite = -1; }), {TC::limite}},
        {"limite alto", com([](auto& d) { d.limite = 10'000'001; }), {TC::limite}},
        {"nascimento 1899", com([](auto& d) { d.nascimento = "1899-12-31"; }), {TC::nascimento}},
        {"nascimento barra", com([](auto& d) { d.nascimento = "05/01/1990"; }), {TC::nascimento}},
        {"nascimento 30/2", com([](auto& d) { d.nascimento = "2024-02-30"; }), {TC::nascimento}},
        {"nome antes do cpf", com([](auto& d) { d.nome = "A"; d.cpf = ""; }), {TC::nome_tamanho}},
        {"limite antes do nascimento", com([](auto& d) { d.limite = -1; d.nascimento = "x"; }), {TC::limite}},
    };
    for (const auto& c : casos) EXPECT_EQ(validar_cliente(c.dados), std::unexpected(c.erro)) << c.nome;
    // 120 letters of two bytes are 240 bytes, so the address limit too is in characters.
    EXPECT_TRUE(validar_cliente(com([](auto& d) { d.endereco = repetir("ç", 120); })));
    EXPECT_TRUE(validar_cliente(com([](auto& d) { d.nome = "Zoë Ñúñez-O'Brien"; })));
}

TEST(NomeLoja, Regras) {
    EXPECT_EQ(mensagem(ErroNomeLoja::vazio), "Digite o nome da loja.");
    EXPECT_EQ(mensagem(ErroNomeLoja::longo), "O nome da loja pode ter no máximo 40 caracteres.");
    EXPECT_EQ(mensagem(ErroNomeLoja::nao_imprimivel), "O nome da loja tem caracteres que não podem ser impressos.");

    EXPECT_EQ(normalizar_nome_loja("  Loja\tda   Ana "), "Loja da Ana");
    EXPECT_EQ(normalizar_nome_loja(repetir("ã", 40)), repetir("ã", 40));
    // The length is measured after spaces are joined: 45 characters are typed, but 20 + 1 + 19 =
    // 40 remain, which is the limit.
    EXPECT_EQ(normalizar_nome_loja(" " + repetir("a", 20) + "    " + repetir("b", 19) + " "), repetir("a", 20) + " " + repetir("b", 19));
    EXPECT_EQ(normalizar_nome_loja(repetir("ã", 41)), std::unexpected(ErroNomeLoja::longo));
    // The newline and the ideographic space U+3000 count as blanks, so nothing is left and the
    // error is vazio, not nao_imprimivel.
    EXPECT_EQ(normalizar_nome_loja(" \n\u3000 "), std::unexpected(ErroNomeLoja::vazio));
    // The literal is split because a \x escape takes as many hex digits as follow: in "\x01Ana"
    // the A would join it and make the character 0x1A.
    EXPECT_EQ(normalizar_nome_loja("Loja\x01" "Ana"), std::unexpected(ErroNomeLoja::nao_imprimivel));
    EXPECT_EQ(normalizar_nome_loja("Loja\u009bAna"), std::unexpected(ErroNomeLoja::nao_imprimivel));
}

}  // namespace
}  // namespace balcora::dominio
