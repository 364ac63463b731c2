// The meteor's flights by kind: the ring, the planned incoming path with growth, mark and arrival,
// the resting meteor, the rock thrown into an enemy, stepping, the shrinking straight path, the
// fragment fades, the half move and the inputs that cannot give a path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/common/object_math.h"
#include "platform/win32/msvc_rand.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/test_form.h"
#include "support/objects/article_rig.h"

namespace {

using testsupport::ArticleRig;

// Form type that SetUp registers and TearDown unregisters. The thrown rock's enemy is spawned with
// it.
constexpr int32_t kThrownTargetType = 4;

// "EX_PARAM1 = a EX_PARAM2 = b ..." for the values in order.
std::string MeteorFlightExParams(const std::vector<float>& values) {
    // Script parameter names count from one while the vector counts from zero, so {3, 5} becomes
    // "EX_PARAM1 = 3.000000 EX_PARAM2 = 5.000000 ". Kinds and ids travel as floats too, and
    // std::to_string keeps six decimals.
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += "EX_PARAM" + std::to_string(i + 1) + " = " + std::to_string(values[i]) + " ";
    return text;
}

// Fixture for flights driven through the article manager as a stage script would drive them: Make
// creates a meteor, Proc hands it parameters through script globals, and the rig's frames move it.
// Each test gets its own rig, with one time unit per frame unless the test sets another step.
// Meteors from Make, Incoming or a direct spawn carry a reference that the test must release.
class MeteorTest : public ::testing::Test {
protected:
    MeteorTest() : rig(KaVector{0.0f, 0.0f, 20.0f, 1.0f}, {15, 16, 17, 103, 235}) {}
    void SetUp() override {
        ArticleFragments_ResetForTest();
        rig.LoadFlyingRockBanks();
        // With a step of 1, frame counts equal elapsed time, which is why the tests can give lives
        // and windows in frames.
        rig.SetDelta(1.0f);
        // The expected numbers below come from these values. The slow-down takes the last 0.2 of a
        // life, the ring angle runs from 5 to 10, a resting meteor stays 20 after its life, and
        // fragments darken from 10 to 20 and fade from 20 to 30.
        rig.Script(
            "METEO_TIME_GAME_SPEED = 1 ARTICLE_METEO_MIN_VEC_RATE = 0.5 ARTICLE_METEO_DECREASE_TIME_RATE = "
            "0.2 "
            "METEO_COLLISION_RADIUS = 1 ARTICLE_METEOROLITE_DEFAULT_LIFE = 100 ARTICLE_METEOROLITE_MAX_LIFE "
            "= 300 "
            "METEORITE_MAX_ANGLE = 10 METEORITE_MIN_ANGLE = 5 METEORITE_STEADY_LASTING_TIME = 20 "
            "ARTICLE_METEO_CRASH_E08_FADE_FRAME = 10 METEO_DEVIDE_FAST_TIME_RATE = 0.5 "
            "ARTICLE_METEO_FRAG_NUM_MIN = 3 ARTICLE_METEO_FRAG_NUM_MAX = 5 ARTICLE_METEO_FRAG_DEFAULT_SCL = "
            "0.5 "
            "ARTICLE_FRAG_VEL_MIN = 0.1 ARTICLE_FRAG_VEL_MAX = 0.2 ARTICLE_METEO_FRAG_BLACK_START_TIME = 10 "
            "ARTICLE_METEO_FRAG_BLACK_LAST_TIME = 10 ARTICLE_METEO_FRAG_FADE_START_TIME = 20 "
            "ARTICLE_METEO_FRAG_FADE_LAST_TIME = 10");
        testsupport::RegisterTestForm(kThrownTargetType);
    }
    void TearDown() override {
        // Enemies go before the form is unregistered, so none outlives the form of its type.
        EnemyMgr_RemoveAllEnemies();
        testsupport::UnregisterTestForm(kThrownTargetType);
    }
    // Creates a meteor under an id that must be free, since the lookup returns the first live
    // article with that id. The added reference keeps it readable after the manager drops it, and
    // the caller pairs it with Release.
    ArticleMeteorolite* Make(int32_t id) {
        ArticleObjectMgr_Create(id, objects::ARTICLE_TYPE_METEOROLITE);
        auto* meteor = dynamic_cast<ArticleMeteorolite*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(meteor, nullptr);
        meteor->Grab();
        return meteor;
    }
    // The procedure takes its arguments from the EX_PARAM globals, so the script has to run before
    // the call. The list sets just as many globals as it has values and leaves EX_PARAM_NUM alone.
    void Proc(int32_t id, int32_t proc, const std::vector<float>& values) {
        rig.Script(MeteorFlightExParams(values).c_str());
        ArticleObjectMgr_CallProc(id, proc);
    }
    // Kind 2 from camera-space start to end over `life`, damage 7.
    ArticleMeteorolite* Incoming(int32_t id, const D3DXVECTOR3& start, const D3DXVECTOR3& end, float life,
                                 float markFraction = 0.3f, float markDelay = 5.0f) {
        ArticleMeteorolite* meteor = Make(id);
        // Start and end are handed over before INIT_PARAM, which plans the path between them.
        ArticleObjectMgr_SetStartPos(id, start.x, start.y, start.z);
        ArticleObjectMgr_SetEndPos(id, end.x, end.y, end.z);
        // After kind and life come the growth values: fraction 0.5, factor 2 and offset 1. The
        // final 7 is the damage the arrival test expects.
        Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {2, life, 0.5f, 2.0f, 1.0f, 10.0f, 7});
        // With the defaults and a life of 100 the mark is due after 0.3 x 100 + 5 = 35 frames.
        Proc(id, objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM,
             {40, 3, 50, markFraction, 0.7f, 300, 1, 0, 0, 0, 0, markDelay});
        return meteor;
    }
    // Copies the node's position, so a result stays as it was when later frames move the node. The
    // const_cast only serves the call to GetNode; nothing is changed through it.
    static D3DXVECTOR3 WorldOf(const ArticleMeteorolite* meteor) {
        const KaVector& p = const_cast<ArticleMeteorolite*>(meteor)->GetNode()->GetPosition();
        return D3DXVECTOR3(p.x, p.y, p.z);
    }
    // Picks the fragments out of the manager's whole article list. Fragments of earlier cases
    // count as well, and the returned pointers carry no reference.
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

// A ring rock advances in whole degrees, however much arc its speed would cover, and wraps from
// the upper limit to the lower one.
TEST_F(MeteorTest, TheRingRockStepsADegreeAtATimeBetweenItsLimits) {
    struct Case {
        int32_t radiusRange, jitter;
    };
    // A range or jitter of 0 or less adds nothing: no draw modulo zero.
    const Case cases[] = {{0, 0}, {-2, -1}, {3, 2}};
    int32_t id = 1;
    // Each case takes a new id because the earlier rocks stay in the manager; Release gives up
    // only the test's reference.
    for (const Case& c : cases) {
        ArticleMeteorolite* rock = Make(id);
        // Kind 1 with radius 10, speed 1, centre (0, 0, -30) and start angle 9. The last two
        // values are the height jitter and the radius range.
        Proc(id, objects::ARTICLE_PROC_INIT_PARAM,
             {1, 10, 1, 0, 0, -30, 9, static_cast<float>(c.jitter), static_cast<float>(c.radiusRange)});
        const float r = rock->GetRingRadius();
        if (c.radiusRange > 0) {
            // A range of 3 adds 0, 1 or 2, so the top is 12 and not 13.
            EXPECT_GE(r, 10.0f);
            EXPECT_LE(r, 12.0f);
            EXPECT_EQ(r, std::floor(r)) << "a whole number is added";
        } else {
            EXPECT_FLOAT_EQ(r, 10.0f);
        }
        D3DXVECTOR3 at = WorldOf(rock);
        // Degrees to radians. At radius 10 and 9 degrees the rock stands near x = 9.877, z =
        // -28.436.
        const float w9 = 9.0f * 0.017453292f;
        EXPECT_NEAR(at.x, std::cos(w9) * r, 1e-4f);
        EXPECT_NEAR(at.z, -30.0f + std::sin(w9) * r, 1e-4f);
        if (c.jitter > 0) {
            // The jitter of 2 is likewise open at the top: heights run from -2 to 1.
            EXPECT_GE(at.y, -2.0f);
            EXPECT_LE(at.y, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(at.y, 0.0f);
        }
        // Tangential at speed 1.
        EXPECT_NEAR(VectorLength(rock->GetVelocity()), 1.0f, 1e-5f);
        // Even at radius 12 a degree is about 0.21 units of arc, well under the speed of 1, yet
        // the angle moves by one degree only.
        rig.Frame();  // one frame covers more than a degree of arc
        EXPECT_EQ(rock->GetRingAngle(), 10);
        rig.Frame();
        EXPECT_EQ(rock->GetRingAngle(), 5) << "past the upper limit: back to the lower";
        at = WorldOf(rock);
        const float w5 = 5.0f * 0.017453292f;
        EXPECT_NEAR(at.x, std::cos(w5) * r, 1e-4f) << "placed again";
        rock->Release();
        ++id;
    }
}

TEST_F(MeteorTest, AnIncomingMeteorCruisesSlowsGrowsShowsItsMarkAndArrives) {
    // The frame counts below follow from this life of 100: the mark is due at 35, the slow-down
    // starts at 80 and the arrival is at 100.
    ArticleMeteorolite* meteor = Incoming(1, {0, 0, -50}, {0, 0, -10}, 100.0f);
    ASSERT_FALSE(meteor->IsHeld());
    // Works out to 70 + 10 - 5 - 5 = 70.
    EXPECT_FLOAT_EQ(meteor->GetMarkDesc().timeLimit, (0.7f * 100.0f + 10.0f - 5.0f) - 5.0f);
    const float cruise = meteor->GetVelocity().z;
    EXPECT_GT(cruise, 0.0f) << "towards the end, nearer the camera";
    // Frame 50 lies after the mark's 35 and before the slow-down at 80, so both the mark and the
    // unchanged speed can be checked here.
    rig.Frames(50);
    EXPECT_FLOAT_EQ(meteor->GetVelocity().z, cruise) << "cruising";
    EXPECT_TRUE(meteor->IsMarkCreated()) << "after 0.3 x life + 5 frames";
    EXPECT_TRUE(meteor->IsAttackEnabled());
    EXPECT_TRUE(meteor->IsEnergyWaveDamageEnabled());
    const D3DXVECTOR3 view = meteor->GetViewPosition();
    D3DXVECTOR3 expected;
    CameraToWorldPoint(view, &expected);
    const D3DXVECTOR3 world = WorldOf(meteor);
    EXPECT_NEAR(world.z, expected.z, 1e-3f) << "the node follows the camera-space point";
    EXPECT_FLOAT_EQ(ArticleObjectMgr_GetMeteoViewPosZ(1), view.z);
    // Frame 85: inside the slow-down but still short of the end.
    rig.Frames(35);
    EXPECT_LT(meteor->GetVelocity().z, cruise) << "slowing over the last fifth";
    EXPECT_FALSE(meteor->HasArrived());
    // Emptied so that the list below holds only what the arrival deals.
    rig.players.damages.clear();
    // The bound ends the loop at frame 105 at the latest, so a meteor that never arrives fails the
    // test and does not hang it.
    for (int32_t i = 0; i < 20 && !meteor->IsDestroyed(); ++i) rig.Frame();
    ASSERT_TRUE(meteor->IsDestroyed()) << "the attack on arrival ends it";
    EXPECT_NEAR(meteor->GetViewPosition().z, -10.0f, 0.2f) << "at the end";
    ASSERT_EQ(rig.players.damages.size(), 1u);
    EXPECT_EQ(rig.players.damages[0].source, 7);
    EXPECT_EQ(rig.players.damages[0].damage, 7);
    int32_t cues = 0;
    // The sum over the three ids checks that exactly one of them played, without fixing which.
    for (const int32_t cue : {0x600A1, 0x600A2, 0x600A4}) cues += rig.CountSounds(cue);
    EXPECT_EQ(cues, 1);
    EXPECT_EQ(Sons().size(), 31u) << "size factor 1: a big burst";
    meteor->Release();
}

TEST_F(MeteorTest, GrowthFollowsTheGrowthParameters) {
    ArticleMeteorolite* meteor = Incoming(1, {0, 0, -50}, {0, 0, -10}, 100.0f);
    Proc(1, objects::ARTICLE_PROC_SET_TARGET_SCALE, {0.02f, 1});
    // scale = size x factor x (elapsed x offset / (fraction x life) + max(0, 1 / factor - offset))
    struct Case {
        int32_t frames;
        float scale;
    };
    // With fraction 0.5, life 100, factor 2 and offset 1 the growth spans 50 frames, and max(0, 1
    // / 2 - 1) drops out. So frame 10 gives 0.04 x 0.2 = 0.008 and frame 25 gives 0.04 x 0.5 =
    // 0.02.
    const Case cases[] = {{10, 0.02f * 2.0f * (10.0f / 50.0f)}, {25, 0.02f * 2.0f * (25.0f / 50.0f)}};
    int32_t done = 0;
    for (const Case& c : cases) {
        // The case frames are totals from the start, so only the difference is run: 10 frames,
        // then 15.
        rig.Frames(c.frames - done);
        done = c.frames;
        EXPECT_NEAR(meteor->GetScaleFactor(), c.scale, 1e-6f) << c.frames;
        EXPECT_NEAR(meteor->GetOffsetMatrix().m[0], c.scale, 1e-6f);
    }
    meteor->Release();
}

TEST_F(MeteorTest, TheRestingMeteorShowsItsMarkAfterItsLifeAndArrivesLater) {
    ArticleMeteorolite* rock = Make(1);
    // Kind 3 takes its position (5, 1, -20) directly, followed by a life of 10.
    Proc(1, objects::ARTICLE_PROC_INIT_PARAM, {3, 5, 1, -20, 10});
    EXPECT_NEAR(WorldOf(rock).x, 5.0f, 1e-5f);
    // For this kind the fourth value is the mark's time limit itself, 77, where the incoming kind
    // reads a fraction of its life.
    Proc(1, objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM, {41, 3, 50, 77, 0.7f, 300, 1, 0, 0, 0, 0, 0});
    EXPECT_FLOAT_EQ(rock->GetMarkDesc().timeLimit, 77.0f);
    // The mark needs the elapsed time to be past the life: at 10 it is still missing, at 11 it is
    // there.
    rig.Frames(10);
    EXPECT_FALSE(rock->IsMarkCreated());
    rig.Frame();
    EXPECT_TRUE(rock->IsMarkCreated());
    EXPECT_EQ(rock->GetAttackMarks().size(), 1u);
    // Brings the total to 29, one short of the arrival at 10 + 20 = 30.
    rig.Frames(18);
    EXPECT_FALSE(rock->HasArrived());
    rig.Frame();
    EXPECT_TRUE(rock->IsDestroyed()) << "arrived at life + 20, attacked and burst";
    EXPECT_EQ(rig.players.damages.size(), 1u);
    rock->Release();
}

// What happens at the end of the throw depends on the target id: a live enemy takes the hit and
// the rock ends at once, ids 303 and 304 stop the rock where it is, and another id without an
// enemy lets it fly on. The last two outcomes share the same shrinking fade.
TEST_F(MeteorTest, AThrownRockHitsItsEnemyOrStopsOrFlowsOnAndShrinks) {
    struct Case {
        int32_t target;
        bool enemy;
        bool crashes;
    };
    const Case cases[] = {{60, true, false}, {303, false, true}, {304, false, true}, {99, false, false}};
    int32_t id = 1;
    for (const Case& c : cases) {
        Enemy* enemy = nullptr;
        if (c.enemy) {
            EnemyMgr_SpawnEnemy(c.target, kThrownTargetType, nullptr, 0, 0, 0, 1, 0, 0, -30, 1, -1);
            enemy = EnemyMgr_FindEnemy(c.target);
            ASSERT_NE(enemy, nullptr);
            // Enough to survive the hit of 1000 and show it as 4000 left.
            enemy->SetHitPoints(5000.0f);
        }
        ArticleMeteorolite* rock = Make(id);
        SceneNode* node = rock->GetNode();
        // The node gets a reference of its own, so IsDead can still be asked once the rock is
        // gone.
        node->Grab();
        const size_t sonsBefore = Sons().size();
        // Kind 4 with life 10, the target id, and a path from z = -5 to z = -15, which puts the
        // halfway point at -10.
        Proc(id, objects::ARTICLE_PROC_INIT_PARAM,
             {4, 10, static_cast<float>(c.target), 0, 0, -5, 0, 0, -15});
        Proc(id, objects::ARTICLE_PROC_SET_SCALE, {0.4f, 0.4f, 0.4f});
        rig.Frames(5);
        EXPECT_NEAR(rock->GetViewPosition().z, -10.0f, 1e-4f) << "halfway";
        rig.Frames(6);  // elapsed 11: past its life
        if (c.enemy) {
            EXPECT_FLOAT_EQ(enemy->GetHitPoints(), 4000.0f);
            EXPECT_TRUE(rock->IsDestroyed());
            EXPECT_EQ(Sons().size(), sonsBefore) << "no sons";
        } else {
            EXPECT_EQ(rock->IsCrashed(), c.crashes) << c.target;
            EXPECT_FALSE(rock->IsDestroyed());
            // One frame into a fade of 10 frames leaves nine tenths of the scale set above: 0.9 x
            // 0.4 = 0.36.
            EXPECT_NEAR(rock->GetOffsetMatrix().m[0], 0.9f * 0.4f, 1e-5f) << "shrinking from its size";
            // One more frame tells the two outcomes apart: a crashed rock keeps this depth, the
            // other moves further away.
            const float z = rock->GetViewPosition().z;
            rig.Frame();
            if (c.crashes) {
                EXPECT_FLOAT_EQ(rock->GetViewPosition().z, z) << "stopped";
            } else {
                EXPECT_LT(rock->GetViewPosition().z, z) << "flows on past the end";
            }
            rig.Frames(9);
            EXPECT_TRUE(rock->IsDestroyed()) << "gone after the fade";
            EXPECT_TRUE(node->IsDead());
        }
        node->Release();
        rock->Release();
        EnemyMgr_RemoveAllEnemies();
        ++id;
    }
}

// The same positions are expected for both frame steps, which shows that the rock moves once per
// update and ignores how long the update was.
TEST_F(MeteorTest, TheSteppingRockCountsUpdatesNotTime) {
    for (const float delta : {1.0f, 3.0f}) {
        rig.SetDelta(delta);
        const int32_t id = delta == 1.0f ? 1 : 2;
        ArticleMeteorolite* rock = Make(id);
        // Kind 5 with a short step of (1, 0, 0), a long one of (3, 0, 0) and the start at (0, 0,
        // -20).
        Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {5, 1, 0, 0, 3, 0, 0, 0, 0, -20, 0});
        EXPECT_FLOAT_EQ(rock->GetLife(), 3.0f) << "second length over first";
        Proc(id, objects::ARTICLE_PROC_SET_SCALE, {0.5f, 0.5f, 0.5f});
        // Three short steps of 1 are followed by one long step of 3, and the cycle repeats: 1, 2,
        // 3, then 6, 7, 8, 9, then 12.
        const float steps[] = {1, 2, 3, 6, 7, 8, 9, 12};
        for (const float x : steps) {
            rig.Frame();
            EXPECT_FLOAT_EQ(WorldOf(rock).x, x) << delta;
        }
        rock->Release();
    }
    rig.SetDelta(1.0f);
    ArticleMeteorolite* still = Make(3);
    // A first vector of zero length would make the life a division by zero. The rock is held and
    // stays at x = 4.
    Proc(3, objects::ARTICLE_PROC_INIT_PARAM, {5, 0, 0, 0, 3, 0, 0, 4, 0, -20, 0.5f});
    EXPECT_TRUE(still->IsHeld()) << "no speed: no life";
    rig.Frames(5);
    EXPECT_FLOAT_EQ(WorldOf(still).x, 4.0f);
    still->Release();
}

TEST_F(MeteorTest, TheShrinkingRockFliesStraightAndShrinksOverItsLastFifth) {
    ArticleMeteorolite* rock = Make(1);
    // Kind 7 with life 50, rising from y = 0 to y = 10 at z = -10, so frame 25 is at height 5.
    Proc(1, objects::ARTICLE_PROC_INIT_PARAM, {7, 50, 0, 0, -10, 0, 10, -10});
    Proc(1, objects::ARTICLE_PROC_SET_SCALE, {2, 2, 2});
    SceneNode* node = rock->GetNode();
    node->Grab();
    rig.Frames(25);
    EXPECT_NEAR(rock->GetViewPosition().y, 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rock->GetOffsetMatrix().m[0], 2.0f);
    // Frame 45 is the middle of the last fifth, 40 to 50, so the scale of 2 has dropped to 1.
    rig.Frames(20);
    EXPECT_NEAR(rock->GetOffsetMatrix().m[0], 1.0f, 1e-4f) << "halfway through the last fifth";
    // At exactly 50 the rock is still there; the end needs one update past its life.
    rig.Frames(5);
    EXPECT_FALSE(rock->IsDestroyed());
    rig.Frame();
    EXPECT_TRUE(rock->IsDestroyed());
    EXPECT_TRUE(node->IsDead());
    node->Release();
    rock->Release();
}

TEST_F(MeteorTest, MeteorFragmentsFadeOverWindowsScaledByTheFrameStep) {
    for (const float delta : {1.0f, 2.0f}) {
        rig.SetDelta(delta);
        MeteorFragmentSetup setup;
        setup.scriptId = 3000;
        setup.kind = ArticleMeteorolite::kMeteorFragment;
        // Far longer than the scaled fade, which ends at 60 for a step of 2, so the fragment ends
        // through its fade and not its life.
        setup.life = 300.0f;
        KaMatrix at;
        KaMatrixIdentity(&at);
        ArticleMeteorolite* son = ArticleMeteorolite_SpawnFragment(setup, SceneMgr_GetRootNode(), at);
        son->Grab();
        // Windows: darken 10 to 20, fade 20 to 30, each times the step.
        while (son->GetElapsed() < 15.0f * delta) rig.Frame();
        // Halfway through darkening, at 15 for a step of 1 and 30 for a step of 2. Both are 15
        // frames, so the loop stops exactly there.
        EXPECT_NEAR(son->GetColor()[0], -2.0f, 1e-4f) << delta;
        while (son->GetElapsed() < 25.0f * delta) rig.Frame();
        EXPECT_NEAR(son->GetAlpha(), 0.5f, 1e-4f) << delta;
        EXPECT_EQ(son->GetLayerOverrideValue(), 126);
        while (son->GetElapsed() < 30.0f * delta) rig.Frame();
        // Reaching the end of the fade window does not end the fragment; the update after it does.
        EXPECT_FALSE(son->IsDestroyed());
        rig.Frame();
        EXPECT_TRUE(son->IsDestroyed()) << delta;
        son->Release();
    }
}

TEST_F(MeteorTest, AHalfMoveHeadsForItsTargetThenReplansToTheEnd) {
    ArticleMeteorolite* meteor = Incoming(1, {0, 0, -50}, {0, 0, -10}, 100.0f);
    // The half target (20, 0, -50) differs from the start only in x, so the first leg has no z
    // speed. The last value is the leg's time, 20.
    Proc(1, objects::ARTICLE_PROC_SET_HALF_MOVE_PARAM, {20, 0, -50, 20});
    ASSERT_TRUE(meteor->IsHalfMoving());
    EXPECT_GT(meteor->GetVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(meteor->GetVelocity().z, 0.0f) << "along the half target's direction";
    // Frame 10 is just half of the leg's time. The next five frames fall in its slower half, and
    // six more pass its end at 20.
    rig.Frames(10);
    EXPECT_TRUE(meteor->IsHalfMoving());
    const float fast = meteor->GetVelocity().x;
    rig.Frames(5);
    EXPECT_LT(meteor->GetVelocity().x, fast) << "slowing after half of its time";
    rig.Frames(6);
    EXPECT_FALSE(meteor->IsHalfMoving());
    const D3DXVECTOR3 v = meteor->GetVelocity();
    const D3DXVECTOR3 to = D3DXVECTOR3(0, 0, -10) - meteor->GetViewPosition();
    // The cross product in the x-z plane is zero when the velocity lies along the line to the end
    // point.
    EXPECT_NEAR(v.x * to.z - v.z * to.x, 0.0f, 1e-3f) << "heading for the end";
    for (int32_t i = 0; i < 100 && !meteor->IsDestroyed(); ++i) rig.Frame();
    EXPECT_TRUE(meteor->IsDestroyed());
    // The slow-down keeps its place in the whole life, so the replanned path ends near the end.
    EXPECT_NEAR(meteor->GetViewPosition().x, 0.0f, 2.0f);
    EXPECT_NEAR(meteor->GetViewPosition().z, -10.0f, 2.0f);
    meteor->Release();
}

// Speeds of zero or less and slow-down rates of 0 or 1 give no usable path. The meteor must then
// wait at its start with finite coordinates, and still end through its life.
TEST_F(MeteorTest, APathTheTuningCannotGiveHoldsTheMeteorUntilItsLifeEnds) {
    const char* tunings[] = {"METEO_TIME_GAME_SPEED = 0", "ARTICLE_METEO_DECREASE_TIME_RATE = 0",
                             "ARTICLE_METEO_DECREASE_TIME_RATE = 1", "METEO_TIME_GAME_SPEED = -1"};
    int32_t id = 1;
    for (const char* tuning : tunings) {
        rig.Script(tuning);
        ArticleMeteorolite* meteor = Incoming(id, {0, 0, -50}, {0, 0, -10}, 30.0f);
        EXPECT_TRUE(meteor->IsHeld()) << tuning;
        rig.Frames(10);
        EXPECT_FLOAT_EQ(meteor->GetViewPosition().z, -50.0f) << tuning;
        // Catches a division by the bad tuning value leaking into the node's position.
        EXPECT_TRUE(std::isfinite(WorldOf(meteor).z));
        for (int32_t i = 0; i < 30 && !meteor->IsDestroyed(); ++i) rig.Frame();
        EXPECT_TRUE(meteor->IsDestroyed()) << tuning << ": it still arrives";
        meteor->Release();
        // Each case changes one value only, so both are put back before the next one.
        rig.Script("METEO_TIME_GAME_SPEED = 1 ARTICLE_METEO_DECREASE_TIME_RATE = 0.2");
        ++id;
    }
}

TEST_F(MeteorTest, SpinTurnsTheModelAndAZeroAxisLeavesItsSize) {
    for (const bool zero : {false, true}) {
        const int32_t id = zero ? 2 : 1;
        ArticleMeteorolite* rock = Make(id);
        // Kind 3 stays in place, and a life of 1000 keeps its end out of the three frames.
        Proc(id, objects::ARTICLE_PROC_INIT_PARAM, {3, 0, 0, -20, 1000});
        // The axis has length 3 on purpose: unless it is normalised, the rotation would also scale
        // the model. The last value is 30 degrees per update.
        Proc(id, objects::ARTICLE_PROC_INIT_ROTATE_AXIAS, {0, 0, zero ? 0.0f : 3.0f, 30});
        rig.Frames(3);
        const KaMatrix& m = rock->GetNode()->GetLocalMatrix();
        // Length of the matrix's first row, which is 1 for a pure rotation at any angle.
        const float row0 = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
        EXPECT_NEAR(row0, 1.0f, 1e-4f) << "no shrinking";
        if (zero) {
            EXPECT_NEAR(m.m[0], 1.0f, 1e-5f);
        } else {
            EXPECT_NEAR(m.m[0], 0.0f, 1e-4f) << "three steps of 30 degrees";
            EXPECT_NEAR(std::fabs(m.m[1]), 1.0f, 1e-4f);
        }
        // The translation in the last row has to survive the turning.
        EXPECT_NEAR(m.m[14], -20.0f, 1e-4f);
        rock->Release();
    }
}

}  // namespace
