// The humanoid form base with a concrete test form: body-part table, shots delivered through the
// part collisions of a real physics world, defeat credit, attack marks, the hurt gate, collision
// switching, explosion pushes and the script statement of ignored damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/enemy_type.h"
#include "enemy/shot_record.h"
#include "enemy/special_weapon_module.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "render/compositor/water_wave_technique.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "vfx/effect/plix_effect.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/collision_obj.h"
#include "scene/entity/motion_slot.h"
#include "support/enemy/humanoid_scene.h"
#include "support/scene/entity_fixture.h"
#include "datakit/xw_container_writer.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

using testsupport::HumanoidScene;
using testsupport::kHumanoidSceneScore;
using testsupport::kHumanoidSceneType;
using testsupport::kTestHumanoidBody;
using testsupport::kTestHumanoidChest;
using testsupport::kTestHumanoidHead;
using testsupport::TestHumanoidForm;

namespace {

constexpr int32_t kType = kHumanoidSceneType;
constexpr int32_t kScore = kHumanoidSceneScore;
// First of four consecutive cues from which the random hit sound is drawn; the tests accept this
// value up to this value + 3.
constexpr int32_t kFirstHitCue = 0x8008D;

// Mode 0 (the snipe bullet's) asks for the random hit sound; ordinary shots have mode 2.
ShotRecord Shot(int32_t player, float damage, int32_t mode = kShotModeOrdinary) {
    // Pointing along -z matches the ray that Fire casts, so the record and the contact agree on
    // the direction.
    ShotRecord shot;
    shot.direction[2] = -1.0f;
    shot.player = player;
    shot.damage = damage;
    shot.mode = mode;
    return shot;
}

// The scene is a base class and therefore complete before SetUp runs. SetUp stops a test early if
// the enemy or its form is absent, since the bodies use both pointers unchecked.
class HumanoidFormTest : public ::testing::Test, public HumanoidScene {
protected:
    void SetUp() override {
        ASSERT_NE(enemy, nullptr);
        ASSERT_NE(form, nullptr);
    }
    // A ray from the camera side along -z through (x, y), handed to the hit body's listeners.
    bool Fire(float x, float y, ShotRecord shot, E_RAYCAST_TYPE type = RAYCAST_TYPE_PLAYER) {
        // The second vector is the ray's displacement, not its end: the ray runs from z 10 to z
        // -10 at the given x and y.
        ContactFilterNotMe filter(0xFFFFFFFFu, nullptr);
        Contact hit{};
        if (!PhysicsWorld_RayTest(D3DXVECTOR3(x, y, 10), D3DXVECTOR3(0, 0, -20), &filter, &hit)) return false;
        auto* collision = dynamic_cast<CollisionObj*>(GetGrabableOwner(hit.secondBody));
        if (collision == nullptr) return false;
        // True means that the shot reached a part's listeners, not that it did damage; a dead
        // enemy also gives true. The record is this function's own copy, so whatever a listener
        // writes into it does not reach the caller.
        collision->CallHitDelegates(type, hit, &shot);
        return true;
    }
    static int32_t Stat(int32_t kind, int32_t player) {
        // Without a statistics block the answer stays at -1, so a test that expects a rise by one
        // fails instead of passing by accident.
        return GameStatistics_GetBlock() != nullptr ? GameStatistics_GetBlock()->player[player][kind] : -1;
    }

};

TEST(HumanoidBodyPartTable, ResolvesRawRecordedAndUnknownIds) {
    const EnemyForm_Humanoid_BodyPart& table = TestHumanoidForm::Table();
    struct Case {
        int32_t part;
        int32_t node;
        float offsetY;
        int32_t angleX;
    };
    // Ids from 0x10000 to 0x1FFFF carry a node number in their low 16 bits, so 0x10006 means node
    // 6 and 0x1FFFF node 0xFFFF. They have no offset or turn. Ids that are neither raw nor
    // recorded fall back to node 0.
    const Case cases[] = {
        {kTestHumanoidBody, 0, 0.0f, 0},
        {kTestHumanoidChest, 3, 1.0f, 0x4000},  // a quarter turn in 16-bit units
        {kTestHumanoidHead, 0, 2.0f, 0},
        {0x10000, 0, 0.0f, 0},
        {0x10006, 6, 0.0f, 0},
        {0x1FFFF, 0xFFFF, 0.0f, 0},
        {0x20000, 0, 0.0f, 0},  // past the raw range, no record
        {77, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(table.GetPartNode(c.part), c.node);
        float offset[4];
        table.GetPartOffset(c.part, offset);
        EXPECT_FLOAT_EQ(offset[1], c.offsetY);
        // The fourth component is 1 for unknown ids too, so the offset can be used as a point
        // whatever the id.
        EXPECT_FLOAT_EQ(offset[3], 1.0f);
        int32_t angles[3];
        table.GetPartAngles(c.part, angles);
        EXPECT_NEAR(angles[0], c.angleX, 1);
        // Raw ids resolve by arithmetic and have no record; just the three parts of the test form
        // are found.
        EXPECT_EQ(table.FindPart(c.part) != nullptr, c.part >= 0 && c.part <= 2);
    }
    // Minus a quarter turn is -0x4000, which wraps to 0x10000 - 0x4000 = 0xC000 in 16 bits.
    EXPECT_EQ(BodyPartAngleUnits(-1.5707964f), 0xC000);
    // Converting an infinite float to an integer is undefined in C++, so such an angle must be
    // caught beforehand and becomes 0.
    EXPECT_EQ(BodyPartAngleUnits(std::numeric_limits<float>::infinity()), 0);
}

TEST_F(HumanoidFormTest, ConstructionNamesTheEntityAndInitialisesParts) {
    EXPECT_EQ(form->GetName(), std::string(EnemyTypeName(kType)) + "_1");
    EXPECT_EQ(form->partsCreated, 1);
    EXPECT_EQ(form->GetPartBodies().size(), 3u);
    EXPECT_FLOAT_EQ(form->GetMaxDistanceForExplodeSe(), 77.0f);
    EXPECT_NE(form->GetSpecialWeaponModule(), nullptr);
    EXPECT_TRUE(form->IsHumanoid());
    EXPECT_EQ(form->GetEntity(5), form);
    // The test steps no frame itself, so the count comes from updates made while the scene was set
    // up.
    EXPECT_GT(form->behaviourUpdates, 0) << "the form updates with the scene";
}

TEST_F(HumanoidFormTest, DamageByPartPlacementAndPowerUp) {
    struct Case {
        const char* name;
        float x, y;
        int32_t powerUp;
        float expectedHp;
        bool critical;
        int32_t state = 0;
    };
    // From 100 hit points a plain shot of 10 leaves 90 and a critical one takes 15, leaving 85. A
    // ray 0.22 beside the head's centre still hits the head but is no longer critical. Power-up 4
    // drops the enemy to -100 even from the chest.
    const Case cases[] = {
        {"head centre is critical", 0.0f, 2.0f, -1, 85.0f, true},
        {"head 0.22 off the line", 0.22f, 2.0f, -1, 90.0f, false},
        {"chest is never critical", 0.0f, 1.0f, -1, 90.0f, false},
        {"power-up 4 kills anywhere", 0.0f, 1.0f, 4, -100.0f, false},
        {"no critical while transforming in", 0.0f, 2.0f, -1, 90.0f, false, enemy::EFS_TRANSFORM_IN},
        {"nor while transforming out", 0.0f, 2.0f, -1, 90.0f, false, enemy::EFS_TRANSFORM_DEAD_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is forced before the shot because the two transforming states turn a
        // head-centre hit, otherwise critical, into a plain one.
        form->ForceState(c.state);
        enemy->SetHitPoints(100.0f);
        side.powerUp[0] = c.powerUp;
        events.events.clear();
        side.commands.clear();
        ASSERT_TRUE(Fire(c.x, c.y, Shot(0, 10.0f)));
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), c.expectedHp);
        EXPECT_EQ(form->GetLastHitPlayer(), 0);
        EXPECT_EQ(side.CountCommands(0, 2), 1) << "one hit counted";
        // This also covers the power-up 4 case, which kills through the chest: a kill that is not
        // critical earns no great shot.
        EXPECT_EQ(side.CountCommands(0, 3), 0) << "a great shot only for a critical kill";
    }
    side.powerUp[0] = -1;
    form->ForceState(0);
    // With 10 hit points left, the critical 15 kills. Power-up and state were put back first, so
    // the event and the command come from the critical hit itself.
    enemy->SetHitPoints(10.0f);
    ASSERT_TRUE(Fire(0.0f, 2.0f, Shot(0, 10.0f)));
    EXPECT_EQ(events.Count(17), 1) << "critical kill event";
    EXPECT_EQ(side.CountCommands(0, 3), 1);
}

TEST_F(HumanoidFormTest, KillCreditsScoreStatisticsEventsComboAndShieldBonus) {
    struct Case {
        int32_t weaponKind;
        int32_t powerUp;
        int32_t stage;
        bool shield;
        int32_t event;  // -1: none of 40..42
        int32_t score;
    };
    // Rows one and four differ just in the stage: stage 3 sends none of the three events. Rows one
    // and five differ just in the shield, which adds 100 to the score and leaves the event alone.
    const Case cases[] = {
        {0, -1, 0, false, 41, kScore},
        {2, 5, 0, false, 40, kScore},
        {2, 4, 1, false, 42, kScore},
        {0, -1, 3, false, -1, kScore},
        {0, -1, 0, true, 41, kScore + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        side.commands.clear();
        side.comboHits.clear();
        events.events.clear();
        side.weapons[1].kills = 0;
        side.weaponKind[1] = c.weaponKind;
        side.powerUp[1] = c.powerUp;
        game.stage = c.stage;
        form->SetShield(c.shield ? 1 : 0);
        // The same enemy is killed again in each case. 5 hit points against a damage of 10 end at
        // or below zero with or without a power-up.
        enemy->SetHitPoints(5.0f);
        // The statistics run on from case to case, unlike the recorders cleared above, so the kill
        // is measured as a difference.
        const int32_t kills = Stat(2, 1);
        ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(1, 10.0f)));
        EXPECT_LE(enemy->GetHitPoints(), 0.0f);
        EXPECT_EQ(side.ScoreOf(1), c.score);
        EXPECT_EQ(Stat(2, 1), kills + 1);
        for (const int32_t e : {40, 41, 42}) EXPECT_EQ(events.Count(e), e == c.event ? 1 : 0) << e;
        EXPECT_EQ(side.comboHits, std::vector<int32_t>{1});
        // The weapon's own kill counter rises for kind 0 and stays put for kind 2, while the
        // player's kill statistic rises in both.
        EXPECT_EQ(side.weapons[1].kills, c.weaponKind == 0 ? 1 : 0);
    }
}

TEST_F(HumanoidFormTest, DeadEnemyGetsTheEffectButNoDamageOrScore) {
    enemy->SetHitPoints(0.0f);
    const int32_t hits = Stat(1, 0);
    // Mode 0 asks for the random hit sound, so its absence below is due to the enemy being dead
    // and not to the kind of shot.
    ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(0, 10.0f, 0)));
    EXPECT_FLOAT_EQ(enemy->GetHitPoints(), 0.0f);
    EXPECT_TRUE(side.commands.empty());
    EXPECT_EQ(Stat(1, 0), hits);
    EXPECT_TRUE(side.comboHits.empty());
    EXPECT_EQ(form->effects.size(), 1u) << "the hit effect still plays";
    // The last hitter is noted even when the shot no longer counts.
    EXPECT_EQ(form->GetLastHitPlayer(), 0);
    EXPECT_EQ(rig.sounds.Count(kFirstHitCue) + rig.sounds.Count(kFirstHitCue + 1) + rig.sounds.Count(kFirstHitCue + 2) +
                  rig.sounds.Count(kFirstHitCue + 3),
              0)
        << "no random hit sound for a dead enemy";
}

TEST_F(HumanoidFormTest, PartnerCannonHitCreditsTheCannonPlayer) {
    // The shot names player 1 and the cannon belongs to player 2, so the score shows which of the
    // two is credited.
    side.cannonPlayer = 2;
    enemy->SetHitPoints(5.0f);
    form->GetSpecialWeaponModule()->SetItem(1, 3, 0.0f, 0.0f);
    // With direct giving on, the item is handed straight to a player and shows up in items.given
    // instead of being spawned into the scene.
    form->GetSpecialWeaponModule()->SetDirectGive(1);
    ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(1, 10.0f), RAYCAST_TYPE_ALLY_CANNON));
    EXPECT_LE(enemy->GetHitPoints(), 0.0f);
    EXPECT_EQ(side.ScoreOf(2), kScore);
    EXPECT_EQ(side.CountCommands(1, 2), 0) << "no hit count for the cannon";
    // A cannon hit leaves no last hitter behind, although the shot record carries a player.
    EXPECT_EQ(form->GetLastHitPlayer(), -1);
    ASSERT_EQ(form->effects.size(), 1u);
    EXPECT_EQ(form->effects[0].index, 256);
    EXPECT_EQ(items.given, std::vector<int32_t>{0}) << "the item goes to player 0";
}

TEST_F(HumanoidFormTest, RandomHitSoundNeverRepeatsItsIndex) {
    // Sixty shots of damage 1 must not kill the enemy, because a dead one makes no random hit
    // sound and the list of cues would come out short.
    enemy->SetMaxHitPoints(1.0e6f);
    enemy->SetHitPoints(1.0e6f);
    std::vector<int32_t> cues;
    for (int32_t i = 0; i < 60; ++i) {
        rig.sounds.plays.clear();
        ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(0, 1.0f, 0)));
        for (const auto& [cue, volume] : rig.sounds.plays)
            if (cue >= kFirstHitCue && cue < kFirstHitCue + 4) {
                cues.push_back(cue);
                EXPECT_FLOAT_EQ(volume, 1.0f);
            }
    }
    ASSERT_EQ(cues.size(), 60u);
    // With four independent draws, 59 neighbouring pairs would all differ with a chance of about
    // 0.75^59, or 4 in 100 million, so this check would expose a plain random pick.
    for (size_t i = 1; i < cues.size(); ++i) EXPECT_NE(cues[i], cues[i - 1]) << i;
    rig.sounds.plays.clear();
    // The counterpart: the same shot in ordinary mode plays none of the four cues.
    ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(0, 1.0f, kShotModeOrdinary)));
    for (const auto& play : rig.sounds.plays) EXPECT_FALSE(play.first >= kFirstHitCue && play.first < kFirstHitCue + 4);
}

TEST_F(HumanoidFormTest, HitEffectByDistanceStageAndScene) {
    struct Case {
        float cameraZ;  // the chest is hit at z 0.3
        int32_t stage, scene;
        std::vector<int32_t> allowed;  // empty: no effect
        int32_t type = kType;
    };
    // The distance is cameraZ - 0.3, so 30.3 means 30 and 3.3 means 3. At the far distance the
    // effect is drawn from three candidates, which is why a row holds a set and not a single
    // index.
    const Case cases[] = {
        {30.3f, 2, 6, {244}, 27},  // the chain's spark beyond its distance
        {3.3f, 2, 6, {}, 27},      // nearer, the chain makes no spark
        {3.3f, 2, 5, {244}, 27},
        {3.3f, 0, 0, {244}},
        {3.3f, 3, 2, {251}},
        {1.1f, 1, 6, {251}},
        {3.3f, 1, 6, {244}},
        {5.3f, 0, 0, {244}},
        {30.3f, 0, 0, {244, 250, 252}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraZ);
        rig.PoseCamera(KaVector{0, 1, c.cameraZ, 1}, KaVector{0, 1, -10, 1});
        game.stage = c.stage;
        game.scene = c.scene;
        form->effects.clear();
        // The type is set on the form directly, so type rules can be tried without building
        // another enemy; type 27 is the chain of the first three rows.
        form->type = c.type;
        ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(0, 1.0f)));
        if (c.allowed.empty()) {
            EXPECT_TRUE(form->effects.empty());
            // The delay below has no effect to be read from in this case.
            continue;
        }
        ASSERT_EQ(form->effects.size(), 1u);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), form->effects[0].index), c.allowed.end())
            << form->effects[0].index;
        // The delay grows by 10 frames per 50 units: a camera 30 away gives 10 x 30 / 50 = 6
        // frames, one 3 away gives 0.6.
        EXPECT_NEAR(form->effects[0].delay, 10.0f * (c.cameraZ - 0.3f) / 50.0f, 1e-3f);
    }
}

TEST_F(HumanoidFormTest, HitSoundPlaysAfterTheDistanceDelay) {
    rig.PoseCamera(KaVector{0, 1, 25.3f, 1}, KaVector{0, 1, -10, 1});
    ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(0, 1.0f)));
    // A reference timer of the expected delay (10 x 25 / 50 = 5 frames) started at the same time.
    form->StartTimer(SceneMgr_GetRootNode(), 5.0f);
    // Both reference timers raise the same counter as the hit sound. The expected course is 0,
    // then 1 after the 4-frame timer, then 3 when the 5-frame timer and the sound fall in one
    // frame. A reading of 2 would mean that they came apart.
    form->StartTimer(SceneMgr_GetRootNode(), 4.0f);
    std::vector<int32_t> counts;
    // The frame limit ends the loop if a timer fails to fire; the assertion after it then reports
    // the count.
    for (int32_t i = 0; i < 12 && form->hitSoundCalls < 3; ++i) {
        Frame();
        counts.push_back(form->hitSoundCalls);
    }
    ASSERT_EQ(form->hitSoundCalls, 3);
    EXPECT_NE(std::find(counts.begin(), counts.end(), 1), counts.end()) << "the 4-frame timer fires first";
    EXPECT_EQ(std::find(counts.begin(), counts.end(), 2), counts.end()) << "the hit sound fires with the 5-frame one";
}

TEST_F(HumanoidFormTest, HitSoundVolumeAndCuesByType) {
    const float d = 40.0f;
    // The form stands at the origin, so the camera's z is the distance itself.
    rig.PoseCamera(KaVector{0, 0, d, 1}, KaVector{0, 0, -10, 1});
    // Decibels turned into a factor: at 40 the loss is 10 x 0.08 = 0.8 dB on top of the base of
    // one half (about -6.02 dB), which gives roughly 0.456.
    const float standard = std::pow(10.0f, ((d - 30.0f) * -0.08f + 20.0f * std::log10(0.5f)) / 20.0f);
    struct Case {
        int32_t type;
        int32_t stage, scene;
        int32_t firstCue, count;
        float volume;
    };
    // Type 3 keeps 0.5 at this distance, with no loss applied. Type 7 measures from 100 instead of
    // 30, so at 40 it gains 4.8 dB and reaches about 0.87. Type 9 has no hit sound.
    const Case cases[] = {
        {2, 0, 0, 0x80004, 11, standard},
        {3, 0, 0, 0x80004, 11, 0.5f},
        {7, 0, 0, 0x80004, 11, std::pow(10.0f, ((d - 100.0f) * -0.08f + 20.0f * std::log10(0.5f)) / 20.0f)},
        {8, 0, 0, 0x8000F, 5, standard},
        {56, 2, 5, 0x8000F, 5, 0.1f},
        {9, 0, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        form->type = c.type;
        game.stage = c.stage;
        game.scene = c.scene;
        rig.sounds.plays.clear();
        form->PlayHitSound();
        if (c.count == 0) {
            EXPECT_TRUE(rig.sounds.plays.empty());
            continue;
        }
        ASSERT_EQ(rig.sounds.plays.size(), 1u);
        EXPECT_GE(rig.sounds.plays[0].first, c.firstCue);
        // The cue is drawn at random from a run of consecutive ids, so the range is checked and
        // not one value.
        EXPECT_LT(rig.sounds.plays[0].first, c.firstCue + c.count);
        EXPECT_NEAR(rig.sounds.plays[0].second, c.volume, 1e-4f);
    }
    form->type = 2;
    side.powerUp[1] = 4;
    // PlayHitSound takes no player. This shot makes player 1, who holds power-up 4, the last
    // hitter; the sounds of the shot itself are then cleared away.
    Fire(0.0f, 1.0f, Shot(1, 1.0f));
    rig.sounds.plays.clear();
    form->PlayHitSound();
    ASSERT_EQ(rig.sounds.plays.size(), 1u);
    EXPECT_GE(rig.sounds.plays[0].first, 0x40001) << "the heavy hit sound for power-up 4";
    EXPECT_LE(rig.sounds.plays[0].first, 0x4000A);
}

TEST_F(HumanoidFormTest, DefeatVoiceCuesAndVolumeByType) {
    const float d = 50.0f;
    rig.PoseCamera(KaVector{0, 0, d, 1}, KaVector{0, 0, -10, 1});
    // At 50 the loss is 20 x 0.1 = 2 dB, a factor of about 0.794. Type 7 is exempt and plays at
    // full volume.
    const float volume = std::pow(10.0f, (d - 30.0f) * -0.1f / 20.0f);
    struct Case {
        int32_t type, flag;
        int32_t voiceFirst, voiceCount;  // 0: no voice
        bool crash;
    };
    // Voice and crash are independent: types 4 and 7 crash without a voice, and type 9 is silent.
    // The ranges count from voiceFirst, so 0x3000E with 3 accepts up to 0x30010.
    const Case cases[] = {
        {1, 0, 0x3000E, 3, true}, {2, 0, 0x30011, 4, true}, {5, 0, 0x30018, 3, true},
        {4, 0, 0, 0, true},       {3, 1, 0x30003, 5, true}, {7, 1, 0, 0, true},
        {9, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        form->type = c.type;
        rig.sounds.plays.clear();
        form->PlayDefeatVoice(c.flag);
        // Walks the plays in order, the voice before the crash. Comparing the size with it
        // afterwards rules out extra sounds.
        size_t next = 0;
        if (c.voiceCount > 0) {
            ASSERT_GT(rig.sounds.plays.size(), next);
            EXPECT_GE(rig.sounds.plays[next].first, c.voiceFirst);
            EXPECT_LT(rig.sounds.plays[next].first, c.voiceFirst + c.voiceCount);
            ++next;
        }
        if (c.crash) {
            ASSERT_GT(rig.sounds.plays.size(), next);
            EXPECT_GE(rig.sounds.plays[next].first, 0x40001);
            EXPECT_LE(rig.sounds.plays[next].first, 0x4000A);
            ++next;
        }
        EXPECT_EQ(rig.sounds.plays.size(), next);
        for (const auto& play : rig.sounds.plays)
            EXPECT_NEAR(play.second, c.type == 7 ? 1.0f : volume, 1e-4f);
    }
}

TEST_F(HumanoidFormTest, DefeatCreditGoesThroughTheLastMarksLastHitter) {
    AttackMarkInfo info;
    info.type = 1;
    info.hp = 10.0f;
    form->CreateAttackMark(0, info, 0.0f);
    form->CreateAttackMark(2, info, 0.0f);
    ASSERT_EQ(form->GetAttackMarks().size(), 2u);

    // Nobody hit the last mark: no credit, every mark defeated.
    form->GetAttackMark(0)->m_LastHitPlayer = 0;
    // Credit through the marks requires a dead enemy. Player 0 hit the mark on part 0, but the
    // last mark, on part 2, has no hitter, so nobody is credited.
    enemy->SetHitPoints(0.0f);
    form->OnDefeated();
    EXPECT_TRUE(side.commands.empty());
    EXPECT_TRUE(form->IsAttackMarkDefeated(0));
    EXPECT_TRUE(form->IsAttackMarkDefeated(2));

    // The earlier marks are already defeated, so new ones are put on the same parts before the
    // next call.
    form->CreateAttackMark(0, info, 0.0f);
    form->CreateAttackMark(2, info, 0.0f);
    form->GetAttackMark(2)->m_LastHitPlayer = 1;
    form->OnDefeated();
    // Now the last mark has a hitter, and the score goes to player 1.
    EXPECT_EQ(side.ScoreOf(1), kScore);

    // Alive with marks: no credit, the marks are still defeated.
    side.commands.clear();
    form->CreateAttackMark(2, info, 0.0f);
    form->GetAttackMark(2)->m_LastHitPlayer = 1;
    enemy->SetHitPoints(10.0f);
    form->OnDefeated();
    EXPECT_TRUE(side.commands.empty());
    EXPECT_TRUE(form->IsAttackMarkDefeated(2));
}

TEST_F(HumanoidFormTest, KillingShotOnAMarkedFormCreditsTwiceAndDropsTwice) {
    AttackMarkInfo info;
    info.type = 1;
    info.hp = 10.0f;
    form->CreateAttackMark(2, info, 0.0f);
    form->GetAttackMark(2)->m_LastHitPlayer = 1;
    form->GetSpecialWeaponModule()->SetItem(1, 3, 0.0f, 0.0f);
    enemy->SetHitPoints(5.0f);
    // The count is taken before the shot, so the check does not depend on where it starts.
    const int32_t marks = form->GetAttackMark(2)->m_OwnerShotCount;
    ASSERT_TRUE(Fire(0.0f, 1.0f, Shot(0, 10.0f)));
    EXPECT_EQ(form->GetAttackMark(2)->m_OwnerShotCount, marks + 1) << "the marks hear of the shot";
    EXPECT_EQ(side.ScoreOf(1), kScore) << "the mark's last hitter";
    EXPECT_EQ(side.ScoreOf(0), kScore) << "and the shooter";
    // Two items for a single death: one drop goes with the credit through the mark and one with
    // the credit for the shot.
    EXPECT_EQ(items.spawned, 2);
}

TEST_F(HumanoidFormTest, AttackMarksReplaceRemoveAndSwitchTheHurtMode) {
    AttackMarkInfo info;
    info.type = 1;
    info.hp = 10.0f;
    // The id -1 asks whether there is a mark on any part at all.
    EXPECT_FALSE(form->IsAttackMarkExist(-1));
    form->CreateAttackMark(1, info, 0.0f);
    AttackMark* first = form->GetAttackMark(1);
    EXPECT_TRUE(form->IsAttackMarkExist(-1));
    EXPECT_TRUE(form->IsAttackMarkExist(1));
    EXPECT_FALSE(form->IsAttackMarkExist(2));
    EXPECT_EQ(first->m_PartId, 1);
    EXPECT_EQ(first->GetAnchorEntity(), form);
    EXPECT_FALSE(first->IsControllable());

    // A second mark on the same part takes the first one's place, so the list stays at one entry.
    // The pointer taken above must not be used from here on. Type 14 can be controlled, type 1
    // cannot.
    info.type = 14;
    form->CreateAttackMark(1, info, 0.0f);
    EXPECT_EQ(form->GetAttackMarks().size(), 1u);
    EXPECT_TRUE(form->GetAttackMark(1)->IsControllable());

    // Running out of time puts the form into hurt mode 2, in which hurt reactions are refused;
    // removing the mark brings back mode 0.
    form->GetAttackMark(1)->TimeUp();
    EXPECT_EQ(form->GetHurtMode(), 2);
    EXPECT_TRUE(form->IsAttackMarkPlayEnded(1));
    form->SetAttackMarkLast(1, 5);
    EXPECT_TRUE(form->GetAttackMark(1)->m_LastMark);
    form->RemoveAttackMark(1);
    EXPECT_EQ(form->GetHurtMode(), 0);
    EXPECT_FALSE(form->IsAttackMarkExist(-1));
    // With the mark gone both questions answer false, even though the play had ended a moment
    // before.
    EXPECT_FALSE(form->IsAttackMarkDefeated(1));
    EXPECT_FALSE(form->IsAttackMarkPlayEnded(1));

    // With both players on weapon kind 5 the time-up leaves the gate alone.
    side.weaponKind[0] = side.weaponKind[1] = 5;
    info.type = 1;
    form->CreateAttackMark(2, info, 0.0f);
    form->GetAttackMark(2)->TimeUp();
    EXPECT_EQ(form->GetHurtMode(), 0);
}

TEST_F(HumanoidFormTest, HurtGateModes) {
    // The gate reads time from this frame counter, so setting it moves the clock without running
    // frames.
    game.frames = 1000;
    form->MarkHurtTime();
    struct Step {
        int32_t setMode;  // -1: keep
        uint64_t frame;
        float probability;
        bool expected;
    };
    // The steps build on each other. Mode 1 uses itself up with its first yes. In mode 0 a
    // probability above 1 passes for certain, and with no chance at all the rest time decides:
    // 1301 - 1000 = 301 frames is just over the limit of 300. Mode 2 refuses even the sure chance.
    const Step steps[] = {
        {1, 1000, 0.0f, true},    // forced once...
        {-1, 1000, 1.0f, false},  // ...then never
        {0, 1000, 0.0f, false},   // by chance: no chance, recently hurt
        {-1, 1000, 1.5f, true},   // a sure chance
        {-1, 1301, 0.0f, true},   // rested more than 300 frames
        {2, 5000, 1.5f, false},
    };
    for (const Step& s : steps) {
        if (s.setMode >= 0) form->SetHurtMode(s.setMode);
        game.frames = s.frame;
        EXPECT_EQ(form->ShouldPlayHurt(s.probability), s.expected) << s.frame << " " << s.probability;
    }
    form->SetHurtMode(0);
    game.frames = 2000;
    // Blocked from 2000 for 50 frames, so 2049 is still refused and 2050 is the first frame
    // allowed. Had the later block of 10 replaced it, the gate would have opened at 2010.
    form->BlockHurtFor(50.0f);
    form->BlockHurtFor(10.0f);  // a shorter block does not cut the longer one
    game.frames = 2049;
    EXPECT_FALSE(form->ShouldPlayHurt(1.5f));
    game.frames = 2050;
    EXPECT_TRUE(form->ShouldPlayHurt(1.5f));
}

TEST_F(HumanoidFormTest, SetEnableCollisionSwitchesGroupsAndFlags) {
    const int noResponse = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const int custom = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    const int noDraw = btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT;
    // Switched off, a body has an empty group and mask, so no filter matches it, and it neither
    // pushes nor is drawn. The custom material callback goes off as well.
    form->SetEnableCollision(0);
    for (const auto& [part, body] : form->GetPartBodies()) {
        EXPECT_EQ(body->GetGroup(), 0u);
        EXPECT_EQ(body->GetMask(), 0u);
        const int flags = body->GetLibraryBody()->getCollisionFlags();
        EXPECT_EQ(flags & (noResponse | noDraw | custom), noResponse | noDraw) << part;
    }
    form->SetEnableCollision(1);
    for (const auto& [part, body] : form->GetPartBodies()) {
        EXPECT_EQ(body->GetGroup(), 0x01000000u);
        EXPECT_EQ(body->GetMask(), 0x14808000u);
        const int flags = body->GetLibraryBody()->getCollisionFlags();
        EXPECT_EQ(flags & (noResponse | noDraw | custom), custom) << part;
        // Just the three switched flags may change. Writing the flag word as a whole would lose
        // the kinematic bit, and the part bodies would stop being moved by their nodes.
        EXPECT_TRUE(body->GetLibraryBody()->isKinematicObject()) << "other flags stay";
    }
}

TEST_F(HumanoidFormTest, ExplosionPushAccumulatesOverBodiesAndSpendsEnergy) {
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    // Registers a hit with energy 10 along +x; the push reads it from the enemy, not from an
    // argument.
    ASSERT_TRUE(enemy->RegisterExplosionHit(direction, 0, 10.0f, 7));
    EnemyForm_Humanoid::PartBodyMap bodies;
    std::vector<RigidBody*> owned;
    for (int32_t part : {4, 9}) {
        auto* body = new RigidBody(2.0f, new SphereShape(0.5f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        // The body holds its own reference to the shape, so the one from creation is given back
        // here.
        body->GetShape()->Release();
        bodies[part] = body;
        owned.push_back(body);
    }
    // Read before the push, together with the full energy of 10, so that the loss can be worked
    // out afterwards.
    const float energyLoss = enemy->GetExplosionHits()[0].energyLoss;
    form->ApplyExplosionPush(bodies);
    const float speed = GmMgr_GetGameSpeed();
    const btVector3 first = bodies[4]->GetLibraryBody()->getLinearVelocity();
    const btVector3 second = bodies[9]->GetLibraryBody()->getLinearVelocity();
    EXPECT_NEAR(first.x(), 10.0f * speed, 1e-4f);
    // The lift rises by 0.03 per body. At game speed 1 the first body gets 10 along x and 0.3
    // upwards, the second 0.6 upwards.
    EXPECT_NEAR(first.y(), 0.03f * 10.0f * speed, 1e-4f);
    EXPECT_NEAR(second.y(), 0.06f * 10.0f * speed, 1e-4f) << "the lift grows from body to body";
    // The energy falls once per call and in step with the frame time, not once per body: two
    // bodies were pushed and one loss is expected.
    EXPECT_NEAR(enemy->GetExplosionHits()[0].energy, 10.0f - energyLoss * FrameTimer_GetDeltaGS(), 1e-4f);
    // The map holds plain pointers, so the test gives back its own references at the end.
    for (RigidBody* body : owned) body->Release();
}

TEST_F(HumanoidFormTest, SpawnExplosionDriftsSlowsAndSizesByDistance) {
    rig.Script("BLAST_SPEED_REDUCTION_FRAME = 30 ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5 "
               "ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 50 BLAST_LIGHT_FRAME = 12");
    // The form stands still: the drift is drawn at random, within (-4, 4) x [0, 2) x (-4, 4).
    form->SpawnExplosion(2.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_EQ(form->effects.size(), 1u);
    EXPECT_EQ(form->effects[0].index, 155);
    PlixEffect* effect = form->effects[0].effect;
    ASSERT_NE(effect, nullptr);
    const KaVector v = effect->m_Velocity;  // half the drawn velocity
    EXPECT_LT(std::fabs(v.x), 2.0f);
    EXPECT_GE(v.y, 0.0f);
    EXPECT_LT(v.y, 1.0f);
    // Rules out a blast that stands still; a single component may be zero.
    EXPECT_GT(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z), 0.0f);
    // Slowed to a stop over the reduction frames: a = -v_drawn x 60 / 30.
    EXPECT_NEAR(effect->m_Acceleration.x, -2.0f * v.x * 2.0f, 1e-4f);
    // Twice the stored velocity gives the drawn one, and 60 / 30 = 2 turns it into a rate. A
    // stored 0.5 was drawn as 1 and is slowed by 2 per second squared, which uses it up in half a
    // second.
    EXPECT_NEAR(effect->m_Acceleration.y, -2.0f * v.y * 2.0f, 1e-4f);
    EXPECT_NEAR(effect->m_Acceleration.z, -2.0f * v.z * 2.0f, 1e-4f);
    EXPECT_EQ(effect->GetBlastLight().type, 1);
    EXPECT_FLOAT_EQ(effect->GetBlastLight().total, 12.0f);

    // A reduction of 0 frames counts as one.
    rig.Script("BLAST_SPEED_REDUCTION_FRAME = 0");
    form->SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_EQ(form->effects.size(), 2u);
    PlixEffect* second = form->effects[1].effect;
    ASSERT_NE(second, nullptr);
    // With one frame the rate is 60 / 1 = 60. Taken as it stands, a setting of 0 would divide by
    // zero.
    EXPECT_NEAR(second->m_Acceleration.x, -2.0f * second->m_Velocity.x * 60.0f, 1e-3f);
}

// Records water-wave ripples while it lives.
struct WaveRecording {
    WaveRecording() { WaterWave_RecordAddsForTest(&calls); }
    // The recorder was given the address of calls, so it must be switched off before the vector
    // goes away. Copying is barred because a copy's destructor would end the recording early.
    ~WaveRecording() { WaterWave_RecordAddsForTest(nullptr); }
    WaveRecording(const WaveRecording&) = delete;
    WaveRecording& operator=(const WaveRecording&) = delete;
    std::vector<WaterWaveAddCall> calls;
};

// Effects are sized through the effect channel's camera: the game camera while it lives.
class EffectChannelOnGameCamera {
public:
    // Keeps the channel's own camera and screen and puts entry 9 of the camera table in their
    // place until the destructor restores them. Without a channel nothing is changed and Bound
    // reports false, which the tests check before they rely on sizes.
    EffectChannelOnGameCamera() : m_Env(RenderChannel_GetEnv(11)) {
        if (m_Env == nullptr) return;
        m_Camera = m_Env->GetCamera();
        m_Screen = m_Env->GetScreen();
        m_Env->SetCamera(CameraTable_GetCamera(9));
        m_Env->SetScreen(CameraTable_GetScreen(9));
    }
    ~EffectChannelOnGameCamera() {
        if (m_Env == nullptr) return;
        m_Env->SetCamera(m_Camera);
        m_Env->SetScreen(m_Screen);
    }
    // A copy would put the old camera back while the first object still counts on the game camera.
    EffectChannelOnGameCamera(const EffectChannelOnGameCamera&) = delete;
    EffectChannelOnGameCamera& operator=(const EffectChannelOnGameCamera&) = delete;
    bool Bound() const { return m_Env != nullptr && m_Env->GetCamera() != nullptr && m_Env->GetScreen() != nullptr; }

private:
    KaEnv* m_Env;
    KaCamera* m_Camera = nullptr;
    KaScreen* m_Screen = nullptr;
};

// Size and ripple radius of explosions at several camera distances (camera at z = 10, form at the
// origin, the offset moves the blast along z).
TEST_F(HumanoidFormTest, SpawnExplosionSizeAndRippleRadiusByCameraDistance) {
    rig.Script("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5 ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 50 "
               "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS = 2 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS = 8");
    struct Case {
        float offsetZ, scale, waveDist;
        float size, radius;
    };
    // Size is the scale times a factor: 1 at the near distance of 5, rising to 2 at 50 and held
    // there. Distance 10 gives 2 x (1 + 5 / 45) = 2.22, and distance 60 gives 3 x 2 = 6. Nearer
    // than 5 the factor is distance / 5, so 2 gives 0.4.
    const Case cases[] = {
        {0.0f, 2.0f, 20.0f, 2.0f * (1.0f + 5.0f / 45.0f), 5.0f},  // d 10: halfway to the wave distance
        {8.0f, 1.0f, 20.0f, 2.0f / 5.0f, 7.4f},                   // d 2: nearer than the near size distance
        {-20.0f, 1.0f, 20.0f, 1.0f + 25.0f / 45.0f, 2.0f},        // d 30: past the wave distance
        {-50.0f, 3.0f, 20.0f, 6.0f, 2.0f},                        // d 60: past the far size distance
        {0.0f, 1.0f, 0.0f, 1.0f + 5.0f / 45.0f, 8.0f},            // no wave distance: the largest ripple
    };
    EffectChannelOnGameCamera channel;
    ASSERT_TRUE(channel.Bound());
    WaveRecording recording;
    std::vector<WaterWaveAddCall>& waves = recording.calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsetZ);
        // Just the wave distance changes per case; the other settings stay from the first script.
        rig.Script(("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = " + std::to_string(c.waveDist)).c_str());
        form->effects.clear();
        // Calls pile up while the recording lives, so they are cleared for the count of one below.
        waves.clear();
        form->SpawnExplosion(c.scale, KaVector{0.0f, 0.0f, c.offsetZ, 1.0f});
        ASSERT_EQ(form->effects.size(), 1u);
        ASSERT_NE(form->effects[0].effect, nullptr);
        const KaMatrix& local = form->effects[0].effect->GetLocalMatrix();
        // Elements 0, 5 and 10 are the matrix diagonal, so the three checks together demand an
        // even scale.
        EXPECT_NEAR(local.m[0], c.size, 1e-4f);
        EXPECT_NEAR(local.m[5], c.size, 1e-4f);
        EXPECT_NEAR(local.m[10], c.size, 1e-4f);
        ASSERT_EQ(waves.size(), 1u);
        EXPECT_FLOAT_EQ(waves[0].z, c.offsetZ) << "at the blast";
        EXPECT_FLOAT_EQ(waves[0].x, 0.0f);
        // The radius falls in a line from 8 at the camera to 2 at the wave distance: 8 - 6 x 10 /
        // 20 = 5 and 8 - 6 x 2 / 20 = 7.4. Beyond it the radius stays at 2.
        EXPECT_NEAR(waves[0].endPhase, c.radius, 1e-4f);
        EXPECT_FLOAT_EQ(waves[0].startSpeed, 0.01f);
        EXPECT_FLOAT_EQ(waves[0].acceleration, 0.001f);
        EXPECT_FLOAT_EQ(waves[0].paramA, 1.0f);
        EXPECT_FLOAT_EQ(waves[0].paramB, 0.04f);
    }
}

// The form showing the cube model (node 1 rests at x 2, node 2 at x -2): part matrices come from
// the model's nodes, and a part explosion sits at the node with the part's offset.
TEST_F(HumanoidFormTest, BodyPartMatricesAndPartExplosionsFollowTheModelNodes) {
    rig.Script("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5 ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 50 "
               "BLAST_LIGHT_FRAME = 7");
    EffectChannelOnGameCamera channel;
    ASSERT_TRUE(channel.Bound());
    // Declared before the model is built from its bytes, so the buffer outlives the release at the
    // end of the test.
    testsupport::XwImage image(testsupport::MakeCubeModel(0x3));
    KaModel* model = new KaModel(image.data(), size_t(image.size()), 0);
    form->SetModel(new KaObject3D(model), 1);
    struct Case {
        int32_t part;
        float x, y;  // world position of the part (the form stands at the origin)
    };
    const Case cases[] = {
        {0x10001, 2.0f, 0.0f},             // raw node 1, no offset
        {0x10002, -2.0f, 0.0f},            // raw node 2
        {kTestHumanoidHead, 0.0f, 2.0f},   // node 0 with the head's offset
        {kTestHumanoidChest, 0.0f, 1.0f},  // node 3 is outside the model: identity, then the offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        KaMatrix node;
        form->GetBodyPartWorldMatrix(c.part, &node);
        KaMatrix offset;
        form->GetBodyPartOffsetMatrix(&offset, c.part);
        // Elements 12 to 14 hold the translation. Node and offset come as separate matrices, and
        // their sum must give the part's x.
        EXPECT_NEAR(node.m[12] + offset.m[12], c.x, 1e-4f);
        form->effects.clear();
        form->SpawnBodyPartExplosion(c.part);
        ASSERT_EQ(form->effects.size(), 1u);
        EXPECT_EQ(form->effects[0].index, 345);
        PlixEffect* effect = form->effects[0].effect;
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(effect->GetNode(), nullptr);
        EXPECT_EQ(effect->GetNode()->GetParent(), form->GetFormNode()) << "under the form's node";
        // No frame has run since the spawn, so the world matrix has to be brought up to date by
        // hand before it is read.
        effect->GetNode()->UpdateWorldMatrix();
        const KaMatrix& world = effect->GetNode()->GetWorldMatrix();
        EXPECT_NEAR(world.m[12], c.x, 1e-4f);
        EXPECT_NEAR(world.m[13], c.y, 1e-4f);
        EXPECT_NEAR(world.m[14], 0.0f, 1e-4f);
        // For raw node 1 the distance is sqrt(4 + 100) = 10.198, which gives a size of 1 + 5.198 /
        // 45 = 1.116.
        const float d = std::sqrt(c.x * c.x + c.y * c.y + 100.0f);  // the camera stands at z 10
        EXPECT_NEAR(effect->GetLocalMatrix().m[0], 1.0f + (d - 5.0f) / 45.0f, 1e-4f);
        EXPECT_EQ(effect->GetBlastLight().type, 1);
        EXPECT_FLOAT_EQ(effect->GetBlastLight().total, 7.0f);
    }
    // The form drops its object first; after that the test gives back its own reference to the
    // model.
    form->SetModel(nullptr, 0);
    model->Release();
}

// A node motion the form's motion slot plays.
class TestMotion {
public:
    explicit TestMotion(float length)
        : m_Image(testsupport::MakeTranslationMotion(1, length, 4.0f)),
          m_Motion(std::make_unique<KaMotion>(m_Image.data(), size_t(m_Image.size()))) {}
    KaMotion* Get() const { return m_Motion.get(); }

private:
    // The order matters: members are built from top to bottom, and the motion reads the image's
    // bytes in its constructor. It is also destroyed before them.
    testsupport::XwImage m_Image;
    std::unique_ptr<KaMotion> m_Motion;
};

TEST_F(HumanoidFormTest, MotionOperationsDriveTheBaseSlot) {
    TestMotion motion(10.0f);
    ASSERT_NE(motion.Get(), nullptr);
    EXPECT_TRUE(form->IsMotionEnd()) << "no motion counts as ended";
    form->SetMotion(motion.Get(), 0);
    // A reference into the form, so the later checks see changes to the slot without fetching it
    // again.
    const MotionSlot& slot = form->GetBaseSlot(0);
    EXPECT_EQ(slot.motion, motion.Get());
    EXPECT_EQ(slot.loop, 0);
    EXPECT_FLOAT_EQ(form->GetMotionFrame(), 0.0f);
    EXPECT_FLOAT_EQ(form->GetMaxMotionFrame(), 10.0f);
    EXPECT_FALSE(form->IsMotionEnd());
    form->SetMotionFrame(9.5f);
    EXPECT_FLOAT_EQ(form->GetMotionFrame(), 9.5f);
    form->SetMotionSpeed(2.0f);
    EXPECT_FLOAT_EQ(slot.speed, 2.0f);
    form->SetMotionFrame(10.0f);
    // The last frame itself counts as the end: frame 10 of a motion of length 10.
    EXPECT_TRUE(form->IsMotionEnd()) << "at its end once";

    // The same motion is given again, now looping. Frame and speed were 10 and 2 before the call,
    // so 0 and 1 show that both are reset.
    form->SetMotionLoop(motion.Get(), 0);
    EXPECT_EQ(slot.loop, 1);
    EXPECT_FLOAT_EQ(form->GetMotionFrame(), 0.0f) << "a new motion starts at its first frame";
    EXPECT_FLOAT_EQ(slot.speed, 1.0f) << "and at normal speed";
    form->SetMotionFrame(10.0f);
    EXPECT_FALSE(form->IsMotionEnd()) << "a looping motion never ends";

    form->ResetMotion();
    EXPECT_EQ(form->GetBaseSlot(0).motion, nullptr);
    EXPECT_TRUE(form->IsMotionEnd());
    form->SetMotion(motion.Get(), 0);
    // The motion set one line earlier makes sure that there is something for the null to stop.
    form->SetMotion(nullptr, 0);
    EXPECT_EQ(form->GetBaseSlot(0).motion, nullptr) << "a null motion stops the slot";
}

TEST_F(HumanoidFormTest, TheFormNodeFollowsThePathNode) {
    ASSERT_NE(form->GetFormNode(), nullptr);
    EXPECT_EQ(form->GetFormNode()->GetEntity(), enemy->GetPlaceholder());
    EXPECT_EQ(form->GetFormNode()->GetNodeIndex(), 0);
    // There is no path here, just the node index 4. The form's node must take over the index while
    // it stays bound to the enemy's placeholder.
    enemy->SetPath(nullptr, nullptr, 4);
    EXPECT_EQ(form->GetFormNode()->GetNodeIndex(), 4);
    EXPECT_EQ(form->GetFormNode()->GetEntity(), enemy->GetPlaceholder());
}

class CountingAimTarget : public AimTarget {
public:
    // Counts and deletes nothing, so targets can live on the stack and be examined after the form
    // has let go of them.
    void Release() override { ++released; }
    bool IsValid() const override { return true; }
    float* GetPosition(float out[3]) override { return out; }
    void SetJitter(float) override {}
    int32_t released = 0;
};

TEST_F(HumanoidFormTest, AimTargetsAreOwnedUntilReplacedClearedOrForgotten) {
    CountingAimTarget first, second, third;
    form->SetAimTarget(1, &first);
    EXPECT_TRUE(form->IsAimEnabled());
    EXPECT_EQ(form->GetAimTarget(), &first);
    form->SetAimTarget(1, &first);
    EXPECT_EQ(first.released, 0) << "giving the held target again keeps it";
    // The form owns the target it holds, so taking another releases the old one once.
    form->SetAimTarget(3, &second);
    EXPECT_EQ(first.released, 1);
    // Forgetting drops the pointer without a release, for a target whose owner has already dealt
    // with it. Clearing, tried below, does release.
    form->ForgetAimTarget();
    EXPECT_FALSE(form->IsAimEnabled());
    EXPECT_EQ(form->GetAimTarget(), nullptr);
    EXPECT_EQ(second.released, 0) << "forgetting releases nothing";
    form->SetAimTarget(1, &third);
    // This leaves the form without a target before the three objects go out of scope; the form
    // itself outlives the test body.
    form->ClearAimTarget();
    EXPECT_EQ(third.released, 1);
    EXPECT_EQ(form->GetAimTarget(), nullptr);
}

TEST(HumanoidIgnoreDamage, StatementIsBoundedLocaleFreeAndFinite) {
    struct Case {
        float value;
        size_t size;
        const char* expected;  // null: refused
    };
    // The plain statement has 29 characters and needs 30 bytes, so a size of 10 is refused.
    // Infinity and NaN are refused whatever the room, since printf would write them as words and
    // not as numbers.
    const Case cases[] = {
        {2.5f, 64, "EnemyIgnoreDamage(7,2.500000)"},
        {-0.25f, 64, "EnemyIgnoreDamage(7,-0.250000)"},
        {std::numeric_limits<float>::infinity(), 64, nullptr},
        {std::numeric_limits<float>::quiet_NaN(), 64, nullptr},
        {2.5f, 10, nullptr},
    };
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the string that setlocale returns may be overwritten by the next
    // call.
    const std::string saved = previous != nullptr ? previous : "C";
    // A locale with a decimal comma would turn the number into two arguments.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char out[64];
        // Filling the buffer first shows that a refusal really writes an empty string and does not
        // just leave the memory as it was.
        std::memset(out, 'x', sizeof out);
        const bool ok = FormatIgnoreDamageStatement(out, c.size, 7, c.value);
        EXPECT_EQ(ok, c.expected != nullptr);
        EXPECT_STREQ(out, c.expected != nullptr ? c.expected : "");
    }
    char huge[96];
    // The value has 39 digits before the point. With 7 characters for the fraction, 20 before the
    // number and the closing bracket, that makes 67: enough room in 96 bytes, too little in 40.
    ASSERT_TRUE(FormatIgnoreDamageStatement(huge, sizeof huge, 7, 3.0e38f));
    EXPECT_EQ(std::string(huge).rfind("EnemyIgnoreDamage(7,3", 0), 0u) << huge;
    // The search starts at 20, just behind "EnemyIgnoreDamage(7,", so the letters of the name and
    // the comma between the arguments do not count. What is left may hold neither an exponent nor
    // a decimal comma.
    EXPECT_EQ(std::string(huge).find_first_of("e,", 20), std::string::npos) << "plain digits, one argument";
    EXPECT_FALSE(FormatIgnoreDamageStatement(huge, 40, 7, 3.0e38f)) << "too long for the buffer";
    EXPECT_STREQ(huge, "");
    // The locale is shared by the whole process, so the tests that follow must get the old one
    // back.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";
}

}  // namespace
