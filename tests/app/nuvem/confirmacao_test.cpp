// The security confirmation window as the sign-in opens it: its settings, the
// token handed back by the page, a window closed by hand, the time limit.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "app/nuvem/conta.hpp"
#include "app/nuvem/entrada.hpp"
#include "nuvem_apoio.hpp"

using namespace balcora;
using namespace balcora::app;

namespace {

// A window system that shows nothing: the test plays the page and the user.
class JanelasDeTeste : public JanelasSemTela {
public:
    bool tem_tela() const override { return true; }
    std::expected<void, std::string> abrir_externa(const JanelaExterna& j, FiltroNavegacao filtro,
                                                   std::function<void()> destruida) override {
        // abrir_confirmacao runs on another thread, so what it leaves here is written under m_. A
        // failed opening returns before any of it changes, abertas included.
        std::scoped_lock lk(m_);
        if (falhar) return std::unexpected(std::string("falhou"));
        janela = j;
        filtro_ = std::move(filtro);
        destruida_ = std::move(destruida);
        ++abertas;
        cv_.notify_all();
        return {};
    }
    void fechar(std::string_view rotulo) override {
        std::function<void()> d;
        {
            std::scoped_lock lk(m_);
            fechamentos.emplace_back(rotulo);
            // Taking the callback out lets each opening report its end at most once: a second
            // fechar finds null. It runs after the lock is released, because std::mutex is not
            // recursive and a callback that came back into this class would deadlock.
            d = std::exchange(destruida_, nullptr);
            filtro_ = nullptr;
        }
        if (d) d();
    }
    void esperar_abertas(int n) {
        std::unique_lock lk(m_);
        cv_.wait(lk, [&] { return abertas >= n; });
    }
    bool navegar(const std::string& destino) {
        FiltroNavegacao f;
        {
            std::scoped_lock lk(m_);
            // The copy keeps the filter alive while it runs unlocked, even if fechar clears
            // filtro_ meanwhile. With no window open the filter is empty and the answer is false.
            f = filtro_;
        }
        return f && f(destino);
    }

    bool falhar = false;
    JanelaExterna janela;
    int abertas = 0;
    std::vector<std::string> fechamentos;

private:
    std::mutex m_;
    std::condition_variable cv_;
    FiltroNavegacao filtro_;
    std::function<void()> destruida_;
};

struct Confirmacao : teste::LojaNaNuvem {
    JanelasDeTeste tela;
    Confirmacao() {
        auto a = ajustes();
        a.base = "https://nuvem.exemplo.com.br";
        preparar(a);
    }
    std::future<std::expected<std::optional<std::string>, std::string>> abrir(
        std::chrono::steady_clock::duration prazo = std::chrono::hours(1)) {
        // The call blocks until the page, the user or prazo ends it, hence a thread of its own. A
        // future from std::async also waits in its destructor, so a window left open would hold
        // the test for up to prazo.
        return std::async(std::launch::async, [this, prazo] { return abrir_confirmacao(tela, conta(), prazo); });
    }
};

}  // namespace

TEST(ConfirmacaoSeguranca, TokenDaPaginaFechaAJanela) {
    Confirmacao c;
    auto espera = c.abrir();
    c.tela.esperar_abertas(1);
    EXPECT_EQ(c.tela.janela.rotulo, "captcha");
    EXPECT_EQ(c.tela.janela.titulo, "Confirmação de segurança — Pellmar");
    EXPECT_EQ(c.tela.janela.endereco, "https://captcha.pellmar.com.br/");
    EXPECT_EQ(c.tela.janela.largura, 460);
    EXPECT_EQ(c.tela.janela.altura, 420);
    EXPECT_TRUE(c.tela.navegar("https://captcha.pellmar.com.br/"));
    EXPECT_TRUE(c.tela.navegar("https://desafio.exemplo.net/x.js"));
    // The pronto address carries the token: the navigation is refused and t is percent-decoded,
    // abc%2Fdef giving abc/def.
    EXPECT_FALSE(c.tela.navegar("https://captcha.pellmar.com.br/pronto?t=abc%2Fdef"));
    auto r = espera.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "abc/def");
    EXPECT_EQ(c.tela.fechamentos, (std::vector<std::string>{"captcha", "captcha"}));  // before opening, and after
}

TEST(ConfirmacaoSeguranca, SegundaConfirmacaoCancelaAPrimeira) {
    Confirmacao c;
    auto primeira = c.abrir();
    c.tela.esperar_abertas(1);
    auto segunda = c.abrir();
    EXPECT_EQ(primeira.get().error(), "Confirmação de segurança cancelada.");
    // Without this wait navegar could run before the second window has stored its filter, and um
    // would reach nobody.
    c.tela.esperar_abertas(2);
    EXPECT_FALSE(c.tela.navegar("https://captcha.pellmar.com.br/pronto?t=um"));
    EXPECT_FALSE(c.tela.navegar("https://captcha.pellmar.com.br/pronto?t=dois"));  // dropped: the first one won
    EXPECT_EQ(segunda.get().value(), "um");
}

TEST(ConfirmacaoSeguranca, FechadaPrazoEFalhas) {
    Confirmacao c;
    auto fechada = c.abrir();
    c.tela.esperar_abertas(1);
    c.tela.fechar("captcha");  // the user closes it
    EXPECT_EQ(fechada.get().error(), "Confirmação de segurança cancelada.");
    EXPECT_EQ(c.abrir(std::chrono::seconds(0)).get().error(), "A confirmação de segurança demorou demais. Tente de novo.");
    c.tela.falhar = true;
    EXPECT_EQ(c.abrir().get().error(), "Não foi possível abrir a confirmação de segurança.");
    auto a = c.ajustes();
    a.base = "https://nuvem.exemplo.com.br";
    // falhar is still true, so getting the address error instead of the opening error shows that
    // the address is checked before a window is asked for.
    a.pagina_captcha = "captcha";
    c.preparar(a);
    EXPECT_EQ(c.abrir().get().error(), "Endereço da confirmação inválido.");
    // A base on this computer over plain HTTP, or a host without a screen: no window, no token.
    const int abertas = c.tela.abertas;
    c.preparar();
    EXPECT_EQ(c.abrir().get().value(), std::nullopt);
    EXPECT_EQ(c.tela.abertas, abertas);
    c.preparar(a);
    JanelasSemTela sem_tela;
    // a still has the bad page address: nullopt instead of the address error shows that the screen
    // is checked first.
    EXPECT_EQ(abrir_confirmacao(sem_tela, c.conta()).value(), std::nullopt);
}
