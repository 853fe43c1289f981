#pragma once
// The headless host's requests: one JSON object per line on its input,
//
//     {"id": 1, "janela": "main", "comando": "info_app", "args": {}}
//
// read into the dispatcher's Pedido, and the reading of those lines with a
// length limit that never holds an overlong line whole.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/despachante.hpp"

namespace balcora::app {

// Well above what any command's arguments need (the largest are a supplier's
// NF-e XML of up to 3 MiB and a 200 KB photo in Base64).
inline constexpr std::size_t LIMITE_LINHA_PEDIDO = 16 * 1024 * 1024;
inline constexpr std::string_view FRASE_LINHA_LONGA = "Pedido inválido: a linha passa de 16 MB.";

struct LinhaDePedido {
    std::optional<Json> id;                     // echoed in the answer when the line gave one
    std::expected<Pedido, std::string> pedido;  // or the refusal sentence, "Pedido inválido: …"
};

// Reads one whole line: JSON, `id`, `janela`, `comando` and `args`. Never
// throws, whatever the line holds. A line that cannot be read whole still
// gets its `id` back when one can be found (see recuperar_id).
LinhaDePedido ler_linha_de_pedido(std::string_view linha);
// The same reading with the whole line's JSON value built first, as every line
// the short way above does not take is read.
LinhaDePedido ler_linha_de_pedido_por_inteiro(std::string_view linha);

// The `id` of a line the JSON reader refused (or of the beginning of an
// overlong one): a member of the top-level object whose own value reads as
// JSON, wherever else the line went wrong (a number out of range, a broken
// character, nesting too deep, the line cut short). The members are skipped
// by their shape only, without recursion. None when the line's shape is lost
// before an `id` that reads: such a refusal goes without one, since no value
// could stand for "unknown" without being someone's id.
std::optional<Json> recuperar_id(std::string_view linha);

// The answer line of a request, line feed included: {"id":…,"ok":…} or
// {"id":…,"erro":…}, without "id" when the request gave none; the result is
// the answer's JSON text, the id and the sentence are written as the JSON
// library writes them compactly with ill-formed UTF-8 replaced.
std::string linha_de_resposta(const std::optional<Json>& id, const RespostaTexto& r);

// Lines from a file descriptor, read in large blocks.
class LeitorDeLinhas {
public:
    // `esperando` is called with true before each wait for more input and
    // with false after it (the host flushes its answers then). Once `parar`
    // (a descriptor, when given) can be read, the input ends there: the lines
    // already read whole are still given, a line not ended is dropped.
    explicit LeitorDeLinhas(int fd, std::size_t limite = LIMITE_LINHA_PEDIDO,
                            std::function<void(bool)> esperando = {}, int parar = -1);

    // How much of an overlong line is kept: enough for the members that come
    // first, so its refusal can name the request it answers.
    static constexpr std::size_t COMECO_GUARDADO = 64 * 1024;
    struct Linha {
        std::string_view texto;  // without its line feed; valid until the next call
        bool longa = false;      // longer than the limit: skipped as it arrived, `texto` is its beginning only
    };
    // None at the end of the input (a last line without a line feed is given).
    std::optional<Linha> proxima();

private:
    static constexpr std::size_t BLOCO = 1 << 16;
    bool ler_bloco();
    // Adds the overlong line's bytes from the start of the buffer up to `ate` to
    // its kept beginning (started afresh unless the line `continua`).
    void guardar_comeco(bool continua, std::size_t ate);

    int fd_;
    int parar_;
    bool parado_ = false;
    std::size_t limite_;
    std::string buffer_;
    std::string ultima_;  // a last line without a line feed
    std::string comeco_;  // the beginning of an overlong line
    std::size_t inicio_ = 0;
    bool fim_ = false;
    std::function<void(bool)> esperando_;
};

}  // namespace balcora::app
