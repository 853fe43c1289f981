#pragma once
// The users' seal as the application sees it: the start-up check that fills
// the key slot and `situacao_selo`, and the command that reports it.
#include <filesystem>

#include "app/comandos.hpp"
#include "app/estado_base.hpp"
#include "cofre/cofre.hpp"

namespace balcora::app {

// The setup sequence's seal step (run only with a data folder and off a station).
SituacaoSelo conferir_selos_na_partida(Estado& estado, const std::filesystem::path& pasta);
SituacaoSelo conferir_selos_na_partida(Estado& estado, const std::filesystem::path& pasta, cofre::Cofre& cofre);

// Null, or {"violados": n, "refeito": bool} for managers and owners.
Retorno<> selo_situacao(const Chamada& ch);
Resposta selo_situacao(Estado& estado);

}  // namespace balcora::app
