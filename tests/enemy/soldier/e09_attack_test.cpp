// The E09 attack in camera space (re-parenting, target, timers, the approach easing, the strike and
// the leave) and its explosion into a wreck.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/script/enemy_script.h"
#include "enemy/soldier/e09_form.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "game/data_mgr.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/flying_soldier_bench.h"
#include "support/enemy/vehicle_bench.h"
#include "support/enemy/weapon_rig.h"

using namespace enemy;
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

namespace e09_attack_test {

// Both ends of each pair are equal, so the timing is 60 and the power 9.8 however a value is
// picked between them. The impulse factors of 0 remove the random push from the explosion, and the
// parameter count of 0 lets attacks run without values unless a test sets some.
constexpr const char* kE09Tuning =
    "ENEMY_ST1_E09 = { AtkTiming = { [3] = { 60, 60 } }, Pow = { [3] = { 9.8, 9.8 } } } "
    "ENEMY_E09_DAMAGE_IGNORE_AFTER_ATTACK = 12 EX_PARAM_NUM = 0 "
    "EXPLOSION_IMPULSE_FACTOR_MIN = 0 EXPLOSION_IMPULSE_FACTOR_MAX = 0 "
    "BLAST_LIGHT_FRAME_SHORT = 14 BLAST_LIGHT_COLOR_WEAK = 1193046.7 BLAST_LIGHT_FALLOFF_START_TINY = 1 "
    "BLAST_LIGHT_FALLOFF_END_TINY = 2";

// The constructor is replaced so that the bench builds the probe class, whose extra access the
// tests use. Without it the cast in the next helper would give null.
FormBenchOptions E09Options(const char* script = kE09Tuning) {
    FormBenchOptions options = FlyingSoldierOptions(ENEMY_FORM_TYPE_E09, script);
    options.constructor = &NewE09Probe;
    return options;
}

// Gives null when the bench has no form or one of another class, so each test asserts the result
// before using it.
E09Probe* E09Of(FormBench& bench) {
    return dynamic_cast<E09Probe*>(bench.form);
}

// The tests compare motions by pointer, which works because the form and this helper fetch them
// from the same data manager.
KaMotion* Bank23(int32_t index) {
    return DataMgr_GetNodeMotion(kE09FormBank, index);
}

// Goes through the placeholder unchecked, so it is only for an enemy that still has one. After an
// attack has begun its position is in camera space.
SceneNode* PlaceNodeOf(FormBench& bench) {
    return bench.enemy->GetPlaceholder()->GetNode();
}

// The E09 standing at world (x, y, z) in front of the camera at (0, 0, 10).
void StandAt(FormBench& bench, float x, float y, float z) {
    bench.enemy->SetPosition(KaVector{x, y, z, 1.0f});
    // The frame lets the new position reach the nodes before the attack reads them; the attack
    // fixes its starting point from there.
    bench.Frame();
}

TEST(E09Attack, MovesUnderTheCameraAndAimsAtHalfItsXClamped) {
    struct Case {
        float x;
        std::vector<double> params;
        float targetX;
        float targetY;
    };
    // The target's x is half of the E09's x, held within 0.7 to either side: 2 gives 1 and is cut
    // to 0.7, -0.4 gives -0.2, and -3 gives -1.5 and is cut to -0.7. The height comes from the
    // second value and is 0 when fewer than two are passed.
    const Case cases[] = {{2.0f, {}, 0.7f, 0.0f},           {-0.4f, {1.0, 0.25}, -0.2f, 0.25f},
                          {-3.0f, {1.0}, -0.7f, 0.0f},      {0.6f, {0.0, -0.5, 4.0}, 0.3f, -0.5f}};
    for (const Case& c : cases) {
        FormBench bench(E09Options());
        E09Probe* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        // The attachment is asked for by enemy id through the manager, so the enemy must be
        // registered there for the question to find it.
        RegisterWithEnemyMgr(bench.enemy);
        StandAt(bench, c.x, 0.5f, 4.0f);
        EXPECT_FALSE(EnemyMgr_E09GetIsAttachedToCamera(bench.enemy->GetId()));
        // A value left in EX_PARAM2 by an earlier call counts only when this call passed two.
        SetExParams({0.0, 9.0});
        SetExParams(c.params);
        KaObject3D* hoverModel = form->GetObject3D();
        form->Attack(0);
        EXPECT_EQ(form->GetState(), EFS_ATTACK_IN);
        EXPECT_EQ(bench.enemy->GetNode()->GetParent(), SceneMgr_GetCameraNode());
        EXPECT_TRUE(EnemyMgr_E09GetIsAttachedToCamera(bench.enemy->GetId()));
        // The path motion is taken off the placeholder, so that it cannot move the node while the
        // attack steers it in camera space.
        EXPECT_EQ(bench.enemy->GetPlaceholder()->GetMotion(), nullptr);
        // The attack swaps the model as well as the motion. A pointer to the model taken before
        // the attack no longer names the one being shown.
        EXPECT_NE(form->GetObject3D(), hoverModel);
        EXPECT_NEAR(form->GetFlightStart().x, c.x, 1e-4f);
        // The world z of 4 seen from the camera at z = 10 is 4 - 10 = -6, since the start is
        // already stored in camera space.
        EXPECT_NEAR(form->GetFlightStart().z, -6.0f, 1e-4f);
        EXPECT_NEAR(form->GetFlightTarget().x, c.targetX, 1e-5f) << c.x;
        EXPECT_FLOAT_EQ(form->GetFlightTarget().y, c.targetY) << c.x;
        EXPECT_EQ(form->GetFlightTarget().z, 0.0f);
        EXPECT_FLOAT_EQ(form->GetApproachExponent(), 0.5f);
        // Timer: the attacking motion's length plus the attack timing; the attack-in motion plays
        // over the timing.
        const float attacking = FlyingSoldierMotionLength(form->GetSide() ? 9 : 11);
        const int32_t in = form->GetSide() ? 14 : 15;
        EXPECT_FLOAT_EQ(form->GetTimer(), attacking + 60.0f);
        EXPECT_EQ(form->GetBaseSlot(0).motion, Bank23(in));
        // Length divided by 60 is the speed at which the attack-in motion fills exactly the 60
        // frames of the timing, whatever its own length is.
        EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, FlyingSoldierMotionLength(in) / 60.0f);
        // The world place is kept.
        bench.Frame();
        KaMatrix world;
        bench.enemy->GetWorldMatrix(&world);
        // The tolerance is wide because the frame just run already moves the E09 a little along
        // its approach.
        EXPECT_NEAR(world.m[12], c.x, 0.05f);
    }
}

TEST(E09Attack, ApproachEasingInItsThreeRegimes) {
    struct Case {
        float p;
        float eased;
    };
    // At or below 0 and for NaN the result is 0, and above 1 it stays 1. From 0.05 on it is the
    // power, so 0.64 gives 0.8 with exponent 0.5. Below 0.05 a straight line leads from 0 to the
    // power's value there: 0.025 is half way and gives half of the root of 0.05, about 0.112. The
    // two pieces meet without a jump.
    const Case cases[] = {{-0.5f, 0.0f},  {0.0f, 0.0f},   {0.025f, std::sqrt(0.05f) * 0.5f},
                          {0.05f, std::sqrt(0.05f)},     {0.64f, 0.8f}, {1.0f, 1.0f}, {3.0f, 1.0f},
                          {std::nanf(""), 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(EnemyForm_E09::EaseApproach(c.p, 0.5f), c.eased, 1e-6f) << c.p;
    // With exponent 1 the power is the input itself, so 0.5 stays 0.5.
    EXPECT_NEAR(EnemyForm_E09::EaseApproach(0.5f, 1.0f), 0.5f, 1e-6f);
}

TEST(E09Attack, TimelineStrikeOnceOnTheTargetSideThenLeave) {
    // The sign of x decides which player is hit, so the whole timeline is run once on each side.
    for (const float x : {0.8f, -0.8f}) {
        FormBench bench(E09Options());
        E09Probe* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        RecordDamage(bench);
        StandAt(bench, x, 0.0f, 4.0f);
        form->Attack(0);
        const float l4 = FlyingSoldierMotionLength(form->GetSide() ? 9 : 11);
        int32_t frames = 0;
        // The limit of 200 frames ends the loop if the state never changes; the frame count below
        // then fails instead of the test hanging.
        while (form->GetState() == EFS_ATTACK_IN && frames < 200) {
            bench.Frame();
            ++frames;
        }
        // 60 frames of attack-in; the 61st turns to the attacking motion at speed 1 with its cue.
        EXPECT_EQ(frames, 61);
        // Fatal on purpose: in another state the next loop would not run and the checks on the
        // strike would say nothing.
        ASSERT_EQ(form->GetState(), EFS_ATTACKING);
        EXPECT_EQ(bench.rig.sounds.Count(SND_SE_ENEMYATTACK_ATTACK_E09), 1);
        EXPECT_EQ(form->GetBaseSlot(0).motion, Bank23(form->GetSide() ? 9 : 11));
        EXPECT_FLOAT_EQ(form->GetBaseSlot(0).speed, 1.0f);
        int32_t attacking = 0;
        bool due = false;
        while (form->GetState() == EFS_ATTACKING && attacking < 200) {
            // The strike comes in the first frame that starts at motion frame 7 or later.
            due = due || form->GetMotionFrame() >= 7.0f;
            bench.Frame();
            ++attacking;
            EXPECT_EQ(bench.rig.damage.calls.size(), due ? 1u : 0u) << attacking;
        }
        // The timer ends this phase, and up to one frame of rounding is allowed against the length
        // of the motion.
        EXPECT_NEAR(static_cast<float>(attacking), l4, 1.0f);
        ASSERT_EQ(bench.rig.damage.calls.size(), 1u);
        const auto& hit = bench.rig.damage.calls[0];
        // An E09 at x = 0.8 strikes player 1 and one at -0.8 strikes player 0; zero would count as
        // the right side.
        EXPECT_EQ(hit.player, x >= 0.0f ? 1 : 0);
        EXPECT_EQ(hit.attacker, 8);
        EXPECT_EQ(hit.source, 2);
        // The power of 9.8 arrives as a whole number with its fraction cut off, not rounded, hence
        // 9.
        EXPECT_EQ(hit.damage, 9);
        EXPECT_TRUE(form->IsAttackHitDone());
        // Facing the camera at the end of the approach.
        const KaMatrix& local = PlaceNodeOf(bench)->GetLocalMatrix();
        EXPECT_NEAR(local.m[0], 1.0f, 0.05f);
        EXPECT_NEAR(local.m[10], 1.0f, 0.05f);
        // The leave: 20 frames sinking from where the attack ended, then removal.
        ASSERT_EQ(form->GetState(), EFS_ATTACK_OUT);
        EXPECT_EQ(form->GetBaseSlot(0).motion, Bank23(form->GetSide() ? 10 : 12));
        // On leaving, the form takes the place where the attack ended as its new flight start, so
        // the sinking is measured from there. Only y changes; x stays.
        const D3DXVECTOR3 from = form->GetFlightStart();
        bench.Frames(10);
        const KaVector& mid = PlaceNodeOf(bench)->GetPosition();
        EXPECT_LT(mid.y, from.y);
        EXPECT_NEAR(mid.x, from.x, 1e-4f);
        EXPECT_FALSE(bench.enemy->IsFinished());
        // With these nine, 19 of the 20 frames are over and the enemy must still be there. The
        // single frame after them removes it.
        bench.Frames(9);
        EXPECT_FALSE(bench.enemy->IsFinished());
        bench.Frame();
        EXPECT_TRUE(bench.enemy->IsFinished());
        // The leave must not strike again, so the count from the attack still stands.
        EXPECT_EQ(bench.rig.damage.calls.size(), 1u);
    }
}

TEST(E09Attack, TheApproachEndsFacingTheCamera) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    StandAt(bench, 0.5f, 0.0f, 4.0f);
    // A turned camera: the start orientation in camera space is no identity.
    bench.rig.PoseCamera(KaVector{0.0f, 0.0f, 10.0f, 1.0f}, KaVector{4.0f, 1.0f, 0.0f, 1.0f});
    // The frame brings the turned camera into effect before the attack converts the E09's
    // orientation into camera space.
    bench.Frame();
    form->Attack(0);
    // A quaternion without rotation has w = 1 or -1. This makes sure the E09 really starts turned,
    // since otherwise the facing checks below would hold without any turning having been done.
    EXPECT_LT(std::fabs(form->GetStartOrientation().w), 0.999f);
    int32_t frames = 0;
    // Stops with about 10 frames left, when the approach is finished but the attack is not yet.
    // Waiting for the timer to run out would start the leave and carry the node away from its end
    // point.
    while (form->GetTimer() > 10.0f && frames < 200) {
        bench.Frame();
        ++frames;
    }
    bench.Frame();
    const KaMatrix& local = PlaceNodeOf(bench)->GetLocalMatrix();
    // For a rotation matrix three ones on the diagonal mean no rotation at all: the axes of the
    // node are those of the camera.
    EXPECT_NEAR(local.m[0], 1.0f, 1e-3f);
    EXPECT_NEAR(local.m[5], 1.0f, 1e-3f);
    EXPECT_NEAR(local.m[10], 1.0f, 1e-3f);
    // And at the end point of the curve, 1.8 in front of the lens below the target.
    const D3DXVECTOR3 t = form->GetFlightTarget();
    EXPECT_NEAR(local.m[12], t.x, 1e-3f);
    EXPECT_NEAR(local.m[13], t.y - 0.3f, 1e-3f);
    // The camera looks down -z, so subtracting 1.8 puts the point in front of it.
    EXPECT_NEAR(local.m[14], t.z - 1.8f, 1e-3f);
}

TEST(E09Attack, TheAttackFollowsTheCamera) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    StandAt(bench, 0.5f, 0.0f, 4.0f);
    form->Attack(0);
    bench.Frames(5);
    // Copied by value, as the node goes on moving in the frames after this.
    const KaVector before = PlaceNodeOf(bench)->GetPosition();
    const D3DXVECTOR3 seen = ViewSpacePosition(bench.enemy);
    EXPECT_NEAR(seen.x, before.x, 0.05f);
    // The camera is moved to another place and given another direction. A node left behind in the
    // world would land far off in its view, well outside the tolerance.
    bench.rig.PoseCamera(KaVector{-4.0f, 1.0f, 9.0f, 1.0f}, KaVector{-4.0f, 1.0f, 0.0f, 1.0f});
    bench.Frame();
    // One more frame of flight: the camera-space place changed only by the curve.
    const KaVector after = PlaceNodeOf(bench)->GetPosition();
    // This is worked out from the world placement, while the other position is the node's own
    // number under the camera. The two agree only if the node was carried along by the camera.
    const D3DXVECTOR3 view = ViewSpacePosition(bench.enemy);
    EXPECT_NEAR(view.x, after.x, 0.05f);
    EXPECT_NEAR(view.y, after.y, 0.05f);
    EXPECT_NEAR(view.z, after.z, 0.05f);
}

// The wreck: its collision object and body, its model and the flame under the scene root.
struct Wreck {
    FragmentCollsion* collision = nullptr;
    EntityObj* model = nullptr;
    UnrotatablePlixEffect* flame = nullptr;
};

// Walks the tree from the root with its own stack. If the scene held several wrecks the last one
// visited would win, so the tests make just one.
Wreck FindWreck() {
    Wreck found;
    std::vector<SceneNode*> stack{SceneMgr_GetRootNode()};
    while (!stack.empty()) {
        SceneNode* node = stack.back();
        stack.pop_back();
        // A dead node is passed over together with everything below it, so parts of the enemy that
        // is already finished are not taken for the wreck.
        if (node == nullptr || node->IsDead()) continue;
        // A node without an object is harmless here, because a dynamic_cast of a null pointer
        // gives null.
        if (auto* piece = dynamic_cast<FragmentCollsion*>(node->GetObject())) {
            found.collision = piece;
            found.model = piece->GetEntity();
        }
        if (auto* flame = dynamic_cast<UnrotatablePlixEffect*>(node->GetObject())) found.flame = flame;
        node->ForEachLinkedChild([&stack](SceneNode* child) { stack.push_back(child); });
    }
    return found;
}

TEST(E09Attack, ExplodeLeavesAWreckPushedByTheShot) {
    struct Case {
        bool inFlight;
        D3DXVECTOR3 shot;
        int32_t stage, scene;
    };
    const Case cases[] = {{true, {0.0f, 0.0f, -1.0f}, 1, 1}, {false, {0.0f, -0.6f, -0.8f}, 2, 5}};
    for (const Case& c : cases) {
        // Shape 5 with its inertia, so a push off the centre turns the wreck.
        testsupport::ShapeLibraryScope shapes;
        ASSERT_NE(ShapeLibrary_GetShape(5), nullptr);
        // Created after the shape library, so it is destroyed first and its bodies never outlive
        // the shapes they use.
        FormBench bench(E09Options());
        E09Probe* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        bench.game.stage = c.stage;
        bench.game.scene = c.scene;
        StandAt(bench, 0.0f, 0.0f, 0.0f);
        if (c.inFlight) {
            // Three frames into the attack the E09 counts as in flight. Without the attack it
            // explodes while hovering, and the push follows the other rule.
            form->Attack(0);
            bench.Frames(3);
        }
        form->m_ShotDirection = c.shot;
        // The explosion reads the shot direction and this offset, so both must be set before it.
        // The offset lies 0.2 beside the centre, which gives the reflected push a lever to turn
        // the wreck.
        form->m_HitOffset = D3DXVECTOR3(0.2f, 0.0f, 0.0f);
        form->Explode(0);
        // The enemy is finished within the call itself, with no frame in between. The wreck
        // therefore has to be a separate object in the scene.
        EXPECT_TRUE(bench.enemy->IsFinished());
        EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
        const Wreck wreck = FindWreck();
        ASSERT_NE(wreck.collision, nullptr);
        auto* body = dynamic_cast<FragmentRigidBody*>(wreck.collision->GetBody());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetMask(), 0x808000u);
        EXPECT_FLOAT_EQ(body->GetGravityScale(), 0.5f);
        btRigidBody* library = body->GetLibraryBody();
        // Bullet keeps the inverse of the mass, so a mass of 100 is read back as 1 / 0.01.
        EXPECT_NEAR(1.0f / library->getInvMass(), 100.0f, 1e-3f);
        EXPECT_NEAR(library->getAngularDamping(), 0.65f, 1e-6f);
        EXPECT_NEAR(library->getLinearDamping(), 0.1f, 1e-6f);
        // With no random push the velocity is the shot's: 18 times along it in flight, 10 times
        // its reflection off the wreck's up axis (here world Y) while hovering.
        const btVector3 v = library->getLinearVelocity();
        // The reflected push acts at the hit offset and turns the wreck; the flight push is central.
        const btVector3 w = library->getAngularVelocity();
        if (c.inFlight)
            EXPECT_NEAR(w.length(), 0.0f, 1e-5f);
        else
            EXPECT_GT(w.length(), 0.01f);
        // For the hovering case the y part changes its sign and the result is scaled by 10: (0,
        // -0.6, -0.8) becomes (0, 6, -8). The shot in flight has length 1, so the speed there is
        // 18.
        const D3DXVECTOR3 want = c.inFlight ? c.shot * 18.0f : D3DXVECTOR3(c.shot.x, -c.shot.y, c.shot.z) * 10.0f;
        if (c.inFlight) {
            EXPECT_NEAR(std::sqrt(v.dot(v)), 18.0f, 1e-3f);
        } else {
            EXPECT_NEAR(v.x(), want.x, 1e-3f);
            EXPECT_NEAR(v.y(), want.y, 1e-3f);
            EXPECT_NEAR(v.z(), want.z, 1e-3f);
        }
        ASSERT_NE(wreck.model, nullptr);
        EXPECT_EQ(wreck.model->GetMotion(), Bank23(13));
        EXPECT_EQ(wreck.model->GetDrawFlags(), form->GetDrawFlags());
        ASSERT_NE(wreck.flame, nullptr);
        EXPECT_EQ(wreck.flame->m_AutoRemove, 1);
        const PlixBlastLight& light = wreck.flame->GetBlastLight();
        EXPECT_EQ(light.type, 1);
        EXPECT_FLOAT_EQ(light.total, 14.0f);
        // The colour in the tuning, 1193046.7, loses its fraction and is 0x123456 in hex. Its
        // middle byte 0x34 is the green part, 52 of 255.
        EXPECT_FLOAT_EQ(light.green, 0x34 / 255.0f);
        EXPECT_FLOAT_EQ(light.falloffStart, 1.0f);
        // The flame sits 0.3 above the model node, which sits 0.22 below the wreck node.
        EXPECT_NEAR(wreck.flame->GetNode()->GetLocalMatrix().m[13], 0.3f, 1e-6f);
        // The wreck stays after the enemy went.
        bench.Frames(3);
        // The pointers found right after the explosion are still used here, which is possible only
        // because the wreck does not belong to the enemy.
        EXPECT_FALSE(wreck.collision->GetNode()->IsDead());
    }
}

TEST(E09Attack, NoBlastWithoutTheEffectFlagButStillAWreck) {
    for (const int32_t reaction : {1, 0}) {
        FormBench bench(E09Options());
        E09Probe* form = E09Of(bench);
        ASSERT_NE(form, nullptr);
        form->SetWaveReaction(reaction);
        // Counted just before the explosion, so the difference is what the explosion itself adds.
        // The flame is present for both reactions, yet with 0 the count does not grow, so the one
        // extra effect with 1 is the blast.
        const size_t before = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
        form->Explode(0);
        const Wreck wreck = FindWreck();
        EXPECT_NE(wreck.collision, nullptr);
        EXPECT_NE(wreck.flame, nullptr);
        EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(), before + (reaction != 0 ? 1u : 0u));
    }
}

TEST(E09Attack, DefeatExplodesIntoTheWreck) {
    FormBench bench(E09Options());
    E09Probe* form = E09Of(bench);
    ASSERT_NE(form, nullptr);
    // The damage is far beyond what the E09 can take, and the explosion is never called by the
    // test. The defeat has to lead there by itself, within the same call and without a frame being
    // run.
    bench.enemy->ApplyDamage(500.0f);
    EXPECT_TRUE(bench.enemy->IsFinished());
    EXPECT_NE(FindWreck().collision, nullptr);
}

}  // namespace e09_attack_test
