/*
 * Ties named patterns to the lamps. PlayPattern looks a pattern up and hands its programs to the
 * groups; Update, meant to run once per frame, animates the board, runs the groups, advances their
 * shared timer and sets the start lamps.
 */
#include "cabinet/led/led_manager.h"

#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/led_patterns.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/mode/cabinet_mode_view.h"
#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"
#include "game/lamp_color.h"

namespace {

constexpr float kLedTimerWrap = 10000.0f;

void LedAdvanceTimer(float* timer) {
    *timer += FrameTimer_GetDeltaNOGS();
    if (*timer >= kLedTimerWrap) *timer = 0.0f;
}

}  // namespace

uint32_t LedStagePattern(int32_t stageNo, int32_t sceneNo) {
    switch (stageNo) {
        case 1:
            return LED_PATTERN_STAGE2;
        case 2:
            return LED_PATTERN_STAGE3;
        case 3:
            return sceneNo >= 4 ? LED_PATTERN_STAGE4_BOSS : LED_PATTERN_STAGE4;
        default:
            return LED_PATTERN_STAGE1;
    }
}

// The groups keep these addresses, so the manager must stay where it was built.
CLEDManager::CLEDManager() : m_GunBaseSupport(this, &m_BlinkTimer), m_Lever(this, &m_BlinkTimer) {}

CLEDManager::~CLEDManager() {
    Reset();
    SetOuterLightColor(0);
    SetStartLamps(0, 0);
}

void CLEDManager::PlayPattern(uint32_t patternId) {
    // Resolved once, at the call: reaching scene 4 later changes nothing until STAGE is played
    // again.
    if (patternId == static_cast<uint32_t>(LED_PATTERN_STAGE))
        patternId = LedStagePattern(GmMgr_GetStageNo(), GmMgr_GetSceneNo());
    const LedPattern* pattern = LedPattern_Find(patternId);
    if (pattern == nullptr) {
        VoPrintWarning("LED: no lamp pattern %u\n", patternId);
        return;
    }
    // Same order as LedPattern::programs.
    CLEDBase* groups[3] = {&m_GunBaseSupport, &m_Lever, &m_OuterLight};
    for (int32_t group = 0; group < 3; ++group) {
        const int32_t* program = pattern->programs[group];
        if (program != nullptr)
            groups[group]->Request(static_cast<int32_t>(patternId), program, pattern->interrupt,
                                   pattern->name);
    }
}

void CLEDManager::Update() {
    // Runs before the groups, so a pattern they set now is there for the next call's board update.
    CLEDBoard::Update();
    for (CLEDBase* group : {static_cast<CLEDBase*>(&m_GunBaseSupport), static_cast<CLEDBase*>(&m_Lever),
                            static_cast<CLEDBase*>(&m_OuterLight)}) {
        group->RunProgram();
        group->ApplyOutput();
    }
    // Advanced after the groups have run, so both board groups read the same time.
    LedAdvanceTimer(&m_BlinkTimer);
    UpdateStartLamps();
}

void CLEDManager::UpdateStartLamps() {
    for (int32_t player = 0; player < 2; ++player) {
        // The shot state is the default; the modes and states below may override it for both
        // players.
        m_StartLamps[player] = GunMgr_IsShotOn(static_cast<uint8_t>(player), 0, 1) != 0 ? 1 : 0;
    }
    const int32_t mode = CabinetMode().GetMode();
    if (mode == 2) {
        m_StartLamps[0] = m_StartLamps[1] = 1;
    } else if (mode == 6) {
        switch (GmMgr_GetState()) {
            case 5:
            case 16:
                m_StartLamps[0] = m_StartLamps[1] = 0;
                break;
            case 8:
                // Zeroed here so that the blink of state 9 starts with its dark half: 0-9 off,
                // 10-19 on.
                m_StartLampTimer = 0.0f;
                break;
            case 9:
                m_StartLamps[0] = m_StartLamps[1] = static_cast<int32_t>(m_StartLampTimer) % 20 >= 10 ? 1 : 0;
                LedAdvanceTimer(&m_StartLampTimer);
                break;
            case 14:
                m_StartLamps[0] = m_StartLamps[1] = 1;
                break;
            default:
                break;
        }
    }
    SetStartLamps(m_StartLamps[0], m_StartLamps[1]);
}
