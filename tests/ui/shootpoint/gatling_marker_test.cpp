// The allied cannons' marker on a running scene: its node under the UI camera, the view-space
// placement of its screen point and the effect's start rule.
#include "ui/shootpoint/ui_gatling_marker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/vfx/effect_rig.h"
#include "ui/ui_view_direction.h"
#include "vfx/effect/plix_effect.h"

namespace {

// Installs itself as the player manager's queries from construction to destruction, so two must
// not be alive at once. IsPlaying and GetPlayingSide give fixed answers; hold, qte and gatling are
// plain fields that a test rewrites before the next Update.
class CannonPlayers final : public PlayerMgrQueries {
public:
    CannonPlayers() { PlayerMgr_SetQueries(this); }
    ~CannonPlayers() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return 2; }
    int32_t IsHoldMode() override { return hold; }
    int32_t IsQTEMode() override { return qte; }
    int32_t GetGatlingValue() override { return gatling; }
    int32_t hold = 0;
    int32_t qte = 0;
    int32_t gatling = 0;
};

class GatlingMarkerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Rig.LoadCommonBank({{kGatlingMarkerEffect, testsupport::EndlessEffectSet(1)}}));
        KaCamera* camera = CameraTable_GetCamera(kUICameraSlot);
        KaScreen* screen = CameraTable_GetScreen(kUICameraSlot);
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(screen, nullptr);
        // 16384 is a quarter of a 65536-step turn, so the half angle is 45 degrees with tangent 1.
        // Half of the 1080 lines then matches a view depth of 540, the number both tests divide
        // by.
        camera->SetFovy(16384);
        screen->SetRect(0.0f, 0.0f, 1920.0f, 1080.0f);
        screen->SetOffset(960.0f, 540.0f);
    }
    testsupport::EffectRig m_Rig;
    CannonPlayers m_Players;
};

TEST_F(GatlingMarkerTest, TheEffectSitsUnderTheUICameraAlongThePointsViewRay) {
    auto marker = std::make_unique<UIGatlingMarker>();
    PlixEffect* effect = marker->GetEffect();
    ASSERT_NE(effect, nullptr);
    SceneNode* node = effect->GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), SceneMgr_GetUICameraNode());
    EXPECT_EQ(effect->GetDrawLayer(), kGatlingMarkerLayer);
    EXPECT_EQ(marker->GetState(), 0);
    EXPECT_FLOAT_EQ(marker->GetScale(0), 0.35f);

    marker->Update();
    // (640, 320) on a 1080-line screen under 90 degrees: (-320, 220, -540), moved to depth 120.
    const KaVector& at = node->GetPosition();
    // The ray is scaled until its depth is 120, not until its length is 120: x becomes about -71.1
    // and y about 48.9. Screen y grows downwards, so 540 - 320 gives a positive view y.
    EXPECT_NEAR(at.x, -320.0f * 120.0f / 540.0f, 1e-3f);
    EXPECT_NEAR(at.y, 220.0f * 120.0f / 540.0f, 1e-3f);
    EXPECT_NEAR(at.z, -120.0f, 1e-4f);
    // The gatling value is never set here: the effect stays stopped.
    EXPECT_FALSE(marker->IsEffectRunning());

    struct Case {
        int32_t gatling, hold, qte;
        bool running;
    };
    // The first case starts the effect, so the hold case after it has to stop a running one. The
    // last two find it stopped and show that it is not started again.
    for (const Case& c : {Case{1, 0, 0, true}, Case{1, 1, 0, false}, Case{1, 0, 1, false}, Case{0, 0, 0, false}}) {
        m_Players.gatling = c.gatling;
        m_Players.hold = c.hold;
        m_Players.qte = c.qte;
        marker->Update();
        EXPECT_EQ(marker->IsEffectRunning(), c.running) << c.gatling << c.hold << c.qte;
    }
    marker->SetState(6);
    marker->SetScale(2, 0.5f);
    EXPECT_EQ(marker->GetState(), 6);
    EXPECT_FLOAT_EQ(marker->GetScale(2), 0.5f);

    // The extra reference keeps the effect past the marker's end, so that node can still be asked
    // whether it is dead.
    effect->Grab();
    marker.reset();
    EXPECT_TRUE(node->IsDead());
    effect->Release();
}

TEST_F(GatlingMarkerTest, TheViewDirectionIsNormalisedAndNeedsAFieldOfView) {
    KaVector direction{};
    ASSERT_TRUE(UI_ScreenToViewDirection(960.0f, 540.0f, &direction));
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.z, -1.0f, 1e-6f);
    // 540 pixels right of the centre at depth 540 is 45 degrees, so x and -z are equal, about
    // 0.707 each.
    ASSERT_TRUE(UI_ScreenToViewDirection(1500.0f, 540.0f, &direction));
    EXPECT_NEAR(std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z), 1.0f,
                1e-6f);
    EXPECT_NEAR(direction.x / -direction.z, 540.0f / 540.0f, 1e-5f);
    CameraTable_GetCamera(kUICameraSlot)->SetFovy(0);
    EXPECT_FALSE(UI_ScreenToViewDirection(960.0f, 540.0f, &direction));
}

}  // namespace
