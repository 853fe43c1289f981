/*
 * Session ids are kept one a line in a small text file, and each change reads the whole list,
 * edits it in memory and writes it back. Changing and reading both take the `sessoes_na_nuvem`
 * lock, so an update never works on a list another thread is rewriting. The start-up pass takes
 * its own copy of the list first, then drops an id only after the cloud call for it succeeded.
 */
#include "app/suporte/sessoes_na_nuvem.hpp"

#include <algorithm>
#include <fstream>

#include "app/estado.hpp"
#include "app/suporte/aplicar.hpp"
#include "app/suporte/cliente_suporte.hpp"
#include "dados/arquivo_inteiro.hpp"
#include "nuvem/enderecos.hpp"

namespace balcora::app {

namespace {

namespace fs = std::filesystem;

// One session id a line; none in the demonstration, which has no data folder.
std::optional<fs::path> arquivo(Estado& estado) {
    if (!estado.pasta_dados) return std::nullopt;
    return *estado.pasta_dados / "suporte-sessoes-abertas";
}

// A missing file reads as an empty list, since the first getline fails. Lines that are not a UUID
// and repeated ids are dropped, and file order is kept.
std::vector<std::string> ler(const fs::path& caminho) {
    std::vector<std::string> ids;
    std::ifstream in(caminho);
    for (std::string linha; std::getline(in, linha);)
        if (auto id = nuvem::normalizar_uuid(linha); id && std::ranges::find(ids, *id) == ids.end()) ids.push_back(*id);
    return ids;
}

// A failure to write leaves the file as it was: a session may then be told
// its end once more at a start, which the cloud takes as already ended.
void gravar(const fs::path& caminho, const std::vector<std::string>& ids) {
    if (ids.empty()) {
        std::error_code ec;
        fs::remove(caminho, ec);
        return;
    }
    std::string texto;
    for (const auto& id : ids) texto += id + "\n";
    (void)dados::gravar_inteiro(caminho, texto);
}

// `f` edits the list under the lock and returns whether it changed; on false the file is not
// rewritten.
template <class F>
void mudar(Estado& estado, F&& f) {
    auto caminho = arquivo(estado);
    if (!caminho) return;
    std::scoped_lock lk(estado.estado_suporte->sessoes_na_nuvem);
    auto ids = ler(*caminho);
    if (std::forward<F>(f)(ids)) gravar(*caminho, ids);
}

}  // namespace

void lembrar_sessao_na_nuvem(Estado& estado, const std::string& id) {
    mudar(estado, [&](std::vector<std::string>& ids) {
        if (std::ranges::find(ids, id) != ids.end()) return false;
        ids.push_back(id);
        return true;
    });
}

void esquecer_sessao_na_nuvem(Estado& estado, const std::string& id) {
    mudar(estado, [&](std::vector<std::string>& ids) { return std::erase(ids, id) > 0; });
}

std::vector<std::string> sessoes_na_nuvem(Estado& estado) {
    auto caminho = arquivo(estado);
    if (!caminho) return {};
    std::scoped_lock lk(estado.estado_suporte->sessoes_na_nuvem);
    return ler(*caminho);
}

void encerrar_sessoes_deixadas(Estado& estado) {
    // The loop runs over a copy, with the lock already released: no thread waits on the cloud
    // call, and esquecer_sessao_na_nuvem can take the lock again.
    for (const auto& id : sessoes_na_nuvem(estado)) {
        if (!chamar_suporte(estado, "encerrar", nlohmann::ordered_json{{"id", id}})) continue;
        esquecer_sessao_na_nuvem(estado, id);
        auditar_suporte(estado, "suporte_encerrado",
                        nlohmann::ordered_json{{"atendimento", id}, {"por", POR_FIM_DO_PROGRAMA}});
    }
}

}  // namespace balcora::app
