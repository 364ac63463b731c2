/*
 * Runs each light gun variant in a small scene and compares what it fires, when, how loudly and at
 * whom. Most tests load one shared script through a fixture, create a gun on its form, start a
 * feign or a real attack, and step frames while counting tracers, bullets and recorded sounds.
 * Feign fire shows up as tracers and real fire as sure-hit bullets, so the two paths are checked
 * apart. The expected frames follow from the intervals in the script, so changing a key moves
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/soldier/e01_fire_enable.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "enemy/weapon/cannon_thudd.h"
#include "enemy/weapon/weapon_cannon.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_light_gun_core.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scene/node/scene_node.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/gun_fixture.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/physics/world_rig.h"

using testsupport::GunFixture;
using testsupport::IdentityMatrix;
using testsupport::SureHitBullets;
using testsupport::Tracers;

namespace {

// The variants get different counts and intervals, so the frames of the shots tell which keys a
// gun has read: an interval of 2 gives shots at 1, 3, 5 and one of 3 gives 15, 18, 21 for the E08.
// EX_PARAM_NUM = 0 means no damage from the script, which leaves the guns on their defaults until
// a test overrides it.
constexpr const char* kVariantKeys =
    "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_E08 = 2 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_E08 = 3 "
    "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_FRIENDLY_E08 = 2 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_FRIENDLY_E08 = 5 "
    "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_EVILZEPHYRKIN_DECOY = 2 "
    "WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_EVILZEPHYRKIN_DECOY = 2 "
    "WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_THUDD = 2 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_THUDD = 2 "
    "WEAPON_LIGHT_GUN_BULLET_LENGTH_THUDD = 4 WEAPON_LIGHT_GUN_BULLET_SPEED_THUDD = 1 "
    "VOIDSHRIEK_BULLET_NUM_PER_SHOT = 3 VOIDSHRIEK_BULLET_NUM_PER_CIRCLE = 4 VOIDSHRIEK_BULLET_EMIT_OFFSET_MAX = 0.1 "
    "VOIDSHRIEK_MUZZLE_FLASH_MAX_SIZE_REFERENCE_DISTANCE = 10 VOIDSHRIEK_MUZZLE_FLASH_MIN_SIZE_REFERENCE_DISTANCE = 100 "
    "VOIDSHRIEK_MUZZLE_FLASH_SCALE_DEFAULT = 1 "
    "ENEMY_B2C_FEIGN_ATTACK_RATE = 3 ENEMY_B2C_FEIGN_ATTACK_TIME = 5 ENEMY_B2C_FEIGN_ATTACK_NUMBER = 2 "
    "ENEMY_B2C_FEIGN_ATTACK_ENABLE_RANGE = 5 ENEMY_B2C_FEIGN_ATTACK_SE_VOLUME = 0.7 "
    "ENEMY_B2C_ATTACK_EFFECT_SCALE_X = 1 ENEMY_B2C_ATTACK_EFFECT_SCALE_Y = 1 ENEMY_B2C_ATTACK_EFFECT_SCALE_Z = 1 "
    "ENEMY_B2C_ATTACK_EFFECT_TIME = 30 ENEMY_B2C_FEIGN_ATTACK_BULLET_SPEED = 1 "
    "ENEMY_E08_ENABLE_FEIGN_ATTACK_SE = true ENEMY_E08_FAR_FROM_PLAYER_DIST = 40 "
    "EVILVALORIN_ENABLE_FEIGN_ATTACK_SE = true EVILVALORIN_FEIGN_ATTACK_TARGET_X = 5 "
    "WEAPON_LIGHT_GUN_BULLET_VELOCITY_E08 = 100 WEAPON_LIGHT_GUN_BULLET_LENGTH_E08 = 6 "
    "WEAPON_LIGHT_GUN_BULLET_THICKNESS_E08 = 0.5 EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_VELOCITY = 100 "
    "EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_LENGTH = 6 EVILVALORIN_WEAPON_LIGHT_GUN_BULLET_THICKNESS = 0.5 "
    "WEAPON_LIGHT_GUN_BULLET_TIME_EVILZEPHYRKIN = 0.5 WEAPON_LIGHT_GUN_BULLET_TIME_E08 = 0.5 "
    "WEAPON_LIGHT_GUN_BULLET_TIME_TYRANTOR = 0.5 "
    "EX_PARAM_NUM = 0";

struct VariantFixture : GunFixture {
    VariantFixture() { rig.Script(kVariantKeys); }
};

// For each frame 1..frames, how many tracers appeared in it (a tracer's life only falls, so a
// known address with more life left is a new tracer).
std::vector<int32_t> TracersPerFrame(GunFixture& f, int32_t frames) {
    std::vector<int32_t> counts;
    std::map<LightGunTracer*, float> seen;
    // Tracers already flying before the first frame are entered with their life, so they aren't
    // counted as shots of frame 1.
    for (LightGunTracer* t : Tracers()) seen[t] = t->GetLife();
    for (int32_t i = 0; i < frames; ++i) {
        f.rig.Frame();
        int32_t fresh = 0;
        for (LightGunTracer* t : Tracers()) {
            auto it = seen.find(t);
            if (it == seen.end() || t->GetLife() > it->second) ++fresh;
            // The stored life is renewed every frame; otherwise the comparison would be with a
            // tracer's first life, and a new one at a reused address with the same starting life
            // would be missed.
            seen[t] = t->GetLife();
        }
        counts.push_back(fresh);
    }
    return counts;
}

// Turns the zero-based index into a frame number counted from 1: counts of 1, 0, 0, 0, 1 become
// frames 1 and 5.
std::vector<int32_t> FramesWithShots(const std::vector<int32_t>& counts) {
    std::vector<int32_t> frames;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) frames.push_back(static_cast<int32_t>(i + 1));
    return frames;
}

// Both ends of the range count. The tests often pass a run of neighbouring cues, such as 0x10004
// to 0x10007, and accept whichever of them a shot played.
int32_t CountCues(const testsupport::RecordingSounds& sounds, int32_t first, int32_t last) {
    int32_t n = 0;
    for (const auto& play : sounds.plays) n += play.first >= first && play.first <= last ? 1 : 0;
    return n;
}

using Maker = std::function<WeaponEnemyLightGun*(EnemyForm*)>;

// Builds a factory, not a gun: the lambda stores the body part by value and creates a new T on
// whatever form it is later given. The tables can therefore name a variant before a fixture
// exists, and each case gets a fresh gun.
template <typename T>
Maker Make(int32_t bodyPart = 0) {
    return [bodyPart](EnemyForm* form) -> WeaponEnemyLightGun* { return new T(form, bodyPart, IdentityMatrix()); };
}

// Burst rhythm, tracers per shot, tracer class and axis of each variant, for a form that does not
// aim standing 50 units in front of the camera (no stage to hit).
TEST(LightGunVariants, FeignFireByVariant) {
    // firstFrames and the gap describe the rhythm in two parts, because the first burst may differ
    // in length from the following ones. perShot above 1 means several tracers in one frame, as
    // with two barrels or a volley.
    struct Case {
        const char* name;
        Maker make;
        std::vector<int32_t> firstFrames;  // shots of the first burst, frames after the start
        int32_t perShot;
        int32_t nextGapMin, nextGapMax;  // frames from the burst's last shot to the next burst's first
        std::function<bool(LightGunTracer*)> isExpectedTracer;
        KaVector axis;  // world direction of the first tracer (rough)
    };
    const auto forward = [](LightGunTracer* t) { return dynamic_cast<BulletLightGunForward*>(t) != nullptr; };
    const auto forwardE08 = [](LightGunTracer* t) { return dynamic_cast<BulletLightGunForwardE08*>(t) != nullptr; };
    // The base gun fires three shots 4 frames apart, then waits its interval of 6 plus one frame,
    // so the next burst starts 7 frames after frame 9. Variants with a random pause may add up to
    // 10 more, hence 7 to 17 or 3 to 13. The E08 guns hold their first shot back until frame 15,
    // which is why the E08 tests further down run 15 frames.
    const Case cases[] = {
        {"base", Make<WeaponEnemyLightGun>(), {1, 5, 9}, 1, 7, 7, forward, {0, 1, 0, 0}},
        {"E01 random pause", Make<WeaponEnemyLightGunE01>(), {1, 5, 9}, 1, 7, 17, forward, {0, 1, 0, 0}},
        {"E08 keys and +Z", Make<WeaponEnemyLightGunE08>(kE08LeadGunBodyPart), {15, 18, 21}, 1, 7, 17, forwardE08, {0, 0, 1, 0}},
        {"friendly E08 two barrels", Make<WeaponFriendlyLightGunE08>(), {15, 20, 25}, 2, 7, 17, forwardE08, {0, 0, 1, 0}},
        {"VoidShriek three per shot", Make<WeaponEnemyLightGunVoidShriek>(), {1, 5, 9}, 3, 7, 7, forward, {0, 1, 0, 0}},
        {"Thudd keys", Make<WeaponEnemyLightGunThudd>(), {1, 3, 5}, 1, 3, 3, forward, {0, 1, 0, 0}},
        {"EvilValorin to a fixed target",
         Make<WeaponEnemyLightGunEvilValorin>(), {1, 3, 5}, 1, 3, 3,
         [](LightGunTracer* t) { return dynamic_cast<BulletLightGunTargetEvilValorin*>(t) != nullptr; },
         {1, 0, 0.9f, 0}},
        {"decoy past the camera", Make<WeaponEnemyLightGunEvilZephyrkinDecoy>(), {1, 3, 5}, 1, 3, 13,
         [](LightGunTracer* t) { return dynamic_cast<BulletLightGunToCameraEvilZephyrkin*>(t) != nullptr; },
         {0, 0, 1, 0}},
        {"Thudd cannon volleys", Make<Cannon_Thudd>(), {1, 4, 7}, 2, 6, 6,
         [](LightGunTracer* t) { return dynamic_cast<BulletLightGunForwardB2C*>(t) != nullptr; }, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        VariantFixture f;
        WeaponEnemyLightGun* gun = c.make(f.form);
        gun->m_BurstInterval = 6.0f;
        gun->StartFeignAttack();
        // The first burst is as long as the base key; the variant's own length applies from the next.
        const std::vector<int32_t> counts = TracersPerFrame(f, 45);
        const std::vector<int32_t> shots = FramesWithShots(counts);
        // Strictly more shots than the first burst are needed, since the gap below reads the shot
        // at index firstFrames.size(), the first one of the next burst.
        ASSERT_GT(shots.size(), c.firstFrames.size()) << c.name;
        EXPECT_EQ(std::vector<int32_t>(shots.begin(), shots.begin() + c.firstFrames.size()), c.firstFrames) << c.name;
        EXPECT_EQ(counts[shots[0] - 1], c.perShot) << c.name;
        const int32_t gap = shots[c.firstFrames.size()] - shots[c.firstFrames.size() - 1];
        EXPECT_GE(gap, c.nextGapMin) << c.name;
        EXPECT_LE(gap, c.nextGapMax) << c.name;
        std::vector<LightGunTracer*> tracers = Tracers();
        ASSERT_FALSE(tracers.empty()) << c.name;
        LightGunTracer* first = tracers.front();
        EXPECT_TRUE(c.isExpectedTracer(first)) << c.name;
        const KaVector d = first->GetDirection();
        const float dot = d.x * c.axis.x + d.y * c.axis.y + d.z * c.axis.z;
        const float length = std::sqrt(c.axis.x * c.axis.x + c.axis.y * c.axis.y + c.axis.z * c.axis.z);
        // Dividing by the axis length lets a case give an axis that isn't a unit vector, such as
        // (1, 0, 0.9). For a unit direction, a value above 0.7 allows about 45 degrees: room for a
        // miss offset, but not for a tracer along another main axis.
        EXPECT_GT(dot / length, 0.7f) << c.name << ": direction " << d.x << "," << d.y << "," << d.z;
    }
}

TEST(LightGunVariants, ShotSoundsByVariant) {
    // The frames decide what the count proves: Thudd fires at 1, 3, 5 and starts again at 8, so
    // two plays in 8 frames mean one per burst, while EvilValorin's three plays in 5 frames mean
    // one per shot. The cannon's volleys at 1, 4 and 7 share a single play, and the friendly E08
    // plays twice in frame 15, once for each barrel.
    struct Case {
        const char* name;
        Maker make;
        int32_t firstCue, lastCue;
        int32_t frames;
        int32_t expectedPlays;  // of those cues over the frames
        float volume;
    };
    const Case cases[] = {
        // One looping sound per burst: two bursts started in 16 frames.
        {"VoidShriek loops once per burst", Make<WeaponEnemyLightGunVoidShriek>(), 0x10004, 0x10007, 16, 2, 1.0f},
        {"Thudd loops once per burst", Make<WeaponEnemyLightGunThudd>(), 0x10004, 0x10007, 8, 2, 1.0f},
        {"EvilValorin loops at every shot", Make<WeaponEnemyLightGunEvilValorin>(), 0x10004, 0x10007, 5, 3, 1.0f},
        {"Thudd cannon at its volume", Make<Cannon_Thudd>(), 0x10004, 0x10007, 7, 1, 0.7f},
        {"friendly E08 per barrel", Make<WeaponFriendlyLightGunE08>(), 0x20003, 0x20006, 15, 2, 1.5f},
        // 50 units away: the far volume.
        {"E08 by distance", Make<WeaponEnemyLightGunE08>(kE08LeadGunBodyPart), 0x20014, 0x20017, 15, 1, 0.5f},
        {"decoy the base shot", Make<WeaponEnemyLightGunEvilZephyrkinDecoy>(), kLightGunShotSound,
         kLightGunShotSound, 3, 2, 1.0f},
    };
    for (const Case& c : cases) {
        VariantFixture f;
        WeaponEnemyLightGun* gun = c.make(f.form);
        gun->StartFeignAttack();
        f.rig.Frames(c.frames);
        EXPECT_EQ(CountCues(f.rig.sounds, c.firstCue, c.lastCue), c.expectedPlays) << c.name;
        for (const auto& play : f.rig.sounds.plays) {
            if (play.first >= c.firstCue && play.first <= c.lastCue) {
                EXPECT_FLOAT_EQ(play.second, c.volume) << c.name;
            }
        }
        // A variant with a sound of its own must not also play the base gun's shot sound; the
        // decoy is the case that uses the base sound, so there the expected count applies.
        EXPECT_EQ(f.rig.sounds.Count(kLightGunShotSound), c.firstCue == kLightGunShotSound ? c.expectedPlays : 0)
            << c.name << ": no base shot sound";
    }
}

TEST(LightGunVariants, E08FeignVolumeFallsWithDistance) {
    // The values fit full volume up to 20 units and then a loss of 0.02 per unit: 30 units give 1
    // - 10 * 0.02 = 0.8, and 45 units reach the floor of 0.5, which holds from there on.
    const struct {
        float distance, volume;
    } cases[] = {{0, 1}, {20, 1}, {30, 0.8f}, {45, 0.5f}, {50, 0.5f}, {200, 0.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(WeaponEnemyLightGunE08::FeignShotVolume(c.distance), c.volume) << c.distance;
    VariantFixture f;
    f.enemy->SetPosition(KaVector{0, 0, -30, 1});
    f.rig.Frame();
    auto* gun = new WeaponEnemyLightGunE08(f.form, kE08LeadGunBodyPart, IdentityMatrix());
    gun->StartFeignAttack();
    f.rig.Frames(15);
    ASSERT_EQ(CountCues(f.rig.sounds, 0x20014, 0x20017), 1);
    for (const auto& play : f.rig.sounds.plays) {
        if (play.first >= 0x20014 && play.first <= 0x20017) {
            EXPECT_NEAR(play.second, 0.8f, 1e-4f);
        }
    }
    // Switched off by the form: silent tracers.
    gun->SetFeignSound(false);
    f.rig.sounds.plays.clear();
    // E08 shots are 3 frames apart, so these frames contain the shot of frame 18; without it the
    // silence would prove nothing.
    f.rig.Frames(3);
    EXPECT_EQ(CountCues(f.rig.sounds, 0x20014, 0x20017), 0);
}

// The real shot of each variant: bullet class, victim, damage and sound.
TEST(LightGunVariants, RealShotByVariant) {
    // A player value of 2 stands for both players. For -1 the expected player follows from the
    // bullet's own target: 1 when x is zero or more, otherwise 0.
    struct Case {
        const char* name;
        Maker make;
        const char* script;
        bool fires;
        std::function<bool(BulletEnsureHit*)> isExpected;
        int32_t player;  // -1: by the side of the aim point
        int32_t damage;
        int32_t sound;  // -1: none
    };
    // typeid demands exactly BulletEnsureHit; a dynamic_cast would also accept the E01, E08 and
    // Tyrantor bullets derived from it.
    const auto plain = [](BulletEnsureHit* b) { return typeid(*b) == typeid(BulletEnsureHit); };
    const Case cases[] = {
        {"base", Make<WeaponEnemyLightGun>(), "", true, plain, -1, 7, kLightGunShotSound},
        {"E01", Make<WeaponEnemyLightGunE01>(), "", true,
         [](BulletEnsureHit* b) { return dynamic_cast<BulletEnsureHitE01*>(b) != nullptr; }, -1, 7, kLightGunShotSound},
        {"E08", Make<WeaponEnemyLightGunE08>(kE08LeadGunBodyPart), "", true,
         [](BulletEnsureHit* b) { return dynamic_cast<BulletEnsureHitE08*>(b) != nullptr; }, -1, 7, 0x20002},
        {"friendly E08 never", Make<WeaponFriendlyLightGunE08>(), "", false, plain, 0, 0, -1},
        {"VoidShriek default 35 at both", Make<WeaponEnemyLightGunVoidShriek>(), "", true, plain, 2, 35,
         kEnsureHitImpactSound},
        {"VoidShriek script damage", Make<WeaponEnemyLightGunVoidShriek>(), "EX_PARAM_NUM = 1 EX_PARAM1 = 12", true,
         plain, 2, 12, kEnsureHitImpactSound},
        {"Thudd as VoidShriek", Make<WeaponEnemyLightGunThudd>(), "", true, plain, 2, 35, kEnsureHitImpactSound},
        {"Tyrantor both, silent", Make<WeaponEnemyLightGunTyrantor>(), "", true,
         [](BulletEnsureHit* b) { return dynamic_cast<BulletEnsureHitTyrantor*>(b) != nullptr; }, 2, 7, -1},
        {"SandTyrannus silent", Make<WeaponEnemyLightGunSandTyrannus>(), "", true, plain, -1, 7, -1},
        {"Thudd cannon per-stage power at both", Make<Cannon_Thudd>(), "", true, plain, 2, 7, kEnsureHitImpactSound},
    };
    for (const Case& c : cases) {
        VariantFixture f;
        // The case's script runs before the gun is built and overrides the EX_PARAM_NUM = 0 of the
        // shared keys, so the damage becomes 12 in place of the default 35.
        if (*c.script != '\0') f.rig.Script(c.script);
        WeaponEnemyLightGun* gun = c.make(f.form);
        // A stored power the fixed-damage guns must ignore.
        if (c.damage == 35 || c.damage == 12) gun->SetAttackPower(99.0f);
        gun->Attack(0);
        const std::vector<BulletEnsureHit*> bullets = SureHitBullets();
        if (!c.fires) {
            EXPECT_TRUE(bullets.empty()) << c.name;
            EXPECT_TRUE(f.rig.sounds.plays.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(bullets.size(), 1u) << c.name;
        BulletEnsureHit* bullet = bullets.front();
        EXPECT_TRUE(c.isExpected(bullet)) << c.name;
        const int32_t side = bullet->GetTarget().x >= 0.0f ? 1 : 0;
        EXPECT_EQ(bullet->GetPlayer(), c.player == -1 ? side : c.player) << c.name;
        EXPECT_EQ(bullet->GetDamage(), c.damage) << c.name;
        if (c.sound == -1) {
            EXPECT_TRUE(f.rig.sounds.plays.empty()) << c.name;
        } else {
            EXPECT_EQ(f.rig.sounds.Count(c.sound), 1) << c.name;
        }
        // Picks the guns with a damage of 35 or 12, which shoot both players near the middle of
        // the view. The Tyrantor and the Thudd cannon also hit both, but with damage 7, and aren't
        // held to these limits.
        if (c.player == 2 && c.damage != 7) {
            EXPECT_LE(std::fabs(bullet->GetTarget().x), 0.2f) << c.name << ": near the view's centre";
            EXPECT_LE(std::fabs(bullet->GetTarget().y), 0.1f) << c.name;
        }
    }
}

TEST(LightGunVariants, E01AttackEndsInAMuzzleFlashAtItsBodyPart) {
    VariantFixture f;
    auto* gun = new WeaponEnemyLightGunE01(f.form, 0, IdentityMatrix());
    const size_t before = testsupport::EffectsUnder(f.form->GetNode()).size();
    gun->Attack(0);
    // The gun's own binder plus a new binder holding the flash.
    EXPECT_EQ(testsupport::EffectsUnder(f.form->GetNode()).size(), before + 1);
}

TEST(LightGunVariants, E01ChargeGlowLivesFromStartToStopOfTheFeignAttack) {
    VariantFixture f;
    f.rig.Script("WEAPON_LIGHT_GUN_CHARGE_FRAME = 12");
    auto* gun = new WeaponEnemyLightGunE01(f.form, 0, IdentityMatrix());
    EXPECT_EQ(gun->GetChargeEffect(), nullptr);
    gun->StartFeignAttack();
    PlixEffect* first = gun->GetChargeEffect();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(gun->GetChargeFrames(), 12.0f);
    gun->StartFeignAttack();
    EXPECT_NE(gun->GetChargeEffect(), nullptr);
    gun->StopFeignAttack();
    EXPECT_EQ(gun->GetChargeEffect(), nullptr);
}

// A type-1 form exposing the fire-enable flag.
class FlaggedSoldierForm : public testsupport::TestForm, public E01FireEnable {
public:
    explicit FlaggedSoldierForm(Enemy* owner) : TestForm(owner, 1) {}
    bool IsFireEnabled() const override { return fireEnabled; }
    bool fireEnabled = true;
};

EnemyForm* MakeFlaggedSoldier(Enemy* owner) { return new FlaggedSoldierForm(owner); }

TEST(LightGunVariants, E01HoldsItsBurstWhileTheFireFlagIsCleared) {
    testsupport::WeaponRig rig;
    rig.Script("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER = 3 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME = 4 "
               "WEAPON_LIGHT_GUN_BULLET_VELOCITY = 100 WEAPON_LIGHT_GUN_BULLET_LENGTH = 6 "
               "WEAPON_LIGHT_GUN_BULLET_THICKNESS = 0.5");
    // The constructor for type 1 has to be swapped before Create, which then builds the flagged
    // form; LastTestForm hands it back. It is restored at the end so that later tests get the
    // usual form.
    testsupport::SwapFormConstructor(1, &MakeFlaggedSoldier);
    Enemy* enemy = Enemy::Create(1, 1, SceneMgr_GetRootNode(), KaVector{0, 0, -50, 1}, SceneNodeRotation{}, -1);
    ASSERT_NE(enemy, nullptr);
    auto* form = dynamic_cast<FlaggedSoldierForm*>(testsupport::LastTestForm());
    ASSERT_NE(form, nullptr);
    rig.Frame();
    auto* gun = new WeaponEnemyLightGunE01(form, 0, IdentityMatrix());
    form->fireEnabled = false;
    gun->StartFeignAttack();
    const size_t before = Tracers().size();
    // With the flag set, ten frames would hold shots at 1, 5 and 9. All three are still left
    // afterwards, so a held burst is paused and not used up.
    rig.Frames(10);
    EXPECT_EQ(Tracers().size(), before) << "held";
    EXPECT_EQ(gun->GetShotsLeft(), 3);
    form->fireEnabled = true;
    rig.Frame();
    EXPECT_EQ(Tracers().size(), before + 1) << "the held shot leaves at once";
    // Without a form there is no flag to read and firing is allowed, as it is for the type 3 form
    // below, whose flag is cleared.
    EXPECT_TRUE(E01_IsFireEnabled(nullptr));
    form->type = 3;
    form->fireEnabled = false;
    EXPECT_TRUE(E01_IsFireEnabled(form)) << "only type 1 reads the flag";
    enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    testsupport::RestoreFormConstructor(1);
}

TEST(LightGunVariants, E01OnATypeOneFormWithoutTheFlagFires) {
    VariantFixture f;
    // The form has type 1 but does not offer E01FireEnable; the gun treats that as permission and
    // keeps the normal rhythm of 1 and 5.
    f.form->type = 1;
    auto* gun = new WeaponEnemyLightGunE01(f.form, 0, IdentityMatrix());
    gun->StartFeignAttack();
    EXPECT_EQ(FramesWithShots(TracersPerFrame(f, 5)), (std::vector<int32_t>{1, 5}));
}

TEST(LightGunVariants, E08GunsShareOneMissOffset) {
    VariantFixture f;
    // The shared offset is static and outlives a test, so it is put back to the origin before the
    // follower reads it.
    WeaponEnemyLightGunE08::SharedMissOffset() = KaVector{0, 0, 0, 1};
    // A follower before any lead gun starts from the origin.
    auto* follower = new WeaponEnemyLightGunE08(f.form, kE08SecondBarrelBodyPart, IdentityMatrix());
    EXPECT_EQ(follower->GetMissOffset().y, 0.0f);
    EXPECT_LE(follower->GetMissOffset().x, -2.0f);
    EXPECT_GT(follower->GetMissOffset().x, -13.5f);
    auto* lead = new WeaponEnemyLightGunE08(f.form, kE08LeadGunBodyPart, IdentityMatrix());
    for (int32_t round = 0; round < 20; ++round) {
        // Each start draws a new offset, so twenty rounds check the rule for varied draws: the
        // lead writes the shared offset, then the follower takes its y and an x at least 2 lower.
        // The lead has to start first, or the follower would derive from the round before.
        lead->StartFeignAttack();
        const KaVector shared = WeaponEnemyLightGunE08::SharedMissOffset();
        EXPECT_EQ(lead->GetMissOffset().x, shared.x);
        EXPECT_EQ(lead->GetMissOffset().y, shared.y);
        // The gun stands in front of the camera: on the border of the wide square.
        EXPECT_TRUE(std::fabs(std::fabs(shared.x) - 8.5f) < 1e-5f || std::fabs(std::fabs(shared.y) - 8.5f) < 1e-5f)
            << shared.x << "," << shared.y;
        follower->StartFeignAttack();
        EXPECT_EQ(follower->GetMissOffset().y, shared.y);
        EXPECT_LE(follower->GetMissOffset().x, shared.x - 2.0f);
        // The bound works out to a plain -13.5 whatever the shared x is. With a shared x of 8.5
        // the follower lies between -13.5 and 6.5, with -8.5 between -13.5 and -10.5.
        EXPECT_GE(follower->GetMissOffset().x, shared.x - (shared.x + 13.5f) - 1e-4f);
        EXPECT_EQ(WeaponEnemyLightGunE08::SharedMissOffset().x, shared.x) << "a follower leaves the shared offset";
    }
}

TEST(LightGunVariants, E08LeadOffsetBesideTheCameraWhenLevelOrBehind) {
    testsupport::WeaponRig rig;
    int32_t regions[3] = {0, 0, 0};
    // Each seed gives one draw that repeats on every run; a hundred of them have to land in all
    // three regions: to the left, above and to the right.
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        rig.Seed(seed);
        const KaVector o = WeaponEnemyLightGunE08::DrawLeadMissOffset(0.0f);
        if (o.x <= -8.5f) {
            EXPECT_GT(o.x, -11.0f);
            ++regions[0];
        } else if (o.x >= 8.5f) {
            EXPECT_LT(o.x, 11.0f);
            ++regions[2];
        } else {
            EXPECT_EQ(std::fabs(o.x), 4.25f);
            EXPECT_GE(o.y, 6.5f);
            EXPECT_LT(o.y, 6.75f);
            ++regions[1];
        }
    }
    for (int32_t count : regions) EXPECT_GT(count, 0);
}

// Offsets lie on a circle of radius 0.5, so doubling and rounding turns them into whole pairs that
// a set can compare: (0, 0.5) becomes (0, 1), and tiny remainders of the floating-point arithmetic
// vanish. A count of zero, a negative count and a count of 1 all leave the single point at the
// top.
TEST(LightGunVariants, VoidShriekMissOffsetsOnTheCircle) {
    struct Case {
        const char* count;
        std::set<std::pair<int32_t, int32_t>> allowed;  // offsets x 2, rounded
    };
    const Case cases[] = {
        {"0", {{0, 1}}},
        {"-3", {{0, 1}}},
        {"1", {{0, 1}}},
        {"4", {{0, 1}, {1, 0}, {0, -1}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        VariantFixture f;
        f.rig.Script((std::string("VOIDSHRIEK_BULLET_NUM_PER_CIRCLE = ") + c.count).c_str());
        auto* gun = new WeaponEnemyLightGunVoidShriek(f.form, 0, IdentityMatrix());
        std::set<std::pair<int32_t, int32_t>> seen;
        for (int32_t i = 0; i < 40; ++i) {
            gun->StartFeignAttack();
            const KaVector o = gun->GetMissOffset();
            EXPECT_EQ(o.z, 0.0f);
            seen.insert({static_cast<int32_t>(std::lround(o.x * 2)), static_cast<int32_t>(std::lround(o.y * 2))});
        }
        EXPECT_EQ(seen, c.allowed) << "count " << c.count;
    }
}

TEST(LightGunVariants, VoidShriekStopsItsFlashWhenIdle) {
    VariantFixture f;
    auto* gun = new WeaponEnemyLightGunVoidShriek(f.form, 0, IdentityMatrix());
    gun->StartFeignAttack();
    f.rig.Frame();
    EXPECT_NE(gun->GetMuzzleFlash(), nullptr);
    gun->StopFeignAttack();
    f.rig.Frame();
    EXPECT_EQ(gun->GetMuzzleFlash(), nullptr);
    EXPECT_EQ(gun->m_BurstSoundFlag, 0);
}

TEST(LightGunVariants, ThuddPatternToggles) {
    VariantFixture f;
    auto* gun = new WeaponEnemyLightGunThudd(f.form, 0, IdentityMatrix());
    EXPECT_FALSE(gun->IsSprayPattern());
    gun->StartFeignAttack();
    f.rig.Frame();
    EXPECT_EQ(gun->GetBarrelIndex(), 1) << "the Thudd pattern steps its barrels";
    std::vector<LightGunTracer*> tracers = Tracers();
    ASSERT_EQ(tracers.size(), 1u);
    EXPECT_EQ(dynamic_cast<BulletLightGunForwardB2C*>(tracers.back()), nullptr);
    // The enemy stands at z = -50, so barrel point 1 sits 0.41 to the side and 0.18 further from
    // the camera.
    EXPECT_NEAR(tracers.back()->GetPosition().x, -0.41f, 1e-4f) << "barrel point 1";
    EXPECT_NEAR(tracers.back()->GetPosition().z, -50.18f, 1e-4f);
    gun->TogglePattern();
    EXPECT_TRUE(gun->IsSprayPattern());
    // The Thudd interval is 2, so the second shot comes in frame 3; the tracer of the first is
    // still flying, and only the new one is a spray.
    f.rig.Frames(2);
    tracers = Tracers();
    ASSERT_EQ(tracers.size(), 2u);
    int32_t sprays = 0;
    for (LightGunTracer* t : tracers) sprays += dynamic_cast<BulletLightGunForwardB2C*>(t) != nullptr ? 1 : 0;
    EXPECT_EQ(sprays, 1);
    EXPECT_EQ(gun->GetBarrelIndex(), 1) << "the spray leaves the barrel index";
    gun->TogglePattern();
    EXPECT_FALSE(gun->IsSprayPattern());
}

TEST(LightGunVariants, EvilValorinFiresOnlyInStateNoneAndStartsWithoutANewOffset) {
    VariantFixture f;
    auto* gun = new WeaponEnemyLightGunEvilValorin(f.form, 16, IdentityMatrix());
    // State 1 blocks the shots but not the start: the burst is already in kFiring and simply
    // waits, and it fires once the state is back to 0.
    f.form->SetState(1);
    gun->StartFeignAttack();
    EXPECT_EQ(gun->GetMissOffset().x, 0.0f);
    EXPECT_EQ(gun->GetBurstState(), WeaponEnemyLightGun::kFiring);
    f.rig.Frames(3);
    EXPECT_TRUE(Tracers().empty());
    f.form->SetState(0);
    // The target keys are changed after the gun was built and still apply to the next shot. X
    // stays 5 from the shared keys; Z is -40 plus a share of the offset 1, hence at least -40 and
    // below -39.
    f.rig.Script("EVILVALORIN_FEIGN_ATTACK_TARGET_Y = -2 EVILVALORIN_FEIGN_ATTACK_TARGET_OFFSET_Z = 1 "
                 "EVILVALORIN_FEIGN_ATTACK_TARGET_Z = -40");
    f.rig.Frames(2);
    std::vector<LightGunTracer*> aside = Tracers();
    ASSERT_EQ(aside.size(), 1u) << "not aiming: at the fixed world target";
    auto* toTarget = dynamic_cast<BulletLightGunTargetEvilValorin*>(aside.front());
    ASSERT_NE(toTarget, nullptr);
    EXPECT_FLOAT_EQ(toTarget->GetTargetPoint().x, 5.0f);
    EXPECT_FLOAT_EQ(toTarget->GetTargetPoint().y, -2.0f);
    EXPECT_GE(toTarget->GetTargetPoint().z, -40.0f);
    EXPECT_LT(toTarget->GetTargetPoint().z, -39.0f);
    gun->StopFeignAttack();
    f.rig.Frames(40);
    ASSERT_TRUE(Tracers().empty());
    gun->StartFeignAttack();
    f.form->aimEnabled = true;
    f.form->aimTarget = AimTargetCamera::GetInstance();
    gun->m_FacingCheck = 0;
    f.rig.Frames(2);
    std::vector<LightGunTracer*> tracers = Tracers();
    ASSERT_FALSE(tracers.empty());
    auto* forward = dynamic_cast<BulletLightGunForwardEvilValorin*>(tracers.front());
    ASSERT_NE(forward, nullptr) << "aiming: straight down the long barrel";
    EXPECT_NEAR(forward->GetDirection().y, 1.0f, 1e-4f) << "body part 16 fires along +Y";
    EXPECT_NEAR(forward->GetPosition().y, -3.0f, 1e-4f);
}

TEST(LightGunVariants, EvilZephyrkinChargedShotAndRememberedPower) {
    VariantFixture f;
    f.form->type = kEvilZephyrkinTypeId;
    auto* gun = new WeaponEnemyLightGunEvilZephyrkin(f.form, 0, IdentityMatrix());
    gun->SetAttackPower(50.0f);  // ignored
    gun->SetTargetPlayer(0);     // ignored
    gun->Attack(0);
    EXPECT_TRUE(gun->IsCharging());
    EXPECT_NE(gun->GetChargeEffect(), nullptr);
    EXPECT_EQ(f.rig.sounds.Count(0x1000A), 1);
    int32_t shotFrame = 0;
    // Stops at the first frame with a bullet, so it is seen before it can land. Eleven steps of
    // 1.4 give 15.4 and twelve give 16.8; the check comes before the step, so the charge reached
    // in frame 12 fires in frame 13.
    for (int32_t i = 1; i <= 20 && shotFrame == 0; ++i) {
        f.rig.Frame();
        if (!SureHitBullets().empty()) shotFrame = i;
    }
    // Checked before the 1.4-frame step: 12 steps reach 16.8.
    EXPECT_EQ(shotFrame, 13);
    ASSERT_EQ(SureHitBullets().size(), 1u);
    EXPECT_EQ(SureHitBullets()[0]->GetDamage(), 0) << "no power was ever set by a script";
    EXPECT_EQ(SureHitBullets()[0]->GetPlayer(), 2);
    EXPECT_NE(dynamic_cast<BulletEnsureHitEvilZephyrkin*>(SureHitBullets()[0]), nullptr);
    // Long enough for the bullet to land and be gone; the 30 frames after that would hold two more
    // charges of 13 frames if the gun recharged itself.
    f.rig.Frames(60);
    EXPECT_TRUE(SureHitBullets().empty());
    const size_t hits = f.rig.damage.calls.size();
    f.rig.Frames(30);
    EXPECT_EQ(f.rig.damage.calls.size(), hits) << "one shot per charge";

    struct Step {
        const char* script;
        int32_t damage;
    };
    // The steps build on each other, because the gun keeps the last power a script gave it. A
    // parameter count of exactly 1 replaces it: counts of 0 and 2 leave the 9, even though the
    // latter also sets EX_PARAM1 to 4.
    const Step steps[] = {{"EX_PARAM_NUM = 1 EX_PARAM1 = 9", 9},
                          {"EX_PARAM_NUM = 0", 9},
                          {"EX_PARAM_NUM = 2 EX_PARAM1 = 4", 9},
                          {"EX_PARAM_NUM = 1 EX_PARAM1 = 3", 3}};
    for (const Step& step : steps) {
        f.rig.Script(step.script);
        gun->Attack(0);
        const size_t before = f.rig.damage.calls.size();
        f.rig.Frames(60);
        ASSERT_GT(f.rig.damage.calls.size(), before) << step.script;
        EXPECT_EQ(f.rig.damage.calls.back().damage, step.damage) << step.script;
    }
}

TEST(LightGunVariants, EvilZephyrkinOtherFormsChargeWithoutAGlow) {
    VariantFixture f;
    auto* gun = new WeaponEnemyLightGunEvilZephyrkin(f.form, 0, IdentityMatrix());
    gun->Attack(0);
    EXPECT_EQ(gun->GetChargeEffect(), nullptr);
    f.rig.Frames(13);
    EXPECT_EQ(SureHitBullets().size(), 1u);
    EXPECT_FALSE(gun->IsCharging());
}

TEST(LightGunVariants, ThuddCannonKind24PlaysTheSoundAndDetachesWithoutABullet) {
    VariantFixture f;
    auto* cannon = new Cannon_Thudd(f.form, 0, IdentityMatrix());
    cannon->AttachEffect();
    PlixEffect* attached = cannon->GetAttachedEffect();
    ASSERT_NE(attached, nullptr);
    cannon->AttachEffect();
    EXPECT_NE(cannon->GetAttachedEffect(), nullptr) << "re-attaching replaces it";
    // This kind plays the impact sound and drops the attached effect but makes no bullet. Attack
    // kind 0 afterwards drops the effect too and adds one bullet for both players.
    cannon->Attack(kHarmlessAttackKind);
    EXPECT_EQ(cannon->GetAttachedEffect(), nullptr);
    EXPECT_EQ(f.rig.sounds.Count(kEnsureHitImpactSound), 1);
    EXPECT_TRUE(SureHitBullets().empty());
    cannon->AttachEffect();
    cannon->Attack(0);
    EXPECT_EQ(cannon->GetAttachedEffect(), nullptr);
    ASSERT_EQ(SureHitBullets().size(), 1u);
    EXPECT_EQ(SureHitBullets()[0]->GetPlayer(), 2);
}

TEST(LightGunVariants, ThuddCannonGroundBlastTenFramesAfterTheVolley) {
    struct Case {
        bool blastEnabled;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        VariantFixture f;
        // One shot per burst and a feign time of 100 keep a second volley out of the frames
        // searched for the blast, so its sound can only come from the first.
        f.rig.Script("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER = 1 ENEMY_B2C_FEIGN_ATTACK_TIME = 100");
        auto* cannon = new Cannon_Thudd(f.form, 0, IdentityMatrix());
        if (!c.blastEnabled) cannon->DisableVolleyBlast();
        cannon->StartFeignAttack();
        f.rig.Frame();
        EXPECT_EQ(cannon->IsBlastPending(), c.blastEnabled);
        int32_t blastFrame = 0;
        // Starts at 2 because frame 1 has run already: the volley leaves in frame 1 and the blast
        // follows ten frames later, in frame 11.
        for (int32_t i = 2; i <= 20 && blastFrame == 0; ++i) {
            f.rig.Frame();
            if (f.rig.sounds.Count(kCannonThuddGroundBlastSound) > 0) blastFrame = i;
        }
        if (!c.blastEnabled) {
            EXPECT_EQ(blastFrame, 0);
            continue;
        }
        EXPECT_EQ(blastFrame, 11);
        EXPECT_FALSE(cannon->IsBlastPending());
        for (const auto& play : f.rig.sounds.plays) {
            if (play.first == kCannonThuddGroundBlastSound) {
                EXPECT_FLOAT_EQ(play.second, 0.6f);
            }
        }
        // No stage below: the blast stands 8..12 units in front of the camera node, 1..3 to a side.
        bool found = false;
        for (PlixEffect* e : testsupport::EffectsUnder(SceneMgr_GetRootNode())) {
            // Tracers, and effects without a node, are passed over. Of the rest, only one with 1
            // to 3 units of sideways offset is taken, in either direction, and its depth is then
            // checked.
            if (dynamic_cast<LightGunTracer*>(e) != nullptr || e->GetNode() == nullptr) continue;
            const KaMatrix& w = e->GetNode()->GetWorldMatrix();
            if (std::fabs(w.m[12]) < 1.0f || std::fabs(w.m[12]) >= 3.0f) continue;
            EXPECT_LE(w.m[14], -8.0f);
            EXPECT_GE(w.m[14], -12.0f);
            found = true;
        }
        EXPECT_TRUE(found);
        // Stopping the feign attack also disarms a pending blast.
        f.rig.Frames(100);
        f.rig.Frame();
        cannon->StopFeignAttack();
        f.rig.Frame();
        EXPECT_FALSE(cannon->IsBlastPending());
    }
}

TEST(LightGunVariants, GroundBlastStartLooksAlongTheCamera) {
    KaMatrix camera = IdentityMatrix();
    // With no rotation the camera looks along -Z, so 10 units ahead of z = 3 is -7, and x and y
    // are unchanged.
    camera.m[12] = 1.0f, camera.m[13] = 2.0f, camera.m[14] = 3.0f;
    const KaVector g = Cannon_Thudd::GroundBlastStart(camera, 10.0f);
    EXPECT_FLOAT_EQ(g.x, 1.0f);
    EXPECT_FLOAT_EQ(g.y, 2.0f);
    EXPECT_FLOAT_EQ(g.z, -7.0f);
}

TEST(LightGunVariants, CoreChargesThenShootsOnceAtBothPlayers) {
    VariantFixture f;
    auto* core = new WeaponEnemyLightGunCore(f.form);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), IdentityMatrix());
    node->Attach(core);
    // The node holds its own reference after Attach, so the test gives up the one from new; the
    // core then lives until the node is released.
    core->Release();
    core->Charge();
    ASSERT_NE(core->GetChargeEffect(), nullptr);
    f.rig.Frame();
    EXPECT_TRUE(SureHitBullets().empty());
    // Large steps get through the charge in a few frames. The loop ends in the frame the bullet
    // appears, while it can still be inspected.
    f.rig.SetDelta(100.0f);
    for (int32_t i = 0; i < 15 && SureHitBullets().empty(); ++i) f.rig.Frame();
    ASSERT_EQ(SureHitBullets().size(), 1u);
    EXPECT_EQ(core->GetChargeEffect(), nullptr);
    EXPECT_EQ(SureHitBullets()[0]->GetDamage(), kCoreShotDamage);
    EXPECT_EQ(SureHitBullets()[0]->GetPlayer(), 2);
    node->Release();
}

// A script damage no integer holds keeps the gun's fixed damage, with a line naming the gun.
TEST(LightGunVariants, HostileScriptDamageKeepsTheFixedDamage) {
    // None of these fits an int32: 0/0 is NaN, the next two are infinite, 1e30 is far too large
    // and 2^31 is one above the maximum of 2147483647. A direct conversion of such a
    // floating-point value to that type is undefined in C++.
    for (const char* damage : {"0/0", "1/0", "-1/0", "1e30", "2^31"}) {
        SCOPED_TRACE(damage);
        VariantFixture f;
        f.rig.Script((std::string("EX_PARAM_NUM = 1 EX_PARAM1 = ") + damage).c_str());
        // Installed before the gun is built, so the message is caught whether it comes from the
        // constructor or from the attack.
        testsupport::PrintCapture capture;
        WeaponEnemyLightGun* gun = Make<WeaponEnemyLightGunVoidShriek>()(f.form);
        gun->Attack(0);
        ASSERT_EQ(SureHitBullets().size(), 1u);
        EXPECT_EQ(SureHitBullets()[0]->GetDamage(), kVoidShriekRealShotDamage);
        EXPECT_NE(capture.Text().find("VoidShriek gun EX_PARAM1 damage: "), std::string::npos) << capture.Text();
    }
    VariantFixture f;
    f.rig.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 0/0");
    testsupport::PrintCapture capture;
    auto* core = new WeaponEnemyLightGunCore(f.form);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), IdentityMatrix());
    node->Attach(core);
    core->Release();
    core->Charge();
    f.rig.SetDelta(100.0f);
    for (int32_t i = 0; i < 15 && SureHitBullets().empty(); ++i) f.rig.Frame();
    ASSERT_EQ(SureHitBullets().size(), 1u);
    EXPECT_EQ(SureHitBullets()[0]->GetDamage(), kCoreShotDamage);
    EXPECT_NE(capture.Text().find("core gun EX_PARAM1 damage: nan refused"), std::string::npos) << capture.Text();
    node->Release();
}

TEST(LightGunVariants, SweepWithoutAStageReportsNoImpact) {
    testsupport::WeaponRig rig;
    // Filled with 7 so that a write to the point shows, even one that sets it to zero.
    KaVector hit{7, 7, 7, 1};
    EXPECT_FALSE(WeaponEnemyLightGun::SweepForImpact(KaVector{0, 0, 0, 1}, KaVector{0, 0, -1, 0}, 30.0f, &hit));
    EXPECT_EQ(hit.x, 7.0f) << "the point is left alone";
    const size_t before = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
    WeaponEnemyLightGun::SpawnImpactSpark(KaVector{0, 0, 0, 1}, KaVector{0, 0, -1, 0}, 30.0f, 30, 50.0f);
    EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(), before) << "no spark at the origin";
}

}  // namespace

namespace {

// A static box of the given category 20 units in front of the camera, in a physics world of its own.
class StageWall {
public:
    explicit StageWall(uint32_t category, float z = -20.0f) : m_World(new PhysicsWorld()) {
        // A half extent of 1 along Z puts the faces one unit in front of and behind the given z.
        // The body keeps the shape alive, so the constructor's own reference is released at once,
        // and mass 0 makes the body static.
        auto* shape = new BoxShape(5.0f, 5.0f, 1.0f);
        m_Body = new RigidBody(0.0f, shape, testsupport::TranslationMatrix(0.0f, 0.0f, z));
        shape->Release();
        m_Body->SetCollisionCategories(category, 0xFFFFFFFFu);
        PhysicsWorld_AddBody(m_Body);
    }
    ~StageWall() {
        // Undone in reverse: the body leaves the world before it is released, and the world goes
        // last.
        PhysicsWorld_RemoveBody(m_Body);
        m_Body->Release();
        delete m_World;
    }

private:
    PhysicsWorld* m_World;
    RigidBody* m_Body;
};

TEST(LightGunVariants, SweepAndSparkAtAStagePolygon) {
    struct Case {
        const char* name;
        uint32_t category;
        float reach;
        bool hits;
    };
    // The wall at -20 has its near face at -19, so a reach of 30 hits it and one of 10 falls
    // short. The other two rows keep the reach and change the category: of the three kinds tried,
    // stage ground alone counts.
    const Case cases[] = {
        {"stage ground in reach", COLLISION_CATEGORY_STAGE_GROUND, 30.0f, true},
        {"beyond the reach", COLLISION_CATEGORY_STAGE_GROUND, 10.0f, false},
        {"another stage polygon kind", COLLISION_CATEGORY_STAGE_POLYGON, 30.0f, false},
        {"an enemy body", COLLISION_CATEGORY_ENEMY, 30.0f, false},
    };
    for (const Case& c : cases) {
        testsupport::WeaponRig rig;
        StageWall wall(c.category);
        KaVector hit{0, 0, 0, 1};
        EXPECT_EQ(WeaponEnemyLightGun::SweepForImpact(KaVector{0, 0, 0, 1}, KaVector{0, 0, -1, 0}, c.reach, &hit), c.hits)
            << c.name;
        if (c.hits) {
            EXPECT_NEAR(hit.z, -19.0f, 0.1f) << c.name << ": the wall's near face";
        }
        const size_t before = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
        WeaponEnemyLightGun::SpawnImpactSpark(KaVector{0, 0, 0, 1}, KaVector{0, 0, -1, 0}, c.reach, 30, 50.0f);
        const std::vector<PlixEffect*> effects = testsupport::EffectsUnder(SceneMgr_GetRootNode());
        ASSERT_EQ(effects.size(), before + (c.hits ? 1 : 0)) << c.name;
        if (!c.hits) continue;
        PlixEffect* spark = effects.back();
        EXPECT_NEAR(spark->GetNode()->GetWorldMatrix().m[14], -19.0f, 0.1f) << c.name;
        EXPECT_FLOAT_EQ(spark->GetLifeTime(), 50.0f) << c.name;
    }
}

// The cannon draws a volley's tracers only when the shot lands beyond the range from the camera.
TEST(LightGunVariants, ThuddCannonRangeTest) {
    struct Case {
        const char* name;
        bool wall;
        float enemyZ, wallZ;
        int32_t tracers;
    };
    // The barrels' +Z points back at the camera; the wall stands between.
    const Case cases[] = {
        {"no stage: far enough", false, -6.0f, 0.0f, 2},
        {"stage far beyond the range", true, -30.0f, -20.0f, 2},
        {"stage within the range", true, -6.0f, -3.0f, 0},
    };
    for (const Case& c : cases) {
        VariantFixture f;
        // The range is 5 from the shared keys. A shot from -6 towards the camera meets the wall at
        // -3 on its face at -4, within range, and draws nothing; from -30 it meets the wall at -20
        // on its face at -21 and draws both tracers. With no stage nothing stops the shot.
        f.enemy->SetPosition(KaVector{0, 0, c.enemyZ, 1});
        f.rig.Frame();
        std::unique_ptr<StageWall> wall;
        if (c.wall) wall = std::make_unique<StageWall>(COLLISION_CATEGORY_STAGE_GROUND, c.wallZ);
        auto* cannon = new Cannon_Thudd(f.form, 0, IdentityMatrix());
        cannon->StartFeignAttack();
        const std::vector<int32_t> counts = TracersPerFrame(f, 1);
        EXPECT_EQ(counts[0], c.tracers) << c.name;
        EXPECT_EQ(CountCues(f.rig.sounds, 0x10004, 0x10007), 1) << c.name << ": the sound plays either way";
    }
}

}  // namespace

namespace {

// On stage number 3 a distant E08 gun holds its tracers; elsewhere, or near enough, it fires.
TEST(LightGunVariants, E08StageFourDistanceLimit) {
    struct Case {
        const char* name;
        int32_t stage;
        float enemyZ;
        bool fires;
    };
    const Case cases[] = {
        {"stage 3 beyond the limit", 3, -50.0f, false},
        {"stage 3 within the limit", 3, -20.0f, true},
        {"another stage beyond the limit", 2, -50.0f, true},
    };
    for (const Case& c : cases) {
        VariantFixture f;
        testsupport::FakeGameMgr game;
        game.stage = c.stage;
        // The limit of 30 lies between the two distances used, 20 and 50, both measured from the
        // camera at the origin.
        f.rig.Script("E08_FEIGN_ATTACK_DISTANCE_FOR_STAGE4 = 30");
        f.enemy->SetPosition(KaVector{0, 0, c.enemyZ, 1});
        f.rig.Frame();
        auto* gun = new WeaponEnemyLightGunE08(f.form, kE08LeadGunBodyPart, IdentityMatrix());
        gun->StartFeignAttack();
        const std::vector<int32_t> counts = TracersPerFrame(f, 15);
        EXPECT_EQ(counts.back(), c.fires ? 1 : 0) << c.name;
        EXPECT_EQ(CountCues(f.rig.sounds, 0x20014, 0x20017), c.fires ? 1 : 0) << c.name;
    }
}

}  // namespace

namespace {

// The E08 form's compound: two E08 guns (lead first) with a 45-frame interval and no facing check;
// both fire tracer bursts, each attack comes from one of them.
TEST(LightGunVariants, E08CompoundMembersAsTheFormUsesThem) {
    VariantFixture f;
    f.form->aimEnabled = true;
    f.form->aimTarget = AimTargetCamera::GetInstance();
    f.form->SetState(1);
    auto* compound = new WeaponCompound(f.form->GetNode(), true);
    WeaponEnemyLightGunE08* guns[2] = {new WeaponEnemyLightGunE08(f.form, kE08LeadGunBodyPart, IdentityMatrix()),
                                       new WeaponEnemyLightGunE08(f.form, kE08SecondBarrelBodyPart, IdentityMatrix())};
    for (WeaponEnemyLightGunE08* gun : guns) {
        gun->m_BurstInterval = 45.0f;
        gun->m_FacingCheck = 0;
        // The order matters: the start runs through the members, and the lead has to draw the
        // shared offset before the follower derives from it.
        compound->AddWeapon(gun);
    }
    compound->StartFeignAttack();
    EXPECT_EQ(guns[1]->GetMissOffset().y, guns[0]->GetMissOffset().y) << "the follower derives from the lead";
    const std::vector<int32_t> counts = TracersPerFrame(f, 15);
    EXPECT_EQ(counts.back(), 2) << "both guns fire";
    for (LightGunTracer* t : Tracers()) EXPECT_NE(dynamic_cast<BulletLightGunToCameraE08*>(t), nullptr);
    EXPECT_EQ(CountCues(f.rig.sounds, 0x20014, 0x20017), 2);
    compound->SetFeignAttackSeEnabled(false);
    f.rig.sounds.plays.clear();
    // Frame 18 falls in here, the second shot of both guns, so the silence is due to the switch.
    f.rig.Frames(3);
    EXPECT_EQ(CountCues(f.rig.sounds, 0x20014, 0x20017), 0) << "the engine-sound switch reaches both";
    // No frame runs between the attacks, so all bullets are still there to count: six and not
    // twelve, because each attack uses one gun.
    for (int32_t i = 0; i < 6; ++i) compound->Attack(0);
    const std::vector<BulletEnsureHit*> bullets = SureHitBullets();
    EXPECT_EQ(bullets.size(), 6u) << "one real shot per attack";
    for (BulletEnsureHit* b : bullets) EXPECT_NE(dynamic_cast<BulletEnsureHitE08*>(b), nullptr);
    compound->Release();
}

}  // namespace

namespace {

// The VoidShriek flash grows with the distance from the camera: below the near distance in
// proportion, then towards twice the base at the far distance, never more.
TEST(LightGunVariants, VoidShriekFlashSizedByDistance) {
    struct Case {
        float distance;
        float size;
    };
    // Near distance 10, far distance 100 and a base of 1 come from the shared keys. 5 units give
    // 5/10 = 0.5; 55 lies halfway from 10 to 100 and gives 1 + 45/90 = 1.5; 150 stays at the limit
    // of 2.
    const Case cases[] = {{5.0f, 0.5f}, {10.0f, 1.0f}, {55.0f, 1.5f}, {100.0f, 2.0f}, {150.0f, 2.0f}};
    for (const Case& c : cases) {
        VariantFixture f;
        KaEnv* env = RenderChannel_GetEnv(11);
        ASSERT_NE(env, nullptr);
        // The flash is sized by its distance from a camera, so the environment gets one before the
        // first frame. Both pointers are cleared again at the end of each pass.
        env->SetCamera(CameraTable_GetCamera(9));
        env->SetScreen(CameraTable_GetScreen(9));
        f.enemy->SetPosition(KaVector{0, 0, -c.distance, 1});
        f.rig.Frame();
        auto* gun = new WeaponEnemyLightGunVoidShriek(f.form, 0, IdentityMatrix());
        gun->StartFeignAttack();
        f.rig.Frame();
        PlixEffect* flash = gun->GetMuzzleFlash();
        ASSERT_NE(flash, nullptr) << c.distance;
        EXPECT_NEAR(flash->GetLocalMatrix().m[0], c.size, 1e-3f) << c.distance;
        EXPECT_NEAR(flash->GetLocalMatrix().m[5], c.size, 1e-3f) << c.distance;
        gun->StopFeignAttack();
        f.rig.Frame();
        env->SetCamera(nullptr);
        env->SetScreen(nullptr);
    }
}

}  // namespace

namespace {

// A glow that has played out before the charge is full ends the charge without a shot.
TEST(LightGunVariants, EvilZephyrkinGlowEndingFirstCancelsTheShot) {
    VariantFixture f;
    f.form->type = kEvilZephyrkinTypeId;
    auto* gun = new WeaponEnemyLightGunEvilZephyrkin(f.form, 0, IdentityMatrix());
    gun->Attack(0);
    ASSERT_NE(gun->GetChargeEffect(), nullptr);
    // One long frame: the glow (1000 frames at rate 4) runs out while the charge is still empty.
    f.rig.SetDelta(300.0f);
    f.rig.Frame();
    f.rig.SetDelta(1.0f);
    // A charge left to itself fires in frame 13, so 20 frames would show the shot if the end of
    // the glow hadn't cancelled it.
    for (int32_t i = 0; i < 20 && gun->IsCharging(); ++i) f.rig.Frame();
    EXPECT_FALSE(gun->IsCharging());
    EXPECT_EQ(gun->GetChargeEffect(), nullptr);
    EXPECT_FALSE(gun->HasFired());
    EXPECT_TRUE(SureHitBullets().empty());
    EXPECT_TRUE(f.rig.damage.calls.empty());
}

}  // namespace
