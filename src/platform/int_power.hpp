// A real raised to an integer power, as the time-step multipliers are.
//
// Every place that raises a time-step multiplier to the number of steps of a
// period uses this routine, so that the step lengths of the driver, of the
// observation times and of the sensitivity process agree to the last bit.
// It multiplies by repeated squaring in the precision of the operand, the
// way the Fortran run-time library evaluates x**n for an integer n.
#pragma once

namespace vld {

template <class T>
constexpr T int_power(T x, int n) {
    unsigned int k = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
    T y = (k % 2u) != 0u ? x : T(1);
    while ((k >>= 1u) != 0u) {
        x = x * x;
        if ((k % 2u) != 0u) y = y * x;
    }
    return n < 0 ? T(1) / y : y;
}

}  // namespace vld
