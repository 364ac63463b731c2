/*
 * Runs one ranking screen as a task, from building its rows to ending itself. The constructor
 * converts both stored tables into display rows, Pre creates the 2D slots and fills in the sprites
 * once the pause manager lets it run, and Main then counts the display time down. At zero an
 * attract ranking asks the mode controller to advance, while one shown after a game kills itself
 * and raises the game manager's done flag. Main does nothing until Pre has set m_Ready.
 */
#include "game/ranking.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/sysdata/rank_data.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "game/mode_task_services.h"
#include "game/sprite_image_swap.h"
#include "sound/sound_mgr.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr int32_t kRankingSlotBack = 681;
constexpr int32_t kRankingSlotFrame = 682;
constexpr int32_t kRankingSlotSingle = 683;
constexpr int32_t kRankingSlotBoth = 684;
constexpr int32_t kRankingSlotHighlight = 685;
constexpr uint32_t kRankingSlotFlags = 0x20000;
constexpr int32_t kRankingSlotValue = 7;
// Compared with the time remaining, not the time elapsed: from a start of 660 the highlight
// appears once 160 has been counted off.
constexpr float kRankingHighlightAt = 500.0f;
constexpr float kRankingRowHeight = 66.5f;
constexpr int32_t kRankingShowSound = 0xA006B;
constexpr int32_t kRankingHighlightSound = 0xA006C;
constexpr uint32_t kRankingHeadingFirst = 0xC07B8;
constexpr uint32_t kRankingHeadingSourceFirst = 0x1A0CA0;
constexpr int32_t kRankingHeadingCount = 6;

}  // namespace

CRanking::CRanking(MlTask* parent, int32_t twoPlayer, int32_t attract)
    : MlTask(parent), m_TwoPlayer(twoPlayer), m_Attract(attract) {
    // Both tables are converted whichever one is shown. A null table leaves its rows all zero, and
    // zero is a valid digit, letter and grade, not the blank.
    if (const RankEntry* single = SysData_GetRankData()) {
        for (int32_t i = 0; i < kRankingRowCount; ++i) Ranking_BuildRow(single[i], &m_SingleRows[i]);
    }
    if (const RankEntryBoth* both = SysData_GetRankDataBoth()) {
        for (int32_t i = 0; i < kRankingRowCount; ++i) Ranking_BuildRow(both[i], &m_BothRows[i]);
    }
    // Copied here because the destructor sets the game manager's value back to -1.
    m_HighlightRow = GmMgr_GetRankingHighlight();
    PanelMgr_PlayLedPattern(ModeCtrl_IsAttractMode(true) ? LED_PATTERN_ADV_LOGO : LED_PATTERN_RANKING);
}

CRanking::~CRanking() {
    GmMgr_SetRankingHighlight(-1);
    // Names both table slots and the highlight, although one ranking creates only one table slot
    // and an attract ranking no highlight.
    for (int32_t slot : {kRankingSlotFrame, kRankingSlotBack, kRankingSlotSingle, kRankingSlotBoth, kRankingSlotHighlight}) {
        A2dMgr_ReleaseSlot(slot);
    }
}

void CRanking::ShowRows() {
    const RankingSpriteData& data = Ranking_SpriteData();
    for (int32_t i = 0; i < kRankingRowCount; ++i) {
        if (m_TwoPlayer != 0) {
            Ranking_ShowRow(m_BothRows[i], data.bothRows[i], data);
        } else {
            Ranking_ShowRow(m_SingleRows[i], data.singleRows[i], data);
        }
    }
    // Language 1 takes its headings from a parallel run of six images, pairing 0xC07B8 + i with
    // 0x1A0CA0 + i.
    if (GameSetting_GetLanguage() == 1) {
        for (int32_t i = 0; i < kRankingHeadingCount; ++i) {
            SpriteImageSwap(kRankingHeadingFirst + static_cast<uint32_t>(i), kRankingHeadingSourceFirst + static_cast<uint32_t>(i));
        }
    }
}

void CRanking::Pre() {
    // Until the pause manager allows it the setup is retried on every call; m_Ready, set at the
    // end, then keeps it from running twice.
    if (m_Ready || !g_CPauseMgr.IsRunning(1)) return;
    A2dMgr_CreateSlot(kRankingSlotBack, kRankingSlotFlags, kRankingSlotValue, 0);
    A2dMgr_CreateSlot(kRankingSlotFrame, kRankingSlotFlags, kRankingSlotValue, 0);
    A2dMgr_CreateSlot(m_TwoPlayer != 0 ? kRankingSlotBoth : kRankingSlotSingle, kRankingSlotFlags, kRankingSlotValue, 0);
    ShowRows();
    SoundMgr_PlaySE(kRankingShowSound, 1.0f);
    m_Ready = true;
}

void CRanking::Main() {
    if (!m_Ready || !g_CPauseMgr.IsRunning(1)) return;
    m_Remaining -= FrameTimer_GetDeltaNOGS();
    // The slot check doubles as the once-only guard: when the highlight slot is in use, later
    // frames skip both the sound and the creation.
    if (m_Attract == 0 && m_Remaining <= kRankingHighlightAt && !A2dMgr_IsSlotUsed(kRankingSlotHighlight)) {
        SoundMgr_PlaySE(kRankingHighlightSound, 1.0f);
        A2dMgr_CreateSlot(kRankingSlotHighlight, kRankingSlotFlags, kRankingSlotValue, 0);
        A2dMgr_SetLoop(kRankingSlotHighlight, true);
        A2dMgr_PlayFrames(kRankingSlotHighlight, 0.0f, 59.0f);
        // Row 3 puts the highlight at y = 199.5; a highlight row of -1 puts it at -66.5, one row
        // above the first.
        A2dMgr_SetPosition(kRankingSlotHighlight, 0.0f, static_cast<float>(m_HighlightRow) * kRankingRowHeight, 0.0f);
    }
    if (m_Remaining > 0.0f) return;
    if (m_Attract != 0) {
        // Keeps the counter from sinking further below zero. As long as this task keeps running,
        // each frame comes back here and repeats the request.
        m_Remaining = 0.0f;
        ModeCtrl_AdvanceToNext();
        return;
    }
    SoundMgr_SetBGMVolumeByLinear(0.0f, 1000);
    KillChildren();
    Kill();
    GmMgr_SetRankingDone(true);
}

MlTask* CRanking_Create(MlTask* parent, int32_t twoPlayer, int32_t attract) {
    return new CRanking(parent, twoPlayer, attract);
}

void Ranking_ClearFinished() { GmMgr_SetRankingDone(false); }
