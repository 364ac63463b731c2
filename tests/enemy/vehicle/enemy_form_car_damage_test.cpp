// The vehicles' reaction to shots on the form bench: credit, damage and events by hit kind, the
// ally warning, sparks and hit sounds by distance, the volume laws and the heavy-hit cool-down,
// defeat and explosion-wave death, the blast, the burning fragments, contact sparks and the mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/special_weapon_module.h"
#include "enemy/vehicle/enemy_form_car.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "enemy/vehicle/vehicle_sounds.h"
#include "game/achievement_enums.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/form_bench.h"
#include "support/enemy/test_car_form.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_variants.h"

using namespace game;
using testsupport::BenchShot;
using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::PathKey;
using testsupport::TestCarForm;

namespace car_damage_test {

constexpr int32_t kC01 = ENEMY_FORM_TYPE_C01;
constexpr int32_t kScore = testsupport::kHumanoidSceneScore;
// The zero shake rate keeps shots from shaking the car in these tests; the cannon test later
// scripts the rate to 100 to bring shaking back. The cool-down of 3 is the number the heavy-hit
// test counts down from.
constexpr const char* kCarKeys =
    "ENEMY_CAR_SHAKE_RATE = 0 ENEMY_CAR_SHAKE_TIME = 20 ENEMY_CAR_SHAKE_DAMP = -0.1 "
    "ENEMY_PLAY_HEAVY_HIT_SOUND_CDTIME = 3 ENEMY_CAR_DEFAULT_SHAKE_X_ANGLE = 10";

// Each fixture car is built with the shared keys above, so a test that needs another value has to
// run its own script after Make, once the bench exists.
FormBenchOptions CarOptions(int32_t type = kC01, std::vector<PathKey> path = {}) {
    return testsupport::TestCarBenchOptions(type, kCarKeys, std::move(path));
}

// The fixture owns one bench at a time, and car is a borrowed pointer to that bench's form. A
// second Make destroys the first car, so pointers taken from it must not be used afterwards. B()
// dereferences the bench without a check, so Make has to come first in every test.
class CarDamageTest : public ::testing::Test {
protected:
    void Make(int32_t type = kC01, std::vector<PathKey> path = {}) {
        // The old bench is destroyed before the new one is built. With the assignment alone, the
        // new bench would be constructed while the old one was still alive, and both would exist
        // at once.
        m_Bench.reset();
        m_Bench = std::make_unique<FormBench>(CarOptions(type, std::move(path)));
        car = static_cast<TestCarForm*>(m_Bench->form);
        // In a helper this assertion leaves Make alone and not the calling test; it records the
        // failure and skips the item set-up below.
        ASSERT_NE(car, nullptr);
        // Carrying an item that goes straight to the player.
        car->GetSpecialWeaponModule()->SetItem(1, 2, 1000.0f, 0.0f);
        car->GetSpecialWeaponModule()->SetDirectGive(1);
    }
    FormBench& B() { return *m_Bench; }
    // The shot goes through the bench's centre line. The kind is a raw number here: 0 takes the
    // player-shot path with credit and hit counting, 1 the cannon path, and 3 stands for the other
    // kinds, which do no damage.
    bool Fire(int32_t kind, int32_t player, float damage) {
        return B().Fire(0.0f, 0.0f, BenchShot(player, damage), static_cast<E_RAYCAST_TYPE>(kind));
    }
    // Counts the plays whose cue lies in the half-open range from first to first + count. A group
    // of variant cues can thus be checked without knowing which variant was picked.
    int32_t CountSounds(int32_t first, int32_t count) const {
        int32_t n = 0;
        for (const auto& [sound, volume] : m_Bench->rig.sounds.plays)
            n += sound >= first && sound < first + count ? 1 : 0;
        return n;
    }
    // Returns the volumes in play order for the same half-open cue range. Callers check the size
    // before they index, since the result is empty when nothing matched.
    std::vector<float> Volumes(int32_t first, int32_t count) const {
        std::vector<float> found;
        for (const auto& [sound, volume] : m_Bench->rig.sounds.plays)
            if (sound >= first && sound < first + count) found.push_back(volume);
        return found;
    }
    // The block is indexed by player first and kind second, the reverse of the arguments. Without
    // a statistics block it gives -1 before and after a shot, so a check for "one more than
    // before" fails instead of passing by accident.
    static int32_t Stat(int32_t kind, int32_t player) {
        return GameStatistics_GetBlock() != nullptr ? GameStatistics_GetBlock()->player[player][kind] : -1;
    }
    void TearDown() override { m_Bench.reset(); }

    std::unique_ptr<FormBench> m_Bench;
    TestCarForm* car = nullptr;
};

// The car starts with 100 hit points and they are not clamped at zero: 150 damage leaves -50. The
// laser row ignores its damage of 1 and takes twice the maximum, 100 - 200 = -100. On stage 3 the
// kill still counts for the gatling weapon, but no weapon event is sent.
TEST_F(CarDamageTest, PlayerShotsCreditDamageEventsAndItemsByWeapon) {
    struct Case {
        const char* name;
        int32_t weaponKind, powerUp, stage;
        float damage;
        float hpAfter;
        int32_t killedBy;  // -1: none
        int32_t gatlingKills;
    };
    const Case cases[] = {
        {"gatling kill", 0, -1, 0, 150.0f, -50.0f, ACHIEVEMENT_MSG_KILLED_BY_GATLING, 1},
        {"machine-gun kill", 2, 5, 0, 100.0f, 0.0f, ACHIEVEMENT_MSG_KILLED_BY_MACHINE_GUN, 0},
        {"laser kills with twice the maximum", 2, 4, 1, 1.0f, -100.0f, ACHIEVEMENT_MSG_KILLED_BY_LASER_GUN,
         0},
        {"no weapon event on Stage4", 0, -1, 3, 150.0f, -50.0f, -1, 1},
        {"a hit that leaves HP", 0, -1, 0, 10.0f, 90.0f, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        B().side.weaponKind[0] = c.weaponKind;
        B().side.powerUp[0] = c.powerUp;
        B().game.stage = c.stage;
        // A defeat that changes the score key: the credit uses the score read before the damage.
        car->explodeScript = "ENEMY_C01_SCORE = 1";
        // The statistics are compared with a reading taken just before the shot, so counts left by
        // an earlier row or test do not matter.
        const int32_t hitsBefore = Stat(1, 0);
        ASSERT_TRUE(Fire(0, 0, c.damage));
        EXPECT_FLOAT_EQ(B().enemy->GetHitPoints(), c.hpAfter);
        EXPECT_EQ(B().side.CountCommands(0, 2), 1) << "one hit counted";
        EXPECT_EQ(Stat(1, 0), hitsBefore + 1);
        // Exactly zero hit points is already a kill; the machine-gun row, with 100 damage on 100
        // points, covers that edge.
        const bool killed = c.hpAfter <= 0.0f;
        EXPECT_EQ(B().side.ScoreOf(0), killed ? kScore : 0);
        EXPECT_EQ(B().side.CountCommands(0, 8), killed ? 1 : 0);
        for (const int32_t event : {ACHIEVEMENT_MSG_KILLED_BY_GATLING, ACHIEVEMENT_MSG_KILLED_BY_MACHINE_GUN,
                                    ACHIEVEMENT_MSG_KILLED_BY_LASER_GUN})
            EXPECT_EQ(B().events.Count(event), event == c.killedBy ? 1 : 0) << event;
        EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_TARGET_ENEMY), killed ? 1 : 0);
        EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_ONE_CAR), killed ? 1 : 0);
        EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_ONE_E01), killed ? 1 : 0);
        // The item goes to player 0 once per kill. An empty list for the surviving car also shows
        // that a mere hit hands nothing over.
        EXPECT_EQ(B().items.given, killed ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        EXPECT_EQ(car->explodedKinds, killed ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        EXPECT_EQ(std::count(car->calls.begin(), car->calls.end(), "defeat sound"), killed ? 1 : 0);
        EXPECT_EQ(B().side.weapons[0].kills, c.gatlingKills);
        EXPECT_EQ(car->CountEffects(128), c.powerUp == 5 ? 1 : 0) << "the machine gun's own hit effect";
        // A later shot on the wreck only sparks.
        B().side.commands.clear();
        // The commands were cleared above and the effect count is kept here, so the second shot is
        // judged alone: it may add effects, but no hit, score or weapon kill.
        const size_t effects = car->effects.size();
        if (killed) {
            ASSERT_TRUE(Fire(0, 0, c.damage));
            EXPECT_TRUE(B().side.commands.empty());
            EXPECT_EQ(B().side.weapons[0].kills, c.gatlingKills);
            EXPECT_GT(car->effects.size(), effects);
        }
    }
}

// Types 51 to 53 are the allies; C01 and 54 lie outside that range and must stay silent. The type
// is rewritten on one living car, so the state left by the previous round has to be run out or
// reset before each shot.
TEST_F(CarDamageTest, ShotsOnAnUnkillableCarWarnOnlyOverTheAllies) {
    Make();
    B().enemy->SetKillable(0);
    for (const int32_t type : {kC01, 54, 51, 52, 53}) {
        SCOPED_TRACE(type);
        car->type = type;
        // The previous mark's show time runs out (real time) and the warning is armed again.
        B().Frames(31);
        ASSERT_FALSE(car->GetAllyShieldMark()->GetShowTime() > 0.0f);
        B().rig.sounds.plays.clear();
        AllyShieldMark::ResetWarning();
        ASSERT_TRUE(Fire(0, 1, 30.0f));
        // Thirty damage changes nothing while the enemy is not killable, and the hit is not
        // counted for the player either, ally or not.
        EXPECT_FLOAT_EQ(B().enemy->GetHitPoints(), 100.0f);
        EXPECT_EQ(B().side.CountCommands(1, 2), 0);
        const bool ally = type >= 51 && type <= 53;
        EXPECT_EQ(car->GetAllyShieldMark()->GetShowTime() > 0.0f, ally);
        EXPECT_EQ(B().rig.sounds.Count(kAllyShieldWarningSound), ally ? 1 : 0);
    }
}

// The first shot takes 100 to 60 and the second takes it to -20, so the kill credit comes with the
// second. Score and kill command go to player 1, who holds the cannon, while the carried item
// still goes to player 0.
TEST_F(CarDamageTest, CannonHitsCreditTheCannonPlayerAndHandTheItemToPlayerZero) {
    Make();
    B().side.cannonPlayer = 1;
    B().side.weaponKind[1] = 4;
    ASSERT_TRUE(Fire(1, 1, 40.0f));
    EXPECT_FLOAT_EQ(B().enemy->GetHitPoints(), 60.0f);
    EXPECT_TRUE(B().side.commands.empty()) << "no hit is counted for the cannon";
    ASSERT_EQ(car->effects.size(), 1u);
    EXPECT_EQ(car->effects[0].index, 256);
    // Zero delay means the cannon's effect starts at once, unlike the sparks of a player's shot,
    // which wait for a time that grows with distance.
    EXPECT_EQ(car->effects[0].delay, 0.0f);
    ASSERT_TRUE(Fire(1, 1, 80.0f));
    EXPECT_EQ(B().side.ScoreOf(1), kScore);
    EXPECT_EQ(B().side.CountCommands(1, 8), 1);
    EXPECT_EQ(B().side.ScoreOf(0), 0);
    EXPECT_EQ(B().items.given, std::vector<int32_t>{0});
    EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_TARGET_ENEMY), 0);
    // A player's shot at the bench distance plays its hit sound within two frames, so five frames
    // are enough to show that none is pending here.
    B().Frames(5);
    EXPECT_EQ(std::count(car->calls.begin(), car->calls.end(), "hit sound"), 0)
        << "cannon hits play no hit sound";

    // Other kinds only spark nothing and may shake.
    Make();
    // Make has just built a new bench with a shake rate of 0, so this override must follow it; run
    // earlier, it would be replaced by the shared keys.
    B().rig.Script("ENEMY_CAR_SHAKE_RATE = 100");
    ASSERT_TRUE(Fire(3, 0, 40.0f));
    EXPECT_FLOAT_EQ(B().enemy->GetHitPoints(), 100.0f);
    EXPECT_TRUE(car->effects.empty());
    EXPECT_GT(car->GetShakeTimeLeft(), 0.0f) << "a shake rate of 100 always shakes";
}

// The spark's delay is 10 x distance / 50 frames, so 8 units give 1.6 frames. The hit sound is
// held back by the same delay and comes in the second frame.
TEST_F(CarDamageTest, SparksByDistanceStartAfterTheirDelayWithTheHitSound) {
    Make();
    // The hit lies on the body's front face at z = 2: 8 units from the camera.
    std::set<int32_t> far;
    // The spark variant differs from shot to shot, so many shots are fired to let all three turn
    // up. Zero damage keeps the car alive, and no frame passes between the shots, so their delays
    // all run out in the same later frame.
    for (int32_t i = 0; i < 24; ++i) {
        ASSERT_TRUE(Fire(0, 0, 0.0f));
        far.insert(car->effects.back().index);
        EXPECT_EQ(car->effects.back().layer, 11);
        EXPECT_NEAR(car->effects.back().delay, 10.0f * 8.0f / 50.0f, 1e-4f);
    }
    EXPECT_EQ(far, (std::set<int32_t>{244, 250, 252}));
    car->calls.clear();
    B().Frame();
    EXPECT_EQ(std::count(car->calls.begin(), car->calls.end(), "hit sound"), 0) << "1.6 frames not yet gone";
    // The first frame leaves 0.6 of the 1.6 frames; this one uses up the rest, and all 24 waiting
    // sounds play.
    B().Frame();
    EXPECT_EQ(std::count(car->calls.begin(), car->calls.end(), "hit sound"), 24);
    // Within 6.5 units the spark is always the small one.
    B().rig.PoseCamera(KaVector{0.0f, 0.0f, 6.0f, 1.0f}, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    car->effects.clear();
    // The camera now stands at z = 6 and the front face at z = 2, so the distance is 4 units,
    // under the limit of 6.5.
    for (int32_t i = 0; i < 6; ++i) ASSERT_TRUE(Fire(0, 0, 0.0f));
    for (const auto& call : car->effects) EXPECT_EQ(call.index, 251);
}

// Expected volumes are amplitude factors: 0.3981 is 10^-0.4 and 0.3162 is 10^-0.5, so at 130 units
// the hit sound is 8 dB and the defeat sound 10 dB below their volumes at 30. Close to the car the
// hit sound rises above 0.5, while the defeat sound stays at 1.
TEST_F(CarDamageTest, VolumesFallWithDistanceAndTheHeavyHitCoolsDownOnlyWhilePlaying) {
    Make();
    const struct {
        float eye;  // camera z; the car stands at the origin
        float hit, defeat;
    } cases[] = {{30.0f, 0.5f, 1.0f}, {0.001f, 0.6592f, 1.0f}, {130.0f, 0.5f * 0.3981f, 0.3162f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eye);
        B().rig.sounds.plays.clear();
        // The second point moves with the eye, ten units behind it in z, so the rows differ in
        // distance but keep the same line of view.
        B().rig.PoseCamera(KaVector{0.0f, 0.0f, c.eye, 1.0f}, KaVector{0.0f, 0.0f, c.eye - 10.0f, 1.0f});
        car->PlayHitSound();
        car->PlayDefeatSound();
        const std::vector<float> hits = Volumes(SND_SE_HIT_HIT_ENEMYBODY_01, kCarBodyHitCueCount);
        // Exactly one cue of the group must have played; the assertion also guards the index on
        // the next line.
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_NEAR(hits[0], c.hit, 1e-3f);
        const std::vector<float> booms = Volumes(SND_SE_ENEMYDIE_DIE_BOOM, 1);
        ASSERT_EQ(booms.size(), 1u);
        EXPECT_NEAR(booms[0], c.defeat, 1e-3f);
    }
    // The first heavy hit sets the cool-down; each later hit sound takes one real frame off it.
    B().rig.sounds.plays.clear();
    // A hit sound does not bring the heavy cue every time, so it is repeated up to 40 times until
    // one appears. The sounds had to be cleared first: the defeat sounds above use the same ten
    // cues, and one left in the list would end the loop before its first call.
    int32_t tries = 0;
    while (CountSounds(SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31, 10) == 0 && tries++ < 40) car->PlayHitSound();
    ASSERT_FLOAT_EQ(car->GetHeavyHitSoundCoolDown(), 3.0f);
    B().Frames(10);
    EXPECT_FLOAT_EQ(car->GetHeavyHitSoundCoolDown(), 3.0f) << "frames alone do not cool it down";
    // With a real frame step of 1, the two hit sounds below take 2 off the cool-down of 3 and
    // leave 1. As it is still above zero, neither may play a second heavy cue.
    B().SetDelta(1.0f);
    car->PlayHitSound();
    car->PlayHitSound();
    EXPECT_EQ(CountSounds(SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31, 10), 1) << "no heavy hit while cooling down";
    EXPECT_FLOAT_EQ(car->GetHeavyHitSoundCoolDown(), 1.0f);
}

// One car takes on each type in turn. Hit sound, boom and voice depend on the type, while the
// crash is expected for all rows, even for type 51, which has neither of the others.
TEST_F(CarDamageTest, SoundsByType) {
    const struct {
        int32_t type;
        bool hit;
        bool boom;
        int32_t voiceFirst, voiceCount;
    } cases[] = {
        {kC01, true, true, SND_SE_ENEMYDIE_V_DIE_E01_01, 4},
        {ENEMY_FORM_TYPE_C02, true, true, SND_SE_ENEMYDIE_V_DIE_E02_01, 4},
        {ENEMY_FORM_TYPE_C03, true, true, SND_SE_ENEMYDIE_V_DIE_E03_01, 3},
        {ENEMY_FORM_TYPE_C04, true, false, 0, 0},
        {ENEMY_FORM_TYPE_F04, true, false, 0, 0},
        {ENEMY_FORM_TYPE_C11, false, true, 0, 0},
        {51, false, false, 0, 0},
    };
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        car->type = c.type;
        B().rig.sounds.plays.clear();
        car->PlayHitSound();
        EXPECT_EQ(CountSounds(SND_SE_HIT_HIT_ENEMYBODY_01, kCarBodyHitCueCount), c.hit ? 1 : 0);
        // Cleared again because the hit sound may also have played a heavy cue, which shares its
        // range with the crash counted below.
        B().rig.sounds.plays.clear();
        car->PlayDefeatSound();
        EXPECT_EQ(CountSounds(SND_SE_ENEMYDIE_DIE_BOOM, 1), c.boom ? 1 : 0);
        if (c.voiceCount > 0) {
            EXPECT_EQ(CountSounds(c.voiceFirst, c.voiceCount), 1);
        }
        EXPECT_EQ(CountSounds(SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31, 10), 1) << "every type's crash";
        // The total catches sounds the range checks miss, such as a voice from a type that should
        // have none. C01 gives 3 plays (crash, boom, voice), C04 only the crash.
        EXPECT_EQ(B().rig.sounds.plays.size(), size_t(1 + (c.boom ? 1 : 0) + (c.voiceCount > 0 ? 1 : 0)));
    }
}

// The event carries the damage, the ratio of remaining to maximum hit points after the damage, and
// a kind. A hit of 25 on 100 points therefore reports 0.75, not 1.
TEST_F(CarDamageTest, TheMarksHpEventCarriesTheEnemysRatio) {
    Make();
    car->CreateAttackMark(0, AttackMarkInfo{}, 0.0f);
    ASSERT_NE(car->GetAttackMark(), nullptr);
    AttackMarkUpdater* updater = car->GetAttackMark()->GetUpdater();
    ASSERT_NE(updater, nullptr);
    struct Recorder {
        // The kind is stored as a float so that one call fits in a single vector and can be
        // compared as a whole.
        void On(float damage, float ratio, int32_t kind) { calls.push_back({damage, ratio, float(kind)}); }
        std::vector<std::vector<float>> calls;
    } recorder;
    updater->GetDamageSignal().insert(AttackMarkUpdater::DamageListener(&recorder, &Recorder::On));
    ASSERT_TRUE(Fire(0, 0, 25.0f));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (std::vector<float>{25.0f, 0.75f, 0.0f}));
    // With a maximum of 0 the ratio has no meaning and must be reported as 0. OnDamaged is called
    // directly, without a shot, so this case tests the event alone.
    B().enemy->SetMaxHitPoints(0.0f);
    car->OnDamaged(3.0f);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[1], (std::vector<float>{3.0f, 0.0f, 0.0f})) << "no division by a zero maximum";
    // The listener points at the recorder on this function's stack, while the car lives until
    // TearDown. It has to be removed before the recorder goes out of scope.
    updater->GetDamageSignal().clear();
}

// Two ways to die lead to the same defeated mark and explosion. The shot on the C02 also sends
// that type's own two kill events and not the E01 one; the wave, called directly, sends the car
// event and gives the item but no score.
TEST_F(CarDamageTest, DefeatAndWaveDeathMarkTheMarkAndExplode) {
    Make(ENEMY_FORM_TYPE_C02);
    car->CreateAttackMark(0, AttackMarkInfo{}, 0.0f);
    ASSERT_TRUE(Fire(0, 0, 500.0f));
    EXPECT_TRUE(car->IsAttackMarkDefeated(0));
    EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_ONE_C02), 1);
    EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_ONE_E02), 1);
    EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_ONE_E01), 0);

    Make();
    car->CreateAttackMark(0, AttackMarkInfo{}, 0.0f);
    car->OnDefeatedByExplosionWave();
    EXPECT_TRUE(car->IsAttackMarkDefeated(0));
    EXPECT_EQ(car->explodedKinds, std::vector<int32_t>{0});
    EXPECT_EQ(B().events.Count(ACHIEVEMENT_MSG_KILL_ONE_CAR), 1);
    EXPECT_TRUE(B().side.commands.empty()) << "no score for a wave";
    ASSERT_EQ(B().items.given, std::vector<int32_t>{0});
    // Body part 2 is model node 2, two units to the left of the origin.
    EXPECT_NEAR(B().items.positions.at(0).x, -2.0f, 1e-5f);
}

// The colour is read from the low 24 bits as red, green and blue. 0x1FF8040 loses its top bit and
// leaves FF, 80, 40; 2^32 + 4194304 leaves 0x400000, a red of 64. A value that is not a number
// gives black. For 1e30 the red of -1 marks the colour as unchecked.
TEST_F(CarDamageTest, TheBlastDriftsToRestSizedByDistanceWithTheLightsLowBits) {
    const struct {
        const char* keys;
        float frames;  // drift time
        float red, green, blue;
    } cases[] = {
        {"BLAST_SPEED_REDUCTION_FRAME = 30 BLAST_LIGHT_COLOR = 0x1FF8040", 30.0f, 1.0f, 128.0f / 255,
         64.0f / 255},
        {"BLAST_SPEED_REDUCTION_FRAME = 0.25 BLAST_LIGHT_COLOR = 4294967296 + 4194304", 1.0f, 64.0f / 255,
         0.0f, 0.0f},
        {"BLAST_SPEED_REDUCTION_FRAME = 10 BLAST_LIGHT_COLOR = 1e30", 10.0f, -1.0f, 0.0f, 0.0f},
        {"BLAST_SPEED_REDUCTION_FRAME = 10 BLAST_LIGHT_COLOR = 0/0", 10.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The car needs a moving path here, because the blast takes over the car's velocity; two
        // frames are run before the explosion so that there is one to take.
        Make(kC01, {PathKey{0, {0, 0, 0}, {0, 0, 0}}, PathKey{100, {0, 0, 100}, {0, 0, 0}}});
        B().rig.Script(c.keys);
        B().rig.Script(
            "ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5 ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 20 "
            "BLAST_LIGHT_FRAME = 40 BLAST_LIGHT_FALLOFF_START = 2 BLAST_LIGHT_FALLOFF_END = 9");
        B().StartPath();
        B().Frames(2);
        car->Explode(0);
        ASSERT_FALSE(car->effects.empty());
        const auto& call = car->effects.back();
        EXPECT_EQ(call.index, 253);
        EXPECT_EQ(call.layer, 13);
        ASSERT_NE(call.effect, nullptr);
        const PlixEffect& blast = *call.effect;
        // The path runs one unit per frame along z: 60 units per second.
        EXPECT_NEAR(blast.m_Velocity.z, 60.0f, 0.01f);
        // Velocity plus acceleration over the drift time must be zero. For 30 frames, or half a
        // second, 60 units per second need -120; a drift time of 0.25 is raised to one frame,
        // which needs -3600.
        EXPECT_NEAR(blast.m_Velocity.z + blast.m_Acceleration.z * c.frames / 60.0f, 0.0f, 0.01f) << "at rest";
        // The blast is 2 + 10 - (z of the car) ~ 7.9 units from the camera: 1 + (d - 5) / 15.
        const KaMatrix& world = blast.GetWorldMatrix();
        const float dz = 10.0f - world.m[14];
        // The scale runs from 1 at the near reference distance of 5 to 2 at the far one of 20.
        // About 7.9 units give 1 + 2.9 / 15, roughly 1.19.
        EXPECT_NEAR(blast.GetLocalMatrix().m[0], 1.0f + (std::fabs(dz) - 5.0f) / 15.0f, 1e-3f);
        const PlixBlastLight& light = blast.GetBlastLight();
        EXPECT_EQ(light.type, 1);
        EXPECT_FLOAT_EQ(light.total, 40.0f);
        EXPECT_FLOAT_EQ(light.falloffStart, 2.0f);
        EXPECT_FLOAT_EQ(light.falloffEnd, 9.0f);
        if (c.red >= 0.0f) {
            EXPECT_FLOAT_EQ(light.red, c.red);
            EXPECT_FLOAT_EQ(light.green, c.green);
            EXPECT_FLOAT_EQ(light.blue, c.blue);
        }
    }
}

// Minimum and maximum impulse factor are both set to 2, which removes the random part and makes
// the speed and height below exact. The only difference between the rows is the spread, and a zero
// spread must leave the piece without spin.
TEST_F(CarDamageTest, FragmentsFlyBurningUnderTheirCollisionObjects) {
    const struct {
        float spread[2];
        bool spins;
    } cases[] = {{{0.0f, 0.0f}, false}, {{1.0f, 1.5f}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spins);
        Make();
        B().rig.Script(
            "EXPLOSION_IMPULSE_FACTOR_MIN = 2 EXPLOSION_IMPULSE_FACTOR_MAX = 2 ENEMY_FRAGMENTS_RESTITUTION = "
            "0.4");
        // Draw flags, palette and layer override are set on the car before the fragment is
        // spawned, since the fragment's model is expected to take them over from it.
        car->SetDrawFlags(0x55);
        car->SetPalette(1, 3);
        car->SetLayerOverride(1, 40);
        auto* shape = new BoxShape(0.3f, 0.3f, 0.3f);
        const KaVector offset{0.0f, 1.0f, 0.5f, 1.0f};
        car->SpawnFragment(DataMgr_CreateObject3D(testsupport::kFormBenchBank, 0), shape, offset, c.spread);
        // The test gives up its own reference to the shape here; from now on the shape lives by
        // the references others hold.
        shape->Release();
        std::vector<std::pair<SceneNode*, FragmentCollsion*>> pieces;
        // The fragment is not returned to the caller, so it is looked up among the root node's
        // children by its object type. Each row has a fresh bench, so exactly one may be found.
        SceneMgr_GetRootNode()->ForEachLinkedChild([&pieces](SceneNode* child) {
            if (auto* piece = dynamic_cast<FragmentCollsion*>(child->GetObject()))
                pieces.push_back({child, piece});
        });
        ASSERT_EQ(pieces.size(), 1u);
        auto [node, piece] = pieces[0];
        auto* body = dynamic_cast<FragmentRigidBody*>(piece->GetBody());
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->GetGravityScale(), 0.01f);
        EXPECT_TRUE(body->HasContactCallback());
        btRigidBody* library = body->GetLibraryBody();
        EXPECT_FLOAT_EQ(library->getFriction(), 0.255f);
        EXPECT_FLOAT_EQ(library->getRestitution(), 0.4f);
        EXPECT_EQ(library->getLinearDamping(), 0.0f);
        EXPECT_EQ(library->getAngularDamping(), 0.0f);
        // The impulse is 7 x mass x 2, and dividing by the mass gives 14, whatever the fragment
        // weighs.
        EXPECT_FLOAT_EQ(library->getLinearVelocity().y(), 14.0f) << "7 x mass x factor upward";
        const btVector3 spin = library->getAngularVelocity();
        EXPECT_EQ(spin.length() > 1e-4f, c.spins);
        // Lifted by the factor up to one unit above the start at the offset.
        EXPECT_NEAR(body->GetPosition().y, 1.0f + 1.0f, 1e-4f);
        EntityObj* model = piece->GetEntity();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetDrawFlags(), 0x55);
        EXPECT_EQ(model->GetPaletteEnable(), 1);
        EXPECT_EQ(model->GetPaletteIndex(), 3);
        EXPECT_EQ(model->GetLayerOverride(), 1);
        EXPECT_EQ(model->GetLayerOverrideValue(), 40);
        ASSERT_NE(model->GetNode(), nullptr);
        EXPECT_EQ(model->GetNode()->GetParent(), node);
        // The body starts at the offset, so its model is moved back by the same 0.5 in z to stay
        // where the part was.
        EXPECT_FLOAT_EQ(model->GetNode()->GetPosition().z, -0.5f);
        // The smoke emitter may hang directly under the fragment's node or one level deeper, below
        // the model, so both levels are counted.
        int32_t trails = 0;
        node->ForEachLinkedChild([&trails](SceneNode* child) {
            child->ForEachLinkedChild([&trails](SceneNode* inner) {
                trails += dynamic_cast<PlixEmitter*>(inner->GetObject()) != nullptr;
            });
            trails += dynamic_cast<PlixEmitter*>(child->GetObject()) != nullptr;
        });
        EXPECT_EQ(trails, 1) << "one smoke trail";
    }
}

// Sparks need a moving contact, at least 5 frames since the last spark, and a surface that is not
// quiet. A surface is quiet when the flag 0x800000 is set and the number in the bits from 4 up is
// 5 or 8; the flag or the number alone is not enough.
TEST_F(CarDamageTest, ContactSparksAreSpacedAndSkipQuietSurfaces) {
    Make();
    RigidBody* own = car->GetBodyCollision();
    RigidBody* other = B().world.Box(1.0f, 0.5f, D3DXVECTOR3(0, -3, 0), 0x1u, 0x0u);
    // The other body moves at 2 along the contact normal while the clock is set by hand below. No
    // frame is run, so this velocity stays as it is until the test zeroes it.
    other->GetLibraryBody()->setLinearVelocity(btVector3(0, 2, 0));
    auto contact = [&](uint32_t attribute) {
        Contact c{};
        c.point = D3DXVECTOR3(0, -0.5f, 0);
        c.normal = D3DXVECTOR3(0, 1, 0);
        c.firstBody = own;
        c.secondBody = other;
        c.secondAttribute = attribute;
        return c;
    };
    // The clock starts at 100 and the steps give sparks at 100, 105, 135 and 145. The refusals at
    // 104, 115 and 125 must not restart the spacing.
    B().game.frames = 100;
    const struct {
        const char* name;
        uint32_t attribute;
        uint64_t advance;
        bool spark;
    } steps[] = {
        {"a moving contact", 0, 0, true},
        {"4 frames later", 0, 4, false},
        {"5 frames after the spark", 0, 1, true},
        {"quiet surface 5", 0x800000u | (5u << 4), 10, false},
        {"quiet surface 8", 0x800000u | (8u << 4), 10, false},
        {"surface 5 without the flag", 5u << 4, 10, true},
        {"flag on surface 3", 0x800000u | (3u << 4), 10, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        B().game.frames += s.advance;
        car->effects.clear();
        const Contact c = contact(s.attribute);
        car->OnBodyContact(&c);
        EXPECT_EQ(car->CountEffects(231), s.spark ? 1 : 0);
        if (s.spark) {
            EXPECT_EQ(car->effects.back().layer, 13);
        }
    }
    // A resting contact makes none, however long ago the last spark was.
    other->GetLibraryBody()->setLinearVelocity(btVector3(0, 0, 0));
    B().game.frames += 100;
    car->effects.clear();
    const Contact resting = contact(0);
    car->OnBodyContact(&resting);
    EXPECT_TRUE(car->effects.empty());
    // The time is still that of the last real spark, 145: the resting contact at 245 has not
    // touched it.
    EXPECT_EQ(car->GetLastSparkTime(), 100u + 4u + 1u + 40u);
}

// The part argument does not choose between marks. Any part, even -1, gives the same anchor, half
// a unit above the origin, and any part number asks about or removes the car's single mark.
TEST_F(CarDamageTest, TheCarCarriesOneAttackMarkAnchoredAboveItsOrigin) {
    Make();
    EXPECT_FALSE(car->IsAttackMarkExist(0));
    EXPECT_FALSE(car->IsAttackMarkDefeated(0));
    EXPECT_FALSE(car->IsAttackMarkPlayEnded(0));
    for (const int32_t part : {0, 5, -1}) {
        EntityObj* entity = nullptr;
        int32_t node = -1;
        KaMatrix matrix;
        car->GetAttackMarkAnchor(part, &entity, &node, &matrix);
        EXPECT_EQ(entity, car);
        EXPECT_EQ(node, 0);
        EXPECT_FLOAT_EQ(matrix.m[13], 0.5f);
        EXPECT_FLOAT_EQ(matrix.m[0], 1.0f);
    }
    car->CreateAttackMark(3, AttackMarkInfo{}, 0.0f);
    AttackMark* first = car->GetAttackMark();
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the first mark alive after it is replaced, so its node can still
    // be examined. It also keeps its address from being reused, which would make the pointer
    // comparison below worthless.
    first->Grab();
    car->CreateAttackMark(4, AttackMarkInfo{}, 0.0f);
    EXPECT_NE(car->GetAttackMark(), first);
    ASSERT_NE(first->GetNode(), nullptr);
    EXPECT_TRUE(first->GetNode()->IsDead()) << "the first mark left the scene";
    EXPECT_TRUE(car->IsAttackMarkExist(9)) << "any part asks the one mark";
    first->Release();
    car->RemoveAttackMark(0);
    EXPECT_EQ(car->GetAttackMark(), nullptr);
    EXPECT_FALSE(car->IsAttackMarkExist(4));
}

}  // namespace car_damage_test
