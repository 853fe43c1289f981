#pragma once
// TRY: the value of a std::expected, or return its error from the enclosing
// function (a statement expression, accepted by GCC and Clang).
//
//     auto loja = TRY(dados::ler_loja(c));       // loja is the value
//     TRY(dados::gravar_nome_loja(c, nome));     // expected<void, E> too
//
// The error converts to the enclosing function's error type, so an ErroDados
// returned from a command body becomes its Falha (sentence and cause).
#include <expected>
#include <utility>

#define TRY(...)                                                              \
    ({                                                                        \
        auto&& balcora_try_r_ = (__VA_ARGS__);                                \
        if (!balcora_try_r_) return std::unexpected(std::move(balcora_try_r_).error()); \
        std::move(balcora_try_r_).value();                                    \
    })
