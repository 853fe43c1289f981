#pragma once
// Integer helpers shared by the money and calendar rules.

namespace balcora::dominio {

// Division rounded towards minus infinity; C++ rounds towards zero, which is wrong for negatives.
template <class T, class U>
constexpr T dividir_piso(T n, U divisor) {
    const T d = static_cast<T>(divisor);
    T q = n / d;
    if (n % d != 0 && ((n < 0) != (d < 0))) --q;
    return q;
}

}  // namespace balcora::dominio
