// The E05's script procedures and placement: the procedure table with its answers and its refusal
// of too few or non-numeric values, the reference path and its following with the travel
// direction by sub-state and the yaw-rate limit, the ground probe that doubles its reach, and the
// form standing aligned on sloped ground only while on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e05_form.h"
#include "game/script_globals.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e05_bench.h"
#include "support/game/bank_fixture.h"

using namespace enemy;
using testsupport::E05Bench;
using testsupport::E05BenchOptions;
using testsupport::FormBenchBank;

namespace e05_procs_test {

constexpr int32_t kPathBank = 30;
// Passed in place of a script value to stand for one that is not a number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Opens the stored yaw, so the turning test can start a frame from any previous yaw, or from -1
// for none.
class E05YawProbe : public EnemyForm_E05 {
public:
    explicit E05YawProbe(Enemy* enemy) : EnemyForm_E05(enemy) {}
    using EnemyForm_E05::m_PreviousYaw;
};

EnemyForm* NewYawProbe(Enemy* enemy) {
    return new E05YawProbe(enemy);
}

// Reference paths: 0 runs from (1, 0, 0) along +z, 1 from (5, 0, 0) along +x, 100 frames each.
E05BenchOptions PathOptions() {
    E05BenchOptions options;
    options.constructor = &NewYawProbe;
    options.banks.push_back(FormBenchBank{
        kPathBank,
        {testsupport::BankEntry("KMOT", testsupport::MakePathMotion({{0, {1.0f, 0.0f, 0.0f}, {0, 0, 0}},
                                                                     {100, {1.0f, 0.0f, 100.0f}, {0, 0, 0}}})),
         testsupport::BankEntry("KMOT", testsupport::MakePathMotion({{0, {5.0f, 0.0f, 0.0f}, {0, 0, 0}},
                                                                     {100, {105.0f, 0.0f, 0.0f}, {0, 0, 0}}}))}});
    return options;
}

// Read this straight after the procedure in question, because the position procedures all answer
// in the same three globals.
D3DXVECTOR3 Answer() {
    return D3DXVECTOR3(GetScriptGlobalNumber("RETURN_VALUE1"), GetScriptGlobalNumber("RETURN_VALUE2"),
                       GetScriptGlobalNumber("RETURN_VALUE3"));
}

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(E05Procs, SubStatesHideGuardAndShowTheModel) {
    // Read together, the rows separate three effects. 7, 1 and 15 hide the model, set the hidden
    // flag and lower the guard. 17 shows the model but leaves the flag set, while 4 shows it and
    // clears the flag. 5 clears the flag and raises the guard without showing the model, which is
    // why 7 then 5 ends invisible but not hidden. 6 lowers the guard.
    struct Row {
        std::vector<double> subStates;
        bool visible, hidden, guard;
    };
    // Each row starts visible with the guard raised.
    const Row rows[] = {
        {{7}, false, true, false},  {{1}, false, true, false},   {{15}, false, true, false},
        {{5}, true, false, true},   {{6}, true, false, false},   {{4}, true, false, true},
        {{7, 17}, true, true, false}, {{7, 4}, true, false, false}, {{7, 5}, false, true, true},
    };
    for (const Row& row : rows) {
        E05Bench bench;
        EnemyForm_E05* form = bench.Form();
        ASSERT_NE(form, nullptr);
        // With the guard raised first, a sub-state that lowers it can be told from one that leaves
        // it alone, such as 4.
        bench.Proc(ENEMY_PROC_SET_GUARD_STATE, {1});
        for (const double s : row.subStates) bench.Proc(ENEMY_PROC_SET_SUBSTATE, {s});
        EXPECT_EQ(form->IsVisible() != 0, row.visible) << row.subStates.back();
        EXPECT_EQ(form->IsHidden(), row.hidden) << row.subStates.back();
        EXPECT_EQ(form->IsGuarding(), row.guard) << row.subStates.back();
        EXPECT_EQ(form->GetSubState(), static_cast<int32_t>(row.subStates.back()));
        form->CallProc(ENEMY_PROC_GET_SUBSTATE);
        EXPECT_EQ(GetScriptGlobalInt("RETURN_VALUE"), static_cast<int32_t>(row.subStates.back()));
        form->CallProc(ENEMY_PROC_GET_GUARD_STATE);
        EXPECT_EQ(GetScriptGlobalInt("RETURN_VALUE"), row.guard ? 1 : 0);
    }
}

TEST(E05Procs, TooFewOrNonNumericValuesDoNothing) {
    E05Bench bench(PathOptions());
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    // Sub-state 4 and phase 2 differ from the values a new form could be mistaken for having kept,
    // so a refused call that still reset either one would show.
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {4});
    bench.Proc(ENEMY_PROC_SET_ENEMY_PHASE_STATE, {2});
    // A copy, not a reference: a reference would follow the node and the comparison below would
    // always hold.
    const KaVector at = bench.PlaceNode()->GetPosition();
    struct Row {
        int32_t proc;
        std::vector<double> values;
    };
    // Besides missing and NaN values, the rows cover 1e12, which does not fit a 32-bit sub-state,
    // entry 9 of a bank that holds entries 0 and 1, and a phase call with two values where one is
    // taken.
    const Row rows[] = {
        {ENEMY_PROC_SET_WORLD_TRANS, {7, 8}},       {ENEMY_PROC_SET_WORLD_TRANS, {7, kNaN, 9}},
        {ENEMY_PROC_SET_SUBSTATE, {}},              {ENEMY_PROC_SET_SUBSTATE, {kNaN}},
        {ENEMY_PROC_SET_SUBSTATE, {1e12}},          {ENEMY_PROC_SET_GUARD_STATE, {}},
        {ENEMY_PROC_SET_REFER_PATH, {kPathBank, 0}}, {ENEMY_PROC_SET_REFER_PATH, {kPathBank, 9, 0}},
        {ENEMY_PROC_SET_REFER_PATH, {kNaN, 0, 0}},  {ENEMY_PROC_SET_PATH_SPEED, {}},
        {ENEMY_PROC_SET_PATH_SPEED, {kNaN}},        {ENEMY_PROC_SET_ENEMY_PHASE_STATE, {3, 1}},
        {ENEMY_PROC_SET_ENEMY_PHASE_STATE, {}},     {ENEMY_PROC_SET_ENEMY_PHASE_STATE, {kNaN}},
    };
    // Every row checks all of the state, not just the part its procedure sets, so a side effect on
    // something else is caught as well.
    for (const Row& row : rows) {
        bench.Proc(row.proc, row.values);
        EXPECT_EQ(form->GetSubState(), 4) << row.proc;
        EXPECT_EQ(form->GetPhaseState(), 2) << row.proc;
        EXPECT_FALSE(form->IsGuarding()) << row.proc;
        EXPECT_EQ(form->GetReferenceEntity(), nullptr) << row.proc;
        EXPECT_FLOAT_EQ(bench.bench.enemy->GetPlaceholder()->GetMotionSpeed(), 1.0f) << row.proc;
        const KaVector& now = bench.PlaceNode()->GetPosition();
        EXPECT_FLOAT_EQ(now.x, at.x) << row.proc;
        EXPECT_FLOAT_EQ(now.y, at.y) << row.proc;
        EXPECT_FLOAT_EQ(now.z, at.z) << row.proc;
    }
    // Valid calls to two of the same procedures do take effect, which shows that the rows above
    // were refused and not merely unconnected.
    bench.Proc(ENEMY_PROC_SET_ENEMY_PHASE_STATE, {3});
    EXPECT_EQ(form->GetPhaseState(), 3);
    bench.Proc(ENEMY_PROC_SET_PATH_SPEED, {0.5});
    EXPECT_FLOAT_EQ(bench.bench.enemy->GetPlaceholder()->GetMotionSpeed(), 0.5f) << "the enemy's own path";
}

// Walks through one form in order, first without a reference path, then with a frozen one, a
// moving one and a replaced one. Each part builds on the position, offset, frame and speed left by
// the part before it.
TEST(E05Procs, PositionsAndPathAnswersWithAndWithoutAReferencePath) {
    E05Bench bench(PathOptions());
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(bench.Ground(testsupport::kE05DustGround, 0.0f, -1.0f));
    // Without a reference path: the ground point, the placeholder's motion and node.
    bench.Proc(ENEMY_PROC_SET_WORLD_TRANS, {2, 0.5, 3, 9, 9, 9});
    bench.Proc(ENEMY_PROC_GET_WORLD_POS, {});
    ExpectNear(Answer(), D3DXVECTOR3(2.0f, -1.0f, 3.0f), 1e-4f, "the ground point");
    bench.Proc(ENEMY_PROC_GET_PATH_POS_OFFSET, {});
    ExpectNear(Answer(), D3DXVECTOR3(2.0f, 0.5f, 3.0f), 1e-4f, "the placeholder's position");
    // A reference path at frame 0, frozen: code 5 gives the offset from its position.
    bench.Proc(ENEMY_PROC_SET_REFER_PATH, {kPathBank, 0, 0, 0});
    ASSERT_NE(form->GetReferenceEntity(), nullptr);
    EXPECT_FALSE(form->GetReferenceEntity()->IsVisible());
    EXPECT_FLOAT_EQ(form->GetReferencePathSpeed(), 0.0f);
    // With a reference path in place the requested position is stored relative to it: (1, 2, 3)
    // minus (1, 0, 0) gives (0, 2, 3).
    bench.Proc(ENEMY_PROC_SET_WORLD_TRANS, {1, 2, 3});
    const KaVector& offset = form->GetReferenceOffset();
    ExpectNear(D3DXVECTOR3(offset.x, offset.y, offset.z), D3DXVECTOR3(0.0f, 2.0f, 3.0f), 1e-5f, "the offset");
    bench.Proc(ENEMY_PROC_GET_PATH_POS_OFFSET, {});
    ExpectNear(Answer(), D3DXVECTOR3(0.0f, 2.0f, 3.0f), 1e-5f, "the offset answer");
    bench.Proc(ENEMY_PROC_GET_PATH_POS, {});
    ExpectNear(Answer(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 1e-5f, "the reference path's position");
    // The frame adds the stored offset to the path's position again, which brings the enemy to (1,
    // 2, 3).
    bench.Frame();
    ExpectNear(bench.WorldPosition(), D3DXVECTOR3(1.0f, 2.0f, 3.0f), 1e-4f, "followed with the offset");
    bench.Proc(ENEMY_PROC_GET_WORLD_POS, {});
    const D3DXVECTOR3 world = Answer();
    EXPECT_NEAR(world.y, -1.0f, 1e-4f) << "the ground height";
    // x and z: the pelvis (part 0) of the posed model, on the level ground under the enemy.
    KaMatrix pelvis;
    form->GetBodyPartWorldMatrix(0, &pelvis);
    EXPECT_NEAR(world.x, 1.0f + pelvis.m[12], 1e-3f);
    EXPECT_NEAR(world.z, 3.0f + pelvis.m[14], 1e-3f);
    // The reference path's speed; a new path replaces the old one.
    bench.Proc(ENEMY_PROC_SET_PATH_SPEED, {2});
    EXPECT_FLOAT_EQ(form->GetReferencePathSpeed(), 2.0f);
    // Five frames at speed 2 move the path on from frame 0 to frame 10.
    bench.Frames(5);
    EXPECT_FLOAT_EQ(form->GetReferencePathFrame(), 10.0f);
    // Kept for comparison and not dereferenced once the new path has replaced this entity.
    EntityObj* first = form->GetReferenceEntity();
    bench.Proc(ENEMY_PROC_SET_REFER_PATH, {kPathBank, 1, 20});
    EXPECT_NE(form->GetReferenceEntity(), first);
    EXPECT_FLOAT_EQ(form->GetReferencePathFrame(), 20.0f);
    EXPECT_FLOAT_EQ(form->GetReferencePathSpeed(), 2.0f) << "three values keep the speed";
    // The frame is held to the motion's frames.
    KaMatrix m;
    // Path 1 runs from x = 5 to x = 105. Frame 500 is held to 100 and gives 105, and frame -50 is
    // held to 0 and gives 5.
    form->GetReferenceMatrix(500.0f, &m);
    EXPECT_NEAR(m.m[12], 105.0f, 1e-3f);
    form->GetReferenceMatrix(-50.0f, &m);
    EXPECT_NEAR(m.m[12], 5.0f, 1e-3f);
}

TEST(E05Procs, PathAnswerWithoutAReferencePathIsTheEnemyPathsNode) {
    E05Bench bench;
    ASSERT_NE(bench.Form(), nullptr);
    bench.bench.StartPath();
    bench.Frames(10);
    bench.Proc(ENEMY_PROC_GET_PATH_POS, {});
    // The path moves one unit a frame along z, so its frame number is also the expected z. The
    // check against 5 makes sure that the path has really moved and the answer is not just the
    // origin.
    const float pathZ = bench.bench.enemy->GetPlaceholder()->GetMotionFrame();
    EXPECT_GT(pathZ, 5.0f);
    ExpectNear(Answer(), D3DXVECTOR3(0.0f, 0.0f, pathZ), 1e-3f, "the path motion's node 0");
}

// Yaw is counted in 65536 units to a full turn. Each frame the yaw moves from the previous one
// towards the travel direction by at most 500 units, unless the previous yaw is -1, in which case
// it is taken over whole.
TEST(E05Procs, FollowingTurnsByTheTravelDirectionWithinTheYawRateLimit) {
    E05Bench bench(PathOptions());
    auto* form = dynamic_cast<E05YawProbe*>(bench.Form());
    ASSERT_NE(form, nullptr);
    // Along +z from frame 0: no turn.
    bench.Proc(ENEMY_PROC_SET_REFER_PATH, {kPathBank, 0, 0, 1});
    bench.Frame();
    EXPECT_EQ(form->GetPreviousYaw(), 0);
    // Without wrap-around: from 65500 the turn to 0 goes down by 500 a frame.
    struct Row {
        int32_t previous, want;
    };
    // 100 and 400 are within 500 of the target and reach 0 at once, while 600 stops at 100. From
    // 65500 the short way over 65536 would be 36 units, but the yaw steps down to 65000 instead.
    for (const Row& row : {Row{100, 0}, Row{600, 100}, Row{65500, 65000}, Row{65000, 64500}, Row{400, 0}}) {
        form->m_PreviousYaw = row.previous;
        bench.Frame();
        EXPECT_EQ(form->GetPreviousYaw(), row.want) << row.previous;
        // The turn has to reach the placeholder's node too, not just the stored value.
        EXPECT_EQ(bench.PlaceNode()->GetRotation().y, row.want) << row.previous;
    }
    // Along +x: a quarter turn, reached at most 500 units a frame.
    bench.Proc(ENEMY_PROC_SET_REFER_PATH, {kPathBank, 1, 0, 1});
    // Lifts the limit for one frame, so the full quarter turn can be read off and used as the
    // reference further down.
    form->m_PreviousYaw = -1;
    bench.Frame();
    const int32_t quarter = form->GetPreviousYaw();
    // A quarter turn either way is accepted, 16384 or 49152, so the test does not depend on the
    // sense of rotation.
    EXPECT_TRUE(quarter == 16384 || quarter == 49152) << quarter;
    form->m_PreviousYaw = 100;
    bench.Frame();
    EXPECT_EQ(form->GetPreviousYaw(), 600) << "100 + 500: the quarter turn lies above either way";
    // In a moving sub-state the direction is the step since the last frame: a frozen path gives
    // no step and no turn; other sub-states look one frame ahead on the path.
    bench.Proc(ENEMY_PROC_SET_PATH_SPEED, {0});
    form->m_PreviousYaw = -1;
    bench.Frame();
    EXPECT_EQ(form->GetPreviousYaw(), quarter) << "looking ahead";
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {4});
    // Without this reset the limit would hold the yaw 500 units below the quarter turn, and the 0
    // expected for no step could not be reached in one frame.
    form->m_PreviousYaw = -1;
    bench.Frame();
    EXPECT_EQ(form->GetPreviousYaw(), 0) << "no step";
}

TEST(E05Procs, GroundProbeDoublesItsReachUpTo32) {
    E05Bench bench;
    ASSERT_NE(bench.Form(), nullptr);
    ASSERT_TRUE(bench.Ground(testsupport::kE05DustGround, 0.0f, 0.0f, 10.0f));
    bench.Frame();
    // The level ground is at y = 0, so each height is also the distance to it. 31.9 is still
    // within the largest reach of 32 and 32.5 is not. Negative heights start under the ground and
    // must find it as well, so the probe searches both ways along the given direction.
    const std::pair<float, bool> rows[] = {{0.5f, true}, {-0.5f, true}, {3.0f, true},  {15.9f, true},
                                           {31.9f, true}, {-31.9f, true}, {32.5f, false}, {-40.0f, false}};
    for (const auto& [height, hit] : rows) {
        Contact contact{};
        EXPECT_EQ(EnemyForm_E05::ProbeGroundBelow(D3DXVECTOR3(1.0f, height, 1.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f),
                                                  testsupport::kE05GroundGroup, &contact),
                  hit)
            << height;
        if (hit) {
            EXPECT_NEAR(contact.point.y, 0.0f, 1e-4f) << height;
        }
    }
}

TEST(E05Procs, FormStandsAlignedOnTheSlope0Point1LowerOnlyOnTheGround) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    // A slope of 0.5 makes the ground y = 0.5 * z, which is 0 under the first position and 1 at z
    // = 2.
    ASSERT_TRUE(bench.Ground(testsupport::kE05DustGround, 0.5f, 0.0f));
    bench.Proc(ENEMY_PROC_SET_WORLD_TRANS, {0, 3, 0});
    ExpectNear(form->GetGroundPoint(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1e-4f, "under the enemy");
    SceneNode* node = form->GetFormNode();
    // Brings the world matrix up to date before it is read directly through the reference below.
    node->UpdateWorldMatrix();
    const KaMatrix& w = node->GetWorldMatrix();
    // The slope's normal is (0, 1, -0.5) with length sqrt(1.25), so n is about 0.894 and the z
    // part about -0.447.
    const float n = 1.0f / std::sqrt(1.25f);
    ExpectNear(D3DXVECTOR3(w.m[4], w.m[5], w.m[6]), D3DXVECTOR3(0.0f, n, -0.5f * n), 1e-4f, "up along the normal");
    ExpectNear(D3DXVECTOR3(w.m[0], w.m[1], w.m[2]), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 1e-4f, "level right");
    // The 0.1 is taken off along world y; taken along the tilted normal it would also shift z by
    // about 0.045, beyond the tolerance.
    ExpectNear(D3DXVECTOR3(w.m[12], w.m[13], w.m[14]), D3DXVECTOR3(0.0f, -0.1f, 0.0f), 1e-4f, "0.1 lower");
    // Off the ground the ground point follows but the form keeps its node.
    form->Attack(19);
    // A copy taken before the move; all 16 elements are compared with it afterwards, so a change
    // in either rotation or position shows.
    const KaMatrix before = node->GetLocalMatrix();
    bench.Proc(ENEMY_PROC_SET_WORLD_TRANS, {0, 3, 2});
    ExpectNear(form->GetGroundPoint(), D3DXVECTOR3(0.0f, 1.0f, 2.0f), 1e-4f, "on the slope");
    for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(node->GetLocalMatrix().m[i], before.m[i]) << i;
}

}  // namespace e05_procs_test
