/*
 * Sends one HTTP request at a time through libcurl and reports either a status with its body or
 * one of two failures. The factory initialises libcurl first and then hands out a client that
 * keeps only its options; each call to enviar builds a fresh handle, header list and receive
 * buffer, so calls share no transfer state. Data arrives through a callback that fills the buffer
 * and stops the transfer once the limit is passed. The outcome is then decided from the buffer's
 * flag, libcurl's result code and the HTTP status, in that order.
 */
#include "nuvem/http.hpp"

#include <curl/curl.h>

#include <mutex>

namespace balcora::nuvem {

namespace {

// The first caller initialises libcurl while concurrent callers wait, and the result is kept for
// the life of the process, so a failed start is not retried.
bool iniciar_curl() {
    static std::once_flag uma;
    static bool ok = false;
    std::call_once(uma, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct Recepcao {
    std::string corpo;
    std::optional<std::size_t> limite;
    bool excedeu = false;
};

// libcurl may call this many times per answer. With a limit of 10 and 8 bytes held, a piece of 2
// is kept, but a piece of 3 sets the flag and is dropped whole.
std::size_t receber(char* dados, std::size_t tamanho, std::size_t n, void* usuario) {
    auto* r = static_cast<Recepcao*>(usuario);
    const std::size_t total = tamanho * n;
    if (r->limite && r->corpo.size() + total > *r->limite) {
        r->excedeu = true;
        return 0;  // aborts the transfer
    }
    r->corpo.append(dados, total);
    return total;
}

class ClienteCurl final : public ClienteHttp {
public:
    explicit ClienteCurl(OpcoesHttp o) : o_(std::move(o)) {}

    std::expected<RespostaHttp, FalhaHttp> enviar(const PedidoHttp& p) const override {
        // Checked before any handle exists, so a CR or LF in a value cannot start a header line of
        // its own, and a NUL cannot cut short the C strings handed over below.
        for (const auto& [nome, valor] : p.cabecalhos)
            if (!cabecalho_seguro(nome) || !cabecalho_seguro(valor) || nome.empty())
                return std::unexpected(FalhaHttp::SemConexao);
        if (!cabecalho_seguro(p.url) || !cabecalho_seguro(p.metodo) || !cabecalho_seguro(o_.agente))
            return std::unexpected(FalhaHttp::SemConexao);

        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
        if (!h) return std::unexpected(FalhaHttp::SemConexao);
        curl_slist* lista = nullptr;
        // Holds a reference to the list pointer, not a copy, so every return path frees the list
        // from its current head.
        struct Soltar {
            curl_slist*& l;
            ~Soltar() { curl_slist_free_all(l); }
        } soltar{lista};
        for (const auto& [nome, valor] : p.cabecalhos) {
            // "name;" is libcurl's way to send a header with an empty value.
            const std::string linha = valor.empty() ? nome + ";" : nome + ": " + valor;
            // A failed append returns null and leaves the old list intact; assigning it straight
            // to lista would lose the nodes already built.
            auto* nova = curl_slist_append(lista, linha.c_str());
            if (!nova) return std::unexpected(FalhaHttp::SemConexao);
            lista = nova;
        }
        // No "Expect: 100-continue" round trip before a large body.
        if (auto* nova = curl_slist_append(lista, "Expect:")) lista = nova;

        Recepcao r{{}, p.limite, false};
        CURL* c = h.get();
        curl_easy_setopt(c, CURLOPT_URL, p.url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, p.so_https ? "https" : "http,https");
        // A 3xx answer therefore comes back to the caller with its own status.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its time-outs, which is needed when requests run on
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o_.conexao.count()));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(p.total.value_or(o_.total).count()));
        curl_easy_setopt(c, CURLOPT_USERAGENT, o_.agente.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receber);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
        if (o_.autoridade) curl_easy_setopt(c, CURLOPT_CAINFO, o_.autoridade->c_str());
        if (p.metodo == "GET") {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, p.metodo.c_str());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.corpo.size()));
            // libcurl keeps this pointer without copying, so the request's body must stay
            // unchanged until the transfer ends. The explicit size above lets the body contain NUL
            // bytes.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.corpo.data());
        }
        const CURLcode rc = curl_easy_perform(c);
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // Tested before rc, because stopping in the callback also makes libcurl report a write
        // error, which would otherwise read as a lost connection.
        if (r.excedeu) {
            // A refusal past the limit is still a refusal; its body is not needed.
            if (status >= 200 && status <= 299) return std::unexpected(FalhaHttp::Excedeu);
            return RespostaHttp{status, {}};
        }
        if (rc != CURLE_OK) return std::unexpected(FalhaHttp::SemConexao);
        return RespostaHttp{status, std::move(r.corpo)};
    }

private:
    OpcoesHttp o_;
};

}  // namespace

bool cabecalho_seguro(std::string_view texto) {
    return texto.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::shared_ptr<ClienteHttp> criar_cliente_http(OpcoesHttp opcoes) {
    if (!iniciar_curl()) return nullptr;
    return std::make_shared<ClienteCurl>(std::move(opcoes));
}

}  // namespace balcora::nuvem
