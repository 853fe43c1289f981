#pragma once
// The papers of store credit and exchanges: the receipt of one instalment,
// the settlement receipt of several, and the exchange voucher. Each only lays
// out what it is given.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dominio/crediario.hpp"
#include "dominio/troca.hpp"
#include "dominio/venda.hpp"
#include "impressora/config.hpp"
#include "impressora/cupom.hpp"

namespace balcora::impressora {

struct ReciboParcela {
    std::string loja;
    std::string cliente;
    std::string cpf;  // as shown on receipts
    dominio::ParcelaComEncargos parcela;
    dominio::FormaPagamento forma = dominio::FormaPagamento::dinheiro;
    dominio::Dinheiro restante_em_aberto = 0;
    std::string recebido_por;  // the user's name
    std::string data_hora;
};
// The drawer opens for cash when the settings have one.
Bytes montar_recibo_parcela(const ConfigImpressora& config, const ReciboParcela& r);

struct ReciboQuitacao {
    std::string loja;
    std::string cliente;
    std::string cpf;
    std::vector<dominio::ParcelaComEncargos> parcelas;  // total net of the discount
    dominio::Dinheiro bruto = 0;
    dominio::Dinheiro desconto = 0;
    dominio::FormaPagamento forma = dominio::FormaPagamento::dinheiro;
    dominio::Dinheiro restante_em_aberto = 0;
    std::string recebido_por;
    std::optional<std::string> desconto_autorizado_por;  // printed whenever a discount rate was asked
    std::string data_hora;
};
Bytes montar_recibo_quitacao(const ConfigImpressora& config, const ReciboQuitacao& r);

struct CupomValeTroca {
    std::string loja;
    std::string codigo;
    dominio::Dinheiro valor = 0;
    std::int64_t troca = 0;
    std::int64_t venda = 0;
    std::int64_t pecas = 0;
    dominio::MotivoTroca motivo = dominio::MotivoTroca::outro;
    std::string atendido_por;
    std::string data_hora;
};
Bytes montar_cupom_vale_troca(const ConfigImpressora& config, const CupomValeTroca& v);

}  // namespace balcora::impressora
