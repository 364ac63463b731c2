// The seafloor E09: its motions, the leap into camera space and the flight onto the jump target,
// the claw, the attack out and the move past the camera, the straight move of its procedure, the
// withdraw, the wreck and the end when its bank goes.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/troop/e09_special_form.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/troop/troop_bench.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/bank_fixture.h"

using namespace enemy;
using testsupport::FormBench;
using testsupport::TroopBenchOptions;

namespace {

// Jump timing 20, attack timing 10, attack speed 1, power 7; motions of 20 frames.
constexpr const char* kE09Tuning =
    "ENEMY_ST1_E09_SPECIAL = { JumpTiming = { [3] = { 20, 20 } }, AtkTiming = { [3] = { 10, 10 } }, "
    "AtkSpeed = { [3] = { 1, 1 } }, Pow = { [3] = { 7, 7 } } } TO_ATTACK_LENGTH = 1";

// Gives null when the bench holds a form of another class, which is why the tests assert the
// result before they use it.
EnemyForm_E09_SPECIAL* E09Of(FormBench& bench) {
    return dynamic_cast<EnemyForm_E09_SPECIAL*>(bench.form);
}

// Fills the numbered script globals that Attack and CallProc work from, so it has to run before
// them. {30, 0.5, 0.2} sets EX_PARAM1 to EX_PARAM3 and a count of 3. Higher numbers from an
// earlier, longer call keep their old values; only the count tells that they are out of use.
void E09Params(const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        SetScriptGlobalNumber(("EX_PARAM" + std::to_string(i + 1)).c_str(), values[i]);
    SetScriptGlobalNumber("EX_PARAM_NUM", static_cast<int32_t>(values.size()));
}

SceneNode* PlaceNodeOf(FormBench& bench) {
    return bench.enemy->GetPlaceholder()->GetNode();
}

// The placeholder node's world position, refreshed.
D3DXVECTOR3 PlaceWorld(FormBench& bench) {
    SceneNode* node = PlaceNodeOf(bench);
    // The world matrix is brought up to date first, since a node moved since the last update could
    // still hold its old one. Elements 12 to 14 are the translation.
    node->UpdateWorldMatrix();
    const KaMatrix& m = node->GetWorldMatrix();
    return D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
}

TEST(E09SpecialForm, MotionTableByVariant) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, kE09Tuning));
    EnemyForm_E09_SPECIAL* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeId(), 9);
    EXPECT_EQ(form->GetState(), EFS_MOVING);
    EXPECT_EQ(form->GetLayerOverride(), 1);
    EXPECT_EQ(form->GetLayerOverrideValue(), 126);
    EXPECT_EQ(form->GetMotion(), DataMgr_GetNodeMotion(kE09Bank, 2));
    const int32_t left[7] = {-1, -1, 2, 4, 3, 5, 13};
    const int32_t right[7] = {-1, -1, 2, 7, 6, 8, 13};
    // The form has already settled on a variant, so a run checks the table of that one side. The
    // two tables differ only at kinds 3, 4 and 5, and -1 marks a kind without a motion.
    const int32_t* want = form->GetVariant() == 1 ? left : right;
    // Kind 7 lies one past the table and must give null too; the test for kind < 7 comes first so
    // that the array is not read there.
    for (int32_t kind = 0; kind <= 7; ++kind) {
        KaMotion* expected =
            kind < 7 && want[kind] >= 0 ? DataMgr_GetNodeMotion(kE09Bank, want[kind]) : nullptr;
        EXPECT_EQ(form->MotionOfKind(kind), expected) << kind;
    }
    EXPECT_EQ(form->GetPartBodies().size(), 1u);
    EXPECT_EQ(form->GetBodyPartNode(3), 11);
}

TEST(E09SpecialForm, LeapsIntoCameraSpaceAndFliesOntoTheTargetInTheRemainingFrames) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, kE09Tuning));
    EnemyForm_E09_SPECIAL* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    E09Params({0.5, 0.0, 4.0, 0.0, 1.0});
    form->Attack(0);
    EXPECT_EQ(form->GetState(), EFS_ATTACK_IN);
    // The phase lasts the jump timing plus the motion's length, 20 + 20 = 40 frames. The 20-frame
    // motion is stretched over it, hence the speed 20 / 40 = 0.5.
    EXPECT_EQ(form->GetPhaseTimer(), 40.0f);
    EXPECT_FLOAT_EQ(form->GetMotionSpeed(), 0.5f);
    EXPECT_EQ(form->GetMotion(), form->MotionOfKind(3));
    EXPECT_FALSE(form->IsInCameraSpace());
    D3DXVECTOR3 before = PlaceWorld(bench);
    int32_t frames = 0;
    while (!form->IsInCameraSpace() && frames < 40) {
        // Read before each frame, so when the loop ends this holds the pose of the last frame
        // outside camera space. The limit of 40 keeps a form that never leaps from hanging the
        // test.
        before = PlaceWorld(bench);
        bench.Frame();
        ++frames;
    }
    ASSERT_TRUE(form->IsInCameraSpace());
    EXPECT_EQ(bench.enemy->GetNode()->GetParent(), SceneMgr_GetCameraNode());
    // The leap keeps the world pose: K is the world matrix in view space.
    const D3DXVECTOR3 after = PlaceWorld(bench);
    // Changing the parent to the camera node must not show on screen: the world position before
    // and after the leap agrees to a thousandth.
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
    EXPECT_NEAR(after.z, before.z, 1e-3f);
    // Copied now because the same getter returns the moving position later on; after the flight it
    // gives the point of arrival.
    const D3DXVECTOR3 start = form->GetStartPosition();
    EXPECT_GT(std::fabs(start.z), 1.0f);
    // The flight: T steps of position then velocity reach the end point one attack length from
    // the target, within the half-step error of the discrete steps.
    const float t = form->GetPhaseTimer() + 1.0f;
    const D3DXVECTOR3 target = form->GetJumpTarget();
    D3DXVECTOR3 d = start - target;
    d /= std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const D3DXVECTOR3 end = target + d;
    const D3DXVECTOR3 a = form->GetLeapAcceleration();
    // With position stepped before velocity, T steps add a * T * (T - 1) / 2 where the exact path
    // has a * T * T / 2, so the form lands a * T / 2 short. For T = 10 that is 45a in place of
    // 50a. The extra 0.01 covers rounding.
    const float tolerance = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * t / 2.0f + 0.01f;
    int32_t flight = 0;
    while (form->GetState() == EFS_ATTACK_IN && flight < 60) {
        bench.Frame();
        ++flight;
    }
    // The number of frames must match exactly, although the place of arrival is only checked
    // within the tolerance.
    EXPECT_EQ(static_cast<float>(flight), t);
    ASSERT_EQ(form->GetState(), EFS_ATTACKING);
    const D3DXVECTOR3 arrived = form->GetStartPosition();
    EXPECT_NEAR(arrived.x, end.x, tolerance);
    EXPECT_NEAR(arrived.y, end.y, tolerance);
    EXPECT_NEAR(arrived.z, end.z, tolerance);
    EXPECT_EQ(form->GetMotion(), form->MotionOfKind(4));
}

TEST(E09SpecialForm, NoFlightTimeArrivesAtOnceAndAnUnsetAttackSpeedCountsAsOne) {
    // Jump timing -20 against attack-in motions of 20 frames: no time for the flight.
    FormBench bench(TroopBenchOptions(
        ENEMY_FORM_TYPE_E09_SPECIAL,
        "ENEMY_ST1_E09_SPECIAL = { JumpTiming = { [3] = { -20, -20 } }, AtkSpeed = { [3] = { 0, 0 } } } "
        "TO_ATTACK_LENGTH = 1"));
    EnemyForm_E09_SPECIAL* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    E09Params({0.5, 0.0, 4.0, 0.0, 1.0});
    form->Attack(0);
    // An attack speed of 0 in the script is read as 1. The motion speed is 1 as well, because the
    // phase has 20 - 20 = 0 frames and there is no length to stretch the motion over.
    EXPECT_EQ(form->GetAttackSpeed(), 1.0f);
    EXPECT_EQ(form->GetMotionSpeed(), 1.0f);
    // A single frame has to carry the form through the leap, the skipped flight and the change to
    // the attacking state.
    bench.Frame();
    ASSERT_TRUE(form->IsInCameraSpace());
    ASSERT_EQ(form->GetState(), EFS_ATTACKING);
    const D3DXVECTOR3 leap = form->GetLeapVelocity();
    EXPECT_EQ(leap.x, 0.0f);
    EXPECT_EQ(leap.z, 0.0f);
    // The flight ended where it would have: one attack length from the target, towards the start.
    const D3DXVECTOR3 at = form->GetStartPosition();
    const D3DXVECTOR3 target = form->GetJumpTarget();
    const D3DXVECTOR3 d = at - target;
    // The distance is the TO_ATTACK_LENGTH of 1 from the script, the same end point that a timed
    // flight aims for.
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-4f);
}

TEST(E09SpecialForm, NoLeapWhileTheCameraShakes) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, kE09Tuning));
    EnemyForm_E09_SPECIAL* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    const KaVector amplitude{0.1f, 0.1f, 0.1f, 1.0f};
    CamCtrlMgr_SetShake(&amplitude, 10000.0f, 0, 0, 0.0f);
    bench.Frame();
    // Without a running shake the checks below would prove nothing, so the test is skipped rather
    // than passed or failed.
    if (CamCtrlMgr_IsShaking() == 0) GTEST_SKIP() << "no camera manager on this bench";
    E09Params({0.5, 0.0, 4.0, 0.0, 1.0});
    form->Attack(0);
    // The 40-frame phase plus one frame for the change of state. The form still goes on to attack,
    // only without having entered camera space.
    for (int32_t i = 0; i < 41 && form->GetState() == EFS_ATTACK_IN; ++i) bench.Frame();
    EXPECT_FALSE(form->IsInCameraSpace());
    EXPECT_EQ(form->GetState(), EFS_ATTACKING);
}

TEST(E09SpecialForm, OneClawPerAttackThenOutAndPastTheCamera) {
    // The sign of the first parameter picks the player who is hit: negative means player 0, while
    // 0 falls in with the positive values and means player 1.
    for (const double side : {0.5, -0.5, 0.0}) {
        FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, kE09Tuning));
        // Created anew for each side, so the list of calls starts empty and the count of one claw
        // belongs to this attack alone.
        testsupport::RecordingDamage damage;
        EnemyForm_E09_SPECIAL* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        E09Params({side, 0.0, 4.0, 0.0, 1.0});
        form->Attack(0);
        // One counter runs through all the phases, so the limits 60, 100, 200 and 300 are running
        // totals. A form stuck in a phase ends the loop and fails the next state check instead of
        // hanging.
        int32_t guard = 0;
        while (form->GetState() == EFS_ATTACK_IN && guard++ < 60) bench.Frame();
        ASSERT_EQ(form->GetState(), EFS_ATTACKING);
        while (!form->IsAttackDone() && guard++ < 100) bench.Frame();
        ASSERT_TRUE(form->IsAttackDone());
        // The claw falls early in the attack motion, in the window from frame 7 to just under 9.
        // The power of 7 in the damage call comes from the Pow entry of the tuning.
        EXPECT_GE(form->GetMotionFrame(), 7.0f);
        EXPECT_LT(form->GetMotionFrame(), 9.0f);
        ASSERT_EQ(damage.calls.size(), 1u);
        EXPECT_EQ(damage.calls[0].player, side >= 0.0 ? 1 : 0) << side;
        EXPECT_EQ(damage.calls[0].attacker, 9);
        EXPECT_EQ(damage.calls[0].source, 2);
        EXPECT_EQ(damage.calls[0].damage, 7);
        while (form->GetState() == EFS_ATTACKING && guard++ < 200) bench.Frame();
        // The rest of the attack phase is played out before the count is checked again, which
        // rules out a second claw late in the motion.
        EXPECT_EQ(damage.calls.size(), 1u);
        ASSERT_EQ(form->GetState(), EFS_ATTACK_OUT);
        EXPECT_EQ(form->GetMotion(), form->MotionOfKind(5));
        while (form->GetState() == EFS_ATTACK_OUT && guard++ < 300) bench.Frame();
        ASSERT_EQ(form->GetState(), EFS_MOVING);
        const D3DXVECTOR3 from = form->GetStartPosition();
        // The form leaves on the side where it already is; an x of exactly 0 counts as the left
        // side and gives -1.
        EXPECT_EQ(form->GetMoveTarget().x, from.x > 0.0f ? 1.0f : -1.0f);
        EXPECT_EQ(form->GetMoveTarget().z, 1.0f);
        EXPECT_EQ(form->GetMotion(), form->MotionOfKind(2));
        int32_t move = 0;
        while (!bench.enemy->IsFinished() && move < 100) {
            bench.Frame();
            ++move;
        }
        EXPECT_TRUE(bench.enemy->IsFinished());
        // The way past the camera takes 60 frames, with one frame of leeway, and the enemy is
        // finished at its end.
        EXPECT_NEAR(move, 60, 1);
    }
}

TEST(E09SpecialForm, ToCameraProcedureRunsTheLineThroughThePointAndPastTheCameraPlane) {
    struct Case {
        float worldZ;
        double x, y;
    };
    // 4 in front of the camera, and on the camera plane itself (start z 0 becomes -0.000001).
    const Case cases[] = {{6.0f, 0.5, 0.2}, {10.0f, 0.5, 0.2}};
    for (const Case& c : cases) {
        FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, kE09Tuning));
        EnemyForm_E09_SPECIAL* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        bench.enemy->SetPosition(KaVector{-1.0f, 0.0f, c.worldZ, 1.0f});
        bench.Frame();
        // The first value is the length of the move in frames, the other two are the point on the
        // camera plane that the line has to cross.
        E09Params({30.0, c.x, c.y});
        form->CallProc(ENEMY_PROC_E09UNDERSEA_TO_CAMERA);
        ASSERT_TRUE(form->IsInCameraSpace());
        EXPECT_TRUE(form->IsTimedMove());
        EXPECT_EQ(form->GetTimedMoveLength(), 30.0f);
        const D3DXVECTOR3 s = form->GetStartPosition();
        // The stretch factor below divides by the start's z, so a start on the camera plane must
        // be nudged off zero.
        EXPECT_NE(s.z, 0.0f);
        if (c.worldZ == 10.0f) {
            EXPECT_FLOAT_EQ(s.z, -0.000001f);
        }
        // x is mirrored to the start's side.
        const float x = s.x < 0.0f ? static_cast<float>(-c.x) : static_cast<float>(c.x);
        // Stretches the line so that it ends 2 units beyond the camera plane, whatever the start
        // depth. A start z of -4 gives f = 1.5 and a target z of (1 - 1.5) * -4 = 2; a start z of
        // -0.000001 gives a huge f and again 2.
        const float f = std::fabs(2.0f / s.z) + 1.0f;
        const D3DXVECTOR3 t = form->GetMoveTarget();
        EXPECT_FLOAT_EQ(t.z, (1.0f - f) * s.z);
        // The target lies on the line from the start through (x, y, 0).
        const float k = s.z / (s.z - t.z);
        // k is the fraction of the line at which z reaches 0; from -4 to 2 that is 4 / 6. The
        // tolerance grows with the target because a start near the plane throws the target very
        // far out, where floats are coarse.
        EXPECT_NEAR(s.x + (t.x - s.x) * k, x, 1e-3f * std::fabs(t.x) + 1e-4f);
        EXPECT_NEAR(s.y + (t.y - s.y) * k, static_cast<float>(c.y), 1e-3f * std::fabs(t.y) + 1e-4f);
        // 29 frames must not be enough and 31 must be, which brackets the length of 30 with a
        // frame to spare on either side.
        bench.Frames(29);
        EXPECT_FALSE(bench.enemy->IsFinished());
        bench.Frames(2);
        EXPECT_TRUE(bench.enemy->IsFinished());
    }
}

TEST(E09SpecialForm, WithdrawOnlyWhileMoving) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, kE09Tuning));
    EnemyForm_E09_SPECIAL* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    bench.StartPath();
    EntityObj* placeholder = bench.enemy->GetPlaceholder();
    placeholder->SetMotionSpeed(1.5f);
    form->CallProc(ENEMY_PROC_WITHDRAW);
    // Withdrawing flips the sign of the placeholder's motion speed and keeps its size, so the path
    // is run backwards.
    EXPECT_EQ(placeholder->GetMotionSpeed(), -1.5f);
    E09Params({0.5, 0.0, 4.0, 0.0, 1.0});
    form->Attack(0);
    form->CallProc(ENEMY_PROC_WITHDRAW);
    // During the attack the same call must change nothing; a second flip would show up as 1.5.
    EXPECT_EQ(placeholder->GetMotionSpeed(), -1.5f);
    E09Params({1.0, 2.0, 3.0, 4.0});
    // Unlike the withdraw, this procedure is obeyed in the attack state. The fourth parameter
    // lands at index 3.
    form->CallProc(ENEMY_PROC_SET_MOVING_RADIUS);
    EXPECT_EQ(form->GetMovingRadius()[3], 4.0f);
}

// The wreck's body under the camera node, and the blasts under it.
struct Wreck {
    // Points at the object in the scene tree, not at a copy, and stays null when no piece is
    // found.
    FragmentCollsion* collision = nullptr;
    int32_t blasts = 0;
};

Wreck FindWreck() {
    Wreck found;
    // Walks the tree below the camera node with its own stack. Dead nodes are left out along with
    // their children, and if there were several pieces the last one visited would be returned.
    std::vector<SceneNode*> stack{SceneMgr_GetCameraNode()};
    while (!stack.empty()) {
        SceneNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr || node->IsDead()) continue;
        if (auto* piece = dynamic_cast<FragmentCollsion*>(node->GetObject())) found.collision = piece;
        if (dynamic_cast<UnrotatablePlixEffect*>(node->GetObject()) != nullptr) ++found.blasts;
        node->ForEachLinkedChild([&stack](SceneNode* child) { stack.push_back(child); });
    }
    return found;
}

TEST(E09SpecialForm, WreckImpulseByStateGroupAndBlastsOnlyWithTheEffectFlag) {
    constexpr const char* kWreckTuning =
        "EXPLOSION_IMPULSE_FACTOR_MIN = 1 EXPLOSION_IMPULSE_FACTOR_MAX = 1 "
        "EXPLOSION_IMPULSE_IMPLUSE_DOT_FACTOR1 = 1 "
        "EXPLOSION_IMPULSE_IMPLUSE_DOT_FACTOR2 = 2 EXTRA_GRAVITY_FOR_E09_UNDERSEA = 3 E09_UNDERSEA_FRAG_LIFE "
        "= 90 "
        "E09_UNDERSEA_FRAG_BLACK_TIME = 20 E09_UNDERSEA_FRAG_FADE_TIME = 10 BLAST_LIGHT_COLOR_WEAK = "
        "16777471";
    struct Case {
        bool attacking;
        int32_t reaction;
        float lift;
        int32_t blasts;
    };
    // The lift of the impulse over the mass: 5 x 1 in the attack states, 6 x 2 in the others.
    const Case cases[] = {{false, 1, 12.0f, 2}, {true, 1, 5.0f, 2}, {false, 0, 12.0f, 0}};
    for (const Case& c : cases) {
        const std::string script = std::string(kE09Tuning) + " " + kWreckTuning;
        FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, script.c_str()));
        EnemyForm_E09_SPECIAL* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        // The attack is only started, not played out, because being in the attack-in state is
        // enough to select the smaller impulse.
        if (c.attacking) {
            E09Params({0.5, 0.0, 4.0, 0.0, 1.0});
            form->Attack(0);
        }
        if (c.reaction == 0) {
            // A wave whose last argument is 0 clears the reaction, and the explosion then leaves a
            // wreck but no blasts and no sound. The other cases skip this and keep the value the
            // form starts with.
            form->OnExplosionWaveHit(0, 0.0f, 1.0f, 0.0f, 0, 0.0f, 1.0f, 77, 0);
            ASSERT_EQ(form->GetWaveReaction(), 0);
        }
        // The sounds are counted as a difference, so earlier ones don't matter. Two blasts go with
        // one boom, and no blasts with none.
        const int32_t booms = bench.rig.sounds.Count(SND_SE_ENEMYDIE_ZEZ2_DIE_BOOM_E09_SEAFLOOR);
        form->Explode(0);
        // The enemy is finished at once, while the wreck lives on below the camera node; that is
        // why the search starts there and not at the enemy.
        EXPECT_TRUE(bench.enemy->IsFinished());
        const Wreck wreck = FindWreck();
        ASSERT_NE(wreck.collision, nullptr);
        EXPECT_EQ(wreck.blasts, c.blasts);
        EXPECT_EQ(bench.rig.sounds.Count(SND_SE_ENEMYDIE_ZEZ2_DIE_BOOM_E09_SEAFLOOR) - booms, c.blasts / 2);
        EXPECT_EQ(wreck.collision->m_Life, 90.0f);
        EXPECT_EQ(wreck.collision->m_FadeTime, 10.0f);
        auto* body = dynamic_cast<FragmentRigidBodyForE09Spe*>(wreck.collision->GetBody());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetMask(), 0x808000u);
        EXPECT_EQ(body->GetGravityScale(), 3.0f);
        // Read straight after Explode with no frame in between, so the tripled gravity has not yet
        // changed the upward speed.
        EXPECT_NEAR(body->GetLibraryBody()->getLinearVelocity().y(), c.lift, 1e-3f) << c.attacking;
    }
}

TEST(E09SpecialForm, BlastLightColourThrough64BitsThenTheLow24) {
    struct Case {
        double value;
        uint32_t want;
    };
    // 16777471 is 0x10000FF, so dropping the bits above 24 leaves 0xFF. -1 has all bits set and
    // gives 0xFFFFFF, and 2.5 is cut to 2. Values too large for 64 bits and NaN must give 0; a
    // plain cast of those is undefined in C++, so the function can't rely on one.
    const Case cases[] = {{16777471.0, 0xFFu}, {255.0, 0xFFu}, {0x12345678.0p0, 0x345678u}, {-1.0, 0xFFFFFFu},
                          {2.5, 2u},           {1e30, 0u},     {std::nan(""), 0u},          {-1e30, 0u}};
    for (const Case& c : cases) EXPECT_EQ(E09BlastLightColour(c.value), c.want) << c.value;
}

TEST(E09SpecialForm, EndsWhenItsBankIsUnloaded) {
    FormBench bench(TroopBenchOptions(ENEMY_FORM_TYPE_E09_SPECIAL, kE09Tuning));
    ASSERT_NE(E09Of(bench), nullptr);
    bench.Frame();
    // Shows that the form keeps going while its bank is loaded, so the end below is due to the
    // unload.
    EXPECT_FALSE(bench.enemy->IsFinished());
    JobMgr_RequestFreeBank(kE09Bank, 0);
    // Freeing the bank is a request, so the pending work has to run out before the bank is really
    // gone. The form then notices on its next frame.
    bench.rig.Effects().Folder().RunUntilIdle();
    ASSERT_FALSE(DataMgr_IsBankLoaded(kE09Bank));
    bench.Frame();
    EXPECT_TRUE(bench.enemy->IsFinished());
}

}  // namespace
