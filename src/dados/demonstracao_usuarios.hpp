#pragma once
// The demonstration's users: one per profile, fictitious people; the passwords
// are the ones the interface's demonstration hints show. Their stored texts are
// made once per build (see senhas_demonstracao), so the demonstration starts
// without spending a password hash on each of them.
#include <cstddef>
#include <string_view>

namespace balcora::dados {

struct UsuarioDemo {
    std::string_view login, nome, perfil, senha;
};

inline constexpr UsuarioDemo usuarios_demo[] = {
    {"bruno", "Bruno Carvalho", "operador", "1111"},
    {"carla", "Carla Mendes", "fiscal", "2222"},
    {"diego", "Diego Ramos", "gerente", "3333"},
    {"helena", "Helena Arvoredo", "dono", "444444"},
};

inline constexpr std::size_t QUANTOS_USUARIOS_DEMO = std::size(usuarios_demo);

// The PHC text of each password above, in the same order (made at build time
// with the parameters of every stored password and a salt of its own).
extern const std::string_view senhas_demonstracao[QUANTOS_USUARIOS_DEMO];

}  // namespace balcora::dados
