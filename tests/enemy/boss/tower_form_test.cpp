// The tower boss: its anchor table, the gliding marks, the reactions to a downed mark, the mounted
// pieces' motions, the boss gauge, the process-wide pointer and the thunder attack.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/boss/tower_form.h"
#include "enemy/boss/tower_script.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/weapon/tower_thunder_bullet.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "physics/contact.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "support/enemy/boss_bench.h"
#include "ui/hud/ui_hp_gauge.h"

using testsupport::BossBench;
using testsupport::BossBenchOptions;

namespace tower_form_test {

// Runs the tower boss on a bench and compares its anchors, mark offsets, piece motions, gauge and
// camera shake with values worked out by hand. The script text passed in here sets the globals
// that the form reads, such as mark speeds and shake strength. Gliding marks advance once per
// bench frame, so the number of frames run decides which offset a test expects. The TowerForm_
// functions for the gauge and the pieces reach the boss through g_TowerForm, so they depend on
// which tower holds that pointer. The thunder attack needs no tower at all.
BossBenchOptions TowerOptions(const char* script) {
    BossBenchOptions options;
    options.type = kTowerTypeId;
    options.script = script;
    return options;
}

// The script numbers the marks from 1, while GetMovingMark counts from 0, so
// TOWER_ATTACKMARK4_MOVE_SPEED drives index 3. The values 0 and 100 are the edge cases: a mark
// that stands still, and a step longer than its whole rail.
constexpr const char* kTowerSpeeds =
    "TOWER_ATTACKMARK1_MOVE_SPEED = 3 TOWER_ATTACKMARK2_MOVE_SPEED = 0 TOWER_ATTACKMARK3_MOVE_SPEED = 100 "
    "TOWER_ATTACKMARK4_MOVE_SPEED = 4 TOWER_ATTACKMARK5_MOVE_SPEED = 5 TOWER_ATTACKMARK6_MOVE_SPEED = 6";

class TowerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_TOWER* Form() { return dynamic_cast<EnemyForm_TOWER*>(bench.form); }
    // Creates the mark and looks it up again by part. The result can be null, so callers assert on
    // it before use.
    AttackMark* Mark(int32_t part, float hp) {
        AttackMarkInfo info;
        info.hp = hp;
        Form()->CreateAttackMark(part, info, 0.0f);
        return Form()->GetAttackMark(part);
    }
    static KaVector MarkPosition(AttackMark* mark) {
        SceneNode* node = mark->GetUpdater()->GetNode();
        // Without a node the position is -999 on x, y and z, so a check against fixed coordinates
        // fails instead of reading through a null pointer.
        return node != nullptr ? node->GetPosition() : KaVector{-999.0f, -999.0f, -999.0f, 0.0f};
    }

    BossBench bench{TowerOptions(kTowerSpeeds)};
};

TEST_F(TowerTest, AnchorsLieOnRailsOrFixedOffsets) {
    const EnemyForm_Humanoid_BodyPart& table = EnemyForm_Tower_BodyPart::Get();
    EXPECT_EQ(table.GetRecords().size(), 60u);
    // The expected offsets are written as start plus steps, to show the rail behind each row. Row
    // 7 is 6 steps along rail 1: x = 10.701 + 3.3312 = 14.0322 and y = 15.346 - 1.7592 = 13.5868.
    // Row 25 is 4 steps along the same rail turned a quarter about y, so the rail's z becomes x
    // and its negated x becomes z. Row 51 is 10 steps down rail 3, at y = 16.231.
    struct Row {
        int32_t n;
        float offset[3];
    } rows[] = {
        {1, {10.0f, 16.5f, 0.0f}},                                   // fixed
        {6, {8.0f, 6.0f, 0.0f}},                                     // fixed
        {7, {10.701f + 6 * 0.5552f, 15.346f - 6 * 0.2932f, -0.022f + 6 * 0.0138f}},  // rail 1
        {20, {10.701f + 19 * 0.5552f, 15.346f - 19 * 0.2932f, -0.022f + 19 * 0.0138f}},  // past B
        {25, {-0.022f + 4 * 0.0138f, 15.346f - 4 * 0.2932f, -10.701f - 4 * 0.5552f}},  // rail value kept
        {26, {0.0f, 8.5f, -19.0f}},
        {44, {5.0f, 10.0f, 0.0f}},
        {50, {0.0f, 10.0f, 0.0f}},
        {51, {-0.013f, 26.231f - 10 * 1.0f, 0.0f}},  // rail 3
        {60, {-0.013f, 26.231f - 19 * 1.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        const int32_t part = TowerPart(row.n);
        const BodyPartRecord* record = table.FindPart(part);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->node, 0);
        EXPECT_EQ(record->shape, nullptr);
        KaMatrix offset;
        Form()->GetBodyPartOffsetMatrix(&offset, part);
        // Elements 12 to 14 hold the translation. The tolerance absorbs float rounding in the
        // summed rail steps.
        for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(offset.m[12 + c], row.offset[c], 1e-4f) << "axis " << c;
        // The outputs start at null and -1, values the anchor call must not leave behind, so the
        // checks below prove that it wrote them.
        EntityObj* entity = nullptr;
        int32_t node = -1;
        KaMatrix anchor;
        Form()->GetAttackMarkAnchor(part, &entity, &node, &anchor);
        EXPECT_EQ(entity, Form());
        EXPECT_EQ(node, 0);
        EXPECT_FLOAT_EQ(anchor.m[13], offset.m[13]);
    }
    // Ids from 0x10000 up carry a node number directly, so 0x10000 + 2 gives node 2 without a
    // table row. A small id with no row, such as 5, falls back to node 0.
    EXPECT_EQ(Form()->GetBodyPartNode(0x10000 + 2), 2) << "raw node id";
    EXPECT_EQ(Form()->GetBodyPartNode(5), 0) << "an id outside the table";
    KaMatrix raw;
    Form()->GetBodyPartOffsetMatrix(&raw, 0x10000 + 2);
    EXPECT_FLOAT_EQ(raw.m[13], 0.0f);
    EXPECT_TRUE(Form()->GetPartBodies().empty()) << "anchors only";
    EXPECT_EQ(Form()->GetTypeId(), 18);
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kTowerTypeId));
}

TEST_F(TowerTest, MarksGlideOneStepPerUpdateAndBounceAtTheirBounds) {
    // The bench ran one frame after creation: one step taken.
    struct Case {
        int32_t mark;
        // A step that would pass a bound is cut off at the bound, and the mark turns for the next
        // update. Mark 0 at -9 would reach -12, stops at -10, and then goes to -7; the overshoot
        // is not reflected, which would have given -8. At the top, -1 + 3 is likewise cut to 0
        // before the next -3.
        std::vector<float> offsets;  // after updates 1, 2, ...
    } cases[] = {
        {0, {-3, -6, -9, -10, -7, -4, -1, 0, -3}},  // down first, bounces at -10 and 0
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},          // speed 0 stays at its base
        {2, {-10, 0, -10, 0, -10, 0, -10, 0, -10}}, // a speed past the rail jumps between the bounds
        {3, {4, 8, 10, 6, 2, 0, 4, 8, 10}},
        {4, {-5, -10, -15, -16, -11, -6, -1, 0, -5}},
        {5, {6, 12, 16, 10, 4, 0, 6, 12, 16}},
    };
    std::vector<std::vector<float>> seen(6);
    for (size_t step = 0; step < cases[0].offsets.size(); ++step) {
        // The first sample is taken without a frame because the bench has already run one. Running
        // another here would shift every expected row by one update.
        if (step > 0) bench.Frame();
        for (int32_t i = 0; i < 6; ++i) seen[i].push_back(Form()->GetMovingMark(i).offset);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        ASSERT_EQ(seen[c.mark].size(), c.offsets.size());
        for (size_t s = 0; s < c.offsets.size(); ++s) EXPECT_FLOAT_EQ(seen[c.mark][s], c.offsets[s]) << "update " << s + 1;
    }
    // The offset alone could not show a flipped direction, since a speed of 0 gives offset 0
    // either way.
    EXPECT_EQ(Form()->GetMovingMark(1).moveDown, 0) << "speed 0 never bounces";
}

TEST_F(TowerTest, AMarkCreatedLaterIsPlacedAtTheRunningOffset) {
    // The marks are created only after the rails have moved. A glide that started at creation
    // would put the marks at 17 and 14 after the next frame, not at the 10 and 16 expected below.
    bench.Frames(2);  // three steps: mark 4 (part 48) at offset 10, mark 1 (part 41) at -9
    AttackMark* upper = Mark(TowerPart(41), 10.0f);
    AttackMark* lower = Mark(TowerPart(48), 10.0f);
    AttackMark* still = Mark(TowerPart(1), 10.0f);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(still, nullptr);
    const KaVector before = MarkPosition(still);
    bench.Frame();
    const KaVector a = MarkPosition(upper);
    EXPECT_FLOAT_EQ(a.x, 5.0f);
    EXPECT_FLOAT_EQ(a.y, 20.0f - 10.0f) << "the fourth step reaches the lower bound";
    EXPECT_FLOAT_EQ(a.z, 0.0f);
    const KaVector b = MarkPosition(lower);
    EXPECT_FLOAT_EQ(b.x, 0.0f);
    // Mark 4 stood at its upper bound of 10 and now comes back by 4, so the offset over the base
    // height of 10 is 6.
    EXPECT_FLOAT_EQ(b.y, 10.0f + 6.0f);
    EXPECT_FLOAT_EQ(b.z, -5.0f);
    const KaVector c = MarkPosition(still);
    EXPECT_FLOAT_EQ(c.y, before.y) << "a fixed anchor's mark is not moved";
}

TEST(TowerShakeTest, HalvedOnlyStrictlyNearerThanTen) {
    // The frequency of 7.9 has a fraction on purpose. It is cut to 7 before the scale is applied,
    // so the near case gives 3.5 rather than 3.95.
    BossBench bench(TowerOptions(
        "TOWER_CAM_SHAKE_FREQUENCY = 7.9 TOWER_CAM_SHAKE_AMPLITUDE = 0.6 TOWER_CAM_SHAKE_ATTENUATION = 0.2 "
        "TOWER_CAM_SHAKE_FRAME = 14"));
    struct Case {
        float distance;
        float scale;
    } cases[] = {{0.0f, 0.5f}, {9.99f, 0.5f}, {10.0f, 1.0f}, {250.0f, 1.0f}};
    // The cases at 9.99 and 10 pin the boundary: exactly 10 already gets the full shake. Only x, y
    // and z are scaled; w stays 1 and the length stays 14 frames at any of these distances.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const NamedCameraShake shake = BuildTowerCameraShake(c.distance);
        EXPECT_FLOAT_EQ(shake.vector.x, 7.0f * c.scale) << "frequency read as an integer";
        EXPECT_FLOAT_EQ(shake.vector.y, 0.6f * c.scale);
        EXPECT_FLOAT_EQ(shake.vector.z, 0.2f * c.scale);
        EXPECT_FLOAT_EQ(shake.vector.w, 1.0f);
        EXPECT_FLOAT_EQ(shake.frames, 14.0f);
    }
}

TEST(TowerMarkDefeatTest, ShakesAndCallsTheFlyerCallbackByName) {
    BossBench bench(TowerOptions(
        "TOWER_CAM_SHAKE_FREQUENCY = 4 TOWER_CAM_SHAKE_AMPLITUDE = 0.8 TOWER_CAM_SHAKE_ATTENUATION = 0.5 "
        "TOWER_CAM_SHAKE_FRAME = 20 function VoidShriek_OnAttackMarkDefeated(p) TOWER_DEFEATED = p end"));
    auto* form = dynamic_cast<EnemyForm_TOWER*>(bench.form);
    ASSERT_NE(form, nullptr);
    // The distance is the root of 20² + 7.5² + 10², about 23.6, so the full amplitude of 0.8 is
    // expected; a halved shake would show 0.4.
    const int32_t part = TowerPart(3);  // (20, 7.5, 0): farther than 10 from the camera at (0, 0, 10)
    AttackMarkInfo info;
    info.hp = 10.0f;
    form->CreateAttackMark(part, info, 0.0f);
    AttackMark* mark = form->GetAttackMark(part);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = 50.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_TRUE(mark->IsDefeated());
    // The tower reports its downed mark through the VoidShriek_ function, so a script that handles
    // this boss has to define that name. The argument is the part id, not the tower's own anchor
    // number.
    EXPECT_EQ(GetScriptGlobalInt("TOWER_DEFEATED"), part);
    KaVector shake;
    float frames = 0.0f;
    ASSERT_EQ(CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(frames, 20.0f);
    EXPECT_FLOAT_EQ(shake.y, 0.8f) << "not halved at this distance";
}

TEST_F(TowerTest, PieceMotionsByKindAndTheFirstKindChangesNothing) {
    EntityObj* first = Form()->GetPiece(0);
    EntityObj* second = Form()->GetPiece(1);
    EntityObj* third = Form()->GetPiece(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    KaMotion* four = DataMgr_GetNodeMotion(testsupport::kBossTowerBank, 4);
    KaMotion* five = DataMgr_GetNodeMotion(testsupport::kBossTowerBank, 5);
    ASSERT_NE(four, nullptr);
    ASSERT_NE(five, nullptr);
    // Piece 0 gets motion 5 by hand and is held at speed 0, so any later change of its motion or
    // frame must come from the SetMontion calls.
    first->PlayMotion(five);
    first->SetMotionSpeed(0.0f);
    TowerForm_SetMontion0();
    EXPECT_EQ(first->GetMotion(), five);
    EXPECT_FLOAT_EQ(first->GetMotionFrame(), 0.0f);
    EXPECT_EQ(second->GetMotion(), nullptr);
    EXPECT_EQ(third->GetMotion(), nullptr);
    TowerForm_SetMontion0End();
    // The End call moves piece 0 to the last frame of the motion it already has, while the plain
    // call before it left the frame at 0.
    EXPECT_FLOAT_EQ(first->GetMotionFrame(), five->GetEndFrame());
    // Kinds 1 and 2 each start a motion on their own piece: kind 1 gives motion 4 to piece 1, and
    // kind 2 gives motion 5 to piece 2. Piece 2 is checked in between to show that kind 1 does not
    // touch it.
    TowerForm_SetMontion1();
    EXPECT_EQ(second->GetMotion(), four);
    EXPECT_EQ(third->GetMotion(), nullptr);
    TowerForm_SetMontion2();
    EXPECT_EQ(third->GetMotion(), five);
}

TEST_F(TowerTest, GaugeCreatedOnceAndTheScriptIgnoredWithoutATower) {
    TowerForm_CreateHpGauge();
    UIHPGauge* gauge = Form()->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    // A repeated create must keep the existing gauge, so the pointer is compared and not just
    // tested for null.
    TowerForm_CreateHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), gauge);
    // The fraction is dropped, not rounded: 420.8 shows as 420, where rounding would give 421. The
    // gauge picks up the new value on the next frame.
    bench.enemy->SetHitPoints(420.8f);
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 420u);
    TowerForm_DestroyHpGauge();
    EXPECT_EQ(Form()->GetHpGauge(), nullptr);
    // Destroying twice is allowed; the second call finds no gauge and does nothing.
    TowerForm_DestroyHpGauge();
    // A second tower takes the pointer; the first one's end leaves it alone.
    Enemy* other = BossBench::Create(3, kTowerTypeId);
    ASSERT_NE(other, nullptr);
    // The newest tower takes over the pointer even though the first one is still alive.
    EXPECT_EQ(g_TowerForm, other->GetForm());
    BossBench::Destroy(other);
    // Destroying the tower that holds the pointer clears it. It does not return to the first
    // tower, which still exists in the bench.
    EXPECT_EQ(g_TowerForm, nullptr);
    // With the pointer null these calls do nothing, so the first tower gets neither a gauge nor a
    // motion although its form is still there to ask.
    TowerForm_CreateHpGauge();
    TowerForm_SetMontion1();
    EXPECT_EQ(Form()->GetHpGauge(), nullptr);
    EXPECT_EQ(Form()->GetPiece(1)->GetMotion(), nullptr);
}

TEST(TowerThunderTest, FliesInRealTimeUnderTheCameraNodeWithoutATower) {
    BossBenchOptions options;
    options.type = 0;
    BossBench bench(options);
    // The pointer is shared by the whole process, so this also requires that no earlier test left
    // a tower behind.
    ASSERT_EQ(g_TowerForm, nullptr);
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    ASSERT_NE(cameraNode, nullptr);
    // The camera node may already carry effects, so the test compares the count before and after
    // instead of expecting exactly one.
    const std::vector<PlixEffect*> before = testsupport::EffectsUnder(cameraNode);
    TowerForm_ThunderAttack(0.0f, 0.0f, 0.0f, 30.0f, 5.0f);
    const std::vector<PlixEffect*> after = testsupport::EffectsUnder(cameraNode);
    ASSERT_EQ(after.size(), before.size() + 1);
    // The new effect is taken from the end of the list, which relies on EffectsUnder returning the
    // latest child last.
    auto* bullet = dynamic_cast<TowerThunderBullet*>(after.back());
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_EQ(bullet->GetDrawLayer(), 11);
    EXPECT_EQ(bullet->m_AutoRemove, 1);
    // The game camera at (0, 0, 10) looks down -z: the origin lies 10 ahead of it.
    const KaVector& at = bullet->GetNode()->GetPosition();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    // Only the distance along the view axis matters here, so either sign of z is accepted.
    EXPECT_NEAR(std::abs(at.z), 10.0f, 1e-4f);
}

}  // namespace
