// The interpolators of the key-track player and the value arithmetic by value kind. Integer and
// colour tracks work in 20.12 fixed point with 32-bit wrapping arithmetic; signed shifts are
// arithmetic. Only float tracks use floating point.
#include "effect/behaviour/qmx_key_track.h"

namespace {

using KI = QmxKeyInterpolator;

// Rows: value kinds 0-9; columns: modes 0 step, 1 linear, 2 quadratic, 3 none, 4 smoothstep,
// 5 eased.
constexpr QmxKeyInterpolator kKeyInterpolators[QMX_VALUE_KIND_COUNT][6] = {
    {KI::Step, KI::SignedLinear, KI::SignedQuadratic, KI::None, KI::SignedSmoothstep, KI::None},
    {KI::Step, KI::UnsignedLinear, KI::None, KI::None, KI::None, KI::None},
    {KI::FloatStep, KI::FloatLinear, KI::FloatQuadratic, KI::None, KI::FloatSmoothstep, KI::FloatEased},
    {KI::Step, KI::ColorLinear, KI::ColorQuadratic, KI::None, KI::ColorSmoothstep, KI::None},
    {KI::None, KI::None, KI::None, KI::None, KI::None, KI::None},
    {KI::None, KI::None, KI::None, KI::None, KI::None, KI::None},
    {KI::Step, KI::SignedLinear, KI::SignedQuadratic, KI::None, KI::SignedSmoothstep, KI::None},
    {KI::Step, KI::None, KI::None, KI::None, KI::None, KI::None},
    {KI::Step, KI::None, KI::None, KI::None, KI::None, KI::None},
    {KI::None, KI::None, KI::None, KI::None, KI::None, KI::None},
};

// Arithmetic shift of a 32-bit word taken as signed.
uint32_t KeySignedShift12(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v) >> 12);
}

// Weights a and b by 4096 - p and p and leaves the sum scaled by 4096, so the caller picks a
// signed or unsigned shift. With a = 100, b = 200, p = 1024 the sum is 3072 * 100 + 1024 * 200 =
// 512000, which shifts down to 125.
uint32_t KeyFixedLinear(uint32_t a, uint32_t b, uint32_t p) {
    const uint32_t q = 4096u - p;
    return q * a + p * b;
}

// The control value c takes the middle weight 2qp. Each weight is cut back to 12 fraction bits
// before it multiplies a value, and 2048 rounds the final shift to nearest. At p = 2048 the
// weights of a, c and b are 1024, 2048 and 1024, so a = 0, c = 200, b = 100 give 125.
uint32_t KeyFixedQuadratic(uint32_t a, uint32_t b, uint32_t c, uint32_t p) {
    const uint32_t q = 4096u - p;
    const uint32_t sum = KeySignedShift12(q * q) * a + KeySignedShift12(2u * q * p) * c + KeySignedShift12(p * p) * b + 2048u;
    return KeySignedShift12(sum);
}

// Here s is p squared, t twice p cubed and w three times p squared, each with 12 fraction bits.
// The two weights add up to 4096: p = 1024 gives s = 256, t = 128, w = 768, hence 3456 for a and
// 640 for b. The result still needs the shift by 12.
uint32_t KeyFixedSmoothstepSum(uint32_t a, uint32_t b, uint32_t p) {
    const uint32_t s = (p * p) >> 12;
    const uint32_t t = ((s * p) >> 12) * 2u;
    const uint32_t w = 3u * s;
    return (t - w + 4096u) * a + (w - t) * b;
}

// In both branches k is the slope at x = 0 in multiples of b - a, and x = 1 reaches b. From 0 to
// 10 at x = 0.5, k = 0 gives 2.5 (slow start), k = 1 gives 5 (linear) and k = 2 gives 7.5 (fast
// start).
float KeyFloatEased(float a, float b, float k, float x) {
    const float d = b - a;
    if (k <= 1.0f) return a + (k * d) * x + (d - k * d) * x * x;
    const float e = (2.0f - k) * d;
    return a + e * x - (d - e) * (x - 2.0f) * x;
}

// Runs f on each of the four bytes separately, so no carry passes between channels. Only the low
// byte of a result is kept: 300 would become 44, so an f that can exceed 255 has to clamp itself.
template <class PerByte>
uint32_t KeyPerColorByte(uint32_t a, uint32_t b, uint32_t c, PerByte f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = f((a >> shift) & 0xFFu, (b >> shift) & 0xFFu, (c >> shift) & 0xFFu);
        out |= (v & 0xFFu) << shift;
    }
    return out;
}

}  // namespace

QmxKeyInterpolator QmxKeyGetInterpolator(uint32_t kind, uint16_t mode) {
    // Both indices are checked before the table is read; an unknown kind or mode behaves like an
    // empty table cell.
    if (kind >= QMX_VALUE_KIND_COUNT || mode >= 6) return QmxKeyInterpolator::None;
    return kKeyInterpolators[kind][mode];
}

uint32_t QmxKeyRunInterpolator(QmxKeyInterpolator interpolator, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t position) {
    const uint32_t p = position;
    // All words are reinterpreted as floats up front, but only the float cases use these copies;
    // the others work on the raw words.
    const float x = qmx::key::F32(position);
    const float fa = qmx::key::F32(a);
    const float fb = qmx::key::F32(b);
    const float fc = qmx::key::F32(c);
    switch (interpolator) {
        case KI::Step:
            return p >= 4096u ? b : a;
        case KI::FloatStep:
            return x >= 1.0f ? b : a;
        case KI::FloatLinear:
            return qmx::key::Bits((1.0f - x) * fa + x * fb);
        case KI::FloatQuadratic:
            return qmx::key::Bits((1.0f - x) * 2.0f * x * fc + (1.0f - x) * (1.0f - x) * fa + x * x * fb);
        case KI::FloatSmoothstep: {
            const float x2 = x * x;
            const float x3 = x2 * x;
            return qmx::key::Bits((2.0f * x3 - 3.0f * x2 + 1.0f) * fa + (3.0f * x2 - 2.0f * x3) * fb);
        }
        case KI::FloatEased:
            return qmx::key::Bits(KeyFloatEased(fa, fb, fc, x));
        case KI::SignedLinear:
            return KeySignedShift12(KeyFixedLinear(a, b, p));
        // The plain shift fills with zeros, so a sum with its top bit set stays a large positive
        // number: 0xFFFFF000 gives 1048575 here, but -1 through the signed shift.
        case KI::UnsignedLinear:
            return KeyFixedLinear(a, b, p) >> 12;
        // The helper has already rounded and shifted, so a second shift here would lose the value.
        case KI::SignedQuadratic:
            return KeyFixedQuadratic(a, b, c, p);
        case KI::SignedSmoothstep:
            return KeySignedShift12(KeyFixedSmoothstepSum(a, b, p));
        case KI::ColorLinear:
            return KeyPerColorByte(a, b, c, [p](uint32_t ca, uint32_t cb, uint32_t) {
                return KeySignedShift12(KeyFixedLinear(ca, cb, p));
            });
        case KI::ColorQuadratic:
            return KeyPerColorByte(a, b, c, [p](uint32_t ca, uint32_t cb, uint32_t cc) {
                return KeyFixedQuadratic(ca, cb, cc, p);
            });
        case KI::ColorSmoothstep:
            return KeyPerColorByte(a, b, c, [p](uint32_t ca, uint32_t cb, uint32_t) {
                return KeySignedShift12(KeyFixedSmoothstepSum(ca, cb, p));
            });
        case KI::None:
            break;
    }
    return 0;
}

uint32_t QmxKeyInterpolate(uint32_t a, uint32_t b, uint32_t c, uint32_t kind, uint16_t mode, uint32_t position) {
    return QmxKeyRunInterpolator(QmxKeyGetInterpolator(kind, mode), a, b, c, position);
}

// The result is not clamped: a time before the first key is negative and one past the second
// exceeds 1. Times 2 and 6 with time 3 give 0.25.
float QmxKeyPositionF32(float aTime, float bTime, float time) {
    const float span = bTime - aTime;
    // Keys at one time (only reachable through damaged or unordered data) give the later key.
    if (span == 0.0f) return 1.0f;
    return (time - aTime) / span;
}

// Times 10 and 26 with time 14 give (4 << 12) / 16 = 1024, a quarter of the way. The shift is done
// in 32 bits, so the elapsed time must stay below 1048576 to keep its top bits.
uint32_t QmxKeyPositionFixed(uint32_t aTime, uint32_t bTime, uint32_t time) {
    const uint32_t span = bTime - aTime;
    // Avoids dividing by zero and, like 1.0 in the float version, selects the later key.
    if (span == 0) return 4096u;
    return ((time - aTime) << 12) / span;
}

uint32_t QmxKeyPosition(const QmxKeyRecord* a, const QmxKeyRecord* b, uint32_t time, uint32_t kind) {
    if (qmx::key::IsFloatKind(kind)) return qmx::key::Bits(QmxKeyPositionF32(qmx::key::F32(a->time), qmx::key::F32(b->time), qmx::key::F32(time)));
    return QmxKeyPositionFixed(a->time, b->time, time);
}

// Serves times as well as values, and only tells floats from plain words; colours are not split
// into bytes here as they are in QmxValueAddByKind.
uint32_t QmxValueAdd(uint32_t a, uint32_t b, uint32_t kind) {
    if (qmx::key::IsFloatKind(kind)) return qmx::key::Bits(qmx::key::F32(a) + qmx::key::F32(b));
    return a + b;
}

uint32_t QmxValueAddByKind(uint32_t a, uint32_t b, uint32_t kind) {
    // The whole word is compared, whereas IsFloatKind looks at the low byte alone: kind 0x102 adds
    // as a float in QmxValueAdd but falls to the default here.
    switch (kind) {
        case 0:
        case 1:
        case 6:
            return a + b;
        case 2:
            return qmx::key::Bits(qmx::key::F32(a) + qmx::key::F32(b));
        case 3:
            return KeyPerColorByte(a, b, 0, [](uint32_t ca, uint32_t cb, uint32_t) {
                // Channels saturate, so 200 + 100 gives 255.
                return ca + cb > 255u ? 255u : ca + cb;
            });
        case 7:
        case 8:
            // These kinds have no arithmetic; the first operand is kept and b is ignored.
            return a;
        default:
            return 0;
    }
}

uint32_t QmxValueSubtractByKind(uint32_t a, uint32_t b, uint32_t kind) {
    switch (kind) {
        case 0:
        case 1:
        case 6:
            return a - b;
        case 2:
            return qmx::key::Bits(qmx::key::F32(a) - qmx::key::F32(b));
        case 3:
            // Stops at 0 rather than wrapping into a bright channel. Adding b back therefore need
            // not restore a: 10 - 20 gives 0, and adding 20 then gives 20.
            return KeyPerColorByte(a, b, 0, [](uint32_t ca, uint32_t cb, uint32_t) { return ca > cb ? ca - cb : 0u; });
        case 7:
        case 8:
            return a;
        default:
            return 0;
    }
}
