// Any bytes through the record reader: no crash, no undefined behaviour, and
// whatever is read is written back to a form that reads again to the same value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../tests/dominio/registro_formas.hpp"

namespace registro = balcora::dominio::registro;
using registro::Json;

namespace alvo {

using namespace balcora::dominio::registro_teste;

// The shared shapes plus the remaining scalar kinds.
struct Tudo {
    Pedido pedido;
    std::vector<Regra> regras;
    bool presente = false;
    double peso = 0;
    std::int32_t pague = 0;
};
inline auto descrever(registro::De<Tudo>) {
    using namespace registro;
    return estrito("Tudo", campo("pedido", &Tudo::pedido), padrao("regras", &Tudo::regras),
                   padrao("presente", &Tudo::presente), padrao("peso", &Tudo::peso), padrao("pague", &Tudo::pague))
        .tambem_lista();
}

}  // namespace alvo

namespace {

void exigir(bool condicao) {
    if (!condicao) __builtin_trap();
}

template <class T>
void ida_e_volta(const Json& v, registro::Leitura& l) {
    auto lido = registro::ler<T>(v, l);
    if (!lido) {
        exigir(!lido.error().empty());
        return;
    }
    const Json escrito = registro::escrever(*lido);
    auto relido = registro::ler<T>(escrito);
    exigir(relido.has_value());
    exigir(registro::escrever(*relido) == escrito);
    (void)registro::detalhe_auditoria(*lido).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 1) return 0;
    // The first byte picks where the request repeated a key, the rest is the JSON text.
    const std::string_view texto(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
    Json v = Json::parse(texto.begin(), texto.end(), nullptr, false);
    if (v.is_discarded()) return 0;
    registro::Repeticoes repeticoes;
    const char* onde[] = {"", "/itens/0", "/regra", "/pedido/itens/1"};
    const char* chave[] = {"itens", "variacao_id", "tipo", "quantidade"};
    if (dados[0] & 0x10) repeticoes.emplace(onde[dados[0] & 3], chave[(dados[0] >> 2) & 3]);
    registro::Leitura l{&repeticoes, ""};
    ida_e_volta<alvo::Pedido>(v, l);
    ida_e_volta<alvo::Tudo>(v, l);
    ida_e_volta<std::vector<alvo::Regra>>(v, l);
    ida_e_volta<std::optional<alvo::Forma>>(v, l);
    ida_e_volta<std::int64_t>(v, l);
    return 0;
}
