// Shots, marks and bursts of the meteor: hit spin and wobble, hit effects, the item its marks
// drop, the sons of a burst and the energy-wave sweep over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/special_weapon_module.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/camera_collision.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/common/object_math.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/enemy/weapon_rig.h"
#include "support/objects/article_rig.h"
#include "support/script/recording_checker.h"
#include "support/vfx/shock_wave_switch.h"

namespace {

using testsupport::ArticleRig;
using testsupport::PlayerCommand;

// Parameters go by position and start at 1: {4} becomes "EX_PARAM1 = 4.000000 ". Values not listed
// keep whatever an earlier script gave them, because nothing is cleared here.
std::string MeteorExParams(const std::vector<float>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += "EX_PARAM" + std::to_string(i + 1) + " = " + std::to_string(values[i]) + " ";
    return text;
}

// Most tests get a motionless meteor from Still and then shoot it, defeat its mark, burst it or
// sweep it with waves. The rig's camera stands at z = 20, so camera-space depth d lies at world z
// = 20 - d.
class MeteorHitTest : public ::testing::Test {
protected:
    MeteorHitTest() : rig(KaVector{0.0f, 0.0f, 20.0f, 1.0f}, {15, 16, 17, 103, 235}) {}
    void SetUp() override {
        ArticleFragments_ResetForTest();
        rig.LoadFlyingRockBanks();
        rig.SetDelta(1.0f);
        // Several expectations come straight from these values: the wobble's 3 hit frames, the
        // effect distance 25, the sons' speed from 0.1 to 0.2 and their life of 300. Changing one
        // here means changing its test as well.
        rig.Script(
            "METEO_TIME_GAME_SPEED = 1 ARTICLE_METEO_MIN_VEC_RATE = 0.5 ARTICLE_METEO_DECREASE_TIME_RATE = "
            "0.2 "
            "METEO_COLLISION_RADIUS = 1 ARTICLE_METEOROLITE_DEFAULT_LIFE = 100 ARTICLE_METEOROLITE_MAX_LIFE "
            "= 300 "
            "ARTICLE_METEO_HIT_ROT_UNITANGLE = 2 ARTICLE_METEO_HIT_RESULT_VEC = 1 ARTICLE_METEO_HIT_FRAME = "
            "3 "
            "ARTICLE_METEO_BIGEFFECT_DIST = 25 METEO_BLAST_NUM_DELTA = 3 ARTICLE_METEO_FRAG_NUM_MIN = 3 "
            "ARTICLE_METEO_FRAG_NUM_MAX = 5 ARTICLE_METEO_FRAG_DEFAULT_SCL = 0.5 ARTICLE_FRAG_VEL_MIN = 0.1 "
            "ARTICLE_FRAG_VEL_MAX = 0.2 ARTICLE_METEOROLITE_HP = 100");
    }
    ArticleMeteorolite* Make(int32_t id) {
        ArticleObjectMgr_Create(id, objects::ARTICLE_TYPE_METEOROLITE);
        auto* meteor = dynamic_cast<ArticleMeteorolite*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(meteor, nullptr);
        // Keeps the meteor readable after it is destroyed and the manager drops it. The test that
        // asked for it must call Release.
        meteor->Grab();
        return meteor;
    }
    void Proc(int32_t id, int32_t proc, const std::vector<float>& values) {
        rig.Script(MeteorExParams(values).c_str());
        ArticleObjectMgr_CallProc(id, proc);
    }
    // A meteor of the kind resting at camera-space depth `depth` in front of the camera.
    ArticleMeteorolite* Still(int32_t id, int32_t kind, float depth) {
        // Start and end are the same point, so the course has no length and the meteor stays put.
        // The parameter layout differs from kind to kind, hence one branch for each.
        ArticleMeteorolite* meteor = Make(id);
        ArticleObjectMgr_SetStartPos(id, 0, 0, -depth);
        ArticleObjectMgr_SetEndPos(id, 0, 0, -depth);
        if (kind == ArticleMeteorolite::kResting) {
            // This kind takes its depth in world space, unlike the others: depth 10 becomes 20 -
            // 10 = 10, while the thrown and shrinking kinds are given -10.
            Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {3, 0, 0, 20.0f - depth, 1000});
        } else if (kind == ArticleMeteorolite::kThrown) {
            Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {4, 1000, 99, 0, 0, -depth, 0, 0, -depth});
        } else if (kind == ArticleMeteorolite::kShrinking) {
            Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {7, 1000, 0, 0, -depth, 0, 0, -depth});
        } else {
            Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {static_cast<float>(kind), 1000, 0.1f, 1, 0, 0, 5});
            Proc(id, objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM,
                 {40, 3, 50, 0.9f, 0.7f, 300, 1, 0, 0, 0, 0, 0});
        }
        // One frame brings the node to its place. Shoot reads the world matrix and would otherwise
        // aim at an old position.
        rig.Frame();
        return meteor;
    }
    // The hit point lies half a unit from the centre on the camera's side. Callers choose the
    // normal, which decides how the spin turns.
    static void Shoot(ArticleMeteorolite* meteor, const D3DXVECTOR3& normal, int32_t player = 0) {
        const KaMatrix& world = meteor->GetNode()->GetWorldMatrix();
        ArticleRig::ShootAt(meteor->GetCollision(), D3DXVECTOR3(world.m[12], world.m[13], world.m[14] + 0.5f),
                            normal, player, 30.0f);
    }
    static void Defeat(AttackMark* mark, int32_t player) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = player;
        shot.damage = 1000.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }
    // Keeps the order of the manager's list, where new articles come last. The burst test relies
    // on that to separate new sons from older ones.
    std::vector<ArticleMeteorolite*> Sons() const {
        std::vector<ArticleMeteorolite*> out;
        for (ArticleObject* article : g_ArticleObjectMgr->GetArticles()) {
            auto* meteor = dynamic_cast<ArticleMeteorolite*>(article);
            if (meteor != nullptr && meteor->GetKind() == ArticleMeteorolite::kMeteorFragment)
                out.push_back(meteor);
        }
        return out;
    }

    ArticleRig rig;
};

// A sideways hit adds 0.6 to a spin of 1 about y, giving 1.6 for kinds 2 and 3. The other kinds
// keep 1 and do not wobble. The HP stays the same for all of them.
TEST_F(MeteorHitTest, HitsTurnTheSpinOfIncomingAndRestingMeteorsOnlyAndNeverWearThemDown) {
    struct Case {
        int32_t kind;
        bool turns;
    };
    const Case cases[] = {{2, true}, {3, true}, {4, false}, {7, false}, {9, false}};
    int32_t id = 1;
    for (const Case& c : cases) {
        ArticleMeteorolite* meteor = Still(id, c.kind, 10.0f);
        Proc(id, objects::ARTICLE_PROC_INIT_ROTATE_AXIAS, {0, 1, 0, 1});
        const float hp = meteor->GetHp();
        // Clears earlier commands so that the empty list below proves this shot paid the player
        // nothing.
        rig.players.Clear();
        Shoot(meteor, D3DXVECTOR3(0.6f, 0.0f, 0.8f));
        const D3DXVECTOR3 axis = meteor->GetSpinAxis();
        if (c.turns) {
            EXPECT_NEAR(axis.y, 1.6f, 1e-4f) << c.kind;
        } else {
            EXPECT_FLOAT_EQ(axis.y, 1.0f) << c.kind;
        }
        EXPECT_EQ(meteor->IsWobbling(), c.turns) << c.kind;
        EXPECT_FLOAT_EQ(meteor->GetHp(), hp) << "shots never lower a meteor's HP";
        EXPECT_TRUE(rig.players.commands.empty());
        meteor->Release();
        ++id;
    }
}

// The hit frames are counted from the start of the wobble. The third shot comes 4 frames after the
// start, more than the scripted 3, and restarts it, although just 2 frames have passed since the
// second shot.
TEST_F(MeteorHitTest, TheWobbleRunsEightFramesAndALateHitRestartsIt) {
    ArticleMeteorolite* meteor = Still(1, 3, 10.0f);
    Shoot(meteor, D3DXVECTOR3(0, 0, 1));
    ASSERT_TRUE(meteor->IsWobbling());
    rig.Frames(2);
    Shoot(meteor, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(meteor->GetWobbleFrame(), 2) << "within the hit frames: the wobble goes on";
    rig.Frames(2);
    Shoot(meteor, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(meteor->GetWobbleFrame(), 0) << "past the hit frames: it restarts";
    // The restarted wobble still runs after seven frames and ends on the eighth, so both sides of
    // the limit are checked.
    rig.Frames(7);
    EXPECT_TRUE(meteor->IsWobbling());
    rig.Frame();
    EXPECT_FALSE(meteor->IsWobbling());
    // Wobbling leaves the rock where it is, at its size.
    const KaMatrix& m = meteor->GetNode()->GetLocalMatrix();
    // The first row of the matrix has squared length 1, so no scaling from the wobble is left
    // behind.
    EXPECT_NEAR(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2], 1.0f, 1e-4f);
    meteor->Release();
}

// Depths 10 and 40 lie on either side of the scripted effect distance 25. Beyond it, kinds 2 and 7
// show one of their two effects under the camera node instead of the root. The resting kind 3
// keeps both at the root at either depth.
TEST_F(MeteorHitTest, EveryThirdHitShowsEffectsChosenByKindAndDistance) {
    struct Case {
        int32_t kind;
        float depth;
        size_t atRoot, atCamera;
    };
    const Case cases[] = {
        {2, 10.0f, 2, 0}, {2, 40.0f, 1, 1}, {7, 40.0f, 1, 1}, {3, 10.0f, 2, 0}, {3, 40.0f, 2, 0}};
    int32_t id = 1;
    for (const Case& c : cases) {
        ArticleMeteorolite* meteor = Still(id, c.kind, c.depth);
        for (int32_t hit = 0; hit < 6; ++hit) {
            // Counted again before every shot, since effects of earlier hits may still be there.
            // Hits 0 and 3 show effects, and the four others must add none.
            const size_t root = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
            const size_t camera = testsupport::EffectsUnder(SceneMgr_GetCameraNode()).size();
            Shoot(meteor, D3DXVECTOR3(0, 0, 1));
            const bool shows = hit % 3 == 0;
            EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size() - root, shows ? c.atRoot : 0u)
                << c.kind << " at " << c.depth << " hit " << hit;
            EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetCameraNode()).size() - camera,
                      shows ? c.atCamera : 0u)
                << c.kind << " at " << c.depth << " hit " << hit;
        }
        meteor->Release();
        ++id;
    }
}

// Follows the item from request to drop: the mark must exist first, the item is then attached, and
// the defeat by player 1 hands it to that player at once. The burst comes one update later and
// must not hand it out again.
TEST_F(MeteorHitTest, ItsMarkDropsTheItemForTheShooterAndItBurstsAtZero) {
    ArticleMeteorolite* meteor = Still(1, 2, 20.0f);
    Proc(1, objects::ARTICLE_PROC_SET_TARGET_SCALE, {0.02f, 0});
    while (!meteor->IsMarkCreated()) rig.Frame();
    Proc(1, objects::ARTICLE_PROC_CREATE_PICKITEM, {});
    ASSERT_EQ(meteor->GetAttackMarks().size(), 1u);
    ASSERT_TRUE(meteor->GetSpecialWeaponModule()->IsCarrying());
    Defeat(meteor->GetAttackMarks().front(), 1);
    EXPECT_EQ(meteor->GetRemainingMarkCount(), 0);
    EXPECT_EQ(rig.items.given, (std::vector<int32_t>{1}));
    EXPECT_TRUE(meteor->IsItemDropped());
    EXPECT_FALSE(meteor->IsDestroyed()) << "until its next update";
    rig.Frame();
    EXPECT_TRUE(meteor->IsDestroyed());
    EXPECT_EQ(rig.items.given.size(), 1u) << "no second drop";
    // No damage reached the players, so a meteor whose marks are gone does not also count as
    // having arrived.
    EXPECT_TRUE(rig.players.damages.empty()) << "stopped before arriving";
    meteor->Release();
}

// A burst of size 0.5 gives exactly 31 sons of scale 0.125. Size 0.03 takes the small path, with 2
// to 4 sons of scale 0.5 * 0.03 = 0.015.
TEST_F(MeteorHitTest, SonsDependOnTheSizeFactorAndTheirIdsWrap) {
    struct Case {
        float size;
        size_t least, most;
        float scale;
    };
    const Case cases[] = {{0.5f, 31, 31, 0.5f * 0.5f * 0.5f}, {0.03f, 2, 4, 0.5f * 0.03f}};
    int32_t id = 1;
    for (const Case& c : cases) {
        ArticleFragments_ResetForTest();
        // Uses up 598 of the 600 ids, so the next are 2701 + 598 = 3299, then 3300, and the third
        // wraps round to 2701.
        for (int32_t i = 0; i < 598; ++i) ArticleFragments_NextSonId();
        ArticleMeteorolite* meteor = Still(id, 2, 20.0f);
        Proc(id, objects::ARTICLE_PROC_SET_TARGET_SCALE, {c.size, 0});
        const size_t before = Sons().size();
        meteor->Explode();
        std::vector<ArticleMeteorolite*> sons = Sons();
        // The sons of the first case are still in the manager's list. New ones are appended, so
        // cutting off the first `before` entries leaves this burst alone.
        sons.erase(sons.begin(), sons.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_GE(sons.size(), c.least) << c.size;
        ASSERT_LE(sons.size(), c.most) << c.size;
        const int32_t expectedIds[] = {3299, 3300, 2701};
        for (size_t i = 0; i < sons.size(); ++i) {
            ArticleMeteorolite* son = sons[i];
            // Checks at most three ids. A small burst may have just two sons, and then the wrap is
            // not reached.
            if (i < 3) {
                EXPECT_EQ(son->GetScriptId(), expectedIds[i]) << "son ids run 2701 to 3300";
            }
            EXPECT_EQ(son->GetNode()->GetParent(), SceneMgr_GetCameraNode());
            EXPECT_NE(son->GetCollision(), nullptr);
            EXPECT_NEAR(son->GetOffsetMatrix().m[0], c.scale, 1e-6f);
            const float speed = VectorLength(son->GetVelocity());
            EXPECT_GE(speed, 0.1f - 1e-6f);
            EXPECT_LE(speed, 0.2f + 1e-6f);
            // The life comes from the maximum of 300 and not from the default life of 100, which
            // is why the two keys are given different values.
            EXPECT_FLOAT_EQ(son->GetLife(), 300.0f);
        }
        meteor->Release();
        ++id;
    }
}

// Three waves differ in their id, the argument before the budget. Wave 5 is the meteor's safe one,
// wave 6 destroys it, and wave 7 meets the remains and must not pay, drop or burst again.
TEST_F(MeteorHitTest, TheSweepSparesTheSafeWaveAndReachesSonsAddedWhileItWalks) {
    ArticleMeteorolite* meteor = Still(1, 2, 10.0f);
    Proc(1, objects::ARTICLE_PROC_SET_SAFE_SHOCKWAVE_ID, {5});
    Proc(1, objects::ARTICLE_PROC_SET_TARGET_SCALE, {0.5f, 0});
    // Damage in general and damage by waves are switched on separately, and the test sets both so
    // that the safe id is the one thing that can spare the meteor.
    ArticleObjectMgr_SetEnableDamage(1, true);
    ArticleObjectMgr_SetEnableDamageByEnergyWave(1, true);
    const KaMatrix& world = meteor->GetNode()->GetWorldMatrix();
    const float x = world.m[12], y = world.m[13], z = world.m[14];
    testsupport::ShockWaveSwitch shockWave;
    shockWave.Set(true);
    int32_t budget = 100;
    ArticleObjectMgr_ApplyEnergyWave(0, x, y, z, 50.0f, 0, 1.0f, 5, &budget);
    EXPECT_FALSE(meteor->IsDestroyed()) << "its safe wave";
    // The spared meteor still costs one unit, so the budget counts articles the sweep handles and
    // not those it destroys.
    EXPECT_EQ(budget, 99);
    rig.Script("ARTICLE_METEOROLITE_SCORE = 250");
    Proc(1, objects::ARTICLE_PROC_CREATE_PICKITEM, {});
    ArticleObjectMgr_ApplyEnergyWave(0, x, y, z, 50.0f, 0, 1.0f, 6, &budget);
    EXPECT_TRUE(meteor->IsDestroyed());
    // The destroyed meteor costs one and its 31 new sons one each, which leaves 99 - 32 = 67. A
    // sweep that fixed the list's length at the start would leave 98.
    EXPECT_EQ(budget, 99 - 1 - 31) << "the 31 sons joined the list as the sweep walked it";
    ArticleObjectMgr_ApplyEnergyWave(0, x, y, z, 50.0f, 0, 1.0f, 7, &budget);
    EXPECT_EQ(rig.players.commands, (std::vector<PlayerCommand>{{0, 0, 250, 1, 20}})) << "paid once";
    EXPECT_EQ(rig.items.given, (std::vector<int32_t>{0})) << "dropped once";
    // The sons were swept by waves 6 and 7 as well, yet their number is unchanged, so they neither
    // vanish nor burst into more.
    EXPECT_EQ(Sons().size(), 31u) << "burst once";
    meteor->Release();
}

// Depth 12 in front of the camera reads as -12, since camera space looks along negative z. Queries
// must also answer for an article that is no meteor and for an id without an article: zero for the
// position and false for the divide flag.
TEST_F(MeteorHitTest, TheEntriesReadTheViewPositionAndTheDivideFlag) {
    ArticleMeteorolite* meteor = Still(1, 2, 12.0f);
    EXPECT_FLOAT_EQ(ArticleObjectMgr_GetMeteoViewPosZ(1), meteor->GetViewPosition().z);
    EXPECT_FLOAT_EQ(ArticleObjectMgr_GetMeteoViewPosZ(1), -12.0f);
    EXPECT_FALSE(ArticleObjectMgr_NeedDivide(1));
    Proc(1, objects::ARITCLE_PROC_INIT_DIVIDE, {4});
    EXPECT_TRUE(ArticleObjectMgr_NeedDivide(1));
    testsupport::TestArticle* drum = rig.AddTestArticle(2, objects::ARTICLE_TYPE_DRUMCAN);
    EXPECT_FLOAT_EQ(ArticleObjectMgr_GetMeteoViewPosX(2), 0.0f);
    EXPECT_FALSE(ArticleObjectMgr_NeedDivide(2));
    EXPECT_FALSE(ArticleObjectMgr_NeedDivide(3)) << "no article";
    (void)drum;
    meteor->Release();
}

// With checking on, the entries must report their ids to the checker and leave the game untouched:
// no article and no camera collision may exist afterwards.
TEST_F(MeteorHitTest, WhileCheckingTheEntriesOnlyReportTheIds) {
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    ArticleObjectMgr_CreateDebris(5, -1, -1);
    ArticleObjectMgr_CreateDivideMeteo(6, 0);
    const bool divide = ArticleObjectMgr_NeedDivide(7);
    const float z = ArticleObjectMgr_GetMeteoViewPosZ(8);
    CameraCollision_Create();
    // Checking is switched off before the expectations, so that nothing they call adds to the
    // record or is answered in checking mode.
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_FALSE(divide) << "the split question answers no while checking";
    EXPECT_FLOAT_EQ(z, 0.0f);
    EXPECT_TRUE(g_ArticleObjectMgr->GetArticles().empty());
    EXPECT_EQ(CameraCollision_Get(), nullptr);
    struct Expected {
        const char* hook;
        std::vector<double> arguments;
    };
    // Five entries are called but four reports are expected, because creating the camera collision
    // involves no id. The order must match the order of the calls.
    const std::vector<Expected> expected = {
        {"AddEntity", {5, 0}}, {"AddEntity", {6, 0}}, {"FindEntity", {7, 0}}, {"FindEntity", {8, 0}}};
    // Guards the loop: with fewer recorded calls, Calls()[i] would read past the end.
    ASSERT_EQ(checker.Calls().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(checker.Calls()[i].hook, expected[i].hook) << i;
        EXPECT_EQ(checker.Calls()[i].arguments, expected[i].arguments) << i;
    }
}

}  // namespace
