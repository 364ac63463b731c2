// The E06's equipment: the pass-all compound with a light gun on each arm, the eye effect, and the
// real shot that hurts a player straight from the muzzle node.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/eye_effect.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e06_scene.h"

using namespace enemy;
using testsupport::E06Motions;
using testsupport::E06Scene;

namespace e06_weapons_test {

// The cast gives null when the weapon slot is empty or holds another kind of weapon, so callers
// assert the result first. s.form is read unchecked and has to be asserted before the call.
WeaponCompound* CompoundOf(const E06Scene& s) {
    return dynamic_cast<WeaponCompound*>(s.form->GetWeapon());
}

TEST(E06Weapons, TheCompoundHoldsTwoGunsOnTheirRawNodesWithTheirPauses) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    WeaponCompound* compound = CompoundOf(s);
    ASSERT_NE(compound, nullptr) << "the weapon slot holds the compound";
    ASSERT_EQ(compound->GetMembers().size(), 2u);
    struct Case {
        int32_t node;
        float pause;
    };
    // The rows follow the order of the compound's members and of GetGun: gun 0 on node 29 pauses
    // 60 frames, gun 1 on node 36 pauses 45.
    const Case cases[2] = {{29, 60.0f}, {36, 45.0f}};
    // 0x3FFF units about X, a hair under a quarter turn, then 0.2 back along the turned Z.
    const double turn = 16383.0 / 65536.0 * 2.0 * 3.14159265358979;
    for (int32_t i = 0; i < 2; ++i) {
        auto* gun = dynamic_cast<WeaponEnemyLightGun*>(compound->GetMembers()[static_cast<size_t>(i)]);
        ASSERT_NE(gun, nullptr) << i;
        EXPECT_EQ(gun, s.form->GetGun(i));
        EXPECT_FLOAT_EQ(gun->m_BurstInterval, cases[i].pause) << i;
        EXPECT_EQ(gun->m_FacingCheck, 1) << "the facing test is the gun's own";
        ::SceneNode* node = gun->GetNode();
        ASSERT_NE(node, nullptr) << i;
        const KaMatrix& local = node->GetLocalMatrix();
        // The turn stops one unit of 65536 short of a quarter circle, so its cosine is about
        // 0.000096. An exact quarter turn would give 0 and miss the 1e-6 tolerance.
        EXPECT_NEAR(local.m[5], std::cos(turn), 1e-6) << i;
        EXPECT_GT(std::fabs(local.m[5]), 1e-5f) << "not an exact quarter turn";
        EXPECT_NEAR(local.m[6], std::sin(turn), 1e-6) << i;
        // The turned Z axis is (0, -sin, cos), so going 0.2 back along it gives about +0.2 in y
        // and about -0.00002 in z.
        EXPECT_NEAR(local.m[13], 0.2 * std::sin(turn), 1e-5) << i;
        EXPECT_NEAR(local.m[14], -0.2 * std::cos(turn), 1e-5) << i;
        // The binder hangs on the raw node: its world x is the node's (node k sits at x = k).
        EXPECT_NEAR(node->GetWorldMatrix().m[12], static_cast<float>(cases[i].node), 1e-4f) << i;
    }
}

TEST(E06Weapons, TheFormsCommandsReachBothGunsAndAnAttackFiresBoth) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    Weapon* weapon = s.form->GetWeapon();
    ASSERT_NE(weapon, nullptr);
    // The commands go to the weapon slot, not to a gun, so values read back from both guns prove
    // that the compound passes them on.
    weapon->SetTargetPoint(0.25f, -0.5f);
    weapon->SetTargetPlayer(1);
    weapon->SetAttackPower(9.0f);
    for (int32_t i = 0; i < 2; ++i) {
        WeaponEnemyLightGun* gun = s.form->GetGun(i);
        ASSERT_NE(gun, nullptr);
        EXPECT_FLOAT_EQ(gun->GetTargetPoint().x, 0.25f);
        EXPECT_FLOAT_EQ(gun->GetTargetPoint().y, -0.5f);
        EXPECT_EQ(gun->GetTargetPlayer(), 1);
        EXPECT_FLOAT_EQ(gun->GetAttackPower(), 9.0f);
    }
    s.form->StartFeignAttack();
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(s.form->GetGun(i)->GetBurstState(), WeaponEnemyLightGun::kFiring);
    s.form->StopFeignAttack();
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(s.form->GetGun(i)->GetBurstState(), WeaponEnemyLightGun::kIdle);
    // Empties the sound log, so the count below covers the Attack call alone and nothing from the
    // feigned burst.
    s.rig.sounds.plays.clear();
    weapon->Attack(0);
    EXPECT_EQ(s.rig.sounds.Count(kLightGunShotSound), 2) << "each gun fires its real shot";
}

TEST(E06Weapons, FeigningGunsPauseTheirOwnTimesAndFallOutOfStep) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    // Small burst values let both guns reach a pause well within the 200 frames watched.
    s.Script("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER = 2 WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME = 3");
    s.form->StartFeignAttack();
    float firstPause[2] = {0.0f, 0.0f};
    bool outOfStep = false;
    for (int32_t frame = 0; frame < 200; ++frame) {
        s.Frame();
        for (int32_t i = 0; i < 2; ++i) {
            WeaponEnemyLightGun* gun = s.form->GetGun(i);
            // Zero stands for "no pause seen yet", so the timer is taken on the first pausing
            // frame and later frames leave it alone.
            if (gun->GetBurstState() == WeaponEnemyLightGun::kPausing && firstPause[i] == 0.0f)
                firstPause[i] = gun->GetPauseTimer();
        }
        if (s.form->GetGun(0)->GetBurstState() != s.form->GetGun(1)->GetBurstState()) outOfStep = true;
    }
    // The windows (45, 60] and (30, 45] do not overlap, so guns with swapped intervals would fail
    // here.
    EXPECT_GT(firstPause[0], 45.0f) << "gun 1 waits 60 frames";
    EXPECT_LE(firstPause[0], 60.0f);
    EXPECT_GT(firstPause[1], 30.0f) << "gun 2 waits 45 frames";
    EXPECT_LE(firstPause[1], 45.0f);
    EXPECT_TRUE(outOfStep);
}

TEST(E06Weapons, TheEyeIsMountedOnItsPointAndItsIdKept) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    // Looks the eye up through the id the form kept, so a stale or wrong id fails even if an eye
    // is mounted somewhere.
    SceneObj* eye = s.form->GetMountedObject(s.form->GetEyeMountId());
    ASSERT_NE(eye, nullptr);
    EXPECT_NE(dynamic_cast<EyeEffect*>(eye), nullptr);
}

// Lua keys of the real shot: the stage table's power 7.9 and the immunity seen by the script.
constexpr const char* kShotKeys =
    "ENEMY_ST1_E06 = { Pow = { [3] = { 7.9, 7.9 } } } ENEMY_E06_DAMAGE = 3 ENEMY_DAMAGE_DEFAULT = 3 "
    "ENEMY_E06_DAMAGE_IGNORE_AFTER_ATTACK = 12 IGNORED = -1 "
    "function EnemyIgnoreDamage(id, frames) IGNORED = frames end";

TEST(E06Weapons, TheRealShotHurtsThePlayerOnTheMuzzlesSideOfTheScreen) {
    // The muzzle (node 13) stands 13 to the right of the enemy.
    struct Case {
        float enemyX;
        int32_t player;
    };
    // The muzzle's x is enemyX + 13: 0 gives 13 and player 1, -26 gives -13 and player 0. At -13
    // the muzzle stands exactly on 0, which counts as player 1's side although the enemy itself is
    // left of it.
    const Case cases[] = {{0.0f, 1}, {-26.0f, 0}, {-13.0f, 1}};
    for (const Case& c : cases) {
        E06Scene s(E06Motions(), KaVector{c.enemyX, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(s.form, nullptr);
        s.Script(kShotKeys);
        PlayerMgr_SetQueries(&s.rig.damage);
        s.form->Attack(0);
        // The recorder is needed only during the shot. The scene's own queries go back before the
        // asserts, because a failed ASSERT returns at once.
        PlayerMgr_SetQueries(&s.side);
        ASSERT_EQ(s.rig.damage.calls.size(), 1u) << c.enemyX;
        const testsupport::DamageCall& call = s.rig.damage.calls[0];
        EXPECT_EQ(call.player, c.player) << c.enemyX;
        EXPECT_EQ(call.attacker, 5);
        EXPECT_EQ(call.source, 8) << "damage kind 8";
        // 7.9 becomes 7; rounding would give 8.
        EXPECT_EQ(call.damage, 7) << "the power truncated";
        EXPECT_FLOAT_EQ(GetScriptGlobalNumber("IGNORED"), 12.0f);
        EXPECT_EQ(s.rig.sounds.Count(kLightGunShotSound), 0) << "the guns take no part";
    }
}

TEST(E06Weapons, WithoutScreenNineTheRealShotDoesNothing) {
    E06Scene s;
    ASSERT_NE(s.form, nullptr);
    s.Script(kShotKeys);
    PlayerMgr_SetQueries(&s.rig.damage);
    CameraTable_Destroy();
    ASSERT_EQ(CameraTable_GetScreen(9), nullptr);
    s.form->Attack(0);
    // The camera table is global, so it is built again before the test ends. The checks below read
    // only the recorded calls and the script's IGNORED, which starts at -1.
    CameraTable_Create();
    PlayerMgr_SetQueries(&s.side);
    EXPECT_TRUE(s.rig.damage.calls.empty());
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("IGNORED"), -1.0f) << "not even the immunity";
}

}  // namespace e06_weapons_test
