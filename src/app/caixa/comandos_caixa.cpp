// The till: this computer's cash shift and the till state, the item lookups
// of every scan, the sale request, and the sales read back.
#include <nlohmann/json.hpp>

#include "app/caixa/pedido_venda.hpp"
#include "app/caixa/vender.hpp"
#include "app/sinal.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/fiscal/nfce_venda.hpp"
#include "app/impressora/impressao.hpp"
#include "dados/acesso.hpp"
#include "dados/caixa/cancelamento.hpp"
#include "dados/caixa/gaveta.hpp"
#include "dados/caixa/itens.hpp"
#include "dados/caixa/turnos.hpp"
#include "dados/caixa/vendas.hpp"
#include "dados/vendedores.hpp"
#include "dominio/caixa/gaveta.hpp"
#include "dominio/caixa/regras_venda.hpp"
#include "dominio/caixa/venda_completa.hpp"
#include "dominio/texto.hpp"
#include "dominio/pessoas.hpp"
#include "dominio/venda.hpp"

namespace balcora::app {

namespace {

namespace caixa = dados::caixa;

// One seller as the till shows it. caixa_situacao fills it by position, so the field order
// matters: id and codigo share a type, and swapping them here would still compile while exchanging
// the two values.
struct VendedorDoCaixa {
    std::int64_t id = 0;
    std::int64_t codigo = 0;
    std::string nome{};
    std::int64_t comissao = 0;
    // True in the rows caixa_situacao sends, since it skips inactive sellers.
    bool ativo = true;
};
// The quoted keys are what the record layer pairs with the members, so a new field needs an entry
// here as well as in the struct.
inline auto descrever(registro::De<VendedorDoCaixa>) {
    using V = VendedorDoCaixa;
    return registro::estrito("Vendedor", registro::campo("id", &V::id), registro::campo("codigo", &V::codigo),
                             registro::campo("nome", &V::nome), registro::campo("comissao", &V::comissao),
                             registro::campo("ativo", &V::ativo));
}

struct SituacaoCaixa {
    std::string computador{};
    // Empty when no shift is open on this computer.
    std::optional<caixa::Turno> turno{};
    std::vector<VendedorDoCaixa> vendedores{};
    // Belongs to the signed-in operator, not to the computer: caixa_situacao takes it from the
    // profile through teto_desconto.
    std::int64_t limite_desconto = 0;
    bool impressora_configurada = false;
};
inline auto descrever(registro::De<SituacaoCaixa>) {
    using S = SituacaoCaixa;
    return registro::estrito("SituacaoCaixa", registro::campo("computador", &S::computador),
                             registro::campo("turno", &S::turno), registro::campo("vendedores", &S::vendedores),
                             registro::campo("limite_desconto", &S::limite_desconto),
                             registro::campo("impressora_configurada", &S::impressora_configurada));
}

// Whether this computer's printer settings name a connection. No settings:
// the defaults, a simulated printer only in demonstration mode; settings
// that cannot be read count as none.
bool impressora_configurada(Estado& estado) {
    // Looks only at which alternative the connection variant holds; whether the printer answers is
    // not tried.
    return !std::holds_alternative<impressora::ConexaoNenhuma>(ler_config_impressora(estado).conexao);
}

Falha recusa(std::string frase) { return Falha(std::move(frase)); }

// The closing report on this computer's receipt printer: the printing warning or none.
std::optional<std::string> imprimir_fechamento(const Chamada& ch, const dominio::FechamentoDeCaixa& f) {
    return imprimir_fechamento_de_caixa(ch, f);
}

Retorno<caixa::Turno> caixa_abrir(const Chamada& ch, std::int64_t fundo) {
    // The opening float is checked before anything is written; caixa_fechar puts the counted cash
    // through the same check.
    if (auto ok = dominio::conferir_fundo_caixa(fundo); !ok) return std::unexpected(recusa(dominio::mensagem(ok.error())));
    const std::string& login = ch.ator().login;
    // The first function writes and the second builds the audit record from what it returned,
    // which is how the new shift's id gets into the log.
    return gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return caixa::abrir_turno(c, ch.estado.computador, login, fundo); },
        [&](const caixa::Turno& t) { return Auditoria{"caixa_aberto", {{"turno", t.id}, {"fundo", fundo}}}; });
}

Retorno<SituacaoCaixa> caixa_situacao(const Chamada& ch) {
    SituacaoCaixa s{.computador = ch.estado.computador};
    s.turno = TRY(caixa::consultar_turno_aberto(ch.pool(), ch.estado.computador));
    for (auto& v : TRY(dados::listar_vendedores(ch.pool()))) {
        // Inactive sellers are left out here. The name can be moved because the listing is not
        // used after the loop.
        if (v.ativo) s.vendedores.push_back({v.id, v.codigo, std::move(v.nome), v.comissao, v.ativo});
    }
    s.impressora_configurada = impressora_configurada(ch.estado);
    s.limite_desconto = dominio::teto_desconto(ch.ator().perfil);
    return s;
}

// With the NFC-e on, a piece that cannot go on a note says so as it enters the
// sale, not only when the customer has already paid.
dados::Resultado<void> anotar_pendencia_fiscal(const dados::Conexao& c, caixa::ItemDoCaixa& item) {
    // Two outcomes are kept apart: a failed check becomes a rule error and stops the lookup, while
    // a pendency that is found is stored on the item and lets it through.
    auto pendencia = pendencia_fiscal_da_variacao(c, item.variacao_id);
    if (!pendencia) return std::unexpected(dados::ErroDados::regra(std::move(pendencia.error())));
    item.pendencia_fiscal = std::move(*pendencia);
    return {};
}

// The item completed on the connection that found it, with today's date read there.
dados::Resultado<caixa::ItemDoCaixa> completar(const dados::Conexao& c, const caixa::LinhaDaVariacao& linha) {
    auto hoje = TRY(caixa::ler_data_de_hoje(c));
    auto item = caixa::montar_item_da_variacao(linha);
    // Adds to the item already built and takes the day as an argument, so both steps above have to
    // come first.
    TRY(caixa::dados_extras_do_item(item, c, hoje));
    TRY(anotar_pendencia_fiscal(c, item));
    return item;
}

Retorno<std::optional<caixa::ItemDoCaixa>> caixa_ler(const Chamada& ch, const std::string& digitado) {
    // A code no variation can have is answered without touching the database.
    auto codigo = dominio::codigo_de_leitura(digitado);
    // An impossible code and an unknown one both return an empty success, so the caller cannot
    // tell them apart; an inactive piece is an error with a sentence to show.
    if (!codigo) return std::nullopt;
    // Three reads on every scan, which agree with each other: the item with
    // what completes it, its pieces off the shelf, the day's promotions.
    return dados::com_conexao(
        ch.pool(), [&](const dados::Conexao& c) -> dados::Resultado<std::optional<caixa::ItemDoCaixa>> {
            auto lida = TRY(caixa::leitura_por_codigo(c, *codigo));
            if (!lida) return std::nullopt;
            const auto& linha = lida->linha;
            // One inactive level is enough: an active variation of an inactive product is refused
            // too.
            if (!linha.produto_ativo || !linha.variacao_ativa) {
                return std::unexpected(dados::ErroDados::regra(
                    linha.descricao + " (" + dominio::rotulo_variacao(linha.tamanho, linha.cor) +
                    ") está desativado no cadastro e não pode ser vendido."));
            }
            // Unlike completar, this path does not call dados_extras_do_item: leitura_por_codigo
            // already brought fora, the promotions and atacado. An extra added to that function
            // needs filling here too if scans are to carry it.
            auto item = caixa::montar_item_da_variacao(linha);
            item.fora = lida->fora;
            item.promocoes = std::move(lida->promocoes);
            item.atacado = lida->atacado;
            // The flag came with the reading, so with the NFC-e off a scan is spared the fiscal
            // check.
            if (lida->nfce_ativa) TRY(anotar_pendencia_fiscal(c, item));
            return std::optional<caixa::ItemDoCaixa>(std::move(item));
        });
}

Retorno<std::vector<caixa::ItemDoCaixa>> caixa_itens_produto(const Chamada& ch, std::int64_t produto_id) {
    // The variations are read in a call that ends before the next connection is borrowed, so one
    // command does not hold two at once.
    auto linhas = TRY(dados::com_conexao(ch.pool(), caixa::variacoes_do_produto, produto_id));
    return dados::com_conexao(ch.pool(), [&](const dados::Conexao& c) -> dados::Resultado<std::vector<caixa::ItemDoCaixa>> {
        // Read once for the whole list, so that items completed on either side of midnight still
        // use the same day.
        const auto hoje = TRY(caixa::ler_data_de_hoje(c));
        std::vector<caixa::ItemDoCaixa> itens;
        itens.reserve(linhas.size());
        for (const auto& linha : linhas) {
            // Each item is completed in place after entering the list; if one fails, TRY drops the
            // whole list and returns the error. A product without variations gives an empty list.
            itens.push_back(caixa::montar_item_da_variacao(linha));
            TRY(caixa::dados_extras_do_item(itens.back(), c, hoje));
            TRY(anotar_pendencia_fiscal(c, itens.back()));
        }
        return itens;
    });
}

// Whatever the variation's state: a consignment or quote may still hold it.
Retorno<std::optional<caixa::ItemDoCaixa>> caixa_item_variacao(const Chamada& ch, std::int64_t variacao_id) {
    return dados::com_conexao(
        ch.pool(), [&](const dados::Conexao& c) -> dados::Resultado<std::optional<caixa::ItemDoCaixa>> {
            auto linha = TRY(caixa::variacao_por_id(c, variacao_id));
            // An unknown id is an empty success, not an error.
            if (!linha) return std::nullopt;
            return TRY(completar(c, *linha));
        });
}

Retorno<std::optional<dominio::VendaCompleta>> caixa_venda(const Chamada& ch, std::int64_t numero) {
    return caixa::carregar_venda(ch.pool(), numero);
}

Retorno<std::vector<dominio::VendaRecente>> caixa_vendas(const Chamada& ch) {
    return dados::com_conexao(ch.pool(), caixa::listar_vendas_recentes);
}

Retorno<ResultadoVenda> caixa_vender(const Chamada& ch, const dominio::PedidoVenda& pedido,
                                     const std::optional<Credencial>& autorizacao) {
    // Nothing is checked at this point: validation, authorisation and recording all happen inside
    // vender, which also handles absent credentials.
    return vender(ch, pedido, autorizacao);
}

Retorno<void> caixa_movimentar(const Chamada& ch, const dominio::MovimentoCaixa& bruto) {
    // From here on movimento is used and bruto is not, so the database and the audit see the same
    // normalised values.
    auto movimento = dominio::normalizar_movimento(bruto);
    if (!movimento) return std::unexpected(recusa(dominio::mensagem(movimento.error())));
    return gravar_e_auditar(
        ch,
        [&](const dados::Conexao& c) {
            // Computer and login are taken from the program's state and the session; the request
            // does not name them.
            return caixa::registrar_movimento(c, ch.estado.computador, *movimento, ch.ator().login);
        },
        [&] {
            return Auditoria{"caixa_movimento",
                             {{"tipo", dominio::nome_do_movimento(movimento->tipo)},
                              {"valor", movimento->valor},
                              {"motivo", movimento->motivo}}};
        });
}

Retorno<dominio::FechamentoDeCaixa> caixa_fechar(const Chamada& ch, std::int64_t contado) {
    if (auto ok = dominio::conferir_fundo_caixa(contado); !ok) {
        return std::unexpected(recusa(dominio::mensagem(ok.error())));
    }
    // If closing fails, TRY returns here, and neither the backup signal nor the printing happens.
    auto fechamento = TRY(gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return caixa::fechar_turno(c, ch.estado.computador, ch.ator().login, contado); },
        [&](const dominio::FechamentoDeCaixa& f) {
            return Auditoria{"caixa_fechado", {{"turno", f.turno_id}, {"esperado", f.esperado}, {"contado", f.contado},
                                               {"diferenca", f.diferenca}}};
        }));
    // The backup loop decides by itself whether a backup is due after a closing.
    if (ch.estado.sinal_backup) ch.estado.sinal_backup->acordar();
    // Printing comes last because the shift is already closed: a problem only fills
    // aviso_impressao, and the report is still returned.
    fechamento.aviso_impressao = imprimir_fechamento(ch, fechamento);
    return fechamento;
}

Retorno<dominio::VendaCompleta> caixa_cancelar(const Chamada& ch, std::int64_t numero, const std::string& motivo,
                                               const Credencial& autorizacao) {
    // The credential comes first: a wrong password counts even when the reason is wrong too.
    auto dono = autorizar_credencial(ch.estado, autorizacao, Permissao::cancelar_venda, "Só o dono pode cancelar uma venda.");
    if (!dono) return std::unexpected(recusa(dono.error()));
    auto normal = dominio::normalizar_motivo_cancelamento_venda(motivo);
    if (!normal) return std::unexpected(recusa(std::string(dominio::FRASE_MOTIVO_CANCELAMENTO)));
    const std::string& operador = ch.ator().login;
    return gravar_e_auditar(
        ch,
        [&](const dados::Conexao& c) {
            // Two people are passed on: dono, who authorised, and operador, who is signed in at
            // the till. They may be the same login.
            return caixa::cancelar_venda_em(c, {numero, *normal, dono->login, operador, ch.estado.computador});
        },
        [&](const dominio::VendaCompleta& v) {
            // The authoriser's login goes in as a separate last argument, while the operator is
            // kept among the details.
            return Auditoria{"venda_cancelada",
                             {{"venda", v.numero}, {"operador", operador},
                              {"motivo", std::string(dominio::aparar(motivo))}, {"total", v.resumo.total}},
                             dono->login};
        });
}

}  // namespace

// A command answers under the name given here, so a new function above also needs its own line.
void registrar_comandos_caixa(Comandos& c) {
    c.implementar("caixa_abrir", caixa_abrir);
    c.implementar("caixa_situacao", caixa_situacao);
    c.implementar("caixa_ler", caixa_ler);
    c.implementar("caixa_itens_produto", caixa_itens_produto);
    c.implementar("caixa_item_variacao", caixa_item_variacao);
    c.implementar("caixa_venda", caixa_venda);
    c.implementar("caixa_vendas", caixa_vendas);
    c.implementar("caixa_vender", caixa_vender);
    c.implementar("caixa_movimentar", caixa_movimentar);
    c.implementar("caixa_fechar", caixa_fechar);
    c.implementar("caixa_cancelar", caixa_cancelar);
}

}  // namespace balcora::app
