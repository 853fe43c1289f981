/*
 * Each case runs a JSON value through the registry reader for one described type and folds the
 * outcome into a single string: "ok " plus the value written back, or the refusal text. Because of
 * that, one comparison covers reading, defaults, error wording and the writer's key order
 * together. The shapes come from registro_formas.hpp and from two types described here, one with
 * an integer of each width and one read and written by its own pair of functions. The later tests
 * check how long caller text is shortened in a refusal and how the audit form of a record orders
 * its keys.
 */
#include "dominio/registro.hpp"

#include <gtest/gtest.h>

#include "registro_formas.hpp"

namespace balcora::dominio::registro_teste {

// One field per integer type the reader is tested with. Each one starts at 0 and is described with
// a default, so a row can give only the field it is about and still get the others back as 0.
struct Inteiros {
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::uint8_t u8 = 0;
};
// The tag argument has no name because only its type matters: it picks this overload for Inteiros.
// The order of the fields here is the order in which the "ok" rows expect them to be written.
inline auto descrever(registro::De<Inteiros>) {
    using namespace registro;
    return livre("Inteiros", padrao("i64", &Inteiros::i64), padrao("u64", &Inteiros::u64),
                 padrao("i32", &Inteiros::i32), padrao("u32", &Inteiros::u32), padrao("u8", &Inteiros::u8));
}

// A shape of its own: a percentage written as text.
struct Porcento {
    int valor = 0;
};
// The test for a string has to come before the look at the text, because get_ref on a number
// throws instead of giving the caller a refusal. A 5 without quotes therefore ends as "invalid
// type: integer `5`, expected a percentage".
inline registro::Lido<Porcento> ler_porcento(const Json& v) {
    if (!v.is_string() || !v.get_ref<const std::string&>().ends_with("%"))
        return std::unexpected(registro::tipo_invalido(v, "a percentage"));
    // stoi stops at the first character that is not a digit, so "10%" gives 10 without cutting the
    // sign off first.
    return Porcento{std::stoi(v.get<std::string>())};
}
inline Json escrever_porcento(const Porcento& p) { return std::to_string(p.valor) + "%"; }
// The reader goes first and the writer second. The two must agree on the form: what one writes,
// such as "10%", the other has to accept.
inline registro::Proprio<Porcento> descrever(registro::De<Porcento>) { return {ler_porcento, escrever_porcento}; }

// Turns a read of any described type into text, so that types with nothing in common can be
// compared in one table. A value that was read is written again, not just reported as accepted:
// `[1,2]` read as an Item comes back as an object with both field names.
template <class T>
std::string ler_texto(const Json& v, const registro::Repeticoes& r) {
    // The empty path is the root of the value, the same form a repetition at the top level uses in
    // the table. The reader state holds a pointer to the repetitions, so they must outlive the
    // read, as the parameter does.
    registro::Leitura l{&r, ""};
    auto x = registro::ler<T>(v, l);
    return x ? "ok " + registro::escrever(*x).dump() : x.error();
}

// A plain function pointer is enough because each instance of ler_texto has the same signature,
// whatever its type. Repeated keys are handed over beside the text, since a parsed object keeps a
// key only once and can no longer show that it was there twice.
struct Caso {
    std::string (*ler)(const Json&, const registro::Repeticoes&);
    const char* entrada;
    std::string esperado;
    registro::Repeticoes repeticoes = {};
};

// Repetitions are matched by path. With "/itens/1" the second element is refused and the whole
// order with it, while "/itens/0/x" is not the path of an object that gets read, so the same text
// is accepted.
TEST(Registro, CadaFormaComCadaEntradaRuimDaOTextoDoLeitor) {
    const auto item = ler_texto<Item>;
    const auto pedido = ler_texto<Pedido>;
    const auto forma = ler_texto<Forma>;
    const auto regra = ler_texto<Regra>;
    const auto inteiros = ler_texto<Inteiros>;
    const auto porcentos = ler_texto<std::vector<Porcento>>;
    // The fields stand in described order. An input with its keys the other way round and the
    // array form both have to come back as exactly this text.
    const std::string um_item = R"({"variacao_id":1,"quantidade":2})";
    // The integer rows separate kind from range. 256 for a u8 is an integer that does not fit, so
    // it is an invalid value; 1e2 would fit as 100 but is parsed as floating point, so it is an
    // invalid type. 9223372036854775808 is one past the largest i64.
    const Caso casos[] = {
        // A strict record and its array form.
        {item, R"({"quantidade":2,"variacao_id":1})", "ok " + um_item},
        {item, R"([1,2])", "ok " + um_item},
        {item, R"({"variacao_id":1})", "missing field `quantidade`"},
        {item, R"({"variacao_id":1,"quantidade":2,"x":0})", "unknown field `x`, expected `variacao_id` or `quantidade`"},
        {item, R"({"variacao_id":"1","quantidade":2})", R"(invalid type: string "1", expected i64)"},
        {item, R"({"variacao_id":1.5,"quantidade":2})", "invalid type: floating point `1.5`, expected i64"},
        {item, R"({"variacao_id":1.0,"quantidade":2})", "invalid type: floating point `1.0`, expected i64"},
        {item, R"({"variacao_id":null,"quantidade":2})", "invalid type: null, expected i64"},
        {item, R"([1])", "invalid length 1, expected struct Item with 2 elements"},
        {item, R"([1,2,3])", "invalid length 3, expected fewer elements in array"},
        {item, R"(5)", "invalid type: integer `5`, expected struct Item"},
        {item, R"({"variacao_id":1,"quantidade":2})", "duplicate field `variacao_id`", {{"", "variacao_id"}}},
        // Nested records: the innermost failure is the text.
        {pedido, R"({"itens":[[1,2],{"variacao_id":1}],"forma":"pix"})", "missing field `quantidade`"},
        {pedido, R"({"itens":{},"forma":"pix"})", "invalid type: map, expected a sequence"},
        {pedido, R"({"itens":[],"forma":"pix","extra":1})",
         "unknown field `extra`, expected one of `itens`, `forma`, `regra`, `obs`, `vias`"},
        {pedido, R"({"itens":[]})", "missing field `forma`"},
        {pedido, R"({"itens":[],"forma":"pix","regra":null,"obs":null})",
         R"(ok {"itens":[],"forma":"pix","regra":null,"obs":null,"vias":1})"},
        // A key repeated inside one array element refuses that element only.
        {pedido, R"({"itens":[[1,2],{"variacao_id":1,"quantidade":2}],"forma":"pix"})",
         "duplicate field `variacao_id`", {{"/itens/1", "variacao_id"}}},
        {pedido, R"({"itens":[[1,2],{"variacao_id":1,"quantidade":2}],"forma":"pix"})",
         R"(ok {"itens":[{"variacao_id":1,"quantidade":2},{"variacao_id":1,"quantidade":2}],"forma":"pix","regra":null,"obs":null,"vias":1})",
         {{"/itens/0/x", "variacao_id"}}},
        // Unit enumerations.
        {forma, R"("debito")", R"(ok "debito")"},
        {forma, R"({"pix":null})", R"(ok "pix")"},
        {forma, R"("cheque")", "unknown variant `cheque`, expected one of `dinheiro`, `pix`, `debito`"},
        {forma, R"({"cheque":null})", "unknown variant `cheque`, expected one of `dinheiro`, `pix`, `debito`"},
        {forma, R"({"pix":1})", "invalid type: integer `1`, expected unit"},
        {forma, R"({})", "invalid value: map, expected map with a single key"},
        {forma, R"({"pix":null,"debito":null})", "invalid value: map, expected map with a single key"},
        {forma, R"(true)", "invalid type: boolean `true`, expected string or map"},
        // Tagged variants: the tag anywhere, written first.
        {regra, R"({"leve":3,"pague":2,"tipo":"leve_pague"})", R"(ok {"tipo":"leve_pague","leve":3,"pague":2})"},
        {regra, R"({"outra":1,"percentual":500,"tipo":"percentual"})", R"(ok {"tipo":"percentual","percentual":500})"},
        {regra, R"({"leve":3,"pague":2})", "missing field `tipo`"},
        {regra, R"({"leve":3,"tipo":"leve_pague"})", "missing field `pague`"},
        {regra, R"({"tipo":"brinde"})", "unknown variant `brinde`, expected `percentual` or `leve_pague`"},
        {regra, R"({"tipo":1})", "invalid type: integer `1`, expected variant identifier"},
        {regra, R"({"percentual":-1,"tipo":"percentual"})", "invalid value: integer `-1`, expected u32"},
        {regra, R"([])", "invalid type: sequence, expected internally tagged enum Regra"},
        // Integers at and past each type's bounds.
        {inteiros, R"({"i64":9223372036854775807,"u64":18446744073709551615})",
         R"(ok {"i64":9223372036854775807,"u64":18446744073709551615,"i32":0,"u32":0,"u8":0})"},
        {inteiros, R"({"i64":-9223372036854775808})",
         R"(ok {"i64":-9223372036854775808,"u64":0,"i32":0,"u32":0,"u8":0})"},
        {inteiros, R"({"i64":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
        {inteiros, R"({"u64":-1})", "invalid value: integer `-1`, expected u64"},
        {inteiros, R"({"i32":-2147483648,"u32":4294967295,"u8":255})",
         R"(ok {"i64":0,"u64":0,"i32":-2147483648,"u32":4294967295,"u8":255})"},
        {inteiros, R"({"i32":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {inteiros, R"({"i32":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {inteiros, R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {inteiros, R"({"u8":256})", "invalid value: integer `256`, expected u8"},
        {inteiros, R"({"u8":-1})", "invalid value: integer `-1`, expected u8"},
        {inteiros, R"({"u8":1e2})", "invalid type: floating point `100.0`, expected u8"},
        {inteiros, R"({"u8":"1"})", R"(invalid type: string "1", expected u8)"},
        // A type read and written by hand.
        {porcentos, R"(["10%","5%"])", R"(ok ["10%","5%"])"},
        {porcentos, R"(["10%",5])", "invalid type: integer `5`, expected a percentage"},
    };
    // The text is parsed here, so a row can show its own input when it fails. Rows must hold
    // well-formed JSON, because parse throws on anything else and the reader would not be reached.
    for (const auto& c : casos) {
        EXPECT_EQ(c.ler(Json::parse(c.entrada), c.repeticoes), c.esperado) << c.entrada;
    }
}

// The caller's text comes back only as a short prefix, cut where a character starts.
TEST(Registro, ValorCompridoCitadoSoNoComeco) {
    // 1,048,576 bytes, so a refusal that quoted the whole value would be a megabyte long.
    const std::string mega(1 << 20, 'a');
    // Exactly the longest text that is quoted whole. With 40 characters there is no ellipsis; with
    // one more the first 40 are kept and the ellipsis follows.
    const std::string quarenta(40, 'a');
    // 82 bytes in all. The expected prefix is 80 bytes, which is 40 whole characters, so the limit
    // counts characters: a limit of 40 bytes would leave only 20 of them.
    std::string acentos;  // 41 two-byte characters
    for (int i = 0; i < 41; ++i) acentos += "ã";
    // The input is a ready Json value rather than text, so the long strings need no quoting or
    // parsing.
    struct CasoLongo {
        std::string (*ler)(const Json&, const registro::Repeticoes&);
        Json entrada;
        std::string esperado;
    };
    // The same cut applies in the three places where caller text can appear: a value of the wrong
    // type, the name of a variant and the name of a field.
    const CasoLongo casos[] = {
        {ler_texto<Inteiros>, Json{{"u8", mega}}, "invalid type: string \"" + quarenta + "…\", expected u8"},
        {ler_texto<Inteiros>, Json{{"u8", quarenta}}, "invalid type: string \"" + quarenta + "\", expected u8"},
        {ler_texto<Inteiros>, Json{{"u8", acentos}},
         "invalid type: string \"" + acentos.substr(0, 80) + "…\", expected u8"},
        {ler_texto<Forma>, Json(mega), "unknown variant `" + quarenta + "…`, expected one of `dinheiro`, `pix`, `debito`"},
        {ler_texto<Item>, Json{{"variacao_id", 1}, {"quantidade", 2}, {mega, 0}},
         "unknown field `" + quarenta + "…`, expected `variacao_id` or `quantidade`"},
    };
    for (const auto& c : casos) {
        const auto texto = c.ler(c.entrada, {});
        // EXPECT_EQ would print both strings in full on a failure. Comparing inside EXPECT_TRUE
        // keeps the report to the first 200 bytes and the size, and substr accepts a text shorter
        // than that.
        EXPECT_TRUE(texto == c.esperado) << texto.substr(0, 200) << " (" << texto.size() << " bytes)";
    }
}

// The same record is written in both forms. The plain form keeps described order and puts the tag
// first; the audit form sorts by key at each depth, so `quantidade` moves ahead of `variacao_id`
// inside the list and `tipo` goes from first to last inside the rule. An empty `obs` is written as
// null in both.
TEST(Registro, DetalheDeAuditoriaOrdenaAsChavesEmCadaNivel) {
    Pedido p{{{7, 1}}, Forma::pix, Regra{LevePague{3, 2}}, std::nullopt, 2};
    EXPECT_EQ(registro::escrever(p).dump(),
              R"({"itens":[{"variacao_id":7,"quantidade":1}],"forma":"pix","regra":{"tipo":"leve_pague","leve":3,"pague":2},"obs":null,"vias":2})");
    EXPECT_EQ(registro::detalhe_auditoria(p).dump(),
              R"({"forma":"pix","itens":[{"quantidade":1,"variacao_id":7}],"obs":null,"regra":{"leve":3,"pague":2,"tipo":"leve_pague"},"vias":2})");
}

}  // namespace balcora::dominio::registro_teste
