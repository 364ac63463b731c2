// The giant meteor: its mark schedule, the hit effect after each defeated mark, the energy wave
// that brings it down at once and the need-divide flag the stage script reads and clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/special_weapon_module.h"
#include "objects/article_game_calls.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_giant_meteo.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/article_play_values.h"
#include "objects/attack_mark/attack_mark.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/weapon_rig.h"
#include "support/objects/article_rig.h"
#include "support/vfx/shock_wave_switch.h"

namespace {

using testsupport::ArticleRig;
using testsupport::PlayerCommand;

// Numbers the values from 1, so {9, 0.5} becomes "EX_PARAM1 = 9.000000 EX_PARAM2 = 0.500000 ".
// std::to_string keeps six decimals, so smaller parts are lost. An empty list gives an empty
// script and leaves the earlier parameters in place.
std::string GiantExParams(const std::vector<float>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += "EX_PARAM" + std::to_string(i + 1) + " = " + std::to_string(values[i]) + " ";
    return text;
}

// Tests create a giant with Make, fill its mark schedule, then move time on with frames and act
// through shots, mark defeats or waves. The divide flag and the safe wave id live outside the rig,
// so they are reset both before and after each test.
class GiantMeteoTest : public ::testing::Test {
protected:
    GiantMeteoTest() : rig(KaVector{0.0f, 0.0f, 20.0f, 1.0f}, {15, 16, 17, 103, 235}) {}
    void SetUp() override {
        ArticleFragments_ResetForTest();
        ArticleGlobals_Reset();
        rig.LoadFlyingRockBanks();
        rig.SetDelta(1.0f);
        rig.Script(
            "METEO_TIME_GAME_SPEED = 1 ARTICLE_METEO_MIN_VEC_RATE = 0.5 ARTICLE_METEO_DECREASE_TIME_RATE = "
            "0.2 "
            "METEO_COLLISION_RADIUS = 1 ARTICLE_METEOROLITE_MAX_LIFE = 300 ARTICLE_METEO_HIT_RESULT_VEC = 1 "
            "ARTICLE_METEO_HIT_FRAME = 3 ARTICLE_METEO_BIGEFFECT_DIST = 25 METEO_BLAST_NUM_DELTA = 1000 "
            "ARTICLE_METEO_FRAG_NUM_MIN = 3 ARTICLE_METEO_FRAG_NUM_MAX = 5 ARTICLE_METEO_FRAG_DEFAULT_SCL = "
            "0.5");
    }
    void TearDown() override { ArticleGlobals_Reset(); }
    // The values must be scripted before the request is sent, because the request reads them from
    // the script.
    void Proc(int32_t id, int32_t proc, const std::vector<float>& values) {
        rig.Script(GiantExParams(values).c_str());
        ArticleObjectMgr_CallProc(id, proc);
    }
    // A kind-9 giant flying from 40 to 10 in front of the camera over 100 frames, spinning about y.
    ArticleGiantMeteo* Make(int32_t id) {
        ArticleObjectMgr_CreateDivideMeteo(id, 3);
        auto* giant = dynamic_cast<ArticleGiantMeteo*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(giant, nullptr);
        if (giant == nullptr) return nullptr;
        // The extra reference keeps the giant readable after the manager has let it go. Every test
        // that gets a giant therefore ends with Release.
        giant->Grab();
        ArticleObjectMgr_SetStartPos(id, 0, 0, -40);
        ArticleObjectMgr_SetEndPos(id, 0, 0, -10);
        Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {9, 100, 0.1f, 1, 0, 10, 6});
        Proc(id, objects::ARTICLE_PROC_INIT_ROTATE_AXIAS, {0, 1, 0, 0});
        return giant;
    }
    // Schedule entry: mark id, fraction of the life, delay.
    void Schedule(int32_t id, int32_t markId, float fraction, float delay = 0.0f) {
        // The twelve values go by position. The first is the mark's id, the fourth its fraction of
        // the life and the twelfth its delay. The eighth to tenth are the offset (0, 0, 2), which
        // the schedule test later finds turned onto the spin axis.
        Proc(id, objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM,
             {static_cast<float>(markId), 3, 50, fraction, 0.7f, 500, 1, 0, 0, 2, 0, delay});
    }
    // The damage is large enough to defeat a mark in one hit. The contact stays zeroed because
    // these tests need just the shooter and the damage.
    static void Defeat(AttackMark* mark, int32_t player) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = player;
        shot.damage = 1000.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }
    // Aims half a unit from the giant's centre towards the camera. The normal (0.6, 0, 0.8) has
    // unit length and leans to the side, so a hit that affects the spin changes its y part.
    static void Shoot(ArticleGiantMeteo* giant) {
        const KaMatrix& world = giant->GetNode()->GetWorldMatrix();
        ArticleRig::ShootAt(giant->GetCollision(), D3DXVECTOR3(world.m[12], world.m[13], world.m[14] + 0.5f),
                            D3DXVECTOR3(0.6f, 0.0f, 0.8f), 0, 30.0f);
    }

    ArticleRig rig;
};

// An entry appears on the frame after its time: fraction * 100 + delay. Fraction 0.1 is still
// missing on frame 10 and present on frame 11. Entry 1, at 15 + 5 = 20, arrives together with
// entry 2.
TEST_F(GiantMeteoTest, ItsMarksAppearOnTheirScheduleAndTheThirdTurnsOnTheHitSpin) {
    ArticleGiantMeteo* giant = Make(1);
    ASSERT_NE(giant, nullptr);
    EXPECT_EQ(giant->GetArticleType(), objects::ARTICLE_TYPE_METEOROLITE_GIANT);
    EXPECT_FLOAT_EQ(giant->GetOffsetMatrix().m[0], 0.5f);
    Schedule(1, 70, 0.1f);
    Schedule(1, 71, 0.15f, 5.0f);
    Schedule(1, 72, 0.2f);
    Schedule(1, 73, 0.3f);
    Schedule(1, 74, 0.4f);
    Schedule(1, 75, 0.5f);  // a sixth has no room
    ASSERT_EQ(giant->GetScheduleCount(), 5);
    EXPECT_FLOAT_EQ(giant->GetScheduledMark(1).desc.timeLimit, (0.85f * 100.0f + 10.0f - 5.0f) - 5.0f);
    // The last entry is still mark 74, so the sixth request was dropped and did not overwrite an
    // earlier one.
    EXPECT_EQ(giant->GetScheduledMark(4).id, 74);
    EXPECT_FALSE(giant->IsHeld()) << "each entry plans the path again";
    struct Step {
        int32_t frames;
        size_t marks;
        int32_t remaining;
        bool hitSpin;
    };
    // Entries 1 and 2 share a time (0.15 x 100 + 5 = 0.2 x 100): both appear on frame 21.
    const Step steps[] = {{10, 0, 1, false}, {11, 1, 1, false}, {20, 1, 1, false},
                          {21, 3, 3, true},  {31, 4, 4, true},  {41, 5, 5, true}};
    int32_t done = 0;
    for (const Step& s : steps) {
        // The table holds absolute frame numbers, so only the difference since the last row is
        // run.
        rig.Frames(s.frames - done);
        done = s.frames;
        EXPECT_EQ(giant->GetAttackMarks().size(), s.marks) << s.frames;
        EXPECT_EQ(giant->GetRemainingMarkCount(), s.remaining) << s.frames;
        const float before = giant->GetSpinAxis().y;
        Shoot(giant);
        EXPECT_EQ(giant->GetSpinAxis().y != before, s.hitSpin) << s.frames;
        // Puts the spin back to plain y, so the next row again measures the effect of a single
        // shot.
        Proc(1, objects::ARTICLE_PROC_INIT_ROTATE_AXIAS, {0, 1, 0, 0});
    }
    // The offsets were turned from +z onto the spin axis.
    EXPECT_NEAR(giant->GetScheduledMark(0).offset.y, 2.0f, 1e-5f);
    EXPECT_NEAR(giant->GetScheduledMark(0).offset.z, 0.0f, 1e-5f);
    EXPECT_TRUE(giant->IsAttackEnabled());
    EXPECT_TRUE(giant->IsEnergyWaveDamageEnabled());
    giant->Release();
}

// Both marks are due at 0.05 * 100 = 5 and are out on frame 6. The defeat itself shows nothing at
// the root: it sets a pending flag, and the next shot turns that into one effect.
TEST_F(GiantMeteoTest, EachDefeatedMarkShowsOneHitEffectOnTheNextHit) {
    ArticleGiantMeteo* giant = Make(1);
    ASSERT_NE(giant, nullptr);
    Schedule(1, 70, 0.05f);
    Schedule(1, 71, 0.05f);
    rig.Frames(6);
    ASSERT_EQ(giant->GetAttackMarks().size(), 2u);
    auto rootEffects = [] { return testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(); };
    size_t before = rootEffects();
    Shoot(giant);  // the first hit shows the meteor's own effects: far away, one of them at the root
    EXPECT_EQ(rootEffects() - before, 1u);
    std::vector<AttackMark*> marks(giant->GetAttackMarks().begin(), giant->GetAttackMarks().end());
    Defeat(marks[0], 1);
    EXPECT_TRUE(giant->IsHitEffectPending());
    EXPECT_EQ(giant->GetRemainingMarkCount(), 1);
    // The shot after the defeat uses up the pending effect and the one after that shows none.
    // These are the second and third hits, so they fall before the next regular effect, which
    // comes with every third hit.
    for (const size_t expected : {1u, 0u}) {
        before = rootEffects();
        Shoot(giant);
        EXPECT_EQ(rootEffects() - before, expected);
    }
    EXPECT_FALSE(giant->IsHitEffectPending());
    EXPECT_FALSE(ArticleObjectMgr_NeedDivide());
    // The item has to be in place before the last mark falls, because that defeat is what hands it
    // out.
    Proc(1, objects::ARTICLE_PROC_CREATE_PICKITEM, {});
    Defeat(marks[1], 1);
    EXPECT_EQ(rig.items.given, (std::vector<int32_t>{1})) << "the last mark drops the item for its shooter";
    // Destruction waits for the giant's next update. The single entry in the given list shows that
    // this later step does not drop the item again.
    rig.Frame();
    EXPECT_TRUE(giant->IsDestroyed());
    EXPECT_TRUE(ArticleObjectMgr_NeedDivide());
    EXPECT_EQ(rig.items.given.size(), 1u);
    giant->Release();
}

// Sends three waves with ids 8, 9 and 10. The first comes before any mark and does nothing, the
// second destroys the giant, and the third finds it destroyed and must change nothing.
TEST_F(GiantMeteoTest, AWaveBringsItDownAtOnceAndTheSweepRecordsItsId) {
    ArticleGiantMeteo* giant = Make(1);
    ASSERT_NE(giant, nullptr);
    giant->SetHp(1.0e6f);
    Schedule(1, 70, 0.05f);
    Schedule(1, 71, 0.05f);
    const KaMatrix& world = giant->GetNode()->GetWorldMatrix();
    // Copies, because world refers to the live matrix and the giant flies on during the six
    // frames. Later waves start from this old place and still reach it.
    const float x = world.m[12], y = world.m[13], z = world.m[14];
    testsupport::ShockWaveSwitch shockWave;
    shockWave.Set(true);
    int32_t budget = 10;
    ArticleObjectMgr_ApplyEnergyWave(1, x, y, z, 30.0f, 0, 1.0f, 8, &budget);
    EXPECT_FALSE(giant->IsDestroyed()) << "no mark yet: waves do nothing";
    rig.Frames(6);
    ASSERT_EQ(giant->GetRemainingMarkCount(), 2);
    std::vector<AttackMark*> marks(giant->GetAttackMarks().begin(), giant->GetAttackMarks().end());
    // The destroyed giant drops its marks, so the test holds its own references to ask them
    // afterwards whether they were defeated.
    for (AttackMark* mark : marks) mark->Grab();
    // Empties the record so that commands[0] below is surely the payment for the second wave.
    rig.players.Clear();
    ArticleObjectMgr_ApplyEnergyWave(1, x, y, z, 30.0f, 0, 1.0f, 9, &budget);
    EXPECT_TRUE(giant->IsDestroyed()) << "whatever its HP";
    EXPECT_FLOAT_EQ(giant->GetHp(), 1.0e6f) << "the HP is not lowered";
    EXPECT_EQ(giant->GetWaveValue(), 3000);
    ASSERT_FALSE(rig.players.commands.empty());
    EXPECT_EQ(rig.players.commands[0], (PlayerCommand{1, 0, 3000, 1, 21}));
    EXPECT_TRUE(ArticleObjectMgr_NeedDivide());
    EXPECT_TRUE(ArticleMeteorolite_IsDivideRequested());
    // The recorded id is that of the wave that destroyed the giant. It stays 9 after wave 10, so
    // the sweep over an already destroyed giant does not replace it.
    EXPECT_EQ(ArticleMeteorolite_GetSafeEnergyId(), 9);
    EXPECT_FALSE(giant->HasAttackMarks());
    for (AttackMark* mark : marks) {
        EXPECT_TRUE(mark->IsDefeated());
        mark->Release();
    }
    const size_t commands = rig.players.commands.size();
    ArticleObjectMgr_ApplyEnergyWave(1, x, y, z, 30.0f, 0, 1.0f, 10, &budget);
    EXPECT_EQ(rig.players.commands.size(), commands) << "paid once";
    EXPECT_EQ(ArticleMeteorolite_GetSafeEnergyId(), 9);

    ArticleMeteorolite_ResetDivideRequest();
    EXPECT_FALSE(ArticleObjectMgr_NeedDivide());
    // Raises the request again by the direct call, so the global reset has something to clear.
    // That reset also returns the safe id to -1, its value for no wave.
    ArticleSetNeedDevide();
    ArticleGlobals_Reset();
    EXPECT_FALSE(ArticleMeteorolite_IsDivideRequested());
    EXPECT_EQ(ArticleMeteorolite_GetSafeEnergyId(), -1);
    giant->Release();
}

TEST_F(GiantMeteoTest, ItsCompanionsAreThreeMeteorsWithTheNextIds) {
    ArticleGiantMeteo* giant = Make(10);
    ASSERT_NE(giant, nullptr);
    // A giant with id 10 takes ids 11, 12 and 13 for its companions, so a script must leave the
    // three ids after a giant's own free.
    giant->SpawnCompanions();
    for (const int32_t id : {11, 12, 13}) {
        const ArticleObject* companion = g_ArticleObjectMgr->FindFirstLive(id);
        ASSERT_NE(companion, nullptr) << id;
        EXPECT_EQ(companion->GetArticleType(), objects::ARTICLE_TYPE_METEOROLITE);
    }
    giant->Release();
}

}  // namespace
