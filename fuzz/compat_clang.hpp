/*
 * A result is held as either a value or an error: the general template keeps both alternatives in
 * one variant, and the void form keeps only an optional error. A function fails by returning an
 * unexpected, which converts implicitly into the error side of whichever expected it returns.
 * Callers test has_value() or the bool conversion first, because *, -> and error() read their side
 * without a check, while value() aborts on a failed result.
 */
#pragma once
// Forced into every fuzzing compile. The installed clang cannot use the
// standard library's std::expected (it lacks conditionally trivial special
// members), so when the library does not offer it this header supplies the
// small subset of it that the domain rules use. Nothing outside the fuzz build
// sees this file.
#include <version>

#if !defined(__cpp_lib_expected)
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace std {

template <class E>
class unexpected {
public:
    constexpr explicit unexpected(E e) : e_(std::move(e)) {}
    constexpr const E& error() const& noexcept { return e_; }
    constexpr E& error() & noexcept { return e_; }
    constexpr E&& error() && noexcept { return std::move(e_); }
    friend constexpr bool operator==(const unexpected& a, const unexpected& b) { return a.e_ == b.e_; }

private:
    E e_;
};
// Deduces E from the argument by value, so a string literal gives unexpected<const char*>; the
// converting constructors below then build the real error type from it.
template <class E>
unexpected(E) -> unexpected<E>;

// The alternatives are addressed by index, 0 for the value and 1 for the error, never by type, so
// T and E may be the same type.
template <class T, class E>
class expected {
public:
    using value_type = T;
    using error_type = E;

    constexpr expected()
        requires std::is_default_constructible_v<T>
        : v_(std::in_place_index<0>) {}
    // The exclusion of expected itself leaves copies and moves to their own constructors. The
    // default U = T lets a braced list initialise the value.
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, expected> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t>)
    constexpr expected(U&& u) : v_(std::in_place_index<0>, std::forward<U>(u)) {}
    template <class G>
    constexpr expected(const unexpected<G>& u) : v_(std::in_place_index<1>, u.error()) {}
    template <class G>
    constexpr expected(unexpected<G>&& u) : v_(std::in_place_index<1>, std::move(u).error()) {}

    constexpr bool has_value() const noexcept { return v_.index() == 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }

    constexpr T& operator*() & { return *std::get_if<0>(&v_); }
    constexpr const T& operator*() const& { return *std::get_if<0>(&v_); }
    constexpr T&& operator*() && { return std::move(*std::get_if<0>(&v_)); }
    constexpr T* operator->() { return std::get_if<0>(&v_); }
    constexpr const T* operator->() const { return std::get_if<0>(&v_); }

    // The comma runs the check before the read; in **this the inner star gives this object and the
    // outer one calls operator* above.
    constexpr T& value() & { return verificado(), **this; }
    constexpr const T& value() const& { return verificado(), **this; }
    constexpr T&& value() && { return verificado(), std::move(**this); }
    constexpr const E& error() const& { return *std::get_if<1>(&v_); }
    constexpr E& error() & { return *std::get_if<1>(&v_); }

    // The fallback argument is evaluated by the caller even when a value is present; only its
    // conversion to T is skipped.
    template <class U>
    constexpr T value_or(U&& u) const& {
        return has_value() ? **this : static_cast<T>(std::forward<U>(u));
    }
    template <class U>
    constexpr T value_or(U&& u) && {
        return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(u));
    }

    // The variant compares the index first, so a value never equals an error, even with equal
    // contents.
    friend constexpr bool operator==(const expected& a, const expected& b) { return a.v_ == b.v_; }
    template <class G>
    friend constexpr bool operator==(const expected& a, const unexpected<G>& u) {
        return !a.has_value() && a.error() == u.error();
    }
    // A failed result is unequal to every plain value. The constraint leaves comparisons between
    // two results of the same type to the overload above.
    template <class U>
        requires(!std::is_same_v<U, expected>)
    friend constexpr bool operator==(const expected& a, const U& v) {
        return a.has_value() && *a == v;
    }

private:
    constexpr void verificado() const {
        if (!has_value()) std::abort();
    }
    std::variant<T, E> v_;
};

// Success carries no data, so an empty optional means success and has_value() is the inverse of
// the optional's own.
template <class E>
class expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    constexpr expected() noexcept = default;
    template <class G>
    constexpr expected(const unexpected<G>& u) : e_(u.error()) {}
    template <class G>
    constexpr expected(unexpected<G>&& u) : e_(std::move(u).error()) {}

    constexpr bool has_value() const noexcept { return !e_.has_value(); }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr void value() const {
        if (!has_value()) std::abort();
    }
    constexpr const E& error() const& { return *e_; }
    constexpr E& error() & { return *e_; }

    friend constexpr bool operator==(const expected& a, const expected& b) { return a.e_ == b.e_; }
    template <class G>
    friend constexpr bool operator==(const expected& a, const unexpected<G>& u) {
        return !a.has_value() && a.error() == u.error();
    }

private:
    std::optional<E> e_;
};

}  // namespace std
#endif
