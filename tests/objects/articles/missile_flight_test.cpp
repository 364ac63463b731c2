// The missiles' scripted flight: the random and pattern launches, the Hermite legs, the close-in
// frames and the arrival on a player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/display_mode.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/diff_mgr.h"
#include "game/script_globals.h"
#include "objects/articles/article_missile.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/missile_classes.h"
#include "objects/articles/missile_huge.h"
#include "objects/articles/missile_tables.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/objects/article_rig.h"

namespace {

using testsupport::ArticleRig;

// Indexed by the missile's target, 0 to 5. Each row reads left, width, top, height in screen
// units, so row 0 spans x 250 to 620 and y 150 to 360, and row 1 continues below it from y 360 to
// 570.
constexpr float kImpactBoxes[6][4] = {
    {250.0f, 370.0f, 150.0f, 210.0f}, {250.0f, 370.0f, 360.0f, 210.0f}, {590.0f, 370.0f, 150.0f, 210.0f},
    {590.0f, 370.0f, 360.0f, 210.0f}, {320.0f, 600.0f, 150.0f, 210.0f}, {320.0f, 600.0f, 360.0f, 210.0f},
};

// Takes a world point into the space of the current view matrix, where the launch checks measure
// distance from the view origin and the waypoint's depth.
KaVector ToView(const KaVector& world) {
    KaMatrix view;
    CamCtrlMgr_GetViewMatrix(&view);
    KaVector out;
    KaVecTransformCoord(&out, &view, &world);
    return out;
}

// Projects with camera 9 and screen 9. The expected screen positions in the arrival test come from
// here, so they must use the same pair as the position handed to the players.
KaVector ToScreen(const KaVector& world) {
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    CameraTable_GetCamera(9)->WorldToScreen(&world, &screen, CameraTable_GetScreen(9));
    return screen;
}

// Missiles are driven the way scripts drive them: globals named EX_PARAM are set, then a creation
// or a CallProc reads them. The rig advances frames and its fake players record each damage call,
// which the tests read back.
class MissileFlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Damage 7 is what a missile without its own override must deal in the tests below.
        // EX_PARAM_NUM = 0 lets a Make without a prior Params create a missile with no extra
        // parameters.
        rig.Script(
            "ARTICLE_MISSILE_DAMAGE = 7 EX_PARAM_NUM = 0 ARTICLE_MISSILE_NORMAL_HP = 50 "
            "ARTICLE_MISSILE_HUGE_SPLIT_HP = 50");
    }
    void TearDown() override {
        // Runs in the body rather than in destructors, so the difficulty task and the held
        // articles go while the rig is still alive.
        StopDifficulty();
        for (ArticleObject* article : m_Held) article->Release();
    }

    // A missile of the type without a path motion (EX_PARAMs of the creation as given).
    template <typename T = Article_Missile>
    T* Make(int32_t type, int32_t id = 1) {
        // The new article is found again by its id, so a test that keeps several missiles live
        // must give each a different id. A wrong class makes the cast null, which EXPECT reports;
        // ASSERT is not usable in a function that returns a value.
        ArticleObjectMgr_Create(id, type);
        auto* missile = dynamic_cast<T*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(missile, nullptr);
        Hold(missile);
        return missile;
    }
    // The globals stay set until they are overwritten, so every later creation or CallProc sees
    // them as well.
    void Params(const std::string& text) { rig.Script(text.c_str()); }
    // EX_PARAM1 = 0 selects the random launch, 1 the pattern launch. Both overwrite the creation's
    // EX_PARAMs, so parameters meant for Make must be set again before the next one.
    void RandomLaunch(Article_Missile* missile) {
        Params("EX_PARAM_NUM = 1 EX_PARAM1 = 0");
        missile->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
    }
    // Patterns count from 1 and slots from 0: pattern 1 with slot 0 is the first entry of the
    // tables.
    void PatternLaunch(Article_Missile* missile, int32_t pattern, int32_t slot) {
        Params("EX_PARAM_NUM = 4 EX_PARAM1 = 1 EX_PARAM2 = " + std::to_string(pattern) +
               " EX_PARAM3 = " + std::to_string(slot) + " EX_PARAM4 = 6");
        missile->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
    }
    void StartDifficulty(int32_t level) {
        // The task and the manager are built on the first call only; later calls just move the
        // points, so a test can step through the levels.
        if (m_Root == nullptr) {
            rig.Script(
                "DIFFICULTY_LEVEL_START_DP_TABLE = {0, 10, 20, 30, 40} SYSTEM_DIFFICULTY_PARAM = {} "
                "for i = 1, 8 do SYSTEM_DIFFICULTY_PARAM[i] = {0, 100, 0} end");
            m_Root = new MlTask(&m_Tasks);
            DiffMgr_Create(m_Root);
        }
        // Levels count from 1 and the start table rises in tens: level 4 sets 30 points, the
        // table's fourth entry.
        DiffMgr_SetPoints(10.0f * static_cast<float>(level - 1));
        ASSERT_EQ(DiffMgr_GetStartLevel(), level);
    }
    void StopDifficulty() {
        // Lets TearDown call this for tests that never started the difficulty.
        if (m_Root == nullptr) return;
        m_Root->Kill();
        m_Tasks.RunCleanUp();
        // Cleared only after the clean-up pass, so that a later StartDifficulty builds a new task
        // instead of using the killed one.
        m_Root = nullptr;
    }
    KaVector NodeWorld(Article_Missile* missile) {
        // The world matrix is refreshed first, since a read straight after a move could otherwise
        // give the earlier position. The translation sits in elements 12 to 14.
        missile->GetNode()->UpdateWorldMatrix();
        KaMatrix world;
        missile->GetWorldMatrix(&world);
        return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
    }

    // Declared ahead of the other members and so destroyed after them, which keeps the rig
    // available until the task system is gone.
    ArticleRig rig;
    testsupport::FakeGameMgr game;

private:
    // The test's own reference: the manager releases an article in the frame it ends.
    void Hold(ArticleObject* article) {
        // Make passes on a null when the lookup or the cast failed; that failure is already
        // reported there.
        if (article == nullptr) return;
        article->Grab();
        m_Held.push_back(article);
    }

    // Each entry owns one reference, given back in TearDown. It is what allows IsDestroyed to be
    // asked after a missile has ended.
    std::vector<ArticleObject*> m_Held;
    MlTaskSystem m_Tasks;
    // Null means that no difficulty manager is running; StartDifficulty and StopDifficulty both
    // decide by it.
    MlTask* m_Root = nullptr;
};

// Compares x, y and z and leaves w out. A tolerance of zero asks for exactly equal components, as
// used for points copied from the pattern tables.
void ExpectNear(const KaVector& a, const KaVector& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Every difficulty row gives its leg times and tangent scale; the waypoint cases and the impact
// boxes hold for every seed.
TEST_F(MissileFlightTest, RandomLaunchFollowsTheDifficultyRow) {
    int32_t casesSeen[3] = {0, 0, 0};  // sides, middles, near the centre
    for (int32_t level = 1; level <= 5; ++level) {
        StartDifficulty(level);
        const missiles::MissileFlightRow& row = missiles::kMissileRandomFlightTable[level - 1];
        // Expected tangent sizes for the side and middle cases. The signs of a and b are chosen
        // further down from where the waypoint lies.
        const float a = 6.5f * row.tangentX, b = 6.5f * row.tangentY, c = 6.5f * row.tangentZ;
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            // Levels stay below 31, so no two of the 120 runs share a seed: level 1 starts at 32
            // and level 5 ends at 749.
            rig.Seed(seed * 31u + static_cast<uint32_t>(level));
            // The RandomLaunch of the previous round left EX_PARAM_NUM at 1 with EX_PARAM1 = 0,
            // which the next creation would take as its hit points.
            Params("EX_PARAM_NUM = 0");
            // Ids run from 101 to 124 for level 1 up to 501 to 524 for level 5, so each lookup
            // finds its own missile.
            Article_Missile* missile =
                Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, level * 100 + static_cast<int32_t>(seed));
            RandomLaunch(missile);
            const std::string what = "level " + std::to_string(level) + " seed " + std::to_string(seed);
            EXPECT_FLOAT_EQ(missile->GetLegTime1(), row.legTime1) << what;
            EXPECT_FLOAT_EQ(missile->GetLegTime2a(), row.legTime2a) << what;
            EXPECT_FLOAT_EQ(missile->GetLegTime2b(), row.legTime2b) << what;
            // Only the pattern launch waits at the waypoint for a start signal; a random one flies
            // through.
            EXPECT_FALSE(missile->IsHoldingAtWaypoint());

            const int32_t target = missile->GetTarget();
            // Stops the test before the target is used as an index into the six boxes.
            ASSERT_GE(target, 0) << what;
            ASSERT_LT(target, 6) << what;
            const KaVector impact = ToScreen(missile->GetImpactPoint());
            const float* box = kImpactBoxes[target];
            // Half a unit of slack absorbs the rounding of the trip from screen to world and back.
            EXPECT_GE(impact.x, box[0] - 0.5f) << what;
            EXPECT_LE(impact.x, box[0] + box[1] + 0.5f) << what;
            EXPECT_GE(impact.y, box[2] - 0.5f) << what;
            EXPECT_LE(impact.y, box[2] + box[3] + 0.5f) << what;
            const KaVector v = ToView(missile->GetImpactPoint());
            // The impact point lies on a sphere of radius 5 around the view origin, wherever in
            // its box it falls.
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f, 1e-3f) << what;

            const KaVector w = ToView(missile->GetWaypoint());
            const KaVector t = missile->GetLaunchTangent();
            EXPECT_NEAR(w.z, -35.0f, 1e-3f) << what;
            // The near-centre case is told by its fixed tangent z of 20. It must be tested first,
            // because its waypoint x may also be close to zero and would then pass for a middle
            // case.
            if (t.z == 20.0f) {
                ++casesSeen[2];
                EXPECT_LT(std::fabs(t.x), 12.0f) << what;
                EXPECT_LT(std::fabs(t.y), 12.0f) << what;
                EXPECT_LT(std::fabs(w.x), 3.0f + 1e-3f) << what;
                // The height is 3 to 9 units above or below the centre, never on it.
                EXPECT_NEAR(std::fabs(w.y), 6.0f, 3.0f + 1e-3f) << what;
                continue;
            }
            EXPECT_FLOAT_EQ(t.z, c) << what;
            // Sides and middles share this band: the distance above or below the centre is the
            // row's base plus 1 to 3.
            EXPECT_NEAR(std::fabs(w.y), row.waypointBase + 2.0f, 1.0f + 1e-3f) << what;
            // A middle waypoint has view x zero; the small tolerance covers the rounding of the
            // view transform.
            if (std::fabs(w.x) < 1e-3f) {
                ++casesSeen[1];
                // The tangent's x is drawn from a half-open range, so -25 may occur and 25 may
                // not.
                EXPECT_GE(t.x, -25.0f) << what;
                EXPECT_LT(t.x, 25.0f) << what;
                // Above the centre the tangent rises, below it falls.
                EXPECT_FLOAT_EQ(t.y, w.y > 0.0f ? b : -b) << what;
            } else {
                ++casesSeen[0];
                // A side waypoint lies the row's base plus 7 to 9 units out, to the left or the
                // right.
                EXPECT_NEAR(std::fabs(w.x), row.waypointBase + 8.0f, 1.0f + 1e-3f) << what;
                EXPECT_FLOAT_EQ(t.x, w.x > 0.0f ? a : -a) << what;
                // Only the size is checked: at the sides the vertical sign is not tied to the
                // waypoint's height.
                EXPECT_FLOAT_EQ(std::fabs(t.y), b) << what;
            }
        }
    }
    // Without this a launch that never chose one of the cases would leave its branch unchecked and
    // still pass.
    for (const int32_t seen : casesSeen) EXPECT_GT(seen, 0);
}

TEST_F(MissileFlightTest, LegTime2bGivenAtCreationSurvivesBothLaunches) {
    // At creation the three parameters are hit points, damage override and leg time 2b. The second
    // missile gives 0 for the last, which must count as a given value and not as missing.
    Params("EX_PARAM_NUM = 3 EX_PARAM1 = 80 EX_PARAM2 = 11 EX_PARAM3 = 7");
    Article_Missile* randomOne = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 1);
    Params("EX_PARAM_NUM = 3 EX_PARAM1 = 80 EX_PARAM2 = 11 EX_PARAM3 = 0");
    Article_Missile* patternOne = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 2);
    EXPECT_FLOAT_EQ(randomOne->GetHp(), 80.0f);
    EXPECT_EQ(randomOne->GetDamageOverride(), 11);
    RandomLaunch(randomOne);
    PatternLaunch(patternOne, 1, 0);
    EXPECT_FLOAT_EQ(randomOne->GetLegTime2b(), 7.0f);
    EXPECT_FLOAT_EQ(patternOne->GetLegTime2b(), 0.0f);
    EXPECT_FLOAT_EQ(patternOne->GetLegTime2a(), 30.0f);  // level 3 without the manager
}

TEST_F(MissileFlightTest, WithoutALaunchTheDefaultLegTimesAttackOnTheThirdUpdate) {
    Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL);
    // An unlaunched missile has leg times of -1, so no leg takes any flying time and the attack
    // comes on the third update.
    rig.Frames(2);
    EXPECT_TRUE(rig.players.damages.empty());
    rig.Frame();
    ASSERT_EQ(rig.players.damages.size(), 1u);
    EXPECT_EQ(rig.players.damages[0].damage, 7);
    EXPECT_EQ(rig.players.damages[0].source, Article_Missile::kMissileDamageSource);
    EXPECT_FALSE(missile->IsDestroyed());  // it holds at the impact point
}

TEST_F(MissileFlightTest, PatternMissileHoldsAtTheWaypointUntilStartAttack) {
    Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL);
    PatternLaunch(missile, 1, 0);
    EXPECT_TRUE(missile->IsHoldingAtWaypoint());
    missile->SetStartPos(KaVector{200.0f, 10.0f, -640.0f, 1.0f});
    // Twenty frames more than the first leg needs, to show that the missile stays on leg 0 instead
    // of moving on by itself.
    rig.Frames(static_cast<int32_t>(missile->GetLegTime1()) + 20);
    EXPECT_EQ(missile->GetFlightLeg(), 0);
    ExpectNear(NodeWorld(missile), missile->GetWaypoint(), 1e-3f, "held");
    // The call only lifts the hold. The leg changes in the next update, which starts leg 1 with
    // its elapsed time at zero.
    missile->CallProc(objects::ARTICLE_PROC_START_ATTACK);
    EXPECT_EQ(missile->GetFlightLeg(), 0);
    rig.Frame();
    EXPECT_EQ(missile->GetFlightLeg(), 1);
    EXPECT_FLOAT_EQ(missile->GetLegElapsed(), 0.0f);
}

// The target of every pattern and slot; the slots past a five-missile volley keep theirs.
TEST_F(MissileFlightTest, PatternTargetsByPatternAndSlot) {
    // One string per pattern, one letter per slot: L is target 0, R is target 2, X is 1 or 2 by
    // chance, and K keeps the target from before. Pattern 15 is LRLRXK, so its slot 4 varies and
    // its slot 5 stays.
    const char* rows[18] = {"LLLRRR", "RRRLLL", "RRRLLL", "LLLRRR", "RRRLLL", "LLLRRR",
                            "LLLRRR", "RRRLLL", "LLLLLL", "LLLLLL", "XXXXXX", "XXXXXX",
                            "RRRRRR", "RRRRRR", "LRLRXK", "RLLRXK", "LRXXXK", "XXLRXK"};
    Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL);
    bool eitherSeen[2] = {false, false};
    for (int32_t pattern = 1; pattern <= 18; ++pattern) {
        for (int32_t slot = 0; slot < 6; ++slot) {
            // 5 is a target that no pattern assigns, so a K slot can be told from one that was
            // written.
            missile->SetTarget(5);
            PatternLaunch(missile, pattern, slot);
            const char aim = rows[pattern - 1][slot];
            const std::string what = std::to_string(pattern) + "/" + std::to_string(slot);
            if (aim == 'L') {
                EXPECT_EQ(missile->GetTarget(), 0) << what;
            }
            if (aim == 'R') {
                EXPECT_EQ(missile->GetTarget(), 2) << what;
            }
            if (aim == 'K') {
                EXPECT_EQ(missile->GetTarget(), 5) << what;
            }
            if (aim == 'X') {
                EXPECT_TRUE(missile->GetTarget() == 1 || missile->GetTarget() == 2) << what;
                // Maps targets 1 and 2 to the two flags. The check is repeated because EXPECT does
                // not stop the test, and another target would index outside the array.
                if (missile->GetTarget() == 1 || missile->GetTarget() == 2)
                    eitherSeen[missile->GetTarget() - 1] = true;
            }
            KaVector way, impact;
            ASSERT_TRUE(missiles::MissilePatternPoints(pattern, slot, &way, &impact));
            ExpectNear(missile->GetWaypoint(), way, 0.0f, what);
            ExpectNear(missile->GetImpactPoint(), impact, 0.0f, what);
        }
    }
    // The tables hold 20 X slots in all, and both targets must turn up among those draws.
    EXPECT_TRUE(eitherSeen[0] && eitherSeen[1]);
    KaVector way, impact;
    ASSERT_TRUE(missiles::MissilePatternPoints(1, 0, &way, &impact));
    ExpectNear(way, KaVector{202.56f, 22.37f, -613.68f, 1.0f}, 1e-4f, "pattern 1 first waypoint");
    ASSERT_TRUE(missiles::MissilePatternPoints(2, 5, &way, &impact));
    ExpectNear(impact, KaVector{203.44f, 29.82f, -598.42f, 1.0f}, 1e-4f, "pattern 2 is pattern 1 reversed");
    // Slot 5 of a five-missile pattern is still inside the tables, so the lookup succeeds and
    // returns zeros.
    ASSERT_TRUE(missiles::MissilePatternPoints(15, 5, &way, &impact));
    ExpectNear(way, KaVector{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, "a five-missile volley's slot 5");
}

TEST_F(MissileFlightTest, PatternOutsideTheTablesLeavesTheLaunchUnset) {
    Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL);
    // Valid patterns are 1 to 18 and valid slots 0 to 5. The list takes the values just outside
    // each end, a negative pattern and the largest int32_t.
    const int32_t bad[][2] = {{0, 0}, {19, 0}, {-3, 2}, {1, 6}, {4, -1}, {2147483647, 0}};
    for (const auto& c : bad) {
        // A new capture for each pair, so that every rejected launch has to print its own message.
        testsupport::PrintCapture capture;
        // The flag is set to true so that the IsShootableAtImpact check below can tell a rejected
        // launch from one that still took its fifth parameter.
        Params("EX_PARAM5 = true");
        rig.Script(("EX_PARAM_NUM = 5 EX_PARAM1 = 1 EX_PARAM2 = " + std::to_string(c[0]) +
                    " EX_PARAM3 = " + std::to_string(c[1]))
                       .c_str());
        missile->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
        EXPECT_NE(capture.Text().find("outside the pattern tables"), std::string::npos)
            << c[0] << "/" << c[1];
        EXPECT_FALSE(missile->IsHoldingAtWaypoint());
        EXPECT_FALSE(missile->IsShootableAtImpact());
        // Leg time and target keep their values from creation, and since the same missile is
        // reused, no earlier bad pair may have changed them either.
        EXPECT_FLOAT_EQ(missile->GetLegTime1(), -1.0f);
        EXPECT_EQ(missile->GetTarget(), Article_Missile::kTargetUnset);
    }
}

// Leg ends sit on the waypoint and the impact point; the node looks along the tangent; the last
// five frames switch damage to shootableAtImpact and the state to 3.
TEST_F(MissileFlightTest, FlightReachesTheLegEndsFacingAlongTheCurve) {
    Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL);
    // For the random launch the second parameter is shootableAtImpact; false makes the closing
    // frames switch IsDamageEnabled off.
    Params("EX_PARAM_NUM = 2 EX_PARAM1 = 0 EX_PARAM2 = false");
    missile->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
    const KaVector start{3.0f, -2.0f, -60.0f, 1.0f};
    missile->SetStartPos(start);
    const int32_t leg1 = static_cast<int32_t>(missile->GetLegTime1());
    rig.Frames(leg1 / 2);
    // Mid-leg: the node's +Z follows the curve's tangent.
    missile->GetNode()->UpdateWorldMatrix();
    const KaMatrix& world = missile->GetNode()->GetWorldMatrix();
    const KaVector tangent = missile->GetCurveTangent();
    const float length = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z);
    // Guards the divisions by the length below.
    ASSERT_GT(length, 0.0f);
    EXPECT_NEAR(world.m[8], tangent.x / length, 2e-3f);
    EXPECT_NEAR(world.m[9], tangent.y / length, 2e-3f);
    EXPECT_NEAR(world.m[10], tangent.z / length, 2e-3f);
    // The remainder is computed by subtraction so that an odd leg time still adds up: 75 frames
    // are flown as 37 and then 38.
    rig.Frames(leg1 - leg1 / 2);
    ExpectNear(NodeWorld(missile), missile->GetWaypoint(), 1e-3f, "end of leg 0");
    EXPECT_TRUE(missile->IsDamageEnabled());
    // Legs 1 and 2 are timed together: during leg 2 the elapsed time is measured against the sum
    // of both leg times.
    const float total = missile->GetLegTime2a() + missile->GetLegTime2b();
    int32_t frames = 1;  // leg 0 ends on the next update
    bool closing = false;
    // The limit of 200 ends the loop if the missile never arrives; the checks after it then fail
    // instead of the test hanging.
    for (; frames < 200 && rig.players.damages.empty(); ++frames) {
        rig.Frame();
        // The flag makes this fire once, on the first frame of the closing window, and ends the
        // check below that damage is still enabled.
        if (missile->GetFlightLeg() == 2 && total - missile->GetLegElapsed() <= 5.0f && !closing) {
            closing = true;
            EXPECT_FALSE(missile->IsDamageEnabled());
            EXPECT_EQ(missile->GetState(), ArticleObject::kStateIdle);
        }
        if (!closing) {
            EXPECT_TRUE(missile->IsDamageEnabled()) << frames;
        }
    }
    EXPECT_TRUE(closing);
    ExpectNear(NodeWorld(missile), missile->GetImpactPoint(), 1e-3f, "end of leg 2");
    // The counter began at 1, so total + 2 updates ran: one that ends leg 0, and total + 1 more up
    // to the damage call.
    EXPECT_EQ(frames, 1 + static_cast<int32_t>(total) + 2);
}

TEST_F(MissileFlightTest, ShootableAtImpactKeepsDamageOnInTheLastFrames) {
    Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL);
    Params("EX_PARAM_NUM = 2 EX_PARAM1 = 0 EX_PARAM2 = true");
    missile->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
    missile->SetStartPos(KaVector{0.0f, 0.0f, -60.0f, 1.0f});
    // Runs up to and including the arrival frame, so the closing window is covered by the check as
    // well.
    while (rig.players.damages.empty()) {
        rig.Frame();
        EXPECT_TRUE(missile->IsDamageEnabled());
    }
    EXPECT_EQ(missile->GetState(), ArticleObject::kStateIdle);
}

// A damage dealt holds the missile nine frames at the impact point; none explodes it at once.
TEST_F(MissileFlightTest, ArrivalHoldsOnlyAfterADealtDamage) {
    // The value is what the fake players answer to a damage call: 1 for damage dealt, 0 for none.
    for (const int32_t answer : {1, 0}) {
        rig.players.Clear();
        rig.players.damageAnswer = answer;
        Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 10 + answer);
        rig.Frames(3);
        ASSERT_EQ(rig.players.damages.size(), 1u);
        if (answer == 0) {
            EXPECT_TRUE(missile->IsDestroyed());
            continue;
        }
        // Covers all held frames but the last: with nine frames the missile must outlive 1 to 8,
        // and the update after the loop ends it.
        for (int32_t held = 1; held < Article_Missile::kArrivalHoldFrames; ++held) {
            rig.Frame();
            EXPECT_FALSE(missile->IsDestroyed()) << held;
        }
        rig.Frame();
        EXPECT_TRUE(missile->IsDestroyed());
        // The hold must not strike the player again on its later frames.
        EXPECT_EQ(rig.players.damages.size(), 1u);
    }
}

// Target to player; the screen position of the impact point, or the missile's own for the four
// classes with an unset target; the huge missile always by its own screen half.
TEST_F(MissileFlightTest, ArrivalChoosesThePlayer) {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    // World x left and right of half the display width on the screen.
    const float kLeft = -18.0f;
    // The own-position cases below rest on these two points falling in different screen halves, so
    // a changed camera stops the test here.
    ASSERT_LT(ToScreen(KaVector{kLeft, 0.0f, 0.0f, 1.0f}).x, static_cast<float>(width) / 2.0f);
    ASSERT_GT(ToScreen(KaVector{3.0f, 0.0f, 0.0f, 1.0f}).x, static_cast<float>(width) / 2.0f);
    struct Case {
        int32_t type, target;
        float x;  // of the missile's world position
        int32_t player;
        bool ownPosition;
    };
    // Targets 0 and 1 hit player 0, 2 and 3 hit player 1, and 4 hits player 2. The torpedo with
    // target 0 on the right shows that a set target beats the position; the two huge missiles show
    // the reverse, with targets that contradict their screen half.
    const Case cases[] = {
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, 0, -3.0f, 0, false},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, 1, 3.0f, 0, false},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, 2, -3.0f, 1, false},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, 3, -3.0f, 1, false},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, 4, -3.0f, 2, false},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, -1, kLeft, 0, true},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, -1, 3.0f, 1, true},
        {objects::ARTICLE_TYPE_MISSILE_BOSS, -1, 3.0f, 1, false},
        {objects::ARTICLE_TYPE_MISSILE_EVILZEPHYRKIN, -1, kLeft, 0, true},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_EXPLODE, -1, 3.0f, 1, true},
        {objects::ARTICLE_TYPE_TORPEDO, -1, 3.0f, 1, true},
        {objects::ARTICLE_TYPE_TORPEDO, 0, 3.0f, 0, false},
        {objects::ARTICLE_TYPE_MISSILE_HUGE_SPLIT, 0, 3.0f, 1, true},
        {objects::ARTICLE_TYPE_MISSILE_HUGE_NOSPLIT, 2, kLeft, 0, true},
    };
    int32_t id = 20;
    for (const Case& c : cases) {
        rig.players.Clear();
        // Huge missiles and torpedoes come through the same call, so their classes must derive
        // from Article_Missile for the cast in Make to succeed.
        auto* missile = Make(c.type, ++id);
        missile->SetTarget(c.target);
        missile->GetNode()->SetPosition(KaVector{c.x, 0.0f, 0.0f, 1.0f});
        // DamageTargetPlayer is called without a frame in between, so the new position has to
        // reach the world matrix here.
        missile->GetNode()->UpdateWorldMatrix();
        EXPECT_EQ(missile->DamageTargetPlayer(), 1);
        ASSERT_EQ(rig.players.damages.size(), 1u);
        const auto& hit = rig.players.damages[0];
        const std::string what = std::to_string(c.type) + " target " + std::to_string(c.target);
        EXPECT_EQ(hit.player, c.player) << what;
        // No launch: the impact point and its tangent are zero, so the world origin is passed.
        const KaVector expected =
            ToScreen(c.ownPosition ? KaVector{c.x, 0.0f, 0.0f, 1.0f} : KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_NEAR(hit.position[0], expected.x, 1e-2f) << what;
        EXPECT_NEAR(hit.position[1], expected.y, 1e-2f) << what;
        if (c.ownPosition) {
            // Cross-checks the table itself: a case decided by position must name player 1 exactly
            // when the point is in the right half.
            EXPECT_EQ(expected.x > static_cast<float>(width) / 2.0f, c.player == 1) << what;
        }
    }
}

TEST_F(MissileFlightTest, DamageOverrideReplacesTheTuningKey) {
    // The second creation parameter is the override. 0 is a real value and deals no damage, while
    // -1 falls back to the script's key, which SetUp made 7.
    Params("EX_PARAM_NUM = 2 EX_PARAM1 = 10 EX_PARAM2 = 0");
    Article_Missile* zero = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 1);
    Params("EX_PARAM_NUM = 2 EX_PARAM1 = 10 EX_PARAM2 = -1");
    Article_Missile* keyed = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 2);
    Params("EX_PARAM_NUM = 2 EX_PARAM1 = 10 EX_PARAM2 = 25");
    Article_Missile* strong = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 3);
    // The strikes are recorded in this order, which the indices below depend on.
    for (Article_Missile* missile : {zero, keyed, strong}) missile->DamageTargetPlayer();
    ASSERT_EQ(rig.players.damages.size(), 3u);
    EXPECT_EQ(rig.players.damages[0].damage, 0);
    EXPECT_EQ(rig.players.damages[1].damage, 7);
    EXPECT_EQ(rig.players.damages[2].damage, 25);
}

TEST_F(MissileFlightTest, ExistTimeReturnsTheLegTimeSum) {
    Params("EX_PARAM_NUM = 3 EX_PARAM1 = 10 EX_PARAM2 = -1 EX_PARAM3 = 2.25");
    Article_Missile* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL);
    RandomLaunch(missile);
    // Cleared so that a value left from before cannot pass for the answer.
    rig.Script("RETURN_VALUE = nil");
    missile->CallProc(objects::ARTICLE_PROC_GET_EXIST_TIME);
    // The sum is 122.25, which a float holds exactly, so the strict comparison works. The first
    // two terms are the random launch's times without a difficulty manager; 2.25 comes from the
    // creation.
    EXPECT_DOUBLE_EQ(GetScriptGlobalNumber("RETURN_VALUE"), 75.0f + 45.0f + 2.25f);
    // Unlaunched: three times -1.
    Params("EX_PARAM_NUM = 0");
    Article_Missile* unset = Make(objects::ARTICLE_TYPE_MISSILE_BOSS, 2);
    unset->CallProc(objects::ARTICLE_PROC_GET_EXIST_TIME);
    // The global still held 122.25 before this call, so -3 can only come from the second missile.
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE"), -3.0f);
}

}  // namespace
