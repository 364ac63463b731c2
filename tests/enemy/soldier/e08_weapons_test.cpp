// The E08's weapons and engine flames: the form's attack through the pick-one compound, the two
// guns on the cannon nodes, the engine-sound switch of stage 4 reaching them, the flames' binding
// and unbinding, and the feign attack by perform mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "game/script_globals.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "sound/engine_sound_mgr.h"
#include "support/enemy/soldier/e08_scene.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;
using testsupport::E08MotionAt;
using testsupport::E08Scene;
using testsupport::E08SceneOptions;

namespace e08_weapons_test {

// Counts whole lines that are equal, not parts of lines, so \"start 62\" does not match a longer
// line that merely contains it.
int32_t Logged(E08Scene& s, const std::string& line) {
    const auto& lines = s.rig.Effects().Log().lines;
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
}

// The range 0x20014 to 0x20017 is inclusive and holds four sounds. The volume is ignored, so a
// zero here means that no such sound was played at all, not that it was played quietly.
int32_t FeignShotSounds(E08Scene& s) {
    int32_t n = 0;
    for (const auto& [sound, volume] : s.rig.sounds.plays) n += sound >= 0x20014 && sound <= 0x20017 ? 1 : 0;
    return n;
}

// Stands in for a gun and notes the argument of each attack it is given. The other calls do
// nothing, so the test sees only how attacks are distributed.
class RecordingWeapon : public Weapon {
public:
    // Only counts and does not delete, because the test keeps its recorders on the stack.
    void Release() override { ++released; }
    void StartFeignAttack() override {}
    void StopFeignAttack() override {}
    void Attack(int32_t kind) override { kinds.push_back(kind); }
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}
    std::vector<int32_t> kinds;
    int32_t released = 0;
};

TEST(E08Weapons, AttackGoesToOneMemberAtRandomWithZero) {
    // Declared before the scene on purpose: locals are destroyed in reverse order, so the
    // recorders outlive the form whose compound points at them.
    RecordingWeapon a, b;
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    auto* compound = new WeaponCompound(s.form->GetFormNode(), true);
    compound->AddWeapon(&a);
    compound->AddWeapon(&b);
    s.form->SetWeapon(compound);
    constexpr int32_t kAttacks = 400;
    // The arguments run from 1 to 7 and are never 0, so a recorded 0 can only come from the
    // compound and not from the caller.
    for (int32_t i = 0; i < kAttacks; ++i) s.form->Attack(i % 7 + 1);
    EXPECT_EQ(a.kinds.size() + b.kinds.size(), static_cast<size_t>(kAttacks)) << "one member per attack";
    // With an even choice each recorder expects 200 of the 400 attacks, with a spread of about 10.
    // The limit of 160 lies four spreads below that, so chance hardly ever fails it while a
    // lopsided choice does.
    EXPECT_GT(a.kinds.size(), 160u);
    EXPECT_GT(b.kinds.size(), 160u);
    for (const RecordingWeapon* w : {&a, &b})
        for (int32_t kind : w->kinds) EXPECT_EQ(kind, 0) << "the script's attack argument never reaches a gun";
}

TEST(E08Weapons, TwoGunsHangOnTheRawCannonNodesFacingAwayFromEachOther) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    WeaponCompound* compound = s.form->GetCompound();
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(s.form->GetWeapon(), static_cast<Weapon*>(compound));
    ASSERT_EQ(compound->GetMembers().size(), 2u);
    struct Expect {
        int32_t node;
        float z;
        float axisX;  // the gun frame's x axis: +1 as placed, -1 turned half round
    };
    // The order is the compound's member order: the gun on node 3 comes first, then the one on
    // node 8. The second sits at the opposite offset and is turned half round.
    const Expect expected[2] = {{3, 10.0f, 1.0f}, {8, -10.0f, -1.0f}};
    for (int32_t i = 0; i < 2; ++i) {
        auto* gun = dynamic_cast<WeaponEnemyLightGunE08*>(compound->GetMembers()[i]);
        ASSERT_NE(gun, nullptr) << i;
        EXPECT_FLOAT_EQ(gun->m_BurstInterval, 45.0f);
        EXPECT_EQ(gun->m_FacingCheck, 0);
        auto* binder = dynamic_cast<EntityNodeBinder*>(gun->GetNode());
        ASSERT_NE(binder, nullptr) << i;
        EXPECT_EQ(binder->GetNodeIndex(), expected[i].node) << i;
        const KaMatrix& local = binder->GetLocalMatrix();
        EXPECT_NEAR(local.m[12], 0.0f, 1e-5f) << i;
        EXPECT_NEAR(local.m[14], expected[i].z, 1e-5f) << i;
        // A half turn about the y axis flips x and z together, so elements 0 and 10 share one
        // sign: both 1 for the first gun and both -1 for the second.
        EXPECT_NEAR(local.m[0], expected[i].axisX, 1e-5f) << i;
        EXPECT_NEAR(local.m[10], expected[i].axisX, 1e-5f) << i;
    }
}

TEST(E08Weapons, InStageFourTheEngineSoundManagerSwitchesTheGunsFeignSound) {
    E08SceneOptions options;
    // The stage counts from zero here, so 3 is the fourth stage.
    options.stage = 3;
    options.scene = 1;
    // Both distances are far larger than this small scene, so what changes between the two halves
    // of the test is where the camera looks and not how far away the E08 is.
    options.script =
        "ENEMY_E08_MAX_SE_ENGINE_NUM = 2 E08_FEIGN_ATTACK_DISTANCE_FOR_STAGE4 = 1000 ENEMY_E08_FAR_FROM_PLAYER_DIST = 1000";
    E08Scene s(options);
    ASSERT_NE(s.form, nullptr);
    // The manager has to exist before the owner is added, because the free function below takes
    // only the form and finds the manager by itself.
    auto* manager = new EngineSoundMgr(s.rig.Effects().Root());
    EngineSoundMgr_AddOwner(s.form);
    s.form->StartFeignAttack();
    s.Frames(40);
    EXPECT_GT(FeignShotSounds(s), 0) << "an engine in front of the camera is heard: its guns sound";
    // With the camera turned away the engine is silent, and so are the guns' feign shots.
    s.rig.PoseCamera(KaVector{0.0f, 0.0f, 10.0f, 1.0f}, KaVector{0.0f, 0.0f, 20.0f, 1.0f});
    // The guns follow the engine sound with some delay, so a few frames pass before the list of
    // plays is emptied. Shots from the audible phase would otherwise be counted as failures.
    s.Frames(3);
    s.rig.sounds.plays.clear();
    s.Frames(60);
    EXPECT_EQ(FeignShotSounds(s), 0);
    EXPECT_FALSE(manager->GetSEEngineSounds().empty());
    s.form->CallProc(ENEMY_PROC_UNBIND_ENGINE_EFFECT);
    // The manager may drop the entry or keep it with no owners left; both count as removed. The
    // order of the condition matters, since begin() may only be read when the map has an entry.
    EXPECT_TRUE(manager->GetSEEngineSounds().empty() || manager->GetSEEngineSounds().begin()->second.empty())
        << "unbinding the flames removes the engine sound";
}

TEST(E08Weapons, FlamesBindFromTheDefaultOrThePassedEffectAndUnbindTogether) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    // The two flames are there without any procedure having been called, so the form binds them
    // while the scene is set up.
    ASSERT_EQ(s.form->GetEngineEffects().size(), 2u);
    EXPECT_GT(Logged(s, "start 63"), 0) << "the big common flame";
    EXPECT_EQ(Logged(s, "start 62"), 0);
    const std::vector<PlixEffect*> first = s.form->GetEngineEffects();
    for (int32_t i = 0; i < 2; ++i) {
        auto* binder = dynamic_cast<EntityNodeBinder*>(first[i]->GetNode());
        ASSERT_NE(binder, nullptr);
        // The flames sit on nodes 5 and 6 with mirrored offsets: x = 1.4, z = -3.5 on the first
        // and x = -1.4, z = 3.5 on the second.
        EXPECT_EQ(binder->GetNodeIndex(), 5 + i);
        EXPECT_FLOAT_EQ(binder->GetLocalMatrix().m[12], i == 0 ? 1.4f : -1.4f);
        EXPECT_FLOAT_EQ(binder->GetLocalMatrix().m[14], i == 0 ? -3.5f : 3.5f);
    }
    // The effect is taken from the second value. Each binding adds its two flames to the list and
    // does not replace the earlier ones, so the size goes 2, 4, 6.
    s.Proc(ENEMY_PROC_BIND_ENGINE_EFFECT, {2, 62});
    s.Frame();
    EXPECT_EQ(s.form->GetEngineEffects().size(), 4u) << "a second binding adds two more";
    EXPECT_GT(Logged(s, "start 62"), 0) << "the passed effect";
    s.Proc(ENEMY_PROC_BIND_ENGINE_EFFECT, {2});
    s.Frame();
    EXPECT_EQ(s.form->GetEngineEffects().size(), 6u) << "one value is not enough to pass an effect: the default again";
    s.Frames(3);
    EXPECT_EQ(Logged(s, "delete 63") + Logged(s, "delete 62"), 0) << "bound flames keep burning";
    s.Proc(ENEMY_PROC_UNBIND_ENGINE_EFFECT);
    // The form's list is empty as soon as the procedure returns, while the effects themselves are
    // looked for as deleted only after two more frames.
    EXPECT_TRUE(s.form->GetEngineEffects().empty());
    s.Frames(2);
    // Four of the default are the two from the start and the two of the call with one value;
    // together with the two of effect 62 that makes the six that were bound.
    EXPECT_EQ(Logged(s, "delete 63"), 4) << "every flame stops: four of the default";
    EXPECT_EQ(Logged(s, "delete 62"), 2) << "and two of the passed effect";
}

TEST(E08Weapons, FeignAttackTurnsTheAimsAndStopsWithTheMotionOfThePerformMode) {
    struct Case {
        int32_t mode;
        bool turnsBody;
        int32_t stopMotion;  // -1: the motion stays
    };
    // The modes that turn the body are the same ones that change the motion on stopping: 1 and 2
    // go to motion 51 and mode 5 goes to motion 49. The others turn only the cannons and keep
    // their motion.
    const Case cases[] = {{0, false, -1}, {1, true, 51}, {2, true, 51}, {3, false, -1}, {4, false, -1}, {5, true, 49}};
    for (const Case& c : cases) {
        E08Scene s;
        ASSERT_NE(s.form, nullptr);
        EnemyForm_E08* f = s.form;
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {static_cast<double>(c.mode)});
        ASSERT_EQ(f->GetPerformMode(), c.mode);
        // Motion 47 is not one of the stop motions, so it marks whether stopping changed anything.
        // It runs at speed 1, whereas a stop motion is played at half speed.
        f->SetMotionLoop(E08MotionAt(47), 0);
        f->StartFeignAttack();
        EXPECT_EQ(f->GetState(), EFS_ATTACKING);
        EXPECT_TRUE(f->GetCannonAim());
        EXPECT_EQ(f->GetBodyAim(), c.turnsBody);
        s.Frames(3);
        f->StopFeignAttack();
        EXPECT_FALSE(f->GetCannonAim());
        EXPECT_FALSE(f->GetBodyAim());
        EXPECT_EQ(f->GetState(), EFS_ATTACKING) << "stopping leaves the state";
        if (c.stopMotion < 0) {
            EXPECT_EQ(f->GetMotion(), E08MotionAt(47));
            EXPECT_FLOAT_EQ(f->GetMotionSpeed(), 1.0f);
        } else {
            EXPECT_EQ(f->GetMotion(), E08MotionAt(c.stopMotion));
            EXPECT_FLOAT_EQ(f->GetMotionSpeed(), 0.5f);
        }
    }
}

TEST(E08Weapons, ADefeatedE08NeitherStartsNorStopsAFeignAttack) {
    E08Scene s;
    ASSERT_NE(s.form, nullptr);
    EnemyForm_E08* f = s.form;
    s.Proc(ENEMY_PROC_SET_PERFORM_MODE, {1});
    s.enemy->SetHitPoints(0.0f);
    f->StartFeignAttack();
    EXPECT_EQ(f->GetState(), EFS_MOVING);
    EXPECT_FALSE(f->GetCannonAim());
    // The hit points are raised so that the attack really starts, then set to zero again. That
    // leaves the stop as the only call made on a defeated E08.
    s.enemy->SetHitPoints(50.0f);
    f->StartFeignAttack();
    s.enemy->SetHitPoints(0.0f);
    f->StopFeignAttack();
    EXPECT_TRUE(f->GetCannonAim()) << "a dead E08's aims are left to its defeat";
    // Mode 1 would go to motion 51 on a normal stop, so its absence shows that the stop did
    // nothing at all.
    EXPECT_NE(f->GetMotion(), E08MotionAt(51));
}

}  // namespace e08_weapons_test
