#pragma once
// The fixed printed documents of the till: the non-fiscal sale receipt, the
// piece list of quotes and loans, the DANFE NFC-e, the gift receipt and the
// test page. Each one only lays out what it is given: no database, no
// failure, the bytes of one print job back.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dominio/calendario.hpp"
#include "dominio/dinheiro.hpp"
#include "dominio/fiscal.hpp"
#include "dominio/caixa/gaveta.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "dominio/venda.hpp"
#include "impressora/config.hpp"
#include "impressora/cupom.hpp"

namespace balcora::impressora {

struct ParcelaImpressa {
    std::string vencimento;  // already day/month/year
    std::int64_t numero = 1;
    dominio::Dinheiro valor = 0;
};

struct ComprovanteVenda {
    std::string loja;
    std::string computador;
    std::string operador;
    std::string data_hora;
    std::int64_t numero = 0;
    std::optional<std::string> vendedor;
    std::optional<std::string> cliente;
    std::optional<std::string> vale_troca;
    std::optional<std::string> linha_extra;
    std::vector<dominio::ItemDaVenda> itens;
    std::vector<dominio::Pagamento> pagamentos;
    dominio::ResumoDaVenda resumo;
    std::vector<ParcelaImpressa> parcelas;
    std::string regras_crediario;
    std::vector<std::string> garantias;
    std::string politica_troca;
    bool cancelada = false;
    bool segunda_via = false;
};

// "Dinheiro", "PIX", "Cartão de débito", …
std::string_view rotulo_forma(dominio::FormaPagamento forma);

// The drawer pulse is written only when asked for and the settings have a drawer.
Bytes montar_comprovante_de_venda(const ConfigImpressora& config, const ComprovanteVenda& venda, bool abrir_gaveta);

struct PecaDoCupom {
    std::string descricao;
    std::string detalhe;  // printed after the price
    std::int64_t quantidade = 0;
    dominio::Dinheiro preco = 0;
};

struct CupomDePecas {
    std::string loja;
    std::string titulo;
    std::string cliente;
    std::string linha_1;
    std::string linha_2;  // bold
    std::vector<PecaDoCupom> pecas;
    std::string observacao;
    std::vector<std::string> avisos;
    bool assinatura = false;
    // Copies in the one job, each ending with its feed and cut: a paper the
    // customer signs leaves one copy with her and one with the shop.
    unsigned vias = 1;
};

Bytes montar_cupom_de_pecas(const ConfigImpressora& config, const CupomDePecas& cupom);

// What the DANFE NFC-e prints besides the sale: the stored NFC-e and the issuer.
struct DadosDanfe {
    std::string chave;
    std::string qr_code;
    std::string url_chave;
    std::string data_emissao;  // AAAA-MM-DDTHH:MM:SS and the offset
    std::optional<std::string> consumidor{};
    std::optional<std::string> protocolo{};
    std::int64_t serie = 0;
    std::int64_t numero = 0;
    std::int64_t ambiente = 1;  // 1 production, 2 homologation
    std::string razao_social{};
    std::string cnpj_impresso{};
    std::string inscricao_estadual{};
    std::string endereco_em_linha{};
};

Bytes montar_danfe_nfce(const ConfigImpressora& config, const DadosDanfe& danfe, const ComprovanteVenda& venda,
                        bool abrir_gaveta);

// "07/03/2025 14:05:09" from "2025-03-07T14:05:09-03:00".
std::string emissao_impressa(std::string_view data_emissao);
// "CONSUMIDOR NÃO IDENTIFICADO", or the stored document after its kind.
std::string linha_do_consumidor(const std::optional<std::string>& consumidor);

// The sale's pieces with codes and the exchange policy, never a price; loose lines left out.
Bytes montar_cupom_de_presente(const ConfigImpressora& config, std::string_view loja,
                               const dominio::VendaCompleta& venda, std::string_view politica_troca);

// The shift closing report: sales, forms, the cash drawer's account and the difference, signed by
// who closed. Never opens the drawer.
Bytes montar_cupom_de_fechamento(const ConfigImpressora& config, std::string_view loja, std::string_view computador,
                                 std::string_view data_hora, const dominio::FechamentoDeCaixa& fechamento,
                                 std::string_view fechado_por);

Bytes montar_pagina_de_teste(const ConfigImpressora& config, std::string_view loja, std::string_view computador);

// "Calça jeans: 3 meses, até 30/04/2025", for an item with a warranty when the sale date is known.
std::optional<std::string> linha_de_garantia(const std::optional<dominio::Data>& data_venda,
                                             const dominio::ItemDaVenda& item);

// "Cashback ganho: R$ 4,50 · use até 07/03/2025".
std::string linha_de_cashback(dominio::Dinheiro ganho, const std::optional<std::string>& vence);

// The sale receipt of a loaded sale: warranty lines from the sale date, instalments with printed
// dates, the store-credit rules, and the cashback earned on a sale that stands.
ComprovanteVenda comprovante_da_venda(const dominio::VendaCompleta& venda, std::string_view loja,
                                      std::string_view computador, std::string_view politica_troca,
                                      bool segunda_via);

// The slip that carries the exchange policy (or "Trocas com este comprovante.") beside a DANFE,
// which has no room of its own for it: the store, the sale's number and the policy.
Bytes montar_politica_da_venda(const ConfigImpressora& config, const ComprovanteVenda& venda);

// The document of a sale: the non-fiscal receipt without a DANFE or for a cancelled sale; else the
// DANFE, followed in the same job by the full receipt (without the drawer) when the sale has
// instalments or warranty lines, or by the policy slip otherwise, so every sale carries the
// exchange policy and the DANFE's own content stays as it is.
Bytes documento_da_venda(const ConfigImpressora& config, const ComprovanteVenda& comprovante,
                         const std::optional<DadosDanfe>& danfe, bool abrir_gaveta);

// The issuer's part of the DANFE: legal name, state registration, the CNPJ with its punctuation when
// it is valid (as stored otherwise) and the address in one line.
void completar_com_emitente(DadosDanfe& danfe, const dominio::Emitente& emitente);

// The cash drawer opens for a sale with a cash payment, never on a reprint.
bool abre_gaveta(const dominio::VendaCompleta& venda, bool segunda_via);

}  // namespace balcora::impressora
