/*
 * Takes one pip counter through creation, a count, an update outside and then inside the stage,
 * and release, and reads each result back from animation slots 294 to 297. The steps build on each
 * other, because the slots keep the frame range and loop flag that the step before left in them.
 */
#include "game/game_pip_counter.h"

#include <gtest/gtest.h>

#include "support/cabinet/cabinet_fakes.h"
#include "support/game/game_mgr_rig.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

TEST(GamePipCounter, CountLightsPipsAndUpdateFollowsTheState) {
    testsupport::SlotView slots;
    testsupport::CallLog log;
    // Writes the calls it receives into log, so log has to outlive it and is declared first.
    testsupport::RecordingGameUI ui(&log);
    GmPipCounter pips;
    pips.Create();
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(testsupport::SlotView::Created(294 + i, 7)) << i;
    EXPECT_EQ(pips.GetValueFlag(), 1);

    pips.SetCount(2);
    EXPECT_EQ(pips.GetCount(), 2);
    struct Expect {
        int32_t slot;
        float start, end;
    };
    for (const Expect& e : {Expect{294, 10, 69}, Expect{295, 10, 69}, Expect{296, 0, 0}, Expect{297, 0, 0}}) {
        EXPECT_EQ(A2dMgr_GetStartFrame(e.slot), e.start) << e.slot;
        EXPECT_EQ(A2dMgr_GetEndFrame(e.slot), e.end) << e.slot;
        EXPECT_FALSE(A2dMgr_IsLoop(e.slot)) << e.slot;
    }

    // Outside the stage: hidden, paused, the value flag set and UI displays 9 and 10 on.
    pips.SetValueFlag(0);
    pips.Update(false);
    EXPECT_FALSE(testsupport::SlotView::Shown(294));
    EXPECT_TRUE(A2dMgr_IsPaused(294));
    EXPECT_EQ(pips.GetValueFlag(), 1);
    EXPECT_EQ(log, (testsupport::CallLog{"EnableDisp 9 1", "EnableDisp 10 1"}));

    // In stage: a lit pip past frame 68 loops its glow; the others follow the first one's frame.
    A2dMgr_SetFrame(294, 69.0f);
    pips.Update(true);
    EXPECT_TRUE(testsupport::SlotView::Shown(294));
    EXPECT_FALSE(A2dMgr_IsPaused(297));
    EXPECT_TRUE(A2dMgr_IsLoop(294));
    EXPECT_EQ(A2dMgr_GetStartFrame(294), 70.0f);
    EXPECT_EQ(A2dMgr_GetFrame(297), A2dMgr_GetFrame(294));

    pips.Release();
    for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(A2dMgr_IsSlotUsed(294 + i)) << i;
}

}  // namespace
