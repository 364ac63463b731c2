/*
 * Checks how a light record encodes its kind and stores its vectors, working directly on the
 * struct with no fixture. A kind passes through a one-byte code and back, and kinds without a code
 * read back as 0. The second test runs one record through the three initialisers in turn, so each
 * must replace what the one before it left, and then copies the result.
 */
#include "scenegfx/light/ka_light_record.h"

#include <gtest/gtest.h>

namespace {

TEST(KaLightRecord, KindsMapToCodesAndBack) {
    const struct {
        int32_t kind;
        uint8_t code;
        int32_t readBack;
    } cases[] = {{1, 5, 1},  {2, 6, 2},   {3, 1, 3},  {4, 2, 4}, {7, 18, 7}, {9, 3, 9},
                 {10, 4, 10}, {11, 7, 11}, {8, 0, 0}, {0, 0, 0}, {12, 0, 0}, {-1, 0, 0}};
    KaLightRecord r{};
    // One record serves all the cases, so kind 8, coming after 11, passes only if the old code 7
    // is overwritten with 0.
    for (const auto& c : cases) {
        KaLightRecSetKind(&r, c.kind);
        EXPECT_EQ(r.typeCode, c.code) << c.kind;
        EXPECT_EQ(KaLightRecGetKind(&r), c.readBack) << c.kind;
    }
    EXPECT_EQ(KaLightCodeToKind(99), 0);
}

TEST(KaLightRecord, InitialisersAndAttenuation) {
    const float colour[4] = {1, 0.5f, 0.25f, 1};
    const float second[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    KaLightRecord r;
    KaLightRecClear(&r);
    // A leftover for the parallel initialiser to clear; the intensity is expected to be 0
    // afterwards.
    r.intensity = 7.0f;
    KaLightRecInitParallel(&r, 1, 2, 3, colour, second);
    EXPECT_EQ(KaLightRecGetKind(&r), 3);
    float v[4];
    KaLightRecGetPosition(&r, v);
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(v[2], -3.0f);
    EXPECT_EQ(v[3], 1.0f);
    // The stored word is (-1, -2, -3), so negating it gives back the y of 2 that was passed in.
    KaLightRecGetNegatedDirection(&r, v);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(KaLightRecGetAttenuationStart(&r), 0.0f);
    EXPECT_EQ(KaLightRecGetAttenuationEnd(&r), 1.0f);
    EXPECT_EQ(r.attenuation[1], 0.0f);  // the squares stay 0
    EXPECT_EQ(KaLightRecGetIntensity(&r), 0.0f);
    KaLightRecGetSecondColour(&r, v);
    EXPECT_EQ(v[3], 0.4f);

    KaLightRecInitPoint(&r, 4, 5, 6, 2.0f, 3.0f, colour, nullptr);
    EXPECT_EQ(KaLightRecGetKind(&r), 4);
    EXPECT_EQ(r.position[0], 4.0f);
    // The first two attenuation words hold the squares of start and end: 2 gives 4 and 3 gives 9.
    // Each setter below must renew its own square and leave the other end alone.
    EXPECT_EQ(r.attenuation[0], 4.0f);
    EXPECT_EQ(r.attenuation[1], 9.0f);
    KaLightRecSetAttenuationEnd(&r, 5.0f);
    EXPECT_EQ(KaLightRecGetAttenuationStart(&r), 2.0f);
    EXPECT_EQ(r.attenuation[1], 25.0f);
    KaLightRecSetAttenuationStart(&r, 1.0f);
    EXPECT_EQ(r.attenuation[0], 1.0f);
    EXPECT_EQ(KaLightRecGetAttenuationEnd(&r), 5.0f);

    KaLightRecInitKind8(&r, 0, 1, 0, 0.2f, 0.4f, 0.6f);
    EXPECT_EQ(r.typeCode, 0);
    EXPECT_EQ(KaLightRecGetKind(&r), 0);
    EXPECT_EQ(r.position[1], -1.0f);
    EXPECT_EQ(r.colour[3], 1.0f);

    KaLightRecord copy;
    KaLightRecCopy(&copy, &r);
    EXPECT_EQ(copy.colour[2], 0.6f);
    // A null source clears the destination instead of leaving the earlier copy in it.
    KaLightRecCopy(&copy, nullptr);
    EXPECT_EQ(copy.colour[2], 0.0f);
}

}  // namespace
