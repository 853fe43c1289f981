/*
 * Creates the separately held parts of the state and links two of its values, the network role and
 * the clock, to the code that reads them.
 */
#include "app/estado.hpp"

#include "dados/relogio_banco.hpp"

namespace balcora::app {

Estado::Estado(std::shared_ptr<Sinal> sincronizacao, std::shared_ptr<Sinal> backup)
    : estado_rede(std::make_shared<Protegido<EstadoRede>>(std::string(FRASE_REDE_INDISPONIVEL))),
      sinal_sincronizacao(std::move(sincronizacao)),
      situacao_backup(std::make_shared<Protegido<SituacaoBackup>>(std::string(FRASE_BACKUP_INDISPONIVEL))),
      sinal_backup(std::move(backup)),
      estado_conta(std::make_shared<EstadoConta>()),
      estado_atualizacao(
          std::make_shared<Protegido<EstadoAtualizacao>>(std::string(FRASE_ATUALIZACAO_INDISPONIVEL))),
      estado_suporte(std::make_shared<EstadoSuporte>()),
      servicos_rede(std::make_shared<ServicosRede>()) {}

Estado::~Estado() = default;

std::uint8_t papel_na_rede(Protegido<EstadoRede>& rede) {
    // The byte is copied out under the lock, so the role may already have changed when the caller
    // uses it.
    auto papel = rede.com([](EstadoRede& r) { return r.papel; });
    return papel ? *papel : static_cast<std::uint8_t>(Papel::caixa);
}

void usar_relogio_no_banco(const std::shared_ptr<Relogio>& relogio) {
    // The lambda holds its own share of the clock, keeping it alive for as long as the database
    // layer keeps the function.
    dados::definir_relogio_do_banco([relogio] { return relogio->utc(); });
}

std::uint8_t papel_na_rede(Estado& e) { return papel_na_rede(*e.estado_rede); }

}  // namespace balcora::app
