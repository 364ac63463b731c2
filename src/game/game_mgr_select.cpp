// States 2 and 3 of the game manager: the stage-select set-up and the choice.
#include <cmath>

#include "app/exec_options.h"
#include "app/frame_capture.h"
#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "enemy/enemy_mgr_services.h"
#include "game/data_mgr.h"
#include "game/game_mgr.h"
#include "game/game_mgr_banks.h"
#include "game/game_mgr_select_scene.h"
#include "game/game_mgr_select_screen.h"
#include "game/game_setting.h"
#include "game/job_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "render/render_channel_services.h"
#include "render/render_game_calls.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/ui_game_calls.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

// The longest wait a select screen's countdown takes, in seconds.
constexpr float kSelectWaitLimit = 3600.0f;

// A wait in seconds from the configuration scripts; outside [0, kSelectWaitLimit] (NaN,
// infinities, 1e30 among them) it reads 0, the value of a missing key, after one warning.
float WaitSeconds(const char* key) {
    return GetScriptGlobalNumberChecked(key, 0.0f, kSelectWaitLimit, 0.0f);
}

constexpr int32_t kSelectBank = 124;
// One slot per stage, 84 to 87. They lie within the range 80 to 99 that StateSelect releases at
// the end; the wipe slot does not and is released by itself.
constexpr int32_t kSelectZoomSlot = 84;
constexpr int32_t kSelectWipeSlot = 626;
// Frames from the choice after which the closing wipe starts even when the zoom has not ended.
constexpr float kSelectZoomTimeLimit = 300.0f;

// The countdown as StateSelectSetup left it; ChooseStage subtracts the remaining time from it to
// get the seconds used.
float g_SelectInitialCountdown = 0.0f;
bool g_SelectFinished = false;

// The package goes into the upper 16 bits and the cue into the lower: package 10, cue 42 is
// 655402.
void SelectPlaySE(int32_t package, int32_t cue) {
    SoundMgr_PlaySE(package << 16 | cue, 1.0f);
}

// A slot not in use counts as ended, so a missing animation cannot block a step that waits for it.
bool SelectSlotEnded(int32_t slot) {
    return !A2dMgr_IsSlotUsed(slot) || A2dMgr_IsEnded(slot);
}

// Open rectangles of the four targets on the gun's screen.
struct SelectRect {
    float x0, x1, y0, y1;
};
// Indexed by stage. The first three do not overlap each other, but the fourth overlaps them: (500,
// 700) lies in both the first and the last. GmMgr_HoverStage therefore never tests the last one
// together with the others.
constexpr SelectRect kSelectRects[4] = {
    {460, 878, 620, 964}, {117, 424, 341, 658}, {724, 1060, 208, 546}, {292, 728, 307, 793}};

bool SelectInside(const SelectRect& rect, float x, float y) {
    return x > rect.x0 && x < rect.x1 && y > rect.y0 && y < rect.y1;
}

}  // namespace

bool GmMgr_IsStageSelectFinished() { return g_SelectFinished; }
float GmMgr_GetInitialSelectCountdown() { return g_SelectInitialCountdown; }

// Stage 3 becomes a target only when the first three are cleared, and is then the only one.
// Whether it is cleared itself plays no part. A point outside the open targets, or exactly on an
// edge, gives -1.
int32_t GmMgr_HoverStage(float x, float y, const bool cleared[4]) {
    if (cleared[0] && cleared[1] && cleared[2]) return SelectInside(kSelectRects[3], x, y) ? 3 : -1;
    for (int32_t stage = 0; stage < 3; ++stage) {
        if (!cleared[stage] && SelectInside(kSelectRects[stage], x, y)) return stage;
    }
    return -1;
}

// Prepares the screen that StateSelect then runs, or goes straight to loading under auto play. A
// return of 0 leaves the state unchanged, so the next call starts again from the top; what
// precedes that return must bear being repeated.
int32_t CGameMgr::StateSelectSetup() {
    g_SelectFinished = false;
    UIMgr_EnableDisp(0, 1);
    UIMgr_EnableDisp(1, 1);
    const bool autoPlay = GmMgr_IsAutoPlay();
    const bool selectOn = GameSetting_IsSelectStageOn();
    // Only the first chapter with the select shown waits for the bank. The wait comes before the
    // resets, so nothing has been torn down while it lasts.
    if (!autoPlay && selectOn && m_Chapter == 0 && !DataMgr_IsBankLoaded(kSelectBank)) return 0;

    // The old stage's banks and state go before either path below creates or requests anything;
    // done later, the clean-up would hit the new objects.
    CompositorManager_Reset();
    CompositorMgr_EnableTechnique(5, 1);
    JobMgr_FreeBanksOfResidency(3);
    ScriptMgr_Reset();
    SceneMgr_RegisterScriptConstants();
    EnemyMgr_ResetStage();
    SoundMgr_Reset();
    // In the automated-test mode auto play takes the normal path through the select screen instead
    // of this shortcut.
    if (autoPlay && !IsExecOptionSet(EXEC_OPT_JENKINS_TEST_MODE)) {
        // No select is shown, so none of its scene is made (its robots and previews would stand
        // in the stage's); only a previous select's objects go.
        GmMgr_SelectRemoveScene();
        m_Scene = 0;
        m_StartScene = 0;
        // The banks of the previous stage went with class 3 above: every stage loads its own list,
        // as a chosen one does.
        GmMgr_RequestStageBanks(GetStageNo(), m_StartScene);
        m_State = GM_STATE_LOADING_START;
        m_SubState = 7;
        return 1;
    }

    bool cleared[4];
    for (int32_t stage = 0; stage < 4; ++stage) cleared[stage] = IsStageCleared(stage);
    GmMgr_SelectCreateScene(cleared);
    m_SubState = 3;
    SoundMgr_PlayBGM(23, -1.0f, 30.0f, 1.0f, false);
    SoundMgr_SetBGMVolume(0.85f);
    SelectPlaySE(10, 42);
    // Starting from nothing pointed at, the first target a player aims at counts as newly entered
    // in StateSelect and gets its sound and preview.
    for (int32_t& pointed : m_PrevPointed) pointed = 0;
    m_Hover[0] = m_Hover[1] = -1;
    PanelMgr_PlayLedPattern(LED_PATTERN_STAGE_SELECT);
    SysData_StartNonPlayTime(3, -1, 0);
    m_State = GM_STATE_SELECT;
    m_SelectTime = 0.0f;
    PlayerMgr_EnterSelectMode();
    PlayerMgr_ResetHoldMode(-1);

    // The cursor starts on the first stage not yet cleared, or on 3 when the first three are done:
    // with 0 and 2 cleared it is 1. It is also the choice made when time runs out and nobody has
    // aimed at a target, so it must be set before the screen is built from it.
    const bool lastStage = IsStageCleared(0) && IsStageCleared(1) && IsStageCleared(2);
    if (lastStage) {
        SceneMgr_RequestBankLoad(84, 1);
        SceneMgr_RequestBankLoad(88, 1);
        m_SelectCursor = 3;
    } else {
        m_SelectCursor = 0;
        while (m_SelectCursor < 3 && IsStageCleared(m_SelectCursor)) ++m_SelectCursor;
    }
    GmMgr_SelectCreateScreen(cleared, selectOn, m_SelectCursor);
    // Once the buttons and the label have faded in.
    FrameCapture_Request("stage_select", 30);
    GmMgr_SelectCreatePreviews(cleared, m_SelectCursor);

    // -1 means that no seconds are shown; StateSelect leaves the panel alone as long as this stays
    // negative.
    m_LastShownSecond = -1;
    if (!selectOn) {
        UIMgr_EnableDisp(0, 0);
        UIMgr_EnableDisp(1, 0);
        static const char* const kAutoWait[4] = {"AUTO_SELECT_STAGE1_WAIT_TIME", "AUTO_SELECT_STAGE2_WAIT_TIME",
                                                 "AUTO_SELECT_STAGE3_WAIT_TIME", "AUTO_SELECT_STAGE4_WAIT_TIME"};
        for (int32_t stage = 0; stage < 4; ++stage) {
            if (!IsStageCleared(stage)) {
                // The countdown runs in frames, 60 to the second, so a wait of 15 becomes 900. A
                // wait of 0 lets StateSelect choose on its first pass.
                m_Countdown = WaitSeconds(kAutoWait[stage]) * 60.0f;
                break;
            }
        }
    } else {
        PlayerMgr_ResetHoldMode(-1);
        // With the first two cleared there is just one stage left to offer, so its automatic wait
        // applies and no countdown panel is made.
        if (IsStageCleared(0) && IsStageCleared(1)) {
            m_Countdown = WaitSeconds(IsStageCleared(2) ? "AUTO_SELECT_STAGE4_WAIT_TIME"
                                                                  : "AUTO_SELECT_STAGE3_WAIT_TIME") *
                          60.0f;
        } else {
            m_Countdown = WaitSeconds("SELECT_STAGE_WAIT_TIME") * 60.0f;
            m_LastShownSecond = static_cast<int32_t>(m_Countdown / 60.0f);  // the countdown panel is up
            GmMgr_SelectCreateCountdownPanel();
            GmMgr_SelectShowSeconds(m_LastShownSecond);
        }
    }
    // Taken after all the branches above, since each sets its own wait.
    g_SelectInitialCountdown = m_Countdown;
    return 1;
}

// Reached from StateSelect by a shot or by the end of the countdown. It records the stage, reports
// it, and moves to sub-state 4; the stage's banks are requested only once the closing animation is
// over.
void CGameMgr::ChooseStage(int32_t stage) {
    m_Scene = 0;
    m_StartScene = 0;
    if (m_Chapter >= 0 && m_Chapter < 4) m_ChapterStage[m_Chapter] = stage;
    m_SelectCursor = stage;
    // An expired countdown counts as -1, not 0, which keeps it apart from a shot in the last
    // second. From 30 seconds, a shot with 1200 frames left gives 10 elapsed, one in the last
    // second 30, and a time-out 31.
    const int32_t remaining = m_Countdown > 0.0f ? static_cast<int32_t>(m_Countdown / 60.0f) : -1;
    const int32_t elapsed = static_cast<int32_t>(g_SelectInitialCountdown / 60.0f) - remaining;
    // The stage is sent counted from 1, and of the elapsed seconds only the low byte goes out.
    const uint8_t payload[2] = {static_cast<uint8_t>(stage + 1), static_cast<uint8_t>(elapsed & 0xFF)};
    ShellMgr_Send(GAME_MSG_MISSION_SELECT_CHOSEN, payload, 2);
    SoundMgr_StopBGM(-1.0f);
    // Package and cue for each stage. Stage 3 plays its voice before its button animation is
    // started, the others after it.
    static const int32_t kVoices[4][2] = {{15, 34}, {14, 318}, {14, 430}, {15, 173}};
    if (stage == 3) SelectPlaySE(kVoices[stage][0], kVoices[stage][1]);
    A2dMgr_PlayFrames(kSelectButtonSlot + stage, 120.0f, 149.0f);
    A2dMgr_SetLoop(kSelectButtonSlot + stage, true);
    A2dMgr_SetSpeed(kSelectButtonSlot + stage, 3.0f);
    if (stage != 3) SelectPlaySE(kVoices[stage][0], kVoices[stage][1]);
    UIMgr_EnableDisp(0, 0);
    UIMgr_EnableDisp(1, 0);
    m_SubState = 4;
    for (int32_t slot = 89; slot <= 91; ++slot) A2dMgr_ReleaseSlot(slot);
    m_SelectAnimTime = 0.0f;
    SoundMgr_FadeStream(SoundMgr_GetCurrentBGMStream(), 100, 0.0f, true);
}

// Sub-state 3 takes the choice, 4 holds the chosen button, 5 waits for the zoom and 6 for the wipe
// before handing over to loading. Only sub-state 3 gets past the switch to the aiming and
// countdown code.
int32_t CGameMgr::StateSelect() {
    GmMgr_SelectAdvanceCamera();
    if (m_SubState != 3) {
        for (int32_t player = 0; player < 2; ++player) UIMgr_SetShootPointState(player, 2);
    }
    const float delta = FrameTimer_GetDeltaNOGS();
    const bool selectOn = GameSetting_IsSelectStageOn();
    switch (m_SubState) {
        case 0:
            if (A2dMgr_GetFrame(kSelectFrameSlot) <= 58.0f) return 0;
            m_SubState = 3;
            return 0;
        case 1:
        case 2: m_SubState = 3; return 0;
        case 3: break;
        case 4:
            // ChooseStage sets the time to 0, so this plays when the sub-state begins and not
            // again once the time has moved on.
            if (m_SelectAnimTime == 0.0f) PanelMgr_PlayLedPattern(LED_PATTERN_STAGE_SELECT_DECIDED);
            m_SelectAnimTime += delta;
            GmMgr_SelectAnimateChoice(m_SelectCursor, m_SelectAnimTime, 60.0f);
            // The time is not set back here, so the limits in sub-states 5 and 6 also count from
            // the choice.
            if (m_SelectAnimTime >= 150.0f) {
                m_SubState = 5;
                A2dMgr_PlayFrames(kSelectFrameSlot, 210.0f, 239.0f);
                for (int32_t i = 0; i < 4; ++i) A2dMgr_PlayFrames(GmMgr_SelectLabelSlot() + i, 210.0f, 239.0f);
                A2dMgr_PlayFrames(kSelectZoomSlot + m_SelectCursor, 225.0f, 299.0f);
            }
            return 0;
        case 5:
            m_SelectAnimTime += delta;
            GmMgr_SelectAnimateChoice(m_SelectCursor, m_SelectAnimTime, 180.0f);
            // A zoom whose animation cannot play (no 2D data) must not hold the screen: past the
            // time the zoom takes, the wipe starts anyway.
            if (SelectSlotEnded(kSelectZoomSlot + m_SelectCursor) || m_SelectAnimTime > kSelectZoomTimeLimit) {
                A2dMgr_PlayFrames(kSelectWipeSlot, 29.0f, 0.0f);
                m_SubState = 6;
            }
            return 0;
        case 6:
            m_SelectAnimTime += delta;
            GmMgr_SelectAnimateChoice(m_SelectCursor, m_SelectAnimTime, 0.0f);
            for (int32_t player = 0; player < 2; ++player) {
                if (PlayerMgr_IsPlaying(player, 0) != 0) UIMgr_SetShootPointType(player, 4);
            }
            if (!SelectSlotEnded(kSelectWipeSlot) && m_SelectAnimTime <= 240.0f) return 0;
            // Requested before the state changes to loading; ChooseStage has already stored the
            // stage and start scene used here.
            GmMgr_RequestStageBanks(GetStageNo(), m_StartScene);
            SysData_StopNonPlayTime(3, -1, 0);
            for (int32_t slot = 80; slot <= 99; ++slot) A2dMgr_ReleaseSlot(slot);
            A2dMgr_ReleaseSlot(kSelectWipeSlot);
            GmMgr_SelectRemoveScene();
            g_SelectFinished = true;
            m_State = GM_STATE_LOADING_START;
            m_SubState = 7;
            UIMgr_EnableDisp(0, 0);
            UIMgr_EnableDisp(1, 0);
            return 0;
        default: return 0;
    }

    bool cleared[4];
    for (int32_t stage = 0; stage < 4; ++stage) cleared[stage] = IsStageCleared(stage);
    for (int32_t player = 0; player < 2; ++player) {
        // Cleared on every pass, so a player who stops playing or aims away leaves no target
        // behind for the shot test or the time-out below.
        m_Hover[player] = -1;
        if (!selectOn || PlayerMgr_IsPlaying(player, 0) == 0) continue;
        float x = 0.0f;
        float y = 0.0f;
        GunMgr_GetShotPosition(&x, &y, static_cast<uint8_t>(player), 0);
        m_Hover[player] = GmMgr_HoverStage(x, y, cleared);
        UIMgr_SetShootPointType(player, 6);
        UIMgr_SetShootPointState(player, 0);
        GmMgr_SelectUpdateCursor(player, m_Hover[player] >= 0);
    }
    m_SelectTime += delta;
    if (m_SelectTime > 20.0f) GmMgr_SelectPingPong();
    for (int32_t stage = 0; stage < 4; ++stage) {
        // Works on changes, not on the aim itself: sound and preview start when a target is first
        // pointed at and end when the last player leaves it. A second player joining the same
        // target triggers nothing.
        const int32_t pointed = m_Hover[0] == stage || m_Hover[1] == stage ? 1 : 0;
        if (pointed != 0 && m_PrevPointed[stage] == 0) {
            // The cursor stays here after the players aim away, so it remembers the last target
            // entered. If two are entered in the same pass, the higher stage number wins.
            m_SelectCursor = stage;
            if (stage != 3) {
                GmMgr_SelectSetCursorScene(stage);
                SelectPlaySE(10, 44);
                GmMgr_SelectPointStage(stage, cleared);
            }
        } else if (pointed == 0 && m_PrevPointed[stage] != 0 && stage != 3) {
            GmMgr_SelectUnpointStage(stage);
        }
        m_PrevPointed[stage] = pointed;
    }

    GmMgr_SelectRefreshSecondEffect();
    m_Countdown -= delta;
    if (selectOn && m_LastShownSecond >= 0) {
        // The fraction is cut off, so a start at 900 frames shows 15, and one frame later, at 899,
        // the panel changes to 14 with its sound.
        const int32_t second = m_Countdown > 0.0f ? static_cast<int32_t>(m_Countdown / 60.0f) : 0;
        if (second != m_LastShownSecond) {
            m_LastShownSecond = second;
            SelectPlaySE(10, 43);
            GmMgr_SelectShowSeconds(second);
            A2dMgr_PlayFrames(kSelectPanelSlot + 1, 0.0f, 30.0f);
            A2dMgr_PlayFrames(kSelectPanelSlot + 2, 0.0f, 30.0f);
        }
    }
    if (m_Countdown > 0.0f) {
        if (!selectOn) return 0;
        // Player 0 is asked first and the first hit returns, so when both shoot in one pass player
        // 0's stage is taken. A shot that hits no target does nothing.
        for (int32_t player = 0; player < 2; ++player) {
            if (PlayerMgr_IsPlaying(player, 0) == 0 || m_Hover[player] < 0) continue;
            if (GunMgr_IsShotPressed(static_cast<uint8_t>(player), 0) != 0) {
                SelectPlaySE(10, 45);
                ChooseStage(m_Hover[player]);
                return 0;
            }
        }
        return 0;
    }
    // When time is up player 0's target goes first, then player 1's, then the cursor. With the
    // select turned off both hovers are -1, so the cursor from the set-up decides.
    const int32_t choice = m_Hover[0] >= 0 ? m_Hover[0] : m_Hover[1] >= 0 ? m_Hover[1] : m_SelectCursor;
    SelectPlaySE(10, 45);
    ChooseStage(choice);
    return 0;
}
