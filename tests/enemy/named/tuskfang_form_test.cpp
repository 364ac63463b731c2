// The Tuskfang form: its table and part bodies, hiding, the HP gauge, explosions with and without
// the wave's effect flag, the reactions to its attack marks and the process-wide pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/named/tuskfang_form.h"
#include "enemy/named/tuskfang_script.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "support/enemy/named_bench.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/plix_effect.h"

using testsupport::EffectsUnder;
using testsupport::NamedBench;
using testsupport::NamedBenchOptions;

namespace {

// Collision mask expected on the part bodies both after creation and after a hide and show; while
// the form is hidden the mask is 0.
constexpr uint32_t kReducedMask = 0x14000000u;

// Holds one form per test, with helpers that put an attack mark on a part, defeat it with a single
// shot and send an explosion wave at the enemy.
class TuskfangTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_TUSKFANG* Form() { return dynamic_cast<EnemyForm_TUSKFANG*>(bench.form); }
    // Sets the mark's hit points and leaves the rest of the info at its defaults. The result can
    // be null, so callers check it before use.
    AttackMark* Mark(int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        Form()->CreateAttackMark(part, info, 0.0f);
        return Form()->GetAttackMark(part);
    }
    // A player's shot that takes the whole mark.
    void Defeat(AttackMark* mark) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 0;
        // One point more than the mark has left, so a single hit is enough: a mark of 10 takes 11.
        shot.damage = mark->GetHitPoints() + 1.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
        // A fatal assertion in a helper leaves just the helper; the calling test carries on after
        // a failure here.
        ASSERT_TRUE(mark->IsDefeated());
    }
    void Wave(int32_t waveId, int32_t reaction) {
        const float direction[3] = {0.0f, 0.0f, -1.0f};
        // The last argument is the effect flag that Explode() consults later. The tests give each
        // wave its own id so that the second is not taken for a repeat of the first.
        bench.enemy->HitByExplosionWave(0, direction, 2, 500.0f, 1.0f, waveId, reaction != 0);
    }
    int32_t EffectsAtRoot() { return static_cast<int32_t>(EffectsUnder(SceneMgr_GetRootNode()).size()); }

    NamedBench bench{NamedBenchOptions{}};
};

TEST_F(TuskfangTest, TableRowsAsTranscribed) {
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_TUSKFANG_BodyPart::Get();
    // The size covers the whole table, while the rows below are samples. The mark parts among them
    // have a capsule of zero radius and height, so they matter for their node and offset, not
    // their volume.
    EXPECT_EQ(table.GetRecords().size(), 57u);
    struct Row {
        int32_t part, node;
        float radius, height;
        float offset[3];
    } rows[] = {
        {0, 1, 4.0f, 0.0f, {0, 0, 0}},
        {2, 5, 3.0f, 2.0f, {0.3f, -0.5f, 0}},
        {18, 36, 1.0f, 0.5f, {1.0f, 0, -0.1f}},
        {26, 70, 1.2f, 1.0f, {0.5f, -1.2f, 0}},
        {BODY_PART_TUSKFANG_TAIL_A, 58, 3.75f, 3.0f, {0, 0, 0}},
        {BODY_PART_TUSKFANG_TAIL_A + 7, 65, 0.5f, 1.0f, {0, 0, 0}},
        {44, 74, 1.0f, 1.5f, {-0.8f, -0.2f, 0}},
        {48, 4, 0.5f, 0.0f, {-0.32f, -1.55f, -1.87f}},
        {BODY_PART_TUSKFANG_MARK_LEFT_ANGULUS_ORIS, 5, 0.0f, 0.0f, {1.0f, 0.5f, -1.6f}},
        {BODY_PART_TUSKFANG_MARK_LEFT_CHEEK, 8, 0.0f, 0.0f, {1.5f, -1.5f, -1.0f}},
        {BODY_PART_TUSKFANG_MARK_COLLAR_A + 3, 4, 0.0f, 0.0f, {0, -3.0f, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        const BodyPartRecord* record = table.FindPart(row.part);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Form()->GetBodyPartNode(row.part), row.node);
        auto* capsule = dynamic_cast<CapsuleShape*>(record->shape);
        ASSERT_NE(capsule, nullptr);
        EXPECT_FLOAT_EQ(capsule->GetRadius(), row.radius);
        EXPECT_FLOAT_EQ(capsule->GetHeight(), row.height);
        for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(record->offset[i], row.offset[i]);
    }
    // Ids from 0x10000 upwards skip the table: the rest after subtracting 0x10000 is the node
    // itself, here 40.
    EXPECT_EQ(Form()->GetBodyPartNode(0x10000 + 40), 40) << "raw node ids";
    // 0.78539819 is a quarter of pi, so the upper jaw's capsule is turned by 45 degrees about its
    // third axis.
    EXPECT_FLOAT_EQ(table.FindPart(BODY_PART_TUSKFANG_UPPER_JAW)->angles[2], 0.78539819f);
}

TEST_F(TuskfangTest, EveryPartBodyHasTheReducedMaskAlsoAfterHideAndShow) {
    // A reference to the form's own collection, so the later loops see the masks as hiding and
    // showing leave them, not a copy from before.
    const auto& bodies = Form()->GetPartBodies();
    ASSERT_EQ(bodies.size(), 57u);
    auto expectMasks = [&](const char* when) {
        for (const auto& [part, body] : bodies) {
            // Inside a lambda a fatal assertion returns from the lambda alone, which is enough to
            // keep a null body from being dereferenced below.
            ASSERT_NE(body, nullptr) << part;
            EXPECT_EQ(body->GetGroup(), 0x01000000u) << when << " part " << part;
            EXPECT_EQ(body->GetMask(), kReducedMask) << when << " part " << part;
        }
    };
    expectMasks("after creation");
    TuskfangForm_Hide();
    EXPECT_TRUE(Form()->IsHidden());
    for (const auto& [part, body] : bodies) EXPECT_EQ(body->GetMask(), 0u) << "hidden: no collision";
    TuskfangForm_Show();
    EXPECT_FALSE(Form()->IsHidden());
    // Showing must bring back the reduced mask and not some default; a body restored with a wider
    // mask would collide with more than it did after creation.
    expectMasks("after show");
}

TEST_F(TuskfangTest, GaugeCreatedOnceAndFedTheClampedHp) {
    TuskfangForm_CreateHpGauge();
    UIHPGauge* gauge = Form()->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetKind(), 2);
    // Comparing the pointer shows that the second call neither replaces the gauge nor makes
    // another.
    TuskfangForm_CreateHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), gauge) << "a second call keeps the gauge";
    bench.enemy->SetHitPoints(1234.7f);
    // The gauge takes its value in the frame update, so a frame must run after each change of hit
    // points.
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 1000u);
    bench.enemy->SetHitPoints(640.9f);
    bench.Frame();
    // The fraction is cut off, not rounded: 640.9 becomes 640. The clamp keeps the value between 0
    // and 1000, so 1234.7 gives 1000 and -5 gives 0; the lower limit must come before the
    // conversion, since a negative float has no defined unsigned value.
    EXPECT_EQ(gauge->GetTargetHp(), 640u);
    bench.enemy->SetHitPoints(-5.0f);
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 0u);
    TuskfangForm_DestroyHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), nullptr);
    // Destroying twice and then running a frame without a gauge must both pass quietly. Nothing is
    // asserted, so just a crash would show a failure.
    TuskfangForm_DestroyHpGauge();
    bench.Frame();
}

TEST_F(TuskfangTest, ExplodePlaysTheEffectOnlyWhileTheWaveFlagIsSet) {
    const int32_t before = EffectsAtRoot();
    bench.bench.rig.sounds.plays.clear();
    Form()->Explode(3);
    EXPECT_EQ(bench.bench.rig.sounds.Count(0x30000), 1);
    EXPECT_EQ(EffectsAtRoot(), before + 1) << "no wave yet: the explosion plays";
    // The flag of the latest wave stays in force for later explosions: 0 here silences the effect
    // but not the sound, and the wave with flag 1 further down brings the effect back.
    Wave(7, 0);
    Form()->Explode(0);
    EXPECT_EQ(bench.bench.rig.sounds.Count(0x30000), 2);
    EXPECT_EQ(EffectsAtRoot(), before + 1) << "the wave's flag 0: only the sound";
    Wave(8, 1);
    Form()->Explode(0);
    EXPECT_EQ(EffectsAtRoot(), before + 2);
}

TEST_F(TuskfangTest, DefeatedMarkShakesExplodesCallsBackAndSoundsInThatOrder) {
    // The shake values are read from script globals, and the callback stores its argument in a
    // global so that the test can see which part was reported.
    bench.Script(
        "TUSKFANG_CAM_SHAKE_FREQUENCY = 4 TUSKFANG_CAM_SHAKE_AMPLITUDE = 3 TUSKFANG_CAM_SHAKE_ATTENUATION = 2 "
        "TUSKFANG_CAM_SHAKE_RATE = 1 TUSKFANG_CAM_SHAKE_FRAME = 30 "
        "function Tuskfang_OnAttackMarkDefeated(p) TUSKFANG_DEFEATED = p end");
    AttackMark* mark = Mark(BODY_PART_TUSKFANG_MARK_UPPER_JAW, 10.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    // Counted just before the shot, so the one extra effect under the form's node can be put down
    // to the defeat.
    const size_t partEffects = EffectsUnder(Form()->GetFormNode()).size();
    bench.bench.rig.sounds.plays.clear();
    Defeat(mark);
    ASSERT_GE(bench.bench.rig.sounds.plays.size(), 2u);
    EXPECT_EQ(bench.bench.rig.sounds.plays.front(), std::make_pair(0x80087, 1.0f)) << "the hit sound first";
    // The body-hit sound may be any of the ten ids from 0x40001 to 0x4000A, so the test checks the
    // range and the volume, not an exact id.
    const auto last = bench.bench.rig.sounds.plays.back();
    EXPECT_GE(last.first, 0x40001);
    EXPECT_LE(last.first, 0x4000A);
    EXPECT_FLOAT_EQ(last.second, 1.3f) << "the body-hit sound last";
    EXPECT_EQ(GetScriptGlobalInt("TUSKFANG_DEFEATED"), BODY_PART_TUSKFANG_MARK_UPPER_JAW);
    EXPECT_EQ(EffectsUnder(Form()->GetFormNode()).size(), partEffects + 1) << "the explosion at the part";
    KaVector shake;
    float frames = 0.0f;
    int32_t parameter = 0, kind = 0;
    ASSERT_EQ(CamCtrlMgr_GetShake(&shake, &frames, &parameter, &kind), 1);
    EXPECT_FLOAT_EQ(frames, 30.0f);
    EXPECT_EQ(parameter, 512);
    EXPECT_EQ(kind, 6);
    const KaVector at = NamedPartWorldPosition(Form(), BODY_PART_TUSKFANG_MARK_UPPER_JAW);
    KaVector eye;
    ASSERT_EQ(CamCtrlMgr_GetCameraPos(&eye), 1);
    // The camera is not placed by this test, so the expected strength is worked out from the
    // actual distance. Nearer than 10 units, 4 and 3 become 2 and 1.5; otherwise they stay as set.
    const float distance = std::sqrt((at.x - eye.x) * (at.x - eye.x) + (at.y - eye.y) * (at.y - eye.y) +
                                     (at.z - eye.z) * (at.z - eye.z));
    const float scale = distance < 10.0f ? 0.5f : 1.0f;
    EXPECT_FLOAT_EQ(shake.x, 4.0f * scale);
    EXPECT_FLOAT_EQ(shake.y, 3.0f * scale);
}

TEST_F(TuskfangTest, ShakeHalvesStrictlyNearerThanTenUnits) {
    bench.Script(
        "TUSKFANG_CAM_SHAKE_FREQUENCY = 8 TUSKFANG_CAM_SHAKE_AMPLITUDE = 1 TUSKFANG_CAM_SHAKE_ATTENUATION = 1 "
        "TUSKFANG_CAM_SHAKE_RATE = 1 TUSKFANG_CAM_SHAKE_FRAME = 5");
    const int32_t part = BODY_PART_TUSKFANG_MARK_LOWER_JAW;
    const KaVector at = NamedPartWorldPosition(Form(), part);
    // The part's position is offset x node x the form node: (3.5, 0, 0) from node 6.
    KaMatrix node;
    Form()->GetBodyPartWorldMatrix(part, &node);
    EXPECT_NEAR(at.x, node.m[12] + 3.5f, 1e-4f);
    for (const auto& [distance, expected] : {std::pair{9.9f, 4.0f}, std::pair{10.0f, 8.0f}, std::pair{30.0f, 8.0f}}) {
        // Moving the camera along z alone makes its distance from the part equal to the offset.
        // With a base of 8, 9.9 gives 4, while exactly 10.0 keeps the full 8, so the limit itself
        // is not halved.
        bench.bench.rig.PoseCamera(KaVector{at.x, at.y, at.z + distance, 1.0f}, at);
        Form()->ShakeCameraAtPart(part);
        KaVector shake;
        ASSERT_EQ(CamCtrlMgr_GetShake(&shake, nullptr, nullptr, nullptr), 1);
        EXPECT_FLOAT_EQ(shake.x, expected) << "at " << distance;
    }
}

TEST_F(TuskfangTest, CallbackSkippedWithoutTheGlobal) {
    AttackMark* mark = Mark(BODY_PART_TUSKFANG_MARK_LEFT_CHEEK, 5.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    bench.bench.rig.sounds.plays.clear();
    Defeat(mark);
    // No callback is defined here, so the global stays nil and the defeat must get past the
    // missing function. The check also needs script globals from an earlier test not to carry
    // over.
    EXPECT_TRUE(IsScriptGlobalNil("TUSKFANG_DEFEATED"));
    EXPECT_GE(bench.bench.rig.sounds.plays.size(), 2u) << "the sounds still play";
}

TEST_F(TuskfangTest, NewestFormWinsAndDestroyingEitherClearsThePointer) {
    EXPECT_EQ(g_TuskfangForm, Form());
    Enemy* second = bench.Create(5, kTuskfangTypeId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_TuskfangForm, second->GetForm()) << "the newest wins";
    // The script entries act through the process-wide pointer, so hiding reaches the second form
    // and leaves the first as it was.
    TuskfangForm_Hide();
    EXPECT_TRUE(dynamic_cast<EnemyForm_TUSKFANG*>(second->GetForm())->IsHidden());
    EXPECT_FALSE(Form()->IsHidden());
    // Destroying the first (here the bench's form stays; a third one is made and destroyed).
    Enemy* third = bench.Create(6, kTuskfangTypeId);
    // At this moment the pointer names the third form, yet destroying the second resets it to
    // null. The first and third forms live on, but the script entries no longer reach them, as the
    // missing gauge below shows.
    NamedBench::Destroy(second);
    EXPECT_EQ(g_TuskfangForm, nullptr) << "destroying an older form clears the pointer";
    TuskfangForm_Show();
    TuskfangForm_CreateHpGauge();
    EXPECT_FALSE(TuskfangForm_IsInjuring());
    EXPECT_EQ(dynamic_cast<EnemyForm_TUSKFANG*>(third->GetForm())->GetHpGauge(), nullptr) << "nothing without a form";
    // Destroying a form when the pointer is already null must leave it null.
    NamedBench::Destroy(third);
    EXPECT_EQ(g_TuskfangForm, nullptr);
}

TEST_F(TuskfangTest, FactoryAndInterfaceAnswers) {
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(23));
    EXPECT_EQ(Form()->GetTypeId(), 23);
    EXPECT_TRUE(bench.enemy->IsKillable());
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    EXPECT_EQ(Form()->GetNodeCount(), testsupport::kNamedTuskfangNodes) << "model 2 of bank 144";
    Form()->TransformOut(0);
    // The state is read with no frame in between, so TransformOut() reaches its end state within
    // the call.
    EXPECT_EQ(Form()->GetState(), enemy::EFS_TRANSFORM_OUT_END);
    EXPECT_EQ(Form()->GetAttackInMotionLength(), 0.0f);
    KaMatrix anchor;
    // Owner and node start with values that cannot be right, so the checks below prove that the
    // call filled them in.
    EntityObj* owner = nullptr;
    int32_t node = -1;
    Form()->GetAttackMarkAnchor(BODY_PART_TUSKFANG_MARK_LEFT_UPPER_TOOTH, &owner, &node, &anchor);
    EXPECT_EQ(owner, Form());
    EXPECT_EQ(node, 5);
    // The anchor's translation is the part's offset from node 5, (4.5, 4.5, -0.8), not a world
    // position; the caller has to combine it with the node.
    EXPECT_FLOAT_EQ(anchor.m[12], 4.5f);
    EXPECT_FLOAT_EQ(anchor.m[13], 4.5f);
    EXPECT_FLOAT_EQ(anchor.m[14], -0.8f);
}

}  // namespace
