/*
 * Builds a small game data folder on disk, makes it the working directory and runs the
 * stage-script checker there inside a real task tree. The constructor starts the script manager,
 * hooks in the configuration scripts and creates the tasks; the destructor undoes this, tasks
 * first. Tests then drive time with Frame or the shoot calls, which write player 0's gun record
 * and run one frame themselves.
 */
#include "support/script/stage_check_fixture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/delegate.h"
#include "app/display_mode.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/config_scripts.h"
#include "game/screen_layout.h"
#include "game/job_mgr.h"
#include "game/script_mgr.h"
#include "script/check/check_stage_script_checker.h"
#include "script/check/check_stage_script_mgr.h"

namespace testsupport {

namespace {

const char kHelpers[] =
    "CURRENT_LINE = 0\n"
    "function L(line) CURRENT_LINE = line end\n"
    "function GetStageScriptCurrentLine() return CURRENT_LINE end\n"
    "function LogPrintToConsole(text) end\n"
    "function TraversalCoroutine() end\n";

const char kBankList[] =
    "function eval(v) if type(v) == 'string' then return _G[v] end return v end\n"
    "BankList_Stage1 = { { 16, true, -1, -1 }, { 22, true, -1, -1 } }\n";

K::UTILITY::Delegate0<void> ConfigScripts() {
    return K::UTILITY::Delegate0Void_FromFunction(RunConfigScripts);
}

}  // namespace

StageCheckFixture::StageCheckFixture(const std::string& stageScript, const std::string& configLua) {
    g_CPauseMgr.Init();
    // These are the banks that the rows of BankList_Stage1 begin with; change both together.
    for (int32_t bank : {16, 22}) m_Banks.Write(bank, {{BankEntry("KMOT", PlainPayload(32))}});
    m_Dir.Write("fs/script/config.lua", std::string(kHelpers) + configLua);
    m_Dir.Write("fs/script/bank.lua", kBankList);
    for (const char* empty : {"common", "difficulty", "score", "event"})
        m_Dir.Write(std::string("fs/script/") + empty + ".lua", "\n");
    m_Dir.Write("fs/script/Stage1.lua", stageScript);
    char buffer[4096];
    // If getcwd fails, the saved path stays empty and the destructor does not try to go back.
    if (getcwd(buffer, sizeof(buffer)) != nullptr) m_PreviousDir = buffer;
    EXPECT_EQ(chdir(m_Dir.Path().c_str()), 0);
    EXPECT_TRUE(ScriptMgr_Init());
    ScriptMgr_GetInitSignal().Connect(ConfigScripts());
    CheckStageScriptMgr_SetEnabled(true);
    const char* const argv[] = {"game"};
    ParseDisplayModeOptions(1, argv);
    m_Tasks = std::make_unique<MlTaskSystem>();
    m_Root = new MlTask(m_Tasks.get());
    m_Checker = new CheckStageScriptMgr(m_Root);
    // After the checker, so the checker's Main reads a record a test set before the frame.
    GunMgr_Create(m_Root);
}

StageCheckFixture::~StageCheckFixture() {
    m_Tasks.reset();
    ScriptMgr_GetInitSignal().Disconnect(ConfigScripts());
    CheckStageScriptMgr_SetEnabled(false);
    ScriptMgr_Release();
    App_ResetDisplayModeForTest();
    g_CPauseMgr.Init();
    // Members are destroyed after this body, so the process has left the temporary folder before
    // m_Dir goes.
    if (!m_PreviousDir.empty()) {
        EXPECT_EQ(chdir(m_PreviousDir.c_str()), 0);
    }
}

void StageCheckFixture::Frame() {
    m_Tasks->RunPre();
    m_Tasks->RunMain();
    ScriptMgr_Update();
    m_Tasks->RunDraw();
    m_Tasks->RunPost();
    m_Tasks->RunCleanUp();
}

void StageCheckFixture::Shoot(float x, float y) {
    LayoutPoint display{};
    ConvertLayoutPosition(&display, GetDisplayLayout(), LayoutPoint{x, y}, 12);
    ShootAtDisplayPixel(display.x, display.y);
}

// Scales the pixel to a byte, rounding to nearest: on a display 1280 wide, x 640 gives 127.5 +
// 0.5, stored as 128. One byte step there spans about five pixels, so close pixels can give the
// same shot. Coordinates must lie between 0 and the display size to fit the byte.
void StageCheckFixture::ShootAtDisplayPixel(float x, float y) {
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    GunRecord& gun = GunMgr_Get()->m_Records[0][0];
    gun.ShotX = static_cast<uint8_t>(x * 255.0f / static_cast<float>(width) + 0.5f);
    gun.ShotY = static_cast<uint8_t>(y * 255.0f / static_cast<float>(height) + 0.5f);
    gun.ShotPress = 1;
    Frame();
    gun.ShotPress = 0;
}

// Clearing the pointer makes Checker() return null afterwards and a second call do nothing.
void StageCheckFixture::DestroyChecker() {
    delete m_Checker;
    m_Checker = nullptr;
}

}  // namespace testsupport
