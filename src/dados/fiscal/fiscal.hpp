#pragma once
// The fiscal settings and records: the issuer row with its sealed CSC and the
// NFC-e switch, tax profiles, the products' fiscal columns, each computer's
// NFC-e series, the numbering per CNPJ and series, the stored fiscal documents
// and the store's PIX key. Every function runs on the connection it is given;
// those that write several statements open BEGIN IMMEDIATE there, or a
// savepoint when the caller already holds a transaction, so a sale can call
// them inside its own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dados/sqlite.hpp"
#include "dominio/descricao.hpp"
#include "dominio/fiscal/nfce.hpp"
#include "dominio/pix.hpp"

namespace balcora::dados {

// The row of config_fiscal as stored: the issuer's JSON text is parsed by the caller.
struct ConfigFiscal {
    std::string emitente{};
    std::optional<Bytes> csc_protegido{};
    bool nfce_ativa = false;
};
inline auto descrever(dominio::registro::De<ConfigFiscal>) {
    namespace r = dominio::registro;
    return r::livre("ConfigFiscal", r::campo("emitente", &ConfigFiscal::emitente),
                    r::campo("csc_protegido", &ConfigFiscal::csc_protegido),
                    r::campo("nfce_ativa", &ConfigFiscal::nfce_ativa));
}

Resultado<std::optional<ConfigFiscal>> ler_config_fiscal(const Conexao& c);
// The upsert of row 1; without a new sealed CSC the stored one stays.
Resultado<void> gravar_config_fiscal(const Conexao& c, std::string_view emitente_json,
                                     const std::optional<Bytes>& csc_protegido, bool nfce_ativa,
                                     std::string_view usuario);
// Active products without NCM or without tax profile.
Resultado<std::int64_t> contar_pendencias_fiscais(const Conexao& c);

struct PerfilGravado {
    std::int64_t id = 0;
    std::string nome{};
    std::string dados{};       // the profile's JSON text, parsed by the caller
    std::int64_t produtos = 0;  // active products that use it
};
inline auto descrever(dominio::registro::De<PerfilGravado>) {
    namespace r = dominio::registro;
    return r::livre("PerfilGravado", r::campo("id", &PerfilGravado::id), r::campo("nome", &PerfilGravado::nome),
                    r::campo("dados", &PerfilGravado::dados), r::campo("produtos", &PerfilGravado::produtos));
}
Resultado<std::vector<PerfilGravado>> listar_perfis_tributarios(const Conexao& c);
// Inserts (no id) or replaces a profile; "Já existe um perfil com esse nome." and "Perfil não
// encontrado." come back as rule failures.
Resultado<std::int64_t> gravar_perfil_tributario(const Conexao& c, std::optional<std::int64_t> id,
                                                 std::string_view nome, std::string_view dados);

struct ProdutoFiscal {
    std::int64_t id = 0;
    std::string descricao{};
    std::int64_t categoria_id = 0;
    std::string categoria{};
    std::optional<std::string> ncm{};
    std::optional<std::string> cest{};
    std::int64_t origem = 0;
    std::optional<std::int64_t> perfil_id{};
};
// Also the JSON of the fiscal screen's product list.
inline auto descrever(dominio::registro::De<ProdutoFiscal>) {
    namespace r = dominio::registro;
    return r::livre("ProdutoFiscal", r::campo("id", &ProdutoFiscal::id), r::campo("descricao", &ProdutoFiscal::descricao),
                    r::campo("categoria_id", &ProdutoFiscal::categoria_id),
                    r::campo("categoria", &ProdutoFiscal::categoria), r::campo("ncm", &ProdutoFiscal::ncm),
                    r::campo("cest", &ProdutoFiscal::cest), r::campo("origem", &ProdutoFiscal::origem),
                    r::campo("perfil_id", &ProdutoFiscal::perfil_id));
}
// Active products, pending ones first, then by description; at most 5000.
Resultado<std::vector<ProdutoFiscal>> listar_produtos_fiscais(const Conexao& c, bool so_pendentes);
// Writes the four fiscal columns together; "Perfil não encontrado." and "Produto não encontrado."
// as rule failures.
Resultado<void> gravar_fiscal_do_produto(const Conexao& c, std::int64_t produto,
                                         const std::optional<std::string>& ncm,
                                         const std::optional<std::string>& cest, std::int64_t origem,
                                         std::optional<std::int64_t> perfil);
// Gives the profile to every product of the category, active or not; the number changed.
Resultado<std::int64_t> atribuir_perfil_a_categoria(const Conexao& c, std::int64_t perfil, std::int64_t categoria);

// The fiscal data of a sold variation: its product's columns and the profile's JSON text.
struct FiscalDaVariacao {
    std::string descricao{};
    std::int64_t preco = 0;  // the catalogue price, before promotions
    std::optional<std::string> ncm{};
    std::optional<std::string> cest{};
    std::int64_t origem = 0;
    std::optional<std::string> perfil{};
};
inline auto descrever(dominio::registro::De<FiscalDaVariacao>) {
    namespace r = dominio::registro;
    return r::livre("FiscalDaVariacao", r::campo("descricao", &FiscalDaVariacao::descricao),
                    r::campo("preco", &FiscalDaVariacao::preco), r::campo("ncm", &FiscalDaVariacao::ncm),
                    r::campo("cest", &FiscalDaVariacao::cest), r::campo("origem", &FiscalDaVariacao::origem),
                    r::campo("perfil", &FiscalDaVariacao::perfil));
}
// None when the variation does not exist.
Resultado<std::optional<FiscalDaVariacao>> ler_fiscal_da_variacao(const Conexao& c, std::int64_t variacao);
// The registered CPF of a customer, none when no customer has that id.
Resultado<std::optional<std::string>> ler_cpf_do_cliente(const Conexao& c, std::int64_t cliente);

struct DocumentoListado {
    std::int64_t id = 0;
    std::int64_t venda_id = 0;
    std::int64_t serie = 0;
    std::int64_t numero = 0;
    std::string chave{};
    std::int64_t ambiente = 0;
    std::string situacao{};
    std::int64_t valor_centavos = 0;
    std::optional<std::string> ultimo_retorno{};
    std::string criado_em{};
};
// Also the JSON of the fiscal screen's document list.
inline auto descrever(dominio::registro::De<DocumentoListado>) {
    namespace r = dominio::registro;
    return r::livre("DocumentoListado", r::campo("id", &DocumentoListado::id),
                    r::campo("venda_id", &DocumentoListado::venda_id), r::campo("serie", &DocumentoListado::serie),
                    r::campo("numero", &DocumentoListado::numero), r::campo("chave", &DocumentoListado::chave),
                    r::campo("ambiente", &DocumentoListado::ambiente), r::campo("situacao", &DocumentoListado::situacao),
                    r::campo("valor_centavos", &DocumentoListado::valor_centavos),
                    r::campo("ultimo_retorno", &DocumentoListado::ultimo_retorno),
                    r::campo("criado_em", &DocumentoListado::criado_em));
}
// The most recent documents, newest first; the count is held between 1 and 500.
Resultado<std::vector<DocumentoListado>> listar_documentos_fiscais(const Conexao& c, std::int64_t quantos);
// The stored XML of one document, none when the id does not exist.
Resultado<std::optional<std::string>> ler_xml_do_documento(const Conexao& c, std::int64_t id);

// A sale's stored NFC-e, as printing reads it.
struct NfceDaVenda {
    std::int64_t serie = 0;
    std::int64_t numero = 0;
    std::string chave{};
    std::int64_t ambiente = 0;
    std::string qr_code{};
    std::string url_chave{};
    std::string data_emissao{};
    std::optional<std::string> consumidor{};
    std::optional<std::string> protocolo{};
};
inline auto descrever(dominio::registro::De<NfceDaVenda>) {
    namespace r = dominio::registro;
    return r::livre("NfceDaVenda", r::campo("serie", &NfceDaVenda::serie), r::campo("numero", &NfceDaVenda::numero),
                    r::campo("chave", &NfceDaVenda::chave), r::campo("ambiente", &NfceDaVenda::ambiente),
                    r::campo("qr_code", &NfceDaVenda::qr_code), r::campo("url_chave", &NfceDaVenda::url_chave),
                    r::campo("data_emissao", &NfceDaVenda::data_emissao),
                    r::campo("consumidor", &NfceDaVenda::consumidor), r::campo("protocolo", &NfceDaVenda::protocolo));
}
Resultado<std::optional<NfceDaVenda>> ler_nfce_da_venda(const Conexao& c, std::int64_t venda);

// Local date-time with its UTC offset, as the database's clock gives it: 2026-03-15T10:20:30-03:00.
Resultado<std::string> agora_com_fuso(const Conexao& c);

// This computer's series: the one it owns, or the smallest free one, recorded for good.
Resultado<std::int64_t> reservar_serie_nfce(const Conexao& c, std::string_view computador);

struct NfceGravada {
    std::int64_t id = 0;
    std::int64_t numero = 0;
};
// Takes the next number of the CNPJ and series, lets `montar` build the document for it and stores
// it 'pendente'. A refusal of `montar` (its sentence, as a rule failure) or any failure rolls back
// the number too; a sale that already has a document gets "NFC-e nº {n} já existia para esta venda:
// nada foi gerado de novo." and nothing is taken.
Resultado<NfceGravada> numerar_e_gravar_nfce(
    const Conexao& c, std::int64_t venda, std::string_view cnpj, std::int64_t serie, int ambiente,
    const std::function<std::expected<dominio::DocumentoNfce, std::string>(std::int64_t numero)>& montar);

Resultado<std::optional<dominio::DadosPix>> ler_config_pix(const Conexao& c);
Resultado<void> gravar_config_pix(const Conexao& c, const dominio::DadosPix& pix, std::string_view usuario);

}  // namespace balcora::dados
