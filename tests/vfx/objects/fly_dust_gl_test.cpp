// The fly dust on the GL device: its common effect (a one-quad data set as entry 84 of bank 2)
// draws in channel 11 at the tuned distance ahead of the game camera and the tuned height, after
// the render-channel flush, wherever its node was put.
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "game/script_globals.h"
#include "scene/node/scene_node.h"
#include "support/vfx/effect_gl_test.h"
#include "vfx/objects/fly_dust_effect.h"

namespace {

constexpr uint32_t kDustGreen = 0x00FF00u;

class FlyDustGl : public testsupport::EffectGlTest {
protected:
    std::map<int32_t, std::vector<uint8_t>> CommonSets() const override {
        return {{kFlyDustCommonEffect, testsupport::OneQuadEffectSet(2.0f)}};
    }
    void SetUp() override {
        EffectGlTest::SetUp();
        if (!m_Rig || HasFatalFailure()) return;
        SetScriptGlobalNumber("FLYDUST_EFFECT_OFFSET_FROM_PLAYER", 6.0);
        SetScriptGlobalNumber("FLYDUST_EFFECT_HEIGHT_OFFSET", 1.0);
    }
    void TearDown() override {
        if (m_Rig) FlyDustEffect_Destroy();
        EffectGlTest::TearDown();
    }
};

TEST_F(FlyDustGl, TheDustsQuadDrawsAheadOfTheCameraInChannel11AfterTheFlush) {
    if (IsSkipped()) return;
    m_Rig->PlaceCamera(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 10.0f);
    FlyDustEffect_Create();
    FlyDustEffect* dust = FlyDustEffect_Get();
    ASSERT_NE(dust, nullptr);
    dust->GetNode()->SetPosition(KaVector{40.0f, -30.0f, -20.0f, 1.0f});  // not where it draws
    m_Rig->Frame();
    m_Rig->GiveTexture(dust->GetForester(), kDustGreen);
    m_Rig->Frame();

    // Six units along the view from the eye, one unit up.
    int qx = 0, qy = 0, ex = 0, ey = 0, bx = 0, by = 0;
    m_Rig->PixelOf(1.0f, 1.0f, 6.0f, &qx, &qy);
    m_Rig->PixelOf(2.0f, 1.0f, 6.0f, &ex, &ey);
    m_Rig->PixelOf(1.0f, -1.0f, 6.0f, &bx, &by);
    const int half = std::abs(ex - qx);  // about 5 pixels
    ASSERT_GT(half, 3);
    ASSERT_LT(qy, int(kSize) / 2 - 2) << "above the middle of the screen";
    const std::vector<D3DCOLOR> pixels = m_Rig->ChannelPixels();
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    auto at = [&](int x, int y) { return pixels[size_t(y) * kSize + size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(qx, qy), kDustGreen) << std::hex << at(qx, qy);
    EXPECT_EQ(at(qx - half + 1, qy + half - 1), kDustGreen) << "inside a corner of the quad";
    EXPECT_NE(at(bx, by), kDustGreen) << "nothing at the height below the view";
    EXPECT_NE(at(qx + half + 3, qy), kDustGreen) << "beside the quad";
    const int side = 2 * half;
    EXPECT_NEAR(testsupport::EffectGlRig::CountPixels(kDustGreen, pixels), side * side, 4 * side) << "one quad of its size";
}

}  // namespace
