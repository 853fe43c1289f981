#pragma once
// The content-security policy sent with every page the program serves: the
// page may load only its own files, and its only network peer besides the
// program is the cloud's realtime channel.
#include <string>
#include <string_view>

namespace balcora::plataforma {

std::string politica_de_conteudo(std::string_view host_tempo_real);

}  // namespace balcora::plataforma
