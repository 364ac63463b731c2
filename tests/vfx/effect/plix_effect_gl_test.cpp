// An effect created with PlixEffect_Create on the GL device: its one-quad data set from bank 2
// draws into channel 11's target at the render-channel flush, and keeps its pixels while frozen.
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "app/pause_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/vfx/effect_gl_test.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plixomen_forester.h"

namespace {

// Draws one green quad through the real GL path and reads the channel's pixels back. The fixture
// supplies the bank entry, and the test places the effect, runs a frame, gives the player its
// texture and runs another frame before it samples. The same points are then checked over three
// paused frames. The pause level is global, so the teardown resets it even when an assertion ends
// the test early.
constexpr int32_t kQuadGlEntry = 3;
constexpr uint32_t kQuadGreen = 0x00FF00u;

class PlixEffectGl : public testsupport::EffectGlTest {
protected:
    std::map<int32_t, std::vector<uint8_t>> CommonSets() const override {
        return {{kQuadGlEntry, testsupport::OneQuadEffectSet(4.0f)}};
    }
    void TearDown() override {
        g_CPauseMgr.SetLevel(0);
        EffectGlTest::TearDown();
    }
};

TEST_F(PlixEffectGl, AOneQuadEffectShowsInChannel11AfterTheFlushAndStaysWhileFrozen) {
    if (IsSkipped()) return;
    auto* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{0.0f, 0.0f, 5.0f, 1.0f}, SceneNodeRotation{});
    PlixEffect* effect = nullptr;
    PlixEffect_Create(&effect, 0, m_Rig->Effects().Data(kQuadGlEntry), node, 11, KaVector{1.0f, 1.0f, 1.0f, 1.0f},
                      0.0f);
    // Only the test's own reference goes; the node stays under the scene root and keeps the effect
    // placed.
    node->Release();
    ASSERT_NE(effect, nullptr);
    m_Rig->Frame();
    m_Rig->GiveTexture(effect->GetForester(), kQuadGreen);
    m_Rig->Frame();

    int cx = 0, cy = 0, ex = 0, ey = 0;
    m_Rig->PixelOf(0.0f, 0.0f, 5.0f, &cx, &cy);
    m_Rig->PixelOf(2.0f, 0.0f, 5.0f, &ex, &ey);
    // The quad is 4 units wide, so the point 2 units from its centre projects onto its edge.
    const int half = std::abs(ex - cx);  // the quad's half side in pixels (about 13)
    ASSERT_GT(half, 6);
    const std::vector<D3DCOLOR> drawn = m_Rig->ChannelPixels();
    ASSERT_EQ(drawn.size(), size_t(kSize) * kSize);
    // The mask drops the alpha byte, so the checks compare colour alone.
    auto at = [&](const std::vector<D3DCOLOR>& p, int x, int y) { return p[size_t(y) * kSize + size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(drawn, cx, cy), kQuadGreen) << std::hex << at(drawn, cx, cy);
    EXPECT_EQ(at(drawn, cx + half - 2, cy - half + 2), kQuadGreen) << "inside a corner of the quad";
    EXPECT_NE(at(drawn, cx + half + 3, cy), kQuadGreen) << "beside the quad";
    EXPECT_NE(at(drawn, 1, 1), kQuadGreen);
    const int side = 2 * half;
    // With a half side of 13 the side is 26: 676 pixels are expected, give or take 104, about one
    // pixel along each edge.
    EXPECT_NEAR(testsupport::EffectGlRig::CountPixels(kQuadGreen, drawn), side * side, 4 * side) << "one square quad of its size";

    // Frozen: one zero-step update, then the same pixels frame after frame.
    g_CPauseMgr.SetLevel(1);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        m_Rig->Frame();
        EXPECT_TRUE(effect->IsFrozen());
        const std::vector<D3DCOLOR> frozen = m_Rig->ChannelPixels();
        EXPECT_EQ(testsupport::EffectGlRig::CountPixels(kQuadGreen, frozen), testsupport::EffectGlRig::CountPixels(kQuadGreen, drawn));
        EXPECT_EQ(at(frozen, cx, cy), kQuadGreen);
        EXPECT_EQ(at(frozen, cx + half - 2, cy - half + 2), kQuadGreen);
    }
    g_CPauseMgr.SetLevel(0);
    effect->Release();
}

}  // namespace
