// The tank form of the tank-and-robot boss: its table, the nodes it never draws, the cannon's
// charge glow, its own damage from waves and its mark-defeat callback.
#include <gtest/gtest.h>

#include "boss_bench.h"
#include "enemy/boss/thudd_script.h"
#include "enemy/boss/thudd_tank_form.h"
#include "enemy/enemy.h"
#include "enemy/weapon/cannon_thudd.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_matrix.h"

using testsupport::EffectsUnder;
using testsupport::FormBench;
using testsupport::FormBenchOptions;
using testsupport::PathKey;
using testsupport::ThuddBank;
using testsupport::ThuddTankBank;

namespace thudd_tank_form_test {

// Puts a single enemy in the tank form on a test bench and checks the form from outside, through
// its getters, the free ThuddTank_ and Thudd_ functions and values left in script globals. The
// options built here give the enemy 600 hit points, its effects, its motion banks and the script
// values, and the fixture hands them to a new bench for every test. Tests then change state by a
// direct call, run bench frames where the form has to update, and read the result back.
FormBenchOptions TankOptions() {
    FormBenchOptions options;
    options.type = kThuddTankTypeId;
    options.hitPoints = 600.0f;
    options.extraEffects = {155, 345, 367, 406};
    options.banks = {ThuddTankBank(),
                     ThuddBank({{PathKey{0, {0, 1, 0}, {0, 0, 0}}, PathKey{40, {0, 3, 0}, {0, 0, 0}}}})};
    options.script =
        "THUDD_ATTACKMARK_CAM_SHAKE_FREQUENCY = 4 THUDD_ATTACKMARK_CAM_SHAKE_AMPLITUDE = 0.4 "
        "THUDD_ATTACKMARK_CAM_SHAKE_ATTENUATION = 0.2 THUDD_ATTACKMARK_CAM_SHAKE_FRAME = 30 "
        "ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    return options;
}

// The bench is a member, so it is built before SetUp runs. A failed cast there is a fatal failure,
// which makes gtest skip the test body, so the tests can use Form() without checking it again.
class ThuddTankTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_THUDD_TANK* Form() { return dynamic_cast<EnemyForm_THUDD_TANK*>(bench.form); }
    FormBench bench{TankOptions()};
};

TEST_F(ThuddTankTest, TableRowsAndBodies) {
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_THUDD_TANK_BodyPart::Get();
    EXPECT_EQ(table.GetRecords().size(), 10u);
    // A shapeType of -1 stands for a record with no collision shape. The check below turns a null
    // shape pointer into -1, so both kinds of row share one comparison.
    struct Row {
        int32_t part, node, shapeType;
        float offsetZ;
    } rows[] = {{193, 1, -1, 0.0f}, {196, 4, -1, 5.8f}, {203, 1, COLLISION_SHAPE_BOX, 0.5f},
                {205, 4, COLLISION_SHAPE_CAPSULE, 3.2f}, {206, 5, COLLISION_SHAPE_BOX, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        const BodyPartRecord* record = table.FindPart(row.part);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Form()->GetBodyPartNode(row.part), row.node);
        EXPECT_EQ(record->shape != nullptr ? record->shape->GetType() : -1, row.shapeType);
        EXPECT_FLOAT_EQ(record->offset[2], row.offsetZ);
    }
    // Parts 199 to 202 must have no record at all; a lookup for them returns null rather than an
    // empty row.
    for (int32_t tire = 199; tire <= 202; ++tire) EXPECT_EQ(table.FindPart(tire), nullptr) << tire;
    EXPECT_EQ(Form()->GetPartBodies().size(), 4u);
    EXPECT_NE(dynamic_cast<Cannon_Thudd*>(Form()->GetWeapon()), nullptr);
    EXPECT_EQ(g_ThuddTankForm, Form());
}

TEST_F(ThuddTankTest, NodesSixAndNineStayCollapsedUnderAnyMotion) {
    // The null motion covers a form with nothing to play, and the real one covers a motion that
    // could write its own node transforms over the collapsed ones.
    KaMotion* motions[] = {nullptr, DataMgr_GetNodeMotion(42, 1)};
    for (KaMotion* motion : motions) {
        SCOPED_TRACE(motion != nullptr);
        Form()->SetMotion(motion, 0);
        // Several frames run before the check, so the collapse has to survive updates and not just
        // the SetMotion call.
        bench.Frames(3);
        for (const int32_t node : kThuddTankHiddenNodes) {
            ASSERT_NE(Form()->GetNodeOverrides(), nullptr);
            EXPECT_EQ(Form()->GetNodeOverrides()[node].type, 0) << node;
            KaMatrix matrix;
            Form()->GetNodeMatrix(&matrix, node, 0);
            // Elements 0 to 14 cover the axes and the translation, so a zero here means the node
            // has neither size nor position. Element 15 is not checked.
            for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(matrix.m[i], 0.0f) << node << " " << i;
        }
        // Node 7 is the control: its type of -1, against 0 for the hidden nodes, shows that the
        // override is not spread over the whole model.
        EXPECT_EQ(Form()->GetNodeOverrides()[7].type, -1);
    }
}

TEST_F(ThuddTankTest, ChargeOnlyWithTheTankCannon) {
    auto* cannon = dynamic_cast<Cannon_Thudd*>(Form()->GetWeapon());
    ASSERT_NE(cannon, nullptr);
    ThuddTank_StartCharge();
    EXPECT_NE(cannon->GetAttachedEffect(), nullptr);
    ThuddTank_StopCharge();
    EXPECT_EQ(cannon->GetAttachedEffect(), nullptr);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // From here on the old cannon pointer is not used again, because the form now holds another
    // weapon. The checks count effects in the scene instead.
    Form()->SetWeapon(new WeaponEnemyLightGunThudd(Form(), 196, identity));
    // A frame passes before the baseline is counted, so effects that come or go with the weapon
    // swap are not blamed on the charge calls.
    bench.Frame();
    const size_t before = EffectsUnder(SceneMgr_GetRootNode()).size();
    ThuddTank_StartCharge();
    ThuddTank_StopCharge();
    EXPECT_EQ(EffectsUnder(SceneMgr_GetRootNode()).size(), before);
}

TEST_F(ThuddTankTest, WaveDamagesTheTankAndMarkDefeatCallsItsOwnCallback) {
    const float direction[3] = {0.0f, 0.0f, -1.0f};
    bench.enemy->HitByExplosionWave(0, direction, 2, 50.0f, 1.0f, 3, true);
    EXPECT_LT(bench.enemy->GetHitPoints(), 600.0f);
    // Both callbacks are defined, each writing its own global. If the tank called the robot's
    // function, ROBOT_DEFEATED_PART would hold 194 instead of staying nil.
    bench.rig.Script(
        "function ThuddTank_OnAttackMarkDefeated(part) TANK_DEFEATED_PART = part end "
        "function Thudd_OnAttackMarkDefeated(part) ROBOT_DEFEATED_PART = part end");
    AttackMarkInfo info;
    info.hp = 10.0f;
    Form()->CreateAttackMark(194, info, 0.0f);
    AttackMark* mark = Form()->GetAttackMark(194);
    ASSERT_NE(mark, nullptr);
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    // Damage of 20 against the mark's 10 hit points defeats it with one shot.
    shot.damage = 20.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_TRUE(mark->IsDefeated());
    EXPECT_EQ(GetScriptGlobalInt("TANK_DEFEATED_PART"), 194);
    EXPECT_TRUE(IsScriptGlobalNil("ROBOT_DEFEATED_PART"));
}

TEST_F(ThuddTankTest, KeepsFightingWithoutTheGauge) {
    Thudd_DestroyHpGauge();
    // These frames update the form while it has no gauge, before the hit points are set.
    bench.Frames(3);
    Thudd_SetTankHp();
    // The bench started the enemy at 600, so 1000 can only come from the call above.
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1000.0f) << "no robot: the fixed value";
}

}  // namespace thudd_tank_form_test
