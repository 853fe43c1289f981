// balcora-compartilhador: shares one rectangle of the X11 desktop with the
// support attendant over WebRTC, in a process of its own so that a fault of
// the media stack never takes the program down. It speaks JSON lines:
//
// standard input (from the program)
//   first line   {"x","y","largura","altura","stun":uri|null,"turn":[uri…]}
//   then         {"c":"resposta","sdp"}    the attendant's answer
//                {"c":"enviar","texto"}    a text for the data channel
//                {"c":"encerrar","fim":b}  stop: the picture at once, then (when
//                                          b) {"t":"fim"} 1.5 s later, then the
//                                          channel closed 250 ms later, then out
//                                          once the attendant's side closed it too
//   end of input: out at once (the program is gone)
// standard output (to the program)
//   {"e":"oferta","sdp","vivo_ms"} the offer, every candidate inside it, and
//                                  how often {"e":"vivo"} follows from then on
//   {"e":"vivo"}                   the main loop still runs: a program that
//                                  stops hearing it takes this process for
//                                  frozen and kills it
//   {"e":"aberto"}                 the data channel opened
//   {"e":"mensagem","texto"}       a text received on the data channel
//   {"e":"fim","motivo"}           "atendente" (channel closed) or "conexao"
//                                  (connection failed, or disconnected 12 s,
//                                  or the answer refused, or not connected
//                                  30 s after the answer)
//   {"e":"erro","texto"}           the media stack failed; the process ends
//
// "Disconnected" is also taken when nothing came from the attendant for 5 s.
// Whenever it ends, even when the program was killed (the parent's death
// arrives as SIGTERM, or as the end of input), it lets go of every key and
// button that synthesized input holds on the desktop, so that nothing the
// attendant pressed stays down.
//
// Everything runs on the main loop: webrtcbin calls back on its own threads,
// and those callbacks only post work here.
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <glib-unix.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "plataforma/suporte/x11_soltar.hpp"

namespace {

using Json = nlohmann::json;

constexpr int QUADROS = 15;
constexpr guint ESPERA_CANDIDATOS_MS = 10000;
constexpr guint PAUSA_ANTES_DO_FIM_MS = 1500;
constexpr guint PAUSA_ANTES_DE_FECHAR_MS = 250;
constexpr guint ESPERA_CANAL_FECHAR_MS = 1500;
constexpr guint VERIFICAR_SINAL_MS = 500;
constexpr guint VIVO_MS = 1000;

// The time limits of the connection. The end-to-end tests shorten them
// through BALCORA_COMPARTILHADOR_PRAZOS ("silencio,graca,conexao" in ms),
// which the program passes on only under test automation.
struct Prazos {
    // Nothing received from the attendant for this long: the connection is
    // taken as "disconnected". The attendant's side sends reports of the
    // picture about every second, so a silence this long is a peer gone.
    gint64 silencio_ms = 5000;
    guint graca_ms = 12000;    // "disconnected" this long ends the sharing
    guint conexao_ms = 30000;  // from the answer to the data channel open
};

Prazos ler_prazos() {
    Prazos p;
    const char* v = std::getenv("BALCORA_COMPARTILHADOR_PRAZOS");
    unsigned long a = 0, b = 0, c = 0;
    if (v && std::sscanf(v, "%lu,%lu,%lu", &a, &b, &c) == 3 && a > 0 && b > 0 && c > 0) {
        p.silencio_ms = static_cast<gint64>(a);
        p.graca_ms = static_cast<guint>(b);
        p.conexao_ms = static_cast<guint>(c);
    }
    return p;
}

std::mutex saida_m;

void dizer(const Json& j) {
    std::scoped_lock lk(saida_m);
    std::string linha = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    linha.push_back('\n');
    std::fwrite(linha.data(), 1, linha.size(), stdout);
    std::fflush(stdout);
}

// Work posted to the main loop from any thread. Run at once only by the loop's
// own thread: between two turns nobody owns the context, and invoking would
// then run GStreamer and GLib work on the caller's thread.
void no_laco(std::function<void()> f) {
    if (g_main_context_is_owner(g_main_context_default())) return f();
    auto* p = new std::function<void()>(std::move(f));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer d) {
            (*static_cast<std::function<void()>*>(d))();
            return G_SOURCE_REMOVE;
        },
        p, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
}

guint depois(guint ms, std::function<void()> f) {
    auto* p = new std::function<void()>(std::move(f));
    return g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer d) {
            (*static_cast<std::function<void()>*>(d))();
            return G_SOURCE_REMOVE;
        },
        p, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
}

struct Compartilhamento {
    GMainLoop* laco = nullptr;
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    GstElement* valvula = nullptr;
    GstWebRTCDataChannel* canal = nullptr;
    bool canal_aberto = false;
    bool oferta_dita = false;
    bool terminando = false;  // nothing is reported once the end began
    guint prazo_candidatos = 0;
    guint graca = 0;
    guint prazo_conexao = 0;
    Prazos prazos;
    // The peer connection's state as webrtcbin reports it, and as taken here:
    // "connected" with the attendant silent for too long counts as "disconnected".
    GstWebRTCPeerConnectionState estado_informado = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    GstWebRTCPeerConnectionState estado_efetivo = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    std::atomic<gint64> ultimo_recebido{0};  // monotonic µs of the last packet from the attendant
    // The data channel's traffic (DTLS records of application data) in the
    // order it crossed the network: the number of the last record received,
    // and of the last one sent.
    std::atomic<unsigned> registros{0};
    std::atomic<unsigned> ultimo_registro_recebido{0};
    std::atomic<unsigned> ultimo_registro_enviado{0};
    // The record that brought the attendant's reset of its stream (0: none
    // yet): closing, the process leaves once a record went out after it.
    unsigned sair_depois_do_registro = 0;
    bool fechando = false;
    bool confirmado = false;
    // The input pads of the ICE sinks, and how many of them are still to be
    // seen idle before the process leaves.
    std::mutex saidas_m;
    std::vector<GstPad*> saidas;
    std::size_t saidas_ocupadas = 0;
    std::string entrada;  // standard input not yet split into lines
};

Compartilhamento c;

void sair() {
    if (c.laco) g_main_loop_quit(c.laco);
}

void cancelar(guint& fonte) {
    if (fonte) g_source_remove(fonte);
    fonte = 0;
}

// The picture stops at once; 250 ms later the data channel closes, and that
// is how the attendant sees the end: webrtcbin sends nothing (no SCTP abort,
// no DTLS close) when it stops, so the channel's own closing is what reaches
// the other side. Its stream is reset, the attendant's side resets its own in
// turn, and the channel is closed there only when that reset is confirmed
// from here. The process leaves once the confirmation went out to the
// network (a record sent after the attendant's reset came in, and the ICE
// sinks done with it), or after 1.5 s when the attendant does not answer.
// A channel the attendant closed first gets its confirmation the same way.
void sair_se_confirmado();
void fechar_conexao() {
    cancelar(c.graca);
    cancelar(c.prazo_conexao);
    if (c.valvula) g_object_set(c.valvula, "drop", TRUE, nullptr);
    depois(PAUSA_ANTES_DE_FECHAR_MS, [] {
        if (c.canal && c.canal_aberto) g_signal_emit_by_name(c.canal, "close");
        else if (!c.sair_depois_do_registro) return sair();
        c.fechando = true;
        depois(ESPERA_CANAL_FECHAR_MS, sair);
        sair_se_confirmado();
    });
}

// A record seen entering an ICE sink may not be sent yet: a sink stopped
// before it renders drops it. Out once every sink has finished what it was
// given.
void sair_quando_enviado() {
    std::vector<GstPad*> saidas;
    {
        std::scoped_lock lk(c.saidas_m);
        saidas = c.saidas;
    }
    c.saidas_ocupadas = saidas.size();
    if (saidas.empty()) return sair();
    // Idle is seen on the pad that pushes into the sink: that push ends only
    // once the sink rendered.
    for (GstPad* pad : saidas) {
        GstPad* antes = gst_pad_get_peer(pad);
        gst_pad_add_probe(antes ? antes : pad, GST_PAD_PROBE_TYPE_IDLE, [](GstPad*, GstPadProbeInfo*, gpointer) {
            no_laco([] {
                if (c.saidas_ocupadas > 0 && --c.saidas_ocupadas == 0) sair();
            });
            return GST_PAD_PROBE_REMOVE;
        }, nullptr, nullptr);
        if (antes) gst_object_unref(antes);
    }
}

void sair_se_confirmado() {
    if (!c.fechando || c.confirmado || !c.sair_depois_do_registro ||
        c.ultimo_registro_enviado.load() <= c.sair_depois_do_registro)
        return;
    c.confirmado = true;
    sair_quando_enviado();
}

// Ends by a cause outside the program: reported once, then out.
void terminar(const char* motivo) {
    if (c.terminando) return;
    c.terminando = true;
    dizer({{"e", "fim"}, {"motivo", motivo}});
    fechar_conexao();
}

void falhar(const std::string& texto) {
    if (!c.terminando) dizer({{"e", "erro"}, {"texto", texto}});
    c.terminando = true;
    sair();
}

void dizer_oferta() {
    if (c.oferta_dita || c.terminando) return;
    c.oferta_dita = true;
    if (c.prazo_candidatos) g_source_remove(c.prazo_candidatos);
    c.prazo_candidatos = 0;
    GstWebRTCSessionDescription* local = nullptr;
    g_object_get(c.webrtc, "local-description", &local, nullptr);
    if (!local) return falhar("sem descrição local");
    gchar* texto = gst_sdp_message_as_text(local->sdp);
    dizer({{"e", "oferta"}, {"sdp", texto}, {"vivo_ms", VIVO_MS}});
    g_free(texto);
    gst_webrtc_session_description_free(local);
}

void ao_criar_oferta(GstPromise* promessa, gpointer) {
    const GstStructure* r = gst_promise_get_reply(promessa);
    GstWebRTCSessionDescription* oferta = nullptr;
    if (r) gst_structure_get(r, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &oferta, nullptr);
    gst_promise_unref(promessa);
    if (!oferta) return no_laco([] { falhar("a oferta não foi criada"); });
    g_signal_emit_by_name(c.webrtc, "set-local-description", oferta, nullptr);
    gst_webrtc_session_description_free(oferta);
    no_laco([] {
        GstWebRTCICEGatheringState estado;
        g_object_get(c.webrtc, "ice-gathering-state", &estado, nullptr);
        if (estado == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) dizer_oferta();
        else if (!c.oferta_dita) c.prazo_candidatos = depois(ESPERA_CANDIDATOS_MS, [] {
            c.prazo_candidatos = 0;
            dizer_oferta();
        });
    });
}

void ao_mudar_coleta(GObject*, GParamSpec*, gpointer) {
    GstWebRTCICEGatheringState estado;
    g_object_get(c.webrtc, "ice-gathering-state", &estado, nullptr);
    if (estado == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) no_laco(dizer_oferta);
}

// Every change of the state taken cancels a running grace: "failed" ends at
// once, "disconnected" starts the grace.
void tomar_estado(GstWebRTCPeerConnectionState estado) {
    if (c.terminando || estado == c.estado_efetivo) return;
    c.estado_efetivo = estado;
    cancelar(c.graca);
    if (estado == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) terminar("conexao");
    else if (estado == GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED)
        c.graca = depois(c.prazos.graca_ms, [] {
            c.graca = 0;
            terminar("conexao");
        });
}

// webrtcbin's own state never leaves "connected" when the attendant simply
// vanishes (its ICE agent checks no consent), so the silence of the
// attendant is what reveals a peer gone, and its return what cancels it.
void reavaliar_estado() {
    auto estado = c.estado_informado;
    if (estado == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED &&
        g_get_monotonic_time() - c.ultimo_recebido.load() > c.prazos.silencio_ms * 1000)
        estado = GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED;
    tomar_estado(estado);
}

void ao_mudar_conexao(GObject*, GParamSpec*, gpointer) {
    GstWebRTCPeerConnectionState estado;
    g_object_get(c.webrtc, "connection-state", &estado, nullptr);
    no_laco([estado] {
        if (estado == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) c.ultimo_recebido = g_get_monotonic_time();
        c.estado_informado = estado;
        reavaliar_estado();
    });
}

// The number of the last DTLS record of application data (the data
// channel's; content type 23) among the packets, or 0.
unsigned numerar_registros(GstPadProbeInfo* info) {
    unsigned ultimo = 0;
    auto ver = [&](GstBuffer* b) {
        guint8 tipo = 0;
        if (gst_buffer_extract(b, 0, &tipo, 1) == 1 && tipo == 23) ultimo = ++c.registros;
    };
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) ver(GST_PAD_PROBE_INFO_BUFFER(info));
    else if (GstBufferList* lista = GST_PAD_PROBE_INFO_BUFFER_LIST(info))
        for (guint i = 0; i < gst_buffer_list_length(lista); ++i) ver(gst_buffer_list_get(lista, i));
    return ultimo;
}

GstPadProbeReturn ao_receber_pacote(GstPad*, GstPadProbeInfo* info, gpointer) {
    c.ultimo_recebido = g_get_monotonic_time();
    if (unsigned n = numerar_registros(info)) c.ultimo_registro_recebido = n;
    return GST_PAD_PROBE_OK;
}

// Seen as the packet enters the ICE sink: stopping the pipeline waits for the
// send under way, so a record seen here reaches the network.
GstPadProbeReturn ao_enviar_pacote(GstPad*, GstPadProbeInfo* info, gpointer) {
    if (unsigned n = numerar_registros(info)) {
        c.ultimo_registro_enviado = n;
        no_laco(sair_se_confirmado);
    }
    return GST_PAD_PROBE_OK;
}

// The attendant reset its stream of the data channel: the SCTP decoder
// drops the stream's pad as it handles the record that brought the reset,
// whose answer it makes there too.
void ao_reiniciar_fluxo(GstElement*, GstPad*, gpointer) {
    const unsigned registro = std::max(c.ultimo_registro_recebido.load(), 1u);
    no_laco([registro] {
        c.sair_depois_do_registro = std::max(c.sair_depois_do_registro, registro);
        sair_se_confirmado();
    });
}

// Every packet from the attendant leaves webrtcbin's ICE sources
// ("nicesrc"), every packet to it enters its ICE sinks ("nicesink"), and
// its SCTP decoder ("sctpdec") shows the resets of the attendant's streams.
void ao_acrescentar_elemento(GstBin*, GstBin*, GstElement* elemento, gpointer) {
    GstElementFactory* fabrica = gst_element_get_factory(elemento);
    if (!fabrica) return;
    const std::string_view nome = GST_OBJECT_NAME(fabrica);
    if (nome == "sctpdec") {
        g_signal_connect(elemento, "pad-removed", G_CALLBACK(ao_reiniciar_fluxo), nullptr);
        return;
    }
    const bool fonte = nome == "nicesrc";
    if (!fonte && nome != "nicesink") return;
    if (GstPad* pad = gst_element_get_static_pad(elemento, fonte ? "src" : "sink")) {
        gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          fonte ? ao_receber_pacote : ao_enviar_pacote, nullptr, nullptr);
        if (fonte) return gst_object_unref(pad);
        std::scoped_lock lk(c.saidas_m);
        c.saidas.push_back(pad);  // the reference is kept to the end
    }
}

void ao_abrir_canal(GstWebRTCDataChannel*, gpointer) {
    no_laco([] {
        if (c.canal_aberto || c.terminando) return;
        c.canal_aberto = true;
        cancelar(c.prazo_conexao);
        dizer({{"e", "aberto"}});
    });
}

void ao_fechar_canal(GstWebRTCDataChannel*, gpointer) {
    no_laco([] {
        c.canal_aberto = false;
        if (!c.terminando) terminar("atendente");
    });
}

void ao_receber_texto(GstWebRTCDataChannel*, gchar* texto, gpointer) {
    if (!texto) return;
    no_laco([t = std::string(texto)] {
        if (!c.terminando) dizer({{"e", "mensagem"}, {"texto", t}});
    });
}

void enviar(const std::string& texto) {
    if (!c.canal || !c.canal_aberto) return;
    GError* erro = nullptr;
    gst_webrtc_data_channel_send_string_full(c.canal, texto.c_str(), &erro);
    if (erro) g_error_free(erro);
}

void ao_aplicar_resposta(GstPromise* promessa, gpointer) {
    const bool recusada = gst_promise_wait(promessa) != GST_PROMISE_RESULT_REPLIED ||
                          (gst_promise_get_reply(promessa) &&
                           gst_structure_has_field(gst_promise_get_reply(promessa), "error"));
    gst_promise_unref(promessa);
    if (recusada) no_laco([] { terminar("conexao"); });
}

void aplicar_resposta(const std::string& sdp) {
    GstSDPMessage* msg = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &msg) != GST_SDP_OK || !msg) return terminar("conexao");
    // An answer the connection cannot use (wrong ICE credentials, a DTLS that
    // never completes) may leave webrtcbin trying for minutes: it has its time.
    if (!c.canal_aberto && !c.prazo_conexao)
        c.prazo_conexao = depois(c.prazos.conexao_ms, [] {
            c.prazo_conexao = 0;
            if (!c.canal_aberto) terminar("conexao");
        });
    GstWebRTCSessionDescription* resposta = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, msg);
    GstPromise* p = gst_promise_new_with_change_func(ao_aplicar_resposta, nullptr, nullptr);
    g_signal_emit_by_name(c.webrtc, "set-remote-description", resposta, p);
    gst_webrtc_session_description_free(resposta);
}

// The user's end: the picture stops at once; the attendant hears "fim" a
// moment later; the connection closes after that.
void encerrar(bool avisar) {
    if (c.terminando) return;
    c.terminando = true;
    if (c.valvula) g_object_set(c.valvula, "drop", TRUE, nullptr);
    if (!avisar || !c.canal_aberto) return fechar_conexao();
    depois(PAUSA_ANTES_DO_FIM_MS, [] {
        enviar(R"({"t":"fim"})");
        fechar_conexao();
    });
}

void tratar_comando(const std::string& linha) {
    Json j = Json::parse(linha, nullptr, false);
    if (!j.is_object() || !j.contains("c") || !j["c"].is_string()) return;
    const auto cmd = j["c"].get<std::string>();
    if (cmd == "resposta" && j.value("sdp", Json()).is_string()) aplicar_resposta(j["sdp"].get<std::string>());
    else if (cmd == "enviar" && j.value("texto", Json()).is_string()) enviar(j["texto"].get<std::string>());
    else if (cmd == "encerrar") encerrar(j.value("fim", false));
}

gboolean ao_ler(GIOChannel* canal, GIOCondition, gpointer) {
    char bloco[65536];
    const ssize_t n = ::read(STDIN_FILENO, bloco, sizeof bloco);
    if (n <= 0) {
        // The program is gone or let us go: nothing may keep running. An end
        // already under way (the attendant's "fim" still to send) finishes first.
        if (!c.terminando) {
            c.terminando = true;
            sair();
        }
        return G_SOURCE_REMOVE;
    }
    c.entrada.append(bloco, static_cast<std::size_t>(n));
    for (std::size_t fim; (fim = c.entrada.find('\n')) != std::string::npos;) {
        std::string linha = c.entrada.substr(0, fim);
        c.entrada.erase(0, fim + 1);
        tratar_comando(linha);
    }
    if (c.entrada.size() > (1u << 20)) c.entrada.clear();
    return G_SOURCE_CONTINUE;
}

gboolean ao_mensagem_do_barramento(GstBus*, GstMessage* m, gpointer) {
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
        GError* erro = nullptr;
        gchar* detalhe = nullptr;
        gst_message_parse_error(m, &erro, &detalhe);
        std::string texto = erro ? erro->message : "erro";
        if (detalhe) texto += std::string(" (") + detalhe + ")";
        if (erro) g_error_free(erro);
        g_free(detalhe);
        falhar(texto);
    }
    return G_SOURCE_CONTINUE;
}

// VP8 tuned for a shop PC: one thread, the real-time deadline, a fixed rate
// of about 1.2 Mbit/s and a key frame every 3 s; the picture is the rectangle
// itself, its size rounded down to even numbers; the valve stops it at once.
std::string descrever_pipeline(int x, int y, int largura, int altura) {
    largura &= ~1;
    altura &= ~1;
    return fmt::format(
        "ximagesrc startx={} starty={} endx={} endy={} use-damage=false show-pointer=true"
        " ! video/x-raw,framerate={}/1 ! valve name=valvula drop=false"
        " ! videoconvert ! video/x-raw,format=I420 ! queue max-size-buffers=2 leaky=downstream"
        " ! vp8enc deadline=1 threads=1 cpu-used=8 end-usage=cbr target-bitrate=1200000"
        " keyframe-max-dist=45 lag-in-frames=0"
        " ! rtpvp8pay pt=96 mtu=1200 ! application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000"
        " ! webrtcbin name=webrtc bundle-policy=max-bundle",
        x, y, x + largura - 1, y + altura - 1, QUADROS);
}

bool montar(const Json& config) {
    const int x = config.value("x", 0), y = config.value("y", 0);
    const int largura = config.value("largura", 0), altura = config.value("altura", 0);
    if (largura < 2 || altura < 2) {
        falhar("retângulo inválido");
        return false;
    }
    const std::string descricao = descrever_pipeline(x, y, largura, altura);
    GError* erro = nullptr;
    c.pipeline = gst_parse_launch(descricao.c_str(), &erro);
    if (!c.pipeline) {
        falhar(erro ? erro->message : "pipeline");
        if (erro) g_error_free(erro);
        return false;
    }
    if (erro) g_error_free(erro);
    c.webrtc = gst_bin_get_by_name(GST_BIN(c.pipeline), "webrtc");
    c.valvula = gst_bin_get_by_name(GST_BIN(c.pipeline), "valvula");
    if (auto stun = config.value("stun", Json()); stun.is_string())
        g_object_set(c.webrtc, "stun-server", stun.get<std::string>().c_str(), nullptr);
    if (auto turn = config.value("turn", Json()); turn.is_array())
        for (const auto& t : turn)
            if (t.is_string()) {
                gboolean ok = FALSE;
                g_signal_emit_by_name(c.webrtc, "add-turn-server", t.get<std::string>().c_str(), &ok);
            }
    // The video is only sent, its packets retransmitted on NACK.
    GArray* transceptores = nullptr;
    g_signal_emit_by_name(c.webrtc, "get-transceivers", &transceptores);
    for (guint i = 0; transceptores && i < transceptores->len; ++i) {
        auto* t = g_array_index(transceptores, GstWebRTCRTPTransceiver*, i);
        g_object_set(t, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "do-nack", TRUE, nullptr);
    }
    if (transceptores) g_array_unref(transceptores);
    g_signal_connect(c.webrtc, "notify::ice-gathering-state", G_CALLBACK(ao_mudar_coleta), nullptr);
    g_signal_connect(c.webrtc, "notify::connection-state", G_CALLBACK(ao_mudar_conexao), nullptr);
    g_signal_connect(c.pipeline, "deep-element-added", G_CALLBACK(ao_acrescentar_elemento), nullptr);
    GstBus* barramento = gst_element_get_bus(c.pipeline);
    gst_bus_add_watch(barramento, ao_mensagem_do_barramento, nullptr);
    gst_object_unref(barramento);
    if (gst_element_set_state(c.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        falhar("o compartilhamento não começou");
        return false;
    }
    // The data channel exists before the offer, so the offer carries it.
    GstStructure* opcoes = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    g_signal_emit_by_name(c.webrtc, "create-data-channel", "pm-suporte", opcoes, &c.canal);
    gst_structure_free(opcoes);
    if (!c.canal) {
        falhar("canal de dados");
        return false;
    }
    g_signal_connect(c.canal, "on-open", G_CALLBACK(ao_abrir_canal), nullptr);
    g_signal_connect(c.canal, "on-close", G_CALLBACK(ao_fechar_canal), nullptr);
    g_signal_connect(c.canal, "on-message-string", G_CALLBACK(ao_receber_texto), nullptr);
    GstPromise* p = gst_promise_new_with_change_func(ao_criar_oferta, nullptr, nullptr);
    g_signal_emit_by_name(c.webrtc, "create-offer", nullptr, p);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t pai = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGPIPE, SIG_IGN);
    // The program gone (killed, even) or a stop asked: leave the loop and let
    // go of the desktop's input on the way out. A parent gone before the
    // request above is seen here.
    sigset_t terminar_sinais;
    sigemptyset(&terminar_sinais);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&terminar_sinais, s);
    ::pthread_sigmask(SIG_BLOCK, &terminar_sinais, nullptr);
    const bool orfao = ::getppid() != pai;
    gst_init(&argc, &argv);
    // The first line byte by byte: nothing after it may be read ahead.
    std::string primeira;
    for (char ch; ::read(STDIN_FILENO, &ch, 1) == 1 && ch != '\n';) primeira.push_back(ch);
    const Json config = Json::parse(primeira, nullptr, false);
    if (orfao || !config.is_object()) {
        balcora::plataforma::soltar_entrada_sintetica_x11();
        return 1;
    }
    c.prazos = ler_prazos();
    c.laco = g_main_loop_new(nullptr, FALSE);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(s, [](gpointer) -> gboolean {
            c.terminando = true;
            sair();
            return G_SOURCE_CONTINUE;
        }, nullptr);
    ::pthread_sigmask(SIG_UNBLOCK, &terminar_sinais, nullptr);
    GIOChannel* entrada = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(entrada, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), ao_ler, nullptr);
    if (montar(config)) {
        g_timeout_add(VERIFICAR_SINAL_MS, [](gpointer) -> gboolean {
            reavaliar_estado();
            return G_SOURCE_CONTINUE;
        }, nullptr);
        g_timeout_add(VIVO_MS, [](gpointer) -> gboolean {
            if (c.oferta_dita) dizer({{"e", "vivo"}});
            return G_SOURCE_CONTINUE;
        }, nullptr);
        g_main_loop_run(c.laco);
    }
    if (c.pipeline) {
        gst_element_set_state(c.pipeline, GST_STATE_NULL);
        if (c.canal) g_object_unref(c.canal);
        if (c.valvula) gst_object_unref(c.valvula);
        if (c.webrtc) gst_object_unref(c.webrtc);
        for (GstPad* pad : c.saidas) gst_object_unref(pad);
        gst_object_unref(c.pipeline);
    }
    g_io_channel_unref(entrada);
    g_main_loop_unref(c.laco);
    balcora::plataforma::soltar_entrada_sintetica_x11();
    return c.oferta_dita || c.terminando ? 0 : 1;
}
