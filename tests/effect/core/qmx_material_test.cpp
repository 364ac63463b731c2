#include <gtest/gtest.h>

#include "effect/core/qmx_material.h"
#include "effect/core/qmx_random.h"

namespace {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(QmxMaterial, Defaults) {
    QmxMaterial m;
    EXPECT_EQ(m.GetTag(), VoMakeTag("BASE"));
    EXPECT_EQ(m.m_Ambient.r, 0.5f);
    EXPECT_EQ(m.m_Ambient.a, 1.0f);
    EXPECT_EQ(m.m_Diffuse.g, 1.0f);
    EXPECT_EQ(m.m_Specular.b, 0.3f);
    EXPECT_EQ(m.m_Emissive.r, 0.0f);
    EXPECT_EQ(m.m_Emissive.a, 1.0f);
    EXPECT_EQ(m.m_Power, 0.0f);
}

TEST(QmxColor, BlendModes) {
    const uint32_t a = Argb(128, 255, 0, 16), b = Argb(128, 2, 0, 32);
    struct Case {
        uint32_t a, b;
        int32_t mode;
        uint32_t result;
    };
    const Case cases[] = {
        {a, b, 0, b},
        {a, b, 1, Argb(255, 255, 0, 48)},
        {a, b, 2, Argb(0, 253, 0, 0)},
        {a, b, 3, Argb(128, 128, 0, 24)},
        {0xFF808080, 0x80FFFFFF, 4, 0x80808080},
        {a, b, 5, a},
        {0x11223344, 0xAABBCCDD, 6, 0xAA223344},
        {0x11223344, 0xAABBCCDD, 7, 0x11BBCCDD},
        {a, b, 9, 0xFFFFFFFF},
        {0, 0, -1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(QmxBlendColor(c.a, c.b, c.mode), c.result) << c.mode;
}

TEST(QmxColor, LerpAndWaveTruncateEachChannel) {
    EXPECT_EQ(QmxLerpColor(0x00000000, 0xFFFFFFFF, 0.5f), 0x7F7F7F7Fu);
    EXPECT_EQ(QmxLerpColor(0x10203040, 0x30102080, 0.25f), Argb(0x18, 0x1C, 0x2C, 0x50));
    EXPECT_EQ(QmxLerpColor(0x10203040, 0x30102080, 0.0f), 0x10203040u);
    EXPECT_EQ(QmxLerpColor(0x10203040, 0x30102080, 1.0f), 0x30102080u);
    EXPECT_EQ(QmxLerpColor(0x00000000, 0x00000080, 2.5f), 0x00000040u);  // 320: the low 8 bits

    EXPECT_EQ(QmxWaveColor(0x00000000, 0xFEFEFEFE, 0), 0x7F7F7F7Fu);
    EXPECT_EQ(QmxWaveColor(0x10203040, 0x30406080, 0x4000), 0x30406080u);
    EXPECT_EQ(QmxWaveColor(0x10203040, 0x30406080, 0xC000), 0x10203040u);
    EXPECT_EQ(QmxWaveColor(0x10203040, 0x30406080, 0x8000), 0x20304860u);
}

TEST(QmxColor, RandomColorDrawsRedGreenBlueThenAlpha) {
    const uint32_t a = Argb(0, 10, 100, 200), b = Argb(255, 20, 150, 210);
    QmxSeedRandom(1234);
    uint32_t color = QmxRandomColor(a, b);
    QmxSeedRandom(1234);
    int32_t red = QmxRandIntRange(10, 20);
    int32_t green = QmxRandIntRange(100, 150);
    int32_t blue = QmxRandIntRange(200, 210);
    int32_t alpha = QmxRandIntRange(0, 255);
    EXPECT_EQ(color, Argb(alpha, red, green, blue));
    // Equal channels do not advance the generator.
    QmxSeedRandom(99);
    uint32_t same = QmxRandomColor(0x11223344, 0x11223344);
    EXPECT_EQ(same, 0x11223344u);
    uint32_t next = QmxRandInt(1000);
    QmxSeedRandom(99);
    EXPECT_EQ(next, static_cast<uint32_t>(QmxRandInt(1000)));
}

}  // namespace
