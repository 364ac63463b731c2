// Colour easing: each curve type at both ends of its span and between, the types that keep the
// first colour, the span guard and durations that cannot divide.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "effect/scene/qmx_easing.h"

namespace {

// Checks the colour easing function through hand-built records that carry only a curve type, an
// exponent and a span, with all other bytes zero. Each call passes two colours, an elapsed time
// and a duration, and the result is compared with an end colour or a value worked out by hand.
struct EasingRecord {
    uint8_t bytes[QMX_EASING_RECORD_SIZE] = {};
    EasingRecord(int32_t type, float exponent, float span) {
        std::memcpy(bytes + 0x18, &type, 4);
        std::memcpy(bytes + 0x1c, &exponent, 4);
        std::memcpy(bytes + 0x20, &span, 4);
    }
};

// The two colours differ in all four channels, so a channel left out or exchanged would show at
// either end.
constexpr uint32_t kFrom = 0x10204080u;
constexpr uint32_t kTo = 0xF0E0C0A0u;

TEST(QmxEasing, EveryCurveStartsAtTheFirstColourAndEndsAtTheSecond) {
    for (int32_t type = 1; type <= 6; ++type) {
        const EasingRecord record(type, 2.0f, 1.0f);
        EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 0.0f, 10.0f), kFrom) << "type " << type;
        EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 10.0f, 10.0f), kTo) << "type " << type;
        if (type == 2) {
            // Twice the duration doubles the 90 degrees of the full curve, and the sine is back at
            // 0.
            EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 20.0f, 10.0f), kFrom) << "the rising sine goes on: 180 degrees";
        } else {
            EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 30.0f, 10.0f), kTo) << "type " << type << " limited to 1";
        }
    }
}

TEST(QmxEasing, CurvesBetweenTheEnds) {
    struct Case {
        int32_t type;
        float exponent;
        uint32_t expected;  // at a quarter of the duration, from 0 to 0xC8 (200) in one channel
    };
    // With a quarter of the time and a range of 200, linear gives 0.25 * 200 = 50, and type 5
    // takes the root, 0.5 * 200 = 100.
    const Case cases[] = {
        {1, 0.0f, 50},   // linear
        {4, 2.0f, 12},   // 0.25 squared: 12.5 truncated
        {6, 2.0f, 12},
        {5, 2.0f, 100},  // square root of 0.25
        {2, 0.0f, 76},   // sine of 22.5 degrees: 0.3827
        {3, 0.0f, 15},   // sine of 292.5 degrees plus 1: 0.0761
    };
    for (const Case& c : cases) {
        const EasingRecord record(c.type, c.exponent, 1.0f);
        const uint32_t got = QmxEasing(record.bytes, 0x00000000u, 0x000000C8u, 2.5f, 10.0f);
        // The tolerance of 1 absorbs truncation and rounding.
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(c.expected), 1.0) << "type " << c.type;
    }
}

TEST(QmxEasing, TypesOutsideOneToSixKeepTheFirstColourAndTheSpanGuardGivesTheSecond) {
    for (int32_t type : {0, 7, -1, 100}) {
        const EasingRecord record(type, 2.0f, 1.0f);
        EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 5.0f, 10.0f), kFrom) << type;
        // An unknown type decides before the duration does: even a duration of 0 keeps the first
        // colour.
        EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 5.0f, 0.0f), kFrom) << type;
    }
    for (float span : {0.0f, 1e-7f, -3.0f}) {
        const EasingRecord record(1, 2.0f, span);
        EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 0.0f, 10.0f), kTo) << span;
    }
    EXPECT_EQ(QmxEasing(nullptr, kFrom, kTo, 1.0f, 2.0f), kFrom);
}

TEST(QmxEasing, ADurationThatCannotDivideIsTheEndOfTheCurve) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t type = 1; type <= 6; ++type) {
        const EasingRecord record(type, 2.0f, 1.0f);
        // NaN fails every ordered comparison, so a plain test for zero or less would let it
        // through.
        for (float duration : {0.0f, -4.0f, nan}) {
            EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 0.0f, duration), kTo) << type << " " << duration;
            EXPECT_EQ(QmxEasing(record.bytes, kFrom, kTo, 3.0f, duration), kTo) << type << " " << duration;
        }
    }
}

}  // namespace
