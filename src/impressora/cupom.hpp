#pragma once
// The receipt builder: Portuguese UTF-8 text turned into the bytes of an
// ESC/POS thermal printer, one byte per character through the printer's
// character table, two-column lines padded to the paper width, word wrap,
// native QR codes, and the feed and cut that end a document. It never fails:
// a character the printer cannot show becomes "?" or is dropped.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/dinheiro.hpp"

namespace balcora::impressora {

using Bytes = std::vector<std::uint8_t>;

// The printer's character table, stored as one byte in this order.
enum class PaginaDeCodigo : std::uint8_t { cp860, cp850, sem_acento };

enum class Alinhamento : std::uint8_t { esquerda, centro };

// The largest QR payload the printer's own command takes.
inline constexpr std::size_t maximo_qrcode = 7089;

class Cupom {
public:
    // ESC @ and the character table.
    static Cupom novo(PaginaDeCodigo pagina, std::uint8_t colunas);

    void linha(std::string_view texto);
    void duas_colunas(std::string_view esquerda, std::string_view direita);
    void separador();
    void negrito(bool ligado);
    void alinhar(Alinhamento a);
    void avancar(std::uint8_t linhas);
    void letra_dupla(bool ligada);
    // Pulse on drawer pin 2: only right after novo, before any text.
    void abrir_gaveta();
    // The native QR sequence; nothing for empty data or data above maximo_qrcode.
    void qrcode(std::string_view dados);
    // Feed, and a partial cut when the printer has a cutter. The bytes are the print job.
    Bytes finalizar(bool guilhotina) &&;

    unsigned colunas() const { return colunas_; }
    PaginaDeCodigo pagina() const { return pagina_; }

private:
    Cupom(PaginaDeCodigo pagina, unsigned colunas) : colunas_(colunas), pagina_(pagina) {}
    void acrescentar(std::initializer_list<std::uint8_t> bytes);

    Bytes bytes_;
    unsigned colunas_;
    PaginaDeCodigo pagina_;
};

// The byte a character becomes under a table; 0 when it is dropped (controls).
std::uint8_t byte_do_caractere(char32_t c, PaginaDeCodigo pagina);

// The money column: the amount without its "R$ " ("1.234,56", "-1,50", "0,00").
std::string texto_valor(dominio::Dinheiro valor);
// Decimal digits, "-" in front when negative.
std::string texto_inteiro(std::int64_t valor);
// Word wrap to the paper width (never below 10 characters); blank lines vanish.
std::vector<std::string> quebrar_linhas(std::string_view texto, unsigned colunas);

}  // namespace balcora::impressora
