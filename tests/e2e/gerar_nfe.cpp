// Writes to standard output a supplier's authorised NF-e for the store whose
// CNPJ (digits) is the first argument: one item that the demonstration store
// knows by its barcode and one new item, with one bill.
#include <cstdio>

#include "apoio/gerador_nfe.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    balcora::teste::NotaGerada nota;
    nota.destinatario = argv[1];
    nota.vNF = "460.00";
    nota.itens = {
        {.numero = 1, .codigo = "POLO-9", .descricao = "CAMISA POLO  PIQUET AZUL", .qCom = "2.0000", .vProd = "300.00"},
        {.numero = 2, .codigo = "REL-7", .descricao = "RELOGIO DIGITAL ESPORTIVO", .ean = "7891000100110",
         .ean_tributavel = "7891000100110", .qCom = "4.0000", .vProd = "160.00"},
    };
    nota.duplicatas = {{"001", "2026-12-20", "460.00"}};
    std::fputs(nota.xml().c_str(), stdout);
}
