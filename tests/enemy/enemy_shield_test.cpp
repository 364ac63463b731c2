// The enemy shield on a test humanoid form: hits through the shield's own collision object, HP,
// break, wobble, jump bullets, hit volume by distance, the fade after a break or the owner's death
// and the death event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/enemy_shield.h"
#include "enemy/shot_record.h"
#include "physics/contact.h"
#include "scene/collision_obj.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "support/enemy/humanoid_scene.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

using testsupport::HumanoidScene;

namespace {

constexpr int32_t kHitCueFirst = 0x80059;
constexpr int32_t kHitCueLast = 0x8007F;

// The scene base is constructed before SetUp runs, so the form, enemy and recorders already exist
// when the shield is built on them.
class EnemyShieldTest : public ::testing::Test, public HumanoidScene {
protected:
    void SetUp() override {
        ASSERT_NE(form, nullptr);
        // The frame counts are kept short so that tests can step through whole phases: a broken
        // shield keeps its colour for 2 frames, darkens for 4 and fades for 4, and a wobble lasts
        // 10.
        rig.Script("ENEMY_SHIELD_FADE_IN_BLACK_FRAME = 4 ENEMY_SHIELD_FADE_OUT_BLACK_FRAME = 4 "
                   "ENEMY_SHIELD_KEEP_STAY_COLOR_FRAME = 2 ENEMY_SHIELD_SHAKE_FRAME_MAX = 10 "
                   "ENEMY_SHIELD_SHAKE_ANGLE_X_MAX = 5 ENEMY_SHIELD_SHAKE_ANGLE_Y_MAX = 3 "
                   "ENEMY_SHIELD_SHAKE_ANGLE_Z_MAX = 2");
        // The shield starts with 30 points and an ordinary hit costs 5 of them, whatever damage
        // the shot carries.
        shield = std::make_unique<EnemyShield>(form, EnemyShieldCreateInfo{30.0f, 30.0f, 5.0f, 0x10006});
        shield->Attach();
        Frame();
    }
    // Destroys the shield while the form it was built on still exists.
    void TearDown() override { shield.reset(); }

    // A shot on the shield `distance` units in front of the camera.
    int32_t Hit(float distance, int32_t player = 0) {
        // The hit takes the route of a real one, through the delegates of the collision object
        // that owns the shield's body. Without such an owner the result is -1, which no expected
        // sound count matches.
        CollisionObj* collision = dynamic_cast<CollisionObj*>(GetGrabableOwner(shield->GetBody()));
        if (collision == nullptr) return -1;
        Contact contact{};
        contact.point = D3DXVECTOR3(0.0f, 0.0f, 10.0f - distance);
        contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        contact.secondBody = shield->GetBody();
        ShotRecord shot;
        // The shot flies along -z and the contact normal points back along +z, so the shield is
        // struck head on.
        shot.direction[2] = -1.0f;
        shot.player = player;
        shot.damage = 10.0f;
        // Cleared just before the hit, so the returned count covers this hit alone: 0 means it was
        // ignored, 1 an ordinary hit, and 2 a hit that also broke the shield.
        rig.sounds.plays.clear();
        collision->CallHitDelegates(RAYCAST_TYPE_PLAYER, contact, &shot);
        return static_cast<int32_t>(rig.sounds.plays.size());
    }
    // The -1 for silence lies outside the expected volumes, so a missing sound fails the
    // comparison and never reads an empty list.
    float LastVolume() const { return rig.sounds.plays.empty() ? -1.0f : rig.sounds.plays.back().second; }
    bool LastCueIsHit() const {
        return !rig.sounds.plays.empty() && rig.sounds.plays.back().first >= kHitCueFirst &&
               rig.sounds.plays.back().first <= kHitCueLast;
    }

    std::unique_ptr<EnemyShield> shield;
};

TEST_F(EnemyShieldTest, HitsCostShieldHpAndInvincibleHitsStillRingAndWobble) {
    ASSERT_NE(shield->GetEntity(), nullptr);
    EXPECT_EQ(Hit(10.0f), 1);
    EXPECT_TRUE(LastCueIsHit());
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 25.0f);
    EXPECT_FLOAT_EQ(enemy->GetHitPoints(), 100.0f) << "the soldier takes nothing";
    EXPECT_TRUE(shield->IsShaking());
    // Twelve updates are just enough for a wobble of 10 frames to end, the count that
    // HitsDuringAWobbleDoNotRestartIt measures.
    for (int32_t i = 0; i < 12; ++i) shield->Update();
    EXPECT_FALSE(shield->IsShaking());

    shield->SetInvincible(1);
    ::SceneNode* partNode = dynamic_cast<CollisionObj*>(GetGrabableOwner(shield->GetBody()))->GetNode();
    // Counted after the first hit, whose spark may still hang under the node, so only the growth
    // by one is checked.
    const size_t sparks = testsupport::EffectsUnder(partNode).size();
    EXPECT_EQ(Hit(10.0f), 1);
    EXPECT_EQ(testsupport::EffectsUnder(partNode).size(), sparks + 1) << "an invincible hit still sparks";
    EXPECT_TRUE(LastCueIsHit());
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 25.0f);
    EXPECT_TRUE(shield->IsShaking());
    // This power-up value breaks a full shield in one hit in
    // PowerUpBreaksAFullShieldAndHandsTheHurtBack, so it is the strongest test of the invincible
    // flag.
    side.powerUp[0] = 4;
    Hit(10.0f);
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 25.0f) << "not even a power-up hit";
}

TEST_F(EnemyShieldTest, HitVolumeByDistance) {
    // Six ordinary hits at 5 points each would use up all 30 points before the table is done, so
    // the shield is made invincible.
    shield->SetInvincible(1);
    const struct {
        float distance, volume;
    } cases[] = {{5.0f, 2.4f}, {15.0f, 2.4f}, {16.0f, 2.34f}, {40.0f, 0.9f}, {41.0f, 0.7f}, {90.0f, 0.7f}};
    // The volume is 2.4 up to 15 units and then drops by 0.06 a unit: 16 gives 2.34 and 40 gives
    // 2.4 - 25 * 0.06 = 0.9. Past 40 it is a flat 0.7, a step down from the 0.84 that the slope
    // would give at 41.
    for (const auto& c : cases) {
        ASSERT_EQ(Hit(c.distance), 1);
        EXPECT_NEAR(LastVolume(), c.volume, 1e-4f) << c.distance;
    }
}

TEST_F(EnemyShieldTest, PowerUpBreaksAFullShieldAndHandsTheHurtBack) {
    side.powerUp[0] = 4;
    Hit(10.0f);
    // 30 - (30 + 5) = -5, so the result is below zero and not clamped to it.
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), -5.0f) << "maxHp plus the hit's cost";
    EXPECT_TRUE(shield->IsFinished());
    EXPECT_EQ(shield->GetEntity(), nullptr);
    EXPECT_NE(shield->GetBrokenEntity(), nullptr);
    const std::vector<int32_t> procs = {enemy::ENEMY_PROC_ENABLE_PERFORM_HURT, enemy::ENEMY_PROC_PERFORM_HURT_FOR_SHIELD};
    // Comparing the whole list checks the order, enabling the hurt before performing it, and also
    // that no other call reached the form.
    EXPECT_EQ(form->procs, procs);
    // An ASSERT, because the lines below index the second sound.
    ASSERT_EQ(rig.sounds.plays.size(), 2u);
    EXPECT_GE(rig.sounds.plays[1].first, 0x40001) << "the break sound";
    EXPECT_LE(rig.sounds.plays[1].first, 0x4000A);
    EXPECT_FALSE(shield->IsShaking());
    EXPECT_EQ(Hit(10.0f), 0) << "a broken shield ignores hits";
}

TEST_F(EnemyShieldTest, CannonWeaponHitSpawnsAJumpBullet) {
    // Weapon kinds are kept per player, so the hit has to come from player 1 to meet this entry.
    side.weaponKind[1] = 4;
    Hit(12.0f, 1);
    ASSERT_EQ(side.jumpBullets.size(), 1u);
    EXPECT_EQ(side.jumpBullets[0].player, 1);
    // The contact lies at 10 - 12 = -2 on z. Point, direction and normal are checked apart because
    // they come from two sources, the contact and the shot record.
    EXPECT_FLOAT_EQ(side.jumpBullets[0].point[2], -2.0f);
    EXPECT_FLOAT_EQ(side.jumpBullets[0].direction[2], -1.0f);
    EXPECT_FLOAT_EQ(side.jumpBullets[0].normal[2], 1.0f);
    // With another weapon kind the same hit adds nothing, so the count stays at the one bullet
    // from before.
    side.weaponKind[1] = 0;
    Hit(12.0f, 1);
    EXPECT_EQ(side.jumpBullets.size(), 1u);
}

TEST_F(EnemyShieldTest, HitsDuringAWobbleDoNotRestartIt) {
    ::SceneNode* node = shield->GetEntity()->GetNode();
    ASSERT_NE(node, nullptr);
    // Copied before the first hit, as the wobble changes this node's matrix.
    const KaMatrix rest = node->GetLocalMatrix();
    Hit(10.0f);
    int32_t updates = 0;
    // The second hit lands five updates into the wobble. A restart there would push the end to
    // about update 17 instead of 12.
    for (; updates < 5; ++updates) shield->Update();
    Hit(10.0f);
    // The limit of 40 ends the loop with a failed count if the wobble never stops.
    while (shield->IsShaking() && updates < 40) {
        shield->Update();
        ++updates;
    }
    EXPECT_EQ(updates, 12) << "one wobble of 10 frames from the first hit";
    const KaMatrix after = node->GetLocalMatrix();
    // The node must return exactly to its rest matrix, or repeated hits would slowly tilt the
    // shield.
    for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after.m[i], rest.m[i]) << i;
}

TEST_F(EnemyShieldTest, BrokenShieldKeepsDarkensFadesAndGoes) {
    side.powerUp[0] = 4;
    Hit(10.0f);
    EntityObj* broken = shield->GetBrokenEntity();
    ASSERT_NE(broken, nullptr);
    // An extra reference, so that the broken entity can still be read while the shield is letting
    // go of it. It is matched by the Release after the loop.
    broken->Grab();
    // Update i sees the timer at 11 - i: keep (10, 9), darken (8..4), fade (3..0), gone below 0.
    for (int32_t i = 1; i <= 12; ++i) {
        shield->Update();
        const float timer = 11.0f - static_cast<float>(i);
        SCOPED_TRACE(timer);
        if (i == 12) {
            EXPECT_EQ(shield->GetBrokenEntity(), nullptr);
            break;
        }
        ASSERT_NE(shield->GetBrokenEntity(), nullptr);
        if (timer > 8.0f) {
            EXPECT_FLOAT_EQ(broken->GetColor()[0], 0.0f) << "its own colour";
        } else if (timer >= 4.0f) {
            // The factor climbs from 0 at timer 8 to 1 at timer 4, so the colour goes from 0 to
            // -4. At timer 6 it is 1 - 2 / 4 = 0.5, which gives -2.
            const float v = std::fmin(std::fmax(1.0f - (timer - 4.0f) / 4.0f, 0.0f), 1.0f);
            EXPECT_FLOAT_EQ(broken->GetColor()[0], -4.0f * v);
        } else {
            // Alpha runs 0.75, 0.5, 0.25, 0 over timers 3 to 0, so the entity still exists for one
            // frame at alpha 0 and goes on the next update.
            EXPECT_FLOAT_EQ(broken->GetAlpha(), timer / 4.0f);
            EXPECT_EQ(broken->GetLayerOverride(), 1);
            EXPECT_EQ(broken->GetLayerOverrideValue(), 126);
        }
    }
    broken->Release();
    // The owner dies only after the shield has broken and faded, the opposite order to the next
    // test.
    enemy->SetHitPoints(0.0f);
    shield->Update();
    EXPECT_EQ(events.Count(kShieldDeathEvent), 0) << "a broken shield raises no death event";
}

TEST_F(EnemyShieldTest, OwnersDeathWithAWholeShieldRaisesTheEventOnce) {
    enemy->SetHitPoints(0.0f);
    shield->Update();
    // The second update sees the same dead owner and must not raise the event again.
    shield->Update();
    EXPECT_EQ(events.Count(kShieldDeathEvent), 1);
    EXPECT_TRUE(shield->IsFinished());
    EXPECT_NE(shield->GetEntity(), nullptr) << "the whole shield stays for its fade";
    EXPECT_EQ(Hit(10.0f), 0) << "hits on a dead soldier's shield are ignored";
    // Together with the two updates above this makes 14, enough for the whole shield to finish its
    // fade and be removed.
    for (int32_t i = 0; i < 12; ++i) shield->Update();
    EXPECT_EQ(shield->GetEntity(), nullptr);
}

TEST_F(EnemyShieldTest, TheSparkIsTheShieldHitEffect) {
    // An invincible shield cannot break, so no break effect gets into the log.
    shield->SetInvincible(1);
    rig.Effects().Log().Clear();
    ASSERT_EQ(Hit(10.0f), 1);
    rig.Frames(4);  // past the distance delay of 2 frames
    const auto& lines = rig.Effects().Log().lines;
    const std::string own = "update " + std::to_string(kShieldHitEffect);
    // The effect plays a child whose number is 100 higher, so both numbers count as its own.
    const std::string child = "update " + std::to_string(kShieldHitEffect + 100);
    EXPECT_NE(std::find(lines.begin(), lines.end(), own), lines.end()) << "log: " << rig.Effects().Log().Joined();
    // Only update lines name a playing effect here, so other log entries are passed over.
    for (const std::string& line : lines)
        if (line.rfind("update ", 0) == 0) {
            EXPECT_TRUE(line == own || line == child) << "another effect: " << line;
        }
}

TEST_F(EnemyShieldTest, DropHandsTheBrokenShieldToAFallingBody) {
    // Loaded after the shield was built, so these values must be picked up no earlier than this,
    // when it drops. Friction, restitution, dampings and sleeping thresholds all differ, so two
    // swapped keys would show.
    rig.Script("ENEMY_SHIELD_MASS = 2 ENEMY_SHIELD_GRAVITY = 1.5 ENEMY_SHIELD_FRICTION = 0.3 "
               "ENEMY_SHIELD_RESTITUTION = 0.2 ENEMY_SHIELD_LINEAR_DAMPING = 0.1 ENEMY_SHIELD_ANGULAR_DAMPING = 0.4 "
               "ENEMY_SHIELD_DEACTIVATION_TIME = 3 ENEMY_SHIELD_LINEAR_SLEEPING_THRESHOLD = 0.7 "
               "ENEMY_SHIELD_ANGULAR_SLEEPING_THRESHOLD = 0.9 ENEMY_SHIELD_LINEAR_VELOCITY_X = 0 "
               "ENEMY_SHIELD_LINEAR_VELOCITY_Y = 3 ENEMY_SHIELD_LINEAR_VELOCITY_Z = 4 "
               "ENEMY_SHIELD_SWEPT_SPHERE_RADIUS = 0.25 ENEMY_SHIELD_MOTION_THRESHOLD = 0.5");
    const uint32_t mask = shield->GetBody()->GetMask();
    shield->Drop();
    EXPECT_EQ(shield->GetFallingBody(), nullptr) << "a whole shield does not drop";
    // The refused drop must leave the collision mask as it was, because the whole shield still has
    // to take hits.
    EXPECT_EQ(shield->GetBody()->GetMask(), mask);

    side.powerUp[0] = 4;
    Hit(10.0f);
    ASSERT_NE(shield->GetBrokenEntity(), nullptr);
    ::SceneNode* brokenNode = shield->GetBrokenEntity()->GetNode();
    ASSERT_NE(brokenNode, nullptr);
    // Brings the world matrix up to date before it is copied, since the falling body's start is
    // compared with it below.
    brokenNode->UpdateWorldMatrix();
    const KaMatrix start = brokenNode->GetWorldMatrix();
    shield->Drop();
    FragmentRigidBody* falling = shield->GetFallingBody();
    ASSERT_NE(falling, nullptr);
    EXPECT_EQ(shield->GetBody()->GetMask(), GetEnemyCollisionGroup()) << "the old volume only meets enemies";
    btRigidBody* old = shield->GetBody()->GetLibraryBody();
    ASSERT_NE(old, nullptr);
    // The old body stays in place but is put to sleep and hidden from debug drawing, while the
    // falling one takes over the motion.
    EXPECT_EQ(old->getActivationState(), ISLAND_SLEEPING);
    EXPECT_NE(old->getCollisionFlags() & btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT, 0);

    EXPECT_EQ(falling->GetShape(), shield->GetBody()->GetShape()) << "the same box";
    EXPECT_FLOAT_EQ(falling->GetGravityScale(), 1.5f);
    btRigidBody* body = falling->GetLibraryBody();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isInWorld());
    // Bullet stores the inverse of the mass, so the value is turned back before it is compared
    // with 2.
    EXPECT_NEAR(1.0f / body->getInvMass(), 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(body->getFriction(), 0.3f);
    EXPECT_FLOAT_EQ(body->getRestitution(), 0.2f);
    EXPECT_FLOAT_EQ(body->getLinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(body->getAngularDamping(), 0.4f);
    EXPECT_FLOAT_EQ(body->getDeactivationTime(), 3.0f);
    EXPECT_FLOAT_EQ(body->getLinearSleepingThreshold(), 0.7f);
    EXPECT_FLOAT_EQ(body->getAngularSleepingThreshold(), 0.9f);
    EXPECT_NEAR(body->getLinearVelocity().x(), 0.0f, 1e-6f);
    // The keys (0, 3, 4) have length 5, so the start velocity is (0, 0.6, 0.8): they set a
    // direction and not a speed.
    EXPECT_NEAR(body->getLinearVelocity().y(), 0.6f, 1e-6f) << "a unit vector along the keys";
    EXPECT_NEAR(body->getLinearVelocity().z(), 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(body->getCcdSweptSphereRadius(), 0.25f);
    EXPECT_FLOAT_EQ(body->getCcdMotionThreshold(), 0.5f);
    const btVector3& origin = body->getWorldTransform().getOrigin();
    // Elements 12 to 14 of the matrix hold its translation.
    EXPECT_NEAR(origin.x(), start.m[12], 1e-4f) << "starts where the broken model is";
    EXPECT_NEAR(origin.y(), start.m[13], 1e-4f);
    EXPECT_NEAR(origin.z(), start.m[14], 1e-4f);

    shield->Drop();
    // A second drop must keep the same body. A new one would start the fall again from the broken
    // model.
    EXPECT_EQ(shield->GetFallingBody(), falling) << "dropped once";
    shield->DestroyParts();
    EXPECT_EQ(shield->GetFallingBody(), nullptr);
}

}  // namespace
