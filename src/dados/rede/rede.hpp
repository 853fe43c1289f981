#pragma once
// The stored network settings (the one row of rede_config) and the store
// server's register of paired stations (estacoes).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dados/acesso.hpp"
#include "dados/pool.hpp"

namespace balcora::dados {

// The role byte: 0 standalone, 1 store server, 2 paired station.
struct ConfigRede {
    std::uint8_t papel = 0;
    std::uint16_t porta = 47800;
    std::optional<std::string> servidor_endereco;
    std::optional<std::string> servidor_impressao;
    std::optional<std::string> servidor_nome;
    std::optional<std::string> estacao_id;
    std::optional<std::string> pareado_em;
};

// The network identity as stored: the certificate and the vault-protected private key.
struct IdentidadeRede {
    Bytes cert_der;
    Bytes chave_protegida;
};

struct Estacao {
    std::string id;
    std::string nome;
    std::string impressao;
    std::string pareada_em;
    std::optional<std::string> ultimo_ip;
    std::optional<std::string> ultimo_contato;
    std::optional<std::string> removida_em;
};

Resultado<ConfigRede> ler_rede_config(const Conexao& c);
// Present only when both the certificate and the key are stored.
Resultado<std::optional<IdentidadeRede>> ler_identidade_rede(const Conexao& c);
// Active stations first, each group by name in plain byte order.
Resultado<std::vector<Estacao>> listar_estacoes(const Conexao& c);

// The active station paired with this certificate, its contact recorded
// (a failed contact update does not refuse it): id and name, or none.
Resultado<std::optional<std::pair<std::string, std::string>>> identificar_estacao(Pool& pool, const std::string& impressao,
                                                                                  const std::string& ip);
// Whether this certificate is an active station's; reads only.
Resultado<bool> estacao_pareada(Pool& pool, const std::string& impressao);

// A failed write to rede_config or estacoes, told in the user's words: the
// tables' own refusals and an already paired certificate become Invalido,
// everything else stays a query failure.
ErroDados traduzir_erro_rede(ErroDados e);

// The role changes. Becoming the server keeps a stored identity (its
// stations pinned it); leaving the network forgets a station's identity and
// keeps a server's.
Resultado<void> gravar_papel_servidor(const Conexao& c, std::uint16_t porta, const Bytes& cert, const Bytes& chave);
Resultado<void> gravar_papel_sozinho(const Conexao& c);
// A paired station: its new identity and the server it talks to. The
// catalogue version starts again, so the new server's store and users come
// whatever version an earlier server left behind.
struct NovoPareamento {
    Bytes cert_der;
    Bytes chave_protegida;
    std::string endereco;
    std::string impressao;
    std::string nome_servidor;
    std::string estacao_id;
};
Resultado<void> gravar_pareamento(const Conexao& c, const NovoPareamento& p);
// Marks an active station removed; its name, or none when there was no such active station.
Resultado<std::optional<std::string>> remover_estacao(const Conexao& c, const std::string& id,
                                                      const std::string& login);
Resultado<std::optional<std::string>> ler_ultima_sinc(const Conexao& c);
Resultado<std::int64_t> contar_produtos(const Conexao& c);

// Refuses a role change while this computer serves active stations.
Resultado<std::optional<std::string>> exigir_servidor_sem_estacoes(const Conexao& c);

}  // namespace balcora::dados
