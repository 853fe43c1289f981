/*
 * Holds the fictitious store as tables in the program and writes it to the database through
 * semear_demonstracao, the one function reachable from outside. The semear_ steps walk their
 * tables, turn the rows into the domain's structures, have them checked and hand the accepted
 * result to the data layer. They pass nothing to one another except through the database. Products
 * are the one kind of row that needs expanding: montar multiplies sizes by colours before the
 * check. A refusal at any point travels up as the error of the whole seed.
 */
#include "dados/demonstracao.hpp"

#include <string_view>
#include <vector>

#include "dados/clientes.hpp"
#include "dados/demonstracao_usuarios.hpp"
#include "dados/loja.hpp"
#include "dados/produtos/produtos.hpp"
#include "dados/senha.hpp"
#include "dados/usuarios.hpp"
#include "dados/vendedores.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/texto.hpp"
#include "dominio/produto.hpp"

namespace balcora::dados {

namespace {

// Stock movements of the seed are signed by this name, not by a user.
constexpr std::string_view usuario_da_carga = "demonstracao";

// The name goes through its own normalising and writing function, while the other four fields are
// written straight to the row as they stand here.
struct LojaDemo {
    std::string_view nome, razao_social, cnpj, telefone, cep;
};

constexpr LojaDemo loja_demo{"Arvoredo Variedades", "Arvoredo Variedades Comércio Ltda (fictícia)",
                             "00.000.000/0001-91", "(19) 3232-4545", "13010-100"};

// One product before its sizes and colours are multiplied out. The single code is copied to each
// variation montar makes, and in the table below only products with neither sizes nor colours,
// hence one variation, carry a code.
struct ProdutoDemo {
    std::string_view descricao;
    std::int64_t categoria;  // the factory category whose id is the product's position
    dominio::Dinheiro preco, custo;
    std::optional<std::uint16_t> garantia;
    std::vector<std::string_view> tamanhos, cores;
    std::optional<std::string_view> codigo;
    std::vector<std::int64_t> estoque;  // one per variation, sizes outside and colours inside
};

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// quantities run through all colours of one size before the next size: for the first product, M in
// Branca is size 1 and colour 1, so position 1 * 3 + 1 = 4, which holds 5 pieces. Adding a size or
// colour in the middle of a list shifts the meaning of the quantities after it.
const std::vector<ProdutoDemo>& produtos_demo() {
    static const std::vector<ProdutoDemo> lista = {
        {"Camiseta básica algodão", 1, 4990, 2240, std::nullopt, {"P", "M", "G", "GG"}, {"Preta", "Branca", "Mescla"},
         std::nullopt, {6, 4, 3, 1, 5, 2, 0, 2, 4, 3, 2, 0}},
        {"Calça jeans feminina", 2, 13990, 6200, std::nullopt, {"36", "38", "40", "42"}, {"Azul médio"}, std::nullopt,
         {3, 4, 1, 2}},
        {"Boné aba curva", 3, 5990, 2400, std::nullopt, {}, {"Preto", "Branco"}, std::nullopt, {7, 2}},
        {"Relógio digital esportivo", 4, 12990, 5800, 12, {}, {}, "7891000100110", {4}},
        {"Bolsa transversal couro sintético", 5, 11990, 4900, std::nullopt, {}, {"Caramelo", "Preta"}, std::nullopt,
         {3, 5}},
        {"Meia cano médio (kit 3 pares)", 6, 3990, 1500, std::nullopt, {"39-43"}, {"Sortida"}, std::nullopt, {18}},
        {"Capinha iPhone 15 transparente", 7, 3490, 900, 3, {}, {}, "7891000100127", {2}},
        {"Mochila escolar 20 L", 8, 14990, 6800, 6, {}, {"Azul-marinho", "Preta"}, std::nullopt, {4, 6}},
        {"Bola de futebol campo nº 5", 9, 9990, 4100, std::nullopt, {}, {}, "7891000100134", {5}},
        {"Caneca porcelana 350 ml", 10, 2990, 1100, std::nullopt, {}, {}, "7891000100141", {12}},
        {"Óculos de sol UV400 aviador", 11, 7990, 2700, 3, {}, {}, "7891000100158", {6}},
        {"Fone Bluetooth TWS", 12, 8990, 4200, 3, {}, {"Branco", "Preto"}, std::nullopt, {3, 1}},
    };
    return lista;
}

struct VendedorDemo {
    std::string_view nome;
    dominio::Taxa comissao;
};

constexpr VendedorDemo vendedores_demo[] = {
    {"Marina Souza", 500},
    {"Rafael Lima", 400},
    {"Juliana Alves", 500},
};

// The rows are only raw input: validar_cliente has to accept each one before it is written, so a
// CPF edited here must still pass that check.
struct ClienteDemo {
    std::string_view nome, cpf, telefone;
    dominio::Dinheiro limite;
};

// Fictitious people: the CPFs only have valid check digits.
constexpr ClienteDemo clientes_demo[] = {
    {"Beatriz Moreira", "274.185.936-19", "(19) 99123-4567", 80000},
    {"Carlos Eduardo Pires", "538.162.947-82", "(19) 98765-4321", 50000},
};

// Expands a table row into the product with one variation for each size and colour pair. Nothing
// is checked here; semear_produtos passes the result through normalizar_produto before writing it.
dominio::DadosProduto montar(const ProdutoDemo& p) {
    // A product without sizes has one empty size, without colours one empty colour.
    std::vector<std::string_view> tamanhos = p.tamanhos.empty() ? std::vector<std::string_view>{""} : p.tamanhos;
    // The placeholder keeps the double loop below running at least once. With an empty list it
    // would produce no variation at all, and the opening stock would be lost.
    std::vector<std::string_view> cores = p.cores.empty() ? std::vector<std::string_view>{""} : p.cores;
    dominio::DadosProduto d{.descricao = std::string(p.descricao),
                            .categoria_id = p.categoria,
                            .preco = p.preco,
                            .custo = p.custo,
                            .garantia_meses = p.garantia,
                            .ativo = true};
    // Counts across both loops, so it is the position in the flat stock list and must not restart
    // with each size.
    std::size_t i = 0;
    for (auto tamanho : tamanhos)
        for (auto cor : cores) {
            // A stock list shorter than the number of variations leaves the remaining ones with
            // zero opening stock instead of reading past its end; surplus quantities are ignored.
            d.variacoes.push_back(dominio::DadosVariacao{
                .tamanho = std::string(tamanho),
                .cor = std::string(cor),
                .codigo = p.codigo ? std::optional<std::string>(*p.codigo) : std::nullopt,
                .estoque_minimo = 2,
                .estoque_inicial = i < p.estoque.size() ? p.estoque[i] : 0,
                .ativa = true});
            ++i;
        }
    return d;
}

// Writes the store's row in two steps, the name first and then the remaining columns.
Resultado<void> semear_loja(Pool& pool) {
    auto nome = dominio::normalizar_nome_loja(loja_demo.nome);
    if (!nome) return std::unexpected(ErroDados::invalido(dominio::mensagem(nome.error())));
    if (auto r = gravar_nome_loja(pool, *nome); !r) return r;
    // Borrowed only after gravar_nome_loja has returned, because that function works from the pool
    // itself and this one should not hold a connection meanwhile.
    auto c = pool.emprestar();
    if (!c) return std::unexpected(c.error());
    // The row with id 1 has to exist already: an UPDATE that matches no row succeeds in SQLite
    // without writing anything.
    return (*c)->executar("UPDATE loja SET razao_social = ?1, cnpj = ?2, telefone = ?3, cep = ?4 WHERE id = 1",
                          loja_demo.razao_social, loja_demo.cnpj, loja_demo.telefone, loja_demo.cep);
}

// Takes the whole Banco rather than its pool because inserir_usuario asks for it. The same index
// reads the user and the stored password text, so the two arrays must keep the same order, or a
// user would get somebody else's password.
Resultado<void> semear_usuarios(const Banco& banco) {
    for (std::size_t i = 0; i < QUANTOS_USUARIOS_DEMO; ++i) {
        const auto& u = usuarios_demo[i];
        // The plain password is only measured here; what gets stored is the text made at build
        // time. The sentence below spells out the limits, so it must be kept in step with this
        // condition.
        auto n = dominio::contar_caracteres(u.senha);
        if (n < 4 || n > dominio::maximo_senha)
            return std::unexpected(ErroDados::invalido("a senha precisa ter de 4 a 64 caracteres"));
        // Hashed when the program was built, like any password (same Argon2id
        // parameters, a salt of its own): the demonstration starts without the work.
        const std::string hash(senhas_demonstracao[i]);
        // The seal key slot is still empty here, so the row goes in unsealed.
        auto id = inserir_usuario(banco, {std::string(dominio::aparar(u.login)), std::string(dominio::aparar(u.nome)),
                                          std::string(u.perfil), hash, std::nullopt, std::nullopt});
        if (!id) return std::unexpected(id.error());
    }
    return {};
}

// A refusal by the domain rules becomes an Invalido failure, whose message is prefixed as invalid
// stored data, unlike the bare sentence that de_regra gives for salespeople and customers.
Resultado<void> semear_produtos(Pool& pool) {
    for (const auto& p : produtos_demo()) {
        auto normalizado = dominio::normalizar_produto(montar(p));
        if (!normalizado) return std::unexpected(ErroDados::invalido(dominio::mensagem(normalizado.error())));
        if (auto r = gravar_produto(pool, std::nullopt, *normalizado, usuario_da_carga); !r)
            return std::unexpected(r.error());
    }
    return {};
}

// The validated structure returned by validar_vendedor is what gets saved, not the table row, so
// any change made by the validation reaches the database.
Resultado<void> semear_vendedores(Pool& pool) {
    for (const auto& v : vendedores_demo) {
        auto dados = dominio::validar_vendedor({.nome = std::string(v.nome), .comissao = v.comissao, .ativo = true});
        if (!dados) return std::unexpected(de_regra(dados.error()));
        if (auto r = salvar_vendedor(pool, std::nullopt, *dados); !r) return std::unexpected(r.error());
    }
    return {};
}

// Address and birth date are left empty for these customers; the credit limit comes from the table
// and depends on the permission passed to gravar_cliente.
Resultado<void> semear_clientes(Pool& pool) {
    for (const auto& cl : clientes_demo) {
        auto dados = dominio::validar_cliente({.nome = std::string(cl.nome),
                                               .cpf = std::string(cl.cpf),
                                               .telefone = std::string(cl.telefone),
                                               .endereco = "",
                                               .limite = cl.limite,
                                               .ativo = true,
                                               .nascimento = std::nullopt});
        if (!dados) return std::unexpected(de_regra(dados.error()));
        // The seed acts with a manager's right to give a credit limit.
        if (auto r = gravar_cliente(pool, std::nullopt, *dados, true); !r) return std::unexpected(r.error());
    }
    return {};
}

}  // namespace

// Needs banco.pool to be set, since it is dereferenced without a test. Nothing here undoes the
// earlier steps when a later one fails, so after an error the database may be partly filled.
Resultado<void> semear_demonstracao(Banco& banco) {
    Pool& pool = *banco.pool;
    if (auto r = semear_loja(pool); !r) return r;
    if (auto r = semear_usuarios(banco); !r) return r;
    if (auto r = semear_produtos(pool); !r) return r;
    if (auto r = semear_vendedores(pool); !r) return r;
    return semear_clientes(pool);
}

}  // namespace balcora::dados
