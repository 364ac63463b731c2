// The soldiers' reaction to player shots: which shots react, side, scars, the damage rule, the
// choice of the hurt and its gate, the kill notification and the defeat handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/shot_record.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_companions.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "sound/sound_ids.h"
#include "support/enemy/soldier/soldier_probe.h"
#include "support/enemy/soldier/soldier_scene.h"

using namespace enemy;
using testsupport::BehaviourSoldierMotions;
using testsupport::SoldierMotionAt;
using testsupport::SoldierProbe;
using testsupport::SoldierProbes;
using testsupport::SoldierScene;

namespace e01_hits_test {

// Fires player shots at soldiers in small scenes and checks the reaction: hit points, scars, hurt
// type, sounds, events and kill counts. A shot goes through one path: a ray finds the contact on
// the wanted part, OnShot receives the contact and the shot record, and the test reads the form,
// the enemy and the returned record. Two tests call the hurt choice directly and the last one
// calls the defeat handler. Cases build their own scene, so cool-downs, scars and damage do not
// leak between them. Script keys come first, and a frame runs before shots are fired.
constexpr int32_t kE01 = ENEMY_FORM_TYPE_E01;
constexpr int32_t kE03 = ENEMY_FORM_TYPE_E03;

// Null when the form is not a probe. The tests that use the probe declare a SoldierProbes before
// they build the scene and assert the result.
SoldierProbe* ProbeOf(const SoldierScene& s) {
    return dynamic_cast<SoldierProbe*>(s.form);
}

// A ray along -z through the part's body, (dx, dy) off its centre; false when it meets another part.
bool RayOnto(SoldierScene& s, int32_t part, float dx, float dy, Contact* out) {
    const auto found = s.form->GetPartBodies().find(part);
    if (found == s.form->GetPartBodies().end() || found->second == nullptr) return false;
    const D3DXVECTOR3 c = found->second->GetPosition();
    ContactFilterNotMe filter(GetEnemyCollisionGroup(), nullptr);
    // The ray starts 5 in front of the part's centre and runs 10 along -z, so it ends 5 behind it.
    // Another body in front may take the hit, which is why the part is checked afterwards.
    if (!PhysicsWorld_RayTest(D3DXVECTOR3(c.x + dx, c.y + dy, c.z + 5.0f), D3DXVECTOR3(0.0f, 0.0f, -10.0f),
                              &filter, out))
        return false;
    // The second body of the contact is the one that was hit. An owner that is no EnemyCollision
    // casts to null and counts as a miss.
    auto* collision = dynamic_cast<EnemyCollision*>(GetGrabableOwner(out->secondBody));
    return collision != nullptr && collision->GetBodyPart() == part;
}

// A shot of player 0 flying along -z, the same way as the ray in RayOnto. Mode 1 is what the tests
// below call quiet.
ShotRecord PlayerShot(float damage, int32_t mode = kShotModeOrdinary) {
    ShotRecord shot;
    shot.player = 0;
    shot.damage = damage;
    shot.mode = mode;
    shot.direction[2] = -1.0f;
    return shot;
}

// Fires the shot at the part; the shot record afterwards.
ShotRecord Shoot(SoldierScene& s, int32_t part, ShotRecord shot, int32_t kind = 0, float dx = 0.0f,
                 float dy = 0.0f) {
    // EXPECT rather than ASSERT, because gtest's fatal checks need a function that returns void;
    // after a miss OnShot therefore still runs, with whatever the contact holds. The record is a
    // by-value copy, so OnShot's changes reach the caller only through the return value.
    Contact contact{};
    EXPECT_TRUE(RayOnto(s, part, dx, dy, &contact)) << "part " << part;
    s.form->OnShot(kind, contact, &shot);
    return shot;
}

// Compares whole log lines, so effect 19 is not counted for 192. The count covers the log so far;
// a test that wants its own starts subtracts an earlier count.
int32_t Started(SoldierScene& s, int32_t effect) {
    const std::string line = "start " + std::to_string(effect);
    const auto& lines = s.rig.Effects().Log().lines;
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
}

// The keys the hurt code reads, hurts always allowed by the gate's chance.
constexpr const char* kHurtKeys =
    "ENEMY_HURT_PROBABILITY_PERCENTAGE = 100 ENEMY_E01_PERFORM_WHOLE_BODY_PERCENTAGE = 0 "
    "ENEMY_E01_HURT_MOTION_CD_DELTA = 2 ENEMY_E01_HURT_MOTION_CD_MAX = 20 "
    "ENEMY_HURT_MOTION_BLEND_DELAY_FRAME = 2 "
    "ENEMY_HURT_MOTION_BLEND_MOTION_SPEED = 1.5 ENEMY_E01_ATTACK_MARK_DECREASE_TIMER = 30";

// An ordinary body shot ignores the record's damage of 10 and takes a share of the 100 hit points:
// a half with one player, a third with two, plus 5 for an E01. So E01 goes to 100 - 55 = 45 or to
// about 61.67, and E03 to 50 or about 66.67. An ordinary shot at part 2 kills. Mode 1 takes the
// record's damage instead: 90 is left after a body hit and 85 after a head hit.
TEST(E01Hits, TheDamageRuleByPartPlayersAndForm) {
    struct Case {
        int32_t type;
        int32_t part;
        int32_t side;  // 2 both players
        int32_t mode;
        float hpAfter;  // < 0: dead
    };
    const Case cases[] = {
        {kE01, 0, 0, kShotModeOrdinary, 45.0f},
        {kE01, 0, 2, kShotModeOrdinary, 100.0f - (100.0f / 3.0f + 5.0f)},
        {kE01, 20, 0, kShotModeOrdinary, 45.0f},
        {kE01, 2, 0, kShotModeOrdinary, -1.0f},
        {kE01, 2, 2, kShotModeOrdinary, -1.0f},
        {kE03, 0, 0, kShotModeOrdinary, 50.0f},
        {kE03, 0, 2, kShotModeOrdinary, 100.0f - 100.0f / 3.0f},
        {kE03, 2, 0, kShotModeOrdinary, -1.0f},
        {kE01, 0, 0, 1, 90.0f},
        {kE03, 20, 2, 1, 90.0f},
        {kE01, 2, 0, 1, 85.0f},  // the quiet head shot keeps its damage, with the critical bonus
    };
    for (const Case& c : cases) {
        SoldierScene s(c.type, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        s.Script(kHurtKeys);
        s.side.playingSide = c.side;
        s.Frame();
        // Cues from the first frame are dropped, so the count below covers the shot alone.
        s.rig.sounds.plays.clear();
        Shoot(s, c.part, PlayerShot(10.0f, c.mode));
        const float hp = s.enemy->GetHitPoints();
        if (c.hpAfter < 0.0f)
            EXPECT_LE(hp, 0.0f) << c.type << " part " << c.part;
        else
            EXPECT_NEAR(hp, c.hpAfter, 1e-3f)
                << c.type << " part " << c.part << " side " << c.side << " mode " << c.mode;
        const bool wounded = c.part == 2 && c.mode != 1;
        // Counts cues in a run of ten sound ids. An ordinary head shot kills and expects 1 + 1 =
        // 2; the quiet head shot leaves 85 hit points and expects 0, as do the body shots.
        int32_t woundedSounds = 0;
        for (const auto& [sound, volume] : s.rig.sounds.plays)
            if (sound >= SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31 &&
                sound < SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31 + 10)
                ++woundedSounds;
        // The defeat voice adds one cue of the same set.
        EXPECT_EQ(woundedSounds, (wounded ? 1 : 0) + (hp <= 0.0f ? 1 : 0)) << c.type << " part " << c.part;
    }
}

// With one player the hit points run 100, 45, -10, so the second shot kills. With two they run
// 100, 61.67, 23.33, -15, so it takes three. The share is not taken from what is left: half of 45
// plus 5 would let the soldier survive the second shot.
TEST(E01Hits, TwoBodyShotsKillAnE01WithOnePlayerAndThreeWithTwo) {
    for (int32_t side : {0, 2}) {
        SoldierScene s(kE01, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        s.Script(kHurtKeys);
        s.side.playingSide = side;
        s.Frame();
        int32_t shots = 0;
        // The limit of five ends the loop even when shots do no damage.
        while (s.enemy->GetHitPoints() > 0.0f && shots < 5) {
            // The earlier shot may have left another state, and some states do not react, so the
            // state is put back before the next one.
            s.form->ForceState(EFS_MOVING);
            Shoot(s, 20, PlayerShot(1.0f));
            ++shots;
        }
        EXPECT_EQ(shots, side == 2 ? 3 : 2);
    }
}

// Shooter kinds 0 and 1 react and kind 2 does not, nor does a soldier without hit points.
// Switching m_ShotReactions off silences an E01 but not an E03. A shot without reaction leaves no
// trace: the last hit part stays -1, and there is no scar and no damage.
TEST(E01Hits, ShotsThatDoNotReact) {
    SoldierProbes probes;
    struct Case {
        int32_t type;
        int32_t kind;
        bool dead;
        bool reactionsOff;
        bool reacts;
        bool damaged;
    };
    const Case cases[] = {
        {kE01, 0, false, false, true, true},   {kE01, 1, false, false, true, true},
        {kE01, 2, false, false, false, false}, {kE01, 0, true, false, false, false},
        {kE01, 0, false, true, false, false},  {kE03, 0, false, true, true, true},
    };
    for (const Case& c : cases) {
        SoldierScene s(c.type, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kHurtKeys);
        s.Frame();
        if (c.dead) s.enemy->SetHitPoints(0.0f);
        if (c.reactionsOff) p->m_ShotReactions = 0;
        // Read after the dead case has set the hit points to 0, so that row compares against 0 and
        // not against the full value.
        const float before = s.enemy->GetHitPoints();
        Shoot(s, 20, PlayerShot(10.0f), c.kind);
        EXPECT_EQ(p->GetLastHitPart(), c.reacts ? 20 : -1) << c.type << " kind " << c.kind;
        EXPECT_EQ(p->GetScarCount(), c.reacts ? 1 : 0) << c.type << " kind " << c.kind;
        EXPECT_EQ(s.enemy->GetHitPoints() < before, c.damaged) << c.type << " kind " << c.kind;
        if (c.reacts) {
            EXPECT_EQ(p->GetLastShooterKind(), c.kind);
        }
    }
}

// Moving and ATTACK_OUT react even when the gun does not face. ATTACK_IN and FALLEN never do here,
// and ATTACKING reacts only while the gun faces, which also stops the weapon feign. Unlike the
// shots of the test before, the ones without reaction still record the hit part.
TEST(E01Hits, TheAttackStatesReactByTheGunsFacing) {
    SoldierProbes probes;
    struct Case {
        int32_t state;
        bool facing;
        bool reacts;
        bool feignStopped;
    };
    const Case cases[] = {
        {EFS_MOVING, false, true, false},    {EFS_ATTACK_OUT, false, true, false},
        {EFS_ATTACK_IN, true, false, false}, {EFS_ATTACK_IN, false, false, false},
        {EFS_ATTACKING, true, true, true},   {EFS_ATTACKING, false, false, false},
        {EFS_FALLEN, true, false, false},
    };
    for (const Case& c : cases) {
        SoldierScene s(kE01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kHurtKeys);
        s.Frame();
        auto* gun = dynamic_cast<WeaponEnemyLightGun*>(p->GetWeapon());
        ASSERT_NE(gun, nullptr);
        // Without an aim target a checking gun faces nothing.
        gun->m_FacingCheck = c.facing ? 0 : 1;
        // Forced after the frame and right before the shot, so no update can change the state in
        // between.
        p->ForceState(c.state);
        Shoot(s, 20, PlayerShot(1.0f));
        EXPECT_EQ(p->GetScarCount(), c.reacts ? 1 : 0) << c.state << " " << c.facing;
        EXPECT_EQ(p->m_WeaponFeignRunning, c.feignStopped ? 0 : 1) << c.state << " " << c.facing;
        EXPECT_EQ(p->GetLastHitPart(), 20) << "recorded in every state";
    }
}

// Power-up 4 raises a head shot's record from 10 to 100 and leaves a body shot at 10. The kill
// mark is set for either part, but only on a killable enemy: the row with killable off still gets
// 100 and no mark. Power-ups 5 and -1 change nothing. Mode 1 is used because there the record's
// damage counts.
TEST(E01Hits, TheLaserSightMakesHeadShotsKillAndMarksTheKill) {
    SoldierProbes probes;
    struct Case {
        int32_t powerUp;
        int32_t part;
        bool killable;
        float damage;  // the record after the shot (quiet: only the power-up rule)
        bool laserSightKill;
    };
    const Case cases[] = {
        {4, 2, true, 100.0f, true}, {4, 0, true, 10.0f, true},   {4, 2, false, 100.0f, false},
        {5, 2, true, 10.0f, false}, {-1, 2, true, 10.0f, false},
    };
    for (const Case& c : cases) {
        SoldierScene s(kE01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kHurtKeys);
        s.Frame();
        // Index 0 is the player that PlayerShot puts in the record.
        s.side.powerUp[0] = c.powerUp;
        s.enemy->SetKillable(c.killable ? 1 : 0);
        const ShotRecord after = Shoot(s, c.part, PlayerShot(10.0f, 1));
        EXPECT_FLOAT_EQ(after.damage, c.damage) << c.powerUp << " part " << c.part;
        EXPECT_EQ(p->IsLaserSightKill(), c.laserSightKill) << c.powerUp << " part " << c.part;
    }
}

TEST(E01Hits, SideAndScarComeFromTheHitPoint) {
    SoldierProbes probes;
    struct Case {
        int32_t part;
        float dx, dy;
        int32_t scar;  // -1: none
        int32_t side;  // the upper-body side: 0 -X, 1 +X; -1 none; 9 the chest's own test
    };
    // A scar of -2 stands for the chest, whose scar is worked out below from the height of the
    // hit. The head and part 0 take no scar.
    const Case cases[] = {
        {1, 0.1f, 0.1f, -2, 9},  {1, -0.1f, -0.1f, -2, 9}, {2, 0.05f, 0.0f, -1, 9}, {2, -0.05f, 0.0f, -1, 9},
        {11, 0.0f, 0.0f, 29, 1}, {12, 0.0f, 0.0f, 32, 0},  {15, 0.0f, 0.0f, 30, 1}, {16, 0.0f, 0.0f, 33, 0},
        {19, 0.0f, 0.0f, 26, 1}, {20, 0.0f, 0.0f, 24, 1},  {23, 0.0f, 0.0f, 25, 1}, {24, 0.0f, 0.0f, 23, 1},
        {0, 0.0f, 0.0f, -1, -1},
    };
    for (const Case& c : cases) {
        SoldierScene s(kE01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kHurtKeys);
        s.Script("SNIPE_IS_ENABLE = true");  // the snipe performer keeps the side: 0 stays 0, 1..3 give 1
        s.Frame();
        // The matrix is read before the shot, so it describes the body as the ray meets it,
        // whatever the hurt does to it afterwards.
        const RigidBody* body = p->GetPartBodies().at(c.part);
        const D3DXMATRIX m = body->GetWorldMatrix();
        Shoot(s, c.part, PlayerShot(1.0f), 0, c.dx, c.dy);
        int32_t scar = c.scar;
        // The dot product of the offset with the body's own y axis, the matrix's second row, tells
        // upper from lower. On an unturned body the offset (0.1, 0.1) gives 0.1, so scar 27, and
        // (-0.1, -0.1) gives -0.1, so scar 28.
        if (scar == -2) scar = c.dx * m._21 + c.dy * m._22 > 0.0f ? 27 : 28;
        if (scar >= 0) {
            EXPECT_EQ(p->GetScars().at(scar), 1) << c.part;
            EXPECT_EQ(p->GetScarCount(), 1);
        } else {
            EXPECT_EQ(p->GetScarCount(), 0) << c.part;
        }
        int32_t side = c.side;
        // The same test along the body's x axis, the first row: a positive result is side 1, the
        // rest side 0. The head uses it as well as the chest.
        if (side == 9) side = c.dx * m._11 + c.dy * m._12 > 0.0f ? 1 : 0;
        // A part without a side meets the previous-type rule: a whole-body back hurt.
        EXPECT_EQ(p->GetHurtType(), side >= 0 ? side : 5) << c.part << " " << c.dx;
        // The offset from the chest to the hit part.
        KaMatrix hit, chest;
        p->GetBodyPartWorldMatrix(c.part, &hit);
        p->GetBodyPartWorldMatrix(kE01PartChest, &chest);
        EXPECT_NEAR(p->GetLastHitOffset()[0], hit.m[12] - chest.m[12], 1e-5f);
    }
}

// Part 11 makes scar 29, and the second hit there adds none. Part 12 makes scar 32, the second and
// last, so part 15 gets no scar 30. Effect 192 starts once for a new scar, so the four shots start
// it twice.
TEST(E01Hits, AtMostTwoScarsEachWithItsEffect) {
    SoldierProbes probes;
    SoldierScene s(kE01, BehaviourSoldierMotions());
    SoldierProbe* p = ProbeOf(s);
    ASSERT_NE(p, nullptr);
    s.Script(kHurtKeys);
    // Scripted after kHurtKeys so that this 0 replaces its 100.
    s.Script("ENEMY_HURT_PROBABILITY_PERCENTAGE = 0");
    s.Frame();
    s.enemy->SetMaxHitPoints(1000.0f);
    s.enemy->SetHitPoints(1000.0f);
    const int32_t before = Started(s, 192);
    for (int32_t part : {11, 11, 12, 15}) {
        p->ForceState(EFS_MOVING);
        Shoot(s, part, PlayerShot(1.0f, 1));
    }
    EXPECT_EQ(p->GetScarCount(), 2);
    EXPECT_EQ(p->GetScars().at(29), 1);
    EXPECT_EQ(p->GetScars().at(32), 1);
    EXPECT_EQ(p->GetScars().at(30), 0) << "the third scar is never made";
    EXPECT_EQ(Started(s, 192) - before, 2);
}

// An ordinary shot at part 20 takes the scripted 30 off the border mark's remaining time and
// raises event 16 once. Quiet shots, at the body or at the head, do neither.
TEST(E01Hits, BodyShotsShortenTheMarkTimersAndRaiseTheBodyPartEvent) {
    SoldierScene s(kE01, BehaviourSoldierMotions());
    ASSERT_NE(s.form, nullptr);
    s.Script(kHurtKeys);
    s.Frame();
    AttackMarkDesc timed;
    timed.type = 12;
    timed.timeLimit = 130.0f;
    timed.ownCollision = 0;
    s.form->CreateAttackMark(5, timed, 0.0f);
    AttackMark* mark = s.form->GetAttackMark(5);
    ASSERT_NE(mark, nullptr);
    // Calling front() on an empty container is undefined, so this check must stop the test first.
    ASSERT_FALSE(mark->GetBorderMarks().empty());
    const float before = mark->GetBorderMarks().front()->GetRemaining();
    // Cleared after the mark is made, so only events of the three shots are counted.
    s.events.events.clear();
    s.enemy->SetMaxHitPoints(1000.0f);
    s.enemy->SetHitPoints(1000.0f);
    Shoot(s, 20, PlayerShot(1.0f));
    EXPECT_FLOAT_EQ(mark->GetBorderMarks().front()->GetRemaining(), before - 30.0f);
    Shoot(s, 20, PlayerShot(1.0f, 1));
    EXPECT_FLOAT_EQ(mark->GetBorderMarks().front()->GetRemaining(), before - 30.0f)
        << "a quiet shot keeps it";
    Shoot(s, 2, PlayerShot(1.0f, 1));
    EXPECT_FLOAT_EQ(mark->GetBorderMarks().front()->GetRemaining(), before - 30.0f) << "so does the head";
    EXPECT_EQ(std::count(s.events.events.begin(), s.events.events.end(), 16), 1)
        << "the quiet shot raises none";
}

// Calls the choice directly, without a shot or the gate. Sides 2 and 3 become 0 and 1 in poses 3
// and 8, while side 2 stays 2 in pose 1. A whole-body chance of 100 gives 4 in pose 3; in pose 1
// it gives 5, but only with the random key on and at speed 0. A result equal to the previous type
// turns into 5: side 2 after 2 does, and so does the ATTACK_OUT row, where the camera test gives 1
// after 1.
TEST(E01Hits, TheHurtChoice) {
    SoldierProbes probes;
    struct Case {
        int32_t pose;
        int32_t state;
        float speed;
        int32_t wholeBodyPercent;
        bool randomWholeBody;
        int32_t previous;
        int32_t side;
        int32_t expected;  // 9: the camera test (0 or 1 by the turn)
    };
    const Case cases[] = {
        {3, EFS_MOVING, 0.0f, 0, false, -1, 2, 0},    {3, EFS_MOVING, 0.0f, 0, false, -1, 3, 1},
        {8, EFS_MOVING, 0.0f, 0, false, -1, 3, 1},    {3, EFS_MOVING, 0.0f, 100, false, -1, 2, 4},
        {1, EFS_MOVING, 0.0f, 100, false, -1, 2, 2},  {1, EFS_MOVING, 0.0f, 100, true, -1, 2, 5},
        {1, EFS_MOVING, 3.0f, 100, true, -1, 2, 2},   {1, EFS_MOVING, 0.0f, 0, true, -1, 2, 2},
        {1, EFS_MOVING, 0.0f, 0, false, 2, 2, 5},     {1, EFS_MOVING, 0.0f, 0, false, -1, -1, 5},
        {1, EFS_MOVING, 0.0f, 0, false, 3, -1, -1},   {1, EFS_ATTACKING, 0.0f, 0, false, -1, 0, 1},
        {1, EFS_ATTACK_IN, 0.0f, 0, false, -1, 1, 1}, {1, EFS_ATTACK_OUT, 0.0f, 0, false, 1, 0, 5},
        {1, EFS_ATTACKING, 0.0f, 0, false, -1, 2, 2},
    };
    for (const Case& c : cases) {
        SoldierScene s(kE01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        char keys[200];
        std::snprintf(keys, sizeof keys,
                      "ENEMY_E01_PERFORM_WHOLE_BODY_PERCENTAGE = %d "
                      "ENABLE_ENEMY_E01_PERFORM_WHOLE_BODY_HURT_RANDOM_FRAME = %s",
                      c.wholeBodyPercent, c.randomWholeBody ? "true" : "false");
        s.Script(keys);
        s.enemy->SetPose(c.pose);
        s.SetSpeed(c.speed);
        p->ForceState(c.state);
        p->m_PreviousHurtType = c.previous;
        EXPECT_EQ(p->ChooseHurtType(c.side), c.expected)
            << "pose " << c.pose << " state " << c.state << " side " << c.side << " previous " << c.previous;
    }
}

TEST(E01Hits, InTheAttackStatesTheCameraSideDecidesTheUpperBodySide) {
    SoldierProbes probes;
    // The soldier faces +z, the camera at +z: in front. A quarter turn puts the camera on one side
    // (more than 45 degrees off the front), the opposite turn on the other.
    struct Case {
        int16_t yaw;
        int32_t expected;
    };
    // The yaw is a 16-bit angle in which 16384 is a quarter turn, so 4096 is 22.5 degrees and
    // still counts as in front. Only the turn of +16384 gives side 0. The side passed in must not
    // matter, hence the loop over both.
    for (const Case& c : {Case{0, 1}, Case{16384, 0}, Case{-16384, 1}, Case{4096, 1}}) {
        SoldierScene s(kE01, BehaviourSoldierMotions(), KaVector{0.0f, 0.0f, 0.0f, 1.0f},
                       SceneNodeRotation{0, c.yaw, 0});
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script("ENEMY_E01_PERFORM_WHOLE_BODY_PERCENTAGE = 0");
        p->ForceState(EFS_ATTACKING);
        for (int32_t side : {0, 1}) {
            // Without this reset the second call could repeat the first one's type and come back
            // as 5.
            p->m_PreviousHurtType = -1;
            EXPECT_EQ(p->ChooseHurtType(side), c.expected) << c.yaw << " side " << side;
        }
    }
}

// At 100 percent the hurt plays at frame 10 and at 0 percent it does not. At frame 400 it plays in
// spite of the 0, because the long pause opens the gate.
TEST(E01Hits, TheGateTakesTheProbabilityOfUpperBodyHurts) {
    SoldierProbes probes;
    struct Case {
        int32_t percent;
        uint64_t frame;  // more than 300 frames after the last hurt the gate always opens
        bool hurts;
    };
    for (const Case& c : {Case{100, 10, true}, Case{0, 10, false}, Case{0, 400, true}}) {
        SoldierScene s(kE01, BehaviourSoldierMotions());
        SoldierProbe* p = ProbeOf(s);
        ASSERT_NE(p, nullptr);
        s.Script(kHurtKeys);
        char keys[80];
        std::snprintf(keys, sizeof keys, "ENEMY_HURT_PROBABILITY_PERCENTAGE = %d", c.percent);
        s.Script(keys);
        s.Frame();
        // Set after the frame has run, so the shot sees exactly this frame number.
        s.game.frames = c.frame;
        // The -X upper arm: an upper-body hurt of side 0, motion 178 over the running motion.
        Shoot(s, 12, PlayerShot(1.0f, 1));
        EXPECT_EQ(p->GetHurtType(), c.hurts ? 0 : -1) << c.percent << " at " << c.frame;
        EXPECT_EQ(p->GetOverlaySlot(0).motion, c.hurts ? SoldierMotionAt(178) : nullptr);
    }
}

// All conditions must hold together: an E01, stage 1, scene 4 and a death. The other rows break
// one of them and expect 0. Both weapons are told, although player 0 alone fired.
TEST(E01Hits, AnE01KillInStageOneSceneFourNotifiesBothWeapons) {
    struct Case {
        int32_t type;
        int32_t stage, scene;
        bool kill;
        int32_t kills;
    };
    const Case cases[] = {
        {kE01, 1, 4, true, 1}, {kE01, 1, 4, false, 0}, {kE01, 1, 3, true, 0},
        {kE01, 2, 4, true, 0}, {kE03, 1, 4, true, 0},
    };
    for (const Case& c : cases) {
        SoldierScene s(c.type, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        s.Script(kHurtKeys);
        s.Frame();
        s.game.stage = c.stage;
        s.game.scene = c.scene;
        s.side.weaponKind[0] = s.side.weaponKind[1] = 1;  // no own-gun kill counting by the humanoid
        // An ordinary shot kills at part 2, while at part 20 it leaves the soldier alive.
        Shoot(s, c.kill ? 2 : 20, PlayerShot(1.0f));
        EXPECT_EQ(s.side.weapons[0].kills, c.kills) << c.type << " " << c.stage << "/" << c.scene;
        EXPECT_EQ(s.side.weapons[1].kills, c.kills);
        // Shooting the falling body again counts nothing more.
        if (c.kill) Shoot(s, 2, PlayerShot(1.0f));
        EXPECT_EQ(s.side.weapons[0].kills, c.kills);
    }
}

// Calls the defeat handler directly, with no shot before it. Event 23 belongs to E01 alone; the
// state rule is the same for both forms.
TEST(E01Hits, DefeatRaisesTheE01EventAndExplodesOutsideStateZero) {
    for (int32_t type : {kE01, kE03}) {
        for (int32_t state : {EFS_MOVING, EFS_NONE}) {
            SoldierScene s(type, BehaviourSoldierMotions());
            ASSERT_NE(s.form, nullptr);
            s.events.events.clear();
            s.form->ForceState(state);
            s.form->OnDefeated();
            EXPECT_EQ(std::count(s.events.events.begin(), s.events.events.end(), 23), type == kE01 ? 1 : 0);
            // A soldier in EFS_NONE keeps that state, while a moving one goes over to falling
            // down.
            EXPECT_EQ(s.form->GetState(), state == EFS_NONE ? EFS_NONE : EFS_FALLING_DOWN) << type;
        }
    }
}

}  // namespace e01_hits_test
