// The drop stones: the set-up by screen slot, arming, the release from the path, the two-stage
// fall onto the target, the player hit, the spin and the explosion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "objects/articles/article_drop_stone.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "scene/node/scene_node.h"
#include "scenegfx/system/ka_system.h"
#include "support/framework/print_capture.h"
#include "support/objects/article_rig.h"

namespace {

using testsupport::ArticleRig;

// Both endings of a stone, the landing and being shot down, are expected to play this sound once.
constexpr int32_t kStoneBreakSound = 0x60010;

// Fixture for the drop stones. A test makes a stone on the rig's path, sets it up with Configure,
// and runs frames through riding, stage 2 and stage 3 to its end. The stones stay readable after
// they end because the fixture holds references to them.
class DropStoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted hit points (77 and 88) and damage (4) differ from the 50 and 9.5 that
        // Configure sends, so a test can tell whether a set-up was accepted. One test calls SetUp
        // again to restore this tuning.
        rig.Script(
            "ARTICLE_STONE_DAMAGE = 4 STONE_ROTATE_SPEED_MIN = 0.1 STONE_ROTATE_SPEED_MAX = 0.5 "
            "STONE_ROTATE_MODERATE_FRAME = 8 STONE_STAGE2_SCALE = 4 STONE_LAST_SPEED = 3 "
            "STONE_ADD_SPEED3Y = -0.001 ARTICLE_SMALL_DROPSTONE_HP = 77 ARTICLE_BIG_DROPSTONE_HP = 88 "
            "ENEMY_HIT_EFFECT_DELAY_FRAME = 0 EX_PARAM_NUM = 0");
    }
    ArticleDropStone* Make(int32_t id = 1, int32_t type = objects::ARTICLE_TYPE_SMALL_DROPSTONE) {
        ArticleObjectMgr_Create(id, type, testsupport::kArticlePathBank, 0);
        auto* stone = dynamic_cast<ArticleDropStone*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(stone, nullptr);
        // The test's own reference: the manager releases a stone in the frame it ends.
        if (stone != nullptr) {
            stone->Grab();
            m_Held.push_back(stone);
        }
        return stone;
    }
    // EX_PARAM1 = 2, then slot, mode, gravity, last speed, arm time, release frames before the
    // path end, end speed, start speed, hit points and damage.
    void Configure(ArticleDropStone* stone, int32_t slot, int32_t mode = 0, float armTime = 5.0f,
               const char* speeds = "1, 1", int32_t count = 11, float gravity = 0.001f) {
        char text[512];
        // One assignment fills two variables, so `speeds` must hold two values: "1.5, 0.5" makes
        // the end speed 1.5 and the start speed 0.5. `count` goes into EX_PARAM_NUM, and a count
        // of 9 makes the stone ignore the request.
        std::snprintf(text, sizeof text,
                      "EX_PARAM_NUM = %d EX_PARAM1 = 2 EX_PARAM2 = %d EX_PARAM3 = %d EX_PARAM4 = %g "
                      "EX_PARAM5 = 2 EX_PARAM6 = %g EX_PARAM7 = 10 EX_PARAM8, EX_PARAM9 = %s "
                      "EX_PARAM10 = 50 EX_PARAM11 = 9.5",
                      count, slot, mode, gravity, armTime, speeds);
        rig.Script(text);
        // The request reads the variables written just above, so the script has to run first.
        stone->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
    }
    // Frames until the stone leaves its path (at most the path's length).
    void RunToRelease(ArticleDropStone* stone) {
        // The limit of 40 frames lies above the path's length, so a stone that is never released
        // fails the check below instead of looping for ever.
        for (int32_t i = 0; i < 40 && stone->GetDropPhase() == ArticleDropStone::kRiding; ++i) rig.Frame();
        // Leaving the path leads to stage 2 even when no fall could be worked out; the stage 2
        // time is then 0.
        ASSERT_EQ(stone->GetDropPhase(), ArticleDropStone::kStage2);
    }
    // Runs frames until the stone is destroyed. The limit of 400 turns a stone that never ends
    // into a failed test.
    void RunToEnd(ArticleDropStone* stone) {
        for (int32_t i = 0; i < 400 && !stone->IsDestroyed(); ++i) rig.Frame();
        ASSERT_TRUE(stone->IsDestroyed());
    }

    void TearDown() override {
        // Gives back the reference taken in Make for each stone. The rig is still alive here, as
        // members are destroyed after TearDown.
        for (ArticleObject* article : m_Held) article->Release();
    }

    ArticleRig rig;

private:
    std::vector<ArticleObject*> m_Held;
};

TEST(DropStoneModels, TheRandomPicksOneOfFourModels) {
    // The whole part of the number picks the model: 0.99 still gives 11, and 2.99 gives 16. Values
    // of 4 and more stay on the last model, and negative values and NaN fall back to the first.
    const std::pair<float, int32_t> cases[] = {
        {0.0f, 11},  {0.99f, 11}, {1.5f, 13},  {2.99f, 16},
        {3.99f, 18}, {7.0f, 18},  {-1.0f, 11}, {std::numeric_limits<float>::quiet_NaN(), 11}};
    for (const auto& c : cases) EXPECT_EQ(ArticleDropStone::ModelForRandom(c.first), c.second) << c.first;
}

TEST_F(DropStoneTest, SetupPlacesTheTargetBySlotOrAtRandom) {
    const float w = KaGetScreenWidth(), h = KaGetScreenHeight();
    // Slots 0 to 2 run left, middle, right above the screen's centre, and 3 to 5 do the same below
    // it. The middle column sits 250 from the centre in y and the outer ones 150.
    const float points[6][2] = {{w / 2 - 250, h / 2 - 150}, {w / 2, h / 2 - 250}, {w / 2 + 250, h / 2 - 150},
                                {w / 2 - 250, h / 2 + 150}, {w / 2, h / 2 + 250}, {w / 2 + 250, h / 2 + 150}};
    for (int32_t slot = 0; slot < 6; ++slot) {
        ArticleDropStone* stone = Make(slot + 1);
        Configure(stone, slot, 0, 5.0f, "1.5, 0.5");
        EXPECT_FLOAT_EQ(stone->GetTargetScreenX(), points[slot][0]) << slot;
        EXPECT_FLOAT_EQ(stone->GetTargetScreenY(), points[slot][1]) << slot;
        EXPECT_FLOAT_EQ(stone->GetHp(), 50.0f);
        EXPECT_FLOAT_EQ(stone->GetStoneDamage(), 9.5f);
        // EX_PARAM7 is 10, and in mode 0 it is counted back from the path's end, so the stone is
        // released 10 frames before the path is over.
        EXPECT_FLOAT_EQ(stone->GetReleaseTime(), testsupport::kArticlePathFrames - 10.0f);
        // The speed changes evenly up to the release at frame 20: (1.5 - 0.5) / 20 = 0.05 a frame.
        EXPECT_FLOAT_EQ(stone->GetSpeedRate(), (1.5f - 0.5f) / 20.0f);
    }
    struct Random {
        int32_t slot, mode;
    };
    // A random target comes from a slot outside 0 to 5, here 7 and -1, or from a mode other than 0
    // even with the valid slot 2.
    for (const Random& r : {Random{7, 0}, Random{-1, 0}, Random{2, 1}}) {
        // This gives the ids 27, 19 and 32, which clash neither with each other nor with stones 1
        // to 6 above.
        ArticleDropStone* stone = Make(20 + r.slot + 10 * r.mode);
        Configure(stone, r.slot, r.mode);
        EXPECT_GE(stone->GetTargetScreenX(), 0.0f);
        EXPECT_LT(stone->GetTargetScreenX(), w);
        EXPECT_GE(stone->GetTargetScreenY(), 0.0f);
        EXPECT_LT(stone->GetTargetScreenY(), h);
        EXPECT_EQ(stone->GetDropMode(), r.mode);
        // Only mode 0 measures the release from the path's end.
        EXPECT_FLOAT_EQ(stone->GetReleaseTime(), r.mode == 0 ? 20.0f : 10.0f);
    }
}

TEST_F(DropStoneTest, OtherRequestsAndStartPositionsChangeNothing) {
    ArticleDropStone* stone = Make(1, objects::ARTICLE_TYPE_BIG_DROPSTONE);
    EXPECT_EQ(stone->GetArticleType(), objects::ARTICLE_TYPE_BIG_DROPSTONE);
    // Everything but the count is a valid set-up, so the untouched values below show that nine
    // parameters are too few.
    Configure(stone, 2, 0, 5.0f, "1, 1", 9);  // nine EX_PARAMs
    // Now the count is right, but EX_PARAM1 is 1 instead of 2, so this request is ignored as well.
    rig.Script("EX_PARAM_NUM = 11 EX_PARAM1 = 1");
    stone->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
    // 88 and 4 are the scripted values for a big stone. An accepted set-up would have left 50 and
    // 9.5.
    EXPECT_FLOAT_EQ(stone->GetHp(), 88.0f);
    EXPECT_FLOAT_EQ(stone->GetReleaseTime(), 0.0f);
    EXPECT_FLOAT_EQ(stone->GetTargetScreenX(), 0.0f);
    EXPECT_FLOAT_EQ(stone->GetStoneDamage(), 4.0f);
    rig.Frame();
    // This is a copy, so it keeps the old place for the comparison after both ways of setting a
    // start position were tried.
    const KaVector before = stone->GetNode()->GetPosition();
    stone->SetStartPos(KaVector{50.0f, 60.0f, 70.0f, 1.0f});
    ArticleObjectMgr_SetStartPos(1, 50.0f, 60.0f, 70.0f);
    EXPECT_FLOAT_EQ(stone->GetNode()->GetPosition().x, before.x);
    EXPECT_FLOAT_EQ(stone->GetNode()->GetPosition().y, before.y);
    // The base's requests still reach it.
    stone->CallProc(objects::ARTICLE_PROC_EXPLODE);
    EXPECT_TRUE(stone->IsDestroyed());
}

TEST_F(DropStoneTest, ArmsAfterItsArmTime) {
    ArticleDropStone* stone = Make();
    EXPECT_FALSE(stone->IsDamageEnabled());
    EXPECT_FALSE(stone->IsAttackEnabled());
    Configure(stone, 0, 0, 5.0f);
    // With an arm time of 5 the stone is still unarmed after the sixth frame and armed after the
    // seventh. Tests that shoot a stone run at least 8 frames first for this reason.
    rig.Frames(6);
    EXPECT_FALSE(stone->IsArmed());
    rig.Frame();
    EXPECT_TRUE(stone->IsArmed());
    EXPECT_TRUE(stone->IsDamageEnabled());
    EXPECT_TRUE(stone->IsAttackEnabled());
}

// Released at its release frame, the stone leaves the path and falls in two stages that end
// exactly on the target; it then hits the player on the target's side.
TEST_F(DropStoneTest, FallsFromThePathOntoTheTarget) {
    // Slot 0 aims at the left half of the screen and slot 2 at the right, so the two rounds must
    // hit different players.
    for (const int32_t slot : {0, 2}) {
        rig.players.Clear();
        ArticleDropStone* stone = Make(slot + 1);
        Configure(stone, slot);
        RunToRelease(stone);
        EXPECT_EQ(stone->GetPathEntity()->GetMotion(), nullptr);
        // The path covers 10 units in x over its whole length and the release is at frame 20, so x
        // is about 10 * 20 / 30 = 6.67. The tolerance of 0.35 is a little more than one frame's
        // travel.
        EXPECT_NEAR(stone->GetReleasePoint().x, 10.0f * 20.0f / testsupport::kArticlePathFrames, 0.35f);
        const float f = stone->GetStage2Time(), t3 = stone->GetStage3Time();
        ASSERT_GT(f, 0.0f);
        ASSERT_GT(t3, 0.0f);
        const float release = stone->GetReleaseTime();
        // The position is asked for at an exact time, because frames would step past the end of
        // the stage. The time runs on the stone's own clock, so the release time has to be added.
        stone->EvaluateDropPosition(release + f);
        const KaVector& end2 = stone->GetCurrentPosition();
        EXPECT_NEAR(end2.x, stone->GetStage2EndPoint().x, 1e-4f);
        EXPECT_NEAR(end2.y, stone->GetStage2EndPoint().y, 1e-4f);
        EXPECT_NEAR(end2.z, stone->GetStage2EndPoint().z, 1e-4f);
        // Stage 2 covers three quarters of the drop in y.
        const KaVector& target = stone->GetTargetPoint();
        const KaVector& from = stone->GetReleasePoint();
        EXPECT_NEAR(end2.y - from.y, 0.75f * (target.y - from.y), 1e-4f);
        for (int32_t i = 0; i < 200 && stone->GetDropPhase() != ArticleDropStone::kStage3; ++i) rig.Frame();
        ASSERT_EQ(stone->GetDropPhase(), ArticleDropStone::kStage3);
        // Stage 3 follows on from stage 2, so its end is the sum of the release time and both
        // stage lengths. There the stone must be on the target.
        stone->EvaluateDropPosition(release + f + t3);
        EXPECT_NEAR(stone->GetCurrentPosition().x, target.x, 1e-4f) << slot;
        EXPECT_NEAR(stone->GetCurrentPosition().z, target.z, 1e-4f) << slot;
        EXPECT_NEAR(stone->GetCurrentPosition().y, target.y, 1e-3f) << slot;
        // Cleared before the landing, so the single break sound counted below belongs to this
        // stone's end.
        rig.sounds.plays.clear();
        RunToEnd(stone);
        ASSERT_EQ(rig.players.damages.size(), 1u);
        const auto& hit = rig.players.damages[0];
        // The left target hits player 0 and the right one player 1.
        EXPECT_EQ(hit.player, slot == 0 ? 0 : 1);
        EXPECT_EQ(hit.source, 5);
        // The damage was set to 9.5 and arrives as a whole number with the fraction dropped.
        EXPECT_EQ(hit.damage, 9);
        EXPECT_FLOAT_EQ(hit.position[0], stone->GetTargetScreenX());
        EXPECT_FLOAT_EQ(hit.position[1], stone->GetTargetScreenY());
        EXPECT_EQ(rig.CountSounds(kStoneBreakSound), 1);
    }
}

TEST_F(DropStoneTest, AttackGoesToTheTargetsScreenHalf) {
    for (int32_t slot = 0; slot < 6; ++slot) {
        rig.players.Clear();
        ArticleDropStone* stone = Make(slot + 1);
        Configure(stone, slot);
        // The attack is called directly, without arming or falling, so the choice of player is
        // tested by itself.
        stone->AttackPlayer();
        ASSERT_EQ(rig.players.damages.size(), 1u);
        EXPECT_EQ(rig.players.damages[0].player, slot % 3 == 0 ? 0 : 1) << slot;  // the middle counts right
    }
}

TEST_F(DropStoneTest, ReleasedBeforeItsArmTimeItLandsHarmlessly) {
    ArticleDropStone* stone = Make();
    // An arm time of 1000 is longer than the 400 frames RunToEnd allows, so the stone ends before
    // it could arm.
    Configure(stone, 0, 0, 1000.0f);
    RunToEnd(stone);
    EXPECT_TRUE(rig.players.damages.empty());
}

TEST_F(DropStoneTest, AHitRaisesTheSpinThatDecaysBack) {
    ArticleDropStone* stone = Make();
    Configure(stone, 0);
    // Eight frames take the stone past its arm time, so the shot below can damage it.
    rig.Frames(8);
    EXPECT_FLOAT_EQ(stone->GetSpinSpeed(), 0.1f);
    ASSERT_NE(stone->GetCollision(), nullptr);
    ArticleRig::ShootAt(stone->GetCollision(), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 0, 1.0f);
    // A hit puts the spin straight to the scripted maximum of 0.5.
    EXPECT_FLOAT_EQ(stone->GetSpinSpeed(), 0.5f);
    EXPECT_LT(stone->GetHp(), 50.0f);
    const int32_t pitch = stone->GetNode()->GetRotation().x;
    rig.Frame();
    // The way back to 0.1 is spread over 8 frames: (0.5 - 0.1) / 8 = 0.05 a frame, so the first
    // one gives 0.45.
    EXPECT_NEAR(stone->GetSpinSpeed(), 0.45f, 1e-5f);
    EXPECT_NE(stone->GetNode()->GetRotation().x, pitch);
    rig.Frames(7);
    EXPECT_NEAR(stone->GetSpinSpeed(), 0.1f, 1e-5f);
    // After 8 frames the sum is 0.1 but for rounding. One more frame must leave it at the minimum
    // and not carry it below.
    rig.Frame();
    EXPECT_FLOAT_EQ(stone->GetSpinSpeed(), 0.1f);
}

TEST_F(DropStoneTest, BurstsOnlyWhenShotDown) {
    ArticleDropStone* landing = Make(1);
    Configure(landing, 0);
    for (int32_t i = 0; i < 400 && !landing->IsDestroyed(); ++i) {
        // Clearing the log before each frame means that it holds just the effects of the frame in
        // which the stone landed when the loop ends.
        rig.Effects().Log().Clear();
        rig.Frame();
    }
    ASSERT_TRUE(landing->IsDestroyed());
    EXPECT_FALSE(rig.EffectStarted(369));
    ArticleDropStone* shot = Make(2);
    Configure(shot, 0);
    rig.Frames(10);
    rig.sounds.plays.clear();
    rig.Effects().Log().Clear();
    // 1000 is far above the 50 hit points from the set-up, so one blow destroys the stone and the
    // burst effect starts.
    shot->ApplyDamage(1000);
    EXPECT_TRUE(shot->IsDestroyed());
    EXPECT_TRUE(rig.EffectStarted(369));
    EXPECT_EQ(rig.CountSounds(kStoneBreakSound), 1);
    // A zero wave source keeps the burst out.
    ArticleDropStone* silent = Make(3);
    Configure(silent, 0);
    rig.Frames(10);
    rig.Effects().Log().Clear();
    silent->ApplyEnergyWaveDamage(1000, 0);
    EXPECT_TRUE(silent->IsDestroyed());
    EXPECT_FALSE(rig.EffectStarted(369));
}

// Tuning that gives no fall is logged; the stone stays where it was released and still ends.
TEST_F(DropStoneTest, AFallTheTuningCannotGiveKeepsTheReleasePoint) {
    struct Case {
        const char* script;
        float gravity;
        const char* logged;
        bool stage2;
    };
    // The two rows with STONE_ADD_SPEED3Y spoil stage 3 alone, so stage 2 still gets a time. The
    // others fail in stage 2 already. 0/0 and 1/0 bring in NaN and infinity, which must be turned
    // down like a zero.
    const Case cases[] = {
        {"STONE_LAST_SPEED = 1", 0.001f, "STONE_LAST_SPEED", false},
        {"STONE_STAGE2_SCALE = 0", 0.001f, "STONE_STAGE2_SCALE", false},
        {"STONE_LAST_SPEED = 3", -0.001f, "stage-2", false},  // rises under a falling pull
        {"STONE_ADD_SPEED3Y = 0", 0.001f, "STONE_ADD_SPEED3Y", true},
        {"STONE_ADD_SPEED3Y = 0/0", 0.001f, "STONE_ADD_SPEED3Y", true},
        {"STONE_LAST_SPEED = 1/0", 0.001f, "STONE_LAST_SPEED", false},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        // Each row changes the tuning, so it is set back to the fixture's values first; otherwise
        // one row's bad value would still be there in the next.
        SetUp();
        rig.Script(c.script);
        ArticleDropStone* stone = Make(++id);
        Configure(stone, 0, 0, 5.0f, "1, 1", 11, c.gravity);
        // The capture starts after the set-up, so the text holds what is printed while the stone
        // rides and is released, which is when the fall is worked out.
        testsupport::PrintCapture capture;
        RunToRelease(stone);
        EXPECT_NE(capture.Text().find(c.logged), std::string::npos) << c.script << ": " << capture.Text();
        EXPECT_EQ(stone->GetStage2Time() > 0.0f, c.stage2) << c.script;
        EXPECT_FLOAT_EQ(stone->GetStage3Time(), 0.0f) << c.script;
        const KaVector release = stone->GetReleasePoint();
        for (int32_t i = 0; i < 400 && !stone->IsDestroyed(); ++i) {
            rig.Frame();
            const KaVector& at = stone->GetCurrentPosition();
            // A NaN or infinite value that slipped into the position would show here in the frame
            // where it appears, not just at the end.
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << c.script;
            if (!c.stage2) {
                // Without a stage 2 the stone has to hang at its release point until it ends. Rows
                // that have a stage 2 do move, so they are left out.
                EXPECT_FLOAT_EQ(at.x, release.x) << c.script;
            }
        }
        EXPECT_TRUE(stone->IsDestroyed()) << c.script;
    }
}

TEST_F(DropStoneTest, OtherModesLeaveThePathWithoutAFall) {
    ArticleDropStone* stone = Make();
    Configure(stone, 1, 3);
    EXPECT_EQ(stone->GetDropMode(), 3);
    RunToRelease(stone);
    // Mode 3 goes through the same phase change as mode 0 but gets no fall, which the stage 2 time
    // of 0 shows.
    EXPECT_FLOAT_EQ(stone->GetStage2Time(), 0.0f);
    // With no fall to play out, three frames after the release are enough for the stone to end.
    rig.Frames(3);
    EXPECT_TRUE(stone->IsDestroyed());
    EXPECT_TRUE(rig.players.damages.empty());  // never armed
}

}  // namespace
