// The attack-phase machine on the tank: requests taken at once or after the running motion by the
// frame-5 rule and the interrupt flag, links at motion end, slots without motion, the entry
// actions, phases out of range, and a machine of 31 slots.
#include <gtest/gtest.h>

#include "scenegfx/math/ka_matrix.h"
#include "enemy/boss/boss_attack_phase.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_script.h"
#include "enemy/enemy.h"
#include "game/data_mgr.h"
#include "scene/node/entity_node_binder.h"
#include "support/enemy/tyrantor_bench.h"

using testsupport::TyrantorBench;

namespace {

// The tests compare motions by pointer, so this has to name the same bank and index as the slot
// that was set.
KaMotion* PhaseMotion(int32_t index) {
    return DataMgr_GetNodeMotion(kTyrantorBank, index);
}

class TyrantorPhaseTest : public ::testing::Test {
protected:
    // Stops a test before its body when the bench has no tank, so Tank() can be used there
    // unchecked.
    void SetUp() override { ASSERT_NE(Tank(), nullptr); }
    EnemyForm_TYRANTOR* Tank() { return bench.Tank(); }
    TyrantorBench bench;
};

// Phase 2 runs motion 20 and phase 3 is requested in the middle of it. After 2 frames the switch
// comes at once; after 10 it comes at once only when the interrupt flag is set.
TEST(TyrantorPhase, ARequestTakesEffectAtOnceOrAfterTheMotionByTheFrameFiveRule) {
    struct Case {
        int32_t framesBefore;
        bool interrupt;
        bool atOnce;
    } cases[] = {{2, false, true}, {10, false, false}, {10, true, true}};
    for (const Case& c : cases) {
        TyrantorBench local;
        EnemyForm_TYRANTOR* tank = local.Tank();
        ASSERT_NE(tank, nullptr);
        TyrantorForm_SetAttackPhaseMotionInfo(2, false, kTyrantorBank, 20, false, 0.0f, 1.0f);
        // The flag that counts is that of the requested phase; the running phase 2 always has it
        // off here.
        TyrantorForm_SetAttackPhaseMotionInfo(3, c.interrupt, kTyrantorBank, 21, false, 0.0f, 1.0f);
        TyrantorForm_SetAttackPhaseReq(2);
        // This frame takes phase 2 and starts its motion; the frames of the case are counted after
        // it.
        local.Frame();
        local.Frames(c.framesBefore);
        TyrantorForm_SetAttackPhaseReq(3);
        local.Frame();
        EXPECT_EQ(TyrantorForm_GetAttackPhase(), c.atOnce ? 3 : 2) << c.framesBefore << " " << c.interrupt;
        if (c.atOnce) {
            EXPECT_EQ(tank->GetMotion(), PhaseMotion(21));
            continue;
        }
        // Waits for the end of motion 20 (60 frames), then switches on the next step.
        int32_t frames = 0;
        // The limit of 200 frames keeps a switch that never comes from looping forever.
        while (TyrantorForm_GetAttackPhase() == 2 && frames < 200) {
            local.Frame();
            ++frames;
        }
        EXPECT_EQ(TyrantorForm_GetAttackPhase(), 3);
        // The frames already run count too: the one that entered the phase, framesBefore, and
        // those of the loop. Their sum must come near the 60 frames of motion 20.
        EXPECT_GT(frames + c.framesBefore + 1, 50) << "not before motion 20 is near its end";
        EXPECT_EQ(tank->GetMotion(), PhaseMotion(21));
    }
}

TEST_F(TyrantorPhaseTest, SlotStartFrameSpeedAndLoopReachTheMotion) {
    TyrantorForm_SetAttackPhaseMotionInfo(5, true, kTyrantorBank, 22, true, 12.0f, 0.5f);
    TyrantorForm_SetAttackPhaseReq(5);
    bench.Frame();
    EXPECT_EQ(Tank()->GetMotion(), PhaseMotion(22));
    EXPECT_FLOAT_EQ(Tank()->GetMotionSpeed(), 0.5f);
    EXPECT_NE(Tank()->GetBaseSlot(0).loop, 0);
    // The tolerance of 0.6 leaves room for one step at speed 0.5, so both 12.0 and 12.5 pass.
    EXPECT_NEAR(Tank()->GetMotionFrame(), 12.0f, 0.6f);
}

TEST_F(TyrantorPhaseTest, ALinkFiresWhenTheMotionEndsAndLinkZeroIsNone) {
    TyrantorForm_SetAttackPhaseMotionInfo(2, true, kTyrantorBank, 8, false, 0.0f, 4.0f);
    TyrantorForm_SetAttackPhaseMotionInfo(3, true, kTyrantorBank, 9, false, 0.0f, 4.0f);
    // When the motion of phase 2 ends, the machine goes on to phase 3 without a request from the
    // test.
    TyrantorForm_SetAttackPhaseLink(2, 3);
    TyrantorForm_SetAttackPhaseLink(3, 0);
    TyrantorForm_SetAttackPhaseReq(2);
    bench.Frame();
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 2);
    // At speed 4 the 48 frames take about 12 updates, so 30 are enough for the link to fire.
    bench.Frames(30);  // motion 8 runs 48 frames at speed 4
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 3);
    // The link moves the request along with the phase. If it stayed at 2, a script reading it
    // would see a phase already left.
    EXPECT_EQ(TyrantorForm_GetAttackPhaseReq(), 3);
    bench.Frames(60);
    // Makes sure that motion 9 has really ended; otherwise the unchanged phase below would say
    // nothing about link 0.
    EXPECT_TRUE(Tank()->IsMotionFinished());
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 3) << "link 0 leaves the phase as it is";
}

TEST_F(TyrantorPhaseTest, ASlotWithoutMotionChangesOnlyThePhase) {
    // Gives the tank a looping motion 20 that does not end by itself, so any change of motion in
    // the loop would come from phase 3.
    TyrantorForm_SetAttackPhaseMotionInfo(2, true, kTyrantorBank, 20, true, 0.0f, 1.0f);
    TyrantorForm_SetAttackPhaseReq(2);
    bench.Frame();
    const struct {
        int32_t bank, index;
    } slots[] = {{-1, -1}, {kTyrantorBank, -1}, {-1, 21}};
    // The rows lack both numbers, only the index, or only the bank. One missing number is enough
    // for the slot to count as having no motion.
    for (const auto& slot : slots) {
        TyrantorForm_SetAttackPhaseMotionInfo(3, true, slot.bank, slot.index);
        TyrantorForm_SetAttackPhaseReq(3);
        bench.Frame();
        EXPECT_EQ(TyrantorForm_GetAttackPhase(), 3);
        EXPECT_EQ(Tank()->GetMotion(), PhaseMotion(20)) << slot.bank << " " << slot.index;
        // Goes back to phase 2 so that the next row's request is again a real change of phase.
        TyrantorForm_SetAttackPhaseReq(2);
        bench.Frame();
    }
}

// No motion info is set in this test; the motions seen here come from the entry actions of the
// phases.
TEST_F(TyrantorPhaseTest, EntryActionsOfPhasesZeroFourAndSix) {
    // Phase 4: motion 15 with a 40-frame blend and base weight 0.3 first.
    TyrantorForm_SetAttackPhaseReq(4);
    bench.Frame();
    EXPECT_EQ(Tank()->GetMotion(), PhaseMotion(15));
    EXPECT_FLOAT_EQ(Tank()->GetCrossFadeLength(), 40.0f);
    // Phase 6: motion 17 with a 10-frame blend.
    TyrantorForm_SetAttackPhaseReq(6);
    bench.Frame();
    EXPECT_EQ(Tank()->GetMotion(), PhaseMotion(17));
    EXPECT_FLOAT_EQ(Tank()->GetCrossFadeLength(), 10.0f);
    // Phase 0: the form node back to identity and the path stopped.
    bench.bench.StartPath();
    KaMatrix moved;
    KaMatrixIdentity(&moved);
    moved.m[12] = 3.0f;
    Tank()->GetFormNode()->SetLocalMatrix(moved);
    bench.Frame();
    // Guards the last check: a path that never ran would also show a null motion.
    ASSERT_NE(bench.bench.enemy->GetPlaceholder()->GetMotion(), nullptr);
    TyrantorForm_SetAttackPhaseReq(0);
    bench.Frame();
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 0);
    EXPECT_FLOAT_EQ(Tank()->GetFormNode()->GetLocalMatrix().m[12], 0.0f);
    EXPECT_EQ(bench.bench.enemy->GetPlaceholder()->GetMotion(), nullptr);
}

TEST_F(TyrantorPhaseTest, PhasesOutsideTheSlotsAreRefusedWithoutChange) {
    TyrantorForm_SetAttackPhaseReq(2);
    TyrantorForm_SetAttackPhaseLink(2, 3);
    TyrantorForm_SetAttackPhaseMotionInfo(2, true, kTyrantorBank, 20);
    // Covers the first value beyond each end and two far away. Each goes through the request, the
    // link from a bad phase, the link to a bad phase and the motion info; the values 2, 3 and 20
    // set above must survive.
    for (const int32_t bad : {-1, 7, 1000, INT32_MIN}) {
        TyrantorForm_SetAttackPhaseReq(bad);
        TyrantorForm_SetAttackPhaseLink(bad, 1);
        // The source phase is valid here and only the target is bad. The old link to 3 has to
        // stay, not be cleared.
        TyrantorForm_SetAttackPhaseLink(2, bad);
        TyrantorForm_SetAttackPhaseMotionInfo(bad, true, kTyrantorBank, 21);
        EXPECT_EQ(TyrantorForm_GetAttackPhaseReq(), 2) << bad;
        EXPECT_EQ(Tank()->Phases().GetLink(2), 3) << bad;
        EXPECT_EQ(Tank()->Phases().GetSlot(2)->index, 20) << bad;
        EXPECT_EQ(Tank()->Phases().GetSlot(bad), nullptr) << bad;
    }
}

TEST_F(TyrantorPhaseTest, TheMachineTakesItsSlotCount) {
    // A separate machine, not the tank's own. It keeps its own slots, request and phase, and acts
    // on a form only through the one handed to Step().
    enemy::AttackPhaseMachine desert("SandTyrannus", 31);
    EXPECT_EQ(desert.GetSlotCount(), 31);
    desert.SetRequest(30);
    EXPECT_EQ(desert.GetRequest(), 30);
    // With 31 slots the last valid phase is 30, so 31 is refused and the request stays.
    desert.SetRequest(31);
    EXPECT_EQ(desert.GetRequest(), 30);
    desert.SetMotionInfo(30, enemy::AttackPhaseSlot{true, kTyrantorBank, 23, false, 0.0f, 1.0f});
    desert.Step(Tank());
    EXPECT_EQ(desert.GetPhase(), 30);
    EXPECT_EQ(Tank()->GetMotion(), PhaseMotion(23));
    // Stepping the other machine with this tank changed its motion but left its own machine with 7
    // slots.
    EXPECT_EQ(Tank()->Phases().GetSlotCount(), 7);
}

TEST_F(TyrantorPhaseTest, PhaseOneHidesTheTankButKeepsItUpdating) {
    TyrantorForm_SetAttackPhaseReq(1);
    bench.Frame();
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 1);
    // The cannon aim is used as a sign of life: its blend grows only when the tank's update runs.
    TyrantorForm_EnableCannonRotationByCalcNode(true, 0.1f);
    bench.Frames(3);
    EXPECT_GT(Tank()->GetAimBlend(), 0.0f) << "the update runs in phase 1";
    AttackMarkInfo info;
    info.hp = 10.0f;
    Tank()->CreateAttackMark(BODY_PART_TYRANTOR_HEAD, info, 0.0f);
    EXPECT_TRUE(Tank()->IsAttackMarkExist(BODY_PART_TYRANTOR_HEAD));
}

TEST_F(TyrantorPhaseTest, EveryEntryDoesNothingWithoutATank) {
    // The tank itself still exists and only the global pointer is cleared. Tank() can therefore
    // show below that no request or state got through to it.
    g_TyrantorForm = nullptr;
    TyrantorForm_SetAttackPhaseReq(3);
    TyrantorForm_SetPhaseState(2);
    EXPECT_EQ(TyrantorForm_GetAttackPhaseReq(), 0);
    EXPECT_EQ(TyrantorForm_GetAttackPhase(), 0);
    EXPECT_EQ(TyrantorForm_GetHp(16), 0.0f);
    EXPECT_EQ(Tank()->Phases().GetRequest(), 0);
    EXPECT_EQ(Tank()->GetPhaseState(), 0);
    g_TyrantorObjectBroken = false;
    EXPECT_FALSE(TyrantorForm_ObjectBroken()) << "the flag answers without a tank";
    g_TyrantorObjectBroken = true;
    EXPECT_TRUE(TyrantorForm_ObjectBroken());
    // Puts the pointer back before the bench is torn down, so the tank leaves with the global as
    // it was set for it.
    g_TyrantorForm = Tank();
}

}  // namespace
