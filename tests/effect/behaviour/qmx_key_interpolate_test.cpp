// The key-track interpolators cell by cell (float forms, 20.12 fixed point signed and unsigned,
// colours per byte), the positions between two keys and the value arithmetic by kind.
#include <gtest/gtest.h>

#include <cstring>

#include "effect/behaviour/qmx_key_track.h"

namespace {

using KI = QmxKeyInterpolator;

uint32_t KeyWordOf(int32_t v) {
    return static_cast<uint32_t>(v);
}

TEST(QmxKeyInterpolator, TableGivesEachFilledCellAndNoneElsewhere) {
    struct Cell {
        uint32_t kind;
        uint16_t mode;
        KI expected;
    };
    const Cell cells[] = {
        {0, 0, KI::Step},           {0, 1, KI::SignedLinear},   {0, 2, KI::SignedQuadratic}, {0, 3, KI::None},
        {0, 4, KI::SignedSmoothstep}, {0, 5, KI::None},         {1, 1, KI::UnsignedLinear},  {1, 2, KI::None},
        {2, 0, KI::FloatStep},      {2, 1, KI::FloatLinear},    {2, 2, KI::FloatQuadratic},  {2, 4, KI::FloatSmoothstep},
        {2, 5, KI::FloatEased},     {3, 0, KI::Step},           {3, 1, KI::ColorLinear},     {3, 2, KI::ColorQuadratic},
        {3, 4, KI::ColorSmoothstep}, {3, 5, KI::None},          {4, 0, KI::None},            {5, 1, KI::None},
        {6, 1, KI::SignedLinear},   {6, 4, KI::SignedSmoothstep}, {7, 0, KI::Step},          {7, 1, KI::None},
        {8, 0, KI::Step},           {9, 0, KI::None},           {10, 0, KI::None},           {2, 6, KI::None},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(QmxKeyGetInterpolator(c.kind, c.mode), c.expected) << "kind " << c.kind << " mode " << c.mode;
    // An empty cell has nothing to run.
    EXPECT_EQ(QmxKeyInterpolate(5, 9, 0, 4, 0, 2048), 0u);
}

TEST(QmxKeyInterpolator, FloatFormsAtKnownPositions) {
    struct Case {
        KI interpolator;
        float a, b, c, x, expected;
    };
    const Case cases[] = {
        {KI::FloatStep, 1.0f, 5.0f, 0.0f, 0.99f, 1.0f},
        {KI::FloatStep, 1.0f, 5.0f, 0.0f, 1.0f, 5.0f},
        {KI::FloatLinear, 2.0f, 6.0f, 0.0f, 0.25f, 3.0f},
        // (1 - x) 2x c + (1 - x)^2 a + x^2 b at x = 0.5: 0.5 c + 0.25 a + 0.25 b.
        {KI::FloatQuadratic, 4.0f, 8.0f, 10.0f, 0.5f, 8.0f},
        // 2x^3 - 3x^2 + 1 = 0.84375 and 0.15625 at x = 0.25.
        {KI::FloatSmoothstep, 0.0f, 32.0f, 0.0f, 0.25f, 5.0f},
        // k <= 1: a + k d x + (d - k d) x^2 with k = 0.5, d = 8, x = 0.5: 2 + 2 + 1.
        {KI::FloatEased, 2.0f, 10.0f, 0.5f, 0.5f, 5.0f},
        // k > 1: e = (2 - k) d = 4 with k = 1.5, d = 8: a + e x - (d - e)(x - 2) x = 2 + 2 + 3.
        {KI::FloatEased, 2.0f, 10.0f, 1.5f, 0.5f, 7.0f},
        // Both branches reach b at x = 1.
        {KI::FloatEased, 2.0f, 10.0f, 3.0f, 1.0f, 10.0f},
    };
    for (const Case& k : cases) {
        const float got =
            qmx::key::F32(QmxKeyRunInterpolator(k.interpolator, qmx::key::Bits(k.a), qmx::key::Bits(k.b), qmx::key::Bits(k.c), qmx::key::Bits(k.x)));
        EXPECT_FLOAT_EQ(got, k.expected) << int(k.interpolator) << " at " << k.x;
    }
}

TEST(QmxKeyInterpolator, FixedFormsWithTheirShiftsAndRounding) {
    struct Case {
        KI interpolator;
        uint32_t a, b, c, p, expected;
    };
    const Case cases[] = {
        {KI::Step, 7, 9, 0, 4095, 7},
        {KI::Step, 7, 9, 0, 4096, 9},
        {KI::SignedLinear, KeyWordOf(-100), 100, 0, 2048, 0},
        // (q a + p b) >> 12 keeps the sign: (3072 x -100 + 1024 x 100) >> 12 = -50.
        {KI::SignedLinear, KeyWordOf(-100), 100, 0, 1024, KeyWordOf(-50)},
        // Signed shift floors: -1 at a quarter of the way from -1 to 0 is -0.75, floored to -1.
        {KI::SignedLinear, KeyWordOf(-1), 0, 0, 1024, KeyWordOf(-1)},
        // A sum with its top bit set (32-bit wrapping): unsigned keeps it, signed takes the sign.
        {KI::UnsignedLinear, 0x80000u, 0x80000u, 0, 2048, 0x80000u},
        {KI::SignedLinear, 0x80000u, 0x80000u, 0, 2048, 0xFFF80000u},
        {KI::UnsignedLinear, 1000, 3000, 0, 2048, 2000},
        // Quadratic at p = 2048: (1024 a + 2048 c + 1024 b + 2048) >> 12.
        {KI::SignedQuadratic, 0, 0, 1, 2048, 1},
        {KI::SignedQuadratic, 100, 300, 1000, 2048, 600},
        {KI::SignedQuadratic, KeyWordOf(-400), KeyWordOf(-400), KeyWordOf(-400), 1024, KeyWordOf(-400)},
        // Smoothstep at p = 1024: s = 256, t = 128, w = 768 -> (3456 a + 640 b) >> 12.
        {KI::SignedSmoothstep, 0, 4096, 0, 1024, 640},
        {KI::SignedSmoothstep, KeyWordOf(-4096), 0, 0, 1024, KeyWordOf(-3456)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(QmxKeyRunInterpolator(k.interpolator, k.a, k.b, k.c, k.p), k.expected)
            << int(k.interpolator) << " a " << k.a << " p " << k.p;
}

TEST(QmxKeyInterpolator, ColoursWorkPerByteWithRoundingOnlyInTheQuadraticForm) {
    // Linear per byte, no carry between bytes: halfway from 00 10 FF 01 to FF 30 00 02.
    EXPECT_EQ(QmxKeyRunInterpolator(KI::ColorLinear, 0x0010FF01u, 0xFF300002u, 0, 2048), 0x7F207F01u);
    // 1 to 2 halfway is 1.5: linear and smoothstep truncate, quadratic adds half before the shift.
    EXPECT_EQ(QmxKeyRunInterpolator(KI::ColorLinear, 0x01u, 0x02u, 0, 2048), 0x01u);
    EXPECT_EQ(QmxKeyRunInterpolator(KI::ColorSmoothstep, 0x01u, 0x02u, 0, 2048), 0x01u);
    // Quadratic at p = 2048 with control bytes: (a + 2c + b + 2) / 4 per byte.
    EXPECT_EQ(QmxKeyRunInterpolator(KI::ColorQuadratic, 0x01u, 0x02u, 0x02u, 2048), 0x02u);
    EXPECT_EQ(QmxKeyRunInterpolator(KI::ColorQuadratic, 0x00FF0000u, 0x00FF0000u, 0x80FF0000u, 2048), 0x40FF0000u);
    EXPECT_EQ(QmxKeyRunInterpolator(KI::ColorSmoothstep, 0x00000000u, 0xFFFFFFFFu, 0, 4096), 0xFFFFFFFFu);
}

TEST(QmxKeyPosition, FloatAndFixedFormsBetweenTwoKeys) {
    QmxKeyRecord a{};
    QmxKeyRecord b{};
    a.time = qmx::key::Bits(10.0f);
    b.time = qmx::key::Bits(20.0f);
    EXPECT_FLOAT_EQ(qmx::key::F32(QmxKeyPosition(&a, &b, qmx::key::Bits(12.5f), 2)), 0.25f);
    a.time = 10;
    b.time = 20;
    EXPECT_EQ(QmxKeyPosition(&a, &b, 15, 0), 2048u);
    EXPECT_EQ(QmxKeyPosition(&a, &b, 19, 3), 3686u);  // (9 << 12) / 10, truncated
    EXPECT_EQ(QmxKeyPositionFixed(0, 3, 1), 1365u);
    // Keys at one time give the later key instead of dividing by zero.
    EXPECT_EQ(QmxKeyPositionFixed(5, 5, 0), 4096u);
    EXPECT_FLOAT_EQ(QmxKeyPositionF32(5.0f, 5.0f, 0.0f), 1.0f);
}

TEST(QmxValueArithmetic, AddAndSubtractByKind) {
    EXPECT_EQ(QmxValueAdd(KeyWordOf(-3), 5, 0), 2u);
    EXPECT_FLOAT_EQ(qmx::key::F32(QmxValueAdd(qmx::key::Bits(10.0f), qmx::key::Bits(2.5f), 2)), 12.5f);
    EXPECT_FLOAT_EQ(qmx::key::F32(QmxValueAdd(qmx::key::Bits(1.0f), qmx::key::Bits(2.0f), 0x102)), 3.0f);  // the low byte decides
    struct Case {
        uint32_t kind;
        uint32_t a, b, sum, difference;
    };
    const Case cases[] = {
        {0, 7, 9, 16, KeyWordOf(-2)},
        {1, 0xFFFFFFFFu, 2, 1, 0xFFFFFFFDu},
        {6, KeyWordOf(-5), 5, 0, KeyWordOf(-10)},
        {2, qmx::key::Bits(1.5f), qmx::key::Bits(0.25f), qmx::key::Bits(1.75f), qmx::key::Bits(1.25f)},
        // Colours saturate per byte: at 255 for the sum, at 0 for the difference.
        {3, 0x80F00110u, 0x90200220u, 0xFFFF0330u, 0x00D00000u},
        {7, 11, 22, 11, 11},
        {8, 11, 22, 11, 11},
        {4, 11, 22, 0, 0},
        {9, 11, 22, 0, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(QmxValueAddByKind(k.a, k.b, k.kind), k.sum) << "kind " << k.kind;
        EXPECT_EQ(QmxValueSubtractByKind(k.a, k.b, k.kind), k.difference) << "kind " << k.kind;
    }
}

}  // namespace
