// The system functions as a stage script calls them: bank requests over real bank files, the
// signals, the achievements, the shock-wave intro state, the physics gravity, the LED patterns
// without a panel manager, the staff roll without a UI manager and the fixed debug answers.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

extern "C" {
#include <lua.h>
}

#include "cabinet/led/panel_mgr_services.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/achievement/achievement_system.h"
#include "game/achievement_enums.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/script_mgr.h"
#include "physics/physics_world.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/framework/print_capture.h"
#include "support/game/bank_fixture.h"
#include "support/physics/world_rig.h"
#include "support/script/script_test_state.h"
#include "ui/intro/ui_intro_state.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptTestState;

// Every function of the game-flow, system and sound packages, by its script name.
TEST(SystemBinding, EveryPackageFunctionIsRegistered) {
    // A name missing from the registration would otherwise surface as a call to a nil value in
    // whichever script uses it. When a function is added to one of these packages, its name
    // belongs here and the count of its group goes up below.
    const char* const names[] = {
        // game flow
        "DifficultyGetEnemyParam", "DifficultyGetLevel", "DifficultyIsTwoPlayers", "FrameRateReset",
        "FrameRateSetInvariableRate", "GS_GetCBFinalEval", "GS_GetCBSemiRank", "GameBossDefeatedBonus",
        "GameCameraSpaceToWorldSpace", "GameCheckAutoPlaySkipLoop", "GameGetCurrentCameraGlobalIndex",
        "GameGetFrameCnt", "GameGetRotBy2Vector", "GameGetSceneNo", "GameGetSpeed", "GameGetStageNo",
        "GameGetStartSceneNo", "GameGetTime", "GameGetTimeNOGS", "GameIsDebugMode", "GameIsEnableSelectStage",
        "GameIsJenkinsTest", "GameIsRecordAdvMovie", "GameIsRecordDemo", "GameIsRecordMovie",
        "GameIsSequenceTillJumpSea", "GameIsSetupDefaultPickedItem", "GameLogRecordScriptLog",
        "GameNotifyBossDefeated", "GameSceneInit", "GameSetCanKillFlag", "GameSetGIShadowColor",
        "GameSetPlayerDelayEnterFlag", "GameSetSpeed", "GameSetupDefaultPickedItem", "GameSpeedAffectHurtDeadMotion",
        "GameStartCameraTeleportCheck", "GameStartDebugTimer", "GameStatisticsAddBossBattleFriendship",
        "GameStatisticsSetCurrentCBRound", "GameStatisticsSetCurrentQTERound", "GameStopCameraTeleportCheck",
        "GameStopDebugTimer", "GameWorldSpaceToCameraSpace", "StageResultIsUIEnd", "StageResultStart",
        // system
        "AchievementCloseAchievement", "AchievementOpenAchievement", "AchievementSendAchievementMsg", "BankFlush",
        "BankIsLoaded", "BankIsPreLoadEnable", "BankReqLoad", "BankReqUnload", "CheckDebugFlag",
        "CheckJoltCrestIntro", "CheckStageScriptIsEnabled", "DebugCameraResetMotion", "DebugCameraSetMotion",
        "DebugClearMotion", "DebugClearPath", "DebugEnemySetMotion", "DebugEnemySetPath", "DynamicWorldSetGravity",
        "LEDActionEventFailed", "LEDActionEventSuccess", "LEDEndBossMarker", "LEDStartBossMarker", "LEDStartStage",
        "SendSignal", "SetJoltCrestIntroDamagedByBossState", "StaffrollIsUIEnd", "StaffrollStart",
        // sound
        "SoundClearSoundFilter", "SoundIsSEPortUsing", "SoundPlayBGM", "SoundPlayEngineSE", "SoundPlayJingle",
        "SoundPlaySE", "SoundPlaySEWithGetPlayHandle", "SoundPlayVoice", "SoundSetBGMVolumeByLinear",
        "SoundSetEntireVolume", "SoundSetNeedWeakenSound", "SoundSetSEBankVolume", "SoundSetSoundFilter",
        "SoundStopAllSE", "SoundStopBGM", "SoundStopEngineSE", "SoundStopJingle", "SoundStopSE",
        "SoundStreamAutoFadeStart", "SoundWeakenSEUnless",
    };
    // The total is written as one term for each package, in the order of the groups above, so a
    // name dropped from the list by accident fails here even though the loop would pass.
    EXPECT_EQ(std::size(names), 46u + 27u + 20u);
    ScriptTestState lua;
    // EXPECT rather than ASSERT, so a single run reports each missing name.
    for (const char* name : names) EXPECT_EQ(lua.GlobalType(name), LUA_TFUNCTION) << name;
}

// Runs code that must not fail.
void Call(ScriptTestState& lua, const std::string& code) {
    const ScriptRun run = lua.Run(code);
    // The assertion leaves this function but not the caller, so the checks after a failed script
    // still run. The script text is in the message to tell which call broke.
    ASSERT_EQ(run.status, 0) << code << ": " << run.message;
}

// Banks of residency class 3 (loaded per scene) and 1 (resident) in the bank table.
constexpr int32_t kSceneBanks[] = {19, 121, 149};
constexpr int32_t kResidentBank = 11;

// Requests here go through the real job queue and read real bank files. The files are small ones
// written for the three scene banks; none is written for the resident bank, whose requests must
// not reach the queue at all.
class BankBindingTest : public testing::Test {
protected:
    void SetUp() override {
        // The tests rest on these residency classes. If the bank table changes, set-up fails here
        // with the bank's number, instead of a later check failing for no visible reason.
        for (int32_t bank : kSceneBanks) ASSERT_EQ(DataMgr_GetBankResidency(bank), 3) << bank;
        ASSERT_EQ(DataMgr_GetBankResidency(kResidentBank), 1);
        const testsupport::BankLists lists = {{testsupport::BankEntry("KMOT", testsupport::PlainPayload(64))}};
        for (int32_t bank : kSceneBanks) m_Banks.Write(bank, lists);
        m_Tasks = std::make_unique<MlTaskSystem>();
        // The scene manager's task is created under m_Tasks and no pointer to it is kept here, so
        // resetting the task system in TearDown is the single step that takes it down.
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
    }
    void TearDown() override { m_Tasks.reset(); }
    // The answer is read back through a script global, because a run returns a status and a
    // message but no script values.
    bool Loaded(int32_t bank) {
        Call(m_Lua, "BANK_RESULT = BankIsLoaded(" + std::to_string(bank) + ")");
        return m_Lua.GlobalBool("BANK_RESULT");
    }

    testsupport::BankFolder m_Banks;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    ScriptTestState m_Lua;
};

TEST_F(BankBindingTest, RememberIsTheDefaultFalseAndNilForget) {
    // The second argument says whether the scene remembers the bank. Leaving it out counts as
    // true, but an explicit nil counts as false, so 121 and 149 both stay out of the scene's set.
    // Four requests leave three jobs, since bank 11 is resident.
    Call(m_Lua, "BankReqLoad(19)\nBankReqLoad(121, false)\nBankReqLoad(149, nil)\nBankReqLoad(11)");
    EXPECT_EQ(JobMgr_GetPendingCount(), 3) << "the resident bank is not queued";
    EXPECT_EQ(g_SceneMgr->GetSceneBanks(), (std::set<int32_t>{19}));

    Call(m_Lua, "BankFlush()");
    EXPECT_EQ(JobMgr_GetPendingCount(), 0) << "returns once the queue is idle";
    for (int32_t bank : kSceneBanks) EXPECT_TRUE(Loaded(bank)) << bank;

    // The reset concerns the remembered banks, so of the three loaded ones 19 alone is freed. The
    // flush after it lets the queued work finish before the state is read.
    SceneMgr_ResetScene();
    Call(m_Lua, "BankFlush()");
    EXPECT_FALSE(Loaded(19)) << "remembered: freed by the scene reset";
    EXPECT_TRUE(Loaded(121));
    EXPECT_TRUE(Loaded(149));

    // Unloading by script works on a bank the scene does not remember. The second flush starts
    // with nothing left to do and must still return.
    Call(m_Lua, "BankReqUnload(121)\nBankReqUnload(11)\nBankFlush()\nBankFlush()");
    EXPECT_FALSE(Loaded(121));
    EXPECT_TRUE(Loaded(149));
    // A string is not taken as a truth value for the second argument, although Lua itself would
    // treat it as true; the call fails with an error naming the function.
    const ScriptRun wrong = m_Lua.Run("BankReqLoad(19, 'yes')");
    EXPECT_NE(wrong.message.find("error in function 'BankReqLoad'."), std::string::npos) << wrong.message;
}

// A manager that clears its objects at the scene-ended signal, as the listening managers do.
class ListeningManager {
public:
    // The listener holds the address of this object, so the object must stay where it is and
    // unregister before it goes. Removal passes a second listener built from the same object and
    // method, not the one that was added.
    ListeningManager() { ScriptMgr_AddSignalListener(Listener()); }
    ~ListeningManager() { ScriptMgr_RemoveSignalListener(Listener()); }
    void OnSignal(int32_t signal) {
        received.push_back(signal);
        if (signal == 6) objects.clear();
    }
    ScriptMgr::SignalListener Listener() { return ScriptMgr::SignalListener(this, &ListeningManager::OnSignal); }

    std::vector<int32_t> objects = {3, 4, 5};
    std::vector<int32_t> received;
};

TEST(SystemBinding, SignalSixEmptiesTheListenersOthersChangeNothing) {
    ASSERT_TRUE(ScriptMgr_Init());
    {
        // The wrapper borrows the script manager's own Lua state, and the two managers are
        // registered with that script manager. The inner block ends all three before
        // ScriptMgr_Release below.
        ScriptTestState lua(ScriptMgr_GetLuaState());
        ListeningManager enemies;
        ListeningManager breakables;
        // The second call names its signal through the script constant, so the 5 received also
        // checks that constant's value.
        Call(lua, "SendSignal(42)\nSendSignal(SIGNAL_SCENE_STARTED)");
        for (ListeningManager* m : {&enemies, &breakables}) {
            EXPECT_EQ(m->received, (std::vector<int32_t>{42, 5}));
            EXPECT_EQ(m->objects.size(), 3u);
        }
        // The fraction is cut off, not rounded: 6.7 arrives as 6 and empties the lists, where
        // rounding would have sent 7 and left them full.
        Call(lua, "SendSignal(6.7)");
        for (ListeningManager* m : {&enemies, &breakables}) EXPECT_TRUE(m->objects.empty());
    }
    ScriptMgr_Release();
    ScriptTestState lua;
    Call(lua, "SendSignal(6)");  // no script manager: nothing
}

// The achievement system runs here as a task beside a real script manager, and m_Lua wraps that
// manager's state, so globals set by the test are the ones game code sees. Set-up goes from script
// manager to script values to system, and tear-down goes the other way.
class AchievementBindingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        m_Lua = std::make_unique<ScriptTestState>(ScriptMgr_GetLuaState());
        Call(*m_Lua, "ACHIEVEMENT_ONE_STAR_FACTOR = 1\nACHIEVEMENT_TWO_STAR_FACTOR = 1\n"
                     "ACHIEVEMENT_THREE_STAR_FACTOR = 1\nAchievementTargetNumber = {}");
        CreateAchievementSystem(new MlTask(&m_Tasks));
        ASSERT_NE(g_AchievementSystem, nullptr);
    }
    void TearDown() override {
        // Killing the roots is followed by a clean-up pass so that the tasks are gone while the
        // script manager still exists. The wrapper goes next, as it refers to the state that
        // ScriptMgr_Release gives up.
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        m_Lua.reset();
        ScriptMgr_Release();
    }
    // One full game frame in the order of its phases. Closing an achievement has an effect that
    // waits for Main, so tests step whole frames to see it.
    void Frame() {
        m_Tasks.RunPre();
        m_Tasks.RunMain();
        m_Tasks.RunDraw();
        m_Tasks.RunPost();
        m_Tasks.RunCleanUp();
    }
    std::string Id(int32_t id) { return std::to_string(id); }

    MlTaskSystem m_Tasks;
    std::unique_ptr<ScriptTestState> m_Lua;
};

TEST_F(AchievementBindingTest, OpenSendCloseAndTheRefusalLine) {
    using namespace game;
    AchievementSystem* system = g_AchievementSystem;
    ScriptTestState& lua = *m_Lua;
    const std::string zone = Id(STAGE1_ZONE1_CLEAR);
    const std::string pass = Id(ACHIEVEMENT_MSG_ZONE_PASS);
    Call(lua, "AchievementCloseAchievement(" + zone + ")");  // not open: nothing
    Frame();
    EXPECT_FALSE(system->IsAchieved(STAGE1_ZONE1_CLEAR));

    Call(lua, "AchievementOpenAchievement(" + zone + ")");
    EXPECT_TRUE(system->IsOpen(STAGE1_ZONE1_CLEAR));
    // The message alone does not complete the achievement; the close that follows does, and at
    // once, without a frame in between. The earlier close had no such result because the
    // achievement was not open.
    Call(lua, "AchievementSendAchievementMsg(" + pass + ")\nAchievementCloseAchievement(" + zone + ")");
    EXPECT_TRUE(system->IsAchieved(STAGE1_ZONE1_CLEAR));
    EXPECT_TRUE(system->IsOpen(STAGE1_ZONE1_CLEAR)) << "closing leaves the open set until the next Main";
    Frame();
    EXPECT_FALSE(system->IsOpen(STAGE1_ZONE1_CLEAR));

    // Copies of both sets, so that each refused request below can be shown to change neither.
    const std::set<int32_t> open = system->GetOpenIds();
    const std::set<int32_t> achieved = system->GetAchievedIds();
    // One id that is already achieved and two others, 500 and -1, are all refused with the same
    // line. The capture is made anew in each pass, so its text holds the message for that id
    // alone.
    for (int32_t id : {static_cast<int32_t>(STAGE1_ZONE1_CLEAR), 500, -1}) {
        testsupport::PrintCapture capture;
        Call(lua, "AchievementOpenAchievement(" + Id(id) + ")");
        EXPECT_EQ(capture.Text(), "Achievement type: " + Id(id) + "\n");
        EXPECT_EQ(system->GetOpenIds(), open) << id;
        EXPECT_EQ(system->GetAchievedIds(), achieved) << id;
    }
}

TEST(SystemBinding, ShockWaveIntroArmsOnceAndNeedsTheUiManagerToShow) {
    // The intro state is global and outlives the test, so it is reset at both ends: here against
    // what earlier tests left, and at the end for those that follow.
    UIIntro_ResetValues();
    ScriptTestState lua;
    Call(lua, "CheckJoltCrestIntro()");
    EXPECT_EQ(UIIntro_State().shockWaveState, 0) << "not armed";
    Call(lua, "SetJoltCrestIntroDamagedByBossState()\nSetJoltCrestIntroDamagedByBossState()");
    EXPECT_EQ(UIIntro_State().shockWaveState, 1);
    Call(lua, "CheckJoltCrestIntro()");
    EXPECT_EQ(UIIntro_State().shockWaveState, 1) << "no UI manager: nothing shown";
    // Without a UI manager the script cannot bring the state to 2, so the test sets it by hand to
    // check that arming again does not take it back to 1.
    UIIntro_State().shockWaveState = 2;
    Call(lua, "SetJoltCrestIntroDamagedByBossState()");
    EXPECT_EQ(UIIntro_State().shockWaveState, 2) << "shown stays shown";
    UIIntro_ResetValues();
}

TEST(SystemBinding, GravityAlongYInSinglePrecision) {
    // The rig supplies the dynamics world that the script function acts on, and it has to exist
    // before the call.
    testsupport::WorldRig rig;
    ScriptTestState lua;
    Call(lua, "DynamicWorldSetGravity(-9.8)");
    const btVector3 gravity = PhysicsWorld_GetDynamicsWorld()->getGravity();
    EXPECT_EQ(gravity.x(), 0.0f);
    // The script's number is a double and the world stores a float. The exact comparison with
    // -9.8f holds because the value is narrowed once; comparing with the double -9.8 would fail.
    EXPECT_EQ(gravity.y(), -9.8f);
    EXPECT_EQ(gravity.z(), 0.0f);
}

// The pattern player is a lambda without captures, so it reaches its record through this function.
// The list is static and lasts for the whole process, which is why the test clears it before use.
std::vector<int32_t>& PlayedPatterns() {
    static std::vector<int32_t> patterns;
    return patterns;
}

TEST(SystemBinding, LedFunctionsRequestTheirPatternsWithoutAPanelManager) {
    PlayedPatterns().clear();
    PanelMgr_SetPatternPlayer([](int32_t pattern) { PlayedPatterns().push_back(pattern); });
    ScriptTestState lua;
    Call(lua, "LEDActionEventFailed()\nLEDActionEventSuccess()\nLEDEndBossMarker()\nLEDStartBossMarker()\n"
              "LEDStartStage()");
    // The player is removed before the check, so later tests do not write into this list. The
    // expected patterns follow the order of the script's calls, from 26 for the failed event to 8
    // for the stage start.
    PanelMgr_SetPatternPlayer(nullptr);
    EXPECT_EQ(PlayedPatterns(), (std::vector<int32_t>{26, 27, 22, 21, 8}));
}

TEST(SystemBinding, FixedAnswersAndNoUiManager) {
    ScriptTestState lua;
    Call(lua, "DebugCameraSetMotion('cam01')\nDebugCameraResetMotion()\nDebugClearMotion()\nDebugClearPath()\n"
              "DebugEnemySetMotion(3, 'walk')\nDebugEnemySetPath(3, 'path')\nStaffrollStart(true)\nStaffrollStart()\n"
              "R = { CheckDebugFlag(), CheckStageScriptIsEnabled(), BankIsPreLoadEnable(), StaffrollIsUIEnd() }");
    // The comparison is made in Lua because there nil == false does not hold: a function that
    // returned nothing would fail the assert, where a plain boolean read could take nil for false.
    const ScriptRun read = lua.Run("assert(R[1] == false and R[2] == false and R[3] == true and R[4] == true)");
    EXPECT_EQ(read.status, 0) << read.message;
    // The debug functions test their arguments even though they have no visible effect, so a table
    // in place of the path is still a script error.
    const ScriptRun wrong = lua.Run("DebugEnemySetPath('3', {})");
    EXPECT_NE(wrong.message.find("error in function 'DebugEnemySetPath'."), std::string::npos) << wrong.message;
}

}  // namespace
