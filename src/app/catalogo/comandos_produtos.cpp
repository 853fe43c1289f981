// The product screen: the list and its search, one product with its grid and
// balances, saving a product with its variations, and its photo.
#include "app/catalogo/base64.hpp"
#include "app/comandos.hpp"
#include "app/efeitos.hpp"
#include "app/guarda.hpp"
#include "dados/produtos/fotos.hpp"
#include "dados/produtos/listagem.hpp"
#include "dados/produtos/produtos.hpp"
#include "dominio/catalogo/cadastro.hpp"
#include "dominio/produto.hpp"
#include "dominio/texto.hpp"

namespace balcora::app {

namespace {

// The Base64 form of 204,800 bytes is 273,068 characters; a longer text is refused before decoding.
constexpr std::size_t maior_texto_foto = 273'074;

Retorno<std::vector<dados::ResumoDoProduto>> produtos_listar(const Chamada& ch, const std::string& busca) {
    // This guard depends on the state of the program and not on the search text, so a refusal
    // comes back before a connection is taken.
    if (auto fora = exigir_fora_da_estacao(ch.estado); !fora) return std::unexpected(Falha(fora.error()));
    return dados::com_conexao(ch.pool(), dados::listar_produtos, busca);
}

Retorno<dados::ProdutoCompleto> produto_obter(const Chamada& ch, std::int64_t id) {
    auto produto = TRY(dados::com_conexao(ch.pool(), dados::ler_produto, id));
    // A missing product is a failure with its own message here. The photo command below treats a
    // missing photo as an ordinary empty answer instead.
    if (!produto) return std::unexpected(Falha("Produto não encontrado."));
    // The move matters because the value sits inside an optional: returning it plainly would copy
    // the whole product with its grid.
    return std::move(*produto);
}

// The presence of the id decides between the two uses: absent creates a product, present changes
// that one. The answer is the id reported by the save, so a caller that created a product learns
// its number.
Retorno<std::int64_t> produto_salvar(const Chamada& ch, std::optional<std::int64_t> id,
                                     const dominio::DadosProduto& produto) {
    auto normal = dominio::normalizar_produto(produto);
    if (!normal) return std::unexpected(Falha(dominio::mensagem(normal.error())));
    // What the audit shows as "before": read outside the save's transaction.
    std::optional<dominio::Dinheiro> preco_antes;
    std::optional<dominio::Atacado> atacado_antes;
    // Both "before" values stay empty for a new product, and also when the id finds nothing; that
    // second case is not refused here but left to the save.
    if (id) {
        if (auto antes = TRY(dados::com_conexao(ch.pool(), dados::ler_produto, *id))) {
            preco_antes = antes->preco;
            atacado_antes = antes->atacado;
        }
    }
    const std::string& login = ch.ator().login;
    return gravar_e_auditar(
        ch, [&](const dados::Conexao& c) { return dados::salvar_produto(c, id, *normal, login); },
        [&](std::int64_t produto_id) {
            // The event name follows the id given by the caller, while produto_id comes from the
            // save, so the record of a new product carries its number too.
            return Auditoria{id ? "produto_alterado" : "produto_criado",
                             {{"atacado", registro::detalhe_auditoria(normal->atacado)},
                              {"atacado_antes", registro::detalhe_auditoria(atacado_antes)},
                              {"descricao", normal->descricao},
                              {"preco", normal->preco},
                              {"preco_antes", registro::detalhe_auditoria(preco_antes)},
                              {"produto_id", produto_id},
                              {"variacoes", produto.variacoes.size()}}};
        });
}

// Text size and decoding are judged before the product's existence, the JPEG
// rules after it. Each statement runs by itself.
Retorno<void> produto_foto_salvar(const Chamada& ch, std::int64_t id, const std::optional<std::string>& jpeg) {
    // Stays empty when no photo was sent, and from then on empty means "remove the photo". Text
    // that cannot be decoded must return early, or it would look like a removal.
    std::optional<std::vector<std::uint8_t>> bytes;
    if (jpeg) {
        // The byte size is compared first because it costs nothing, and a text never has more
        // characters than bytes, so counting is needed just for the long ones. The limit leaves
        // slack over 273,068: a text of 273,072 characters can decode to 204,804 bytes, passes
        // here and is left to the JPEG rules. A text of 300,000 bytes made of two-byte characters
        // counts as 150,000, passes too, and is refused by the decoder.
        if (jpeg->size() > maior_texto_foto && dominio::contar_caracteres(*jpeg) > maior_texto_foto)
            return std::unexpected(Falha("A foto passou de 200 KB. Escolha outra imagem."));
        bytes = de_base64_estrito(*jpeg);
        if (!bytes) return std::unexpected(Falha("Não deu para ler a imagem. Escolha outra."));
    }
    auto& pool = ch.pool();
    // Applies to removal as well: asking to remove the photo of an unknown product is a failure,
    // not a silent success.
    if (!TRY(dados::com_conexao(pool, dados::produto_existe, id))) return std::unexpected(Falha("Produto não encontrado."));
    // A removal has no bytes to judge, so it skips the JPEG rules.
    if (bytes && !dominio::foto_jpeg_valida(*bytes))
        return std::unexpected(Falha("A foto precisa ser uma imagem JPEG de até 200 KB. Escolha outra imagem."));
    return gravar_e_auditar(
        ch,
        [&]() -> dados::Resultado<void> {
            // The span does not own the bytes. They live in the enclosing function, which outlasts
            // the write.
            if (bytes) return dados::com_conexao(pool, dados::gravar_foto, id, std::span<const std::uint8_t>(*bytes));
            return dados::com_conexao(pool, dados::remover_foto, id);
        },
        [&] { return Auditoria{"produto_foto", {{"foto", bytes.has_value()}, {"produto_id", id}}}; });
}

Retorno<std::optional<std::string>> produto_foto(const Chamada& ch, std::int64_t id) {
    auto foto = TRY(dados::com_conexao(ch.pool(), dados::ler_foto, id));
    // No photo is a success holding an empty optional, so the screen can tell it from a failed
    // read.
    if (!foto) return std::optional<std::string>{};
    return std::optional<std::string>(para_base64(*foto));
}

}  // namespace

void registrar_comandos_produtos(Comandos& c) {
    c.implementar("produtos_listar", produtos_listar);
    c.implementar("produto_obter", produto_obter);
    c.implementar("produto_salvar", produto_salvar);
    c.implementar("produto_foto_salvar", produto_foto_salvar);
    c.implementar("produto_foto", produto_foto);
}

}  // namespace balcora::app
