#pragma once
// The client of the store owner's account on the maker's cloud: the account
// state made at start-up, the session kept protected in the database and
// renewed shortly before it expires, cloud function calls and this
// computer's device identifier.
#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/nuvem/estado_conta.hpp"
#include "cofre/cofre.hpp"
#include "dados/pool.hpp"

namespace balcora::app {

inline constexpr std::string_view FRASE_DEMONSTRACAO_SEM_CONTA = "Na demonstração não há conta PM: os dados são fictícios.";
inline constexpr std::string_view FRASE_SEM_SESSAO_PM = "Entre na conta PM do dono da loja para ativar.";
inline constexpr std::string_view FRASE_ENTRE_DE_NOVO_PM = "Entre de novo na conta PM.";
// The most an answer of the account service or of a function may hold.
inline constexpr std::size_t LIMITE_RESPOSTA_NUVEM = 16u * 1024 * 1024;
inline constexpr std::string_view FRASE_COFRE_GUARDAR = "Não foi possível guardar o segredo no cofre deste computador.";

// The settings: the built-in values, with BALCORA_NUVEM_BASE and
// BALCORA_NUVEM_CHAVE read from the environment; on a base on this computer
// (127.0.0.1, the tests' stand-in) also BALCORA_NUVEM_CA and BALCORA_ATUALIZACAO_CHAVE.
AjustesNuvem ajustes_nuvem(const std::function<std::optional<std::string>(const std::string&)>& variavel);

// The state of the account at start-up: ready with the saved session, or unusable with its sentence.
std::shared_ptr<EstadoConta> preparar_conta(dados::Pool& pool, AjustesNuvem ajustes, std::shared_ptr<cofre::Cofre> cofre,
                                            std::shared_ptr<Relogio> relogio);
std::shared_ptr<EstadoConta> conta_de_demonstracao();

std::expected<ConfigNuvem, std::string> contexto_da_conta(const EstadoConta& conta);

// The local key/value table, sealed by the vault.
std::expected<void, std::string> guardar_protegido(dados::Pool& pool, cofre::Cofre& cofre, const std::string& chave,
                                                   std::span<const std::uint8_t> valor);
std::optional<std::vector<std::uint8_t>> ler_protegido(dados::Pool& pool, cofre::Cofre& cofre, const std::string& chave);

std::int64_t agora_unix(const Relogio& relogio);
// Writes the session row, then puts the session in place in memory.
std::expected<void, std::string> salvar_sessao(EstadoConta& conta, dados::Pool& pool, const nuvem::Sessao& s);
// A session with more than 60 seconds left, renewed first when needed.
std::expected<nuvem::Sessao, std::string> renovar_sessao_conta(EstadoConta& conta, dados::Pool& pool);

// POST to /functions/v1/<nome> with the session; the answer's JSON.
std::expected<nlohmann::ordered_json, std::string> chamar_funcao_nuvem(EstadoConta& conta, dados::Pool& pool,
                                                               const std::string& nome, const nlohmann::json& corpo);
// The same with the members of the body in the order the caller wrote them.
std::expected<nlohmann::ordered_json, std::string> chamar_funcao_nuvem(EstadoConta& conta, dados::Pool& pool,
                                                                       const std::string& nome,
                                                                       const nlohmann::ordered_json& corpo);
// This computer's device identifier, after the session check.
std::expected<std::string, std::string> token_nuvem(EstadoConta& conta, dados::Pool& pool);
// This computer's device identifier without any call (made on first use).
std::expected<std::string, std::string> dispositivo_da_conta(EstadoConta& conta);
// The session's phone, when there is one.
std::optional<std::string> celular_da_conta(EstadoConta& conta);

// The headers of a request of the account client.
std::vector<std::pair<std::string, std::string>> cabecalhos_json(const ConfigNuvem& c,
                                                                 const std::optional<std::string>& acesso);

}  // namespace balcora::app
