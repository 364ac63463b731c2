/*
 * Checks that Lua code can show, query and hide the lever and combo events and set the intro's
 * shock-wave state. Each step runs a script, then reads the result from the C++ object or from a
 * Lua global. The globals outlive a single RunLua() call, so later scripts can convert earlier
 * answers.
 */
#include <gtest/gtest.h>

#include "event_fixture.h"
#include "game/script_globals.h"
#include "ui/event/combo_event.h"
#include "ui/event/lever_event.h"
#include "ui/event/lever_event_block.h"
#include "ui/event/lever_event_pattern.h"
#include "ui/intro/ui_intro_state.h"

namespace eventtest {
namespace {

// The stage scripts reach the events through their Lua names, with the Part's defaults.
TEST_F(EventTest, StageScriptsDriveTheEventsThroughTheirLuaNames) {
    LeverEvent* lever = CreateLeverEvent(m_Root);
    ComboEvent* combo = ComboEvent_Create(m_Root);
    RunLua("LeverEvent_Show(0, 3, -1, 3)");
    EXPECT_EQ(lever->GetState(), 1);
    EXPECT_EQ(lever->GetBlock()->GetPattern()->GetPointCount(), 4);
    RunLua("LeverEvent_Show(7)");
    EXPECT_EQ(lever->GetState(), 1);
    RunLua(
        "R1 = LeverEvent_IsOver() R2 = LeverEvent_IsPlayingSuccessAnimation() R3 = LeverEvent_IsPressed() "
        "R4 = LeverEvent_GetScore()");
    EXPECT_EQ(GetScriptGlobalInt("R4"), 5);
    // The answers are booleans and are read back as integers, so each comparison becomes 1 when
    // the answer is the expected one.
    RunLua("R1 = (R1 == false) and 1 or 0 R2 = (R2 == true) and 1 or 0 R3 = (R3 == false) and 1 or 0");
    EXPECT_EQ(GetScriptGlobalInt("R1"), 1);
    EXPECT_EQ(GetScriptGlobalInt("R2"), 1);
    EXPECT_EQ(GetScriptGlobalInt("R3"), 1);
    RunLua("LeverEvent_Hide()");
    EXPECT_EQ(lever->IsActive(), 0);

    RunLua("ComboEvent_Show(10, 5, 100, 4, 0, 0)");
    EXPECT_EQ(combo->GetState(), 1);
    RunLua("T = ComboEvent_GetOverplusTime() S = ComboEvent_GetPlayerScore(1) O = ComboEvent_GetResult()");
    // No frame has run since the show, so the time left is still the full second argument, 5.
    EXPECT_EQ(GetScriptGlobalNumber("T"), 5.0f);
    EXPECT_EQ(GetScriptGlobalNumber("S"), 0.0f);
    RunLua("ComboEvent_Hide() D = ComboEvent_IsOver() and 1 or 0");
    EXPECT_EQ(GetScriptGlobalInt("D"), 0);

    RunLua("SetJoltCrestIntroDamagedByBossState()");
    EXPECT_EQ(UIIntro_State().shockWaveState, 1);
}

}  // namespace
}  // namespace eventtest
