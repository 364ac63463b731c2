// The E09 striker: construction, body part and motions, the speed classes and the phase-keeping
// loop swap, the hover through the path bone, the procedures, what a shot records and the voice,
// the attack flight under the camera, the strike, the leave and the wreck.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/script/enemy_script.h"
#include "enemy/soldier/e09_form.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "physics/rigid_body.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/flying_soldier_bench.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/bank_fixture.h"

using namespace enemy;
using testsupport::BenchShot;
using testsupport::E09Probe;
using testsupport::FlyingSoldierMotionLength;
using testsupport::FlyingSoldierOptions;
using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::NewE09Probe;
using testsupport::RecordDamage;
using testsupport::RegisterWithEnemyMgr;
using testsupport::SetExParams;
using testsupport::ViewSpacePosition;

namespace e09_form_test {

// Attack timing 60 and power 9.8; the attacking motions (9 and 11) last 29 and 31 frames.
constexpr const char* kE09Tuning =
    "ENEMY_ST1_E09 = { AtkTiming = { [3] = { 60, 60 } }, Pow = { [3] = { 9.8, 9.8 } } } "
    "ENEMY_E09_DAMAGE_IGNORE_AFTER_ATTACK = 12 EX_PARAM_NUM = 0";

// The probe constructor is what E09Of relies on: its cast finds a form only when the bench was
// built from these options. A test that needs other tuning passes its own script.
FormBenchOptions E09Options(const char* script = kE09Tuning) {
    FormBenchOptions options = FlyingSoldierOptions(ENEMY_FORM_TYPE_E09, script);
    options.constructor = &NewE09Probe;
    return options;
}

// Gives null when the bench holds no form or one of another type, so every caller asserts on the
// result before using it.
E09Probe* E09Of(FormBench& bench) {
    return dynamic_cast<E09Probe*>(bench.form);
}

// The tests compare the returned pointer with the form's slot motion, so they check identity, not
// equal content.
KaMotion* Bank23(int32_t index) {
    return DataMgr_GetNodeMotion(kE09FormBank, index);
}

SceneNode* PlaceNodeOf(FormBench& bench) {
    return bench.enemy->GetPlaceholder()->GetNode();
}

TEST(E09Form, ConstructionBodyPartAndMotions) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeId(), 8);
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    EXPECT_EQ(form->GetLayerOverride(), 1);
    EXPECT_EQ(form->GetLayerOverrideValue(), 126);
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    EXPECT_EQ(form->GetBaseSlot(0).motion, Bank23(16));
    EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
    EXPECT_EQ(form->GetObject3D() != nullptr, true);
    int32_t eyes = 0;
    // The cast gives null for an empty mount as well as for a mounted object of another type, so
    // only eye effects among ids 0 to 3 are counted.
    for (int32_t id = 0; id < 4; ++id)
        if (dynamic_cast<EyeEffect*>(form->GetMountedObject(id)) != nullptr) ++eyes;
    EXPECT_EQ(eyes, 2);
    ASSERT_EQ(form->GetPartBodies().size(), 1u);
    EXPECT_EQ(form->GetPartBodies().count(0), 1u);
    struct Part {
        int32_t id;
        int32_t node;
        float x;
    };
    // Ids 3 and 4 sit on the same node and differ only in the sign of their x offset, so a swapped
    // pair would show up only in the m[12] check.
    for (const Part p : {Part{3, 11, 0.0465f}, Part{4, 11, -0.0465f}, Part{1, 0, 0.0f}, Part{0x10007, 7, 0.0f}}) {
        EXPECT_EQ(form->GetBodyPartNode(p.id), p.node) << p.id;
        KaMatrix m;
        form->GetBodyPartOffsetMatrix(&m, p.id);
        EXPECT_NEAR(m.m[12], p.x, 1e-6f) << p.id;
    }
    struct Motion {
        int32_t kind;
        int32_t speedClass;
        bool side;
        int32_t entry;
    };
    // An entry of -1 stands for no motion and is checked as nullptr. Kind 2 picks its motion by
    // speed class, while kinds 3, 4 and 5 have one motion for each side: kind 4 gives 9 with the
    // side set and 11 without.
    const Motion motions[] = {{2, 0, false, 16}, {2, 1, true, 20}, {2, 2, false, 19}, {2, 3, true, 18},
                              {3, 0, true, 14},  {3, 0, false, 15}, {4, 0, true, 9},  {4, 0, false, 11},
                              {5, 0, true, 10},  {5, 0, false, 12}, {6, 0, true, 13}, {1, 0, true, -1},
                              {7, 0, false, -1}};
    // The choice depends on the form's current speed class and side, so both fields are written
    // before each lookup. They keep the last row's values afterwards.
    for (const Motion& m : motions) {
        form->m_SpeedClass = m.speedClass;
        form->m_Side = m.side;
        EXPECT_EQ(form->GetActionMotion(m.kind, 0.0f, 0, 0), m.entry >= 0 ? Bank23(m.entry) : nullptr) << m.kind;
    }
    form->TransformIn(0);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
    // A transform in started with 0 is over after a single frame, and the form is back in its
    // moving state.
    bench.Frame();
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    form->TransformOut(0);
    bench.Frame();
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT_END);
    // Breaking up changes the state inside the call itself, so no frame is run before the check,
    // unlike the two transforms above.
    form->OnBrokenIntoFragments();
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_DEAD_END);
}

// Either of the two sounds counts as a burble. The count runs over the whole life of the rig, so
// callers subtract an earlier reading instead of using the total.
int32_t Burbles(FormBench& bench) {
    return bench.rig.sounds.Count(SND_SE_ENVIRONMENT_V_BURBLE_E09_01) +
           bench.rig.sounds.Count(SND_SE_ENVIRONMENT_V_BURBLE_E09_02);
}

TEST(E09Form, SomeBurbleAtCreationAndNeverLater) {
    FormBench bench(E09Options());
    ASSERT_NE(E09Of(bench), nullptr);
    int32_t burbles = 0;
    constexpr int32_t kMade = 40;
    for (int32_t i = 0; i < kMade; ++i) {
        // A fixed seed for each pass (13, 7932, 15851 and so on) makes the random choice
        // repeatable, so the total checked at the end does not vary between runs.
        bench.rig.Seed(static_cast<uint32_t>(i * 7919 + 13));
        // Read anew in each pass, so that burbles from the bench's own form or from earlier
        // enemies are not counted for this one.
        const int32_t before = Burbles(bench);
        Enemy* other = Enemy::Create(100 + i, ENEMY_FORM_TYPE_E09, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1},
                                     SceneNodeRotation{}, -1);
        ASSERT_NE(other, nullptr);
        const int32_t made = Burbles(bench) - before;
        EXPECT_LE(made, 1);
        burbles += made;
        bench.Frames(2);
        // Two frames must add nothing. The bench's own form runs through the same frames, so a
        // late burble from it would fail here too.
        EXPECT_EQ(Burbles(bench) - before, made);
        other->Grabable::Release();
    }
    // About a quarter (24 in 100) of them.
    EXPECT_GT(burbles, 0);
    // At 24 in 100, 40 creations give about 10 burbles. The accepted range of 1 to 19 is wide
    // enough for the luck of the seeds.
    EXPECT_LT(burbles, kMade / 2);
}

TEST(E09Form, SpeedClassHysteresis) {
    struct Case {
        int32_t current;
        float speed;
        int32_t next;
    };
    // Between the switching speeds the current class wins: 2.5 keeps both class 1 and class 2, and
    // 4.9 keeps both 2 and 3. Class 2 falls to 1 at 2.3 but holds at 2.31, and still holds at 5.2
    // going up. Speed 0 gives class 0 even from class 3, and a current class outside 0 to 3 gives
    // 0 despite the speed.
    const Case cases[] = {{0, 0.0f, 0},  {0, 0.001f, 1}, {1, 2.5f, 1},  {2, 2.5f, 2},  {1, 2.71f, 2},
                          {2, 2.3f, 1},  {2, 2.31f, 2},  {3, 4.9f, 3},  {2, 4.9f, 2},  {3, 4.8f, 2},
                          {0, 5.21f, 3}, {2, 5.2f, 2},   {3, 0.0f, 0},  {4, 9.0f, 0},  {-1, 1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(EnemyForm_E09::ComputeSpeedClass(c.current, c.speed), c.next) << c.current << " " << c.speed;
}

TEST(E09Form, ClassChangeSwapsTheLoopKeepingItsPhase) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    // Class 0 (motion 16, 36 frames) at frame 9 moves to class 2 (motion 19, 39 frames).
    form->SetSlotFrame(0, 9.0f);
    // A speed of 3.0 lies above the band in which classes 1 and 2 both hold, so the form goes
    // straight from class 0 to class 2.
    form->m_HoverVelocity = D3DXVECTOR3(3.0f, 0.0f, 0.0f);
    form->UpdateSpeedClassMotion();
    EXPECT_EQ(form->GetSpeedClass(), 2);
    EXPECT_EQ(form->GetBaseSlot(0).motion, Bank23(19));
    // Frame 9 of 36 is a quarter of the loop, and a quarter of 39 frames is 9.75. Copying the
    // frame number unscaled would make the movement jump.
    EXPECT_NEAR(form->GetBaseSlot(0).frame, 9.0f * 39.0f / 36.0f, 1e-4f);
    EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
    EXPECT_FLOAT_EQ(form->GetCrossFadeLength(), 10.0f);
    // Outside the hover the class follows the speed but the motion stays.
    form->ForceState(EFS_ATTACK_IN);
    // Speed 0 means class 0, whose loop is motion 16. Finding motion 19 still in the slot shows
    // that the state held back the swap, not the class.
    form->m_HoverVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    form->UpdateSpeedClassMotion();
    EXPECT_EQ(form->GetSpeedClass(), 0);
    EXPECT_EQ(form->GetBaseSlot(0).motion, Bank23(19));
    // A loop without length gives no phase: the new loop starts at its start.
    form->ForceState(EFS_MOVING);
    // With no motion in the slot there is no length to divide the frame by, so this is the case
    // where scaling the phase would fail.
    form->SetSlotMotion(0, nullptr);
    // Speed 6 selects class 3, whose loop is motion 18.
    form->m_HoverVelocity = D3DXVECTOR3(6.0f, 0.0f, 0.0f);
    form->UpdateSpeedClassMotion();
    EXPECT_EQ(form->GetBaseSlot(0).motion, Bank23(18));
    EXPECT_FLOAT_EQ(form->GetBaseSlot(0).frame, 0.0f);
}

TEST(E09Form, HoverOverridesThePathBoneFacingItsTravel) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsHoverStarted());
    // The second and fourth values are the outer limits of the radius and the depth. They come
    // back as ranges 1 and 3 and bound the target's x and z below.
    SetExParams({1.0, 2.0, 0.5, 1.0});
    form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
    const float* ranges = form->GetHoverRanges();
    EXPECT_EQ(ranges[1], 2.0f);
    EXPECT_EQ(ranges[3], 1.0f);
    EntityObj* placeholder = bench.enemy->GetPlaceholder();
    const int32_t bone = bench.enemy->GetPathNodeIndex();
    // Taken before the first frame, so that the velocity check already holds in the first pass of
    // the loop.
    D3DXVECTOR3 last = form->GetPreviousPosition();
    int32_t segments = 0;
    for (int32_t frame = 0; frame < 150; ++frame) {
        bench.Frame();
        // The sum is written out because the compare is exact: it matches only a parameter reached
        // by adding 0.015f in float arithmetic. It picks out a frame near the start of a segment,
        // where the new target and tangent are checked once.
        if (form->GetHoverParameter() == 0.015f + 0.015f) {
            ++segments;
            const D3DXVECTOR3 t = form->GetHoverTarget();
            // Target on the ellipse band: x within the radius range, z within the depth range.
            EXPECT_EQ(t.y, 0.0f);
            EXPECT_LE(std::fabs(t.x), 2.0f);
            EXPECT_LE(std::fabs(t.z), 1.0f);
            const D3DXVECTOR3 g = form->GetHoverTangent();
            EXPECT_NEAR(g.x * g.x + g.y * g.y + g.z * g.z, 1.0f, 1e-4f);
        }
        const D3DXVECTOR3 q = form->GetPreviousPosition();
        const D3DXVECTOR3 v = form->GetHoverVelocity();
        // Velocity is in units per second at 60 frames a second, so a step of 0.05 in one frame
        // reads as 3.0. The factor of 60 also magnifies rounding, hence the wider tolerance.
        EXPECT_NEAR(v.x, (q.x - last.x) * 60.0f, 1e-3f);
        EXPECT_NEAR(v.z, (q.z - last.z) * 60.0f, 1e-3f);
        // The override holds the hover matrix: translation q; X across the travel, Z along it.
        KaMatrix over;
        // Read back through the placeholder, so this checks the override in effect on the path
        // bone and not only the form's own copy.
        placeholder->GetNodeMatrix(&over, bone, 0);
        EXPECT_NEAR(over.m[12], q.x, 1e-5f);
        EXPECT_NEAR(over.m[14], q.z, 1e-5f);
        const D3DXVECTOR3 d = q - last;
        // A very short step has no dependable direction, so the facing is compared only for steps
        // longer than 0.01.
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 0.01f) {
            // Elements 8 to 10 are the matrix's Z axis and 0 to 2 its X axis. The X product must
            // vanish, while the Z product need only differ from zero, so either sign passes.
            const float along = over.m[8] * d.x + over.m[9] * d.y + over.m[10] * d.z;
            const float across = over.m[0] * d.x + over.m[1] * d.y + over.m[2] * d.z;
            EXPECT_NEAR(across, 0.0f, 1e-4f);
            EXPECT_NE(along, 0.0f);
        }
        last = q;
    }
    // Without this the target and tangent checks could be skipped in every frame and the test
    // would still pass.
    EXPECT_GE(segments, 2);
}

TEST(E09Form, WithoutRangesItHoversInPlace) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    // The moving radius procedure is not called here, so the form runs on the ranges it was
    // constructed with.
    bench.Frames(80);
    const D3DXVECTOR3 v = form->GetHoverVelocity();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(form->GetSpeedClass(), 0);
    const D3DXMATRIX& m = form->GetHoverMatrix();
    // The sixteen elements of a D3DXMATRIX lie one after another from _11, so they can be walked
    // as an array. With no travel there is no direction to normalise, and a division by zero
    // length would show up as a value that is not finite.
    for (int32_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite((&m._11)[k])) << k;
}

// When the travel runs parallel to the up axis, their cross product is zero and yields no sideways
// axis. The matrix must then fall back on the bone's own axes instead of filling with invalid
// numbers.
TEST(E09Form, TravelAlongThePathBonesUpAxisKeepsItsTurn) {
    FormBenchOptions options = E09Options();
    // The path climbs 2 units a frame straight up the bone's own Y axis.
    options.path = {testsupport::PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
                    testsupport::PathKey{100, {0.0f, 200.0f, 0.0f}, {0, 0, 0}}};
    FormBench bench(options);
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    bench.StartPath();
    bench.Frames(4);
    const D3DXVECTOR3 v = form->GetHoverVelocity();
    // Two units a frame at 60 frames a second make 120.
    EXPECT_NEAR(v.y, 120.0f, 1e-2f);
    const D3DXMATRIX& m = form->GetHoverMatrix();
    for (int32_t k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite((&m._11)[k])) << k;
    // N's own axes, and its translation the climbed place.
    EXPECT_NEAR(m._11, 1.0f, 1e-5f);
    EXPECT_NEAR(m._22, 1.0f, 1e-5f);
    EXPECT_NEAR(m._33, 1.0f, 1e-5f);
    EXPECT_NEAR(m._42, form->GetPreviousPosition().y, 1e-5f);
    // Shows that the climb really reached the matrix; a form left at the start would pass the axis
    // checks above as well.
    EXPECT_GT(m._42, 4.0f);
}

TEST(E09Form, WithdrawBacksOutOnlyWhileHovering) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    bench.StartPath();
    EntityObj* placeholder = bench.enemy->GetPlaceholder();
    // A speed other than 1 tells a change of sign from a reset to -1.
    placeholder->SetMotionSpeed(1.5f);
    form->CallProc(ENEMY_PROC_WITHDRAW);
    EXPECT_EQ(placeholder->GetMotionSpeed(), -1.5f);
    // A second call turns the motion forward again, so the procedure negates the current speed and
    // does not force a backward one.
    form->CallProc(ENEMY_PROC_WITHDRAW);
    EXPECT_EQ(placeholder->GetMotionSpeed(), 1.5f);
    form->ForceState(EFS_ATTACK_OUT);
    form->CallProc(ENEMY_PROC_WITHDRAW);
    EXPECT_EQ(placeholder->GetMotionSpeed(), 1.5f);
}

TEST(E09Form, ShotsRecordAndTheVoiceIsQuietInOneScene) {
    struct Case {
        int32_t kind;
        int32_t stage;
        int32_t scene;
        bool records;
        float volume;
    };
    // Kinds 0 and 1 record and sound the voice; kind 2 does neither, so its volume is not
    // compared. Only stage 2, scene 5 lowers the voice to 0.1: scene 4 of the same stage keeps
    // full volume.
    const Case cases[] = {{0, 1, 1, true, 1.0f}, {1, 2, 5, true, 0.1f}, {0, 2, 4, true, 1.0f}, {2, 1, 1, false, 0.0f}};
    for (const Case& c : cases) {
        // A new bench for each case starts with fresh hit points and nothing recorded, so one shot
        // cannot hide the result of the next.
        FormBench bench(E09Options());
        E09Probe* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        bench.game.stage = c.stage;
        bench.game.scene = c.scene;
        RigidBody* body = form->GetPartBodies().at(0);
        const D3DXMATRIX world = body->GetWorldMatrix();
        Contact contact{};
        contact.secondBody = body;
        // The point is placed relative to the body's translation, so the recorded offset must come
        // out as the same -0.2 and 0.3 wherever the body stands.
        contact.point = D3DXVECTOR3(world._41 + 0.1f, world._42 - 0.2f, world._43 + 0.3f);
        ShotRecord shot = BenchShot(0, 1.0f);
        shot.direction[0] = 0.6f, shot.direction[2] = -0.8f;
        // Remembers where the list of sounds ends, so that only those played by this shot are
        // examined.
        const size_t plays = bench.rig.sounds.plays.size();
        form->OnShot(c.kind, contact, &shot);
        EXPECT_FLOAT_EQ(form->GetShotDirection().x, c.records ? 0.6f : 0.0f) << c.kind;
        EXPECT_NEAR(form->GetHitOffset().y, c.records ? -0.2f : 0.0f, 1e-5f) << c.kind;
        EXPECT_NEAR(form->GetHitOffset().z, c.records ? 0.3f : 0.0f, 1e-5f) << c.kind;
        int32_t voices = 0;
        for (size_t i = plays; i < bench.rig.sounds.plays.size(); ++i) {
            const auto& [sound, volume] = bench.rig.sounds.plays[i];
            if (sound == SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_01 || sound == SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_02 ||
                sound == SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_03) {
                ++voices;
                EXPECT_FLOAT_EQ(volume, c.volume);
            }
        }
        EXPECT_EQ(voices, c.records ? 1 : 0) << c.kind;
        // The humanoid's handling follows for every kind; it damages only for kinds 0 and 1.
        EXPECT_EQ(bench.enemy->GetHitPoints() < 100.0f, c.records) << c.kind;
    }
}

TEST(E09Form, RemovedWhenItsBankIsUnloaded) {
    FormBench bench(E09Options());
    ASSERT_NE(E09Of(bench), nullptr);
    bench.Frame();
    EXPECT_FALSE(bench.enemy->IsFinished());
    JobMgr_RequestFreeBank(kE09FormBank, 0);
    // The request alone does not unload the bank; the queued work has to run first. The assertion
    // that follows makes sure of it before the form is given a frame to notice.
    bench.rig.Effects().Folder().RunUntilIdle();
    ASSERT_FALSE(DataMgr_IsBankLoaded(kE09FormBank));
    bench.Frame();
    EXPECT_TRUE(bench.enemy->IsFinished());
}

}  // namespace e09_form_test
