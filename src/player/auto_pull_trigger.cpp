#include "player/auto_pull_trigger.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "player/player_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "ui2d/anim/a2d_slot_layer.h"

namespace {

constexpr int32_t kFirstSlot[2] = {76, 78};
constexpr uint32_t kSlotFlags = 0x20000;
// The indicator's sprite-queue priority, on the queue's first layer.
constexpr int32_t kSlotPriority = 8;
constexpr uint32_t kTextSprite = 1182458;
// The text sprite's image for operator languages 1 to 6.
constexpr uint32_t kLanguageImages[6] = {1707231, 2100447, 1969375, 2362591, 2493663, 2231519};
constexpr int32_t kGameStateInStage = 7;
constexpr int32_t kHudDisplayFlag = 7;

enum Indicator : int32_t { kNone = -1, kAppearing = 0, kShown = 1, kDisappearing = 2 };

}  // namespace

AutoPullTrigger::AutoPullTrigger(MlTask* parent, int32_t player)
    : MlTask(parent), m_Player(player), m_IndicatorSlot(kFirstSlot[player == 1 ? 1 : 0]) {
    const int32_t language = GameSetting_GetLanguage();
    if (language >= 1 && language <= 6) A2dSlotLayer_Get()->SetSpriteImage(kTextSprite, kLanguageImages[language - 1]);
}

AutoPullTrigger::~AutoPullTrigger() {
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    slots->ReleaseSlot(m_IndicatorSlot);
    slots->ReleaseSlot(m_IndicatorSlot + 1);
}

void AutoPullTrigger::StartTest() {
    m_TestActive = 1;
    m_TestTime = kTestFrames;
    m_HoldTime = kHoldFrames;
}

void AutoPullTrigger::StopTest() {
    if (m_TestActive != 0) {
        m_TestActive = 0;
        m_TestTime = 0.0f;
    }
    if (m_Pulling != 0) SetPulling(0);
}

void AutoPullTrigger::SetPulling(int32_t on) {
    SetIndicator(on != 0 ? kAppearing : kDisappearing);
    m_Pulling = on != 0 ? 1 : 0;
}

bool AutoPullTrigger::TakeOverCheck() {
    if (m_HoldTime <= 0.0f) return true;
    if (GunMgr_IsShotOn(static_cast<uint8_t>(m_Player), 0, 0) != 0) {
        m_HoldTime -= FrameTimer_GetDeltaNOGS();
        if (m_HoldTime > 0.0f) return false;
        m_HoldTime = 0.0f;
        return true;
    }
    m_HoldTime = kHoldFrames;
    return false;
}

void AutoPullTrigger::Main() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    if (m_TestActive != 0) {
        if (m_TestTime <= 0.0f) {
            m_TestActive = 0;
            SetPulling(1);
        } else {
            m_TestTime -= FrameTimer_GetDeltaNOGS();
            if (TakeOverCheck()) m_TestActive = 0;
        }
    } else if (m_Pulling != 0 && TakeOverCheck()) {
        SetPulling(0);
    }

    A2dSlotLayer* slots = A2dSlotLayer_Get();
    if (m_IndicatorState == kAppearing && slots->GetFrame(m_IndicatorSlot) >= 30.0f) {
        for (int32_t slot : {m_IndicatorSlot, m_IndicatorSlot + 1}) {
            slots->PlayFrames(slot, 31.0f, 120.0f);
            slots->SetLoop(slot, true);
        }
        m_IndicatorState = kShown;
    } else if (m_IndicatorState == kDisappearing && slots->GetFrame(m_IndicatorSlot) >= 290.0f) {
        slots->ReleaseSlot(m_IndicatorSlot);
        slots->ReleaseSlot(m_IndicatorSlot + 1);
        m_IndicatorState = kNone;
    }
}

void AutoPullTrigger::SetIndicator(int32_t state) {
    if (state == m_IndicatorState) return;
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    if (state == kAppearing) {
        for (int32_t slot : {m_IndicatorSlot, m_IndicatorSlot + 1}) {
            slots->CreateSlot(slot, kSlotFlags, kSlotPriority, 0);
            slots->PlayFrames(slot, 0.0f, 30.0f);
            slots->SetLoop(slot, false);
        }
    } else if (state == kDisappearing) {
        for (int32_t slot : {m_IndicatorSlot, m_IndicatorSlot + 1}) {
            slots->PlayFrames(slot, 274.0f, 290.0f);
            slots->SetLoop(slot, false);
        }
    }
    m_IndicatorState = state;
}

bool AutoPullTrigger::IndicatorVisible() const {
    return PlayerMgr_IsHoldMode() == 0 && GmMgr_GetState() == kGameStateInStage &&
           PlayerMgr_IsPlaying(m_Player, 0) != 0 && UIMgr_IsDispEnabled(kHudDisplayFlag) != 0;
}

void AutoPullTrigger::Draw() {
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    const bool visible = IndicatorVisible();
    for (int32_t slot : {m_IndicatorSlot, m_IndicatorSlot + 1}) {
        if (slots->IsSlotUsed(slot)) slots->SetHidden(slot, !visible);
    }
}
