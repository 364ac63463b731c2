// The special item on the GL device: the standing item's model shows in channel 11 where it
// stands; once shot, the item there goes and its flying copy shows in channel 67 (the UI camera's
// channel), moving from the item's screen point toward the collecting player's corner.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "render/render_channel_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "support/vfx/effect_gl_test.h"
#include "support/vfx/plain_cube_bank.h"
#include "special_item_fixture.h"

namespace vfxtest {
namespace {

constexpr int32_t kItemChannel = 11;
constexpr int32_t kFlightChannel = 67;
constexpr int32_t kUICameraSlot = 62;

// Where the item's colour shows in a target: how many pixels and their centre.
struct Blot {
    int32_t count = 0;
    float x = 0.0f, y = 0.0f;
};

Blot BlotOf(const std::vector<D3DCOLOR>& pixels, int32_t size) {
    Blot blot;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            if (testsupport::IsPlainCubeColour(pixels[size_t(y) * size_t(size) + size_t(x)])) {
                ++blot.count;
                blot.x += float(x);
                blot.y += float(y);
            }
    if (blot.count > 0) blot.x /= float(blot.count), blot.y /= float(blot.count);
    return blot;
}

float PixelDistance(const Blot& blot, int px, int py) {
    return std::hypot(blot.x - float(px), blot.y - float(py));
}

class SpecialItemGl : public testsupport::EffectGlTest {
protected:
    // The vertex-colour set fills 16 programs; the item models request theirs on loading.
    int32_t ShaderCapacity() const override { return 64; }
    std::map<int32_t, std::vector<uint8_t>> CommonSets() const override {
        std::map<int32_t, std::vector<uint8_t>> sets;
        for (int32_t entry :
             {kSpecialItemLightEffect, kSpecialItemTrailEffect, kSpecialItemArrivalEffect, kTowerThunderEffect})
            sets[entry] = testsupport::EndlessEffectSet(entry);
        return sets;
    }
    void SetUp() override {
        GameSpeed = 1.0f;
        EffectGlTest::SetUp();
        if (IsSkipped() || !m_Device || HasFatalFailure()) return;
        m_Started = true;
        m_Sources = std::make_unique<testsupport::StdShaderSourcesScope>();
        ASSERT_TRUE(m_Sources->Ready());
        testsupport::LoadPlainCubeBank(m_Rig->Effects().Folder(), kSpecialItemModelBank, 12);
        if (HasFatalFailure()) return;
        DynamicsWorldProxy_Create(m_Rig->Effects().Root());
        m_Rig->AddChannel(kFlightChannel, kUICameraSlot);
        ASSERT_FALSE(HasFailure());
        // Unlit: the models show their material colour.
        for (int32_t channel : {kItemChannel, kFlightChannel})
            RenderChannel_GetEnv(channel)->CopyAttrOnWrite()->flags0 |= KA_ATTR_UNLIT | KA_ATTR_CULL_OFF;
        SetSpecialItemTuning();
        m_Rig->Effects().SetDelta(1.0f);
        m_Rig->PlaceCamera(0.0f, 1.0f, 10.0f, 0.0f, 1.0f, 0.0f);
    }
    void TearDown() override {
        if (m_Started) m_Sources.reset();
        EffectGlTest::TearDown();
        GameSpeed = 1.0f;
    }
    // The UI camera's view space point at the pixel of channel 67.
    void PixelOfViewPoint(const KaVector& local, int* px, int* py) const {
        const KaMatrix& m = SceneMgr_GetUICameraNode()->GetWorldMatrix();
        const float x = local.x * m.m[0] + local.y * m.m[4] + local.z * m.m[8] + m.m[12];
        const float y = local.x * m.m[1] + local.y * m.m[5] + local.z * m.m[9] + m.m[13];
        const float z = local.x * m.m[2] + local.y * m.m[6] + local.z * m.m[10] + m.m[14];
        m_Rig->PixelOf(kUICameraSlot, x, y, z, px, py);
    }

    bool m_Started = false;
    std::unique_ptr<testsupport::StdShaderSourcesScope> m_Sources;
    testsupport::FakeGameMgr game;
    testsupport::RewardRecorder players;
    testsupport::SECallRecorder sounds;
};

TEST_F(SpecialItemGl, TheItemShowsInChannel11AndItsFlyingCopyInChannel67TowardThePlayersCorner) {
    if (IsSkipped()) return;
    SpecialItem_Create(KaVector{0, 0, 0, 1}, 1, 600.0f, 30.0f);
    SpecialItem* item = OnlyItem();
    ASSERT_NE(item, nullptr);
    m_Rig->Frame();
    int ix = 0, iy = 0;
    m_Rig->PixelOf(0.0f, 1.0f, 0.0f, &ix, &iy);
    ASSERT_NEAR(ix, kSize / 2, 1);
    ASSERT_NEAR(iy, kSize / 2, 1);
    for (int i = 0; i < 20 && item->GetInvincibleTime() > 0.0f; ++i) m_Rig->Frame();
    ASSERT_EQ(item->GetInvincibleTime(), 0.0f);

    // Standing: in channel 11 centred on its place, a small part of the target, and not in channel 67.
    const Blot standing = BlotOf(m_Rig->ChannelPixels(kItemChannel), kSize);
    EXPECT_GT(standing.count, 40);
    EXPECT_LT(standing.count, int32_t(kSize * kSize / 4)) << "one small item, not the screen";
    EXPECT_LT(PixelDistance(standing, ix, iy), 3.0f);
    EXPECT_TRUE(testsupport::IsPlainCubeColour(m_Rig->ChannelPixel(ix, iy)));
    EXPECT_EQ(BlotOf(m_Rig->ChannelPixels(kFlightChannel), kSize).count, 0);

    Shoot(item, ShotSource::PlayerShot, 0);
    ASSERT_TRUE(item->IsCollected());
    SpecialItemToPlayer* flight = OnlyFlight();
    ASSERT_NE(flight, nullptr);
    int cx = 0, cy = 0;
    PixelOfViewPoint(SpecialItemToPlayer_TargetFor(0), &cx, &cy);
    // Player 0's corner: down and to the left of the centre.
    ASSERT_LT(cx, int(kSize) / 2 - 4);
    ASSERT_GT(cy, int(kSize) / 2 + 4);

    // Every frame of the flight, the one at the corner point included: the copy in channel 67 where
    // its path point projects, the item gone from channel 11.
    std::vector<Blot> path;
    bool reachedCorner = false;
    for (int frame = 0; frame < 60; ++frame) {
        m_Rig->Frame();
        ASSERT_EQ(OnlyFlight(), flight) << "frame " << frame;
        const KaVector at = flight->GetPosition();
        const KaVector corner = SpecialItemToPlayer_TargetFor(0);
        if (flight->GetState() != 0) break;
        reachedCorner = std::hypot(at.x - corner.x, at.y - corner.y, at.z - corner.z) < 1e-3f;
        EXPECT_EQ(BlotOf(m_Rig->ChannelPixels(kItemChannel), kSize).count, 0)
            << "frame " << frame << ": the collected item is hidden";
        const std::vector<D3DCOLOR> flightPixels = m_Rig->ChannelPixels(kFlightChannel);
        path.push_back(BlotOf(flightPixels, kSize));
        int px = 0, py = 0;
        PixelOfViewPoint(at, &px, &py);
        EXPECT_GT(path.back().count, 0) << "flight frame " << frame;
        ASSERT_TRUE(px >= 0 && px < int(kSize) && py >= 0 && py < int(kSize)) << "flight frame " << frame;
        EXPECT_TRUE(testsupport::IsPlainCubeColour(flightPixels[size_t(py) * kSize + size_t(px)]))
            << "flight frame " << frame << ": the copy covers its path point " << px << "," << py;
        // Perspective moves the image of a near, large copy outward from its centre point.
        if (path.back().count < 400) {
            EXPECT_LT(PixelDistance(path.back(), px, py), 3.0f)
                << "flight frame " << frame << " at " << path.back().x << "," << path.back().y
                << ", path point " << px << "," << py;
        }
    }
    ASSERT_GE(path.size(), 20u);
    EXPECT_TRUE(reachedCorner) << "the last frame checked is the one at the corner point";
    // It leaves from the item's screen point, ends near the corner and grows as it comes closer.
    EXPECT_LT(PixelDistance(path.front(), ix, iy), 3.0f);
    EXPECT_LT(PixelDistance(path.back(), cx, cy), 0.5f * PixelDistance(path.front(), cx, cy));
    EXPECT_LT(path.back().x, path.front().x - 8.0f) << "toward player 0's side";
    EXPECT_GT(path.back().count, 10 * path.front().count);
}

}  // namespace
}  // namespace vfxtest
