/*
 * Checks the debug colours and the wire sphere on the CPU, with no device. Expected random colours
 * come from a local copy of the generator, seeded by hand and read in the order red, green, blue,
 * so both the seed formula and the number of draws are pinned. Fixed colour, vector colours and
 * vector lengths are state shared across calls, so tests that rely on or change them reset them.
 */
#include "xw/debug/xw_debug_colours.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/win32/msvc_rand.h"
#include "xw/debug/xw_debug_resources.h"

namespace {

// Alpha is held to 1 for each colour checked here. EXPECT_FLOAT_EQ allows 4 ULPs, so a differently
// rounded division by 32767 still passes.
void ExpectColour(const XwDebugColour& c, float r, float g, float b) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

// The generator written out: x = x * 214013 + 2531011, result (x >> 16) & 0x7fff.
struct ReferenceRand {
    // Holds the raw seed until Next() steps it, so the seed itself is never returned. The product
    // wraps modulo 2^32, as the generator needs.
    uint32_t x;
    float Next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7fff) / 32767.0f;
    }
};

TEST(XwDebugColours, SeededColoursFollowTheGeneratorAndStayTheSameEveryFrame) {
    ReferenceRand reference{37u * 986956175u};
    // Braced initialisers evaluate left to right, so the draws land in r, g, b order; as plain
    // function arguments their order would be unspecified.
    const XwDebugColour expected{reference.Next(), reference.Next(), reference.Next(), 1.0f};
    const XwDebugSubject subject{2, 5, 9, 3, 0x0, nullptr};  // 7 x 5 + 2 = 37
    for (int frame = 0; frame < 3; ++frame) {
        msvc::rand();  // other users of the generator between frames change nothing
        const XwDebugColour c = xwDebugSubMeshColour(0x4000, subject);
        ExpectColour(c, expected.r, expected.g, expected.b);
    }
    // Mode 0x5000 seeds from the material, the subject's third field (9), and ignores group and
    // sub-mesh.
    ReferenceRand material{9u * 986956175u};
    const float r = material.Next(), g = material.Next(), b = material.Next();
    ExpectColour(xwDebugSubMeshColour(0x5000, subject), r, g, b);
    // Another sub-mesh of the group gets another colour.
    const XwDebugSubject other{2, 6, 9, 3, 0x0, nullptr};
    EXPECT_NE(xwDebugSubMeshColour(0x4000, other).r, expected.r);
}

TEST(XwDebugColours, EachModeColoursBySubjectTable) {
    xwDebugResetSettings();
    struct Case {
        uint32_t mode;
        XwDebugSubject subject;
        float r, g, b;
    };
    // The first row needs the fixed colour at its reset white. In mode 0x6000 all three bits of
    // 0x7000 must be set to count as skinned: 0x3000 lacks one, while the higher bits of 0xF7000
    // make no difference.
    const Case cases[] = {
        {0x1000, {0, 0, 0, 0, 0, nullptr}, 1, 1, 1},
        {0x2000, {0, 0, 0, 0, 0, nullptr}, 0, 0, 0},       // no stages: black
        {0x2000, {0, 0, 0, 2, 0, nullptr}, 0, 1, 1},       // cyan
        {0x2000, {0, 0, 0, 5, 0, nullptr}, 1, 0, 0},       // red
        {0x2000, {0, 0, 0, 12, 0, nullptr}, 1, 1, 1},      // limited to white
        {0x2000, {0, 0, 0, -1, 0, nullptr}, 0, 0, 0},      // not a standard material: index 0
        {0x6000, {0, 0, 0, 0, 0x7000, nullptr}, 0, 1, 0},  // skinned: green
        {0x6000, {0, 0, 0, 0, 0xF7000, nullptr}, 0, 1, 0},
        {0x6000, {0, 0, 0, 0, 0x3000, nullptr}, 0, 0, 1},  // rigid: blue
        {0x7000, {0, 0, 0, 0, 0, nullptr}, 0, 0, 0},       // no variant: black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ExpectColour(xwDebugSubMeshColour(c.mode, c.subject), c.r, c.g, c.b);
    }
    xwDebugSetFixedColour({0.25f, 0.5f, 0.75f, 1.0f});
    ExpectColour(xwDebugSubMeshColour(0x1000, {}), 0.25f, 0.5f, 0.75f);
    xwDebugResetSettings();
}

TEST(XwDebugColours, ShaderKeyColoursMixEveryWord) {
    const uint32_t key[4] = {0x11, 0x2200, 0x330000, 0x44000000};
    // The combination written out.
    uint32_t h = 0;
    int32_t red = 0, green = 0, blue = 0;
    for (uint32_t w : key) {
        // h carries over from word to word, so a word's effect depends on its position and on the
        // words before it.
        h ^= w * 986956175u;
        ReferenceRand r{h};
        // Undoes the division in Next(): scaling by 32767 and rounding gives back the 15-bit
        // integer that the XORs need.
        auto next = [&] { return uint32_t(r.Next() * 32767.0f + 0.5f); };
        const uint32_t d = next(), e = next(), f = next();
        red ^= int32_t(next());
        green ^= int32_t(next());
        blue ^= int32_t(next());
        // The three draws overlap at bits 0, 10 and 20, and the top 3 bits of f fall off the
        // 32-bit word. The channels XOR 15-bit values, so they stay within 0..32767 and divide to
        // 0..1.
        h ^= d ^ (e << 10) ^ (f << 20);
    }
    const XwDebugSubject subject{0, 0, 0, 0, 0, key};
    ExpectColour(xwDebugSubMeshColour(0x7000, subject), red / 32767.0f, green / 32767.0f, blue / 32767.0f);
    uint32_t changed[4] = {0x11, 0x2200, 0x330000, 0x44000001};
    const XwDebugColour other = xwDebugKeyColour(changed);
    EXPECT_FALSE(other.r == red / 32767.0f && other.g == green / 32767.0f && other.b == blue / 32767.0f);
}

TEST(XwDebugColours, StripsAlternateTwoColoursSeededPerStrip) {
    XwDebugColour first[2], again[2], next[2];
    xwDebugStripColours(0, 1, 2, first);
    xwDebugStripColours(0, 1, 2, again);
    xwDebugStripColours(1, 1, 2, next);
    // Strip 0 of sub-mesh 1 in group 2 seeds with 7 x 1 + 2 = 9. Both colours come from one run of
    // the generator: draws 1 to 3 fill the first, and draw 4 is the second's red.
    ReferenceRand reference{uint32_t(7 + 2) * 986956175u};
    EXPECT_FLOAT_EQ(first[0].r, reference.Next());
    EXPECT_FLOAT_EQ(first[0].g, reference.Next());
    EXPECT_FLOAT_EQ(first[0].b, reference.Next());
    EXPECT_FLOAT_EQ(first[1].r, reference.Next());
    EXPECT_FLOAT_EQ(again[1].b, first[1].b);
    EXPECT_NE(next[0].r, first[0].r);
}

TEST(XwDebugColours, VectorSettingsStartWhiteRedGreenOfLengthOne) {
    xwDebugResetSettings();
    ExpectColour(xwDebugGetVectorColour(kXwDebugNormal), 1, 1, 1);
    ExpectColour(xwDebugGetVectorColour(kXwDebugTangent), 1, 0, 0);
    ExpectColour(xwDebugGetVectorColour(kXwDebugBinormal), 0, 1, 0);
    xwDebugSetVectorLength(kXwDebugTangent, 2.5f);
    EXPECT_EQ(xwDebugGetVectorLength(kXwDebugTangent), 2.5f);
    EXPECT_EQ(xwDebugGetVectorLength(kXwDebugNormal), 1.0f);
    xwDebugSetVectorLength(7, 3.0f);  // not a vector: ignored
    EXPECT_EQ(xwDebugGetVectorLength(7), 0.0f);
    xwDebugResetSettings();
}

TEST(XwDebugShapes, TheWireSphereIsThreeUnitCirclesOfTwentySegments) {
    xwDebugInitShapes();
    const float* p = xwDebugGetSpherePoints();
    for (int32_t circle = 0; circle < 3; ++circle) {
        for (int32_t i = 0; i < 2 * kXwDebugSphereSegments; ++i) {
            // Points are stored as line pairs, two per segment and three floats each. With 20
            // segments a circle takes 40 points, so circle 1 starts at float 120.
            const float* v = p + 3 * (circle * 2 * kXwDebugSphereSegments + i);
            EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 1e-6f);
            // The flat axis is z for circle 0, x for circle 1 and y for circle 2, and must be
            // exactly zero.
            EXPECT_EQ(v[(circle + 2) % 3], 0.0f);  // in its plane
        }
        // Segments join end to start, and the last closes on the first.
        const float* first = p + 3 * circle * 2 * kXwDebugSphereSegments;
        const float* last = first + 3 * (2 * kXwDebugSphereSegments - 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(last[k], first[k], 1e-6f);
        EXPECT_FLOAT_EQ(first[3 * 1 + 0], first[3 * 2 + 0]);
    }
    EXPECT_EQ(xwDebugVertexSize(0), 16u);
    EXPECT_EQ(xwDebugVertexSize(2), 32u);
    EXPECT_EQ(xwDebugVertexSize(3), 0u);
}

}  // namespace
