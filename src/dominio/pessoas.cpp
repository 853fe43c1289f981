/*
 * Holds the rules for users, salespeople, customers and the store's name, without keeping state.
 * Profile names and limits come from one table indexed by the enum, and permission names from
 * another, so table order and enum order must agree. The validators that return text or a record
 * give back the normalised value, and callers need to keep that result and not their input.
 * Refusals travel as error values that the mensagem overloads turn into sentences, and the first
 * rule broken is the one reported.
 */
#include "dominio/pessoas.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "dominio/calendario.hpp"
#include "dominio/texto.hpp"

namespace balcora::dominio {

namespace {

struct DescricaoPerfil {
    std::string_view nome;
    std::string_view plural;
    Taxa teto;
    std::size_t minimo_senha;
};

// The rows must stand in the order of the Perfil enumerators, because descricao indexes by the
// enum's value and perfil_de_texto turns a row index back into a Perfil. A teto of 3000 is 30 %.
constexpr std::array<DescricaoPerfil, 4> perfis{{
    {"operador", "operadores", 1000, 4},
    {"fiscal", "fiscais", 1000, 4},
    {"gerente", "gerentes", 3000, 6},
    {"dono", "donos", 10000, 6},
}};

// These follow the declaration order of Permissao, not ordem_das_permissoes: a name's index is
// cast to the enum and back. A permission inserted at different places in the two would give wrong
// names to those in between.
constexpr std::array<std::string_view, total_permissoes> nomes_permissoes{
    "configurar_loja",    "acessar_gerencia",     "gerenciar_usuarios",  "configurar_rede", "cadastrar_produtos",
    "criar_categoria",    "movimentar_estoque",   "vender",              "desconto_alto",   "autorizar_troca",
    "cancelar_venda",     "gerenciar_vendedores", "gerenciar_crediario", "ver_relatorios",  "contas_pagar",
};

const DescricaoPerfil& descricao(Perfil p) { return perfis[static_cast<std::size_t>(p)]; }

// The late-interest ceiling (hundredths of a percent a month) and the grace ceiling in days of the
// store-credit settings, named by their refusals.
constexpr Taxa maximo_juros_mora = 100;
constexpr std::uint32_t maxima_tolerancia = 60;

// Letters and numbers of any script, space, apostrophe, hyphen and full stop: the characters of a
// person's name.
bool caracteres_de_nome(std::string_view nome) {
    return std::ranges::all_of(caracteres(nome), [](char32_t c) {
        return eh_letra_ou_numero(c) || c == U' ' || c == U'\'' || c == U'-' || c == U'.';
    });
}

// Only ASCII capitals are folded; other bytes must match exactly. Texts of different length are
// unequal.
bool logins_iguais(std::string_view a, std::string_view b) {
    const auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::ranges::equal(a, b, {}, minuscula, minuscula);
}

}  // namespace

std::optional<Perfil> perfil_de_texto(std::string_view texto) {
    for (std::size_t i = 0; i < perfis.size(); ++i) {
        if (perfis[i].nome == texto) return static_cast<Perfil>(i);
    }
    return std::nullopt;
}

std::string_view nome_perfil(Perfil p) { return descricao(p).nome; }
std::string_view plural_perfil(Perfil p) { return descricao(p).plural; }
Taxa teto_desconto(Perfil p) { return descricao(p).teto; }
std::size_t minimo_senha(Perfil p) { return descricao(p).minimo_senha; }

std::string_view nome_permissao(Permissao p) { return nomes_permissoes[static_cast<std::size_t>(p)]; }

std::optional<Permissao> permissao_de_texto(std::string_view texto) {
    const auto it = std::ranges::find(nomes_permissoes, texto);
    if (it == nomes_permissoes.end()) return std::nullopt;
    return static_cast<Permissao>(it - nomes_permissoes.begin());
}

// By default operador and fiscal get just acessar_gerencia and vender, a gerente 13 of the 15, and
// a dono all of them.
bool permissao_padrao(Perfil perfil, Permissao p) {
    switch (p) {
        case Permissao::acessar_gerencia:
        case Permissao::vender: return true;
        case Permissao::criar_categoria:
        case Permissao::cancelar_venda: return perfil == Perfil::dono;
        // A permission added to the enum without its own case lands here and is granted to gerente
        // and dono.
        default: return perfil == Perfil::gerente || perfil == Perfil::dono;
    }
}

std::vector<Permissao> permissoes_efetivas(Perfil perfil, std::optional<std::span<const Permissao>> guardadas) {
    std::vector<Permissao> efetivas;
    for (Permissao p : ordem_das_permissoes) {
        // A stored list replaces the defaults and is not merged with them: an empty list leaves a
        // gerente with acessar_gerencia alone, while no list gives the 13 defaults. Walking
        // ordem_das_permissoes fixes the order and drops repeats in the stored list.
        const bool tem = perfil == Perfil::dono || p == Permissao::acessar_gerencia ||
                         (guardadas ? std::ranges::find(*guardadas, p) != guardadas->end() : permissao_padrao(perfil, p));
        if (tem) efetivas.push_back(p);
    }
    return efetivas;
}

std::string mensagem(const ErroUsuario& e) {
    using T = ErroUsuario::Tipo;
    switch (e.tipo) {
        case T::login_invalido:
            return "Login: de 2 a 40 letras minúsculas, números, ponto, hífen ou sublinhado (sem espaço).";
        case T::nome_invalido: return "Informe o nome (até 80 letras).";
        case T::tamanho_senha:
            return fmt::format("A senha de {} precisa ter de {} a {} caracteres.", nome_perfil(e.perfil),
                               minimo_senha(e.perfil), maximo_senha);
        case T::perfil_sem_poder:
            return fmt::format("Seu perfil não pode cadastrar nem alterar usuários {}.", plural_perfil(e.perfil));
        case T::proprio_perfil:
            return "Você não pode mudar o seu próprio perfil nem se desativar. Peça a outro gerente ou ao dono.";
        case T::acessos_alem: return "Você só pode dar acessos que o seu usuário também tem.";
    }
    return "Informe o nome (até 80 letras).";
}

std::expected<void, ErroUsuario> validar_tamanho_senha(Perfil perfil, std::string_view senha) {
    // Characters are counted, not bytes, so a two-byte letter such as é counts once.
    const std::size_t n = contar_caracteres(senha);
    if (n < minimo_senha(perfil) || n > maximo_senha) {
        return std::unexpected(ErroUsuario{ErroUsuario::Tipo::tamanho_senha, perfil});
    }
    return {};
}

std::expected<std::string, ErroUsuario> validar_nome_usuario(std::string_view nome) {
    const std::string_view t = aparar(nome);
    const std::size_t n = contar_caracteres(t);
    if (n < 1 || n > 80 || tem_controle(t)) return std::unexpected(ErroUsuario{ErroUsuario::Tipo::nome_invalido});
    return std::string(t);
}

std::expected<void, ErroUsuario> pode_trocar_senha(const UsuarioSenha& quem, const UsuarioSenha& alvo,
                                                   std::string_view nova_senha) {
    // Logins are compared without regard to ASCII case, so a user who typed his own login in
    // capitals is still recognised. A gerente may not set the password of another gerente or of a
    // dono.
    const bool permitido = logins_iguais(quem.login, alvo.login) || quem.perfil == Perfil::dono ||
                           (quem.perfil == Perfil::gerente && (alvo.perfil == Perfil::operador || alvo.perfil == Perfil::fiscal));
    if (!permitido) return std::unexpected(ErroUsuario{ErroUsuario::Tipo::perfil_sem_poder, alvo.perfil});
    // The target's profile sets the length: a gerente giving an operador a new password needs 4
    // characters, not 6.
    return validar_tamanho_senha(alvo.perfil, nova_senha);
}

std::string mensagem(ErroVendedor e) {
    switch (e) {
        case ErroVendedor::nome_tamanho: return "Informe o nome do vendedor (de 2 a 60 letras).";
        case ErroVendedor::nome_caracteres: return "O nome do vendedor tem caracteres que não são aceitos.";
        case ErroVendedor::comissao_alta:
            return fmt::format("A comissão pode ser de no máximo {}.", texto_percentual(maxima_comissao));
    }
    return "Informe o nome do vendedor (de 2 a 60 letras).";
}

std::expected<DadosVendedor, ErroVendedor> validar_vendedor(DadosVendedor dados) {
    // Spaces are joined before the count, and the joined name is what the caller gets back.
    dados.nome = juntar_espacos(dados.nome);
    const std::size_t n = contar_caracteres(dados.nome);
    if (n < 2 || n > 60) return std::unexpected(ErroVendedor::nome_tamanho);
    if (!caracteres_de_nome(dados.nome)) return std::unexpected(ErroVendedor::nome_caracteres);
    if (dados.comissao > maxima_comissao) return std::unexpected(ErroVendedor::comissao_alta);
    return dados;
}

std::string mensagem(const ErroCliente& e) {
    using T = ErroCliente::Tipo;
    switch (e.tipo) {
        case T::nome_tamanho: return "Informe o nome do cliente (de 2 a 80 letras).";
        case T::nome_caracteres: return "O nome do cliente tem caracteres que não são aceitos.";
        case T::documento: return "CPF do cliente: " + mensagem(e.erro_documento);
        case T::cnpj_no_crediario: return "No crediário o cliente precisa ser pessoa física (CPF).";
        case T::telefone: return "Telefone inválido: use DDD + número (10 ou 11 números).";
        case T::endereco: return "O endereço pode ter no máximo 120 letras.";
        case T::nascimento: return "Data de nascimento inválida.";
        case T::limite: return "Limite de crédito inválido (de R$ 0,00 a R$ 100.000,00).";
        // maximo_juros_mora is in hundredths of a percent, so 100 is shown as 1; the integer
        // division would drop any fraction.
        case T::juros_mora: return fmt::format("Juros de mora podem ser de 0% a {}% ao mês.", maximo_juros_mora / 100);
        case T::tolerancia:
            return fmt::format("A tolerância de atraso pode ser de 0 a {} dias.", maxima_tolerancia);
        case T::parcelas: return fmt::format("O número de parcelas pode ser de 1 a {}.", e.numero);
        case T::desativado: return "Cliente desativado: não pode comprar no crediário.";
        case T::parcela_vencida:
            return fmt::format(
                "Cliente com parcela vencida há {} dias: receba as parcelas atrasadas antes de vender no crediário.",
                e.numero);
        case T::limite_insuficiente:
            return fmt::format("Limite de crédito insuficiente: disponível {}, compra de {}.", texto_dinheiro(e.disponivel),
                               texto_dinheiro(e.compra));
        case T::dinheiro: return mensagem(e.erro_dinheiro);
    }
    return mensagem(e.erro_dinheiro);
}

// Works on its own copy and rewrites fields as it goes: name, document, telephone, address, then
// birth date after the limit is checked. A failure returns only the error, so no half-rewritten
// record gets out.
std::expected<DadosCliente, ErroCliente> validar_cliente(DadosCliente dados) {
    using T = ErroCliente::Tipo;
    const auto falha = [](T tipo) { return std::unexpected(ErroCliente{.tipo = tipo}); };

    dados.nome = juntar_espacos(dados.nome);
    const std::size_t n = contar_caracteres(dados.nome);
    if (n < 2 || n > 80) return falha(T::nome_tamanho);
    if (!caracteres_de_nome(dados.nome)) return falha(T::nome_caracteres);

    // A customer always has a document, and store credit is only for individuals.
    const auto documento = validar_documento(dados.cpf);
    if (!documento) return std::unexpected(ErroCliente::de(documento.error()));
    if (documento->tipo == TipoDocumento::cnpj) return falha(T::cnpj_no_crediario);
    dados.cpf = documento->numero;

    // "(11) 98765-4321" becomes 11 digits and passes; with the country code 55 in front it has 13
    // and is refused. An empty result stands for no telephone.
    dados.telefone = somente_digitos(dados.telefone);
    if (!dados.telefone.empty() && dados.telefone.size() != 10 && dados.telefone.size() != 11) return falha(T::telefone);

    dados.endereco = juntar_espacos(dados.endereco);
    // The address has no restricted alphabet, only a maximum length and no control characters;
    // empty is allowed.
    if (contar_caracteres(dados.endereco) > 120 || tem_controle(dados.endereco)) return falha(T::endereco);

    // In centavos: the ceiling of 10'000'000 is the R$ 100.000,00 of the message, and both ends
    // are accepted.
    if (dados.limite < 0 || dados.limite > maximo_limite_credito) return falha(T::limite);

    if (dados.nascimento) {
        const std::string_view t = aparar(*dados.nascimento);
        // A blank text is turned into an absent date instead of being refused.
        if (t.empty()) {
            dados.nascimento.reset();
        } else {
            const auto data = data_de_texto(t);
            if (!data) return falha(T::nascimento);
            // Writing the parsed date again leaves one spelling for each date, whatever form
            // data_de_texto accepted.
            dados.nascimento = escrever_data(*data);
        }
    }
    return dados;
}

std::string mensagem(ErroNomeLoja e) {
    switch (e) {
        case ErroNomeLoja::vazio: return "Digite o nome da loja.";
        case ErroNomeLoja::longo: return "O nome da loja pode ter no máximo 40 caracteres.";
        case ErroNomeLoja::nao_imprimivel: return "O nome da loja tem caracteres que não podem ser impressos.";
    }
    return "Digite o nome da loja.";
}

std::expected<std::string, ErroNomeLoja> normalizar_nome_loja(std::string_view nome) {
    // The limits apply to the joined text, so extra spaces between words do not use up the 40
    // characters.
    std::string t = juntar_espacos(nome);
    if (t.empty()) return std::unexpected(ErroNomeLoja::vazio);
    if (contar_caracteres(t) > maximo_nome_loja) return std::unexpected(ErroNomeLoja::longo);
    if (tem_controle(t)) return std::unexpected(ErroNomeLoja::nao_imprimivel);
    return t;
}

}  // namespace balcora::dominio
