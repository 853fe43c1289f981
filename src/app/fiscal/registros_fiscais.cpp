/*
 * Turns issuer and tax profile records into JSON text and back. Both kinds share one reading and
 * one writing template; the four public functions choose only the record type and, for reading,
 * the refusal sentence.
 */
#include "app/fiscal/registros_fiscais.hpp"

#include "app/despachante.hpp"
#include "dominio/registro.hpp"

namespace balcora::app {

namespace {

// Text that is not JSON and JSON that does not fit T end in the same sentence. leitura points into
// json, so json has to outlive the read.
template <class T>
std::expected<T, std::string> ler_gravado(std::string_view texto, std::string_view frase) {
    auto json = ler_json(texto);
    if (!json) return std::unexpected(std::string(frase));
    registro::Leitura leitura{&json->onde, ""};
    auto lido = registro::ler<T>(json->valor, leitura);
    if (!lido) return std::unexpected(std::string(frase));
    return std::move(*lido);
}

// The JSON library reports a text it cannot write by throwing from dump(); caught here, so callers
// deal with std::expected alone.
template <class T>
std::expected<std::string, std::string> escrever_compacto(const T& valor) {
    try {
        return registro::escrever(valor).dump();
    } catch (const registro::Json::exception&) {
        return std::unexpected("Não foi possível gravar.");
    }
}

}  // namespace

std::expected<dominio::Emitente, std::string> ler_emitente(std::string_view texto) {
    return ler_gravado<dominio::Emitente>(texto, frase_emitente_ilegivel);
}

std::expected<dominio::PerfilTributario, std::string> ler_perfil_tributario(std::string_view texto) {
    return ler_gravado<dominio::PerfilTributario>(texto, frase_perfil_ilegivel);
}

std::expected<std::string, std::string> escrever_emitente(const dominio::Emitente& emitente) {
    return escrever_compacto(emitente);
}

std::expected<std::string, std::string> escrever_perfil_tributario(const dominio::PerfilTributario& perfil) {
    return escrever_compacto(perfil);
}

}  // namespace balcora::app
