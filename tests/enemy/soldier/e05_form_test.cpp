// The E05 soldier's form: construction, its body-part table, the motion table by state, attack
// kind, hidden and guard flags and attack-out variant, and the walk/run gait with its hysteresis
// and its swap that waits for the sub-states allowing it and keeps the loop's phase.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e01_body_parts.h"
#include "enemy/soldier/e05_form.h"
#include "enemy/soldier/e05_ground_effect.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/e05_bench.h"
#include "support/game/bank_fixture.h"

using namespace enemy;
using testsupport::E05Bench;
using testsupport::E05BenchOptions;
using testsupport::E05Motion;

namespace {

// The form with its fields open to the tests.
class E05Probe : public EnemyForm_E05 {
public:
    explicit E05Probe(Enemy* enemy) : EnemyForm_E05(enemy) {}
    using EnemyForm_E05::m_AttackKind;
    using EnemyForm_E05::m_AttackOutVariant;
    using EnemyForm_E05::m_Gait;
    using EnemyForm_E05::m_Guard;
    using EnemyForm_E05::m_Hidden;
};

// Has the signature the bench expects of its constructor option, so the enemy gets an E05Probe as
// its form.
EnemyForm* NewProbe(Enemy* enemy) {
    return new E05Probe(enemy);
}

// Tests that write the form's fields must build their bench with these options; otherwise their
// dynamic_cast to E05Probe gives null and the ASSERT after it ends the test.
E05BenchOptions ProbeOptions() {
    E05BenchOptions options;
    options.constructor = &NewProbe;
    return options;
}

}  // namespace

TEST(E05Form, StartsMovingOnTheIdleLoopWithItsDustAboveAndOneHitVolumePerRecord) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeId(), 4);
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    const MotionSlot& slot = form->GetBaseSlot(0);
    EXPECT_EQ(slot.motion, E05Bench::Motion(kE05IdleLoopMotion));
    EXPECT_EQ(slot.loop, 1);
    EXPECT_FLOAT_EQ(slot.speed, 3.0f);
    EXPECT_TRUE(form->IsOnGround());
    // Written as a sum to show its two parts: the start value of -1 and the 1 taken off by the
    // frame the bench has already run.
    EXPECT_FLOAT_EQ(form->GetFootstepTimer(), -1.0f + -1.0f) << "one frame ran";
    EXPECT_EQ(form->GetAttackKind(), 19);
    EXPECT_EQ(form->GetAttackOutVariant(), 1);
    EXPECT_FLOAT_EQ(form->GetDustDistance(), 50.0f);
    EXPECT_FLOAT_EQ(form->GetReferencePathSpeed(), 1.0f);
    // -1 stands for no yaw so far, which lets the first turn while following a path go through
    // without the yaw-rate limit.
    EXPECT_EQ(form->GetPreviousYaw(), -1);
    // The dust generator rides a node 1.0 above the form's node.
    GroundEffectGenerator_E05* dust = form->GetGroundEffect();
    // ASSERT rather than EXPECT, because the lines below dereference the generator and its node.
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(dust->GetNode(), nullptr);
    EXPECT_EQ(dust->GetNode()->GetParent(), form->GetFormNode());
    EXPECT_FLOAT_EQ(dust->GetNode()->GetLocalMatrix().m[13], 1.0f);
    // Seven hit volumes, one per record, each on its record's shape.
    const auto& bodies = form->GetPartBodies();
    // The loop proves that no record lacks a body; the fixed count also catches a body or a record
    // added or lost on both sides at once.
    EXPECT_EQ(bodies.size(), 7u);
    for (const auto& [part, record] : E05BodyPartTable::Get().GetRecords()) {
        // Must stop the test on a missing part, since at() on the next line would throw.
        ASSERT_EQ(bodies.count(part), 1u) << part;
        // Compares pointers: the body has to use the table's own shape object, and an equal copy
        // would fail.
        EXPECT_EQ(bodies.at(part)->GetShape(), record.shape) << part;
    }
}

TEST(E05Form, BodyPartTableGivesBonesOffsetsAndShapes) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    // A shapeType of -1 marks an id without a record. Its bone and offset are still checked, but
    // the shape checks are skipped.
    struct Row {
        int32_t part, bone;
        float offset[3];
        int32_t shapeType;
        float radius;
    };
    // Ids with 0x10000 set answer their low part as the bone, so 0x10005 gives 5 and 0x1001F gives
    // 31. The plain ids 7 and 19 have no record and fall back to bone 0. All four must still yield
    // a matrix with a zero offset.
    const Row rows[] = {
        {2, 4, {0.0f, 0.0f, 0.0f}, COLLISION_SHAPE_SPHERE, 0.3f},
        {1, 2, {0.0f, 0.0f, -0.2f}, COLLISION_SHAPE_CAPSULE, 0.5f},
        {11, 5, {0.2f, 0.0f, 0.0f}, COLLISION_SHAPE_CAPSULE, 0.23f},
        {15, 6, {0.32f, 0.0f, -0.15f}, COLLISION_SHAPE_CAPSULE, 0.25f},
        {12, 15, {-0.2f, 0.0f, 0.0f}, COLLISION_SHAPE_CAPSULE, 0.23f},
        {16, 16, {-0.32f, 0.0f, 0.15f}, COLLISION_SHAPE_CAPSULE, 0.25f},
        {0, 32, {0.0f, 0.0f, 0.0f}, COLLISION_SHAPE_CAPSULE, 0.27f},
        // Raw bone ids and ids without a record.
        {0x10005, 5, {0.0f, 0.0f, 0.0f}, -1, 0.0f},
        {0x1001F, 31, {0.0f, 0.0f, 0.0f}, -1, 0.0f},
        {7, 0, {0.0f, 0.0f, 0.0f}, -1, 0.0f},
        {19, 0, {0.0f, 0.0f, 0.0f}, -1, 0.0f},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(form->GetBodyPartNode(row.part), row.bone) << row.part;
        KaMatrix m;
        form->GetBodyPartOffsetMatrix(&m, row.part);
        EXPECT_FLOAT_EQ(m.m[12], row.offset[0]) << row.part;
        EXPECT_FLOAT_EQ(m.m[13], row.offset[1]) << row.part;
        EXPECT_FLOAT_EQ(m.m[14], row.offset[2]) << row.part;
        // In a pure rotation no diagonal element is larger than 1 in size, so a tilt or a quarter
        // turn would bring this product below 1.
        EXPECT_FLOAT_EQ(m.m[0] * m.m[5] * m.m[10], 1.0f) << row.part << ": no turn";
        const BodyPartRecord* record = E05BodyPartTable::Get().FindPart(row.part);
        if (row.shapeType < 0) {
            EXPECT_EQ(record, nullptr) << row.part;
            continue;
        }
        ASSERT_NE(record, nullptr) << row.part;
        ASSERT_NE(record->shape, nullptr) << row.part;
        EXPECT_EQ(record->shape->GetType(), row.shapeType) << row.part;
    }
    // FindPart(2) can be dereferenced here because the loop above has already asserted that its
    // record and shape exist.
    auto* head = dynamic_cast<SphereShape*>(E05BodyPartTable::Get().FindPart(2)->shape);
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->GetRadius(), 0.3f);
    // One table of its own, apart from the rifle soldier's.
    EXPECT_NE(&E05BodyPartTable::Get(), &E01BodyPartTable::Get());
    // The same part id sits on bone 9 here and on bone 4 in the E05's table, so a mix-up of the
    // two tables shows.
    EXPECT_EQ(E01BodyPartTable::Get().GetPartNode(2), 9);
}

TEST(E05Form, MotionTableByStateKindHiddenGuardAndVariant) {
    E05Bench bench(ProbeOptions());
    auto* form = dynamic_cast<E05Probe*>(bench.Form());
    ASSERT_NE(form, nullptr);
    struct Row {
        int32_t state, kind;
        bool hidden, guard;
        int32_t variant;
        int32_t motion;  // -1: none
    };
    // Within each group kinds 21, 20 and 19 map to neighbouring motions, in the order 21, 19, 20.
    // The hidden motions lie 14 below the open ones, as in 27 to 13 and 30 to 16. For the way out,
    // variant 1 gives 36 to 38, variant 2 gives 33 to 35, and the other values tried (0, 3 and 7)
    // give 39 to 41. Kind 22 gets motion 44 while attacking hidden, but none on the way in or out.
    const Row rows[] = {
        {EFS_MOVING, 19, false, false, 1, 53},      {EFS_MOVING, 19, false, true, 1, 20},
        {EFS_ATTACK_IN, 19, false, false, 1, 27},   {EFS_ATTACK_IN, 20, false, false, 1, 28},
        {EFS_ATTACK_IN, 21, false, false, 1, 26},   {EFS_ATTACK_IN, 19, true, false, 1, 13},
        {EFS_ATTACK_IN, 20, true, false, 1, 14},    {EFS_ATTACK_IN, 21, true, false, 1, 12},
        {EFS_ATTACK_IN, 22, false, false, 1, -1},   {EFS_ATTACKING, 19, false, false, 1, 30},
        {EFS_ATTACKING, 20, false, false, 1, 31},   {EFS_ATTACKING, 21, false, false, 1, 29},
        {EFS_ATTACKING, 19, true, false, 1, 16},    {EFS_ATTACKING, 20, true, false, 1, 17},
        {EFS_ATTACKING, 21, true, false, 1, 15},    {EFS_ATTACKING, 22, true, false, 1, 44},
        {EFS_ATTACK_OUT, 19, false, false, 1, 37},  {EFS_ATTACK_OUT, 19, false, false, 2, 34},
        {EFS_ATTACK_OUT, 19, false, false, 3, 40},  {EFS_ATTACK_OUT, 20, false, false, 1, 38},
        {EFS_ATTACK_OUT, 20, false, false, 2, 35},  {EFS_ATTACK_OUT, 20, false, false, 7, 41},
        {EFS_ATTACK_OUT, 21, false, false, 1, 36},  {EFS_ATTACK_OUT, 21, false, false, 2, 33},
        {EFS_ATTACK_OUT, 21, false, false, 0, 39},  {EFS_ATTACK_OUT, 22, false, false, 1, -1},
        {EFS_ATTACKING, 18, false, false, 1, -1},   {EFS_FALLING_DOWN, 19, false, false, 1, -1},
        {EFS_TRANSFORM_IN, 19, false, false, 1, -1},
    };
    // Each row writes all four fields, so no row depends on what the one before it left behind.
    for (const Row& row : rows) {
        form->m_AttackKind = row.kind;
        form->m_Hidden = row.hidden;
        form->m_Guard = row.guard;
        form->m_AttackOutVariant = row.variant;
        KaMotion* want = row.motion >= 0 ? E05Bench::Motion(row.motion) : nullptr;
        EXPECT_EQ(form->SelectMotion(row.state), want)
            << "state " << row.state << " kind " << row.kind << " hidden " << row.hidden << " guard " << row.guard
            << " variant " << row.variant;
        // The form's general motion query has to agree with SelectMotion, including null where the
        // table has no motion.
        EXPECT_EQ(form->GetActionMotion(row.state, 0.0f, -1, -1), want) << row.state;
    }
    // Running: the run loop, or the guard's run loop.
    bench.bench.enemy->SetFixSpeed(1, KaVector{10.0f, 0.0f, 0.0f, 1.0f});
    form->m_AttackKind = 19;
    form->m_Guard = false;
    EXPECT_EQ(form->SelectMotion(EFS_MOVING), E05Bench::Motion(42));
    form->m_Guard = true;
    EXPECT_EQ(form->SelectMotion(EFS_MOVING), E05Bench::Motion(21));
}

// At exactly 8.333334 the result is the gait the form already has: a walk (0) needs more than that
// to become a run, and a run (1) needs less to fall back. This keeps a speed resting on the
// threshold from flipping the gait. A stored gait other than these two, such as 2 or -1, gives 0
// even at speed 20.
TEST(E05Form, GaitKeepsItselfAtTheRunThreshold) {
    E05Bench bench(ProbeOptions());
    auto* form = dynamic_cast<E05Probe*>(bench.Form());
    ASSERT_NE(form, nullptr);
    struct Row {
        int32_t gait;
        float speed;
        int32_t want;
    };
    const Row rows[] = {
        {0, 8.333334f, 0}, {0, 8.34f, 1},  {0, 3.0f, 0}, {1, 8.333334f, 1},
        {1, 8.3f, 0},      {1, 20.0f, 1}, {2, 20.0f, 0}, {-1, 20.0f, 0},
    };
    for (const Row& row : rows) {
        // ComputeGait depends on the stored gait as well as on the speed, so each row has to set
        // both.
        form->m_Gait = row.gait;
        bench.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, row.speed, 1.0f});
        EXPECT_EQ(form->ComputeGait(), row.want) << "gait " << row.gait << " speed " << row.speed;
    }
}

TEST(E05Form, GaitSwapWaitsForItsSubStatesAndKeepsTheLoopPhase) {
    E05BenchOptions options;
    // The second value is the length in frames. Walk and run get different lengths, 40 and 80, so
    // that keeping the phase can be told apart from copying the frame number.
    options.motions[kE05WalkMotion] = E05Motion{2, 40.0f, 1.0f, 0};
    options.motions[42] = E05Motion{2, 80.0f, 1.0f, 0};
    E05Bench bench(options);
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {4});
    // Puts the walk in slot 0 at speed 3, which the swap further down must carry over to the run.
    form->SetMotionLoop(E05Bench::Motion(kE05WalkMotion), 0);
    form->SetMotionSpeed(3.0f);
    // Other sub-states hold the walk although the enemy runs.
    form->SetMotionFrame(20.0f);
    bench.bench.enemy->SetFixSpeed(1, KaVector{10.0f, 0.0f, 0.0f, 1.0f});
    // While the swap is held back the stored gait must stay 0 too, so that the change is still
    // pending when a sub-state allows it.
    for (const double waiting : {0.0, 6.0, 16.0, 18.0}) {
        bench.Proc(ENEMY_PROC_SET_SUBSTATE, {waiting});
        form->UpdateGait();
        EXPECT_EQ(form->GetGait(), 0);
        EXPECT_EQ(form->GetBaseSlot(0).motion, E05Bench::Motion(kE05WalkMotion));
    }
    // Sets the frame to half of the walk's 40 once more, so the expected phase rests on nothing
    // the loop above did.
    form->SetMotionFrame(20.0f);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {8});
    form->UpdateGait();
    EXPECT_EQ(form->GetGait(), 1);
    const MotionSlot& slot = form->GetBaseSlot(0);
    EXPECT_EQ(slot.motion, E05Bench::Motion(42));
    // 20 of 40 frames is a phase of 0.5, and 0.5 of the run's 80 frames is 40.
    EXPECT_FLOAT_EQ(slot.frame, 40.0f) << "halfway through the walk is halfway through the run";
    EXPECT_EQ(slot.loop, 1);
    EXPECT_FLOAT_EQ(slot.speed, 3.0f);
    EXPECT_FLOAT_EQ(form->GetCrossFadeLength(), 10.0f);
    EXPECT_EQ(form->GetBaseSlot(2).motion, E05Bench::Motion(kE05WalkMotion)) << "cross-faded from the walk";
    // Outside the moving state the gait is stored without a motion change.
    form->SetState(EFS_ATTACKING);
    bench.bench.enemy->SetFixSpeed(1, KaVector{1.0f, 0.0f, 0.0f, 1.0f});
    form->UpdateGait();
    EXPECT_EQ(form->GetGait(), 0);
    EXPECT_EQ(form->GetBaseSlot(0).motion, E05Bench::Motion(42));
}

// The phase is the frame divided by the old motion's length, which has no finite value when that
// length is 0. The swap must then begin at the new motion's start frame instead of passing on a
// NaN or an infinity.
TEST(E05Form, GaitSwapFromAZeroLengthMotionStartsTheNewOneAtItsStart) {
    E05BenchOptions options;
    options.motions[42] = E05Motion{2, 30.0f, 1.0f, 0};
    options.motions[60] = E05Motion{2, 0.0f, 1.0f, 0};
    E05Bench bench(options);
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {4});
    form->SetMotionLoop(E05Bench::Motion(60), 0);
    // Checks the precondition: with any other length the swap would take the ordinary phase path
    // and the test would prove nothing.
    ASSERT_FLOAT_EQ(GetMotionLength(E05Bench::Motion(60)), 0.0f);
    bench.bench.enemy->SetFixSpeed(1, KaVector{10.0f, 0.0f, 0.0f, 1.0f});
    form->UpdateGait();
    const MotionSlot& slot = form->GetBaseSlot(0);
    EXPECT_EQ(slot.motion, E05Bench::Motion(42));
    EXPECT_FLOAT_EQ(slot.frame, slot.StartFrame());
    EXPECT_TRUE(std::isfinite(slot.frame));
}

// A form whose bank goes away has lost its motions, so the next frame must finish the enemy and
// drop its node. The first frame, with the bank still loaded, shows that it is the unloading that
// ends it.
TEST(E05Form, UnloadedBankRemovesTheEnemy) {
    E05Bench bench;
    ASSERT_NE(bench.Form(), nullptr);
    bench.Frame();
    EXPECT_FALSE(bench.bench.enemy->IsFinished());
    JobMgr_RequestFreeBank(kE05Bank, 0);
    // The free is a request; the pending jobs have to run before the bank counts as unloaded,
    // which the ASSERT below confirms.
    bench.bench.rig.Effects().Folder().RunUntilIdle();
    ASSERT_FALSE(DataMgr_IsBankLoaded(kE05Bank));
    bench.Frame();
    EXPECT_TRUE(bench.bench.enemy->IsFinished());
    EXPECT_EQ(bench.bench.enemy->GetNode(), nullptr);
}
