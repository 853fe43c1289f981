#pragma once
// The people the store knows and the store's own name: user profiles and
// their default permissions, password length by profile, who may set whose
// password, salespeople, customers, and the trade name.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/descricao.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/documento.hpp"

namespace balcora::dominio {

// ---- Profiles and permissions ----

enum class Perfil : std::uint8_t { operador, fiscal, gerente, dono };

// Exact, case-sensitive name ("operador", "fiscal", "gerente", "dono").
std::optional<Perfil> perfil_de_texto(std::string_view texto);
std::string_view nome_perfil(Perfil p);
std::string_view plural_perfil(Perfil p);
// The largest discount the profile gives by itself: 10 %, 10 %, 30 %, 100 %.
Taxa teto_desconto(Perfil p);
// The shortest password the profile accepts: 4 for operador and fiscal, 6 for gerente and dono.
std::size_t minimo_senha(Perfil p);
inline constexpr std::size_t maximo_senha = 64;

enum class Permissao : std::uint8_t {
    configurar_loja,
    acessar_gerencia,
    gerenciar_usuarios,
    configurar_rede,
    cadastrar_produtos,
    criar_categoria,
    movimentar_estoque,
    vender,
    desconto_alto,
    autorizar_troca,
    cancelar_venda,
    gerenciar_vendedores,
    gerenciar_crediario,
    ver_relatorios,
    contas_pagar,
};
inline constexpr std::size_t total_permissoes = 15;

// The permission's only text form (JSON, stored list, session answer); compared exactly.
std::string_view nome_permissao(Permissao p);
std::optional<Permissao> permissao_de_texto(std::string_view texto);

inline registro::Enumeracao<Perfil> descrever(registro::De<Perfil>) { return {"Perfil", 4, nome_perfil}; }
inline registro::Enumeracao<Permissao> descrever(registro::De<Permissao>) {
    return {"Permissao", total_permissoes, nome_permissao};
}

// Every list of effective permissions comes out in this order.
inline constexpr std::array<Permissao, total_permissoes> ordem_das_permissoes{
    Permissao::vender,           Permissao::desconto_alto,      Permissao::cancelar_venda,
    Permissao::autorizar_troca,  Permissao::gerenciar_crediario, Permissao::cadastrar_produtos,
    Permissao::criar_categoria,  Permissao::movimentar_estoque, Permissao::gerenciar_vendedores,
    Permissao::ver_relatorios,   Permissao::contas_pagar,       Permissao::configurar_loja,
    Permissao::gerenciar_usuarios, Permissao::configurar_rede,  Permissao::acessar_gerencia,
};

// What a profile may do when the user has no stored list.
bool permissao_padrao(Perfil perfil, Permissao p);
// A dono has everything; anyone else has acessar_gerencia and, in the presentation order, what the
// stored list names (whatever the profile) or, without a stored list, the profile's defaults.
std::vector<Permissao> permissoes_efetivas(Perfil perfil, std::optional<std::span<const Permissao>> guardadas);

// ---- Users ----

struct ErroUsuario {
    enum class Tipo : std::uint8_t {
        login_invalido,
        nome_invalido,
        tamanho_senha,     // names the profile and its minimum
        perfil_sem_poder,  // names the target's profile in the plural
        proprio_perfil,
        acessos_alem,
    };
    Tipo tipo;
    Perfil perfil = Perfil::operador;
    bool operator==(const ErroUsuario&) const = default;
};
std::string mensagem(const ErroUsuario& e);

std::expected<void, ErroUsuario> validar_tamanho_senha(Perfil perfil, std::string_view senha);
// Trimmed at both ends only; 1 to 80 characters, no control character.
std::expected<std::string, ErroUsuario> validar_nome_usuario(std::string_view nome);

struct UsuarioSenha {
    std::string_view login;
    Perfil perfil;
};
// Anyone may set his own password; a dono anyone's; a gerente an operador's or a fiscal's. The new
// password must then fit the target's profile.
std::expected<void, ErroUsuario> pode_trocar_senha(const UsuarioSenha& quem, const UsuarioSenha& alvo,
                                                   std::string_view nova_senha);

// ---- Salespeople ----

struct DadosVendedor {
    std::string nome{};
    Taxa comissao = 0;
    bool ativo = true;
    bool operator==(const DadosVendedor&) const = default;
};

// What the user edits: exactly these three keys, or an array of the three in order.
inline auto descrever(registro::De<DadosVendedor>) {
    return registro::estrito("DadosVendedor", registro::campo("nome", &DadosVendedor::nome),
                             registro::campo("comissao", &DadosVendedor::comissao),
                             registro::campo("ativo", &DadosVendedor::ativo))
        .tambem_lista();
}

enum class ErroVendedor : std::uint8_t { nome_tamanho, nome_caracteres, comissao_alta };
std::string mensagem(ErroVendedor e);

inline constexpr Taxa maxima_comissao = 3000;
std::expected<DadosVendedor, ErroVendedor> validar_vendedor(DadosVendedor dados);

// ---- Customers ----

struct DadosCliente {
    std::string nome{};
    std::string cpf{};
    std::string telefone{};
    std::string endereco{};
    Dinheiro limite = 0;  // store-credit limit
    bool ativo = true;
    std::optional<std::string> nascimento{};  // year-month-day
    bool operator==(const DadosCliente&) const = default;
};

// Strict: an unknown key and a missing required one are refused; telefone and endereco may be absent.
inline auto descrever(registro::De<DadosCliente>) {
    using D = DadosCliente;
    return registro::estrito("DadosCliente", registro::campo("nome", &D::nome), registro::campo("cpf", &D::cpf),
                             registro::padrao("telefone", &D::telefone), registro::padrao("endereco", &D::endereco),
                             registro::campo("limite", &D::limite), registro::campo("ativo", &D::ativo),
                             registro::campo("nascimento", &D::nascimento));
}

// The customer and store-credit refusals; several carry a value.
struct ErroCliente {
    enum class Tipo : std::uint8_t {
        nome_tamanho,
        nome_caracteres,
        documento,            // carries the document rule's refusal
        cnpj_no_crediario,
        telefone,
        endereco,
        nascimento,
        limite,
        juros_mora,
        tolerancia,
        parcelas,             // carries the largest number of instalments allowed
        desativado,
        parcela_vencida,      // carries the days overdue
        limite_insuficiente,  // carries the credit available and the amount bought
        dinheiro,             // carries the money failure
    };
    Tipo tipo;
    ErroDocumento erro_documento = ErroDocumento::tamanho;
    std::int64_t numero = 0;
    Dinheiro disponivel = 0;
    Dinheiro compra = 0;
    ErroDinheiro erro_dinheiro = ErroDinheiro::grande_demais;

    static ErroCliente de(ErroDocumento e) { return {.tipo = Tipo::documento, .erro_documento = e}; }
    static ErroCliente de(ErroDinheiro e) { return {.tipo = Tipo::dinheiro, .erro_dinheiro = e}; }
    static ErroCliente parcelas_ate(std::int64_t maximo) { return {.tipo = Tipo::parcelas, .numero = maximo}; }
    static ErroCliente vencida_ha(std::int64_t dias) { return {.tipo = Tipo::parcela_vencida, .numero = dias}; }
    static ErroCliente sem_limite(Dinheiro disponivel, Dinheiro compra) {
        return {.tipo = Tipo::limite_insuficiente, .disponivel = disponivel, .compra = compra};
    }
    bool operator==(const ErroCliente&) const = default;
};
std::string mensagem(const ErroCliente& e);

inline constexpr Dinheiro maximo_limite_credito = 10'000'000;
std::expected<DadosCliente, ErroCliente> validar_cliente(DadosCliente dados);

// ---- The store's name ----

enum class ErroNomeLoja : std::uint8_t { vazio, longo, nao_imprimivel };
std::string mensagem(ErroNomeLoja e);

inline constexpr std::size_t maximo_nome_loja = 40;
std::expected<std::string, ErroNomeLoja> normalizar_nome_loja(std::string_view nome);

}  // namespace balcora::dominio
