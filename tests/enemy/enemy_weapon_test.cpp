/*
 * Tests two pieces of enemy behaviour: how the attack power of a weapon is looked up, and what
 * becomes of a mounted effect once it is let go. The power test hands script globals and a form
 * with a chosen type id to the lookup and compares the results row by row. The mount test builds a
 * small scene, hangs a counting effect on an enemy, unmounts it and then moves the enemy away to
 * prove that the two are separate.
 */
#include <gtest/gtest.h>

#include <memory>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/weapon/weapon_power.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/test_form.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect.h"

using testsupport::RegisterTestForm;
using testsupport::UnregisterTestForm;

namespace {

// A stand-alone form (no owner) of a chosen type, for the power lookup.
class TypedForm : public EnemyForm {
public:
    explicit TypedForm(int32_t type) : EnemyForm(nullptr), m_Type(type) {}
    int32_t GetTypeId() const override { return m_Type; }

private:
    int32_t m_Type;
};

TEST(WeaponAttackPower, StoredPowerElseThePerTypeDamageKey) {
    ASSERT_TRUE(ScriptMgr_Init());
    ASSERT_TRUE(
        RunScriptString("ENEMY_E01_DAMAGE = 11 ENEMY_E09_SPECIAL_DAMAGE = 12 "
                        "ENEMY_EVILZEPHYRKIN_DECOY_DAMAGE = 13 ENEMY_C03_DAMAGE = 14 "
                        "ENEMY_SOLDIER_DAMAGE = 99 ENEMY_DAMAGE_DEFAULT = 7"));
    struct Case {
        int32_t type;
        float stored;
        float power;
    };
    // A stored power of -1 sends the lookup to the script, while 0 and 3.5 are returned as they
    // stand: type 38 gives the default 7 for -1 but 0 for a stored 0. Type 2 gives 0, not the
    // default. No row may yield 99, so ENEMY_SOLDIER_DAMAGE must stay unread here.
    const Case cases[] = {{1, -1, 11}, {9, -1, 12}, {25, -1, 13},    {45, -1, 14}, {38, -1, 7},
                          {0, -1, 7},  {2, -1, 0},  {1, 3.5f, 3.5f}, {38, 0, 0}};
    for (const Case& c : cases) {
        TypedForm form(c.type);
        EXPECT_FLOAT_EQ(GetWeaponAttackPower(c.stored, nullptr, &form), c.power) << c.type << " " << c.stored;
    }
    ScriptMgr_Release();
}

class CountingEffect : public PlixEffect {
public:
    using PlixEffect::PlixEffect;
    void StopEmission() override {
        ++stops;
        PlixEffect::StopEmission();
    }
    int32_t stops = 0;
};

TEST(EnemyMounts, UnmountNotKillLeavesTheEffectInTheWorld) {
    testsupport::EffectRig rig;
    ASSERT_TRUE(rig.LoadCommonBank({{5, testsupport::EndlessEffectSet(5)}}));
    RegisterTestForm(2);
    Enemy* enemy = Enemy::Create(1, 2, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    ASSERT_NE(enemy, nullptr);
    enemy->SetPosition(KaVector{10, 0, 0, 1});
    auto* effect = new CountingEffect(0, rig.Data(5));
    // This second reference keeps the effect readable after the unmount. The creator's own
    // reference is given back right after Mount, this one at the end of the test.
    effect->Grab();
    KaMatrix offset;
    KaMatrixIdentity(&offset);
    offset.m[13] = 2.0f;
    const int32_t id = enemy->GetForm()->Mount(effect, 0, offset);
    effect->Release();
    rig.Frame();
    ASSERT_NE(effect->GetNode(), nullptr);
    EXPECT_FLOAT_EQ(effect->GetNode()->GetWorldMatrix().m[12], 10.0f);
    // The effect must move to the root node with its world matrix kept: x = 10 from the enemy and
    // y = 2 from the mount offset.
    enemy->UnmountNotKill(id);
    EXPECT_EQ(enemy->GetForm()->GetMountedObject(id), nullptr);
    ASSERT_NE(effect->GetNode(), nullptr);
    EXPECT_EQ(effect->GetNode()->GetParent(), SceneMgr_GetRootNode());
    EXPECT_FLOAT_EQ(effect->GetNode()->GetWorldMatrix().m[12], 10.0f);
    EXPECT_FLOAT_EQ(effect->GetNode()->GetWorldMatrix().m[13], 2.0f);
    EXPECT_EQ(effect->stops, 1);
    EXPECT_EQ(effect->m_AutoRemove, 1);
    enemy->SetPosition(KaVector{-5, 0, 0, 1});
    rig.Frame();
    EXPECT_FLOAT_EQ(effect->GetNode()->GetWorldMatrix().m[12], 10.0f) << "no longer follows the enemy";
    effect->Release();
    enemy->Grabable::Release();
    rig.ShutDownScene();
    UnregisterTestForm(2);
}

}  // namespace
