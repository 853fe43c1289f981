#pragma once
// The catalogue's smaller rules: the kinds of record that can be deleted when
// entered in error, the store's exchange-policy text and the photo of a product.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "dominio/descricao.hpp"

namespace balcora::dominio {

// In the order the interface names them.
enum class TipoCadastro : std::uint8_t { produto, categoria, cliente, vendedor };
inline constexpr std::size_t total_tipos_cadastro = 4;
std::string_view nome(TipoCadastro t);
inline registro::Enumeracao<TipoCadastro> descrever(registro::De<TipoCadastro>) {
    return {"TipoCadastro", total_tipos_cadastro, nome};
}

inline constexpr std::size_t maximo_politica_troca = 300;
inline constexpr std::string_view frase_politica_longa = "A política de troca vai até 300 letras.";

// Line breaks become line feeds and stay; every other control character is
// dropped; white space at both ends is removed; at most 300 characters after
// that. An empty result clears the policy.
std::expected<std::string, std::string> normalizar_politica_troca(std::string_view texto);

inline constexpr std::size_t menor_foto = 100;
inline constexpr std::size_t maior_foto = 204'800;

// 100 to 204,800 bytes, starting with FF D8 FF and ending with FF D9.
bool foto_jpeg_valida(std::span<const std::uint8_t> bytes);

}  // namespace balcora::dominio
