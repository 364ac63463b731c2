// The E07 diver: its construction and body parts, the motion table, the move kinds, the
// attachment to the camera, the hover, the dive with its one hit, the gun, the withdraw, the
// procedures and the end when its bank goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/eye_effect.h"
#include "enemy/script/enemy_script.h"
#include "enemy/soldier/e07_form.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/soldier/flying_soldier_bench.h"
#include "support/game/bank_fixture.h"

using namespace enemy;
using testsupport::DamageCall;
using testsupport::EffectsUnder;
using testsupport::E07Probe;
using testsupport::FlyingSoldierMotionLength;
using testsupport::FlyingSoldierOptions;
using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::NewE07Probe;
using testsupport::RecordDamage;
using testsupport::RegisterWithEnemyMgr;
using testsupport::SetExParams;
using testsupport::ViewSpacePosition;
using testsupport::kFlyingSoldierNodes;
using testsupport::BenchShot;

namespace e07_flight_test {

// Claw strikes 30 frames, nib strikes 40, power 12.7; glides of 20 and 25 frames.
constexpr const char* kE07Tuning =
    "ENEMY_ST1_E07 = { AtkClawTiming = { [3] = { 30, 30 } }, AtkNibTiming = { [3] = { 40, 40 } }, "
    "Pow = { [3] = { 12.7, 12.7 } } } "
    "ENEMY_E07_CLAW_ATTACK_GLIDE_FRAME = 20 ENEMY_E07_NIB_ATTACK_GLIDE_FRAME = 25 "
    "ENEMY_E07_CLAW_ATTACK_RANGE_XMIN_ON_NEAR_PLANE = -0.6 ENEMY_E07_CLAW_ATTACK_RANGE_XMAX_ON_NEAR_PLANE = 0.6 "
    "ENEMY_E07_CLAW_ATTACK_RANGE_YMIN_ON_NEAR_PLANE = -0.2 ENEMY_E07_CLAW_ATTACK_RANGE_YMAX_ON_NEAR_PLANE = 0.3 "
    "ENEMY_E07_NIB_ATTACK_RANGE_XMIN_ON_NEAR_PLANE = -0.4 ENEMY_E07_NIB_ATTACK_RANGE_XMAX_ON_NEAR_PLANE = 0.4 "
    "ENEMY_E07_NIB_ATTACK_RANGE_YMIN_ON_NEAR_PLANE = 0.1 ENEMY_E07_NIB_ATTACK_RANGE_YMAX_ON_NEAR_PLANE = 0.2 "
    "ENEMY_E07_CLAW_ATTACK_END_NEAR_PLANE = 0.8 ENEMY_E07_NIB_ATTACK_END_NEAR_PLANE = 0.9 "
    "ENEMY_E07_DAMAGE_IGNORE_AFTER_ATTACK = 12 EX_PARAM_NUM = 0";

FormBenchOptions E07Options(const char* script = kE07Tuning) {
    FormBenchOptions options = FlyingSoldierOptions(ENEMY_FORM_TYPE_E07, script);
    // Makes the bench build the probe instead of the plain form. E07Of depends on it, and the
    // tests use the probe to read and write the form's fields directly.
    options.constructor = &NewE07Probe;
    return options;
}

// Null when the bench built no form or one that is not the probe, so each test asserts the result
// before using it.
E07Probe* E07Of(FormBench& bench) {
    return dynamic_cast<E07Probe*>(bench.form);
}

// The tests compare the returned pointers, so equal means the very same entry of the bank and not
// just a motion of equal length.
KaMotion* Bank21(int32_t index) {
    return DataMgr_GetNodeMotion(kE07Bank, index);
}

// The placeholder's node carries the enemy's place. Once the E07 is attached to the camera, this
// node's position is in camera space, with the camera at the origin.
SceneNode* EnemyNodeOf(FormBench& bench) {
    return bench.enemy->GetPlaceholder()->GetNode();
}

D3DXVECTOR3 NodePosition(FormBench& bench) {
    const KaVector& p = EnemyNodeOf(bench)->GetPosition();
    return D3DXVECTOR3(p.x, p.y, p.z);
}

// Hovering in front of the camera: attached through procedure 62 and one frame.
void Hover(FormBench& bench) {
    // The call raises the flag that IsWorldToCamera reads; the frame after it brings EFS_MOVING
    // and the attachment. Tests that read the hover state need both steps.
    bench.form->CallProc(ENEMY_PROC_WORLD_TO_CAMERA);
    bench.Frame();
}

TEST(E07Form, ConstructionEquipmentAndBodyParts) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeId(), 6);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
    EXPECT_EQ(form->GetBaseSlot(0).motion, Bank21(18));
    EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
    EXPECT_FLOAT_EQ(form->GetColor()[0], 0.6f);
    EXPECT_FLOAT_EQ(form->GetColor()[2], 0.6f);
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    EXPECT_EQ(form->GetAttackInMotionLength(), 0.0f);

    auto* gun = dynamic_cast<WeaponEnemyLightGun*>(form->GetWeapon());
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->m_BurstInterval, 120.0f);
    EXPECT_EQ(gun->m_FacingCheck, 0);
    // The gun hangs on the spine bone turned 3/4 pi about X and 0.2 below it.
    SceneNode* gunNode = gun->GetNode();
    ASSERT_NE(gunNode, nullptr);
    const KaMatrix& local = gunNode->GetLocalMatrix();
    // The shift is along the bone's own Y. Had it been made along the turned Y, about +0.14 would
    // stand here, since -0.2 times the cosine of 3/4 pi is 0.14.
    EXPECT_NEAR(local.m[13], -0.2f, 1e-5f);
    EXPECT_NEAR(local.m[5], std::cos(2.3561945f), 1e-5f);
    EXPECT_NEAR(local.m[6], std::sin(2.3561945f), 1e-5f);

    int32_t eyes = 0;
    // The cast of a null pointer is null as well, so mount ids without an object are simply not
    // counted.
    for (int32_t id = 0; id < 4; ++id)
        if (dynamic_cast<EyeEffect*>(form->GetMountedObject(id)) != nullptr) ++eyes;
    EXPECT_EQ(eyes, 2);

    EXPECT_TRUE(IsE07BodyPartTableBuilt());
    // The field body says whether the part must own an entry in GetPartBodies, and offset is the
    // translation expected in its offset matrix.
    struct Part {
        int32_t id;
        int32_t node;
        bool body;
        float offset[3];
    };
    const Part parts[] = {{2, 13, true, {0, 0, 0}},       {1, 8, true, {0, 0, 0}},
                          {11, 2, true, {0.3f, 0, 0}},    {15, 5, true, {0, 0, 0.2f}},
                          {12, 14, true, {-0.3f, 0, 0}},  {16, 17, true, {0, 0, -0.2f}},
                          {3, 13, false, {0.05f, -0.06f, 0.01f}}, {4, 13, false, {-0.05f, -0.06f, 0.01f}},
                          {7, 0, false, {0, 0, 0}},       {0x10005, 5, false, {0, 0, 0}}};
    for (const Part& p : parts) {
        EXPECT_EQ(form->GetBodyPartNode(p.id), p.node) << p.id;
        EXPECT_EQ(form->GetPartBodies().count(p.id), p.body ? 1u : 0u) << p.id;
        KaMatrix m;
        form->GetBodyPartOffsetMatrix(&m, p.id);
        for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(m.m[12 + k], p.offset[k], 1e-6f) << p.id;
        // A first entry of 1 shows that the offset only shifts the part, with no scale along X and
        // no turn about Y or Z.
        EXPECT_FLOAT_EQ(m.m[0], 1.0f) << p.id;
    }
    // Six rows above have a body. The total rules out bodies for parts that the table does not
    // list.
    EXPECT_EQ(form->GetPartBodies().size(), 6u);
}

TEST(E07Form, MotionTableByKindMoveKindAttackKindAndShotPart) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    struct Case {
        int32_t kind;
        int32_t moveKind;
        int32_t attackKind;
        int32_t shotPart;
        int32_t entry;  // -1: none
    };
    // Kinds 1 and 2 go by the move kind: 0 gives entry 18, 1 gives 21, 2 and 3 give 19. Kinds 4
    // and 5 go by the attack kind, where 15 and 16 differ from the rest. Kind 6 goes by the part
    // last shot: 11 and 15 give 15, 12 and 16 give 16, others 14. Kinds 0, 7 and 12 have no
    // motion.
    const Case cases[] = {
        {1, 0, 15, -1, 18}, {2, 1, 15, -1, 21}, {2, 2, 15, -1, 19}, {1, 3, 15, -1, 19},
        {3, 0, 18, -1, 17}, {4, 0, 15, -1, 9},  {4, 0, 16, -1, 9},  {4, 0, 17, -1, 11},
        {4, 0, 18, -1, 11}, {4, 0, 3, -1, 11},  {5, 0, 16, -1, 12}, {5, 0, 17, -1, 23},
        {6, 0, 15, 11, 15}, {6, 0, 15, 15, 15}, {6, 0, 15, 12, 16}, {6, 0, 15, 16, 16},
        {6, 0, 15, 2, 14},  {6, 0, 15, -1, 14}, {0, 0, 15, -1, -1}, {7, 0, 15, -1, -1},
        {12, 0, 15, -1, -1},
    };
    for (const Case& c : cases) {
        // All three fields are written for each row, so no row depends on what the one before it
        // left in the form.
        form->m_MoveKind = c.moveKind;
        form->m_AttackKind = c.attackKind;
        form->m_LastShotPart = c.shotPart;
        KaMotion* want = c.entry >= 0 ? Bank21(c.entry) : nullptr;
        EXPECT_EQ(form->GetActionMotion(c.kind, 0.5f, 3, 2), want) << c.kind << " " << c.moveKind << " " << c.attackKind;
    }
}

TEST(E07Flight, MoveKindChangesTheLoopOnlyWhileComingInOrHovering) {
    struct Case {
        int32_t state;
        bool changes;
    };
    // Each state gets a bench of its own, so neither the forced state nor a changed loop carries
    // over to the next case.
    for (const Case c : {Case{EFS_TRANSFORM_IN, true}, Case{EFS_MOVING, true}, Case{EFS_ATTACK_IN, false}}) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        form->ForceState(c.state);
        // Taken after the state is forced, as this is the motion that has to survive both speed
        // changes when the state does not allow a swap.
        KaMotion* before = form->GetBaseSlot(0).motion;
        bench.enemy->SetFixSpeed(1, KaVector{1.0f, 0.0f, 0.0f, 1.0f});
        bench.Frame();
        // The move kind follows the speed in all three states; only the swap of the looping motion
        // depends on the state.
        EXPECT_EQ(form->GetMoveKindField(), 2) << c.state;
        EXPECT_EQ(form->GetBaseSlot(0).motion, c.changes ? Bank21(19) : before) << c.state;
        if (c.changes) {
            EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
            EXPECT_FLOAT_EQ(form->GetCrossFadeLength(), 10.0f);
        }
        // Stopping again: moving kind 2 falls back to 0.
        bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        bench.Frame();
        EXPECT_EQ(form->GetMoveKindField(), 0) << c.state;
        EXPECT_EQ(form->GetBaseSlot(0).motion, c.changes ? Bank21(18) : before) << c.state;
    }
}

TEST(E07Flight, TransformInWaitsForTheMotionOrProcedure62ThenHoversInCameraSpace) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    // The EnemyMgr_ calls below find the enemy by its id, so it has to be registered with the
    // manager first.
    RegisterWithEnemyMgr(bench.enemy);
    bench.enemy->SetPosition(KaVector{1.0f, 2.0f, 3.0f, 1.0f});
    bench.Frames(5);
    // The looping hover motion never ends: the E07 keeps coming in.
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
    EXPECT_FALSE(bench.enemy->IsAttachedToCamera());
    EXPECT_FALSE(EnemyMgr_E09GetIsAttachedToCamera(bench.enemy->GetId()));
    form->CallProc(ENEMY_PROC_WORLD_TO_CAMERA);
    EXPECT_TRUE(form->IsWorldToCamera());
    bench.Frame();
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    EXPECT_TRUE(bench.enemy->IsAttachedToCamera());
    EXPECT_EQ(bench.enemy->GetNode()->GetParent(), SceneMgr_GetCameraNode());
    EXPECT_TRUE(EnemyMgr_E09GetIsAttachedToCamera(bench.enemy->GetId()));
    // The camera-space centre is its place in the world seen from the camera at (0, 0, 10).
    EXPECT_NEAR(form->GetHoverCentre().x, 1.0f, 1e-4f);
    EXPECT_NEAR(form->GetHoverCentre().y, 2.0f, 1e-4f);
    // World z 3 seen from a camera at z 10 is 3 - 10 = -7: what lies in front of the camera has a
    // negative z in camera space.
    EXPECT_NEAR(form->GetHoverCentre().z, -7.0f, 1e-4f);
    // Attaching again moves nothing: the parent stays under the camera node.
    form->AttachToCamera();
    EXPECT_EQ(bench.enemy->GetNode()->GetParent(), SceneMgr_GetCameraNode());
}

// Placed in front of the camera and sent to hover from there, the E07 stays where it was put (the
// world position reads back as placed) and a shot at its head there hits it, also once the camera
// has moved on and taken it along.
TEST(E07Flight, APlacedE07HoversWhereItWasPutAndIsHitThere) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    RegisterWithEnemyMgr(bench.enemy);
    // A radius of 0 pins the hover to its centre, so the place can be checked exactly. The values
    // are emptied again afterwards so that procedure 62 does not run with the radius still set as
    // its parameter.
    SetExParams({0.0});
    form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
    SetExParams({});
    bench.enemy->SetPosition(KaVector{0.5f, 1.0f, -6.0f, 1.0f});
    form->CallProc(ENEMY_PROC_WORLD_TO_CAMERA);
    // Works out where the head stands in the world: the part matrix is relative to the enemy and
    // is multiplied by the enemy's world matrix, part first. It is worked out anew on each call
    // because the camera move shifts the enemy.
    const auto headAt = [&](float* x, float* y) {
        KaMatrix part, world, placed;
        form->GetBodyPartWorldMatrix(kE07PartHead, &part);
        bench.enemy->GetWorldMatrix(&world);
        KaMatrixMultiplyAffine(&placed, &part, &world);
        *x = placed.m[12];
        *y = placed.m[13];
    };
    // The first frame attaches the E07 and the next two hover, so a jump at the switch and a drift
    // after it would both show, with the frame number in the trace.
    for (int32_t frame = 1; frame <= 3; ++frame) {
        bench.Frame();
        SCOPED_TRACE(frame);
        EXPECT_EQ(form->GetState(), EFS_MOVING);
        const int32_t id = bench.enemy->GetId();
        EXPECT_NEAR(EnemyMgr_GetPosInWorldX(id), 0.5f, 1e-3f);
        EXPECT_NEAR(EnemyMgr_GetPosInWorldY(id), 1.0f, 1e-3f);
        EXPECT_NEAR(EnemyMgr_GetPosInWorldZ(id), -6.0f, 1e-3f);
    }
    float x = 0.0f, y = 0.0f;
    headAt(&x, &y);
    Contact hit{};
    // Probing before firing tells two failures apart: nothing to hit at the head, or a hit that
    // takes no hit points.
    ASSERT_TRUE(bench.Probe(x, y, &hit)) << "nothing at the head " << x << " " << y;
    const float before = bench.enemy->GetHitPoints();
    EXPECT_TRUE(bench.Fire(x, y, BenchShot(0, 10.0f), RAYCAST_TYPE_PLAYER));
    EXPECT_LT(bench.enemy->GetHitPoints(), before);
    // The camera moves on by 2 to the side: the E07 goes with it, and so does what shots hit.
    bench.rig.PoseCamera(KaVector{2.0f, 0.0f, 10.0f, 1.0f}, KaVector{2.0f, 0.0f, 0.0f, 1.0f});
    bench.Frames(2);
    // 2.5 is the 0.5 it was placed at plus the camera's move of 2.
    EXPECT_NEAR(EnemyMgr_GetPosInWorldX(bench.enemy->GetId()), 2.5f, 1e-3f);
    headAt(&x, &y);
    EXPECT_TRUE(bench.Probe(x, y, &hit)) << "nothing at the head " << x << " " << y << " after the camera moved";
}

TEST(E07Flight, AttachingKeepsTheWorldPlaceOfAnEnemyOnItsPath) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    bench.StartPath();
    bench.Frames(4);
    ASSERT_NE(bench.enemy->GetPlaceholder()->GetMotion(), nullptr);
    // Brings the world matrix up to date with the place the path has reached, so that the matrix
    // read next is not an older one.
    bench.enemy->GetPlaceholder()->GetNode()->UpdateWorldMatrix();
    KaMatrix before;
    bench.enemy->GetWorldMatrix(&before);
    // The path must have carried the enemy away from the origin, or keeping its place would prove
    // nothing.
    ASSERT_GT(before.m[14], 1.0f);
    form->AttachToCamera();
    // Attaching takes the path motion off the placeholder, so the path no longer drives a node
    // whose position now counts from the camera.
    EXPECT_EQ(bench.enemy->GetPlaceholder()->GetMotion(), nullptr);
    bench.Frame();
    KaMatrix after;
    bench.enemy->GetWorldMatrix(&after);
    // Only the translation in entries 12 to 14 is compared; the turn is not part of what this test
    // promises.
    for (int32_t k = 12; k < 15; ++k) EXPECT_NEAR(after.m[k], before.m[k], 1e-3f) << k;
}

TEST(E07Flight, AnAppearMotionThatEndsStartsTheHover) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    // Played without a loop, unlike the hover motion set at construction, so it comes to an end
    // and lets the E07 leave EFS_TRANSFORM_IN.
    form->SetMotion(Bank21(10), 0);
    const float length = FlyingSoldierMotionLength(10);
    int32_t frames = 0;
    // The cap of 100 turns an E07 that never leaves the state into a failed check instead of an
    // endless loop.
    while (form->GetState() == EFS_TRANSFORM_IN && frames < 100) {
        bench.Frame();
        ++frames;
    }
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    EXPECT_NEAR(static_cast<float>(frames), length, 2.0f);
}

TEST(E07Flight, MovesWithTheCameraOnceAttached) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    // With a radius of 0 the hover itself moves nothing, so a change in the view-space position
    // could come only from the camera.
    SetExParams({0.0});
    form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
    Hover(bench);
    bench.Frame();
    const D3DXVECTOR3 seen = ViewSpacePosition(bench.enemy);
    // The new pose both shifts and turns the camera, so the E07 has to follow the turn as well as
    // the move to keep its place in view.
    bench.rig.PoseCamera(KaVector{5.0f, 2.0f, 12.0f, 1.0f}, KaVector{3.0f, 0.0f, 0.0f, 1.0f});
    bench.Frames(2);
    const D3DXVECTOR3 after = ViewSpacePosition(bench.enemy);
    EXPECT_NEAR(after.x, seen.x, 1e-3f);
    EXPECT_NEAR(after.y, seen.y, 1e-3f);
    EXPECT_NEAR(after.z, seen.z, 1e-3f);
    KaMatrix world;
    bench.enemy->GetWorldMatrix(&world);
    EXPECT_GT(world.m[12], 1.0f);  // the world place moved with the camera
}

TEST(E07Flight, HoverSegmentsRadiiTangentsAndRate) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    // Three values set the lower and the upper bound of each axis alike, so every end lies exactly
    // on a sphere of radius 1.5 and its length can be checked.
    SetExParams({1.5, 1.5, 1.5});
    form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
    SetExParams({0.1});
    form->CallProc(ENEMY_PROC_SET_MOVE_SPEED);
    EXPECT_FLOAT_EQ(form->GetHoverRate(), 0.1f);
    Hover(bench);
    const D3DXVECTOR3 centre = form->GetHoverCentre();
    // Start and end are offsets from the hover centre, not positions. This one is the end in force
    // before the first watched frame, which the first new segment must start from.
    D3DXVECTOR3 lastEnd = form->GetHoverEnd();
    int32_t segments = 0;
    for (int32_t frame = 0; frame < 60; ++frame) {
        bench.Frame();
        const D3DXVECTOR3 end = form->GetHoverEnd();
        // The hover parameter is exactly 0 only on the frame that starts a segment; on the other
        // frames it has already grown by the rate.
        if (form->GetHoverT() == 0.0f) {
            ++segments;
            // A new segment: its start is the old end, its end lies on the radius, its tangent is
            // three times the unit step from start to end, and the enemy stands at the start.
            const D3DXVECTOR3 start = form->GetHoverStart();
            EXPECT_NEAR(start.x, lastEnd.x, 1e-6f);
            EXPECT_NEAR(std::sqrt(end.x * end.x + end.y * end.y + end.z * end.z), 1.5f, 1e-4f);
            const D3DXVECTOR3 step = end - start;
            const float length = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
            const D3DXVECTOR3 t = form->GetHoverEndTangent();
            EXPECT_NEAR(t.x, 3.0f * step.x / length, 1e-4f);
            EXPECT_NEAR(t.z, 3.0f * step.z / length, 1e-4f);
            const D3DXVECTOR3 at = NodePosition(bench);
            EXPECT_NEAR(at.x, centre.x + start.x, 1e-4f);
            EXPECT_NEAR(at.z, centre.z + start.z, 1e-4f);
        } else {
            EXPECT_GT(form->GetHoverT(), 0.0f);
        }
        // Kept on every frame, so that at a switch it still holds the end of the segment just
        // flown.
        lastEnd = end;
    }
    // 0.1 per frame: a segment of 10 frames and a frame to start the next.
    EXPECT_GE(segments, 5);
    // With 11 frames a segment, 60 frames hold 5.45 segments, so 5 or 6 starts are seen depending
    // on where the first one falls.
    EXPECT_LE(segments, 6);
}

TEST(E07Flight, HoverEndsLieBetweenTheRadiusBounds) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    // Six values are the lower bounds of x, y and z followed by the upper ones, which gives each
    // axis a range of its own.
    SetExParams({1.0, 2.0, 3.0, 1.5, 2.5, 3.5});
    form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
    SetExParams({0.5});
    form->CallProc(ENEMY_PROC_SET_MOVE_SPEED);
    Hover(bench);
    const float lo[3] = {1.0f, 2.0f, 3.0f}, hi[3] = {1.5f, 2.5f, 3.5f};
    int32_t segments = 0;
    for (int32_t frame = 0; frame < 90; ++frame) {
        bench.Frame();
        // The end changes only when a segment starts, so the frames in between would just check
        // the same point again.
        if (form->GetHoverT() != 0.0f) continue;
        ++segments;
        // (x / rx)^2 + (y / ry)^2 + (z / rz)^2 = 1 with each r in [min, max).
        const D3DXVECTOR3 e = form->GetHoverEnd();
        const float p[3] = {e.x, e.y, e.z};
        float inner = 0.0f, outer = 0.0f;
        for (int32_t k = 0; k < 3; ++k) {
            // Dividing by the lower bounds can only raise the sum above 1 and dividing by the
            // upper ones can only lower it. An end at (1.2, 0, 0) gives 1.44 for the inner sum and
            // 1.44 / 2.25 = 0.64 for the outer.
            inner += p[k] * p[k] / (lo[k] * lo[k]);
            outer += p[k] * p[k] / (hi[k] * hi[k]);
        }
        EXPECT_GE(inner, 1.0f - 1e-4f);
        EXPECT_LE(outer, 1.0f + 1e-4f);
    }
    // At a rate of 0.5 a segment takes about 3 frames, so 90 frames give about 30. The floor of 20
    // makes sure the bounds were tried on enough random ends.
    EXPECT_GE(segments, 20);
}

TEST(E07Flight, MovingRadiusByParameterCount) {
    struct Case {
        std::vector<double> values;
        D3DXVECTOR3 min;
        D3DXVECTOR3 max;
    };
    const D3DXVECTOR3 dmin(2.0f, 2.0f, 2.0f), dmax(2.5f, 2.5f, 2.5f);
    // One value goes to both bounds on all axes, two are lower and upper for all axes, three are
    // one radius per axis, and six are both bounds per axis. With 0, 4 or 5 values the bounds read
    // 2 and 2.5, the same as just before the call.
    const Case cases[] = {
        {{1.0}, {1, 1, 1}, {1, 1, 1}},
        {{1.0, 3.0}, {1, 1, 1}, {3, 3, 3}},
        {{1.0, 2.0, 3.0}, {1, 2, 3}, {1, 2, 3}},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3}, {4, 5, 6}},
        {{1, 2, 3, 4}, dmin, dmax},
        {{1, 2, 3, 4, 5}, dmin, dmax},
        {{}, dmin, dmax},
    };
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        // Two calls bring the bounds to 2 and 2.5 before each case, so a case cannot pass on what
        // the previous one left.
        SetExParams({2.0});
        form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
        SetExParams({2.0, 2.5});
        form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
        SetExParams(c.values);
        form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
        const D3DXVECTOR3 lo = form->GetHoverRadiusMin(), hi = form->GetHoverRadiusMax();
        EXPECT_EQ(lo, c.min) << c.values.size();
        EXPECT_EQ(hi, c.max) << c.values.size();
    }
    // The gun's pause: the first value, or 0 without values.
    auto* gun = dynamic_cast<WeaponEnemyLightGun*>(form->GetWeapon());
    ASSERT_NE(gun, nullptr);
    SetExParams({33.0});
    form->CallProc(ENEMY_PROC_SET_ATTACK_GAP);
    EXPECT_EQ(gun->m_BurstInterval, 33.0f);
    SetExParams({});
    form->CallProc(ENEMY_PROC_SET_ATTACK_GAP);
    EXPECT_EQ(gun->m_BurstInterval, 0.0f);
    form->CallProc(5);  // no such procedure: nothing
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
}

// One dive with its expected side, player, damage kind and timing. The curve lasts T + G frames,
// and the strike is its last T. The field end is a distance in front of the camera, so the path
// ends at z = -end. The height lies in [ymin, ymax).
struct DiveCase {
    int32_t kind;
    bool left;   // the target x lies at or left of -0.05 (else at or right of 0.05, or 0 for other kinds)
    bool other;  // a kind without a side: x = 0
    int32_t player;
    int32_t damageKind;
    float strike;  // T
    float glide;   // G
    float end;
    float ymin, ymax;
};

TEST(E07Flight, DiveTargetsGlideStrikeOneHitCueAndPullOut) {
    // Kinds 15 and 16 use the claw values of kE07Tuning, 17 and 18 the nib values. Kind 4 also
    // dives with the nib values but aims at the middle and hurts player 1.
    const DiveCase cases[] = {
        {15, true, false, 0, 9, 30.0f, 20.0f, 0.8f, -0.2f, 0.3f},
        {16, false, false, 1, 9, 30.0f, 20.0f, 0.8f, -0.2f, 0.3f},
        {17, true, false, 0, 2, 40.0f, 25.0f, 0.9f, 0.1f, 0.2f},
        {18, false, false, 1, 2, 40.0f, 25.0f, 0.9f, 0.1f, 0.2f},
        {4, false, true, 1, 2, 40.0f, 25.0f, 0.9f, 0.1f, 0.2f},
    };
    // The target is drawn at random within its range, so three seeds try the bounds on different
    // points.
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        for (const DiveCase& c : cases) {
            FormBench bench(E07Options());
            E07Probe* form = E07Of(bench);
            ASSERT_NE(form, nullptr);
            // Seeded before the attack, which picks the target. Adding the kind gives each case
            // its own sequence, for example 77 + 15 = 92 for seed 1 and kind 15.
            bench.rig.Seed(seed * 77u + static_cast<uint32_t>(c.kind));
            RecordDamage(bench);
            Hover(bench);
            form->Attack(c.kind);
            EXPECT_EQ(form->GetState(), EFS_ATTACK_IN);
            EXPECT_EQ(form->GetAttackKind(), c.kind);
            EXPECT_EQ(form->GetBaseSlot(0).motion, Bank21(17));
            EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, 1.5f);
            const D3DXVECTOR3 target = form->GetNearPlaneTarget();
            // Kind 4 would fall under the claw range here, but its x has to be 0, so neither limit
            // is used for it.
            const float xmin = c.kind <= 16 ? -0.6f : -0.4f, xmax = c.kind <= 16 ? 0.6f : 0.4f;
            if (c.other) {
                EXPECT_EQ(target.x, 0.0f);
            } else if (c.left) {
                // The sides leave a gap of 0.05 around the middle, so a left claw lands in (-0.6,
                // -0.05].
                EXPECT_LE(target.x, -0.05f);
                EXPECT_GT(target.x, xmin);
            } else {
                EXPECT_GE(target.x, 0.05f);
                EXPECT_LT(target.x, xmax);
            }
            EXPECT_GE(target.y, c.ymin);
            EXPECT_LT(target.y, c.ymax);
            EXPECT_EQ(form->GetPathEnd(), D3DXVECTOR3(target.x, target.y, -c.end));
            // Positive z leads toward the camera. The path sets out with a z tangent of 20 and
            // arrives with 7.
            EXPECT_EQ(form->GetPathEndTangent(), D3DXVECTOR3(0.0f, 0.0f, 7.0f));
            EXPECT_EQ(form->GetPathStartTangent().z, 20.0f);

            // The dive-start motion plays out, then the glide and strike share one curve.
            int32_t frames = 0;
            // The timer stays at or below 0 while the dive-start motion plays, so its rise marks
            // the start of the curve. The frame count runs on through the next loops, which makes
            // their limits of 400 and 600 totals for the whole dive.
            while (form->GetAttackTimer() <= 0.0f && frames < 200) {
                bench.Frame();
                ++frames;
            }
            ASSERT_EQ(form->GetState(), EFS_ATTACK_IN);
            EXPECT_EQ(form->GetBaseSlot(0).motion, Bank21(21));
            // The timer holds the full length here, 30 + 20 = 50 for a claw and 40 + 25 = 65 for a
            // nib, and counts down from there.
            EXPECT_FLOAT_EQ(form->GetAttackTimer(), c.strike + c.glide);
            while (form->GetState() == EFS_ATTACK_IN && frames < 400) {
                bench.Frame();
                ++frames;
            }
            ASSERT_EQ(form->GetState(), EFS_ATTACKING);
            // The strike begins once the glide is used up: 50 - 20 leaves 30 for a claw. The timer
            // is not set anew, as both phases lie on one curve.
            EXPECT_FLOAT_EQ(form->GetAttackTimer(), c.strike);
            KaMotion* strike = Bank21(c.damageKind == 9 ? 9 : 11);
            EXPECT_EQ(form->GetBaseSlot(0).motion, strike);
            // The strike motion ends with the curve.
            EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, GetMotionLength(strike) / c.strike);
            // The hits are counted from here, so the checks below see only what the strike adds.
            const size_t hitsBefore = bench.rig.damage.calls.size();
            const int32_t cue = c.damageKind == 9 ? SND_SE_ENVIRONMENT_ESC_CLAW_E07 : SND_SE_ENVIRONMENT_ESC_NIB_E07;
            while (form->GetState() == EFS_ATTACKING && frames < 600) {
                bench.Frame();
                ++frames;
                // The frame that ends the strike has already changed the state, so the checks on
                // the strike's timer no longer apply to it.
                if (form->GetState() != EFS_ATTACKING) break;
                // No hit until two frames are left; the cue once 40 or fewer are left.
                EXPECT_EQ(bench.rig.damage.calls.size() - hitsBefore, form->GetAttackTimer() <= 2.0f ? 1u : 0u);
                // The strikes last 30 or 40 frames, so the timer is within 40 from their first
                // frame on. The cue must have sounded by then and must not sound again.
                EXPECT_EQ(bench.rig.sounds.Count(cue), 1);
            }
            ASSERT_EQ(form->GetState(), EFS_ATTACK_OUT);
            ASSERT_EQ(bench.rig.damage.calls.size() - hitsBefore, 1u);
            const DamageCall& hit = bench.rig.damage.calls.back();
            EXPECT_EQ(hit.player, c.player);
            EXPECT_EQ(hit.attacker, 6);
            EXPECT_EQ(hit.source, c.damageKind);
            // The power of 12.7 is cut to 12; rounding would give 13.
            EXPECT_EQ(hit.damage, 12);
            EXPECT_TRUE(form->IsHitDealt());
            EXPECT_TRUE(bench.enemy->IsKillable());
            // The pull-out starts where the strike ended and lasts T frames.
            const D3DXVECTOR3 start = form->GetPathStart();
            EXPECT_NEAR(start.z, -c.end, 1e-4f);
            // A z of +2 lies behind the camera and y 2 above it, so the E07 leaves by flying over
            // the viewer.
            EXPECT_EQ(form->GetPathEnd(), D3DXVECTOR3(0.0f, 2.0f, 2.0f));
            EXPECT_EQ(form->GetBaseSlot(0).motion, Bank21(c.damageKind == 9 ? 12 : 23));
            int32_t outFrames = 0;
            while (!bench.enemy->IsFinished() && outFrames < 200) {
                bench.Frame();
                ++outFrames;
            }
            EXPECT_TRUE(bench.enemy->IsFinished());
            EXPECT_NEAR(static_cast<float>(outFrames), c.strike, 1.0f);
            // Neither the cue nor the hit may come a second time during the pull-out.
            EXPECT_EQ(bench.rig.sounds.Count(cue), 1);
            EXPECT_EQ(bench.rig.damage.calls.size() - hitsBefore, 1u);
        }
    }
}

// Into the strike of a claw dive from the hover.
void StrikeFromHover(FormBench& bench, E07Probe* form) {
    Hover(bench);
    form->Attack(kE07ClawLeft);
    int32_t frames = 0;
    // The loop also ends after 300 frames without a strike, so callers assert the state before
    // they go on.
    while (form->GetState() != EFS_ATTACKING && frames < 300) {
        bench.Frame();
        ++frames;
    }
}

TEST(E07Flight, StrikeTurnsTowardTheCamera) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    StrikeFromHover(bench, form);
    ASSERT_EQ(form->GetState(), EFS_ATTACKING);
    // 20 of the strike's 30 frames: close to its end, but still inside it, so the turn has had
    // time to take effect.
    bench.Frames(20);
    ASSERT_EQ(form->GetState(), EFS_ATTACKING);
    // Near the end the node's Z axis points from the E07 toward the camera (the origin).
    const KaMatrix& m = EnemyNodeOf(bench)->GetLocalMatrix();
    // The node's position is in camera space, so its negative is the way to the camera. It is
    // scaled to length 1 so that the product below is a cosine.
    D3DXVECTOR3 toCamera(-m.m[12], -m.m[13], -m.m[14]);
    toCamera /= std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z);
    const float along = m.m[8] * toCamera.x + m.m[9] * toCamera.y + m.m[10] * toCamera.z;
    // A cosine above 0.8 means that the Z axis points within about 37 degrees of the camera.
    EXPECT_GT(along, 0.8f);
    // Its X axis stays level (up x d has no height).
    EXPECT_LT(std::fabs(m.m[1]), 0.35f);
}

TEST(E07Flight, StrikeStraightBelowTheCameraKeepsItsTurn) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    StrikeFromHover(bench, form);
    ASSERT_EQ(form->GetState(), EFS_ATTACKING);
    // With 5 frames left the next frame stays inside the strike and ahead of the hit, which comes
    // at 2.
    form->m_AttackTimer = 5.0f;
    // Both ends of the curve straight below the camera: no facing to turn to.
    form->m_PathStart = form->m_PathEnd = D3DXVECTOR3(0.0f, -3.0f, 0.0f);
    // With equal ends and no tangents the curve stays on one point, so the frame cannot move the
    // E07 out from under the camera.
    form->m_PathStartTangent = form->m_PathEndTangent = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    SceneNode* node = EnemyNodeOf(bench);
    node->SetPosition(KaVector{0.0f, -3.0f, 0.0f, 1.0f});
    // A copy, not a reference, because the frame may write the node's matrix and the old turn is
    // needed for the comparison.
    const KaMatrix turned = node->GetLocalMatrix();
    bench.Frame();
    const KaMatrix& after = node->GetLocalMatrix();
    for (int32_t k = 0; k < 12; ++k) {
        // The way to the camera runs along the up axis here, so their cross product is zero.
        // Scaling that to length 1 would divide by zero and fill the matrix with values that are
        // not finite.
        EXPECT_TRUE(std::isfinite(after.m[k])) << k;
        EXPECT_NEAR(after.m[k], turned.m[k], 1e-5f) << k;
    }
}

TEST(E07Flight, ADiveBeforeTheHoverAttachesAndDivesFromWhereItIs) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    bench.StartPath();
    bench.Frames(3);
    ASSERT_EQ(form->GetState(), EFS_TRANSFORM_IN);
    bench.enemy->GetPlaceholder()->GetNode()->UpdateWorldMatrix();
    KaMatrix world;
    bench.enemy->GetWorldMatrix(&world);
    // The attack comes while the E07 is still on its path, with no call of procedure 62, so Attack
    // has to attach it to the camera by itself.
    form->Attack(kE07NibRight);
    EXPECT_EQ(form->GetState(), EFS_ATTACK_IN);
    EXPECT_TRUE(bench.enemy->IsAttachedToCamera());
    // The path starts at the enemy's own place in camera space. The camera stands at z 10 with x
    // 0, so 10 comes off z and x stays the same.
    EXPECT_NEAR(form->GetPathStart().z, world.m[14] - 10.0f, 1e-3f);
    EXPECT_NEAR(form->GetPathStart().x, world.m[12], 1e-3f);
}

TEST(E07Flight, Kind23FiresTheGunWithPowerAndTarget) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    auto* gun = dynamic_cast<WeaponEnemyLightGun*>(form->GetWeapon());
    ASSERT_NE(gun, nullptr);
    Hover(bench);
    // For this kind the first value is the attack power and the second the target player.
    SetExParams({7.5, 1.0});
    form->Attack(kE07FireGun);
    EXPECT_EQ(gun->GetAttackPower(), 7.5f);
    EXPECT_EQ(gun->GetTargetPlayer(), 1);
    EXPECT_EQ(bench.rig.sounds.Count(kLightGunShotSound), 1);
    // Firing the gun is no dive: the E07 goes on hovering.
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    // Without values the gun keeps what it had; a lone power leaves the target alone.
    SetExParams({});
    form->Attack(kE07FireGun);
    EXPECT_EQ(gun->GetAttackPower(), 7.5f);
    SetExParams({2.0, 0.0});
    // This replaces the pair set just before it. If the pair still counted, the target would be 0
    // and not the 1 kept from the first shot.
    SetExParams({3.0});
    form->Attack(kE07FireGun);
    EXPECT_EQ(gun->GetAttackPower(), 3.0f);
    EXPECT_EQ(gun->GetTargetPlayer(), 1);
    // One shot for each of the three attacks, including the one without values.
    EXPECT_EQ(bench.rig.sounds.Count(kLightGunShotSound), 3);
}

TEST(E07Flight, WithdrawFliesOffAndIsRemoved) {
    // The side of the exit follows the sign of x, so the right, the left and the exact middle are
    // each tried.
    for (const float x : {2.0f, -1.0f, 0.0f}) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        SetExParams({0.0});
        form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
        Hover(bench);
        // The centre is set by hand to give each case its x. The two frames then let the node move
        // there, with the radius of 0 adding no offset.
        form->m_HoverCentre = D3DXVECTOR3(x, 1.0f, -6.0f);
        bench.Frames(2);
        std::vector<int32_t> states;
        // Records each state change in order, which still tells how the withdraw ended once the
        // form can no longer be asked.
        struct Listener {
            std::vector<int32_t>* states;
            void On(int32_t state) { states->push_back(state); }
        } listener{&states};
        form->AddStateListener(EnemyForm::StateListener(&listener, &Listener::On));
        form->CallProc(ENEMY_PROC_WITHDRAW);
        EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT);
        EXPECT_FLOAT_EQ(form->GetAttackTimer(), 90.0f);
        const float sign = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
        // From x 2 the path ends at 22, from -1 at -21, and from 0 it stays at 0 and flies
        // straight off.
        EXPECT_NEAR(form->GetPathEnd().x, x + 20.0f * sign, 1e-4f);
        EXPECT_NEAR(form->GetPathEnd().y, 16.0f, 1e-4f);
        EXPECT_EQ(form->GetPathEnd().z, -30.0f);
        bench.Frames(45);
        EXPECT_FALSE(bench.enemy->IsFinished());
        const D3DXVECTOR3 mid = NodePosition(bench);
        // Halfway through the 90 frames the E07 must already be farther from the camera than the
        // -6 it started at.
        EXPECT_LT(mid.z, -6.0f);
        // 45 + 47 = 92 frames, two more than the withdraw lasts, so its end has certainly been
        // reached.
        bench.Frames(47);
        // The form is gone with the enemy; its listener heard the end.
        EXPECT_TRUE(bench.enemy->IsFinished());
        EXPECT_EQ(states, (std::vector<int32_t>{EFS_TRANSFORM_OUT, EFS_TRANSFORM_OUT_END}));
    }
}

TEST(E07Flight, RemovedWhenItsBankIsUnloaded) {
    FormBench bench(E07Options());
    ASSERT_NE(E07Of(bench), nullptr);
    // A frame with the bank still loaded shows that the enemy lives on by itself, so the end below
    // is due to the unload.
    bench.Frame();
    EXPECT_FALSE(bench.enemy->IsFinished());
    // Bank 21 is resident: the job manager refuses to free it, so the data manager frees it directly.
    for (int32_t step = 0; step < 100 && DataMgr_Step(JOB_BANK_FREE, kE07Bank) == JOB_RESULT_RUNNING; ++step) {
    }
    // Without this check a bank that was never freed would look like an E07 that failed to notice.
    ASSERT_FALSE(DataMgr_IsBankLoaded(kE07Bank));
    bench.Frame();
    EXPECT_TRUE(bench.enemy->IsFinished());
}

}  // namespace e07_flight_test
