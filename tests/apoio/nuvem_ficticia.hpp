/*
 * Runs a Node server as a child process, learns its ports from the first line it prints, and
 * steers it over HTTP. With `https`, a certificate and key are made first and their paths handed
 * to the server. The constructor reports no failure: an early return leaves porta_ at 0 and http_
 * null, so check pronta() before a control call. Those calls go through controle(), which uses the
 * plain HTTP port even when `https` is on.
 */
#pragma once
// Starts the cloud stand-in (tests/apoio/nuvem/servidor.mjs on Debian's node)
// for one test: its ports, its control calls (faults, settings, the requests
// it received) and, with `https`, a throwaway certificate for 127.0.0.1.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "nuvem/http.hpp"

namespace balcora::teste {

class NuvemFicticia {
public:
    explicit NuvemFicticia(bool https = false) {
        std::vector<std::string> args{std::string(BALCORA_TESTES) + "/apoio/nuvem/servidor.mjs"};
        if (https) {
            Processo openssl("/usr/bin/openssl",
                             {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", (pasta_ / "chave.pem").string(), "-out", autoridade(), "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                             {});
            openssl.fechar_entrada();
            // Node gets these paths as arguments, so openssl must have finished writing both files
            // before the server starts.
            openssl.esperar();
            args.insert(args.end(), {"--cert", autoridade(), "--chave", (pasta_ / "chave.pem").string()});
        }
        processo_ = std::make_unique<Processo>("/usr/bin/node", args, std::map<std::string, std::string>{});
        // Blocks until the server prints its ports as one JSON line, so no sleep or retry is
        // needed; none means its output ended first.
        auto linha = processo_->ler_linha();
        if (!linha) return;
        auto portas = nlohmann::json::parse(*linha, nullptr, false);
        if (portas.is_discarded()) return;
        porta_ = portas.value("http", 0);
        if (portas["https"].is_number()) porta_https_ = portas["https"].get<int>();
        http_ = nuvem::criar_cliente_http({});
    }
    ~NuvemFicticia() {
        // Closing the input is the only stop request sent; the destructor of Processo then waits
        // for the child to exit.
        if (processo_) processo_->fechar_entrada();
    }

    bool pronta() const { return porta_ > 0; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(porta_); }
    std::string base_https() const { return "https://127.0.0.1:" + std::to_string(porta_https_); }
    std::string autoridade() const { return (pasta_ / "cert.pem").string(); }
    std::string apikey() const { return "chave-de-teste"; }

    // A fault for one route: {"status":429,"corpo":{...}}, {"derrubar":true}, {"membros":{...}}, …
    void falha(const std::string& rota, nlohmann::json falha) {
        falha["rota"] = rota;
        controle("falhas", falha);
    }
    void configurar(const nlohmann::json& valores) { controle("configurar", valores); }
    void limpar() { controle("limpar", nlohmann::json::object()); }
    nlohmann::json pedidos() { return controle("pedidos", nullptr); }
    nlohmann::json contas() { return controle("contas", nullptr); }
    // A control call a function module adds ("suporte/pedir", …); a null body is a GET.
    nlohmann::json controlar(const std::string& acao, const nlohmann::json& corpo) { return controle(acao, corpo); }
    // The requests received on a path (query included), in order.
    std::vector<nlohmann::json> pedidos_em(const std::string& caminho) {
        std::vector<nlohmann::json> r;
        // When the control call gets no response, pedidos() is null and the loop runs zero times,
        // so an empty result does not prove that no request came.
        for (auto& p : pedidos())
            if (p["caminho"] == caminho) r.push_back(p);
        return r;
    }

private:
    nlohmann::json controle(const std::string& acao, const nlohmann::json& corpo) {
        nuvem::PedidoHttp p;
        // Only a null body makes a GET; the empty object that limpar() passes is still a POST with
        // the body {}.
        p.metodo = corpo.is_null() ? "GET" : "POST";
        p.url = base() + "/__controle/" + acao;
        if (!corpo.is_null()) p.corpo = corpo.dump();
        auto r = http_->enviar(p);
        if (!r) return nullptr;
        return nlohmann::json::parse(r->corpo, nullptr, false);
    }

    // Declared before processo_ so that it is destroyed after it: the certificate files stay until
    // the server has exited.
    PastaTemporaria pasta_;
    std::unique_ptr<Processo> processo_;
    std::shared_ptr<nuvem::ClienteHttp> http_;
    int porta_ = 0;
    int porta_https_ = 0;
};

}  // namespace balcora::teste
