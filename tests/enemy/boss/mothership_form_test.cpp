// The mothership: its thrusters, showing and hiding, the HP gauge, percent damage from the
// articles through the mothership pointer and the form's enemy-framework answers.
#include <gtest/gtest.h>

#include "enemy/boss/mothership_form.h"
#include "enemy/boss/mothership_script.h"
#include "enemy/boss/mothership_services.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/boss_bench.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plixomen_forester.h"

using testsupport::BossBench;
using testsupport::BossBenchOptions;

namespace mothership_form_test {

// The 1000 hit points make the percentages in these tests easy to follow: ten percent is 100
// points. They are also the ceiling the gauge test expects.
BossBenchOptions MotherShipOptions() {
    BossBenchOptions options;
    options.type = kMotherShipTypeId;
    options.hitPoints = 1000.0f;
    return options;
}

// Each test gets a new fixture object and so its own bench, which keeps damage, a created gauge or
// a hidden form from reaching the next test.
class MotherShipTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may use Form()
    // without checking it for null.
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_MOTHERSHIP* Form() { return dynamic_cast<EnemyForm_MOTHERSHIP*>(bench.form); }
    // A thruster without an effect or a forester counts as not burning. A result of 0 therefore
    // does not tell stopped from missing, and the hide test also checks that the full count comes
    // back after showing.
    int32_t PlayingThrusters() {
        int32_t playing = 0;
        for (int32_t i = 0; i < kMotherShipThrusterCount; ++i) {
            PlixEffect* thruster = Form()->GetThruster(i);
            if (thruster != nullptr && thruster->GetForester() != nullptr &&
                thruster->GetForester()->IsPlaying(-1) != 0)
                ++playing;
        }
        return playing;
    }

    BossBench bench{MotherShipOptions()};
};

TEST_F(MotherShipTest, ThrustersBurnOnNodeOneAtTheirOffsets) {
    // The row number is the thruster index, so the order matters as well as the values. The rows
    // form two pairs mirrored in x, at heights 18 and -7.
    const float offsets[kMotherShipThrusterCount][3] = {
        {17.0f, 18.0f, -110.0f}, {-17.0f, 18.0f, -110.0f}, {-20.5f, -7.0f, -110.0f}, {20.5f, -7.0f, -110.0f}};
    for (int32_t i = 0; i < kMotherShipThrusterCount; ++i) {
        SCOPED_TRACE(i);
        PlixEffect* thruster = Form()->GetThruster(i);
        ASSERT_NE(thruster, nullptr);
        EXPECT_EQ(thruster->GetDrawLayer(), 11);
        auto* binder = dynamic_cast<EntityNodeBinder*>(thruster->GetNode());
        ASSERT_NE(binder, nullptr);
        EXPECT_EQ(binder->GetEntity(), Form());
        EXPECT_EQ(binder->GetNodeIndex(), 1);
        const KaVector& at = binder->GetPosition();
        EXPECT_FLOAT_EQ(at.x, offsets[i][0]);
        EXPECT_FLOAT_EQ(at.y, offsets[i][1]);
        EXPECT_FLOAT_EQ(at.z, offsets[i][2]);
    }
    EXPECT_EQ(PlayingThrusters(), kMotherShipThrusterCount);
}

TEST_F(MotherShipTest, HideAndShowSwitchVisibilityCollisionsAndThrustersTogether) {
    MotherShipForm_Hide();
    EXPECT_TRUE(Form()->IsHidden());
    EXPECT_EQ(Form()->IsVisible(), 0);
    EXPECT_EQ(PlayingThrusters(), 0);
    // Hidden, it still follows its path and its HP.
    bench.bench.StartPath();
    // The frame is read after the path has started and while the form is hidden, so any advance
    // over the next three frames happened out of sight.
    const float before = bench.enemy->GetPathFrame();
    bench.Frames(3);
    EXPECT_GT(bench.enemy->GetPathFrame(), before);
    MotherShipForm_Show();
    EXPECT_FALSE(Form()->IsHidden());
    EXPECT_EQ(Form()->IsVisible(), 1);
    EXPECT_EQ(PlayingThrusters(), kMotherShipThrusterCount);
}

TEST_F(MotherShipTest, GaugeUnderTheSceneRootCreatedOnceWithStatesAndHp) {
    MotherShipForm_ShowHpGauge();  // nothing without a gauge
    MotherShipForm_CreateHpGauge();
    UIHPGauge* gauge = Form()->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetKind(), 2);
    ASSERT_NE(gauge->GetNode(), nullptr);
    EXPECT_EQ(gauge->GetNode()->GetParent(), SceneMgr_GetRootNode());
    MotherShipForm_CreateHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), gauge) << "a second call keeps the first gauge";
    // State 1 stands for the hidden gauge and state 0 for the shown one. Hiding comes first so
    // that the 0 after showing is a real change.
    MotherShipForm_HideHpGauge();
    EXPECT_EQ(gauge->GetState(), 1);
    MotherShipForm_ShowHpGauge();
    EXPECT_EQ(gauge->GetState(), 0);
    // The fraction is cut, not rounded: 640.9 shows 640. Values over the 1000 maximum show 1000,
    // and -20 shows 0, which matters because the target is unsigned and a negative number would
    // wrap to a huge one.
    struct Case {
        float hp;
        uint32_t shown;
    } cases[] = {{640.9f, 640u}, {1500.0f, 1000u}, {-20.0f, 0u}};
    for (const Case& c : cases) {
        bench.enemy->SetHitPoints(c.hp);
        // The gauge is read only after a frame has run, since the form passes its hit points on
        // during the update.
        bench.Frame();
        EXPECT_EQ(gauge->GetTargetHp(), c.shown) << c.hp;
    }
    MotherShipForm_DestroyHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), nullptr);
    // With no gauge left, a second destroy must do nothing. The test passes here simply by getting
    // through the call.
    MotherShipForm_DestroyHpGauge();
}

TEST_F(MotherShipTest, PercentDamageGoesToTheLiveMothershipOnly) {
    EXPECT_EQ(MotherShip_GetEnemy(), bench.enemy);
    // The rows build on each other, so their order matters. 1000 loses 100 and leaves 900; 50
    // percent would leave 400 but stops at the floor of 600; the last floor is 700, already above
    // 600, so nothing is taken and nothing is healed.
    struct Case {
        float percent, floor, hpAfter;
    } cases[] = {
        {10.0f, 0.0f, 900.0f},   // 10 % of 1000
        {50.0f, 60.0f, 600.0f},  // held at the 60 % floor
        {5.0f, 70.0f, 600.0f},   // already under the floor: nothing
    };
    for (const Case& c : cases) {
        MotherShip_ApplyDamagePercent(c.percent, c.floor);
        EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), c.hpAfter) << c.percent << " above " << c.floor;
    }
    Enemy* other = BossBench::Create(3, kMotherShipTypeId);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(MotherShip_GetEnemy(), other) << "the newest mothership takes the pointer";
    BossBench::Destroy(other);
    // Destroying the newer mothership clears the pointer and does not hand it back to the bench's
    // own, which is still alive. That is why the next damage call leaves it at 600.
    EXPECT_EQ(MotherShip_GetEnemy(), nullptr);
    EXPECT_EQ(g_MotherShipForm, nullptr);
    MotherShip_ApplyDamagePercent(10.0f, 0.0f);
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 600.0f);
    MotherShipForm_CreateHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), nullptr) << "script calls need the pointer";
}

TEST_F(MotherShipTest, FrameworkAnswers) {
    EXPECT_EQ(Form()->GetTypeId(), 15);
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kMotherShipTypeId));
    // A part number with 0x10000 set answers with its low part, so 0x10002 gives node 2. The
    // numbers 0x20000 and plain 11 fall back to node 0.
    EXPECT_EQ(Form()->GetBodyPartNode(0x10000 + 2), 2);
    EXPECT_EQ(Form()->GetBodyPartNode(0x20000), 0);
    EXPECT_EQ(Form()->GetBodyPartNode(11), 0);
    KaMatrix offset;
    Form()->GetBodyPartOffsetMatrix(&offset, 0x10001);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(offset.m[i], identity.m[i]);
    EXPECT_FLOAT_EQ(Form()->GetAttackInMotionLength(), 0.0f);
    EXPECT_TRUE(Form()->GetPartBodies().empty());
    Form()->TransformOut(0);
    // No frame runs between the call and this check, so transforming out has to reach its end
    // state at once.
    EXPECT_EQ(Form()->GetState(), enemy::EFS_TRANSFORM_OUT_END);
}

}  // namespace
