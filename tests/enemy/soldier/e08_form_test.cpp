// The E08 aircraft robot as the factory makes it: model and phases by stage, its body parts and
// their hit bodies, the critical-hit rule, the motion table, the per-frame order, the body and
// cannon aims, the rotate-to-camera turn and the body tracking.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/screen_layout.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/e08_scene.h"

using namespace enemy;
using testsupport::E08MotionAt;
using testsupport::E08Scene;
using testsupport::E08SceneOptions;

namespace e08_form_test {

// Builds an E08 through a scene helper and checks how it is set up, which states and hits it
// accepts, and how its aims and turns develop frame by frame. A test fills in options for stage,
// scene, id or position, creates the scene, and then drives the form directly or through whole
// frames. Aims use the weight or elapsed time a frame began with and advance it afterwards, so the
// turn seen after a frame lags one step behind the stored value. The numbers of frames run below
// depend on that order.
constexpr float kPi = 3.14159265f;

// The angle (radians) of a quaternion's turn.
float TurnAngle(const D3DXQUATERNION& q) {
    // The absolute value makes q and -q, which describe the same turn, give the same angle. The
    // cap at 1 keeps a w slightly above 1 from rounding out of acos as NaN. A w of about 0.924
    // gives pi / 4.
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w)));
}

RigidBody* PartBody(EnemyForm_E08* form, int32_t part) {
    const auto found = form->GetPartBodies().find(part);
    // Gives null for an unknown part instead of throwing, so callers can report which part is
    // missing.
    return found != form->GetPartBodies().end() ? found->second : nullptr;
}

// A shot along -z whose line passes `miss` units beside the centre of the part's body (along x).
bool CriticalAt(EnemyForm_E08* form, int32_t part, float miss) {
    RigidBody* body = PartBody(form, part);
    if (body == nullptr) return false;
    const D3DXVECTOR3 c = body->GetPosition();
    Contact contact{};
    // The contact sits 0.5 in front of the centre on the line of flight. That depth does not alter
    // how far the line passes from the centre, which is exactly `miss`.
    contact.point = D3DXVECTOR3(c.x + miss, c.y, c.z + 0.5f);
    contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    contact.secondBody = body;
    ShotRecord shot;
    shot.direction[2] = -1.0f;
    shot.player = 0;
    return form->IsCriticalHit(contact, shot);
}

// Stages 0 and 2 share the phases 30, 60 and 60. Stage 3 shortens them to 15 and 5 with a fade of
// 40, or 25 for ids 276 and 277. The different model appears on stage 3 in scene 0 alone; scenes 1
// and 2 keep the usual one.
TEST(E08Form, ConstructionTakesTheModelAndFadePhasesOfTheStageAndPlacement) {
    struct Case {
        int32_t stage, scene, id;
        int32_t nodes;
        float delay, darken, fadeOut;
    };
    const Case cases[] = {
        {0, 0, 1, testsupport::kE08SceneModelNodes, 30, 60, 60},
        {2, 0, 276, testsupport::kE08SceneModelNodes, 30, 60, 60},
        {3, 0, 1, testsupport::kE08SceneStage4ModelNodes, 15, 5, 40},
        {3, 1, 1, testsupport::kE08SceneModelNodes, 15, 5, 40},
        {3, 2, 276, testsupport::kE08SceneModelNodes, 15, 5, 25},
        {3, 0, 277, testsupport::kE08SceneStage4ModelNodes, 15, 5, 25},
    };
    for (const Case& c : cases) {
        E08SceneOptions options;
        options.stage = c.stage;
        options.scene = c.scene;
        options.enemyId = c.id;
        E08Scene s(options);
        ASSERT_NE(s.form, nullptr);
        EnemyForm_E08* f = s.form;
        // Adds the case's stage, scene and id to a failure message, since the checks below are the
        // same for each case.
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " scene " << c.scene << " id " << c.id);
        EXPECT_EQ(f->GetNodeCount(), c.nodes);
        EXPECT_FLOAT_EQ(f->GetFadeDelayFrames(), c.delay);
        EXPECT_FLOAT_EQ(f->GetDarkenFrames(), c.darken);
        EXPECT_FLOAT_EQ(f->GetFadeOutFrames(), c.fadeOut);
        EXPECT_EQ(f->GetTypeId(), 7);
        EXPECT_EQ(f->GetState(), EFS_MOVING);
        EXPECT_EQ(f->GetSubstate(), E08_SUBSTATE_IDLE);
        EXPECT_FLOAT_EQ(f->GetRotateToCameraFrames(), 30.0f);
        EXPECT_TRUE(s.enemy->IsEnergyWaveDamageable()) << "waves must reach the E08 while it cannot be killed";
        EXPECT_FALSE(f->QueryFormFlagA()) << "the E08 never reports an injury";
        for (int32_t slot = 0; slot < kE08JointSlots; ++slot) EXPECT_EQ(f->GetRagdollJoint(slot), nullptr);
    }
}

// After a wave SetState refuses the fallen state and takes the fall. The impact state holds
// nothing back, and TransformIn and OnBrokenIntoFragments set their states as well.
TEST(E08Form, OwnSetStateRefusesAllButFallingDownAfterAWaveAndIgnoresTheImpactBlock) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    int32_t notified = 0;
    struct Counter {
        int32_t* count;
        void On(int32_t) { ++*count; }
    } counter{&notified};
    const EnemyForm::StateListener listener(&counter, &Counter::On);
    f->AddStateListener(listener);
    f->ForceState(EFS_EXPLOSION_WAVE);
    f->SetState(EFS_FALLEN);
    EXPECT_EQ(f->GetState(), EFS_EXPLOSION_WAVE);
    f->SetState(EFS_FALLING_DOWN);
    EXPECT_EQ(f->GetState(), EFS_FALLING_DOWN);
    // ForceState does not notify and the refused request is silent, so the change to falling is
    // the single one counted so far.
    EXPECT_EQ(notified, 1);
    f->SetState(EFS_FALLING_DOWN);
    EXPECT_EQ(notified, 1) << "a repeated state is no change";
    f->ForceState(EFS_IMPACT);
    f->SetState(EFS_MOVING);
    EXPECT_EQ(f->GetState(), EFS_MOVING) << "an impact does not hold the E08";
    EXPECT_EQ(notified, 2);
    f->TransformIn(0);
    EXPECT_EQ(f->GetState(), EFS_TRANSFORM_IN);
    f->OnBrokenIntoFragments();
    EXPECT_EQ(f->GetState(), EFS_TRANSFORM_DEAD_END);
    // The counter is a local declared after the scene and is destroyed first, so the form must not
    // keep a listener that points to it.
    f->RemoveStateListener(listener);
}

// The hit bodies take their shapes from a single table of records, so the check below compares
// shape pointers, not sizes. Parts 1, 2 and 289 all hang on node 1 and differ in shape record and
// offset.
TEST(E08Form, NineShapedPartsAreShootableFromOneSharedTable) {
    E08Scene a;
    ASSERT_NE(a.form, nullptr);
    EXPECT_TRUE(E08BodyPartTable::IsBuilt());
    const auto& records = E08BodyPartTable::Get().GetRecords();
    const std::map<int32_t, int32_t> bones = {{1, 1},   {2, 1},   {289, 1}, {290, 5}, {291, 6},
                                              {292, 3}, {293, 8}, {294, 4}, {295, 9}};
    // Equal sizes, together with the lookup of each listed part in the loop, rule out extra parts
    // as well as missing ones.
    ASSERT_EQ(a.form->GetPartBodies().size(), bones.size());
    ASSERT_EQ(records.size(), bones.size());
    for (const auto& [part, bone] : bones) {
        RigidBody* body = PartBody(a.form, part);
        ASSERT_NE(body, nullptr) << part;
        EXPECT_EQ(body->GetMask(), 0u) << part;
        auto* collision = dynamic_cast<EnemyCollision*>(body->GetOwner());
        ASSERT_NE(collision, nullptr) << part;
        EXPECT_EQ(collision->GetBodyPart(), part);
        EXPECT_EQ(a.form->GetBodyPartNode(part), bone) << part;
        // The hit body stands on the shape of the one shared record.
        EXPECT_EQ(body->GetShape(), records.at(part).shape) << part;
    }
    // A part number with 0x10000 added names a node directly, here 5. An unknown number such as 7
    // falls back to node 0.
    EXPECT_EQ(a.form->GetBodyPartNode(0x10005), 5);
    EXPECT_EQ(a.form->GetBodyPartNode(7), 0);
    KaMatrix m;
    a.form->GetBodyPartOffsetMatrix(&m, 289);
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
    EXPECT_FLOAT_EQ(m.m[13], 0.2f);
    EXPECT_FLOAT_EQ(m.m[14], -2.9f);
    a.form->GetBodyPartOffsetMatrix(&m, 290);
    EXPECT_FLOAT_EQ(m.m[12], 1.35f);
    // Both kinds of number without a table record give the identity. The matrix still holds the
    // offset of part 290, so a call that wrote nothing would fail. Indices 0, 5, 10 and 15 form
    // the diagonal.
    for (int32_t part : {0x10003, 7}) {
        a.form->GetBodyPartOffsetMatrix(&m, part);
        for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], i % 5 == 0 ? 1.0f : 0.0f) << part << " " << i;
    }
}

// The shot line may pass up to 1.2 from the head's centre: 1.0 counts, 1.3 does not. The other
// parts tried are refused even for a shot through the middle, and so is the head once the form is
// transforming out.
TEST(E08Form, OnlyTheHeadCountsCriticalWithinTheWiderLimit) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EXPECT_TRUE(CriticalAt(s.form, kE08PartHead, 1.0f)) << "1.0 from the centre is inside the E08's 1.2";
    EXPECT_TRUE(CriticalAt(s.form, kE08PartHead, 0.1f));
    EXPECT_FALSE(CriticalAt(s.form, kE08PartHead, 1.3f));
    for (int32_t part : {kE08PartSpine, kE08PartBody, kE08PartLeftCannon}) EXPECT_FALSE(CriticalAt(s.form, part, 0.0f)) << part;
    s.form->TransformOut(0);
    EXPECT_FALSE(CriticalAt(s.form, kE08PartHead, 0.0f)) << "no critical hits while transforming out";
}

// The kinds run from -1 to 8 to cover both sides of the valid range 2 to 6, where the rest must
// answer null. Changing the other three arguments must not change the motion.
TEST(E08Form, SelectMotionAnswersByKindOnly) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    const std::map<int32_t, int32_t> items = {{2, 47}, {3, 50}, {4, 52}, {5, 51}, {6, 53}};
    for (int32_t kind = -1; kind <= 8; ++kind) {
        const auto found = items.find(kind);
        KaMotion* expected = found != items.end() ? E08MotionAt(found->second) : nullptr;
        EXPECT_EQ(s.form->GetActionMotion(kind, 0.5f, 3, 1), expected) << kind;
        EXPECT_EQ(s.form->GetActionMotion(kind, -1.0f, -1, -1), expected) << kind;
    }
    // Shows that the lookup really returns a motion; two nulls would compare equal in the loop
    // above.
    EXPECT_NE(E08MotionAt(51), nullptr);
}

// Main needs the motion bank on each call: with the bank gone it ends the enemy at once. The frame
// run beforehand shows that the enemy lives on while the bank is loaded.
TEST(E08Form, MainFinishesAtOnceWithoutItsBank) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    s.Frame();
    EXPECT_FALSE(s.enemy->IsFinished());
    const int32_t forced = static_cast<int32_t>(static_cast<uint32_t>(kE08Bank) | 1u << 28);
    // Freeing takes several steps and is repeated while the call answers 2. The limit of 1000
    // turns a free that never completes into a failed assertion instead of an endless loop.
    for (int32_t step = 0; step < 1000 && DataMgr_Step(JOB_BANK_FREE, forced) == 2; ++step) {
    }
    ASSERT_FALSE(DataMgr_IsBankLoaded(kE08Bank));
    s.form->Main();
    EXPECT_TRUE(s.enemy->IsFinished());
}

// The weight gains 0.05 per frame, so a full turn takes 20 frames, and the rotation is a slerp
// from no turn to the full turn by that weight.
TEST(E08Form, BodyAimTurnsNodeZeroTowardTheCameraBySlerpFromTheIdentity) {
    E08SceneOptions options;
    options.at = KaVector{10.0f, 0.0f, 0.0f, 1.0f};
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    // The camera at (0, 0, 10) lies 45 degrees off the node's +z, toward -x.
    const float full = kPi / 4.0f;
    f->SetBodyAim(true);
    s.Frames(10);
    EXPECT_NEAR(f->GetBodyAimWeight(), 0.5f, 1e-5f);
    // After ten frames the weight is 0.5, but the tenth frame turned by the 0.45 it started with.
    EXPECT_NEAR(TurnAngle(f->GetBodyAimRotation()), full * 0.45f, 1e-3f) << "this frame turned by the weight it began with";
    EXPECT_LT(f->GetBodyAimRotation().y, 0.0f) << "a turn toward -x is about -y";
    // Ten more frames bring the weight to 1; the eleventh is needed for a frame that begins at 1
    // and turns the full 45 degrees.
    s.Frames(11);
    EXPECT_FLOAT_EQ(f->GetBodyAimWeight(), 1.0f);
    EXPECT_NEAR(TurnAngle(f->GetBodyAimRotation()), full, 1e-3f);
    // The override of node 0 carries that turn: its z axis points at the camera.
    KaMatrix over;
    f->GetNodeMatrix(&over, 0, 0);
    EXPECT_NEAR(over.m[8], -std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(over.m[10], std::sqrt(0.5f), 1e-3f);
    EXPECT_FLOAT_EQ(f->GetLeftCannonAimWeight(), 0.0f) << "the cannons follow their own flag";
    // Off again: back to none over 20 frames; at twice the game speed over 10.
    f->SetBodyAim(false);
    s.rig.SetDelta(2.0f);
    // At a delta of 2 each frame takes off 0.1, so ten frames reach 0. The rotation needs one
    // frame more, as it uses the weight from the frame's start.
    s.Frames(10);
    EXPECT_FLOAT_EQ(f->GetBodyAimWeight(), 0.0f);
    s.Frame();
    EXPECT_FLOAT_EQ(TurnAngle(f->GetBodyAimRotation()), 0.0f);
}

TEST(E08Form, CannonAimTurnsBothCannonsWithOneFlag) {
    E08SceneOptions options;
    options.at = KaVector{10.0f, 0.0f, 0.0f, 1.0f};
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    f->SetCannonAim(true);
    s.Frames(4);
    EXPECT_NEAR(f->GetLeftCannonAimWeight(), 0.2f, 1e-5f);
    EXPECT_NEAR(f->GetRightCannonAimWeight(), 0.2f, 1e-5f);
    EXPECT_GT(TurnAngle(f->GetLeftCannonAimRotation()), 0.0f);
    EXPECT_GT(TurnAngle(f->GetRightCannonAimRotation()), 0.0f);
    EXPECT_FLOAT_EQ(f->GetBodyAimWeight(), 0.0f);
    // A defeated E08 aims no more: the weights stay where they were.
    s.enemy->SetHitPoints(0.0f);
    // With the aim still running, these three frames would have raised the weight to 0.35.
    s.Frames(3);
    EXPECT_NEAR(f->GetLeftCannonAimWeight(), 0.2f, 1e-5f);
}

// Checks the turn of node 1 at the curve's start, middle, last step and after its end. The camera
// lies below the node, so an applied pitch would show.
TEST(E08Form, RotateToCameraTurnsNodeOneByTheYawOnlyAlongItsCurve) {
    E08SceneOptions options;
    options.at = KaVector{10.0f, 5.0f, 0.0f, 1.0f};
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    s.Proc(ENEMY_PROC_SET_SUBSTATE, {E08_SUBSTATE_ROTATE_TO_CAMERA});
    ASSERT_TRUE(f->IsRotateToCamera());
    // Node 1 sits at x = 2 of the model: at (12, 5, 0); the camera at (0, 0, 10).
    D3DXVECTOR3 d(-12.0f, -5.0f, 10.0f);
    D3DXVec3Normalize(&d, &d);
    // Angles are integers with 65536 to a full turn, and 10430.378 is 65536 / (2 pi). Here
    // atan2(12, -10) is about 2.266 radians, which gives a yaw of about 23630.
    const int32_t yaw = static_cast<int32_t>(std::atan2(-d.x, -d.z) * 10430.378f);
    const auto turnOfNodeOne = [&] {
        KaMatrix over;
        f->GetNodeMatrix(&over, 1, 0);
        return over;
    };
    const auto expectYaw = [&](float factor, const char* when) {
        // The scaled yaw is cut to a whole number as well, so the expected matrix is built from an
        // integer angle.
        const int32_t a = static_cast<int32_t>(static_cast<float>(yaw) * factor);
        KaMatrix identity, expected;
        KaMatrixIdentity(&identity);
        KaMatrixRotateYAng(&expected, &identity, a);
        const KaMatrix got = turnOfNodeOne();
        // The first 12 elements hold the three axes; the translation row is left out because this
        // check concerns the turn alone.
        for (int32_t i = 0; i < 12; ++i) EXPECT_NEAR(got.m[i], expected.m[i], 1e-4f) << when << " element " << i;
        EXPECT_NEAR(got.m[5], 1.0f, 1e-6f) << when << ": the pitch toward the camera is not applied";
    };
    s.Frame();
    expectYaw(0.0f, "first frame, curve at 0");
    // The first frame used time 0, so after 15 more the latest one used 15 / 30.
    s.Frames(15);
    expectYaw(EvalCubicBezier(0.0f, 1.05f, 0.79f, 0.99f, 15.0f / 30.0f), "half way");
    s.Frames(14);
    expectYaw(EvalCubicBezier(0.0f, 1.05f, 0.79f, 0.99f, 29.0f / 30.0f), "last curve frame");
    EXPECT_FLOAT_EQ(f->GetRotateToCameraElapsed(), 30.0f);
    // The elapsed time stops at 30, and from here on the full yaw is applied without the curve.
    s.Frame();
    expectYaw(1.0f, "after the curve");
    EXPECT_FLOAT_EQ(f->GetRotateToCameraElapsed(), 30.0f);
}

// Node 1 lies 2 units along x from the enemy, so an enemy at x = 4 gives a tracked x of 6. The
// position is valid before a frame has run, with the previous one equal to it.
TEST(E08Form, BodyTrackingFollowsNodeOneInTheWorld) {
    E08SceneOptions options;
    options.at = KaVector{4.0f, 1.0f, -3.0f, 1.0f};
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    EXPECT_TRUE(f->IsBodyPositionValid());
    EXPECT_NEAR(f->GetBodyPosition().x, 6.0f, 1e-4f);
    EXPECT_NEAR(f->GetBodyPosition().y, 1.0f, 1e-4f);
    EXPECT_NEAR(f->GetBodyPosition().z, -3.0f, 1e-4f);
    EXPECT_EQ(f->GetPrevBodyPosition(), f->GetBodyPosition()) << "the first sample has no predecessor";
    s.enemy->SetPosition(KaVector{5.0f, 1.0f, -3.0f, 1.0f});
    s.rig.SetDelta(2.0f);
    // The placement moves with the enemy's own update, after the form's: one frame later.
    s.Frames(2);
    EXPECT_NEAR(f->GetPrevBodyPosition().x, 6.0f, 1e-4f);
    EXPECT_NEAR(f->GetBodyPosition().x, 7.0f, 1e-4f);
    // Frame time follows the game speed: a delta of 2 at 60 frames per second is 2 / 60 of a
    // second.
    EXPECT_NEAR(f->GetFrameSeconds(), 2.0f / 60.0f, 1e-6f);
}

}  // namespace e08_form_test
