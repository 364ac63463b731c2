// The E07 shot and killed: the state gate, what a shot records, the hurt overlays, the damage
// factors, the laser-sight kill, the explosion with its copy, the torn-off arm, the fall and the
// explosion-wave path.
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
#include "enemy/soldier/e07_form.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "game/data_mgr.h"
#include "physics/rigid_body.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/sound_ids.h"
#include "support/enemy/soldier/flying_soldier_bench.h"
#include "support/enemy/weapon_rig.h"

using namespace enemy;
using testsupport::DamageCall;
using testsupport::EffectsUnder;
using testsupport::E07Probe;
using testsupport::FlyingSoldierMotionLength;
using testsupport::FlyingSoldierOptions;
using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::NewE07Probe;
using testsupport::RegisterWithEnemyMgr;
using testsupport::SetExParams;
using testsupport::ViewSpacePosition;
using testsupport::kFlyingSoldierNodes;
using testsupport::BenchShot;

namespace e07_hits_test {

// Puts an E07 form on a test bench through hits, defeat and blasts, and checks its state, effects,
// bodies and motions after each step. A test builds a fresh bench from a tuning script, sends a
// hit with ShootPart or calls the form directly, then steps time with Frame or Frames. The last
// recorded shot links the steps: its part picks the arm that comes off and the fall motion, its
// direction the throw and the push. A test that expects a torn arm must therefore shoot that arm
// first. The hurt chance of 100 percent takes luck out of the overlay checks.
constexpr const char* kFallTuning =
    "ENEMY_HURT_PROBABILITY_PERCENTAGE = 100 ENEMY_E07_FALLING_FRAME_NUM = 30 ENEMY_E07_FALLING_INIT_SPEED = -1 "
    "ENEMY_E07_FALLING_GRAVITY_ACCELERATION = -60 ENEMY_E07_FALLING_SPEED_MIN = -3 "
    "ENEMY_E07_FALLING_SPEED_MAX = 0 ENEMY_E07_FALLING_SHOT_IMPULSE_FACTOR = 0.5 "
    "ENEMY_E07_FALLING_SHOT_IMPULSE_DAMPING = 0.25 EX_PARAM_NUM = 0";

// The probe constructor must be set here, because E07Of casts the bench's form to E07Probe and the
// tests reach into members through it.
FormBenchOptions E07Options(const char* script = kFallTuning) {
    FormBenchOptions options = FlyingSoldierOptions(ENEMY_FORM_TYPE_E07, script);
    options.constructor = &NewE07Probe;
    return options;
}

// Gives null when the bench did not build an E07Probe, so callers assert on the result before
// using it.
E07Probe* E07Of(FormBench& bench) {
    return dynamic_cast<E07Probe*>(bench.form);
}

// A shot on the part's hit body from the player, along `dir`.
ShotRecord ShootPart(FormBench& bench, int32_t part, float damage, const D3DXVECTOR3& dir = {0.0f, 0.0f, -1.0f},
                     int32_t kind = 0) {
    // The record is handed to OnShot by pointer and returned afterwards, so a caller sees what the
    // form wrote into it: a laser-sight head shot sent with damage 1 comes back with 100.
    ShotRecord shot = BenchShot(0, damage);
    Contact contact{};
    auto* form = dynamic_cast<EnemyForm_Humanoid*>(bench.form);
    const auto found = form->GetPartBodies().find(part);
    EXPECT_NE(found, form->GetPartBodies().end()) << part;
    // A part without a body has already failed the expectation above. Leaving here avoids
    // dereferencing the end iterator, and the shot goes back unsent.
    if (found == form->GetPartBodies().end()) return shot;
    RigidBody* body = found->second;
    contact.secondBody = body;
    const D3DXMATRIX world = body->GetWorldMatrix();
    // The hit point is the translation row of the body's world matrix, so the contact lies at the
    // body's own origin.
    contact.point = D3DXVECTOR3(world._41, world._42, world._43);
    shot.direction[0] = dir.x, shot.direction[1] = dir.y, shot.direction[2] = dir.z;
    bench.form->OnShot(kind, contact, &shot);
    return shot;
}

// Effects on binders under the form's own node: body-bound blast copies and 60-frame
// laser-sight effects (the eyes are neither).
struct SpineEffects {
    int32_t copies = 0;
    int32_t laserSights = 0;
    const UnrotatablePlixEffect* copy = nullptr;
};

// Counts by walking the scene nodes linked under the form's node, so effects placed under the
// scene root are not included. A form without a node gives zero counts and a null copy.
SpineEffects SpineEffectsOf(EnemyForm_E07* form) {
    SpineEffects found;
    SceneNode* own = form->GetNode();
    if (own == nullptr) return found;
    own->ForEachLinkedChild([&found](SceneNode* child) {
        // A node already marked dead may still be linked, and counting it would report an effect
        // that is on its way out.
        if (child->IsDead()) return;
        SceneObj* object = child->GetObject();
        // The order of the two casts matters. UnrotatablePlixEffect is itself a PlixEffect, so a
        // copy with a running 60-frame timer would be counted as a laser-sight effect if the
        // general cast came first.
        if (auto* copy = dynamic_cast<UnrotatablePlixEffect*>(object)) {
            ++found.copies;
            found.copy = copy;
        } else if (auto* effect = dynamic_cast<PlixEffect*>(object);
                   effect != nullptr && dynamic_cast<EyeEffect*>(object) == nullptr && effect->IsLifeTimerOn() &&
                   effect->GetLifeTime() == 60.0f) {
            ++found.laserSights;
        }
    });
    return found;
}

// Hurt motions are looked for in overlay slot 0; null means that nothing is playing there.
KaMotion* OverlayMotion(EnemyForm_E07* form) {
    return form->GetOverlaySlot(0).motion;
}

// SetState drops a request for the current state and, while in the explosion-wave state, each
// request tried here except the fall. TransformOut, OnBrokenIntoFragments and TransformIn still
// reach their states afterwards.
TEST(E07Hits, SetStateFromTheExplosionWaveTakesOnlyTheFall) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    std::vector<int32_t> heard;
    struct Listener {
        std::vector<int32_t>* heard;
        void On(int32_t state) { heard->push_back(state); }
    } listener{&heard};
    form->AddStateListener(EnemyForm::StateListener(&listener, &Listener::On));
    form->SetState(EFS_TRANSFORM_IN);  // the current state: dropped
    form->SetState(EFS_EXPLOSION_WAVE);
    form->SetState(EFS_MOVING);
    form->SetState(EFS_TRANSFORM_DEAD_END);
    EXPECT_EQ(form->GetState(), EFS_EXPLOSION_WAVE);
    form->SetState(EFS_FALLING_DOWN);
    EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
    // Five requests produce two notifications: the repeated state and the two refused ones stay
    // silent, so a listener hears real changes alone.
    EXPECT_EQ(heard, (std::vector<int32_t>{EFS_EXPLOSION_WAVE, EFS_FALLING_DOWN}));
    // The listener is a local declared after the bench and is destroyed before it. Removing it
    // also keeps the later transitions out of the recorded list.
    form->RemoveStateListener(EnemyForm::StateListener(&listener, &Listener::On));
    form->TransformOut(0);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT);
    form->OnBrokenIntoFragments();
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_DEAD_END);
    form->TransformIn(0);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_IN);
}

// Starts from a hit that is recorded and changes one condition at a time. Shooter kinds 0 and 1
// are stored; kind 2, an enemy that cannot be killed, or zero hit points leave the fields at their
// initial values of -1, 0 and a zero direction.
TEST(E07Hits, ShotsAreRecordedOnlyWhileKillableWithLifeLeft) {
    struct Case {
        int32_t kind;
        bool killable;
        float hp;
        bool records;
    };
    const Case cases[] = {{0, true, 100.0f, true},  {1, true, 100.0f, true},  {2, true, 100.0f, false},
                          {0, false, 100.0f, false}, {0, true, 0.0f, false}};
    for (const Case& c : cases) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        bench.enemy->SetKillable(c.killable ? 1 : 0);
        bench.enemy->SetHitPoints(c.hp);
        // The direction has unit length (0.36 + 0.64 = 1), and its x of 0.6 differs from the
        // initial 0, so a stored direction can be told from an untouched one.
        ShootPart(bench, kE07PartRightLowerArm, 1.0f, D3DXVECTOR3(0.6f, 0.0f, -0.8f), c.kind);
        EXPECT_EQ(form->GetLastShotPart(), c.records ? kE07PartRightLowerArm : -1) << c.kind;
        EXPECT_EQ(form->GetLastShooterKind(), c.records ? c.kind : 0) << c.kind;
        EXPECT_FLOAT_EQ(form->GetLastShotDir().x, c.records ? 0.6f : 0.0f) << c.kind;
    }
}

// Head and spine share motion 24, the left arm parts use 25 and the right arm parts 26. The
// overlay plays while transforming in, moving or starting an attack; during the attack, its end
// and the fall the same hit leaves the slot empty.
TEST(E07Hits, HurtOverlaysByPartInTheEarlyStatesBehindTheGate) {
    struct Case {
        int32_t state;
        int32_t part;
        int32_t motion;  // -1: none
    };
    const Case cases[] = {{EFS_TRANSFORM_IN, kE07PartHead, 24},   {EFS_MOVING, kE07PartSpine, 24},
                          {EFS_ATTACK_IN, kE07PartLeftUpperArm, 25}, {EFS_MOVING, kE07PartLeftLowerArm, 25},
                          {EFS_MOVING, kE07PartRightUpperArm, 26},   {EFS_MOVING, kE07PartRightLowerArm, 26},
                          {EFS_ATTACKING, kE07PartHead, -1},         {EFS_ATTACK_OUT, kE07PartHead, -1},
                          {EFS_FALLING_DOWN, kE07PartHead, -1}};
    for (const Case& c : cases) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        // Moves the clock well beyond the 25-frame gate before the first shot, so that shot is not
        // held back by the gate.
        bench.AdvanceGameTime(100);
        form->ForceState(c.state);
        ShootPart(bench, c.part, 1.0f);
        EXPECT_EQ(OverlayMotion(form), c.motion >= 0 ? DataMgr_GetNodeMotion(kE07Bank, c.motion) : nullptr)
            << c.state << " " << c.part;
        if (c.motion < 0) continue;
        // The overlay starts at weight 0 and has to blend in, so right after the shot the motion
        // is set but does not yet show.
        EXPECT_FLOAT_EQ(form->GetOverlaySlot(0).fadeOut, 15.0f);
        EXPECT_FLOAT_EQ(form->GetOverlaySlot(0).weight, 0.0f);
        // Another within 25 frames plays nothing new; after them it does.
        form->StopOverlayMotions();
        // The boundary is strict: at exactly 25 frames after the first hurt the gate still holds,
        // and one frame more opens it. The slot was emptied beforehand, so a null motion here
        // proves that this shot started nothing.
        bench.AdvanceGameTime(25);
        ShootPart(bench, c.part, 1.0f);
        EXPECT_EQ(OverlayMotion(form), nullptr) << c.state;
        bench.AdvanceGameTime(1);
        ShootPart(bench, c.part, 1.0f);
        EXPECT_NE(OverlayMotion(form), nullptr) << c.state;
    }
}

// From 100 hit points a damage of 10 costs 5 while transforming in (factor 0.5, leaving 95), 15
// while attacking (factor 1.5, leaving 85), and the plain 10 while moving or starting an attack.
TEST(E07Hits, HalfDamageComingInAndOneAndAHalfWhileStriking) {
    struct Case {
        int32_t state;
        float hp;
    };
    const Case cases[] = {{EFS_TRANSFORM_IN, 95.0f}, {EFS_ATTACKING, 85.0f}, {EFS_MOVING, 90.0f}, {EFS_ATTACK_IN, 90.0f}};
    for (const Case& c : cases) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        form->ForceState(c.state);
        bench.enemy->ApplyDamage(10.0f);
        EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), c.hp) << c.state;
    }
}

// With the laser sight on, both hits kill at once although they carry a damage of 1. The head shot
// gets there by raising the shot's damage to the full 100; the spine shot keeps its 1 and the hit
// points still end at zero or below.
TEST(E07Hits, LaserSightHeadShotKillsWithItsBlastAndSpineEffect) {
    struct Case {
        int32_t part;
        bool wholeLife;
    };
    for (const Case c : {Case{kE07PartHead, true}, Case{kE07PartSpine, false}}) {
        FormBenchOptions options = E07Options();
        options.extraEffects = {97, 135, 309};  // no ordinary blast in the bank
        FormBench bench(options);
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        // Power-up value 4 for player 0 turns the hits below into laser-sight kills. It has to be
        // set before the shot, since the kill is decided inside OnShot.
        bench.side.powerUp[0] = 4;
        // Counted just before the shot, so effects already in the scene do not disturb the
        // difference checked below.
        const size_t before = EffectsUnder(SceneMgr_GetRootNode()).size();
        const ShotRecord shot = ShootPart(bench, c.part, 1.0f);
        // A head shot takes the whole life; any laser-sight hit kills through the humanoid.
        EXPECT_FLOAT_EQ(shot.damage, c.wholeLife ? 100.0f : 1.0f) << c.part;
        EXPECT_TRUE(form->IsLaserSightKill());
        EXPECT_LE(bench.enemy->GetHitPoints(), 0.0f);
        EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
        // The blast of effect 135 under the root, its copy and the laser-sight effect on the spine.
        EXPECT_EQ(EffectsUnder(SceneMgr_GetRootNode()).size(), before + 1);
        const SpineEffects spine = SpineEffectsOf(form);
        EXPECT_EQ(spine.copies, 1);
        EXPECT_EQ(spine.laserSights, 1);
    }
}

// The wave reaction flag governs two things, the blast under the root and its copy on the body.
// With the flag at 0 both are missing, while the laser-sight effect, the torn arm and the sound
// still happen.
TEST(E07Hits, ExplodeBlastsOnlyWithTheEffectFlagButAlwaysTearsTheArmAndPlaysTheCue) {
    for (const int32_t reaction : {1, 0}) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        // Records the left lower arm as the last part hit. Explode then takes off the whole arm,
        // which is filed under the upper arm's part.
        ShootPart(bench, kE07PartLeftLowerArm, 1.0f, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        // Set directly, because this bench has no laser-sight power-up; without it the count of
        // one laser-sight effect below would not be met.
        form->m_LaserSightKill = 1;
        form->SetWaveReaction(reaction);
        const size_t before = EffectsUnder(SceneMgr_GetRootNode()).size();
        form->Explode(0);
        EXPECT_EQ(EffectsUnder(SceneMgr_GetRootNode()).size(), before + (reaction != 0 ? 1u : 0u)) << reaction;
        const SpineEffects spine = SpineEffectsOf(form);
        EXPECT_EQ(spine.copies, reaction != 0 ? 1 : 0);
        EXPECT_EQ(spine.laserSights, 1);
        if (spine.copy != nullptr) {
            EXPECT_FLOAT_EQ(spine.copy->m_TimeScale, 2.0f);
            EXPECT_EQ(spine.copy->m_AutoRemove, 1);
        }
        EXPECT_TRUE(form->IsArmDetached());
        EXPECT_EQ(form->GetDetachedBodies().count(kE07PartLeftUpperArm), 1u);
        // Has to stop the test on failure, since calling back() on an empty vector is undefined.
        ASSERT_FALSE(bench.rig.sounds.plays.empty());
        EXPECT_EQ(bench.rig.sounds.plays.back().first, SND_SE_ENEMYDIE_DIE_BOOM);
        EXPECT_FLOAT_EQ(bench.rig.sounds.plays.back().second, 0.42f);
    }
}

// Whichever half of an arm was hit, the arm leaves as one body under its upper-arm part. A head or
// spine hit still sets the detached flag, but creates no fragment and puts no filter on the base
// motion.
TEST(E07Hits, OnlyAnArmHitTearsItsArmWithAHorizontalThrow) {
    struct Case {
        int32_t part;
        D3DXVECTOR3 dir;
        int32_t torn;        // -1: nothing comes off
        D3DXVECTOR3 velocity;  // of the torn arm
    };
    // The throw has speed 10 along (3, 0, -1) for the left arm, whose length is the root of 10, so
    // s is about 3.162 and the velocity about (9.487, 0, -3.162). The right arm uses k = -3 and
    // flies the other way in x. A purely vertical shot has no horizontal part, and its velocity
    // must stay zero instead of being scaled up from nothing.
    const float s = 10.0f / std::sqrt(10.0f);
    const Case cases[] = {
        // D = (0, 0, -1): v = (D.x - k D.z, 0, D.z + k D.x) = (k, 0, -1).
        {kE07PartLeftUpperArm, {0.0f, 0.0f, -1.0f}, kE07PartLeftUpperArm, {3.0f * s, 0.0f, -s}},
        {kE07PartLeftLowerArm, {0.0f, 0.0f, -1.0f}, kE07PartLeftUpperArm, {3.0f * s, 0.0f, -s}},
        {kE07PartRightLowerArm, {0.0f, 0.0f, -1.0f}, kE07PartRightUpperArm, {-3.0f * s, 0.0f, -s}},
        {kE07PartRightUpperArm, {0.0f, -1.0f, 0.0f}, kE07PartRightUpperArm, {0.0f, 0.0f, 0.0f}},
        {kE07PartHead, {0.0f, 0.0f, -1.0f}, -1, {}},
        {kE07PartSpine, {0.0f, 0.0f, -1.0f}, -1, {}},
    };
    for (const Case& c : cases) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        ShootPart(bench, c.part, 1.0f, c.dir);
        form->SetArmDetached(1);
        EXPECT_TRUE(form->IsArmDetached());
        if (c.torn < 0) {
            EXPECT_TRUE(form->GetDetachedBodies().empty()) << c.part;
            EXPECT_EQ(form->GetBaseSlot(0).allChannelsFilter, nullptr);
            continue;
        }
        ASSERT_EQ(form->GetDetachedBodies().size(), 1u) << c.part;
        RigidBody* arm = form->GetDetachedBodies().at(c.torn);
        EXPECT_EQ(arm->GetMask() & (1u << 24), 0u);
        EXPECT_FLOAT_EQ(dynamic_cast<FragmentRigidBody*>(arm)->GetGravityScale(), 0.5f);
        const btVector3 v = arm->GetLibraryBody()->getLinearVelocity();
        EXPECT_NEAR(v.x(), c.velocity.x, 1e-4f) << c.part;
        EXPECT_NEAR(v.y(), 0.0f, 1e-4f) << c.part;
        EXPECT_NEAR(v.z(), c.velocity.z, 1e-4f) << c.part;
        // Bullet stores the inverse mass, so the mass of 50 is checked through its reciprocal.
        EXPECT_NEAR(1.0f / arm->GetLibraryBody()->getInvMass(), 50.0f, 1e-3f);
        // The base motion leaves the arm's four nodes to the fragment.
        MotionSlotFilter filter = form->GetBaseSlot(0).allChannelsFilter;
        ASSERT_NE(filter, nullptr);
        // The filter answers 0 for the nodes the base motion must leave alone: 2 to 5 for the left
        // arm, 14 to 17 for the right. The other nodes answer 1 and stay animated.
        const int32_t first = c.torn == kE07PartLeftUpperArm ? 2 : 14;
        for (int32_t node = 0; node < kFlyingSoldierNodes; ++node)
            EXPECT_EQ(filter(node), node >= first && node <= first + 3 ? 0 : 1) << node;
        // The arm's model node follows the fragment body once it moves.
        bench.Frames(3);
        KaMatrix pose;
        form->GetNodeMatrix(&pose, form->GetBodyPartNode(c.torn), 0);
        // Element 12 is the x translation; a broken fragment pose would show up here as a NaN or
        // an infinity.
        EXPECT_TRUE(std::isfinite(pose.m[12]));
        // Switching the arm back releases the fragment; once is enough.
        form->SetArmDetached(0);
        EXPECT_TRUE(form->GetDetachedBodies().empty());
        // The second call finds no fragment left to release and must do nothing.
        form->SetArmDetached(0);
        EXPECT_FALSE(form->IsArmDetached());
    }
}

// Follows one fall from the kill to the removal. The timer starts at 45 and loses 1 per frame: 30
// frames of darkening down to 15, then 15 frames of fading. The speed step of -1 per frame comes
// from the gravity of -60 divided by 60 frames.
TEST(E07Hits, FallPushClampedSpeedDarkeningFadeAndRemoval) {
    // The fall speed starts at -1 and grows by -1 per frame, clamped at -3 (bounds in either order).
    for (const char* bounds : {"ENEMY_E07_FALLING_SPEED_MIN = -3 ENEMY_E07_FALLING_SPEED_MAX = 0",
                               "ENEMY_E07_FALLING_SPEED_MIN = 0 ENEMY_E07_FALLING_SPEED_MAX = -3"}) {
        const std::string script = std::string(kFallTuning) + " " + bounds;
        FormBench bench(E07Options(script.c_str()));
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        form->ForceState(EFS_MOVING);
        // Written directly instead of shooting, so no arm is recorded as hit and the plain fall
        // motion 14 is chosen. The factor 0.5 turns this direction into the push (1, 0, -2)
        // expected below.
        form->m_LastShotDir = D3DXVECTOR3(2.0f, 0.0f, -4.0f);
        bench.enemy->SetHitPoints(0.0f);
        form->OnDefeated();
        EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
        EXPECT_EQ(form->GetBaseSlot(0).motion, DataMgr_GetNodeMotion(kE07Bank, 14));
        EXPECT_FLOAT_EQ(form->GetAttackTimer(), 45.0f);
        EXPECT_FLOAT_EQ(form->GetFallSpeed(), -1.0f);
        EXPECT_EQ(form->GetFallImpulse(), D3DXVECTOR3(1.0f, 0.0f, -2.0f));
        KaVector start{};
        bench.enemy->GetPathPosition(&start);
        bench.Frame();
        // Frame 1: speed -2, offset -2/60; the undamped push (x dropped in the enemy's frame) moves z.
        EXPECT_FLOAT_EQ(form->GetFallSpeed(), -2.0f) << bounds;
        EXPECT_NEAR(form->GetFallOffset().y, -2.0f / 60.0f, 1e-6f);
        // The damping of 0.25 acts after the move: the frame travels the full -2 in z, then the
        // push shrinks to -2 x 0.75 = -1.5.
        EXPECT_NEAR(form->GetFallImpulse().z, -1.5f, 1e-6f);
        KaVector at{};
        bench.enemy->GetPathPosition(&at);
        EXPECT_NEAR(at.x - start.x, 0.0f, 1e-5f);
        EXPECT_NEAR(at.z - start.z, -2.0f, 1e-5f);
        EXPECT_NEAR(at.y - start.y, -2.0f / 60.0f, 1e-5f);
        bench.Frames(5);
        // After six frames the unclamped speed would be -7; the clamp holds it at -3 whichever way
        // round the bounds are given.
        EXPECT_FLOAT_EQ(form->GetFallSpeed(), -3.0f) << bounds;
        // Darkening from 45 frames down to 15, then the fade to 0.2.
        EXPECT_NEAR(form->GetColor()[0], -(1.0f - (form->GetAttackTimer() - 15.0f) / 30.0f), 1e-5f);
        EXPECT_FLOAT_EQ(form->GetAlpha(), 1.0f);
        while (form->GetAttackTimer() > 16.0f) bench.Frame();
        EXPECT_NEAR(form->GetColor()[0], -(1.0f - (form->GetAttackTimer() - 15.0f) / 30.0f), 1e-5f);
        // At timer 16 the offset is -(1 - 1 / 30), about -0.967, so darkening is nearly complete
        // just before the fade begins.
        EXPECT_LT(form->GetColor()[0], -0.9f);
        bench.Frames(5);
        const float t = form->GetAttackTimer();
        // At timer 11 the alpha is (4 / 15) x 0.2 + 11 / 15, about 0.787. The blend heads for 0.2,
        // not 0, so the enemy is still faintly visible when it is removed.
        EXPECT_NEAR(form->GetAlpha(), (1.0f - t / 15.0f) * 0.2f + t / 15.0f, 1e-5f);
        // Removed when the timer runs out: 45 frames after the kill.
        bench.Frames(10);
        EXPECT_FALSE(bench.enemy->IsFinished());
        EXPECT_FLOAT_EQ(form->GetAttackTimer(), 1.0f);
        bench.Frame();
        EXPECT_TRUE(bench.enemy->IsFinished());
    }
}

// The arm recorded by the killing shot selects both the motion and the sideways drift per frame:
// 15 and -0.1 for the left arm, 16 and +0.1 for the right.
TEST(E07Hits, AnArmKillFallsWithItsOwnMotionAndDriftsToItsSide) {
    struct Case {
        int32_t part;
        int32_t motion;
        float drift;
    };
    for (const Case c : {Case{kE07PartLeftUpperArm, 15, -0.1f}, Case{kE07PartRightLowerArm, 16, 0.1f}}) {
        FormBench bench(E07Options());
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        form->ForceState(EFS_MOVING);
        // A damage of 500 kills within this one shot, which also tears the arm off. The direction
        // is straight up, so no horizontal push mixes with the drift measured below.
        ShootPart(bench, c.part, 500.0f, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
        ASSERT_EQ(form->GetState(), EFS_FALLING_DOWN);
        EXPECT_EQ(form->GetBaseSlot(0).motion, DataMgr_GetNodeMotion(kE07Bank, c.motion));
        EXPECT_EQ(form->GetDetachedBodies().size(), 1u);
        KaVector start{};
        bench.enemy->GetPathPosition(&start);
        bench.Frame();
        KaVector at{};
        bench.enemy->GetPathPosition(&at);
        EXPECT_NEAR(at.x - start.x, c.drift, 1e-5f) << c.part;
    }
}

// Defeat by a wave takes two steps. OnDefeatedByExplosionWave tears the arm and enters the wave
// state at once; the next frame pushes the fragment and starts the fall.
TEST(E07Hits, AnExplosionWaveKillTearsTheArmPushesItAndFalls) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    form->ForceState(EFS_MOVING);
    // A weak hit that only records which arm is to come off. Its vertical direction gives the
    // fragment no horizontal throw.
    ShootPart(bench, kE07PartRightUpperArm, 1.0f, D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    const float up[3] = {0.0f, 1.0f, 0.0f};
    // Stores an upward hit for the form to use as the push, so it must be registered before the
    // defeat is reported.
    ASSERT_TRUE(bench.enemy->RegisterExplosionHit(up, 0, 5.0f, 7));
    bench.enemy->SetHitPoints(0.0f);
    form->SetArmDetached(0);
    form->OnDefeatedByExplosionWave();
    EXPECT_EQ(form->GetState(), EFS_EXPLOSION_WAVE);
    // Only the fall is taken from here.
    form->SetState(EFS_MOVING);
    EXPECT_EQ(form->GetState(), EFS_EXPLOSION_WAVE);
    ASSERT_EQ(form->GetDetachedBodies().size(), 1u);
    const float before = form->GetDetachedBodies().begin()->second->GetLibraryBody()->getLinearVelocity().y();
    bench.Frame();
    EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
    EXPECT_TRUE(form->IsArmDetached());
    const float after = form->GetDetachedBodies().begin()->second->GetLibraryBody()->getLinearVelocity().y();
    // Gravity alone would lower the vertical speed, so the rise has to come from the upward wave.
    EXPECT_GT(after, before);
}

// Explode creates one ripple whose radius shrinks from the maximum to the minimum as the blast
// gets farther from the camera. At range 20 and distance 10 it would be 0.5 x 1 + 0.5 x 3 = 2. The
// same explosion puts the blast light on the root effect and on the body's copy.
TEST(E07Hits, BlastLightOnBothCopiesAndARippleByCameraDistance) {
    struct Case {
        float range;   // ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST
        float radius;  // min 1, max 3; -1: by the blast's distance d from the camera
    };
    // 20: (d / 20) x 1 + (1 - d / 20) x 3; 5: d clamped to the range, the minimum; 0: the
    // minimum; -5: d clamped into [-5, 0], so 0 and the maximum.
    const Case cases[] = {{20.0f, -1.0f}, {5.0f, 1.0f}, {0.0f, 1.0f}, {-5.0f, 3.0f}};
    for (const Case& c : cases) {
        const std::string script = std::string(kFallTuning) +
                                   " BLAST_LIGHT_FRAME = 21 BLAST_LIGHT_COLOR = 1193046.7 BLAST_LIGHT_FALLOFF_START = 2 "
                                   "BLAST_LIGHT_FALLOFF_END = 6 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS = 1 "
                                   "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS = 3 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = " +
                                   std::to_string(c.range);
        FormBench bench(E07Options(script.c_str()));
        E07Probe* form = E07Of(bench);
        ASSERT_NE(form, nullptr);
        std::vector<WaterWaveAddCall> ripples;
        WaterWave_RecordAddsForTest(&ripples);
        form->Explode(0);
        // Recording goes into a local vector, so it is switched off right after the explosion,
        // before the vector goes out of scope.
        WaterWave_RecordAddsForTest(nullptr);
        ASSERT_EQ(ripples.size(), 1u) << c.range;
        const WaterWaveAddCall& r = ripples[0];
        // The bench camera stands at (0, 0, 10), hence the 10 taken off z.
        const float d = std::sqrt(r.x * r.x + r.y * r.y + (r.z - 10.0f) * (r.z - 10.0f));
        // The expected radii hold just for a distance between 5 and 20: below 5 the second case
        // would not clamp, and above 20 the first would.
        ASSERT_GT(d, 5.0f);
        ASSERT_LT(d, 20.0f);
        const float want = c.radius >= 0.0f ? c.radius : d / 20.0f + (1.0f - d / 20.0f) * 3.0f;
        EXPECT_NEAR(r.endPhase, want, 1e-4f) << c.range;
        EXPECT_FLOAT_EQ(ripples[0].startSpeed, 0.01f);
        const std::vector<PlixEffect*> blasts = EffectsUnder(SceneMgr_GetRootNode());
        ASSERT_FALSE(blasts.empty());
        const SpineEffects spine = SpineEffectsOf(form);
        ASSERT_NE(spine.copy, nullptr);
        for (const PlixEffect* effect : {static_cast<const PlixEffect*>(blasts.back()),
                                         static_cast<const PlixEffect*>(spine.copy)}) {
            const PlixBlastLight& light = effect->GetBlastLight();
            EXPECT_EQ(light.type, 1);
            EXPECT_FLOAT_EQ(light.total, 21.0f);
            // 1193046.7 drops its fraction: 0x123456.
            EXPECT_FLOAT_EQ(light.red, 0x12 / 255.0f);
            EXPECT_FLOAT_EQ(light.blue, 0x56 / 255.0f);
            EXPECT_FLOAT_EQ(light.falloffEnd, 6.0f);
        }
    }
}

// Detaching replaces the arm's hit volume with a fragment at the same place. The old volume stays
// in the part map but gets mask 0, no simulation and no debug drawing, while the other arm keeps
// its mask.
TEST(E07Hits, TheTornArmsHitVolumeIsSwitchedOff) {
    FormBench bench(E07Options());
    E07Probe* form = E07Of(bench);
    ASSERT_NE(form, nullptr);
    ShootPart(bench, kE07PartLeftUpperArm, 1.0f);
    RigidBody* volume = form->GetPartBodies().at(kE07PartLeftUpperArm);
    RigidBody* other = form->GetPartBodies().at(kE07PartRightUpperArm);
    // Read before the arm comes off, so the later comparison shows that detaching one arm leaves
    // the other's mask alone.
    const uint32_t otherMask = other->GetMask();
    form->SetArmDetached(1);
    EXPECT_EQ(volume->GetMask(), 0u);
    EXPECT_EQ(volume->GetLibraryBody()->getActivationState(), DISABLE_SIMULATION);
    EXPECT_NE(volume->GetLibraryBody()->getCollisionFlags() & btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT, 0);
    EXPECT_EQ(other->GetMask(), otherMask);
    // The fragment starts where the hit volume was.
    const D3DXMATRIX at = volume->GetWorldMatrix();
    const D3DXMATRIX arm = form->GetDetachedBodies().at(kE07PartLeftUpperArm)->GetWorldMatrix();
    EXPECT_NEAR(arm._41, at._41, 1e-4f);
    EXPECT_NEAR(arm._43, at._43, 1e-4f);
}

}  // namespace e07_hits_test
