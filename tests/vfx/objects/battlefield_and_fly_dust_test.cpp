// Battlefield explosions around the game camera and the fly dust in front of it.
#include <cmath>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "render/render_channel_services.h"
#include "scene_effect_fixture.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "vfx/objects/battlefield_explosion.h"
#include "vfx/objects/fly_dust_effect.h"

namespace vfxtest {
namespace {

// Steps the battlefield explosion generator and the fly dust through frames, with script globals
// for tuning and Look for the camera. The explosion tests create the generator, run the rig and
// collect the explosions found under the scene root, then check their number, direction, distance
// and drift. The dust tests read the position the single dust object was placed at and the entries
// it puts in its render channel. Both fixtures destroy their object before the base class tears
// down, and a second destroy after a test's own does no harm.
class BattleFieldTest : public SceneEffectTest {
protected:
    BattleFieldTest() : SceneEffectTest({142, 143, 144, 145, 146, 147, 148}) {}
    void SetUp() override {
        SceneEffectTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built rig.
        if (HasFatalFailure()) return;
        // Equal minimum and maximum take the chance out of a value: the interval is exactly 30
        // frames and the distance exactly 100. Speed 0 keeps explosions where they appear.
        Tune(30, 30, 10, 40, 0, 0, 100, 100, 0);
    }
    void TearDown() override {
        BattleFieldExplosionDestroy();
        SceneEffectTest::TearDown();
    }
    static void Tune(float deltaMin, float deltaMax, float hMin, float hMax, float vMin, float vMax,
                     float dMin, float dMax, float speed) {
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_BUILD_DELTA_MIN", deltaMin);
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_BUILD_DELTA_MAX", deltaMax);
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_H_ANGLE_MIN", hMin);
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_H_ANGLE_MAX", hMax);
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_V_ANGLE_MIN", vMin);
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_V_ANGLE_MAX", vMax);
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_DISTANCE_MIN", dMin);
        SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_DISTANCE_MAX", dMax);
        SetScriptGlobalNumber("BATTLE_FIELD_SPEED", speed);
    }
    static size_t Explosions() { return UnderRoot<ExplosionEffect>().size(); }
};

TEST_F(BattleFieldTest, EntryPointsAreSafeWithoutAGeneratorAndASecondCreateKeepsTheFirst) {
    BattleFieldExplosion_Pause();
    BattleFieldExplosion_Resume();
    BattleFieldExplosion_Remove();
    EXPECT_EQ(BattleFieldExplosion_Get(), nullptr);
    BattleFieldExplosion_Add();
    BattleFieldExplosionObj* generator = BattleFieldExplosion_Get();
    ASSERT_NE(generator, nullptr);
    SceneNode* node = generator->GetNode();
    ASSERT_NE(node, nullptr);
    // The extra reference keeps the node alive past the destroy, so that IsDead can still be read
    // from it.
    node->Grab();
    EXPECT_FLOAT_EQ(generator->GetTimeToNext(), 30.0f);
    BattleFieldExplosionCreate();
    EXPECT_EQ(BattleFieldExplosion_Get(), generator);
    EXPECT_EQ(UnderRoot<BattleFieldExplosionObj>().size(), 1u);
    BattleFieldExplosionDestroy();
    EXPECT_EQ(BattleFieldExplosion_Get(), nullptr);
    EXPECT_TRUE(node->IsDead());
    node->Release();
}

// The interval counts frames and not game time: at speed 0.25 the explosion still comes in frame
// 30, not in frame 120. Counts are taken relative to the start of a pass because explosions from
// the first may still be under the root.
TEST_F(BattleFieldTest, OneExplosionPerIntervalOfRealTimeAlsoInSlowMotion) {
    for (float speed : {1.0f, 0.25f}) {
        GameSpeed = speed;
        BattleFieldExplosionCreate();
        const size_t before = Explosions();
        rig->Frames(29);
        EXPECT_EQ(Explosions(), before) << speed;
        rig->Frame();
        EXPECT_EQ(Explosions(), before + 1) << speed;
        rig->Frames(30);
        EXPECT_EQ(Explosions(), before + 2) << speed;
        BattleFieldExplosionDestroy();
        rig->Frame();
    }
}

// After the first explosion 10 of the next 30 frames pass, which leaves 20. The pause holds that
// value for 50 frames while the first explosion moves 50 x 1 along -z. Afterwards 19 frames bring
// nothing and the 20th brings the second.
TEST_F(BattleFieldTest, PauseStopsOnlyNewExplosionsAndContinueResumesTheCountDown) {
    SetScriptGlobalNumber("BATTLE_FIELD_SPEED", 1.0);
    BattleFieldExplosionCreate();
    rig->Frames(30);
    ASSERT_EQ(Explosions(), 1u);
    ExplosionEffect* first = UnderRoot<ExplosionEffect>()[0];
    rig->Frames(10);
    BattleFieldExplosionPause();
    EXPECT_NEAR(BattleFieldExplosion_Get()->GetTimeToNext(), 20.0f, 1e-4f);
    const KaVector before = first->GetPosition();
    rig->Frames(50);
    EXPECT_EQ(Explosions(), 1u) << "none while paused";
    EXPECT_NEAR(BattleFieldExplosion_Get()->GetTimeToNext(), 20.0f, 1e-4f);
    EXPECT_NEAR(first->GetPosition().z, before.z - 50.0f, 1e-3f) << "the one in the air keeps moving";
    BattleFieldExplosionContinue();
    rig->Frames(19);
    EXPECT_EQ(Explosions(), 1u);
    rig->Frame();
    EXPECT_EQ(Explosions(), 2u) << "the count-down went on where it stopped";
}

TEST_F(BattleFieldTest, ExplosionsStayOffCentreOnBothSidesAtTheirDistance) {
    Tune(1, 1, 10, 40, 5, 20, 80, 120, 0);
    Look({3, 1, 2, 1}, {3, 1, -8, 1});
    BattleFieldExplosionCreate();
    rig->Frames(60);
    // Stops new explosions, then gives the last one a further frame before its node is read.
    BattleFieldExplosionPause();
    rig->Frame();
    const std::vector<ExplosionEffect*> explosions = UnderRoot<ExplosionEffect>();
    ASSERT_GE(explosions.size(), 50u);
    int32_t left = 0, right = 0, up = 0, down = 0;
    for (ExplosionEffect* e : explosions) {
        const KaVector& at = e->GetNode()->GetPosition();
        const float x = at.x - 3.0f, y = at.y - 1.0f, z = at.z - 2.0f;
        const float d = std::sqrt(x * x + y * y + z * z);
        EXPECT_GE(d, 80.0f - 1e-3f);
        EXPECT_LT(d, 120.0f + 1e-3f);
        // The camera looks along -z, so -z is the depth. Taking absolute values folds both sides
        // onto one range of angles; the signs are counted separately below.
        const float h = std::atan2(std::fabs(x), -z) * 180.0f / 3.14159265f;
        const float v = std::asin(std::fabs(y) / d) * 180.0f / 3.14159265f;
        EXPECT_GE(h, 10.0f - 1e-2f);
        EXPECT_LE(h, 40.0f + 1e-2f);
        EXPECT_GE(v, 5.0f - 1e-2f);
        EXPECT_LE(v, 20.0f + 1e-2f);
        (x < 0 ? left : right) += 1;
        (y < 0 ? down : up) += 1;
        EXPECT_FLOAT_EQ(e->m_TimeScale, 1.5f);
        EXPECT_EQ(e->m_AutoRemove, 1);
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

TEST_F(BattleFieldTest, ExplosionsDriftAlongTheViewInGameSpeedTime) {
    SetScriptGlobalNumber("BATTLE_FIELD_SPEED", 2.0);
    Look({5, 0, 0, 1}, {9, 0, 0, 1});  // looking along +x
    BattleFieldExplosionCreate();
    rig->Frames(30);
    BattleFieldExplosionPause();
    ASSERT_EQ(Explosions(), 1u);
    ExplosionEffect* e = UnderRoot<ExplosionEffect>()[0];
    // The start is kept in camera space. With the eye at x 5, a start.z of -90 lies at world x 95.
    // This explosion appeared in the last frame run, so it has not drifted yet and its position
    // still equals its start.
    const KaVector start = e->GetCameraSpaceStart();
    ExpectAt(e->GetVelocity(), 1, 0, 0, "the viewing direction in world space");
    // Camera space -z is world +x here; camera x is world +z.
    ExpectAt(e->GetPosition(), 5.0f - start.z, start.y, start.x, "the start in world space");
    const KaVector placed = e->GetNode()->GetPosition();
    GameSpeed = 0.5f;
    rig->Frames(4);
    // Four frames x game speed 0.5 x field speed 2 = 4 units along +x. Unlike the build interval,
    // the drift does slow down with the game.
    ExpectAt(e->GetNode()->GetPosition(), placed.x + 4.0f, placed.y, placed.z, "0.5 x 2 a frame");
}

class FlyDustTest : public SceneEffectTest {
protected:
    FlyDustTest() : SceneEffectTest({kFlyDustCommonEffect}) {}
    void SetUp() override {
        SceneEffectTest::SetUp();
        if (HasFatalFailure()) return;
        SetScriptGlobalNumber("FLYDUST_EFFECT_OFFSET_FROM_PLAYER", 50.0);
        SetScriptGlobalNumber("FLYDUST_EFFECT_HEIGHT_OFFSET", -5.0);
    }
    void TearDown() override {
        FlyDustEffect_Destroy();
        SceneEffectTest::TearDown();
    }
    // Counts just the effect entries queued in the dust's layer at this moment; the comparison
    // adds 1 or 0, so entries of other kinds do not matter.
    static int32_t EffectEntries() {
        KaEnv* env = RenderChannel_GetEnv(kFlyDustLayer);
        int32_t n = 0;
        for (int32_t i = 0; i < env->GetEntryCount(); ++i)
            n += env->GetEntry(i)->GetKind() == KA_ENTRY_FORESTER;
        return n;
    }
};

TEST_F(FlyDustTest, EntryPointsAreSafeWithoutDustAndASecondCreateKeepsTheFirst) {
    FlyDustEffect_SetFixPos(1, 2, 3);
    FlyDustEffect_SetDraw(0);
    FlyDustEffect_Remove();
    EXPECT_EQ(FlyDustEffect_Get(), nullptr);
    FlyDustEffect_Add();
    FlyDustEffect* dust = FlyDustEffect_Get();
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->GetDrawLayer(), 11);
    EXPECT_EQ(dust->GetForester()->IsPlaying(-1), 1);
    FlyDustEffect_Create();
    EXPECT_EQ(FlyDustEffect_Get(), dust);
    SceneNode* node = dust->GetNode();
    node->Grab();
    FlyDustEffect_Destroy();
    EXPECT_EQ(FlyDustEffect_Get(), nullptr);
    EXPECT_TRUE(node->IsDead());
    node->Release();
}

// The place is eye + 50 x viewing direction, with -5 added to the world height. In the second case
// the direction (3, 0, 4) / 5 gives (30, -5, 40). Looking straight up from y 10 gives 10 + 50 - 5
// = 55, and 10 + 10 - 5 = 15 once the offset is 10. Moving the node away first shows that its own
// position plays no part.
TEST_F(FlyDustTest, TheDustSitsAlongTheViewAtTheTunedDistanceAndHeightWhateverItsNode) {
    FlyDustEffect_Create();
    FlyDustEffect* dust = FlyDustEffect_Get();
    dust->GetNode()->SetPosition(KaVector{100, 200, 300, 1});
    struct Case {
        KaVector eye, target, expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 1}, {1, 2, -7, 1}, {1, -3, -47, 1}},
        {{0, 0, 0, 1}, {3, 0, 4, 1}, {30, -5, 40, 1}},
        {{0, 10, 0, 1}, {0, 20, 0, 1}, {0, 55, 0, 1}},
    };
    for (const Case& c : cases) {
        Look(c.eye, c.target);
        rig->Frame();
        ExpectAt(dust->GetPlacedPosition(), c.expected.x, c.expected.y, c.expected.z, "placed");
    }
    SetScriptGlobalNumber("FLYDUST_EFFECT_OFFSET_FROM_PLAYER", 10.0);
    rig->Frame();
    ExpectAt(dust->GetPlacedPosition(), 0, 15, 0, "the tuning is read every frame");
}

// The height offset of -5 is not applied to a fixed position either: y stays 8.
TEST_F(FlyDustTest, AFixedPositionStaysPutWhileTheCameraMoves) {
    FlyDustEffect_Create();
    FlyDustEffect* dust = FlyDustEffect_Get();
    FlyDustEffect_EnableFixPos(7, 8, 9);
    EXPECT_TRUE(dust->IsFixed());
    for (float x : {0.0f, 50.0f, -20.0f}) {
        Look({x, 0, 0, 1}, {x, 0, -1, 1});
        rig->Frame();
        ExpectAt(dust->GetPlacedPosition(), 7, 8, 9, "fixed");
    }
}

// Hiding affects the draw and not the update, so the effect goes on from where it would have been.
// Draw is called directly, and the entries are counted straight after it.
TEST_F(FlyDustTest, HiddenDustKeepsPlayingAndShowsAgainInItsCurrentState) {
    FlyDustEffect_Create();
    FlyDustEffect* dust = FlyDustEffect_Get();
    rig->Frames(2);
    const int32_t updates = Count("update 84");
    FlyDustEffect_SetEnableDraw(0);
    rig->Frames(3);
    EXPECT_EQ(Count("update 84"), updates + 3) << "still advanced";
    dust->Draw();
    EXPECT_EQ(EffectEntries(), 0) << "not drawn";
    FlyDustEffect_SetEnableDraw(1);
    rig->Frame();
    EXPECT_EQ(Count("update 84"), updates + 4);
    dust->Draw();
    EXPECT_EQ(EffectEntries(), 1);
}

}  // namespace
}  // namespace vfxtest
