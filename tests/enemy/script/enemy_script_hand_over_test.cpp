// The enemy script entries that hand over to the record's transformation, following, mount and
// aim operations: what a script sees of them through the entries.
#include <gtest/gtest.h>

#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_mgr.h"
#include "enemy/script/enemy_script.h"
#include "game/script_mgr.h"
#include "scene/node/scene_node.h"
#include "support/enemy/script_scene.h"

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class EnemyScriptHandOverTest : public testsupport::EnemyScriptTest {};

// The ratio carries over: 40 of 100 is 0.4, and 0.4 of the new maximum 300 is 120. The globals are
// set before Create so that the first form already has its maximum of 100.
TEST_F(EnemyScriptHandOverTest, TransformKeepsTheHitPointRatioAndStoresThePose) {
    ASSERT_TRUE(RunScriptString("ENEMY_E02_HP = 100; ENEMY_E06_HP = 300"));
    Enemy* still = Create(1);
    still->SetHitPoints(40);
    EnemyMgr_Transform(1, kOtherFormType, -1);
    EXPECT_EQ(EnemyMgr_GetType(1), kOtherFormType);
    EXPECT_STREQ(EnemyMgr_GetFormName(1), "E06");
    EXPECT_FLOAT_EQ(EnemyMgr_GetHP(1), 120);
    EXPECT_FLOAT_EQ(EnemyMgr_GetMaxHP(1), 300);
    EXPECT_EQ(EnemyMgr_GetPose(1), enemy::ENEMY_POSE_SLANT_STAND) << "standing still: pose 1";

    Enemy* moving = Create(2);
    // The enemy has to be moving while it transforms, so that -1 is what gets stored. A stored -1
    // counts as no pose: GetPose then goes by movement again, -1 while moving and the slant stand
    // while still.
    EnemyMgr_SetFixSpeed(2, true, 1, 0, 0);
    EnemyMgr_Transform(2, kOtherFormType, -1);
    EnemyMgr_SetFixSpeed(2, false);
    EXPECT_EQ(EnemyMgr_GetPose(2), enemy::ENEMY_POSE_SLANT_STAND) << "no stored pose: the still pose again";
    EnemyMgr_SetFixSpeed(2, true, 1, 0, 0);
    EXPECT_EQ(EnemyMgr_GetPose(2), -1) << "moving: -1 was stored";
    (void)moving;

    Enemy* dead = Create(3);
    dead->SetHitPoints(0);
    EnemyMgr_Transform(3, kOtherFormType, 2);
    EXPECT_EQ(EnemyMgr_GetType(3), kFormType) << "nothing at 0 hit points";
    EXPECT_EQ(EnemyMgr_GetPose(3), enemy::ENEMY_POSE_SLANT_STAND);
}

// Two enemies share id 2, and the call must reach both of them. The follower ends at the leader's
// position plus its offset: (5, 0, 0) and (0, 1, 0) give x 5 and y 1.
TEST_F(EnemyScriptHandOverTest, FollowEnemyMakesTheSecondIdFollowTheFirst) {
    Enemy* leader = Create(1);
    Create(2);
    Create(2);
    EnemyMgr_FollowEnemy(1, 2);
    EXPECT_TRUE(EnemyMgr_IsInFollowing(2));
    EXPECT_FALSE(EnemyMgr_IsInFollowing(1)) << "not the reverse";
    for (Enemy* follower : g_EnemyMgr->FindAllLive(2)) EXPECT_TRUE(follower->IsFollowing());

    EnemyMgr_SetPos(1, 5, 0, 0);
    EnemyMgr_SetFollowPosOffset(2, 0, 1, 0);
    Frame();
    Frame();
    EXPECT_NEAR(EnemyMgr_GetPosInWorldX(2), 5, 1e-4);
    EXPECT_NEAR(EnemyMgr_GetPosInWorldY(2), 1, 1e-4);

    EnemyMgr_FollowCancel(2);
    EXPECT_FALSE(EnemyMgr_IsInFollowing(2));
    (void)leader;
}

// Mount ids count up from 0 within the form, so a failed mount answers -1, which cannot be
// mistaken for the first id.
TEST_F(EnemyScriptHandOverTest, MountsReturnTheFormsMountIds) {
    Create(1);
    const int32_t first = EnemyMgr_MountLIT(1, 1, 0);
    const int32_t second = EnemyMgr_MountLIT(1, 2, 0, 0, 1, 0, 0, 90, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(EnemyMgr_MountPFB(1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 1, false, 1, -1, 5), -1) << "mode 5 mounts nothing";
    EnemyMgr_Unmount(1, first);
    EXPECT_EQ(g_EnemyMgr->Find(1)->GetForm()->GetMountedObject(first), nullptr);
}

TEST_F(EnemyScriptHandOverTest, DirectPlayerAndDirectEnemySetAndClearTheAimTarget) {
    Enemy* shooter = Create(1);
    Create(2);
    // Aiming at the player first gives the next call something to clear; on a fresh form a null
    // target would prove nothing. Enemy 2 is alive but has another id than 9, so it must not be
    // picked instead.
    EnemyMgr_SetDirectPlayer(1, true);
    EXPECT_NE(Form(shooter)->aimTarget, nullptr);
    EnemyMgr_SetDirectEnemy(1, true, 9);
    EXPECT_EQ(Form(shooter)->aimTarget, nullptr) << "a target id without enemy clears the aim";
}

}  // namespace
