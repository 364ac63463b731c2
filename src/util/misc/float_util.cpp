/*
 * Classifies, steps and compares floating-point numbers, largely through their bit patterns, and
 * raises them to integer powers. With the sign bit masked off, IEEE patterns order like the
 * magnitudes they encode, so neighbouring values differ by one as integers. The public functions
 * choose the float or double layout for shared templates.
 */
#include "util/misc/float_util.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace prj {

namespace {

template <class F, class U>
struct Layout {
    static constexpr int kBits = sizeof(U) * 8;
    static constexpr U kSign = U(1) << (kBits - 1);
    static constexpr U kMagnitude = kSign - 1;
    // Infinity has all exponent bits set and a zero fraction, so a larger magnitude pattern is a
    // NaN.
    static constexpr U kExponent = std::bit_cast<U>(std::numeric_limits<F>::infinity());
};

template <class F, class U>
bool nan_bits(F x) {
    using L = Layout<F, U>;
    return (std::bit_cast<U>(x) & L::kMagnitude) > L::kExponent;
}

template <class F, class U>
bool inf_bits(F x) {
    using L = Layout<F, U>;
    return (std::bit_cast<U>(x) & L::kMagnitude) == L::kExponent;
}

template <class F, class U>
F next_after_bits(F a, F b) {
    using L = Layout<F, U>;
    if (nan_bits<F, U>(a)) return a;
    if (nan_bits<F, U>(b)) return b;
    if (a == b) return a;
    const U bits = std::bit_cast<U>(a);
    // Zero has no smaller magnitude to step through, so the result is the smallest subnormal with
    // b's sign.
    if ((bits & L::kMagnitude) == 0) {
        return std::bit_cast<F>(static_cast<U>((std::bit_cast<U>(b) & L::kSign) | 1));
    }
    // From -2 towards 1 both comparisons are true, so the magnitude shrinks; from 1 towards 2 they
    // differ, so it grows.
    const bool towards_zero = (a < b) == (a < 0);
    if (towards_zero) return std::bit_cast<F>(static_cast<U>(bits - 1));
    const U magnitude = (bits & L::kMagnitude) + 1;
    if (magnitude >= L::kExponent) return std::bit_cast<F>(static_cast<U>((bits & L::kSign) | L::kExponent));
    return std::bit_cast<F>(static_cast<U>((bits & L::kSign) | magnitude));
}

// Squares x once per exponent bit and multiplies in the powers whose bit is set: n = 5 uses x and
// x^4. An exponent of 0 gives 1.
template <class F>
F power(F x, int n) {
    const bool reciprocal = n < 0;
    // Widening before negating keeps the smallest int representable.
    unsigned long long e = reciprocal ? 0ull - static_cast<unsigned long long>(static_cast<long long>(n))
                                      : static_cast<unsigned long long>(n);
    F result = 1;
    for (; e != 0; e >>= 1) {
        if (e & 1) result *= x;
        x *= x;
    }
    return reciprocal ? F(1) / result : result;
}

// Returns 1 for identical bits, 2 when b is the very next value from a, otherwise 0.
template <class F, class U>
int near_bits(F a, F b) {
    if (std::bit_cast<U>(a) == std::bit_cast<U>(b)) return 1;
    return std::bit_cast<U>(next_after_bits<F, U>(a, b)) == std::bit_cast<U>(b) ? 2 : 0;
}

}  // namespace

float FloatInfinity() {
    return std::numeric_limits<float>::infinity();
}

bool IsNaN(float x) {
    return nan_bits<float, uint32_t>(x);
}

// False for negative zero and for NaN.
bool IsNegative(float x) {
    return x < 0.0f;
}

float NextAfter(float a, float b) {
    return next_after_bits<float, uint32_t>(a, b);
}

double NextAfter(double a, double b) {
    return next_after_bits<double, uint64_t>(a, b);
}

// The tolerance is inclusive, and a NaN operand gives false.
bool ApproximatelyEqual(double a, double b, double tolerance) {
    return tolerance >= std::fabs(b - a);
}

bool is_inf(double x) {
    return !std::isnan(x) && !std::isfinite(x);
}

bool is_inf(float x) {
    return inf_bits<float, uint32_t>(x);
}

bool is_nan(double x) {
    return nan_bits<double, uint64_t>(x);
}

bool is_nan(float x) {
    return nan_bits<float, uint32_t>(x);
}

float ipow(float x, int n) {
    return power(x, n);
}

double ipow(double x, int n) {
    return power(x, n);
}

long double ipow(long double x, int n) {
    return power(x, n);
}

int float_near(float a, float b) {
    return near_bits<float, uint32_t>(a, b);
}

int double_near(double a, double b) {
    return near_bits<double, uint64_t>(a, b);
}

float fmod_float(float a, float b) {
    return std::fmod(a, b);
}

// The limit itself counts as zero, and a NaN does not.
bool near_zero(float x) {
    return std::fabs(x) <= 0.000001;
}

}  // namespace prj
