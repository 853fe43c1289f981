#pragma once
// The empty store database with every migration applied, as SQLite's image of
// it, made once per build by cmake/gerar_esquema_demonstracao.cpp (library
// balcora_dados_esquema). The demonstration starts from it instead of running
// the migrations at each start.
#include <cstdint>
#include <span>

namespace balcora::dados {

std::span<const std::uint8_t> esquema_demonstracao();

}  // namespace balcora::dados
