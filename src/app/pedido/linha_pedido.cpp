#include "app/pedido/linha_pedido.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "app/pedido.hpp"
#include "dominio/json_texto.hpp"

namespace balcora::app {

namespace {

std::unexpected<std::string> invalido(std::string_view detalhe) {
    return std::unexpected("Pedido inválido: " + std::string(detalhe));
}

std::expected<Pedido, std::string> ler_pedido(JsonLido& lido, std::optional<Json>& id) {
    const Json& v = lido.valor;
    if (!v.is_object()) return invalido("a linha não é um objeto JSON.");
    if (auto it = v.find("id"); it != v.end()) id = *it;
    for (const auto& [onde, chave] : lido.onde)
        if (onde != "/args" && !onde.starts_with("/args/"))
            return invalido(fmt::format("a chave \"{}\" aparece mais de uma vez.", chave));
    auto c = v.find("comando");
    if (c == v.end() || !c->is_string()) return invalido("falta o texto \"comando\".");
    std::string janela{"main"};
    if (auto j = v.find("janela"); j != v.end()) {
        if (!j->is_string()) return invalido("\"janela\" deve ser um texto.");
        janela = j->get<std::string>();
    }
    Json args = Json::object();
    if (auto a = lido.valor.find("args"); a != lido.valor.end()) args = std::move(*a);
    return montar_pedido(c->get<std::string>(), std::move(janela), std::move(args), lido.onde, "/args");
}

}  // namespace

namespace {

// Copying and writing a JSON value recurse once per level: a request nested
// without end would exhaust the stack. No argument of any command comes near.
constexpr std::size_t PROFUNDIDADE_MAXIMA = 128;

// Where each key of an object being built sits among its members. The JSON
// library's object keeps its members in order and finds a key by walking
// them, so a line with many keys would cost their square; small objects are
// still walked (they are most), larger ones are found through a hash of
// copies of their keys (a member's own key moves as the members grow).
// The object's members as the vector they are kept in, reached by position.
using Membros = Json::object_t::Container;

class IndiceDeChaves {
public:
    std::optional<std::size_t> onde(const Json::object_t& objeto, std::string_view chave) {
        const auto& membros = static_cast<const Membros&>(objeto);
        if (membros.size() <= POUCAS) {
            for (std::size_t i = 0; i < membros.size(); ++i)
                if (membros[i].first == chave) return i;
            return std::nullopt;
        }
        // Members are only ever added at the end, each with a new key.
        for (std::size_t i = posicoes_.size(); i < membros.size(); ++i) posicoes_.emplace(membros[i].first, i);
        if (auto it = posicoes_.find(chave); it != posicoes_.end()) return it->second;
        return std::nullopt;
    }

private:
    static constexpr std::size_t POUCAS = 8;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> posicoes_;
};

// A member added at the end without the library searching the members for its key first.
Json& acrescentar(Json::object_t& objeto, std::string chave) {
    return static_cast<Membros&>(objeto).emplace_back(std::move(chave), Json()).second;
}

// Builds the value as the JSON library's own reader does (a repeated key keeps
// the place of its first appearance and the value of its last), and notes each
// repeated key on the way. A key is repeated exactly when the object being
// built already holds it, so no key is kept apart; each level keeps only a
// pointer to its current key inside its object, stable until that object's
// next key.
class LeitorComRepeticoes {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit LeitorComRepeticoes(JsonLido& lido) : lido_(lido) {}

    bool null() { return valor(nullptr); }
    bool boolean(bool v) { return valor(v); }
    bool number_integer(number_integer_t v) { return valor(v); }
    bool number_unsigned(number_unsigned_t v) { return valor(v); }
    bool number_float(number_float_t v, const string_t&) { return valor(v); }
    // The reader clears its text before the next token: it may be taken.
    bool string(string_t& v) { return valor(std::move(v)); }
    bool binary(binary_t& v) { return valor(std::move(v)); }
    bool start_object(std::size_t) { return abrir(Json::value_t::object); }
    bool start_array(std::size_t) { return abrir(Json::value_t::array); }
    bool end_object() { return fechar(); }
    bool end_array() { return fechar(); }

    bool key(string_t& chave) {
        auto& nivel = pilha_.back();
        auto& objeto = nivel.valor->get_ref<Json::object_t&>();
        auto& membros = static_cast<Membros&>(objeto);
        if (const auto i = nivel.chaves.onde(objeto, chave)) {
            nivel.chave = &membros[*i].first;
            elemento_ = &membros[*i].second;
            repetida();
        } else {
            elemento_ = &acrescentar(objeto, std::move(chave));
            nivel.chave = &membros.back().first;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        erro_ = e.what();
        return false;
    }

    bool fundo_demais() const { return fundo_demais_; }
    const std::string& erro() const { return erro_; }

private:
    struct Nivel {
        Json* valor;
        const std::string* chave = nullptr;  // of an object: the key whose value is being read
        IndiceDeChaves chaves{};
    };

    template <class V>
    bool valor(V&& v) {
        colocar(std::forward<V>(v));
        return true;
    }
    template <class V>
    Json* colocar(V&& v) {
        if (pilha_.empty()) {
            lido_.valor = Json(std::forward<V>(v));
            return &lido_.valor;
        }
        if (auto* lista = pilha_.back().valor; lista->is_array()) {
            auto& a = lista->get_ref<Json::array_t&>();
            a.emplace_back(std::forward<V>(v));
            return &a.back();
        }
        *elemento_ = Json(std::forward<V>(v));
        return elemento_;
    }
    bool abrir(Json::value_t tipo) {
        if (pilha_.size() >= PROFUNDIDADE_MAXIMA) {
            fundo_demais_ = true;
            return false;
        }
        pilha_.push_back({colocar(tipo), nullptr, {}});
        return true;
    }
    bool fechar() {
        pilha_.pop_back();
        return true;
    }

    // For each repeated key: the keys from the top down to it, and the JSON
    // pointer of the object holding it (an array element by its index).
    void repetida() {
        std::vector<std::string> caminho;
        std::string ponteiro;
        for (std::size_t i = 0; i < pilha_.size(); ++i) {
            const auto& n = pilha_[i];
            const bool objeto = n.valor->is_object();
            if (objeto) caminho.push_back(*n.chave);
            if (i + 1 < pilha_.size())
                ponteiro = objeto ? registro::detalhe::filho(ponteiro, *n.chave)
                                  : registro::detalhe::filho(ponteiro, std::to_string(n.valor->size() - 1));
        }
        lido_.repeticoes.push_back(std::move(caminho));
        lido_.onde.try_emplace(std::move(ponteiro), *pilha_.back().chave);
    }

    JsonLido& lido_;
    std::vector<Nivel> pilha_;
    Json* elemento_ = nullptr;
    bool fundo_demais_ = false;
    std::string erro_;
};

}  // namespace

namespace {

// The lines the till and the window send are short and plain: keys and texts
// of printable ASCII without escapes, whole numbers, true, false and null, no
// key twice in one object. Such a line is read here in one pass straight into
// its value, as the library's reader would build it (a number without sign as
// unsigned, with a sign as signed). Anything else (an escape, a fraction or an
// exponent, a byte outside printable ASCII, a repeated key, deep nesting,
// anything malformed) is left to the library's reader, which gives the same
// value, the refusal sentences and the notes of repeated keys.
class LeitorSimples {
public:
    explicit LeitorSimples(std::string_view t) : t_(t) {}

    std::optional<Json> ler() {
        Json v;
        if (!valor(v, 0)) return std::nullopt;
        espacos();
        if (i_ != t_.size()) return std::nullopt;
        return v;
    }

    // The line as one object whose members `membro` reads: it gets each key
    // and reads the value with ler_membro or ler_texto_do_membro, or refuses.
    template <class F>
    bool objeto_inteiro(F membro) {
        espacos();
        if (!em('{')) return false;
        const bool ok = ate_fechar('}', [&] {
            espacos();
            std::string_view chave;
            if (!em('"') || !texto(chave)) return false;
            espacos();
            if (!em(':')) return false;
            ++i_;
            return membro(chave);
        });
        espacos();
        return ok && i_ == t_.size();
    }
    bool ler_membro(Json& v) { return valor(v, 1); }
    bool ler_texto_do_membro(std::string_view& s) {
        espacos();
        return em('"') && texto(s);
    }

private:
    // Well inside the library reader's own limit, so a line refused for its
    // depth is refused by that reader alone.
    static constexpr std::size_t FUNDO_MAXIMO = 32;

    bool fim() const { return i_ >= t_.size(); }
    bool em(char c) const { return i_ < t_.size() && t_[i_] == c; }
    void espacos() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
    }

    bool valor(Json& v, std::size_t fundo) {
        espacos();
        if (fim()) return false;
        switch (t_[i_]) {
            case '{':
                return fundo < FUNDO_MAXIMO && objeto(v, fundo);
            case '[':
                return fundo < FUNDO_MAXIMO && lista(v, fundo);
            case '"': {
                std::string_view s;
                if (!texto(s)) return false;
                v = std::string(s);
                return true;
            }
            case 't':
                return literal("true", v, true);
            case 'f':
                return literal("false", v, false);
            case 'n':
                return literal("null", v, nullptr);
            default:
                return numero(v);
        }
    }

    template <class V>
    bool literal(std::string_view palavra, Json& v, V valor) {
        if (t_.substr(i_, palavra.size()) != palavra) return false;
        i_ += palavra.size();
        v = valor;
        return true;
    }

    // At the opening quote: the text up to the closing one, when every byte
    // between is printable ASCII other than the backslash.
    bool texto(std::string_view& s) {
        const std::size_t inicio = ++i_;
        for (; i_ < t_.size(); ++i_) {
            const auto c = static_cast<unsigned char>(t_[i_]);
            if (c == '"') {
                s = t_.substr(inicio, i_++ - inicio);
                return true;
            }
            if (c < 0x20 || c >= 0x7f || c == '\\') return false;
        }
        return false;
    }

    // Up to 18 digits, so no value is near either end of its type; no leading
    // zero and no minus zero (the library reads those its own way).
    bool numero(Json& v) {
        const bool negativo = t_[i_] == '-';
        const std::size_t inicio = i_ + (negativo ? 1 : 0);
        std::size_t j = inicio;
        while (j < t_.size() && t_[j] >= '0' && t_[j] <= '9') ++j;
        const std::size_t n = j - inicio;
        if (n == 0 || n > 18 || (t_[inicio] == '0' && (n > 1 || negativo))) return false;
        std::uint64_t u = 0;
        std::from_chars(t_.data() + inicio, t_.data() + j, u);
        if (negativo)
            v = -static_cast<std::int64_t>(u);
        else
            v = u;
        i_ = j;
        return true;
    }

    bool objeto(Json& v, std::size_t fundo) {
        v = Json::object();
        auto& membros = v.get_ref<Json::object_t&>();
        membros.reserve(4);  // a request's own members, and most commands' arguments
        IndiceDeChaves chaves;
        return ate_fechar('}', [&] {
            espacos();
            std::string_view chave;
            if (!em('"') || !texto(chave)) return false;
            if (chaves.onde(membros, chave)) return false;
            espacos();
            if (!em(':')) return false;
            ++i_;
            return valor(acrescentar(membros, std::string(chave)), fundo + 1);
        });
    }

    bool lista(Json& v, std::size_t fundo) {
        v = Json::array();
        auto& elementos = v.get_ref<Json::array_t&>();
        return ate_fechar(']', [&] { return valor(elementos.emplace_back(), fundo + 1); });
    }

    // At the opening bracket: the elements read by `um`, separated by commas,
    // up to the closing bracket `fim`.
    template <class F>
    bool ate_fechar(char fim, F um) {
        ++i_;
        espacos();
        if (em(fim)) {
            ++i_;
            return true;
        }
        for (;;) {
            if (!um()) return false;
            espacos();
            if (em(',')) {
                ++i_;
                continue;
            }
            if (!em(fim)) return false;
            ++i_;
            return true;
        }
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

}  // namespace

std::expected<JsonLido, std::string> ler_json(std::string_view texto) {
    // The library's reader takes a NUL byte for the end of the text and would
    // accept whatever came before it; no JSON text holds one.
    if (const auto nulo = texto.find('\0'); nulo != std::string_view::npos)
        return std::unexpected(fmt::format("byte nulo na posição {}", nulo));
    JsonLido lido;
    if (auto simples = LeitorSimples(texto).ler()) {
        lido.valor = std::move(*simples);
        return lido;
    }
    LeitorComRepeticoes leitor(lido);
    // Any failure of the reader is the line's refusal, not only a syntax
    // error: a number too large for a double (1e400) is an out-of-range
    // failure, and it must not end the host with every request in flight.
    if (!Json::sax_parse(texto.begin(), texto.end(), &leitor)) {
        if (leitor.fundo_demais()) return std::unexpected(fmt::format("more than {} nested levels", PROFUNDIDADE_MAXIMA));
        std::string s = leitor.erro();
        if (auto i = s.find("] "); s.starts_with("[json.exception") && i != std::string::npos) s = s.substr(i + 2);
        return std::unexpected(s);
    }
    return lido;
}

std::optional<Json> recuperar_id(std::string_view t) {
    std::size_t i = 0;
    auto espacos = [&] {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    };
    // Past the string whose quote is at i; false when the line ends inside it.
    auto texto = [&] {
        for (++i; i < t.size(); ++i) {
            if (t[i] == '\\')
                ++i;
            else if (t[i] == '"') {
                ++i;
                return true;
            }
        }
        return false;
    };
    // Past one value by its shape alone: what is inside strings is not checked, and
    // brackets are counted, not nested, so no depth costs stack.
    auto valor = [&] {
        if (i >= t.size()) return false;
        if (t[i] == '"') return texto();
        if (t[i] == '{' || t[i] == '[') {
            std::size_t fundo = 0;
            while (i < t.size()) {
                const char c = t[i];
                if (c == '"') {
                    if (!texto()) return false;
                    continue;
                }
                ++i;
                if (c == '{' || c == '[')
                    ++fundo;
                else if ((c == '}' || c == ']') && --fundo == 0)
                    return true;
            }
            return false;
        }
        const auto inicio = i;
        while (i < t.size() && std::string_view(",}] \t\r\n").find(t[i]) == std::string_view::npos) ++i;
        return i > inicio;
    };
    auto eh_id = [](std::string_view chave) {
        if (chave == R"("id")") return true;
        if (chave.find('\\') == std::string_view::npos) return false;
        auto k = Json::parse(chave, nullptr, false);
        return k.is_string() && k.get_ref<const std::string&>() == "id";
    };
    // As with a line read whole, the last `id` given is the one echoed.
    std::optional<Json> id;
    espacos();
    if (i >= t.size() || t[i] != '{') return id;
    ++i;
    for (;;) {
        espacos();
        if (i >= t.size() || t[i] != '"') return id;
        const auto chave_em = i;
        if (!texto()) return id;
        const auto chave = t.substr(chave_em, i - chave_em);
        espacos();
        if (i >= t.size() || t[i] != ':') return id;
        ++i;
        espacos();
        const auto valor_em = i;
        if (!valor()) return id;
        if (eh_id(chave))
            if (auto lido = ler_json(t.substr(valor_em, i - valor_em))) id = std::move(lido->valor);
        espacos();
        if (i >= t.size() || t[i] != ',') return id;
        ++i;
    }
}

namespace {

// A plain line (see LeitorSimples) holding only the request's own members,
// each once, with `comando` and `janela` as texts, read without building the
// line's value: only `id` and `args` become values. Any other line is left to
// the whole reading, which gives it the same request or its refusal.
std::optional<LinhaDePedido> ler_pedido_simples(std::string_view linha) {
    LeitorSimples leitor(linha);
    std::optional<Json> id, args;
    std::optional<std::string_view> comando, janela;
    const bool ok = leitor.objeto_inteiro([&](std::string_view chave) {
        if (chave == "id" && !id) return leitor.ler_membro(id.emplace());
        if (chave == "comando" && !comando) return leitor.ler_texto_do_membro(comando.emplace());
        if (chave == "args" && !args) return leitor.ler_membro(args.emplace());
        if (chave == "janela" && !janela) return leitor.ler_texto_do_membro(janela.emplace());
        return false;
    });
    if (!ok || !comando) return std::nullopt;
    return LinhaDePedido{std::move(id), montar_pedido(std::string(*comando), std::string(janela.value_or("main")),
                                                      args ? std::move(*args) : Json::object(), {}, "/args")};
}

}  // namespace

LinhaDePedido ler_linha_de_pedido(std::string_view linha) {
    if (auto simples = ler_pedido_simples(linha)) return std::move(*simples);
    return ler_linha_de_pedido_por_inteiro(linha);
}

LinhaDePedido ler_linha_de_pedido_por_inteiro(std::string_view linha) {
    LinhaDePedido r{std::nullopt, std::unexpected(std::string())};
    auto lido = ler_json(linha);
    if (!lido) {
        r.id = recuperar_id(linha);
        r.pedido = invalido(lido.error());
        return r;
    }
    r.pedido = ler_pedido(*lido, r.id);
    return r;
}

std::string linha_de_resposta(const std::optional<Json>& id, const RespostaTexto& r) {
    namespace jt = dominio::json_texto;
    std::string linha;
    linha.reserve(512);
    linha += '{';
    if (id) {
        linha += "\"id\":";
        jt::valor(linha, *id);
        linha += ',';
    }
    if (r) {
        linha += "\"ok\":";
        linha += *r;
    } else {
        linha += "\"erro\":";
        jt::texto(linha, r.error());
    }
    linha += "}\n";
    return linha;
}

LeitorDeLinhas::LeitorDeLinhas(int fd, std::size_t limite, std::function<void(bool)> esperando, int parar)
    : fd_(fd), parar_(parar), limite_(limite), esperando_(std::move(esperando)) {
    // The buffer never holds more than the limit and one block: reserved once, it never doubles
    // (a line just past the limit would otherwise leave twice the limit allocated). Untouched pages cost nothing.
    buffer_.reserve(limite_ + BLOCO);
}

bool LeitorDeLinhas::ler_bloco() {
    if (inicio_ > 0) {
        buffer_.erase(0, inicio_);
        inicio_ = 0;
    }
    // The block is read straight into the buffer's spare room, never zeroed first.
    ssize_t n = 0;
    buffer_.resize_and_overwrite(buffer_.size() + BLOCO, [&](char* p, std::size_t tamanho) {
        const std::size_t tinha = tamanho - BLOCO;
        if (esperando_) esperando_(true);
        if (parar_ >= 0) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {parar_, POLLIN, 0}};
            while (::poll(fds, 2, -1) < 0 && errno == EINTR) {}
            parado_ = fds[1].revents != 0;
        }
        if (!parado_) {
            do n = ::read(fd_, p + tinha, BLOCO);
            while (n < 0 && errno == EINTR);
        }
        if (esperando_) esperando_(false);
        return tinha + static_cast<std::size_t>(n > 0 ? n : 0);
    });
    if (n <= 0) fim_ = true;
    return n > 0;
}

void LeitorDeLinhas::guardar_comeco(bool continua, std::size_t ate) {
    if (!continua) comeco_.clear();
    if (comeco_.size() < COMECO_GUARDADO)
        comeco_.append(buffer_, inicio_, std::min(COMECO_GUARDADO - comeco_.size(), ate - inicio_));
}

std::optional<LeitorDeLinhas::Linha> LeitorDeLinhas::proxima() {
    bool longa = false;
    // Where the search for the line's end goes on: a long line arriving in
    // blocks is searched once, not again from its start after each block.
    std::size_t desde = inicio_;
    for (;;) {
        auto fim_da_linha = buffer_.find('\n', desde);
        desde = buffer_.size();
        if (fim_da_linha != std::string::npos) {
            Linha l;
            l.longa = longa || fim_da_linha - inicio_ > limite_;
            if (l.longa) guardar_comeco(longa, fim_da_linha);
            l.texto = l.longa ? std::string_view(comeco_)
                              : std::string_view(buffer_).substr(inicio_, fim_da_linha - inicio_);
            inicio_ = fim_da_linha + 1;
            return l;
        }
        // The line goes on: past the limit its bytes are dropped as they come.
        if (buffer_.size() - inicio_ > limite_) {
            guardar_comeco(longa, buffer_.size());
            longa = true;
            buffer_.clear();
            inicio_ = 0;
            desde = 0;
        }
        desde -= inicio_;  // reading a block drops the lines before this one
        if (fim_ || !ler_bloco()) {
            if (parado_) return std::nullopt;
            if (longa) return Linha{comeco_, true};
            if (inicio_ >= buffer_.size()) return std::nullopt;
            ultima_.assign(buffer_, inicio_);
            buffer_.clear();
            inicio_ = 0;
            return Linha{ultima_, false};
        }
    }
}

}  // namespace balcora::app
