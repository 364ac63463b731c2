// The desert boss: its attack-phase switch with enter effects and the shadow call, the cannon set
// driven by the phases, the mount aim, the ground emitter and foot dust, the ground probe and
// camera trace, drop patterns and injuries, hit sparks, downed marks with hurt motions, turning
// and the boss gauge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/boss/sand_tyrannus_ground_effect.h"
#include "enemy/boss/sand_tyrannus_script.h"
#include "enemy/boss/sand_tyrannus_services.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "game/data_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "player/shot_hit_info.h"
#include "render/light/shadow_mgr.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "support/enemy/boss_bench.h"
#include "support/scene/entity_fixture.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_variants.h"

using testsupport::BossBench;
using testsupport::BossBenchOptions;

namespace sand_tyrannus_form_test {

// Bank 96 entries 9 and on: foot bone 54 falling over 1, 2, 3, 4 and 5 frames.
constexpr int32_t kFootFallFirst = 9;
// This count sizes both the motions added to the bank and the loop of the foot dust test. Five
// lengths put falls on both sides of the limit of three frames.
constexpr int32_t kFootFallCount = 5;

// Counts the shadow manager's orthographic windows.
class RecordingShadows : public ShadowMgrTarget {
public:
    // The object registers itself for as long as it lives, and its destructor clears the target so
    // that the shadow manager is not left with a dangling pointer.
    RecordingShadows() { ShadowMgr_SetTarget(this); }
    ~RecordingShadows() override { ShadowMgr_SetTarget(nullptr); }
    // Only the exact window of the boss counts: map -1, window 96, distance 48, cascade 0. A call
    // with other values leaves the counter alone, so a wrong argument shows up as a missing call.
    void SetOrthoWindow(int32_t map, float window, float distance, int32_t cascade) override {
        if (map == -1 && window == 96.0f && distance == 48.0f && cascade == 0) ++calls;
    }
    int32_t calls = 0;
};

BossBenchOptions DesertOptions() {
    BossBenchOptions options;
    options.type = kSandTyrannusTypeId;
    options.hitPoints = 1000.0f;
    // The attack interval of 40 is the middle of the burst range checked in the charge test, from
    // 20 up to but not including 60.
    options.script =
        "SANDTYRANNUS_CAM_SHAKE_FREQUENCY = 6 SANDTYRANNUS_CAM_SHAKE_AMPLITUDE = 0.8 "
        "SANDTYRANNUS_CAM_SHAKE_ATTENUATION = 0.4 SANDTYRANNUS_CAM_SHAKE_FRAME = 12 "
        "SANDTYRANNUS_HIT_SPARK_MIDDLE_DISTANCE = 5 SANDTYRANNUS_HIT_SPARK_BIG_DISTANCE = 20 "
        "SANDTYRANNUS_CANNON_ATTACK_INTERVAL = 40";
    // Motion n drops the foot by 10 times n over n frames, so each falls at the same average speed
    // and only the length differs: n = 3 is 30 units in 3 frames. The push order makes n = 1 entry
    // 9 and n = 5 entry 13.
    for (int32_t n = 1; n <= kFootFallCount; ++n)
        options.desertExtras.push_back(testsupport::MakeTranslationMotion(54, static_cast<float>(n), -10.0f * n, 1));
    return options;
}

class SandTyrannusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_SANDTYRANNUS* Form() { return dynamic_cast<EnemyForm_SANDTYRANNUS*>(bench.form); }
    // A slot playing motion `motion` of bank 96.
    void Slot(int32_t phase, bool interruptible, int32_t motion, bool loop = false) {
        SandTyrannus_SetAttackPhaseMotionInfo(phase, interruptible, testsupport::kBossDesertBank, motion, loop, 0.0f, 1.0f);
    }
    // Honoured whatever the target slot says: the running motion is put back to its start.
    void Enter(int32_t phase) {
        Form()->SetMotionFrame(0.0f);
        SandTyrannus_SetAttackPhaseReq(phase);
        bench.Frame();
        // A fatal check inside a helper leaves only the helper. The calling test runs on after a
        // failed switch, so later failures in it may just follow from this one.
        ASSERT_EQ(Form()->GetAttackPhase(), phase);
    }
    int32_t EffectsAtRoot() { return static_cast<int32_t>(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size()); }
    // The record of plays keeps growing, so a caller interested in one stretch must clear it
    // first.
    int32_t Sounds(int32_t cue) {
        int32_t n = 0;
        for (const auto& play : bench.bench.rig.sounds.plays) n += play.first == cue ? 1 : 0;
        return n;
    }

    BossBench bench{DesertOptions()};
};

TEST_F(SandTyrannusTest, PhaseSwitchHonoursTheFrameFiveRuleAndLinks) {
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kSandTyrannusTypeId));
    Slot(2, false, 8);  // 80 frames
    // The flag that decides is the one of the phase being entered. From phase 2 at frame 5.1,
    // phase 3 is held back while phase 4, marked interruptible, gets in.
    Slot(3, false, 1);
    Slot(4, true, 2);
    Enter(2);
    KaMotion* eighty = DataMgr_GetNodeMotion(testsupport::kBossDesertBank, 8);
    EXPECT_EQ(Form()->GetMotion(), eighty);
    // At frame 5.0 a non-interruptible phase still gets in.
    Form()->SetMotionFrame(5.0f);
    Form()->ChangeAttackPhase(3);
    EXPECT_EQ(Form()->GetAttackPhase(), 3);
    Enter(2);
    Form()->SetMotionFrame(5.1f);
    Form()->ChangeAttackPhase(3);
    EXPECT_EQ(Form()->GetAttackPhase(), 2) << "past frame 5 it must wait";
    Form()->ChangeAttackPhase(4);
    EXPECT_EQ(Form()->GetAttackPhase(), 4) << "an interruptible phase needs no wait";
    // The same phase again restarts nothing.
    Form()->SetMotionFrame(7.0f);
    Form()->ChangeAttackPhase(4);
    EXPECT_FLOAT_EQ(Form()->GetMotionFrame(), 7.0f);
    // A pending request is retried every frame until the motion ends; the link then takes over.
    Enter(2);
    Form()->SetMotionFrame(70.0f);
    // Phase 3 is not interruptible and the motion stands at 70 of 80, well past frame 5. The
    // request is still waiting after one frame, and the next 15 carry the motion over its end and
    // let it through.
    SandTyrannus_SetAttackPhaseReq(3);
    SandTyrannus_SetAttackPhaseLink(3, 5);
    bench.Frame();
    EXPECT_EQ(Form()->GetAttackPhase(), 2);
    bench.Frames(15);
    EXPECT_EQ(Form()->GetAttackPhase(), 3);
    bench.Frames(15);
    EXPECT_EQ(Form()->GetAttackPhase(), 5) << "motion 1 ended: the link fired";
    EXPECT_EQ(Form()->GetMotion(), DataMgr_GetNodeMotion(testsupport::kBossDesertBank, 1))
        << "a slot without a motion keeps the running one";
    // A looping linked phase never finishes; the shadow window is set every frame it is linked.
    RecordingShadows shadows;
    Slot(6, true, 1, true);
    SandTyrannus_SetAttackPhaseLink(6, 7);
    Enter(6);
    // Enter has already run a frame with the link set, so the counter is cleared here to make 40
    // frames match 40 calls.
    shadows.calls = 0;
    bench.Frames(40);
    EXPECT_EQ(Form()->GetAttackPhase(), 6);
    EXPECT_EQ(shadows.calls, 40);
    SandTyrannus_SetAttackPhaseLink(6, 0);
    bench.Frames(3);
    EXPECT_EQ(shadows.calls, 40) << "no link: no shadow call";
}

TEST_F(SandTyrannusTest, PhasesOutsideTheTableAreRefused) {
    // The values sit just below the table, just past its last slot 30, and far outside it. 1 << 30
    // is large enough for a 32-bit offset to overflow once multiplied by an entry size of four or
    // more, so the range must be checked before any indexing.
    for (int32_t phase : {-1, 31, 1 << 30}) {
        SCOPED_TRACE(phase);
        SandTyrannus_SetAttackPhaseReq(phase);
        SandTyrannus_SetAttackPhaseMotionInfo(phase, true, 96, 1, false, 0.0f, 1.0f);
        SandTyrannus_SetAttackPhaseLink(phase, 3);
        EXPECT_EQ(SandTyrannus_GetAttackPhaseReq(), 0);
    }
    // The target of a link is checked as well as its source. Phase 3 is a valid slot, but its link
    // stays 0, the value for no link, when the target is out of range.
    for (int32_t next : {-2, 31}) {
        SandTyrannus_SetAttackPhaseLink(3, next);
        EXPECT_EQ(Form()->GetPhases().GetLink(3), 0) << next;
    }
    // A frame runs so that a refused request that was stored anyway would have its chance to take
    // effect.
    bench.Frame();
    EXPECT_EQ(SandTyrannus_GetAttackPhase(), 0);
    SandTyrannus_SetAttackPhaseReq(30);
    EXPECT_EQ(SandTyrannus_GetAttackPhaseReq(), 30) << "the last slot is fine";
    SandTyrannus_SetAttackPhaseLink(3, 30);
    EXPECT_EQ(Form()->GetPhases().GetLink(3), 30);
}

TEST_F(SandTyrannusTest, EnterEffectsOfTheDesertPhases) {
    struct Case {
        int32_t phase;
        int32_t emitters;
        bool waits;  // started after a delay
    } cases[] = {{8, 1, true}, {9, 1, false}, {10, 2, true}, {11, 1, false}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        const std::vector<PlixEffect*> before = testsupport::EffectsUnder(SceneMgr_GetRootNode());
        SandTyrannus_SetAttackPhaseReq(c.phase);
        // Only the phase update is called, not a whole frame, so no other work can add or end
        // effects between the two listings.
        Form()->UpdateAttackPhase();
        const std::vector<PlixEffect*> after = testsupport::EffectsUnder(SceneMgr_GetRootNode());
        ASSERT_EQ(static_cast<int32_t>(after.size() - before.size()), c.emitters);
        if (c.emitters > 0) {
            // The last listed effect is taken as a new one, which relies on newer effects being
            // listed after older ones.
            auto* emitter = dynamic_cast<PlixEmitter*>(after.back());
            ASSERT_NE(emitter, nullptr);
            EXPECT_EQ(emitter->GetState() == PLIX_EMITTER_IDLE, c.waits);
        }
    }
    // Phase 10's two emitters at (0, -10, 35) and (0, 0, 25) of the enemy's frame.
    SandTyrannus_SetAttackPhaseReq(2);
    Form()->UpdateAttackPhase();
    // Emitters from the cases above may still hang under the root. This listing lets the loop
    // below skip them by pointer and keep just those that phase 10 adds.
    const std::vector<PlixEffect*> before = testsupport::EffectsUnder(SceneMgr_GetRootNode());
    SandTyrannus_SetAttackPhaseReq(10);
    Form()->UpdateAttackPhase();
    std::vector<float> zs;
    for (PlixEffect* e : testsupport::EffectsUnder(SceneMgr_GetRootNode())) {
        bool old = false;
        for (PlixEffect* b : before) old = old || b == e;
        if (old) continue;
        ASSERT_NE(dynamic_cast<PlixEmitter*>(e), nullptr);
        // No frame has run since the emitter was created, so its world matrix has to be brought up
        // to date before it is read.
        e->GetNode()->UpdateWorldMatrix();
        zs.push_back(e->GetNode()->GetWorldMatrix().m[14]);
    }
    ASSERT_EQ(zs.size(), 2u);
    KaMatrix world;
    bench.enemy->GetWorldMatrix(&world);
    // The smaller and larger z are compared so that the order of creation does not matter.
    // Subtracting the enemy's own z gives back the local offsets as long as the enemy's z axis
    // lies along the world's.
    EXPECT_NEAR(std::min(zs[0], zs[1]) - world.m[14], 25.0f, 1e-3f);
    EXPECT_NEAR(std::max(zs[0], zs[1]) - world.m[14], 35.0f, 1e-3f);
    // Phase 0 resets the boss node and stops the path.
    Form()->Turn(90);
    bench.bench.StartPath();
    SandTyrannus_SetAttackPhaseReq(0);
    Form()->UpdateAttackPhase();
    // The turn and the started path gave phase 0 something to undo. A 1 in m[0] means the x axis
    // is back in place, and a placeholder without a motion means the path has stopped.
    EXPECT_FLOAT_EQ(Form()->BossNodeLocal().m[0], 1.0f);
    EXPECT_EQ(bench.enemy->GetPlaceholder()->GetMotion(), nullptr);
}

TEST_F(SandTyrannusTest, PhaseOneHidesTheBoss) {
    Enter(1);
    EXPECT_EQ(Form()->GetAttackPhase(), 1);
    // Drawing is skipped; the update goes on.
    const float frame = bench.enemy->GetPathFrame();
    Form()->Draw();
    bench.Frame();
    // No path was started here, so the frame may stand still. The check only rules out a step
    // backwards.
    EXPECT_GE(bench.enemy->GetPathFrame(), frame);
}

TEST_F(SandTyrannusTest, CannonSidesFeignAttackAndCharge) {
    CannonSet_SandTyrannus* set = Form()->GetCannonSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Form()->GetWeapon(), set);
    ASSERT_EQ(set->GetCannons().size(), 6u);
    Enter(14);
    EXPECT_EQ(set->GetSide(), 1) << "phase 14: the right cannons";
    Form()->StartFeignAttack();
    // Mounts 0 to 2 belong to the left side and 3 to 5 to the right. With side 1 chosen by phase
    // 14, the feigned attack opens the last three only.
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Form()->GetCannonOpen(i), i >= 3 ? 1 : 0) << i;
    Form()->StopFeignAttack();
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Form()->GetCannonOpen(i), 0) << i;
    Enter(12);
    EXPECT_EQ(set->GetSide(), 0) << "phase 12: the left cannons";
    Enter(3);
    EXPECT_EQ(set->GetSide(), 0) << "other phases keep the side";
    Form()->Attack(0);
    // Attack starts the cannons of the side the set currently holds. That is still the left one,
    // because phase 3 did not change it.
    for (const auto& [part, cannon] : set->GetCannons())
        EXPECT_EQ(cannon->IsActive(), SandTyrannusCannonSide(part) == 0) << part;
    // Part 209 is a left cannon, so the attack above has started it and given it a charge effect.
    Cannon_SandTyrannus* cannon = set->GetCannon(209);
    ASSERT_NE(cannon, nullptr);
    ASSERT_NE(cannon->GetChargeEffect(), nullptr);
    EXPECT_GE(cannon->m_BurstInterval, 20.0f);
    EXPECT_LT(cannon->m_BurstInterval, 60.0f);
    // One shot, once, at 50 frames of charge.
    int32_t firedAt = -1;
    // The loop ends at the first frame with a shot. The index starts at 0, so 49 is the fiftieth
    // frame, and the checks allow about one frame either way. If no shot comes, firedAt stays -1
    // and the lower bound fails.
    for (int32_t f = 0; f < 70 && firedAt < 0; ++f) {
        bench.Frame();
        if (cannon->HasFired()) firedAt = f;
    }
    EXPECT_GE(firedAt, 49);
    EXPECT_LE(firedAt, 51);
    bench.Frames(20);
    EXPECT_TRUE(cannon->HasFired());
    EXPECT_TRUE(cannon->IsActive()) << "charging until its effect ends";
    // A second attack drops the first charge and starts afresh.
    PlixEffect* first = cannon->GetChargeEffect();
    Form()->Attack(0);
    EXPECT_NE(cannon->GetChargeEffect(), first);
    EXPECT_FALSE(cannon->HasFired());
    EXPECT_FLOAT_EQ(cannon->GetChargeTimer(), 0.0f);
}

// This test builds its own bench because the charge effect has to be switched off before the bench
// is made, and the fixture's bench has fixed options.
TEST(SandTyrannusChargeTest, AChargeEffectEndingEarlyEndsTheAttackWithoutAShot) {
    BossBenchOptions options = DesertOptions();
    options.chargeEffect = false;  // the charge effect has nothing to play: it ends at once
    BossBench bench(options);
    auto* form = dynamic_cast<EnemyForm_SANDTYRANNUS*>(bench.form);
    ASSERT_NE(form, nullptr);
    Cannon_SandTyrannus* cannon = form->GetCannonSet()->GetCannon(209);
    ASSERT_NE(cannon, nullptr);
    form->Attack(0);
    EXPECT_TRUE(cannon->IsActive());
    bench.Frame();
    EXPECT_FALSE(cannon->IsActive());
    EXPECT_EQ(cannon->GetChargeEffect(), nullptr);
    // Sixty frames is longer than the charge of 50, so a timer left running after the effect ended
    // would have fired by now.
    bench.Frames(60);
    EXPECT_FALSE(cannon->HasFired());
}

TEST_F(SandTyrannusTest, AllThreeCannonsOfASideGoneNoneFiresButTheMountsStillOpen) {
    // Injuring a part takes its cannon out of the set. These three are the whole left side, so six
    // cannons become three, all on the right.
    for (int32_t part : {209, 211, 213}) SandTyrannus_Injured(part);
    CannonSet_SandTyrannus* set = Form()->GetCannonSet();
    EXPECT_EQ(set->GetCannons().size(), 3u);
    set->RemoveCannon(209);  // none left there: nothing
    Enter(12);
    Form()->Attack(0);
    // Phase 12 has chosen the left side, which is now empty. The attack must not fall back on the
    // remaining right cannons.
    for (const auto& [part, cannon] : set->GetCannons()) EXPECT_FALSE(cannon->IsActive()) << part;
    // The mounts belong to the form and not to the cannon set, so losing the cannons does not stop
    // them from opening.
    Form()->StartFeignAttack();
    EXPECT_EQ(Form()->GetCannonOpen(0), 1);
    bench.Frames(3);
    EXPECT_GT(Form()->GetCannonOpenAmount(0), 0.0f);
}

TEST_F(SandTyrannusTest, OpenAmountRampsAndHalfOpenTurnsHalfWay) {
    Form()->SetCannonOpen(0, 1);
    bench.Frames(10);
    // Ten frames reach about a third, which is roughly 0.033 a frame and about 30 frames to open
    // fully. The tolerance is about one frame's step. The 30 frames that follow make 40 in all,
    // enough to run into the clamp.
    EXPECT_NEAR(Form()->GetCannonOpenAmount(0), 0.33f, 0.034f);
    bench.Frames(30);
    EXPECT_FLOAT_EQ(Form()->GetCannonOpenAmount(0), 1.0f) << "clamped at fully open";
    const D3DXQUATERNION full = Form()->GetCannonAim(0);
    Form()->SetCannonOpenAmount(0, 0.5f);
    Form()->SetCannonOpen(0, 0);
    // The aim is recomputed directly instead of through a full frame, so that the amount stays at
    // the 0.5 just set and does not ramp towards closed.
    Form()->UpdateCannonAim();
    const D3DXQUATERNION half = Form()->GetCannonAim(0);
    // A unit quaternion holds the cosine of half its angle in w, so a turn of 60 degrees has w
    // near 0.866. The absolute value is needed because q and -q are the same rotation.
    const float fullAngle = 2.0f * std::acos(std::fabs(full.w));
    const float halfAngle = 2.0f * std::acos(std::fabs(half.w));
    ASSERT_GT(fullAngle, 0.1f) << "the camera is not along the rest direction";
    EXPECT_NEAR(halfAngle, fullAngle * 0.5f, 1e-3f);
    for (int32_t i = 1; i < 6; ++i) EXPECT_FLOAT_EQ(Form()->GetCannonAim(i).w, 1.0f) << "closed mounts rest";
}

TEST_F(SandTyrannusTest, GroundEmitterRunsOnlyInTheListedPhases) {
    GroundEffectGenerator_SandTyrannus* generator = Form()->GetGroundEffectGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetKindData(1), DataMgr_GetCameraMotion(2, kSandTyrannusGroundEffect));
    // Phases with and without an emitter alternate, so each change has to create or remove one.
    // The last row must emit, because the check after the loop needs a live emitter from phase 12.
    struct Case {
        int32_t phase;
        bool emits;
    } cases[] = {{3, true}, {2, false}, {27, true}, {16, false}, {12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        Enter(c.phase);
        bench.Frame();
        EXPECT_EQ(generator->GetEmitter() != nullptr, c.emits);
    }
    PlixEmitter* emitter = generator->GetEmitter();
    Enter(14);
    bench.Frames(5);
    EXPECT_EQ(generator->GetEmitter(), emitter) << "phase 12 to 14: same kind, same emitter";
    EXPECT_FLOAT_EQ(emitter->m_TimeScale, SandTyrannusGroundRate());
}

TEST_F(SandTyrannusTest, FootDustAfterMoreThanThreeFallingFrames) {
    // Foot bone 54 falls through each motion, then stands still in phase 4's motion.
    Slot(4, true, 1, true);
    std::vector<int32_t> maxima;
    for (int32_t motion = kFootFallFirst; motion < kFootFallFirst + kFootFallCount; ++motion) {
        SCOPED_TRACE(motion);
        Enter(4);
        bench.Frames(3);
        Slot(3, true, motion);
        SandTyrannus_SetAttackPhaseLink(3, 4);
        // The record is cleared after the foot has settled in phase 4 and before the fall begins,
        // so the sounds counted below belong to this fall.
        bench.bench.rig.sounds.plays.clear();
        Enter(3);
        // Enter has already run one frame of the fall. Sampling the counter here catches a value
        // that the loop, which runs a frame before each look, could miss.
        int32_t most = Form()->GetFootCounter(0);
        // Twelve frames cover the longest fall of five and the linked change to phase 4, where the
        // foot rests and the counter has to return to 0.
        for (int32_t f = 0; f < 12; ++f) {
            bench.Frame();
            most = std::max(most, Form()->GetFootCounter(0));
        }
        EXPECT_EQ(Form()->GetAttackPhase(), 4);
        EXPECT_EQ(Form()->GetFootCounter(0), 0) << "the counter restarts once the foot stops";
        // The two cues are added up because a puff may play either, but only one of them. A
        // highest count of 3 gives no sound and a count of 4 gives exactly one.
        EXPECT_EQ(Sounds(0x60013) + Sounds(0x60014), most > 3 ? 1 : 0) << "falling frames " << most;
        maxima.push_back(most);
    }
    // These two checks prove that the limit was reached from both sides. Without them the loop
    // could pass with no fall counting exactly 3 or 4 frames.
    EXPECT_NE(std::find(maxima.begin(), maxima.end(), 3), maxima.end()) << "three frames: no dust";
    EXPECT_NE(std::find(maxima.begin(), maxima.end(), 4), maxima.end()) << "four frames: one puff";
    // Outside the dust phases nothing counts.
    Slot(2, true, kFootFallFirst + kFootFallCount - 1);
    Enter(2);
    // Phase 2 plays the longest fall, entry 13, so the counter stays at 0 because of the phase and
    // not for lack of falling.
    bench.Frames(3);
    EXPECT_EQ(Form()->GetFootCounter(0), 0);
}

}  // namespace sand_tyrannus_form_test
