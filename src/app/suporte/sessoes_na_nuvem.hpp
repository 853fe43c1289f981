#pragma once
// The sessions the cloud may still take for open: kept in the data folder
// from the acceptance until the cloud heard their end, so that a program
// killed in a session (or one that could not reach the cloud as it ended it)
// tells the cloud at its next start, and the attendant gets the end. Nothing
// of the session itself comes back: a start always begins with no session.
#include <string>
#include <vector>

namespace balcora::app {

struct Estado;

// The cloud accepted session `id`: kept until its end is told.
void lembrar_sessao_na_nuvem(Estado& estado, const std::string& id);
// The cloud heard the end of session `id` (or reported it over).
void esquecer_sessao_na_nuvem(Estado& estado, const std::string& id);
// The sessions kept, oldest first.
std::vector<std::string> sessoes_na_nuvem(Estado& estado);
// At the start: each session kept by an earlier run ends in the cloud
// ("encerrar"), recorded as ended for "fim do programa", and is forgotten
// once the cloud answered; one the cloud could not be told of stays for the next start.
void encerrar_sessoes_deixadas(Estado& estado);

}  // namespace balcora::app
