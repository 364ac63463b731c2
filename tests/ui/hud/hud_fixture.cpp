/*
 * Puts scripts, tuning values and settings in place around each HUD test, with scripts started
 * before the tuning chunk that needs them.
 */
#include "ui/hud/hud_fixture.h"

#include "app/frame_timer.h"
#include "game/game_setting.h"
#include "game/script_mgr.h"

namespace hudtest {

void HudTest::SetUp() {
    UiWithManagerTest::SetUp();
    ASSERT_TRUE(ScriptMgr_Init());
    ASSERT_TRUE(RunScriptStdString(kHudTuning));
    m_Game.state = 7;
}

void HudTest::TearDown() {
    UiWithManagerTest::TearDown();
    GameSetting_Unload();
    ScriptMgr_Release();
}

void HudTest::Tune(const std::string& chunk) { ASSERT_TRUE(RunScriptStdString(chunk)); }

// A count other than 4 or 2 falls through to a rate of 60, so 3 acts like 1.
void HudTest::FrameLength(int32_t frames) { FrameTimer_SetInvariableRate(frames == 4 ? 15 : frames == 2 ? 30 : 60); }

void HudTest::SetLanguage(int32_t language) {
    const std::string text = std::string("[GameSettings]\nLANGUAGE=") + (language == 1 ? "CHINESE" : "ENGLISH") + "\n";
    GameSetting_LoadFrom(m_Dir.Write("GameSettings.ini", text).c_str());
}

}  // namespace hudtest
