// Shots on the E08 and its defeat: jump bullets, hit reactions and their gate, sparks, the
// explosion wave of a killing shot, the achievement events, explode or crash, the fall and the fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_type.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "game/achievement_enums.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/special/explosion_wave.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e08_scene.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;
using testsupport::E08MotionAt;
using testsupport::E08Scene;
using testsupport::E08SceneOptions;

namespace e08_hits_test {

// Counts whole lines equal to `line`, so "start 23" would not match "start 238". The count runs
// over everything logged so far, so a test that looks for a new effect must compare it with a
// count taken before.
int32_t Logged(E08Scene& s, const std::string& line) {
    const auto& lines = s.rig.Effects().Log().lines;
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
}

// Looks the part up without adding an entry to the map, and gives null for a part without a body
// so that HitOn can report it as a failed check.
RigidBody* PartBody(E08Scene& s, int32_t part) {
    const auto found = s.form->GetPartBodies().find(part);
    return found != s.form->GetPartBodies().end() ? found->second : nullptr;
}

// A hit on the part's body at (dx, dy, dz) from its centre (the body is not turned).
Contact HitOn(E08Scene& s, int32_t part, float dx = 0.0f, float dy = 0.0f, float dz = 0.5f) {
    Contact contact{};
    RigidBody* body = PartBody(s, part);
    EXPECT_NE(body, nullptr) << part;
    // EXPECT_NE records the failure but does not leave the function, and ASSERT cannot be used
    // where a value is returned. The early return keeps the null body from being read.
    if (body == nullptr) return contact;
    const D3DXVECTOR3 c = body->GetPosition();
    contact.point = D3DXVECTOR3(c.x + dx, c.y + dy, c.z + dz);
    // The normal points out of the side that was hit. A dz of zero counts as the front, so it
    // gives +1.
    contact.normal = D3DXVECTOR3(0.0f, 0.0f, dz >= 0.0f ? 1.0f : -1.0f);
    contact.secondBody = body;
    return contact;
}

// Builds a shot of player 0 along (0.6, 0, -0.8), which has unit length (0.36 + 0.64 = 1). The
// jump bullet test reads the 0.6 back.
ShotRecord PlayerShot(float damage) {
    ShotRecord shot;
    shot.player = 0;
    shot.damage = damage;
    shot.direction[0] = 0.6f;
    shot.direction[2] = -0.8f;
    return shot;
}

// Hands the hit straight to the form without running a frame, so a test can tell what happens
// inside OnShot from what needs the next frame. Kind 0 is a player's shot; the tests use kind 1
// for another source.
void Shoot(E08Scene& s, int32_t part, float damage, int32_t kind = 0, float dx = 0.0f, float dz = 0.5f) {
    ShotRecord shot = PlayerShot(damage);
    s.form->OnShot(kind, HitOn(s, part, dx, 0.0f, dz), &shot);
}

// Finds the waves through the scene root, as the form offers no access to them here. The cast
// drops children that carry some other object. The pointers are borrowed and hold only as long as
// the scene keeps the waves.
std::vector<ExplosionWave*> Waves() {
    std::vector<ExplosionWave*> waves;
    SceneMgr_GetRootNode()->ForEachLinkedChild([&](SceneNode* child) {
        if (auto* wave = dynamic_cast<ExplosionWave*>(child->GetObject())) waves.push_back(wave);
    });
    return waves;
}

TEST(E08Hits, ReactionByPartAndSideOfTheHit) {
    struct Case {
        int32_t part;
        float x, z;
        int32_t reaction;
    };
    // Each row is part, x, z and the expected reaction, where 0 means none. Parts 1, 2 and 289
    // react only to hits with z above zero, and x picks the side: part 1 gives 6 at x 0.5 and 5 at
    // x -0.5. An x of zero goes with the positive side (part 2 gives 6), while a z of zero is no
    // front hit (part 289 gives 0). Part 292 tells front from back: 9 against 10.
    const Case cases[] = {
        {1, 0.5f, 0.5f, 6},    {1, -0.5f, 0.5f, 5},   {1, 0.5f, -0.5f, 0},  {2, 0.0f, 0.1f, 6},
        {2, -0.1f, -0.1f, 0},  {289, -1.0f, 1.0f, 5}, {289, 1.0f, 0.0f, 0}, {290, 0.0f, -1.0f, 10},
        {294, 0.0f, 1.0f, 10}, {291, 0.0f, 1.0f, 8},  {295, 0.0f, -1.0f, 8}, {292, 0.0f, 1.0f, 9},
        {292, 0.0f, -1.0f, 10}, {293, 0.0f, 1.0f, 7}, {293, 0.0f, -1.0f, 8}, {7, 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(E08ReactionForHit(c.part, c.x, c.z), c.reaction) << c.part << " " << c.x << " " << c.z;
    // Entry r - 1 is the motion index of reaction r, so reaction 1 plays motion 11 and reaction 9
    // plays motion 16. The numbers just outside the range, 0 and 11, must give null and not read
    // past the table.
    const int32_t items[] = {11, 15, 18, 8, 13, 12, 19, 17, 16, 14};
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    for (int32_t r = 1; r <= 10; ++r) EXPECT_EQ(E08ReactionMotion(r), E08MotionAt(items[r - 1])) << r;
    EXPECT_EQ(E08ReactionMotion(0), nullptr);
    EXPECT_EQ(E08ReactionMotion(11), nullptr);
}

TEST(E08Hits, AShotPlaysTheReactionAsAnOverlayFilteredByState) {
    struct Case {
        int32_t state;
        bool plays;
        int32_t passes[2];  // two nodes that take the overlay
        int32_t blocked;    // a node that does not (-1: none)
    };
    // The filter depends on the state: node 2 stays out of the overlay while moving, node 5 while
    // attacking. In the last row nothing plays, so its passes are not looked at.
    const Case cases[] = {{EFS_MOVING, true, {0, 1}, 2},
                          {EFS_ATTACKING, true, {0, 7}, 5},
                          {EFS_ATTACK_OUT, true, {5, 6}, -1},
                          {EFS_TRANSFORM_IN, false, {0, 0}, -1}};
    for (const Case& c : cases) {
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        // The reaction stores this clock as its time, which is read back below as 100.
        s.game.frames = 100;
        s.form->SetState(c.state);
        Shoot(s, kE08PartLeftCannon, 1.0f, 0, 0.0f, 1.0f);
        const MotionSlot& slot = s.form->GetOverlaySlot(0);
        if (!c.plays) {
            EXPECT_EQ(slot.motion, nullptr);
            continue;
        }
        ASSERT_EQ(slot.motion, E08ReactionMotion(9)) << "the left cannon from the front";
        EXPECT_FLOAT_EQ(slot.fadeIn, 10.0f);
        EXPECT_FLOAT_EQ(slot.fadeOut, 15.0f);
        EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 100.0f);
        // Without a blocked node the slot must hold no filter at all, not one that happens to
        // accept the nodes tried.
        if (c.blocked < 0) {
            EXPECT_EQ(slot.allChannelsFilter, nullptr);
        } else {
            // Stops here on a null filter, because the next lines call it.
            ASSERT_NE(slot.allChannelsFilter, nullptr);
            EXPECT_EQ(slot.allChannelsFilter(c.passes[0]), 1);
            EXPECT_EQ(slot.allChannelsFilter(c.passes[1]), 1);
            EXPECT_EQ(slot.allChannelsFilter(c.blocked), 0);
        }
    }
}

// The refused shot at 60 must leave the stored time at 50. If it restarted the wait, the shot at
// 75 would come only 15 frames later and be refused too, instead of 25 frames after the last
// reaction that played.
TEST(E08Hits, ReactionsWaitTwentyFramesAndGodModeKeepsOnlyDamageAndSparks) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    s.game.frames = 50;
    Shoot(s, kE08PartLeftEngine, 1.0f);
    s.game.frames = 60;
    Shoot(s, kE08PartLeftEngine, 1.0f);
    EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 50.0f) << "10 frames later: no second reaction";
    s.game.frames = 75;
    Shoot(s, kE08PartLeftEngine, 1.0f);
    EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 75.0f) << "25 frames after the first";
    EXPECT_EQ(s.form->GetLastHitPart(), kE08PartLeftEngine);

    s.Proc(ENEMY_PROC_GOD_MODE, {1});
    // 125 frames after the last reaction the twenty-frame wait is long over, so god mode alone can
    // hold the reaction back.
    s.game.frames = 200;
    const float hp = s.enemy->GetHitPoints();
    // Either spark may be drawn for a hit, so the two counts are added before they are compared.
    const int32_t sparks = Logged(s, "start 238") + Logged(s, "start 239");
    Shoot(s, kE08PartRightEngine, 5.0f);
    s.Frame();
    EXPECT_FLOAT_EQ(s.form->GetLastReactionTime(), 75.0f) << "no reaction in god mode";
    EXPECT_FLOAT_EQ(s.enemy->GetHitPoints(), hp - 5.0f) << "the damage stays";
    EXPECT_GT(Logged(s, "start 238") + Logged(s, "start 239"), sparks) << "so does the spark";
}

TEST(E08Hits, SparksByKindWithTheHitSoundAtOnceForPlayerShots) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    // Thirty shots make it very unlikely that one of the two random sparks never appears: with
    // even odds, about two in a billion. At 0.1 each they take 3 hit points in all, which the E08
    // survives.
    for (int32_t i = 0; i < 30; ++i) Shoot(s, kE08PartBody, 0.1f);
    s.Frame();
    EXPECT_GT(Logged(s, "start 238"), 0);
    EXPECT_GT(Logged(s, "start 239"), 0) << "both sparks are drawn at random";
    EXPECT_EQ(Logged(s, "start 256"), 0);
    EXPECT_FALSE(s.rig.sounds.plays.empty()) << "the hit sound follows within the frame";
    // Drops the sounds of the player's shots, so the check for silence below covers the other
    // source's shot alone.
    s.rig.sounds.plays.clear();
    Shoot(s, kE08PartBody, 0.1f, 1);
    s.Frame();
    EXPECT_GT(Logged(s, "start 256"), 0) << "another source's spark";
    EXPECT_TRUE(s.rig.sounds.plays.empty()) << "with no hit sound";
}

TEST(E08Hits, JumpBulletOnlyForTheAlliedCannonWeapon) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    Shoot(s, kE08PartBody, 1.0f);
    EXPECT_TRUE(s.side.jumpBullets.empty());
    // Index 0 is the player that PlayerShot names. The same shot before this line gave no bullet,
    // so the weapon kind makes the difference.
    s.side.weaponKind[0] = 4;
    Shoot(s, kE08PartBody, 1.0f);
    ASSERT_EQ(s.side.jumpBullets.size(), 1u);
    const JumpBulletSpawn& b = s.side.jumpBullets[0];
    // No frame has run since the shot, so the body has not moved and the same call gives the same
    // contact point again.
    const Contact hit = HitOn(s, kE08PartBody);
    EXPECT_EQ(b.player, 0);
    EXPECT_FLOAT_EQ(b.point[2], hit.point.z);
    EXPECT_FLOAT_EQ(b.direction[0], 0.6f);
    EXPECT_FLOAT_EQ(b.normal[2], 1.0f);
    // The weapon is still set, so only the kind of the hit can stop a second bullet.
    Shoot(s, kE08PartBody, 1.0f, 1);
    EXPECT_EQ(s.side.jumpBullets.size(), 1u) << "not for other sources";
}

TEST(E08Hits, AKillingPlayerShotStartsTheWaveAtTheHitPartWhenEnabled) {
    struct Case {
        bool enabled;
        int32_t kind;
        bool wave;
    };
    // The wave needs both the switch and a player's shot, so each of the last two rows takes one
    // of them away.
    const Case cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
    for (const Case& c : cases) {
        // Each case needs a scene of its own, because the kill leaves a wreck that cannot be
        // killed again.
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " kind " << c.kind);
        if (c.enabled) s.Proc(ENEMY_PROC_ENABLE_EXPLODE_WITH_WAVE);
        Shoot(s, kE08PartRightCannon, 10.0f, c.kind);
        EXPECT_TRUE(Waves().empty()) << "no wave before the kill";
        // Where node 8 (the right cannon's) stands before the defeat moves anything.
        KaMatrix bone;
        s.form->GetNodeMatrix(&bone, 8, 1);
        // The node matrix is relative to the form's node, so the world place is the sum of both
        // translations. Adding them is right only while the form's node is not turned.
        const float nodeX = bone.m[12] + s.form->GetNode()->GetWorldMatrix().m[12];
        Shoot(s, kE08PartRightCannon, 500.0f, c.kind);
        // Makes sure the shot did kill, or the cases without a wave would pass for the wrong
        // reason.
        ASSERT_LE(s.enemy->GetHitPoints(), 0.0f);
        const std::vector<ExplosionWave*> waves = Waves();
        if (!c.wave) {
            EXPECT_TRUE(waves.empty());
            continue;
        }
        ASSERT_EQ(waves.size(), 1u);
        EXPECT_EQ(waves[0]->GetKind(), 1);
        EXPECT_EQ(waves[0]->GetSource(), 2);
        EXPECT_FLOAT_EQ(waves[0]->GetDamage(), GetEnemyTypeHp(7) + 10.0f);
        EXPECT_FLOAT_EQ(waves[0]->GetMaxRadius(), 12.0f);
        EXPECT_NEAR(waves[0]->GetNode()->GetWorldMatrix().m[12], nodeX, 1e-3f);
        Shoot(s, kE08PartRightCannon, 500.0f, c.kind);
        EXPECT_EQ(Waves().size(), 1u) << "a shot at the wreck starts no second wave";
    }
}

TEST(E08Hits, DefeatEventsByStageSceneAndPlacement) {
    struct Case {
        int32_t stage, scene, id, event;
    };
    // The columns are stage, scene, enemy id and event, with -1 for none. The id can cancel an
    // event that the place would give: in stage 2, scene 2, id 1 gives 28 but id 337 gives none.
    const Case cases[] = {
        {3, 0, 1, 29}, {3, 0, 305, -1}, {3, 0, 221, -1}, {3, 1, 1, -1}, {2, 2, 1, 28},
        {2, 2, 337, -1}, {2, 0, 312, -1}, {2, 3, 1, -1}, {0, 0, 1, -1}, {2, 1, 352, 28},
    };
    for (const Case& c : cases)
        EXPECT_EQ(E08DefeatEvent(c.stage, c.scene, c.id), c.event) << c.stage << " " << c.scene << " " << c.id;
    // The same choice through a real defeat: one kill sends the general event and the event of its
    // placement, and not the one of another placement.
    E08SceneOptions options;
    options.stage = 3;
    options.scene = 0;
    options.enemyId = 9;
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    Shoot(s, kE08PartBody, 500.0f);
    EXPECT_EQ(s.events.Count(game::ACHIEVEMENT_MSG_KILL_ONE_E08), 1);
    EXPECT_EQ(s.events.Count(game::ACHIEVEMENT_MSG_KILL_SPECIAL_E08), 1);
    EXPECT_EQ(s.events.Count(game::ACHIEVEMENT_MSG_KILL_ONE_SHOW_E08), 0);
}

TEST(E08Hits, DefeatTakesTheBodyVelocityStopsTheAttackAndExplodesAtOnce) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    // The attack and the aim are switched on first, so that the checks for false below show the
    // defeat turned them off.
    f->StartFeignAttack();
    f->SetBodyAim(true);
    s.enemy->SetPosition(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    s.Frames(2);
    s.enemy->SetPosition(KaVector{0.5f, 0.0f, 0.0f, 1.0f});
    s.Frames(2);
    // The velocity at defeat comes from the last two body positions, so the step of 0.5 must still
    // lie between them when the shot lands.
    ASSERT_NEAR(f->GetBodyPosition().x - f->GetPrevBodyPosition().x, 0.5f, 1e-4f);
    Shoot(s, kE08PartBody, 500.0f);
    EXPECT_NEAR(f->GetMoveVelocity().x, 30.0f, 1e-2f) << "0.5 a frame is 30 per 60 frames";
    EXPECT_EQ(f->GetSubstate(), E08_SUBSTATE_ESCAPE);
    EXPECT_FALSE(f->GetBodyAim());
    EXPECT_FALSE(f->GetCannonAim());
    EXPECT_TRUE(f->IsRagdollOn()) << "exploded in the same frame";
    EXPECT_TRUE(f->GetEngineEffects().empty());
    // The explosion has already happened, yet the state changes to fallen only in the next frame.
    EXPECT_EQ(f->GetState(), EFS_FALLING_DOWN);
    EXPECT_TRUE(s.enemy->GetExplosionHits().empty());
    s.Frame();
    EXPECT_EQ(f->GetState(), EFS_FALLEN);
    EXPECT_FLOAT_EQ(f->GetFadeCountdown(), 150.0f) << "delay 30 + darken 60 + fade 60";
}

TEST(E08Hits, AFrameWithoutGameTimeGivesNoVelocity) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    // With a frame time of zero, dividing the step of 2 by it would give an infinite velocity. The
    // result must be exactly zero instead.
    s.rig.SetDelta(0.0f);
    s.enemy->SetPosition(KaVector{2.0f, 0.0f, 0.0f, 1.0f});
    s.Frames(2);
    Shoot(s, kE08PartBody, 500.0f);
    const D3DXVECTOR3& v = s.form->GetMoveVelocity();
    EXPECT_EQ(v, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST(E08Hits, ACrashFallsByThePerformModeThenExplodes) {
    struct Case {
        int32_t mode;
        float fallPerFrame;  // the Y velocity added each frame
        bool ownNode;
    };
    // Mode 4 is the odd one: it falls slowest and moves the form's own node, while the others move
    // the enemy's placeholder node.
    const Case cases[] = {{0, -3.0f, false}, {5, -3.0f, false}, {3, -5.0f, false}, {4, -2.0f, true}};
    for (const Case& c : cases) {
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        EnemyForm_E08* f = s.form;
        s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {static_cast<double>(c.mode)});
        s.Proc(ENEMY_PROC_SET_DEATH_TYPE, {1});
        Shoot(s, kE08PartBody, 500.0f);
        EXPECT_GT(Logged(s, "start 235"), 0) << "the crash begins with a blast";
        s.Frame();
        EXPECT_EQ(f->GetMotion(), E08MotionAt(kE08MotionDie));
        EXPECT_FALSE(f->IsRagdollOn());
        SceneNode* node = c.ownNode ? f->GetNode() : s.enemy->GetPlaceholder()->GetNode();
        const float y0 = node->GetPosition().y;
        s.Frames(5);
        // Six frames have run since the shot, one before y0 was taken and five after, and each
        // adds the same amount: mode 0 reaches 6 x -3 = -18.
        EXPECT_NEAR(f->GetFallVelocity().y, c.fallPerFrame * 6.0f, 1e-3f);
        EXPECT_LT(node->GetPosition().y, y0);
        EXPECT_EQ(f->GetState(), EFS_FALLING_DOWN);
        // The die motion passes its start + 20 frames: explode and fall no more.
        s.Frames(16);
        EXPECT_TRUE(f->IsRagdollOn());
        EXPECT_EQ(f->GetState(), EFS_FALLEN);
    }
}

TEST(E08Hits, ADeathTypeOfTwoKeepsFallingWithoutMoving) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    s.Proc(ENEMY_PROC_SET_DEATH_TYPE, {2});
    Shoot(s, kE08PartBody, 500.0f);
    const KaVector at = s.enemy->GetPlaceholder()->GetNode()->GetPosition();
    // Sixty frames are far more than the 22 after which a crash has exploded, so this state does
    // not end by itself in that time.
    s.Frames(60);
    EXPECT_EQ(s.form->GetState(), EFS_FALLING_DOWN);
    EXPECT_FALSE(s.form->IsRagdollOn());
    EXPECT_FLOAT_EQ(s.enemy->GetPlaceholder()->GetNode()->GetPosition().y, at.y);
    EXPECT_FALSE(s.enemy->IsFinished());
}

TEST(E08Hits, TheBlastCarriesTheDefeatVelocityWithItsDampingAndLight) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    s.enemy->SetPosition(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    s.Frames(2);
    // A step of 0.25 a frame is 0.25 x 60 = 15 upwards, the velocity the blast must take over.
    s.enemy->SetPosition(KaVector{0.0f, 0.25f, 0.0f, 1.0f});
    s.Frames(2);
    Shoot(s, kE08PartBody, 500.0f);
    std::vector<PlixEffect*> blasts;
    // Other effects may stand under the root as well, such as the spark of the hit, so the blast
    // is picked out by its light.
    for (PlixEffect* e : testsupport::EffectsUnder(SceneMgr_GetRootNode()))
        if (e->GetBlastLight().type == 1) blasts.push_back(e);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_NEAR(blasts[0]->m_Velocity.y, 15.0f, 1e-3f);
    EXPECT_FLOAT_EQ(blasts[0]->m_Damping, 0.2f);
    EXPECT_FLOAT_EQ(blasts[0]->GetBlastLight().total, 30.0f);
    EXPECT_FLOAT_EQ(blasts[0]->GetBlastLight().falloffEnd, 8.0f);
}

TEST(E08Hits, TheFadeDarkensThenFadesAndRemovesWithTheMaskChangeAtHalfAlpha) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    Shoot(s, kE08PartBody, 500.0f);
    s.Frame();
    ASSERT_EQ(f->GetState(), EFS_FALLEN);
    // 150 left: the delay runs to 120, the darkening to 60, the fade-out to 0.
    s.Frames(29);
    EXPECT_FLOAT_EQ(f->GetColor()[0], 0.0f) << "still waiting";
    // 121 - 31 leaves 90, halfway between 120 and 60.
    s.Frames(31);
    EXPECT_NEAR(f->GetColor()[0], -2.0f, 1e-4f) << "half dark";
    // 90 - 59 leaves 31, so the alpha is 31/60, just above the half, and the masks must still be
    // the old ones.
    s.Frames(59);
    EXPECT_NEAR(f->GetAlpha(), 31.0f / 60.0f, 1e-5f);
    for (const auto& [part, body] : f->GetPartBodies()) EXPECT_NE(body->GetMask(), 0x808000u) << part;
    s.Frame();
    EXPECT_NEAR(f->GetAlpha(), 0.5f, 1e-5f);
    // 29 left puts the alpha below one half, and by now both the hit volumes and the ragdoll
    // bodies must have the new mask.
    s.Frame();
    for (const auto& [part, body] : f->GetPartBodies()) EXPECT_EQ(body->GetMask(), 0x808000u) << part;
    for (const auto& [part, body] : f->GetRagdollBodies()) EXPECT_EQ(body->GetMask(), 0x808000u) << part;
    // 29 - 28 leaves 1, so the enemy must last exactly one more frame.
    s.Frames(28);
    EXPECT_FALSE(s.enemy->IsFinished());
    s.Frame();
    EXPECT_TRUE(s.enemy->IsFinished()) << "150 frames after entering the fallen state";
}

}  // namespace e08_hits_test
