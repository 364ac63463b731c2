// The soldiers' per-frame life: Main's slot speeds and falling move, the behaviour's states and
// death states, the landing footsteps and the explosion sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e03_form.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/job_mgr.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_ids.h"
#include "support/enemy/soldier/soldier_probe.h"
#include "support/enemy/soldier/soldier_scene.h"

#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

using namespace enemy;
using testsupport::BehaviourSoldierMotions;
using testsupport::SoldierMotion;
using testsupport::SoldierMotionAt;
using testsupport::SoldierProbe;
using testsupport::SoldierProbes;
using testsupport::SoldierScene;

namespace e01_behaviour_test {

// The loops over this array run the same scenario on both soldier types. Where the two differ, the
// expectation inside the loop branches on the type.
constexpr int32_t kTypes[] = {ENEMY_FORM_TYPE_E01, ENEMY_FORM_TYPE_E03};
constexpr int32_t kDebutStep1 = SoundId(6, 200);
constexpr int32_t kDebutStep2 = SoundId(6, 201);
constexpr int32_t kLandingFirst = SoundId(6, 195);

// The cast yields null unless the scene's form really is a SoldierProbe, so callers assert the
// result. Each test that uses it declares a SoldierProbes object before building its scene.
SoldierProbe* ProbeOf(const SoldierScene& s) {
    return dynamic_cast<SoldierProbe*>(s.form);
}

// The sounds of one id played since the list was cleared, with their volumes.
std::vector<float> VolumesOf(const SoldierScene& s, int32_t first, int32_t count) {
    // The range is half open: first is included and first + count is not, so a count of 1 picks
    // out a single id. One entry is returned per play, which lets the size of the result serve as
    // a play count.
    std::vector<float> volumes;
    for (const auto& [sound, volume] : s.rig.sounds.plays)
        if (sound >= first && sound < first + count) volumes.push_back(volume);
    return volumes;
}

// Places the hips part by the enemy's world matrix and measures from its translation (m[12] to
// m[14]) to the point (0, 0, 10), where the camera stands. The sound tests work out their expected
// volumes from this, because the hips do not sit at the soldier's own position.
float HipsDistance(SoldierScene& s) {
    KaMatrix part, world, placed;
    s.form->GetBodyPartWorldMatrix(kE01PartHips, &part);
    s.enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &part, &world);
    const float dx = placed.m[12], dy = placed.m[13], dz = placed.m[14] - 10.0f;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(E01Behaviour, MainRemovesTheSoldierOnceItsMotionBankIsGone) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    // One ordinary frame with the bank still loaded is the control: it shows that the removal
    // below comes from the missing bank and not from the scene itself.
    s.Frame();
    EXPECT_FALSE(s.enemy->IsFinished());
    const int32_t forced = static_cast<int32_t>(static_cast<uint32_t>(kE01MotionBank) | 1u << 28);
    // Freeing takes several steps, and 2 means it is still under way. The limit of 1000 turns a
    // job that never finishes into a failed assertion below instead of a hang.
    for (int32_t step = 0; step < 1000 && DataMgr_Step(JOB_BANK_FREE, forced) == 2; ++step) {
    }
    ASSERT_FALSE(DataMgr_IsBankLoaded(kE01MotionBank));
    s.form->Main();
    EXPECT_TRUE(s.enemy->IsFinished());
}

TEST(E01Behaviour, SlotSpeedsFollowTheSpeedClassClampedAndKeepTheCrouchPoses) {
    struct Case {
        float speed;
        int32_t pose;  // -1: the enemy's own
        int32_t frames;
        float expected;  // < 0: left at 0.7
    };
    // Below the speed limits the result is speed divided by a reference for the speed class,
    // clamped to 0.3 to 3. Speed 1 gives 1 / 5.555556 = 0.18, raised to 0.3; speed 60 after one
    // frame gives 60 / 16.666668 = 3.6, cut to 3. The rows with three frames reach the highest
    // class: 50 / 27.777779 = 1.8. At speed 0 the slots run at 1, except in poses 3, 6, 7 and 8,
    // which leave them alone; pose 2 shows that not every set pose does so.
    const Case cases[] = {
        {0.0f, -1, 1, 1.0f},
        {0.0f, 3, 1, -1.0f},
        {0.0f, 6, 1, -1.0f},
        {0.0f, 7, 1, -1.0f},
        {0.0f, 8, 1, -1.0f},
        {0.0f, 2, 1, 1.0f},
        {3.0f, -1, 1, 3.0f / 5.555556f},
        {1.0f, -1, 1, 0.3f},
        {15.0f, -1, 1, 15.0f / 16.666668f},
        {60.0f, -1, 1, 3.0f},
        {50.0f, -1, 3, 50.0f / 27.777779f},
        {200.0f, -1, 3, 3.0f},
    };
    for (const Case& c : cases) {
        SoldierScene s(ENEMY_FORM_TYPE_E01);
        ASSERT_NE(s.form, nullptr);
        if (c.pose >= 0) s.enemy->SetPose(c.pose);
        s.SetSpeed(c.speed);
        for (int32_t i = 0; i < c.frames; ++i) {
            // Both slots are set to 0.7 again before every Main, so a final 0.7 proves that the
            // last call did not write the speed, rather than that it wrote the same value twice.
            s.form->SetSlotSpeed(0, 0.7f);
            s.form->SetSlotSpeed(1, 0.7f);
            s.form->Main();
        }
        const float expected = c.expected < 0.0f ? 0.7f : c.expected;
        EXPECT_NEAR(s.form->GetBaseSlot(0).speed, expected, 1e-5f) << c.speed << " pose " << c.pose;
        EXPECT_NEAR(s.form->GetBaseSlot(1).speed, expected, 1e-5f) << c.speed << " pose " << c.pose;
    }
}

TEST(E01Behaviour, TheFallingBodyMovesByBothVelocitiesAndSpeedsUpWithTheFrameSquared) {
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
    ASSERT_NE(s.form, nullptr);
    s.Script(
        "ENEMY_E01_EXPLODE_INIT_VERTICAL_VELOCITY = 6 ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BASE = 0.5 "
        "ENEMY_E01_FALLING_DOWN_MOTION_SPEED_PARAM = 2 "
        "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_PERCENT_BEFORE_RAGDOLL = 1");
    s.SetSpeed(3.0f);
    s.Frame();
    s.form->Explode(0);
    ASSERT_EQ(s.form->GetState(), EFS_FALLING_DOWN);
    // The fall keeps two velocities apart: the first carries the soldier's speed of 3 along z, the
    // second the scripted vertical speed of 6.
    EXPECT_EQ(s.form->GetFallVelocity(0), D3DXVECTOR3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(s.form->GetFallVelocity(1), D3DXVECTOR3(0.0f, 6.0f, 0.0f));
    SceneNode* node = s.form->GetNode();
    ASSERT_NE(node, nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        const KaVector before = node->GetPosition();
        // The frame is moved by hand to 6, 12 and 18, so the speed formula is checked at three
        // different points of the motion while the movement per call has to stay the same.
        s.form->SetSlotFrame(0, 6.0f * static_cast<float>(i + 1));
        s.form->Main();
        const KaVector after = node->GetPosition();
        EXPECT_NEAR(after.x - before.x, 0.0f, 1e-5f);
        // Velocities are per second and one Main moves a sixtieth of that: 6 / 60 = 0.1 upward and
        // 3 / 60 = 0.05 along z. The vertical step is equal in all three passes, so nothing pulls
        // the body down here.
        EXPECT_NEAR(after.y - before.y, 6.0f / 60.0f, 1e-5f);
        EXPECT_NEAR(after.z - before.z, 3.0f / 60.0f, 1e-5f);
        // The frame is turned into seconds and squared. At motion frame 18, f is 0.3 and the slot
        // speed is 0.5 + 0.09 x 2 = 0.68.
        const float f = s.form->GetMotionFrame() / 60.0f;
        EXPECT_NEAR(s.form->GetBaseSlot(0).speed, 0.5f + f * f * 2.0f, 1e-5f) << i;
    }
}

TEST(E01Behaviour, TransformInPlaysBothDebutStepsAndEndsInTheMovingLoop) {
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
    ASSERT_NE(s.form, nullptr);
    s.form->TransformIn(0);
    ASSERT_EQ(s.form->GetState(), EFS_TRANSFORM_IN);
    ASSERT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(185));
    // The footsteps need a moving soldier; the second half of the test sets the speed to 0 and
    // expects silence.
    s.SetSpeed(0.5f);
    struct Step {
        float frame;
        int32_t sound;
    };
    // A step sounds in the update whose frame reaches its mark, not while the frame stays beyond
    // it. Going from 57 to 58 plays the first and from 72 to 80 the second, while 72 and 90 lie
    // past a mark already played and stay silent.
    const Step steps[] = {{57.0f, 0}, {58.0f, kDebutStep1}, {72.0f, 0}, {80.0f, kDebutStep2}, {90.0f, 0}};
    for (const Step& step : steps) {
        s.rig.sounds.plays.clear();
        s.form->SetSlotFrame(0, step.frame);
        s.form->UpdateBehaviour();
        if (step.sound == 0) {
            EXPECT_TRUE(s.rig.sounds.plays.empty()) << step.frame;
        } else {
            ASSERT_EQ(s.rig.sounds.plays.size(), 1u) << step.frame;
            EXPECT_EQ(s.rig.sounds.plays[0].first, step.sound);
            EXPECT_FLOAT_EQ(s.rig.sounds.plays[0].second, 1.0f);
        }
    }
    // Standing still plays nothing and keeps the last frame.
    s.SetSpeed(0.0f);
    s.rig.sounds.plays.clear();
    // The slot goes back to 20 while the remembered frame has to stay at 90, which shows that a
    // standing soldier does not update it.
    s.form->SetSlotFrame(0, 20.0f);
    s.form->UpdateBehaviour();
    EXPECT_TRUE(s.rig.sounds.plays.empty());
    EXPECT_FLOAT_EQ(s.form->GetLastWalkFrame(), 90.0f);
    // Frame 200 is enough to end the debut motion. The change to the moving loop also resets the
    // remembered walk frame to 0, so the new motion does not inherit the 90.
    s.form->SetSlotFrame(0, 200.0f);
    s.form->UpdateBehaviour();
    EXPECT_EQ(s.form->GetState(), EFS_MOVING);
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(192));
    EXPECT_EQ(s.form->GetBaseSlot(0).loop, 1);
    EXPECT_FLOAT_EQ(s.form->GetLastWalkFrame(), 0.0f);
}

TEST(E01Behaviour, TheDebutTurnBlendsInAfterHalfTheMotionAndIsSetAtItsEnd) {
    // Turned a quarter round: the turn toward the camera differs from the placement's.
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f},
                   SceneNodeRotation{0, 16384, 0});
    ASSERT_NE(s.form, nullptr);
    // The script has to run before TransformIn, which then sets up the debut from the parent that
    // the next assertion checks.
    s.Script("EX_PARAM_NUM = 1 EX_PARAM1 = true");
    s.form->TransformIn(0);
    ASSERT_TRUE(s.form->IsDebutFromParent());
    SceneNode* node = s.enemy->GetPlaceholder()->GetNode();
    const D3DXQUATERNION from = s.form->GetDebutRotation();
    const D3DXQUATERNION to = s.form->GetDebutTurn();
    // A dot product of zero would mean the two rotations are half a turn apart, where a slerp has
    // no unique short way and the expected values below would be ambiguous.
    ASSERT_GT(std::fabs(QuaternionDot(&from, &to)), 0.0f);
    const auto rotationOf = [node]() {
        D3DXQUATERNION q;
        MatrixToQuaternion(&q, D3DXMatrixOf(node->GetLocalMatrix()));
        return q;
    };
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    const auto near = [](const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
        return std::fabs(std::fabs(QuaternionDot(&a, &b)) - 1.0f) < 1e-4f;
    };
    // If start and end were the same rotation, every blend below would pass whatever the behaviour
    // did.
    ASSERT_FALSE(near(from, to));
    const KaVector at = node->GetPosition();
    const float length = GetMotionLength(SoldierMotionAt(185));
    struct Case {
        float t;
        float blend;
    };
    // smoothstep((t - 0.5) x 2): none up to half, 0.5 at three quarters.
    for (const Case& c : {Case{0.25f, 0.0f}, Case{0.5f, 0.0f}, Case{0.75f, 0.5f}, Case{0.9f, 0.896f}}) {
        // With t = 0.9 the blend input is (0.9 - 0.5) x 2 = 0.8, and smoothstep gives 0.8 x 0.8 x
        // (3 - 1.6) = 0.896. The first two cases must still show the unturned rotation.
        s.form->SetSlotFrame(0, c.t * length);
        s.form->UpdateBehaviour();
        D3DXQUATERNION expected;
        QuaternionSlerp(&expected, &from, &to, c.blend);
        EXPECT_TRUE(near(rotationOf(), expected)) << c.t;
        // The turn writes the node's matrix, so the test also checks that x and z of its position
        // survive.
        EXPECT_NEAR(node->GetPosition().x, at.x, 1e-5f);
        EXPECT_NEAR(node->GetPosition().z, at.z, 1e-5f);
    }
    // One frame past the motion's length ends the debut. The target rotation must then be in place
    // exactly, not just as far as the last blend had brought it.
    s.form->SetSlotFrame(0, length + 1.0f);
    s.form->UpdateBehaviour();
    EXPECT_EQ(s.form->GetState(), EFS_MOVING);
    EXPECT_TRUE(near(rotationOf(), to));
}

TEST(E01Behaviour, TheFeignCycleRunsMovingAttackInAttackingAttackOutAndTakesRequestsEarlyOnly) {
    for (int32_t type : kTypes) {
        SoldierScene s(type, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        EnemyForm_E01* f = s.form;
        f->StartFeignAttack();
        // A start request is taken only early in the loop. Frame 8 is too late and the request
        // stays pending; frame 3 accepts it and clears it. The moving loop itself keeps running
        // meanwhile.
        f->SetSlotFrame(0, 8.0f);
        f->UpdateBehaviour();
        EXPECT_EQ(f->GetState(), EFS_MOVING) << "a late request waits";
        EXPECT_TRUE(f->IsFeignStartRequested());
        f->SetSlotFrame(0, 3.0f);
        f->UpdateBehaviour();
        ASSERT_EQ(f->GetState(), EFS_ATTACK_IN) << type;
        EXPECT_FALSE(f->IsFeignStartRequested());
        EXPECT_EQ(f->GetBaseSlot(0).motion, SoldierMotionAt(195));
        EXPECT_FLOAT_EQ(f->GetBaseSlot(0).frame, 3.0f) << "the frame number is kept";
        // The fade into the attack takes 5 frames and the one out of it, checked further down,
        // takes 10.
        EXPECT_FLOAT_EQ(f->GetCrossFadeLength(), 5.0f);
        EXPECT_EQ(f->GetHeadShoulderWaistLink(), 1);

        // Setting the slot to its end frame lets one update finish the attack-in, without stepping
        // through the motion.
        f->SetSlotFrame(0, f->GetBaseSlot(0).EndFrame());
        f->UpdateBehaviour();
        ASSERT_EQ(f->GetState(), EFS_ATTACKING);
        EXPECT_EQ(f->GetHeadLookAt(), 1);
        EXPECT_EQ(f->GetShoulderAim(), 1);

        // Puts a known loop into the slot, so that the frames 9 and 4 set below refer to a motion
        // the test has chosen itself.
        f->PlayMotionLoop(SoldierMotionAt(205));
        f->StopFeignAttack();
        // The stop follows the same rule as the start: at frame 9 it waits, at frame 4 it is taken
        // and the attack-out begins at that same frame.
        f->SetSlotFrame(0, 9.0f);
        f->UpdateBehaviour();
        EXPECT_EQ(f->GetState(), EFS_ATTACKING) << "a late stop waits";
        f->SetSlotFrame(0, 4.0f);
        f->UpdateBehaviour();
        ASSERT_EQ(f->GetState(), EFS_ATTACK_OUT);
        EXPECT_EQ(f->GetBaseSlot(0).motion, SoldierMotionAt(86));
        EXPECT_FLOAT_EQ(f->GetBaseSlot(0).frame, 4.0f);
        EXPECT_FLOAT_EQ(f->GetCrossFadeLength(), 10.0f);
        EXPECT_EQ(f->GetHeadShoulderWaistLink(), 0);

        f->SetSlotFrame(0, f->GetBaseSlot(0).EndFrame());
        f->UpdateBehaviour();
        EXPECT_EQ(f->GetState(), EFS_MOVING);
        EXPECT_EQ(f->GetBaseSlot(0).motion, SoldierMotionAt(192));
        EXPECT_EQ(f->GetBaseSlot(0).loop, 1);
    }
}

TEST(E01Behaviour, AStopDuringAttackInReturnsToMoving) {
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E01* f = s.form;
    f->StartFeignAttack();
    f->SetSlotFrame(0, 0.0f);
    f->UpdateBehaviour();
    ASSERT_EQ(f->GetState(), EFS_ATTACK_IN);
    // The stop comes after the attack-in has begun. It does not cut the motion short but decides
    // where its end leads: to moving instead of attacking. The request has to be used up by this,
    // or it would end the next attack.
    f->StopFeignAttack();
    f->SetSlotFrame(0, f->GetBaseSlot(0).EndFrame());
    f->UpdateBehaviour();
    EXPECT_EQ(f->GetState(), EFS_MOVING);
    EXPECT_FALSE(f->IsFeignStopRequested());
    EXPECT_EQ(f->GetBaseSlot(0).motion, SoldierMotionAt(192));
    EXPECT_EQ(f->GetHeadShoulderWaistLink(), 0);
}

TEST(E01Behaviour, AMissingAttackInMotionIsRunOut) {
    // The default bank has no attack-in for the standing pose.
    SoldierScene bare(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(bare.form, nullptr);
    KaMotion* stand = SoldierMotionAt(192);
    bare.form->StartFeignAttack();
    bare.form->SetSlotFrame(0, 2.0f);
    bare.form->UpdateBehaviour();
    EXPECT_EQ(bare.form->GetState(), EFS_ATTACK_IN);
    // With no attack-in motion to play, the standing motion stays in the slot. It stops looping
    // and is put at its end frame, so the next update sees a finished motion and goes on to
    // attacking instead of waiting in this state.
    EXPECT_EQ(bare.form->GetBaseSlot(0).motion, stand);
    EXPECT_EQ(bare.form->GetBaseSlot(0).loop, 0);
    EXPECT_FLOAT_EQ(bare.form->GetBaseSlot(0).frame, bare.form->GetBaseSlot(0).EndFrame());
    bare.form->UpdateBehaviour();
    EXPECT_EQ(bare.form->GetState(), EFS_ATTACKING) << "the run-out motion has ended";
}

TEST(E01Behaviour, TheWeaponsFeignAttackIsRestartedAfterTheAttackInEnds) {
    SoldierProbes probes;
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    p->ForceState(EFS_ATTACK_IN);
    // Cleared by hand so that the update which sets it again can be told apart from those that
    // leave it alone.
    p->m_WeaponFeignRunning = 0;
    p->PlayMotion(SoldierMotionAt(195));
    p->UpdateBehaviour();
    EXPECT_EQ(p->m_WeaponFeignRunning, 0) << "only once the attack-in has ended";
    p->SetSlotFrame(0, p->GetBaseSlot(0).EndFrame());
    p->UpdateBehaviour();
    EXPECT_EQ(p->GetState(), EFS_ATTACKING);
    EXPECT_EQ(p->m_WeaponFeignRunning, 1);
    p->m_WeaponFeignRunning = 0;
    p->UpdateBehaviour();
    EXPECT_EQ(p->m_WeaponFeignRunning, 1) << "attacking restarts it every update";
}

TEST(E01Behaviour, HurtsEndThroughTheMovingAndAttackingStates) {
    SoldierProbes probes;
    struct Case {
        int32_t state;
        int32_t type;
        bool baseSlot;
        float frameLength;
        float waitFrame;  // still hurting here
        float endFrame;   // over here
        bool halfLength;  // the new motion starts at half its length (else start + 1)
    };
    // While moving, the frame length is 0 and frame 10 still hurts. While attacking with a length
    // of 7, types 1 and 4 still hurt at frame 6 and are over at 7, but type 3 still hurts at frame
    // 10 and so does not end by that length. An end frame of 1000 stands for the motion's last
    // frames, and a wait frame of -1 skips the waiting part.
    const Case cases[] = {
        {EFS_MOVING, 0, true, 0.0f, 10.0f, 1000.0f, false},
        {EFS_MOVING, 2, true, 0.0f, 10.0f, 1000.0f, false},
        {EFS_MOVING, 4, true, 0.0f, 10.0f, 1000.0f, true},
        {EFS_MOVING, 1, false, 0.0f, -1.0f, 0.0f, true},
        {EFS_ATTACKING, 4, true, 7.0f, 6.0f, 7.0f, true},
        {EFS_ATTACKING, 1, true, 7.0f, 6.0f, 7.0f, true},
        {EFS_ATTACKING, 3, true, 7.0f, 10.0f, 1000.0f, true},
        {EFS_ATTACKING, 0, false, 7.0f, -1.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        p->ForceState(c.state);
        KaMotion* hurt = SoldierMotionAt(172);
        p->m_HurtType = c.type;
        p->m_HurtMotion = hurt;
        p->m_HurtFrameLength = c.frameLength;
        // Only these cases put the hurt motion into the base slot. The others leave the slot
        // without it, and their hurt is over at the first update.
        if (c.baseSlot) {
            p->SetSlotMotion(0, hurt);
            p->SetSlotLoop(0, 0);
        }
        if (c.waitFrame >= 0.0f) {
            p->SetSlotFrame(0, c.waitFrame);
            p->UpdateBehaviour();
            EXPECT_EQ(p->GetHurtType(), c.type) << c.state << " " << c.type;
            EXPECT_EQ(p->GetBaseSlot(0).motion, hurt);
            // A case asking for 1000 is cut to one frame before the motion's end, so the hurt has
            // to be over just before the end is reached. The attacking cases with 7 keep their own
            // number if the motion is long enough.
            p->SetSlotFrame(0, std::min(c.endFrame, p->GetBaseSlot(0).EndFrame() - 1.0f));
        }
        p->UpdateBehaviour();
        EXPECT_EQ(p->GetHurtType(), -1) << c.state << " " << c.type;
        // A hurt that was not in the base slot starts no new base motion, so there is nothing more
        // to compare.
        if (!c.baseSlot) continue;
        KaMotion* next = SoldierMotionAt(c.state == EFS_MOVING ? 192 : 205);
        const MotionSlot& slot = p->GetBaseSlot(0);
        ASSERT_EQ(slot.motion, next) << c.state << " " << c.type;
        EXPECT_EQ(slot.loop, 1);
        // Which start applies depends on state and hurt type: type 4 starts the new loop halfway
        // in both states, while types 0 and 2 when moving start it one frame in.
        EXPECT_FLOAT_EQ(slot.frame, c.halfLength ? GetMotionLength(next) * 0.5f : slot.StartFrame() + 1.0f);
        EXPECT_EQ(p->GetBaseSlot(2).motion, hurt) << "the hurt fades out";
    }
}

TEST(E01Behaviour, LeavingTheWalkingStatesClearsTheHurt) {
    SoldierProbes probes;
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    for (int32_t state : {EFS_NONE, EFS_TRANSFORM_OUT, EFS_FALLEN, EFS_TRANSFORM_OUT_END}) {
        p->ForceState(state);
        p->m_HurtType = 3;
        // The fallen state normally starts from 80. With 200 it is far from its end, so the update
        // has only the hurt to clear.
        p->m_FadeOutTimer = 200.0f;
        p->UpdateBehaviour();
        EXPECT_EQ(p->GetHurtType(), -1) << state;
    }
}

TEST(E01Behaviour, TheFallUntilTheRagdollFrameOrAtOnceWithTheSkipFlag) {
    SoldierProbes probes;
    struct Case {
        float percent;
        float startFrame;
        bool skip;
        float frameFromRagdollFrame;  // the motion's frame less the ragdoll frame
        bool fallen;
    };
    // The ragdoll frame is start + end frame x percent + the falling start frame; the end of the
    // motion also ends the fall.
    const Case cases[] = {
        {0.5f, 3.0f, false, -0.1f, false},  {0.5f, 3.0f, false, 0.0f, true},
        {0.25f, 0.0f, false, -0.1f, false}, {0.25f, 0.0f, false, 0.1f, true},
        {0.5f, 3.0f, true, -10.0f, true},   {2.0f, 0.0f, false, -1000.0f, false},
    };
    // The first two cases bracket the limit: a tenth of a frame before the ragdoll frame the fall
    // goes on, exactly at it the fall is over. The skip case is ten frames early and still ends at
    // once. A percent of 2 puts the ragdoll frame beyond the motion, so only the motion's end can
    // finish that fall.
    for (const Case& c : cases) {
        SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        char script[300];
        std::snprintf(script, sizeof script,
                      "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_PERCENT_BEFORE_RAGDOLL = %g "
                      "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_STAND_BACK_2 = %g "
                      "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_STAND_FORWARD_2 = %g",
                      c.percent, c.startFrame, c.startFrame);
        // Both directions of the fall get the same start frame, so the result does not depend on
        // which of them Explode chooses.
        s.Script(script);
        p->Explode(0);
        ASSERT_EQ(p->GetState(), EFS_FALLING_DOWN);
        EXPECT_FLOAT_EQ(p->GetFallingStartFrame(), c.startFrame);
        const MotionSlot& slot = p->GetBaseSlot(0);
        ASSERT_NE(slot.motion, nullptr);
        // The start frame of the fall is added on top: a motion from 0 to 60 with percent 0.5 and
        // start frame 3 has its ragdoll frame at 33.
        const float ragdollFrame = slot.StartFrame() + slot.EndFrame() * c.percent + c.startFrame;
        // Set after Explode, so the flag takes effect on a fall that is already under way.
        p->m_FallingSkip = c.skip ? 1 : 0;
        // The offset of -1000 is only a way to say the very beginning; the maximum turns it into
        // frame 0.
        p->SetSlotFrame(0, std::max(ragdollFrame + c.frameFromRagdollFrame, 0.0f));
        p->UpdateBehaviour();
        EXPECT_EQ(p->GetState(), c.fallen ? EFS_FALLEN : EFS_FALLING_DOWN) << c.percent << " " << c.skip;
        if (!c.fallen) {
            // Past the ragdoll frame's reach the motion's end still ends the fall.
            p->SetSlotFrame(0, slot.EndFrame());
            p->UpdateBehaviour();
            EXPECT_EQ(p->GetState(), EFS_FALLEN);
        }
        // Every way out of the fall must arrive with the same setup: a timer of 80, the ragdoll
        // switched on exactly once and the head and shoulder link off.
        EXPECT_FLOAT_EQ(p->GetFadeOutTimer(), 80.0f);
        EXPECT_EQ(p->ragdollSwitches, std::vector<bool>{true});
        EXPECT_EQ(p->GetHeadShoulderWaistLink(), 0);
    }
}

TEST(E01Behaviour, TheFallenBodyCountsUpdatesDarkensFadesAndGoes) {
    SoldierProbes probes;
    for (int32_t type : kTypes) {
        SoldierScene s(type, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.rig.SetDelta(3.0f);  // a slow machine: still one count per update
        p->ForceState(EFS_FALLEN);
        p->m_FadeOutTimer = 80.0f;
        // The first part's body stands for the collision mask of the fallen soldier. The loop
        // counts how often it changes, so a mask rewritten back and forth would be noticed even if
        // the final value were right.
        const uint32_t before = p->GetPartBodies().begin()->second->GetMask();
        int32_t attributeChanges = 0;
        uint32_t last = before;
        for (int32_t update = 1; update <= 80; ++update) {
            p->UpdateBehaviour();
            const float t = 80.0f - static_cast<float>(update);
            const uint32_t mask = p->GetPartBodies().begin()->second->GetMask();
            if (mask != last) ++attributeChanges;
            last = mask;
            // After 15 updates t is 65, so c = 1 - 15 / 30 = 0.5 and the colour is -2. The body
            // darkens first: alpha is still 1 at this point.
            if (update == 15) {
                const float c = 1.0f - (t - 50.0f) / 30.0f;
                EXPECT_NEAR(p->GetColor()[0], -4.0f * c, 1e-5f) << type;
                EXPECT_FLOAT_EQ(p->GetAlpha(), 1.0f);
            }
            // Below 50 the body fades: t is 30 here, which gives an alpha of 0.6. By now the E01
            // no longer reacts to shots, while the E03 still does.
            if (update == 50) {
                EXPECT_FLOAT_EQ(p->GetAlpha(), t / 50.0f);
                EXPECT_EQ(p->GetLayerOverride(), 1);
                EXPECT_EQ(p->GetLayerOverrideValue(), 126);
                EXPECT_EQ(p->AreShotReactionsEnabled(), type != ENEMY_FORM_TYPE_E01) << type;
            }
            // Checked on every update, so the soldier may go neither before the 80th nor after it.
            EXPECT_EQ(s.enemy->IsFinished(), update == 80) << type << " " << update;
        }
        EXPECT_EQ(attributeChanges, 1);
        EXPECT_EQ(last, 0x808000u);
    }
}

TEST(E01Behaviour, TheLaserSightKillSwitchesTheRagdollOnAtItsFrameOnTheE01Only) {
    SoldierProbes probes;
    for (int32_t type : kTypes) {
        SoldierScene s(type, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script("ENEMY_E01_FALLING_DOWN_MOTION_FRAME_BY_LASERSIGHT = 12");
        p->ForceState(EFS_FALLEN);
        // Keeps the fallen state from running out during the test, leaving the laser sight switch
        // as the only thing that can happen.
        p->m_FadeOutTimer = 200.0f;
        p->m_LaserSightKill = 1;
        p->SetSlotFrame(0, 11.0f);
        p->UpdateBehaviour();
        EXPECT_TRUE(p->ragdollSwitches.empty());
        p->SetSlotFrame(0, 12.0f);
        // Nothing happens at frame 11. The two updates at frame 12 check both the switch and that
        // it is made only once; on the E03 the list stays empty.
        p->UpdateBehaviour();
        p->UpdateBehaviour();
        EXPECT_EQ(p->ragdollSwitches.size(), type == ENEMY_FORM_TYPE_E01 ? 1u : 0u) << type;
    }
}

TEST(E01Behaviour, TransformDeadRunsOnRealTimeAndEndsInItsEndState) {
    SoldierProbes probes;
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    p->OnBrokenIntoFragments();
    ASSERT_EQ(p->GetState(), EFS_TRANSFORM_DEAD);
    s.SetSpeed(6.0f);
    p->UpdateBehaviour();
    // The countdown has not started yet. Only the update that finds the motion at its end sets the
    // timer to 80 and switches the ragdoll on.
    EXPECT_FLOAT_EQ(p->GetFadeOutTimer(), 0.0f) << "waits for the motion's end";
    p->SetSlotFrame(0, p->GetBaseSlot(0).EndFrame());
    p->UpdateBehaviour();
    EXPECT_FLOAT_EQ(p->GetFadeOutTimer(), 80.0f);
    EXPECT_EQ(p->ragdollSwitches, std::vector<bool>{true});
    // The velocity in the node's frame, split into the level and the vertical part.
    EXPECT_NEAR(p->GetFallVelocity(0).x, 6.0f, 1e-4f);
    EXPECT_NEAR(p->GetFallVelocity(1).y, 0.0f, 1e-4f);
    // Unlike the fallen state, which takes off one per update, this countdown takes off the frame
    // delta: 80 / 10 = 8 updates.
    s.rig.SetDelta(10.0f);
    int32_t updates = 0;
    // The bound of 100 makes a state that never ends fail the count below instead of looping
    // forever.
    while (p->GetState() == EFS_TRANSFORM_DEAD && updates < 100) {
        p->UpdateBehaviour();
        ++updates;
    }
    EXPECT_EQ(updates, 8) << "80 real-time frames at 10 a frame";
    EXPECT_EQ(p->GetState(), EFS_TRANSFORM_DEAD_END);
}

TEST(E01Behaviour, AnExplosionWaveHandsTheBodyToTheRagdollAndTheFallenState) {
    SoldierProbes probes;
    SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    // Switched on first, so that the link being off at the end proves the update cleared it.
    p->SetHeadShoulderWaistLink(1, 1);
    p->ForceState(EFS_EXPLOSION_WAVE);
    p->UpdateBehaviour();
    EXPECT_EQ(p->GetState(), EFS_FALLEN);
    EXPECT_EQ(p->ragdollSwitches, std::vector<bool>{true});
    EXPECT_FLOAT_EQ(p->GetFadeOutTimer(), 80.0f);
    EXPECT_EQ(p->GetHeadShoulderWaistLink(), 0);
}

class ImpactTest : public ::testing::Test {
protected:
    // Gravity belongs to the one physics world and not to a soldier, so an impact that failed to
    // give it back would disturb whatever runs later. Without a world this returns 0, which is why
    // the first test also asserts that the world exists.
    float GravityY() const {
        btDynamicsWorld* world = PhysicsWorld_GetDynamicsWorld();
        return world != nullptr ? world->getGravity().y() : 0.0f;
    }
};

TEST_F(ImpactTest, TheImpactLowersGravityOnceAndRestoresItAtItsDuration) {
    SoldierProbes probes;
    // The second pass has no chest body: the state, gravity and timer must run the same when there
    // is nothing to push.
    for (bool chest : {true, false}) {
        SoldierScene s(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(PhysicsWorld_GetDynamicsWorld(), nullptr);
        s.Script(
            "COBOT_IMPACT_GRAVITY_POWER = 4 ENEMY_E01_RAGDOLL_MASS_IMPACT = 7 "
            "ENEMY_E01_RAGDOLL_BREAKING_IMPULSE_THRESHOLD_IMPACT = 90");
        RigidBody* body = nullptr;
        if (chest) {
            auto* made = new EnemyRigidBody(p->GetPartBodies().begin()->second->GetShape(),
                                            D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
            // Bullet treats a body of mass 0 as static, so this one gets a mass to be a moving
            // body that can take the impact's velocity.
            made->GetLibraryBody()->setMassProps(2.0f, btVector3(1.0f, 1.0f, 1.0f));
            body = made;
            p->impactChest = body;
        }
        const float gravity = GravityY();
        // The first three numbers are the velocity the chest must show afterwards, the last is the
        // duration in updates at this frame rate.
        p->Impact(1.0f, 2.0f, 3.0f, 5.0f);
        ASSERT_EQ(p->GetState(), EFS_IMPACT);
        p->UpdateBehaviour();
        EXPECT_FLOAT_EQ(GravityY(), gravity - 4.0f);
        EXPECT_FLOAT_EQ(p->GetRagdollMass(), 7.0f);
        EXPECT_FLOAT_EQ(p->GetDeathBreakingThreshold(), 90.0f);
        EXPECT_EQ(p->impactRagdolls, 1);
        EXPECT_FLOAT_EQ(p->GetFadeOutTimer(), 80.0f);
        if (chest) {
            const btVector3 v = body->GetLibraryBody()->getLinearVelocity();
            EXPECT_NEAR(v.x(), 1.0f, 1e-5f);
            EXPECT_NEAR(v.y(), 2.0f, 1e-5f);
            EXPECT_NEAR(v.z(), 3.0f, 1e-5f);
        }
        // One update has already run. These three make four, still within the duration of 5; the
        // fifth, below, ends the impact and restores gravity. Taking 4 off again on each update
        // would show up here.
        for (int32_t i = 0; i < 3; ++i) p->UpdateBehaviour();
        EXPECT_EQ(p->GetState(), EFS_IMPACT);
        EXPECT_FLOAT_EQ(GravityY(), gravity - 4.0f) << "lowered once";
        p->UpdateBehaviour();
        EXPECT_EQ(p->GetState(), EFS_FALLEN);
        EXPECT_FLOAT_EQ(GravityY(), gravity);
        p->m_FadeOutTimer = 200.0f;
        // A further update in the fallen state must leave gravity alone; adding the 4 back a
        // second time would raise it above its starting value.
        p->UpdateBehaviour();
        EXPECT_FLOAT_EQ(GravityY(), gravity) << "restored once";
        // The test created this body itself and gives up its reference after the last use.
        if (body != nullptr) body->Release();
    }
}

TEST_F(ImpactTest, ASoldierGoneDuringTheImpactGivesTheGravityBack) {
    SoldierProbes probes;
    for (bool destroyed : {true, false}) {
        auto s = std::make_unique<SoldierScene>(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(*s);
        ASSERT_NE(p, nullptr);
        s->Script("COBOT_IMPACT_GRAVITY_POWER = 4");
        const float gravity = GravityY();
        // A duration of 100 cannot run out in this test, so gravity can only come back through the
        // soldier's removal or the forced state.
        p->Impact(0.0f, 0.0f, 0.0f, 100.0f);
        p->UpdateBehaviour();
        ASSERT_FLOAT_EQ(GravityY(), gravity - 4.0f);
        if (destroyed) {
            s->enemy->RemoveFromScene();
            s->enemy->Grabable::Release();
            // The pointer is cleared once the reference is released, so nothing reaches the enemy
            // through the scene any more. The scene itself is still alive when gravity is checked,
            // so its teardown cannot be what restores it.
            s->enemy = nullptr;
            s->Frame();
            s->Frame();
        } else {
            // Forced out of the impact by a script.
            p->ForceState(EFS_MOVING);
            // Leaving the state by force skips the normal end of the impact. The next update has
            // to notice this and give the gravity back.
            p->UpdateBehaviour();
        }
        EXPECT_FLOAT_EQ(GravityY(), gravity) << destroyed;
    }
}

TEST(E01Behaviour, LandingFootstepsPlayOnceOnLandingMotionsByDistance) {
    struct Case {
        int32_t type;
        float z;  // the soldier's place: the camera stands at z = 10
        bool plays;
    };
    for (const Case& c : {Case{ENEMY_FORM_TYPE_E01, 0.0f, true}, Case{ENEMY_FORM_TYPE_E01, -21.0f, true},
                          Case{ENEMY_FORM_TYPE_E01, -35.0f, true}, Case{ENEMY_FORM_TYPE_E01, -60.0f, false},
                          Case{ENEMY_FORM_TYPE_E03, 0.0f, true}, Case{ENEMY_FORM_TYPE_E03, -21.0f, true},
                          Case{ENEMY_FORM_TYPE_E03, -35.0f, true}}) {
        SoldierScene s(c.type, BehaviourSoldierMotions(), KaVector{0.0f, 0.0f, c.z, 1.0f});
        ASSERT_NE(s.form, nullptr);
        const float d = HipsDistance(s);
        const float scale = c.type == ENEMY_FORM_TYPE_E01 ? 1.0f : 1.2f;
        const float floor = c.type == ENEMY_FORM_TYPE_E01 ? 0.4f : 0.7f;
        // Volume is full up to a distance of 12, then falls off over 50 down to a floor. At 37 the
        // factor is 1 - 25 / 50 = 0.5: the E01 plays at 0.5, while the E03 gets 1.2 x 0.5 = 0.6
        // and is raised to its floor of 0.7.
        const float expected = d <= 12.0f ? scale : std::max(floor, scale * (1.0f - (d - 12.0f) / 50.0f));
        s.rig.sounds.plays.clear();
        s.form->PlayMotion(SoldierMotionAt(37));
        s.form->SetSlotFrame(0, 4.0f);
        s.form->UpdateLandingSound();
        EXPECT_TRUE(s.form->IsLandingSoundPending());
        EXPECT_TRUE(VolumesOf(s, kLandingFirst, 5).empty()) << "not before frame 5";
        // The sound is due from frame 5. The second call at the same frame must add nothing, which
        // the size of 1 below checks.
        s.form->SetSlotFrame(0, 5.0f);
        s.form->UpdateLandingSound();
        s.form->UpdateLandingSound();
        const std::vector<float> volumes = VolumesOf(s, kLandingFirst, 5);
        if (!c.plays) {
            EXPECT_TRUE(volumes.empty()) << d;
        } else {
            ASSERT_EQ(volumes.size(), 1u) << c.type << " at " << d;
            EXPECT_NEAR(volumes[0], expected, 1e-5f) << c.type << " at " << d;
        }
        // The pending mark goes even when the soldier was too far away to be heard, so the sound
        // cannot come late if he gets nearer.
        EXPECT_FALSE(s.form->IsLandingSoundPending()) << "dropped in any case";
        // A motion that is no landing sets nothing pending.
        s.form->PlayMotion(SoldierMotionAt(192));
        s.form->UpdateLandingSound();
        EXPECT_FALSE(s.form->IsLandingSoundPending());
    }
}

TEST(E01Behaviour, TheExplosionSoundByStoredDistanceStageAndSwitches) {
    constexpr int32_t kBoom = SND_SE_ENEMYDIE_DIE_BOOM;
    // The expected value has three meanings: zero or more is the exact volume, -1 means no sound,
    // and anything below -1.5 asks for the distance formula further down.
    struct Case {
        int32_t type;
        float z;
        int32_t stage, scene;
        bool byDistance;
        bool enabled;
        float expected;  // < 0: none
    };
    // The fixture stores 77 as the maximum distance.
    const Case cases[] = {
        {ENEMY_FORM_TYPE_E01, 6.0f, 0, 0, true, true, -2.0f},
        {ENEMY_FORM_TYPE_E03, 6.0f, 0, 0, true, true, -2.0f},
        {ENEMY_FORM_TYPE_E01, 1000.0f, 0, 0, true, true, 0.75f},
        {ENEMY_FORM_TYPE_E03, 1000.0f, 0, 0, true, true, 0.65f},
        {ENEMY_FORM_TYPE_E01, -40.0f, 0, 0, true, true, -2.0f},
        {ENEMY_FORM_TYPE_E03, -40.0f, 0, 0, true, true, -3.0f},
        {ENEMY_FORM_TYPE_E01, -70.0f, 0, 0, true, true, -1.0f},
        {ENEMY_FORM_TYPE_E01, -70.0f, 1, 4, true, true, 0.35f},
        {ENEMY_FORM_TYPE_E03, -70.0f, 1, 4, true, true, -1.0f},
        {ENEMY_FORM_TYPE_E01, -70.0f, 0, 0, false, true, 0.5f},
        {ENEMY_FORM_TYPE_E01, 0.0f, 1, 4, true, false, -1.0f},
    };
    for (const Case& c : cases) {
        // z 1000: right before the camera (the hips stand 14 off the axis at x 0).
        const KaVector at =
            c.z == 1000.0f ? KaVector{-13.0f, 0.0f, 8.0f, 1.0f} : KaVector{0.0f, 0.0f, c.z, 1.0f};
        SoldierScene s(c.type, BehaviourSoldierMotions(), at);
        ASSERT_NE(s.form, nullptr);
        // Makes sure this place really lies within the full-volume range, since its cases expect
        // the plain 0.75 and 0.65.
        if (c.z == 1000.0f) {
            ASSERT_LE(HipsDistance(s), 12.0f);
        }
        s.game.stage = c.stage;
        s.game.scene = c.scene;
        s.form->SetExplodeSeByDistance(c.byDistance ? 1 : 0);
        // Call 88 switches the explosion sound off. That case stands at z 0 in the stage and scene
        // where the E01 is heard even from -70, so only the switch can explain the silence.
        if (!c.enabled) s.form->CallProc(88);
        const float d = HipsDistance(s);
        float expected = c.expected;
        if (expected < -1.5f) {
            const float scale = c.type == ENEMY_FORM_TYPE_E01 ? 0.75f : 0.65f;
            // The stored maximum of 77 sets the slope. At a distance of 31.25 an E01 gets (1 -
            // 19.25 / 77) x 0.75 = 0.5625; at 50.5 it would be 0.375 and is raised to 0.4. Both
            // types share this floor, unlike the landing footsteps.
            expected = d <= 12.0f ? scale : std::max(0.4f, (1.0f - (d - 12.0f) / 77.0f) * scale);
        }
        s.rig.sounds.plays.clear();
        s.form->PlayExplodeSe();
        const std::vector<float> volumes = VolumesOf(s, kBoom, 1);
        if (expected < 0.0f) {
            EXPECT_TRUE(volumes.empty()) << c.type << " at " << d;
        } else {
            ASSERT_EQ(volumes.size(), 1u) << c.type << " at " << d;
            EXPECT_NEAR(volumes[0], expected, 1e-5f) << c.type << " at " << d;
        }
    }
}

}  // namespace e01_behaviour_test
