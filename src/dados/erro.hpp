#pragma once
// The one error type of the data layer. Its text is the sentence the user
// reads; the cause from SQLite or the migration run travels beside it and is
// never shown.
#include <expected>
#include <string>
#include <string_view>

namespace balcora::dados {

inline constexpr std::string_view FRASE_DISCO_CHEIO =
    "O disco onde ficam os dados da loja está cheio: libere espaço nele (apague ou mova arquivos que não usa) e "
    "tente de novo.";

struct ErroDados {
    enum class Tipo { Abrir, Migrar, Consulta, Invalido, Regra };

    Tipo tipo;
    std::string texto;  // the detail of Invalido, the sentence of Regra
    std::string causa;  // what SQLite or the migration run said
    int codigo = 0;     // SQLite's extended result code, when SQLite failed
    int sistema = 0;    // the system's error number SQLite last met, when SQLite failed

    // The same failure, seen as the store not opening or its structure not updating.
    static ErroDados abrir(const ErroDados& de) { return {Tipo::Abrir, {}, de.causa, de.codigo, de.sistema}; }
    static ErroDados migrar(const ErroDados& de) { return {Tipo::Migrar, {}, de.causa, de.codigo, de.sistema}; }

    static ErroDados abrir(std::string causa, int codigo = 0) { return {Tipo::Abrir, {}, std::move(causa), codigo}; }
    static ErroDados migrar(std::string causa) { return {Tipo::Migrar, {}, std::move(causa)}; }
    static ErroDados consulta(std::string causa, int codigo = 0, int sistema = 0) {
        return {Tipo::Consulta, {}, std::move(causa), codigo, sistema};
    }
    static ErroDados invalido(std::string detalhe) { return {Tipo::Invalido, std::move(detalhe), {}}; }
    static ErroDados regra(std::string frase) { return {Tipo::Regra, std::move(frase), {}}; }

    // A statement refused by a UNIQUE, CHECK, NOT NULL or foreign key rule, or by a trigger's RAISE.
    bool restricao() const;

    // SQLite found no room left on the disk for what it had to write.
    bool disco_cheio() const;

    // The sentence shown to the user; a full disk adds what to do about it.
    std::string mensagem() const;
    // Names the variant and its content, for test output and debugging.
    std::string depuracao() const;
};

template <class T>
using Resultado = std::expected<T, ErroDados>;

// Any domain rule error that has a sentence becomes a Regra failure.
template <class E>
    requires requires(const E& e) { { mensagem(e) } -> std::convertible_to<std::string>; }
ErroDados de_regra(const E& e) {
    return ErroDados::regra(mensagem(e));
}

}  // namespace balcora::dados
