#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "effect/core/qmx_math.h"
#include "effect/core/qmx_records.h"

namespace {

TEST(QmxAngles, PolynomialSineAndCosineAtTheQuarterTurns) {
    struct Case {
        int32_t angle;
        float sine;
        float cosine;
    };
    const Case exact[] = {
        {0x0000, 0.0f, 1.0f},  {0x4000, 1.0f, -0.0f}, {0x8000, -0.0f, -1.0f},
        {0xC000, -1.0f, 0.0f}, {0x10000, 0.0f, 1.0f}, {-0x4000, -1.0f, 0.0f},
    };
    for (const Case& c : exact) {
        float s, co;
        QmxSinCosAngle(c.angle, &s, &co);
        EXPECT_EQ(s, c.sine) << c.angle;
        EXPECT_EQ(co, c.cosine) << c.angle;
        EXPECT_EQ(QmxSinAngle(c.angle), s);
        EXPECT_EQ(QmxCosAngle(c.angle), co);
    }
    // Eighth turns sit on the boundaries between the two polynomials; the odd one is the coarser.
    EXPECT_NEAR(QmxSinAngle(0x2000), QmxCosAngle(0x2000), 5e-5f);
    EXPECT_NEAR(QmxSinAngle(0x2000), std::sqrt(0.5f), 5e-5f);
}

TEST(QmxAngles, PolynomialsFollowTheLibraryAllAroundTheCircle) {
    float worst = 0.0f;
    for (int32_t a = 0; a < 0x10000; a += 97) {
        float s, c;
        QmxSinCosAngle(a, &s, &c);
        double radians = a * (2.0 * M_PI / 65536.0);
        worst = std::fmax(worst, static_cast<float>(std::fabs(s - std::sin(radians))));
        worst = std::fmax(worst, static_cast<float>(std::fabs(c - std::cos(radians))));
    }
    EXPECT_LT(worst, 1e-4f);
    // Just below 0x2000 the sine comes from P, at 0x2000 from Q of the next quarter.
    EXPECT_NEAR(QmxSinAngle(0x1FFF), QmxSinAngle(0x2000), 1e-4f);
}

TEST(QmxAngles, InverseFunctionsTruncateToAngleUnits) {
    EXPECT_EQ(QmxAcosAngle(0.0f), static_cast<int32_t>(1.5707964f * 10430.378f));
    EXPECT_EQ(QmxAcosAngle(0.0f), 16384);
    EXPECT_EQ(QmxAtanAngle(1.0f), 8192);
    EXPECT_EQ(QmxAtan2Angle(-1.0f, 0.0f), -16384);
    EXPECT_FLOAT_EQ(QmxAtan2(1.0f, 1.0f), 0.7853982f);
    EXPECT_NEAR(QmxTanAngle(0x2000), 1.0f, 1e-4f);
}

TEST(QmxAngles, SineRadiansFoldIntoTheHalfTurnAroundZero) {
    const float k = QMX_ANGLE_TO_RADIANS;
    struct Case {
        int32_t angle;
        float radians;
    };
    const Case cases[] = {
        {0x1000, 0x1000 * k},
        {0x5000, QMX_PI - 0x5000 * k},
        {0x9000, QMX_PI - 0x9000 * k},
        {0xD000, 0xD000 * k - 2.0f * QMX_PI},
        {0x1D000, 0xD000 * k - 2.0f * QMX_PI},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(QmxAngleToSineRadians(c.angle), c.radians) << c.angle;
        EXPECT_NEAR(std::sin(QmxAngleToSineRadians(c.angle)), QmxSinAngle(c.angle), 1e-4f);
    }
}

TEST(QmxRounding, FloorCeilTruncateAndFraction) {
    struct Case {
        float x, floor, ceil, truncate, frac;
    };
    const Case cases[] = {
        {2.75f, 2.0f, 3.0f, 2.0f, 0.75f},
        {-2.75f, -3.0f, -2.0f, -2.0f, -0.75f},
        {-0.5f, -1.0f, -0.0f, -0.0f, -0.5f},
        {3.0f, 3.0f, 3.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QmxFloor(c.x), c.floor) << c.x;
        EXPECT_EQ(QmxCeil(c.x), c.ceil) << c.x;
        EXPECT_EQ(QmxTruncate(c.x), c.truncate) << c.x;
        EXPECT_EQ(QmxFrac(c.x), c.frac) << c.x;
    }
    EXPECT_EQ(QmxLerp(2.0f, 6.0f, 0.25f), 3.0f);
    EXPECT_EQ(QmxAbs(-7), 7);
    EXPECT_EQ(QmxAbs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(QmxClampInt(0, 10, 11), 10);
    EXPECT_EQ(QmxClampInt(0, 10, -1), 0);
    EXPECT_EQ(QmxClampInt(0, 10, 4), 4);
}

TEST(QmxFixed, MultiplyDivideAndRemainder) {
    struct Case {
        int32_t a, b, mul, div, mod;
    };
    const Case cases[] = {
        {0x1000, 0x1800, 0x1800, 0, 0x1000},
        {0x5000, 0x2000, 0xA000, 2 << 12, 0x1000},
        {-0x5000, 0x2000, -0xA000, -2 << 12, -0x1000},
        {0x40000000, 0x4000, 0x40000000 * 4LL & 0xFFFFFFFF, 0x10000 << 12, 0},
        {7, 0, 0, 0, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QmxFixedMul(c.a, c.b), c.mul) << c.a << " " << c.b;
        EXPECT_EQ(QmxFixedDivInt(c.a, c.b), c.div) << c.a << " " << c.b;
        EXPECT_EQ(QmxFixedMod(c.a, c.b), c.mod) << c.a << " " << c.b;
    }
}

TEST(QmxMemory, MovesAreOverlapSafeAndFillsRepeatTheirUnit) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i);
    QmxMemMove(bytes + 2, bytes, 8);
    const uint8_t shiftedUp[16] = {0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(std::memcmp(bytes, shiftedUp, 16), 0);
    QmxMemMove16(bytes, bytes + 4, 5);  // two units; the odd byte stays
    const uint8_t shiftedDown[16] = {2, 3, 4, 5, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(std::memcmp(bytes, shiftedDown, 16), 0);

    uint8_t fill[11];
    std::memset(fill, 0, sizeof fill);
    QmxMemSet(fill, 0x7E, 10);
    EXPECT_EQ(std::count(fill, fill + 10, 0x7E), 10);
    EXPECT_EQ(fill[10], 0);
    uint16_t units[4] = {};
    QmxMemSet16(units, 0xBEEF, 3);
    EXPECT_EQ(units[2], 0xBEEF);
    EXPECT_EQ(units[3], 0);
    uint32_t words[3] = {};
    QmxMemSet32(words, 0xCAFEF00D, 2);
    EXPECT_EQ(words[1], 0xCAFEF00Du);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(QmxByteSwap16(0x1234), 0x3412);
    EXPECT_EQ(QmxByteSwap32(0x12345678u), 0x78563412u);
}

TEST(QmxMatrixAndColour, WordsAndChannels) {
    float m[16];
    QmxMatrixSet(m, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], static_cast<float>(i + 1));
    float n[16];
    std::memcpy(n, m, sizeof m);
    EXPECT_EQ(QmxMatrixDiffers(m, n), 0);
    n[15] = 16.000002f;
    EXPECT_EQ(QmxMatrixDiffers(m, n), 1);
    n[15] = 16.0f;
    n[0] = -0.0f;
    m[0] = 0.0f;
    EXPECT_EQ(QmxMatrixDiffers(m, n), 1);

    EXPECT_EQ(QmxPackColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
    // Colour channels above 1 wrap to 8 bits.
    EXPECT_EQ(QmxPackColor(2.0f, 0.0f, 0.0f, 0.5f), 0x7FFE0000u);
}

TEST(QmxRecords, CountersPairsAndCodes) {
    QmxCounter counter{5, 9};
    QmxCounterReset(&counter);
    EXPECT_EQ(counter.current, 0);
    EXPECT_EQ(counter.limit, 0);
    counter.limit = 2;
    EXPECT_EQ(QmxCounterNext(&counter), 0);
    EXPECT_EQ(QmxCounterNext(&counter), 1);
    EXPECT_EQ(QmxCounterNext(&counter), 2);
    EXPECT_EQ(QmxCounterNext(&counter), 2);

    int32_t pair[2] = {0, -1};
    EXPECT_EQ(QmxIsEmptyPair(pair), 1);
    pair[1] = 0;
    EXPECT_EQ(QmxIsEmptyPair(pair), 0);
    EXPECT_EQ(QmxPack16(0x12, 0x34), 0x340012u);
    uint32_t record[2] = {7, 7};
    struct Packed {
        int32_t low, high;
        uint32_t second;
    };
    for (Packed p : {Packed{1, 2, 0x20001}, Packed{-1, 2, 7}, Packed{1, 0, 7}, Packed{0, 1, 0x10000}}) {
        record[1] = 7;
        EXPECT_EQ(QmxSetPacked(record, p.low, p.high), 1);
        EXPECT_EQ(record[1], p.second) << p.low << "," << p.high;
    }

    struct Code {
        int32_t code, kind;
    };
    for (Code c : {Code{0, 1}, Code{0x3FFFF, 1}, Code{0x40000, 0}, Code{0xBFFFF, 0}, Code{0xC0000, 3},
                   Code{15 << 18, 2}, Code{4194304, 3}, Code{-1, 3}})
        EXPECT_EQ(QmxClassifyCode(c.code), c.kind) << c.code;
    const int32_t mapped[] = {2, 1, 1, 0, 3};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(QmxMapKind(k), mapped[k]);
    const int32_t flags[] = {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(QmxKindFlag(k), flags[k]) << k;
    EXPECT_EQ(QmxKindFlag(-1), 0);
    EXPECT_EQ(QmxIsNot8(8), 0);
    EXPECT_EQ(QmxIsNot8(9), 1);

    uint8_t block[16];
    std::memset(block, 0xFF, sizeof block);
    EXPECT_EQ(QmxClear8(block), block);
    EXPECT_EQ(block[7], 0);
    EXPECT_EQ(block[8], 0xFF);
}

TEST(QmxRecords, HoldersOfACounterPair) {
    static QmxCounter* pair = nullptr;
    // The pair lives in the arena so that the holder's 32-bit slot can address it.
    void* page = arena::AllocatePages(4096);
    pair = static_cast<QmxCounter*>(page);
    *pair = {3, 4};
    QmxPairHolder holder{1, Ptr32<QmxCounter>(pair)};
    EXPECT_EQ(QmxPairOf(&holder), pair);
    EXPECT_EQ(QmxResetPairOf(&holder), 0);
    EXPECT_EQ(pair->current, 0);
    EXPECT_EQ(pair->limit, 0);
    QmxPairHolder other{4, Ptr32<QmxCounter>(pair)};
    EXPECT_EQ(QmxPairOf(&other), nullptr);
    EXPECT_EQ(QmxResetPairOf(&other), 3);
    arena::FreePages(page);
}

TEST(QmxRecords, CallerNameKeepsTheLast255Characters) {
    QmxCallerName record;
    QmxCopyCallerName(&record, "QmxNode");
    EXPECT_STREQ(record.name, "QmxNode");
    QmxCopyCallerName(&record, nullptr);
    EXPECT_STREQ(record.name, "[ERR]Cannot identify calling object.");
    std::string longName = std::string(100, 'a') + std::string(255, 'b');
    QmxCopyCallerName(&record, longName.c_str());
    EXPECT_EQ(std::string(record.name), std::string(255, 'b'));
}

}  // namespace
