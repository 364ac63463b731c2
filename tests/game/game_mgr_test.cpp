#include "game/game_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/app_exit.h"
#include "app/display_mode.h"
#include "app/exec_options.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/sysdata/rank_data.h"
#include "cabinet/sysdata/sys_data.h"
#include "enemy/ally_shield_mark.h"
#include "framework/task/ml_task_system.h"
#include "game/bank_names.h"
#include "game/development_select.h"
#include "game/game_mgr_banks.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_rules.h"
#include "game/game_mgr_services.h"
#include "game/job_mgr.h"
#include "game/mode_task_services.h"
#include "game/script_mgr.h"
#include "render/background/dp_tex_registry.h"
#include "render/render_channel_services.h"
#include "scenegfx/system/ka_system.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/framework/print_capture.h"
#include "support/game/game_mgr_rig.h"
#include "support/render/recording_render.h"
#include "ui2d/anim/a2d_slots.h"

using testsupport::GameMgrRig;
using testsupport::LedPatternRecorder;
using testsupport::ShellPacket;

namespace {

// Stage 2 (index 1) counts as cleared from the start; short select waits.
const char* const kGameGlobals =
    "STAGE1_CLEAR_STATE = 0\nSTAGE2_CLEAR_STATE = 1\nSTAGE3_CLEAR_STATE = 0\n"
    "AUTO_SELECT_STAGE1_WAIT_TIME = 2\nAUTO_SELECT_STAGE2_WAIT_TIME = 3\n"
    "AUTO_SELECT_STAGE3_WAIT_TIME = 4\nAUTO_SELECT_STAGE4_WAIT_TIME = 5\nSELECT_STAGE_WAIT_TIME = 10\n";

std::vector<uint8_t> PayloadOf(const std::vector<ShellPacket>& packets, int32_t code, size_t nth = 0) {
    for (const ShellPacket& packet : packets) {
        if (packet.code == code && nth-- == 0) return packet.payload;
    }
    return {0xEE};
}

size_t CountOf(const std::vector<ShellPacket>& packets, int32_t code) {
    size_t count = 0;
    for (const ShellPacket& packet : packets) count += packet.code == code ? 1 : 0;
    return count;
}

// From state 2 to state 7 with SELECT STAGE off: the countdown picks the cursor.
void PlayToStage(GameMgrRig& rig) {
    ASSERT_TRUE(rig.RunUntilState(GM_STATE_IN_STAGE));
}

TEST(GameMgrLifecycle, ConstructionReadsClearStatesAndStateZeroCreatesManagersInOrder) {
    testsupport::RecordingRenderChannels channels;
    testsupport::RecordingLightMgr lights;
    GameMgrRig rig(kGameGlobals);
    CGameMgr* game = rig.Start();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GmMgr_Get(), game);
    EXPECT_TRUE(GmMgr_Exists());
    EXPECT_EQ(GmMgr_GetStageNo(), -1);  // chapter stages start at -1
    EXPECT_FALSE(game->IsStageCleared(0));
    EXPECT_TRUE(game->IsStageCleared(1));
    EXPECT_EQ(CGameMgr_Create(nullptr), nullptr);  // one game manager at a time
    EXPECT_TRUE(rig.Contains("SetPipCounterValue 1"));
    EXPECT_NE(DPTex_Get(), nullptr);  // the texture-variant registry lives with the game manager
    EXPECT_TRUE(DPTex_TablesBuilt());

    game->Main();
    // The game's own target on channel 7 at the display size.
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    ASSERT_EQ(channels.targetCalls.size(), 1u);
    EXPECT_EQ(channels.targetCalls[0].op, "create");
    EXPECT_EQ(channels.targetCalls[0].channel, 7);
    EXPECT_EQ(channels.targetCalls[0].width, static_cast<int32_t>(width));
    EXPECT_EQ(channels.targetCalls[0].height, static_cast<int32_t>(height));
    EXPECT_EQ(GameMgrRig::Created(), (std::vector<std::string>{"PlayerMgr", "CamCtrlMgr", "SceneMgr", "DynamicsWorld"}));
    EXPECT_EQ(GmMgr_GetStageNo(), 0);
    for (int32_t chapter = 0; chapter < 4; ++chapter) EXPECT_EQ(GmMgr_GetChapterStage(chapter), chapter);
    const int32_t pips = rig.IndexOf("CreatePipCounter");
    const int32_t records = rig.IndexOf("ResetPlayerRecords");
    EXPECT_GE(pips, 0);
    EXPECT_GT(rig.IndexOf("ResetArticleGlobals"), pips);
    EXPECT_GT(records, rig.IndexOf("ResetArticleGlobals"));
    EXPECT_GT(rig.IndexOf("EnableDisp 0 1", records), records);
    EXPECT_EQ(game->GetState(), GM_STATE_SELECT);  // state 2 ran on into the select screen
    EXPECT_EQ(rig.MessageCodes().front(), GAME_MSG_GAME_START);

    // An ally's shield warning in this game does not silence the first one of the next.
    {
        AllyShieldMark mark(nullptr);
        mark.Show();
        EXPECT_FALSE(AllyShieldMark::IsWarningArmed());
    }

    rig.log.clear();
    rig.Finish();
    EXPECT_TRUE(AllyShieldMark::IsWarningArmed());
    EXPECT_FALSE(GmMgr_Exists());
    EXPECT_EQ(GmMgr_Get(), nullptr);
    const int32_t clear = rig.IndexOf("UIClear");
    const int32_t attract = rig.IndexOf("ResetForAttract");
    EXPECT_EQ(rig.IndexOf("ClearBoostFlag"), 0);
    EXPECT_EQ(rig.IndexOf("ResetScreenValues"), 1);
    // The stage's render leftovers go before the UI is cleared.
    const std::vector<std::string> renderOrder = {"SetInfiniteOceanEnabled 0", "RemoveContinueCount"};
    EXPECT_EQ(DPTex_Get(), nullptr);
    for (size_t i = 1; i < renderOrder.size(); ++i) {
        EXPECT_GT(rig.IndexOf(renderOrder[i]), rig.IndexOf(renderOrder[i - 1])) << renderOrder[i];
    }
    EXPECT_GT(rig.IndexOf("SetInfiniteOceanEnabled 0"), rig.IndexOf("ResetScreenValues"));
    EXPECT_GT(clear, rig.IndexOf("RemoveContinueCount"));
    // Guns and cobot weapons of both players after the UI, before the attract reset.
    for (const char* call : {"ResetGun 0 0", "ResetCobot 0", "ResetGun 1 0", "ResetCobot 1"}) {
        EXPECT_GT(rig.IndexOf(call), clear) << call;
        EXPECT_LT(rig.IndexOf(call), attract) << call;
    }
    EXPECT_GT(attract, rig.IndexOf("EnableDisp 8 1"));
    EXPECT_GT(rig.IndexOf("EnableDisp 8 1"), clear);
    EXPECT_EQ(lights.finishCount, 1);  // the light manager is reset once, at the end
}

TEST(GameMgrScriptedGame, FromTheStartPressToTheRankingEntry) {
    GameMgrRig rig(kGameGlobals);
    rig.stats.playing[1] = false;
    rig.stats.chapterScore[0][0] = 1000;
    rig.stats.chapterScore[0][1] = 2000;
    rig.stats.chapterScore[0][2] = 3000;
    rig.stats.chapterScore[0][3] = 4000;
    RankData* ranks = SysData_GetRankBlock();
    ASSERT_NE(ranks, nullptr);
    for (int32_t i = 0; i < kRankEntryCount; ++i) ranks->m_RankData[i] = RankEntry{10000 - i * 500, {0, 0, 0, 0}, 0, 50};
    CGameMgr* game = rig.Start();

    // Chapter 0: SELECT STAGE off, the countdown of stage 1 (2 s) picks the cursor, stage index 0.
    PlayToStage(rig);
    std::vector<ShellPacket> messages = rig.Messages();
    EXPECT_EQ(PayloadOf(messages, GAME_MSG_MISSION_SELECT_CHOSEN), (std::vector<uint8_t>{1, 3}));
    EXPECT_EQ(PayloadOf(messages, GAME_MSG_STAGE_LOADING, 0), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(PayloadOf(messages, GAME_MSG_STAGE_LOADING, 1), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(CountOf(messages, GAME_MSG_STAGE_START), 1u);
    EXPECT_TRUE(GmMgr_IsStageSelectFinished());
    const std::vector<int32_t>& leds = LedPatternRecorder::Patterns();
    const std::vector<int32_t> wanted = {LED_PATTERN_STAGE_SELECT, LED_PATTERN_STAGE_SELECT_DECIDED,
                                         LED_PATTERN_LOADING, LED_PATTERN_STAGE};
    EXPECT_EQ(std::vector<int32_t>(leds.end() - 4, leds.end()), wanted);
    EXPECT_TRUE(rig.Contains("SetShadowMapProjection 1 128"));

    // A player who joined during the scene enters at the next scene start.
    EXPECT_EQ(GmMgr_OnPlayerEntered(0), 1);
    ScriptMgr_SendSignal(SIGNAL_SCENE_STARTED);
    EXPECT_TRUE(rig.Contains("SetEntering 0 1"));
    EXPECT_TRUE(rig.Contains("ResetGun 0 -1"));
    EXPECT_FALSE(rig.Contains("SetEntering 1 1"));

    // Scene end: stage index 0 cleared, chapter 1 picks index 2 (index 1 was cleared already).
    ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
    EXPECT_TRUE(game->IsStageCleared(0));
    EXPECT_EQ(GmMgr_GetChapterNo(), 1);
    EXPECT_EQ(game->GetState(), GM_STATE_SELECT_SETUP);
    PlayToStage(rig);
    EXPECT_EQ(GmMgr_GetStageNo(), 2);
    EXPECT_TRUE(rig.Contains("SetShadowOrthoProjection 64"));
    messages = rig.Messages();
    // AUTO_SELECT_STAGE3_WAIT_TIME: 4 s.
    EXPECT_EQ(PayloadOf(messages, GAME_MSG_MISSION_SELECT_CHOSEN), (std::vector<uint8_t>{3, 5}));

    // Chapter 2: all of 0-2 cleared, so the last stage is the only choice.
    ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
    EXPECT_EQ(GmMgr_GetChapterNo(), 2);
    PlayToStage(rig);
    EXPECT_EQ(GmMgr_GetStageNo(), 3);
    EXPECT_EQ(PayloadOf(rig.Messages(), GAME_MSG_MISSION_SELECT_CHOSEN), (std::vector<uint8_t>{4, 6}));

    // Stage index 3 ends the game even in chapter 2: the final result, then the ranking entry.
    rig.ui.finalPercentage = 60;
    ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
    EXPECT_EQ(game->GetState(), GM_STATE_FINAL_RESULT_START);
    rig.ui.finalResultDone = false;
    rig.ui.nameEntryDone = false;
    rig.Frames(3);
    EXPECT_EQ(game->GetState(), GM_STATE_FINAL_RESULT);
    EXPECT_TRUE(rig.Contains("CreateFinalResult 0 5"));
    EXPECT_EQ(GmMgr_GetQuitType(), 3);
    rig.ui.finalResultDone = true;
    rig.Frames(2);
    EXPECT_EQ(game->GetState(), GM_STATE_NAME_ENTRY);
    // Chapters 0-2 count: 1000 + 2000 + 3000.
    EXPECT_EQ(GmMgr_GetGameScore(), 6000);
    messages = rig.Messages();
    EXPECT_EQ(PayloadOf(messages, GAME_MSG_HIGHSCORE_ACHIEVED), (std::vector<uint8_t>{1, 0, 0, 0x17, 0x70}));
    EXPECT_EQ(CountOf(messages, GAME_MSG_HIGHSCORE_ENTRY), 1u);

    {
        testsupport::PrintCapture capture;
        rig.ui.nameEntryDone = true;
        rig.Frames(1);
        EXPECT_NE(capture.Text().find("ranking: BCD enters with 6000 points at place 10\n"), std::string::npos)
            << capture.Text();
    }
    EXPECT_EQ(game->GetState(), GM_STATE_RANKING);
    EXPECT_TRUE(rig.Contains("RemoveNameEntry"));
    rig.Frames(1);
    EXPECT_EQ(game->GetState(), GM_STATE_RANKING_WAIT);
    // Rows 10000 - i x 500: the new 6000 beats row 10 (5500) and, with the achievement
    // percentage 0 (no achievement system), stands behind the stored 6000 of 50 %.
    EXPECT_EQ(GmMgr_GetLastRankingPlace(), 9);
    EXPECT_EQ(ranks->m_RankData[9].score, 6000);
    EXPECT_EQ(ranks->m_RankData[9].name[0], 1);
    EXPECT_EQ(ranks->m_RankData[9].name[2], 3);
    EXPECT_EQ(GmMgr_GetRankingHighlight(), 9);

    rig.Frames(5);
    EXPECT_EQ(game->GetState(), GM_STATE_RANKING_WAIT);
    GmMgr_SetRankingDone(true);
    ASSERT_TRUE(rig.RunUntilState(GM_STATE_RETURN_TO_ATTRACT, 400));
    EXPECT_FALSE(GmMgr_IsRankingDone());
    rig.Frames(2);
    messages = rig.Messages();
    EXPECT_GE(CountOf(messages, GAME_MSG_PLAYERS_IN_GAME), 2u);
    EXPECT_TRUE(rig.Contains("SetFogEnabled 0"));
}

// The starts that began a game are spent when it ends, however it ended: a request left set
// would have the next attract screen start a game by itself.
TEST(GameMgrLifecycle, TheGameEndSpendsTheStartRequests) {
    GameMgrRig rig(kGameGlobals);
    MlTaskSystem tasks;
    CreditMgr_Create(new MlTask(&tasks));
    ASSERT_NE(CreditMgr_Get(), nullptr);
    rig.Start();
    for (int32_t player = 0; player < 2; ++player) CreditMgr_SetStartRequest(player, 1);
    rig.Frames(2);
    EXPECT_EQ(CreditMgr_IsStartRequested(1), 1);
    rig.Finish();
    for (int32_t player = 0; player < 2; ++player) EXPECT_EQ(CreditMgr_IsStartRequested(player), 0) << player;
    tasks.KillRoots();
    tasks.RunCleanUp();
}

TEST(GameMgrScriptedGame, ALowScoreSkipsTheNameEntry) {
    GameMgrRig rig(kGameGlobals);
    rig.stats.playing[1] = false;
    RankData* ranks = SysData_GetRankBlock();
    ASSERT_NE(ranks, nullptr);
    for (int32_t i = 0; i < kRankEntryCount; ++i) ranks->m_RankData[i] = RankEntry{5000, {0, 0, 0, 0}, 0, 50};
    rig.stats.chapterScore[0][0] = 5000;
    CGameMgr* game = rig.Start();
    for (int32_t chapter = 0; chapter < 3; ++chapter) {
        PlayToStage(rig);
        // The boss outside the last chapter leaves the game in play.
        GmMgr_Request(11);
        EXPECT_FALSE(GmMgr_IsFinalBossDefeated());
        ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
    }
    EXPECT_TRUE(rig.Contains("OnBossDefeated 2"));
    ASSERT_EQ(game->GetState(), GM_STATE_FINAL_RESULT_START);
    rig.Messages();
    rig.ui.finalPercentage = 49;  // equal score, lower percentage than row 10: no place
    rig.Frames(2);
    EXPECT_EQ(game->GetState(), GM_STATE_GAME_OVER);
    const std::vector<ShellPacket> messages = rig.Messages();
    EXPECT_EQ(CountOf(messages, GAME_MSG_HIGHSCORE_ACHIEVED), 0u);
    EXPECT_FALSE(rig.Contains("CreateNameEntry 0"));
    EXPECT_EQ(ranks->m_RankData[9].achievements, 50);
}

// The players' hold and select calls of one game, in order, with the screens they frame.
std::vector<std::string> HoldSteps(const testsupport::CallLog& log) {
    static const char* const kSteps[] = {"SetHoldMode", "ResetHoldMode", "EnterSelectMode", "StartWaitingPlayers",
                                         "CreateFinalResult", "RemoveFinalResult", "CreateNameEntry",
                                         "RemoveNameEntry"};
    std::vector<std::string> steps;
    for (const std::string& call : log) {
        for (const char* step : kSteps) {
            if (call.rfind(step, 0) == 0 && (call.size() == std::strlen(step) || call[std::strlen(step)] == ' ')) {
                steps.push_back(call);
            }
        }
    }
    return steps;
}

// The select screen and the loading release the players (they wait in the select state and
// play from the stage start); only the final result and the name entry hold them, each
// releasing them again when it closes.
TEST(GameMgrScriptedGame, PlayersAreHeldOnlyByTheFinalScreens) {
    GameMgrRig rig(kGameGlobals);
    rig.stats.playing[1] = false;
    rig.stats.chapterScore[0][0] = 9000;
    RankData* ranks = SysData_GetRankBlock();
    ASSERT_NE(ranks, nullptr);
    for (int32_t i = 0; i < kRankEntryCount; ++i) ranks->m_RankData[i] = RankEntry{1000, {0, 0, 0, 0}, 0, 0};
    CGameMgr* game = rig.Start();
    PlayToStage(rig);
    const std::vector<std::string> toStage = {"EnterSelectMode", "ResetHoldMode -1", "ResetHoldMode -1",
                                              "StartWaitingPlayers"};
    EXPECT_EQ(HoldSteps(rig.log), toStage);
    for (int32_t chapter = 1; chapter < 3; ++chapter) {
        ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
        PlayToStage(rig);
    }
    rig.log.clear();
    ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
    ASSERT_EQ(game->GetState(), GM_STATE_FINAL_RESULT_START);
    rig.ui.finalResultDone = false;
    rig.ui.nameEntryDone = false;
    rig.Frames(2);
    rig.ui.finalResultDone = true;
    rig.Frames(2);
    ASSERT_EQ(game->GetState(), GM_STATE_NAME_ENTRY);
    rig.ui.nameEntryDone = true;
    rig.Frames(1);
    ASSERT_EQ(game->GetState(), GM_STATE_RANKING);
    const std::vector<std::string> finalScreens = {"CreateFinalResult 0 5", "SetHoldMode 1", "RemoveFinalResult",
                                                   "ResetHoldMode -1", "CreateNameEntry 0", "SetHoldMode 1",
                                                   "RemoveNameEntry", "ResetHoldMode -1"};
    EXPECT_EQ(HoldSteps(rig.log), finalScreens);
}

class GameMgrContinue : public testing::Test {
protected:
    void SetUp() override {
        game = rig.Start();
        ASSERT_TRUE(rig.RunUntilState(GM_STATE_IN_STAGE));
        rig.Messages();
    }
    GameMgrRig rig{kGameGlobals};
    CGameMgr* game = nullptr;
};

TEST_F(GameMgrContinue, RequestsAreTakenOnlyInTheirStates) {
    // In stage: 1, 2, 3 and 8 change nothing.
    for (int32_t request : {1, 2, 3, 8, 5, 99}) {
        EXPECT_EQ(game->HandleRequest(request), 1) << request;
        EXPECT_EQ(game->GetState(), GM_STATE_IN_STAGE) << request;
    }
    EXPECT_FALSE(rig.Contains("RemoveContinueCount"));
    EXPECT_EQ(game->HandleRequest(0), 1);
    EXPECT_EQ(game->GetState(), GM_STATE_CONTINUE_OFFER);
    EXPECT_EQ(game->HandleRequest(0), 1);  // not again outside state 7
    EXPECT_EQ(game->GetState(), GM_STATE_CONTINUE_OFFER);
    // A continue before the first countdown frame goes straight back.
    game->HandleRequest(3);
    EXPECT_EQ(game->GetState(), GM_STATE_IN_STAGE);
    EXPECT_TRUE(rig.Contains("RemoveContinueCount"));
    EXPECT_EQ(LedPatternRecorder::Patterns().back(), LED_PATTERN_STAGE);
}

TEST_F(GameMgrContinue, CountdownShownValueTriggerSnapAndCreditRestart) {
    game->HandleRequest(0);
    rig.Frames(1);  // state 8 sets the countdown, state 9 starts next frame
    EXPECT_EQ(game->GetState(), GM_STATE_CONTINUE_COUNTDOWN);
    EXPECT_EQ(game->GetCountdown(), 1680.0f);
    EXPECT_TRUE(rig.Contains("CreateContinueCount 2"));
    rig.Frames(1);
    ASSERT_FALSE(rig.ui.shown.empty());
    EXPECT_EQ(rig.ui.shown.back(), 1199.0f);

    game->HandleRequest(1);  // fewer than 360 frames gone: no snap
    EXPECT_EQ(game->GetCountdown(), 1679.0f);
    rig.Frames(400);
    game->HandleRequest(1);
    EXPECT_EQ(game->GetCountdown(), 1200.0f);  // 1279 snapped down

    game->HandleRequest(2);  // a credit restarts the countdown
    EXPECT_EQ(game->GetCountdown(), 1680.0f);
    EXPECT_TRUE(rig.Contains("RestartContinueCount 14"));

    rig.Frames(1680);
    EXPECT_EQ(game->GetState(), GM_STATE_GAME_OVER);
    EXPECT_EQ(GmMgr_GetQuitType(), 2);
    const std::vector<ShellPacket> messages = rig.Messages();
    EXPECT_EQ(PayloadOf(messages, GAME_MSG_CONTINUE_CHOSEN, 0), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(PayloadOf(messages, GAME_MSG_CONTINUE_CHOSEN, 1), (std::vector<uint8_t>{2, 0, 0, 0}));
    // The last countdown value shown, then the game-over form in the same frame as the time-out.
    ASSERT_GE(rig.ui.shown.size(), 2u);
    EXPECT_EQ(rig.ui.shown[rig.ui.shown.size() - 2], 0.5f);
    EXPECT_EQ(rig.ui.shown.back(), -1.0f);
    rig.Frames(300);
    EXPECT_EQ(rig.ui.shown.back(), -1.0f);
    rig.Frames(1);
    EXPECT_EQ(game->GetState(), GM_STATE_RETURN_TO_ATTRACT);
}

TEST_F(GameMgrContinue, SceneEndMarksClearedStagesBySelectSetting) {
    // SELECT STAGE off: finishing index 2 in chapter 0 marks 0, 1 and 2.
    ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
    EXPECT_TRUE(game->IsStageCleared(0));
    EXPECT_FALSE(game->IsStageCleared(2));
    EXPECT_TRUE(rig.Contains("ResetInStagePlayers"));
    EXPECT_TRUE(rig.Contains("EndScene 2"));
    EXPECT_TRUE(rig.Contains("ResetForNextStage 2"));
}

TEST(GameMgrSceneEnd, SelectStageOnMarksOnlyThePlayedStage) {
    GameMgrRig rig("STAGE1_CLEAR_STATE = 0\nSTAGE2_CLEAR_STATE = 0\nSTAGE3_CLEAR_STATE = 0\nSELECT_STAGE_WAIT_TIME = 1\n",
                   "SELECT STAGE=ON\n");
    rig.stats.playing[0] = rig.stats.playing[1] = false;  // nobody hovers: the countdown picks the cursor
    CGameMgr* game = rig.Start();
    // Without the select bank loaded the set-up waits in chapter 0.
    rig.Frames(5);
    EXPECT_EQ(game->GetState(), GM_STATE_SELECT_SETUP);
    EXPECT_FALSE(rig.Contains("EnterSelectMode"));
}

// Exec options for the length of a test.
class ScopedOptions {
public:
    explicit ScopedOptions(std::initializer_list<ExecOption> options) {
        std::vector<std::string> words;
        for (ExecOption option : options) words.push_back(std::string("-") + GetExecOptionName(option));
        std::vector<const char*> argv = {"game"};
        for (const std::string& word : words) argv.push_back(word.c_str());
        testing::internal::CaptureStderr();
        ParseExecOptions(static_cast<int32_t>(argv.size()), argv.data());
        testing::internal::GetCapturedStderr();
    }
    ~ScopedOptions() { ParseExecOptions(0, nullptr); }
};

TEST(GameMgrAutoPlay, TypesFromTheOptions) {
    struct Case {
        std::initializer_list<ExecOption> options;
        int32_t first, second;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{EXEC_OPT_AUTOPLAY_AI_1P_NORMAL}, 1, 0},
        {{EXEC_OPT_AUTOPLAY_AI_1P_SMART, EXEC_OPT_AUTOPLAY_AI_1P_CUSTOM}, 2, 0},
        {{EXEC_OPT_AUTOPLAY_AI_2P_CUSTOM}, 0, 3},
        {{EXEC_OPT_AUTOPLAY_AI_2P_CUSTOM, EXEC_OPT_FPS_MAX_300}, 0, 2},
        {{EXEC_OPT_AUTOPLAY_AI_1P_NORMAL, EXEC_OPT_FPS_MAX_300}, 2, 0},
        {{EXEC_OPT_FPS_MAX_300}, 0, 0},
    };
    for (const Case& c : cases) {
        ScopedOptions options(c.options);
        EXPECT_EQ(GmMgr_GetAutoPlayType(0), c.first);
        EXPECT_EQ(GmMgr_GetAutoPlayType(1), c.second);
        EXPECT_EQ(GmMgr_GetAutoPlayType(2), 0);
        EXPECT_EQ(GmMgr_IsAutoPlay(), c.first != 0 || c.second != 0);
    }
}

// Auto play stops at its first game's end only when the environment asks for one game.
TEST(GameMgrAutoPlay, OneGameOfAutoPlayEndsWithTheGame) {
    ScopedOptions options({EXEC_OPT_AUTOPLAY_AI_1P_NORMAL, EXEC_OPT_AUTOPLAY_AI_2P_SMART});
    struct Case {
        const char* value;  // null: not set
        bool over;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, false, nullptr},
        {"0", false, nullptr},
        {"yes", false, "VO_AUTOPLAY_ONE_GAME=yes is neither 0 nor 1"},
        {"1", true, "auto play: its one game is over"},
    };
    for (const Case& c : cases) {
        GmMgr_ResetAutoPlayOver();
        if (c.value != nullptr) {
            setenv(kAutoPlayOneGameVariable, c.value, 1);
        } else {
            unsetenv(kAutoPlayOneGameVariable);
        }
        GameMgrRig rig(kGameGlobals);
        rig.Start();
        rig.Frame();
        EXPECT_TRUE(GmMgr_IsAutoPlay()) << "during the game, " << (c.value ? c.value : "unset");
        testsupport::PrintCapture capture;
        rig.Finish();
        EXPECT_EQ(GmMgr_IsAutoPlayOver(), c.over) << (c.value ? c.value : "unset");
        EXPECT_EQ(GmMgr_IsAutoPlay(), !c.over);
        EXPECT_EQ(GmMgr_GetAutoPlayType(0), c.over ? 0 : 1);
        EXPECT_EQ(GmMgr_GetAutoPlayType(1), c.over ? 0 : 2);
        if (c.message != nullptr) {
            EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        }
    }
    unsetenv(kAutoPlayOneGameVariable);
    GmMgr_ResetAutoPlayOver();
}

// Each stage's bank list names one bank of its own, loaded on demand (residency class 3).
const char* const kStageBankLists =
    "function eval(v) if type(v) == 'string' then return _G[v] end return v end\n"
    "BankList_Stage1 = { { 'BANK_E05', false, 0, 0 } }\n"
    "BankList_Stage2 = { { 'BANK_Stage2_CB', false, 0, 0 } }\n"
    "BankList_Stage3 = { { 'BANK_Stage3_BG2', false, 0, 0 } }\n"
    "BankList_Stage4 = { { 'BANK_Stage4_BG3', false, 0, 0 } }\n";

int32_t StageListBank(int32_t stage) {
    static const char* const kNames[4] = {"E05", "Stage2_CB", "Stage3_BG2", "Stage4_BG3"};
    return Bank_FindByName(kNames[stage]);
}

// A job manager for one test. Without a data manager a job ends as soon as it is stepped, so
// RunAll stands for the loads having run.
class JobQueue {
public:
    JobQueue() { JobMgr_Init(); }
    ~JobQueue() { JobMgr_Shutdown(); }
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;
    // The banks of the queued load jobs.
    static std::vector<int32_t> Loads() {
        std::vector<JobView> jobs(JOB_NODE_COUNT);
        jobs.resize(static_cast<size_t>(JobMgr_GetQueued(jobs.data(), JOB_NODE_COUNT)));
        std::vector<int32_t> banks;
        for (const JobView& job : jobs) {
            if (job.kind == JOB_KIND_BANK && job.type == JOB_BANK_LOAD) banks.push_back(job.argument & 0xFFFF);
        }
        return banks;
    }
    // Which of the four stage lists' banks are queued.
    static std::vector<bool> StageLoads() {
        const std::vector<int32_t> loads = Loads();
        std::vector<bool> queued;
        for (int32_t stage = 0; stage < 4; ++stage)
            queued.push_back(std::find(loads.begin(), loads.end(), StageListBank(stage)) != loads.end());
        return queued;
    }
    static void RunAll() { JobMgr_Step(); }
};

std::vector<bool> OnlyStage(int32_t stage) {
    std::vector<bool> queued(4, false);
    if (stage >= 0) queued[static_cast<size_t>(stage)] = true;
    return queued;
}

// Without the automated-test mode auto play shows no select screen: each chapter plays its own
// stage, which loads its bank list through the loading states, and playing it does not mark it
// cleared.
TEST(GameMgrAutoPlay, SkipsTheSelectScreenLoadsEachStagesBanksAndLeavesStagesUncleared) {
    ScopedOptions options({EXEC_OPT_AUTOPLAY_AI_1P_NORMAL});
    GameMgrRig rig(std::string(kGameGlobals) + kStageBankLists);
    JobQueue jobs;
    CGameMgr* game = rig.Start();
    for (int32_t chapter = 0; chapter < 4; ++chapter) {
        SCOPED_TRACE("chapter " + std::to_string(chapter));
        game->Main();  // state 2 (after state 0 in the first chapter)
        EXPECT_EQ(GmMgr_GetStageNo(), chapter);  // the chapter's own stage
        EXPECT_EQ(game->GetState(), GM_STATE_LOADING);
        EXPECT_EQ(game->GetSubState(), 8);  // 7 passed on the first loading frame
        EXPECT_EQ(JobQueue::StageLoads(), OnlyStage(chapter));
        // Stage index 3 starts without waiting for its loads; the others wait for theirs.
        rig.Frames(3);
        EXPECT_EQ(game->GetState(), chapter == 3 ? GM_STATE_IN_STAGE : GM_STATE_LOADING);
        JobQueue::RunAll();
        rig.Frames(2);
        EXPECT_EQ(game->GetState(), GM_STATE_IN_STAGE);
        const std::vector<ShellPacket> messages = rig.Messages();
        const uint8_t number = static_cast<uint8_t>(chapter + 1);
        EXPECT_EQ(PayloadOf(messages, GAME_MSG_STAGE_LOADING, 0), (std::vector<uint8_t>{number, 0}));
        EXPECT_EQ(PayloadOf(messages, GAME_MSG_STAGE_LOADING, 1), (std::vector<uint8_t>{number, 1}));
        EXPECT_EQ(CountOf(messages, GAME_MSG_STAGE_START), 1u);
        EXPECT_EQ(CountOf(messages, GAME_MSG_MISSION_SELECT_CHOSEN), 0u);
        if (chapter == 3) break;
        const bool cleared = game->IsStageCleared(chapter);  // index 1 is, from the configuration
        ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
        EXPECT_EQ(game->IsStageCleared(chapter), cleared);
        EXPECT_EQ(GmMgr_GetChapterNo(), chapter + 1);
    }
    // No select screen, nor its scene (not made and then taken down): none of its effects.
    EXPECT_FALSE(rig.Contains("EnterSelectMode"));
    EXPECT_FALSE(rig.Contains("CreateEffect effect 2/71"));
    EXPECT_FALSE(rig.Contains("CreateEffect effect 2/70"));
    // The boss of the last chapter takes the game out of play.
    GmMgr_Request(11);
    EXPECT_TRUE(GmMgr_IsFinalBossDefeated());
    EXPECT_FALSE(GmMgr_IsInPlayState());
}

// With the select screen (no auto play, or auto play in the automated-test mode) state 2 loads no
// stage's banks: the choice loads the chosen stage's, and the loading waits for them.
TEST(GameMgrSelectPath, TheChoiceLoadsTheChosenStagesBanks) {
    const std::initializer_list<ExecOption> modes[] = {
        {}, {EXEC_OPT_JENKINS_TEST_MODE, EXEC_OPT_AUTOPLAY_AI_1P_NORMAL}};
    for (const std::initializer_list<ExecOption>& mode : modes) {
        SCOPED_TRACE(std::to_string(mode.size()) + " options");
        ScopedOptions options(mode);
        {
            GameMgrRig rig(std::string(kGameGlobals) + kStageBankLists);
            JobQueue jobs;
            CGameMgr* game = rig.Start();
            game->Main();
            EXPECT_EQ(game->GetState(), GM_STATE_SELECT);
            EXPECT_EQ(JobQueue::StageLoads(), OnlyStage(-1));
            ASSERT_TRUE(rig.RunUntilState(GM_STATE_LOADING));
            EXPECT_EQ(GmMgr_GetStageNo(), 0);  // the countdown picked the cursor
            EXPECT_EQ(JobQueue::StageLoads(), OnlyStage(0));
            rig.Frames(3);
            EXPECT_EQ(game->GetState(), GM_STATE_LOADING);
            JobQueue::RunAll();
            rig.Frames(2);
            EXPECT_EQ(game->GetState(), GM_STATE_IN_STAGE);
            EXPECT_EQ(CountOf(rig.Messages(), GAME_MSG_MISSION_SELECT_CHOSEN), 1u);
        }
        App_ClearExitRequestForTest();  // the automated-test mode's end asks for the exit
    }
}

// The states no transition enters, each reached by number from the stage.
TEST(GameMgrRareStates, EachRunsItsStepsAndMovesOn) {
    struct Case {
        int32_t state;
        int32_t after;  // state after one frame
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // Coming soon: waits for its 2D slot.
        {GM_STATE_COMING_SOON, GM_STATE_COMING_SOON_WAIT, {"RemoveContinueCount"}},
        {GM_STATE_ENDING_START, GM_STATE_ENDING_WAIT, {"EnterEndingState"}},
        {GM_STATE_ENDING, GM_STATE_ENDING_SCREEN, {}},
        {GM_STATE_ENDING_WAIT, GM_STATE_ENDING_WAIT, {}},
        // Without automated-test mode the development list waits for a shot.
        {GM_STATE_DEVELOPMENT_SELECT, GM_STATE_DEVELOPMENT_SELECT, {}},
    };
    for (const Case& c : cases) {
        testsupport::SlotView slots;  // the coming-soon slot's scene
        GameMgrRig rig(kGameGlobals);
        CGameMgr* game = rig.Start();
        PlayToStage(rig);
        rig.log.clear();
        game->SetState(c.state);
        game->Main();
        EXPECT_EQ(game->GetState(), c.after) << c.state;
        int32_t last = -1;
        for (const std::string& call : c.calls) {
            const int32_t at = rig.IndexOf(call);
            EXPECT_GT(at, last) << c.state << " " << call;
            last = at;
        }
        if (c.state == GM_STATE_COMING_SOON) {
            EXPECT_EQ(GmMgr_GetQuitType(), 4);
            EXPECT_TRUE(A2dMgr_IsSlotUsed(139));
            rig.Frames(2);
            EXPECT_EQ(game->GetState(), GM_STATE_COMING_SOON_WAIT);
            A2dMgr_ReleaseSlot(139);  // an empty slot reads as ended
            game->Main();
            EXPECT_EQ(game->GetState(), GM_STATE_RETURN_TO_ATTRACT);  // through the game-over finish
            EXPECT_TRUE(rig.Contains("SetFogEnabled 0"));
        }
        if (c.state == GM_STATE_ENDING_START) {
            EXPECT_FLOAT_EQ(KaGetClearColor()[3], 0.1f);
        }
    }
}

TEST(GameMgrRareStates, EndingScreenFinishLeadsToTheFinalResult) {
    GameMgrRig rig(kGameGlobals);
    CGameMgr* game = rig.Start();
    PlayToStage(rig);
    game->SetState(GM_STATE_ENDING);
    game->Main();
    GmMgr_Request(8);  // accepted only while the ending screen is up
    EXPECT_EQ(game->GetState(), 19);
    rig.log.clear();
    game->Main();
    // Final flag unset: through state 20 to the final result.
    EXPECT_TRUE(rig.Contains("CreateFinalResult 2 5"));
    EXPECT_EQ(GmMgr_GetQuitType(), 3);
}

TEST(GameMgrRareStates, AutomatedTestPicksTheStageFromTheFile) {
    struct Case {
        const char* file;  // null: no file
        int32_t after;
        int32_t stage;
    };
    const Case cases[] = {
        {"2\n", GM_STATE_LOADING, 2},
        {"9\n", GM_STATE_LOADING, 3},  // clamped
        {"x\n", GM_STATE_SELECT, -1},  // unreadable: as if missing
        {nullptr, GM_STATE_SELECT, -1},
    };
    for (const Case& c : cases) {
        ScopedOptions options({EXEC_OPT_JENKINS_TEST_MODE});
        GameMgrRig rig(kGameGlobals);
        std::remove(GmMgr_AutoTestStagePath().c_str());
        if (c.file != nullptr) rig.folder.Write("autoteststage.txt", c.file);
        CGameMgr* game = rig.Start();
        game->Main();  // state 0 to the select screen
        game->SetState(GM_STATE_DEVELOPMENT_SELECT);
        game->Main();
        EXPECT_EQ(game->GetState(), c.after) << (c.file != nullptr ? c.file : "none");
        if (c.stage >= 0) {
            EXPECT_EQ(GmMgr_GetStageNo(), c.stage);
        }
    }
}

// The stage script's end-of-test signal ends the program only in the automated-test mode; the
// other signals never do.
TEST(GameMgrAutomatedTest, TheEndOfTestSignalRequestsTheExitOnlyInThatMode) {
    struct Case {
        std::initializer_list<ExecOption> options;
        int32_t signal;
        bool exits;
    };
    const Case cases[] = {
        {{EXEC_OPT_JENKINS_TEST_MODE}, SIGNAL_AUTO_TEST_ENDED, true},
        {{EXEC_OPT_JENKINS_TEST_MODE, EXEC_OPT_AUTOPLAY_AI_1P_NORMAL}, SIGNAL_AUTO_TEST_ENDED, true},
        {{}, SIGNAL_AUTO_TEST_ENDED, false},
        {{EXEC_OPT_AUTOPLAY_AI_1P_NORMAL}, SIGNAL_AUTO_TEST_ENDED, false},
        {{EXEC_OPT_JENKINS_TEST_MODE}, SIGNAL_SCENE_STARTED, false},
        {{EXEC_OPT_JENKINS_TEST_MODE}, 8, false},
    };
    for (const Case& c : cases) {
        ScopedOptions options(c.options);
        GameMgrRig rig(kGameGlobals);
        CGameMgr* game = rig.Start();
        game->Main();
        App_ClearExitRequestForTest();
        ScriptMgr_SendSignal(c.signal);
        EXPECT_EQ(App_IsExitRequested(), c.exits) << "signal " << c.signal << ", " << c.options.size() << " options";
        App_ClearExitRequestForTest();
    }
}

TEST(GameMgrDevelopmentSelect, TheGridAndAShotOnACellStartThatStageAndScene) {
    const struct {
        float x, y;
        bool hit;
        int32_t stage, scene;
    } cells[] = {{0, 0, true, 0, 0},       {319, 89, true, 0, 0},   {320, 90, true, 1, 1},
                 {1279, 719, true, 3, 7},  {1280, 10, false, 0, 0}, {-1, 10, false, 0, 0},
                 {10, 720, false, 0, 0}};
    for (const auto& c : cells) {
        DevelopmentPick pick{-9, -9};
        EXPECT_EQ(DevelopmentSelect_HitTest(c.x, c.y, &pick), c.hit) << c.x << "," << c.y;
        if (!c.hit) continue;
        EXPECT_EQ(pick.stage, c.stage) << c.x << "," << c.y;
        EXPECT_EQ(pick.scene, c.scene) << c.x << "," << c.y;
    }

    GameMgrRig rig(kGameGlobals);
    CGameMgr* game = rig.Start();
    game->Main();
    MlTaskSystem guns;
    GunMgr_Create(new MlTask(&guns));
    game->SetState(GM_STATE_DEVELOPMENT_SELECT);
    game->Main();
    EXPECT_EQ(game->GetState(), GM_STATE_DEVELOPMENT_SELECT) << "no shot yet";
    // The centre of stage 3, scene 5 (800, 495 of 1280 x 720) as the gun's screen bytes.
    GunRecord& gun = GunMgr_Get()->m_Records[0][0];
    gun.ShotX = static_cast<uint8_t>(800.0f / 1280.0f * 255.0f + 0.5f);
    gun.ShotY = static_cast<uint8_t>(495.0f / 720.0f * 255.0f + 0.5f);
    gun.ShotPress = 1;
    game->Main();
    gun.ShotPress = 0;
    EXPECT_EQ(game->GetState(), GM_STATE_LOADING);
    EXPECT_EQ(GmMgr_GetStageNo(), 2);
    EXPECT_EQ(GmMgr_GetSceneNo(), 5);
}

TEST(GameMgrHover, OpenRectanglesAndTheLastStage) {
    const bool none[4] = {false, false, false, false};
    const bool three[4] = {true, true, true, false};
    const bool first[4] = {true, false, false, false};
    struct Case {
        float x, y;
        const bool* cleared;
        int32_t stage;
    };
    const Case cases[] = {
        {600, 800, none, 0},   {460, 800, none, -1}, {461, 621, none, 0},  {200, 500, none, 1},
        {900, 400, none, 2},   {1060, 400, none, -1}, {600, 800, first, -1}, {500, 500, three, 3},
        {292, 500, three, -1}, {200, 500, three, -1}, {0, 0, none, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GmMgr_HoverStage(c.x, c.y, c.cleared), c.stage) << c.x << " " << c.y;
}

TEST(GameMgrEntries, NoManagerAnswers) {
    EXPECT_FALSE(GmMgr_Exists());
    EXPECT_EQ(GmMgr_GetState(), 0);
    EXPECT_FALSE(GmMgr_IsInPlayState());
    EXPECT_FALSE(GmMgr_IsInStage());
    EXPECT_FALSE(GmMgr_IsLoading());
    EXPECT_EQ(GmMgr_GetChapterNo(), -1);
    EXPECT_EQ(GmMgr_GetStageNo(), -1);
    EXPECT_EQ(GmMgr_GetChapterStage(-1), -1);
    EXPECT_EQ(GmMgr_GetSceneNo(), 0);
    EXPECT_EQ(GmMgr_GetStartSceneNo(), 0);
    EXPECT_EQ(GmMgr_GetLastChapterNo(), 3);
    EXPECT_FALSE(GmMgr_IsFinalBossDefeated());
    EXPECT_EQ(GmMgr_GetCanKill(), 0);
    EXPECT_EQ(GmMgr_GetPlayerDelayEnter(), 0);
    EXPECT_EQ(GmMgr_GetDefaultPickedItem(), 0);
    EXPECT_EQ(GmMgr_SetFinalFlag(1), 0);
    EXPECT_EQ(GmMgr_OnPlayerEntered(0), 0);
    EXPECT_EQ(GmMgr_GetGameScore(), 0);
    EXPECT_EQ(GmMgr_GetPlayerGameScore(0), 0);
    EXPECT_FALSE(GmMgr_CheckAutoPlaySkipLoop(1));
    EXPECT_EQ(GmMgr_GetCurrentCameraGlobalIndex(), -1);
    EXPECT_STREQ(GmMgr_GetCurrentCameraEntry(), "");
    EXPECT_EQ(GmMgr_Create(), nullptr);  // no mode controller
}

TEST(GameMgrEntries, SettersAndPlayStatePredicates) {
    GameMgrRig rig(kGameGlobals);
    CGameMgr* game = rig.Start();
    EXPECT_EQ(GmMgr_GetCanKill(), 1);
    GmMgr_SetCanKill(5);
    EXPECT_EQ(GmMgr_GetCanKill(), 1);
    GmMgr_SetCanKill(0);
    EXPECT_EQ(GmMgr_GetCanKill(), 0);
    GmMgr_SetPlayerDelayEnter(7);
    EXPECT_EQ(GmMgr_GetPlayerDelayEnter(), 1);
    GmMgr_SetDefaultPickedItem(1);
    EXPECT_EQ(GmMgr_GetDefaultPickedItem(), 1);
    EXPECT_EQ(GmMgr_SetFinalFlag(1), 1);
    EXPECT_FALSE(GmMgr_IsInPlayState());  // state 0
    ASSERT_TRUE(rig.RunUntilState(GM_STATE_LOADING));
    EXPECT_TRUE(GmMgr_IsLoading());
    EXPECT_TRUE(GmMgr_IsInPlayState());
    ASSERT_TRUE(rig.RunUntilState(GM_STATE_IN_STAGE));
    EXPECT_TRUE(GmMgr_IsInStage());
    EXPECT_GT(GmMgr_GetFrameCount(), 100u);
    EXPECT_EQ(GmMgr_GetGameTimeNOGS(), static_cast<double>(GmMgr_GetFrameCount()));

    // The Draw light of stage index 0: elevation and azimuth 0, colour 0, strength 60.
    game->Draw();
    EXPECT_EQ(rig.render.lights, 1);
    EXPECT_FLOAT_EQ(rig.render.lightDirection[0], 1.0f);
    EXPECT_FLOAT_EQ(rig.render.lightDirection[1], 0.0f);
    EXPECT_TRUE(rig.Contains("SetParallelLight 0 2 60"));
    EXPECT_TRUE(rig.Contains("LightOff 0 0"));  // stage start switches the common lights 0 and 1 off
    EXPECT_TRUE(rig.Contains("LightOff 0 1"));
    game->HandleRequest(0);
    game->Draw();  // only in state 7
    EXPECT_EQ(rig.render.lights, 1);
}

}  // namespace
