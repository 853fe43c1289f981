// Any bytes through the supplier-invoice reader: no crash, no undefined
// behaviour, no hang, and every note it accepts keeps the record's promises.
#include <cstdint>
#include <string>
#include <string_view>

#include "dominio/texto.hpp"
#include "integracoes/limpar_texto.hpp"
#include "integracoes/nfe/leitor_nfe.hpp"

using namespace balcora;

namespace {

void exigir(bool condicao) {
    if (!condicao) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view xml(reinterpret_cast<const char*>(dados), tamanho);
    const auto nota = integracoes::ler_nfe(xml);
    if (!nota) {
        exigir(!dominio::mensagem(nota.error()).empty());
    } else {
        exigir(nota->chave.size() == 44);
        exigir(nota->emissao.size() == 10);
        exigir(dominio::contar_caracteres(nota->emitente_nome) <= 120);
        exigir(!nota->itens.empty() && nota->itens.size() <= integracoes::itens_maximos_nfe);
        exigir(nota->duplicatas.size() <= integracoes::duplicatas_maximas_nfe);
        for (const auto& i : nota->itens) {
            exigir(dominio::contar_caracteres(i.codigo) <= 60 &&
                   dominio::contar_caracteres(i.descricao) <= 120);
            exigir(dominio::contar_caracteres(i.unidade) <= 6 && dominio::contar_caracteres(i.ncm) <= 8);
            exigir(i.quantidade >= 0 && i.valor_produtos >= 0 && i.ipi >= 0 && i.despesas >= 0);
        }
        for (const auto& d : nota->duplicatas)
            exigir(dominio::contar_caracteres(d.numero) <= 60 && d.valor >= 0);
    }
    // The cleaner on the same bytes never keeps a control character.
    const std::string limpo = integracoes::limpar_texto(xml, 120);
    exigir(!dominio::tem_controle(limpo) && dominio::contar_caracteres(limpo) <= 120);
    return 0;
}
