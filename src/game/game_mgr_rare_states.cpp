// The play states no transition of the game enters on its own: the development stage pick, the
// coming-soon end and the ending sequence. They stay reachable by state number.
#include "cabinet/credit/credit_mgr.h"
#include "game/attract_tasks.h"
#include "game/development_select.h"
#include "game/game_mgr.h"
#include "game/game_mgr_banks.h"
#include "game/game_mgr_entries.h"
#include "player/player_game_calls.h"
#include "scenegfx/system/ka_system.h"
#include "sound/sound_mgr.h"
#include "ui/ui_game_calls.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr int32_t kComingSoonSlot = 139;

}  // namespace

// In automated-test mode the stage comes from its file; otherwise the development list waits
// for a shot on a stage and scene (it is drawn in Draw). The current chapter plays the pick.
int32_t CGameMgr::StateDevelopmentSelect() {
    DevelopmentPick pick{-1, 0};
    if (GmMgr_IsAutomatedTestMode()) {
        pick.stage = GmMgr_ReadAutoTestStage(GmMgr_AutoTestStagePath());
        if (pick.stage < 0) {
            m_State = GM_STATE_SELECT_SETUP;
            return 1;
        }
    } else if (!DevelopmentSelect_TakeShot(&pick)) {
        return 0;
    }
    const int32_t stage = pick.stage;
    if (m_Chapter >= 0 && m_Chapter < 4) m_ChapterStage[m_Chapter] = stage;
    m_SelectCursor = stage;
    m_Scene = pick.scene;
    m_StartScene = pick.scene;
    GmMgr_RequestStageBanks(stage, m_StartScene);
    m_State = GM_STATE_LOADING_START;
    m_SubState = 7;
    return 1;
}

int32_t CGameMgr::StateComingSoon() {
    UIMgr_RemoveContinueCount();
    SoundMgr_StopAll(0);
    A2dMgr_CreateSlot(kComingSoonSlot, 0x20000, 7, 0);
    A2dMgr_PlayFrames(kComingSoonSlot, 0.0f, 239.0f);
    SoundMgr_PlaySE(10 << 16 | 118, 1.0f);
    GmMgr_SetQuitType(4);
    m_State = GM_STATE_COMING_SOON_WAIT;
    return 1;
}

int32_t CGameMgr::StateComingSoonWait() {
    if (!A2dMgr_IsEnded(kComingSoonSlot)) return 0;
    A2dMgr_ReleaseSlot(kComingSoonSlot);
    m_State = GM_STATE_GAME_OVER_FINISH;
    return 1;
}

int32_t CGameMgr::StateEndingStart() {
    float clear[4];
    const float* current = KaGetClearColor();
    for (int32_t i = 0; i < 3; ++i) clear[i] = current[i];
    clear[3] = 0.1f;
    KaSetClearColorRGBA(clear);
    CreditMgr_SetDisplayVisible(0);
    PlayerMgr_EnterEndingState();
    m_State = GM_STATE_ENDING_WAIT;
    return 1;
}

int32_t CGameMgr::StateEnding() {
    CreditMgr_SetDisplayVisible(0);
    EndingScreen_Create(this);
    m_State = GM_STATE_ENDING_SCREEN;
    return 1;
}
