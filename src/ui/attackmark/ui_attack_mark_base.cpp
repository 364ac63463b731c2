#include "ui/attackmark/ui_attack_mark_base.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"
#include "sound/sound_mgr.h"
#include "ui/attackmark/ui_attack_mark_effect.h"
#include "ui/attackmark/ui_attack_mark_int.h"
#include "ui/ui_slots.h"

namespace {

using K::UTILITY::Delegate0;
using MarkDamage = AttackMarkUpdater::DamageListener;

constexpr float kAngleUnitsToRadians = 6.2831855f / 65536.0f;
constexpr int32_t kPostDefeatTargetFrames = 10;

// The marks' tuning (scales, pixels, frames, colour levels) within +-1e6; outside it (NaN,
// infinities, 1e30) a key reads 0 after one warning naming it.
constexpr float kAttackMarkTuningLimit = 1.0e6f;
float Tuning(const char* key) {
    return GetScriptGlobalNumberChecked(key, -kAttackMarkTuningLimit, kAttackMarkTuningLimit, 0.0f);
}

float Distance(const float* a, const KaVector& b) {
    const float dx = b.x - a[0], dy = b.y - a[1], dz = b.z - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

UIAttackMarkBase::UIAttackMarkBase(AttackMarkUpdater* owner, float appearEnd, bool takesSlotGroup)
    : m_Owner(owner) {
    if (m_Owner != nullptr) {
        std::copy_n(m_Owner->GetScreenPosition(), 4, m_ScreenPosition);
        std::copy_n(m_Owner->GetWorldPosition(), 4, m_WorldPosition);
        m_MarkSize = m_Owner->GetMarkSize();
        m_TimeLimit = m_Owner->GetTimeLimit();
        m_SharedMarker = m_Owner->GetSharedMarkerFlag();
    }
    m_BaseScale = Tuning("ATTACK_MARK_SCALE");
    m_StartOffset = GetScriptExParamNum() > 0 ? GetExParamNumber(1) : 0.0f;
    m_LastRedTime = Tuning("ATTACK_MARK_TIME_BAR_LAST_RED_TIME");
    m_FadeInFrames = Tuning("ATTACK_MARK_FADE_IN_FRAME");
    m_TimeBarOffset[0] = Tuning("ATTACK_MARK_OFFSET_X");
    m_TimeBarOffset[1] = Tuning("ATTACK_MARK_OFFSET_Y");
    for (int32_t ring = 0; ring < 3; ++ring) std::copy_n(m_ScreenPosition, 4, m_Frozen[ring]);
    m_FlyInRate[0] = Tuning("ATTACK_MARK_FADE_IN_RATE_X");
    m_FlyInRate[1] = Tuning("ATTACK_MARK_FADE_IN_RATE_Y");
    m_FlyInEase = Tuning("ATTACK_MARK_FADE_IN_SPEED_RATE");
    m_FadeInDuration = m_FadeInFrames * appearEnd / 14.0f;
    m_RunningTime = m_TimeLimit - m_FadeInDuration - m_EndHold;
    Connect();
    m_InitialColour = UIAttackMarkColour{Tuning("ATTACK_MARK_INIT_COLOR_R") / 255.0f,
                                         Tuning("ATTACK_MARK_INIT_COLOR_G") / 255.0f,
                                         Tuning("ATTACK_MARK_INIT_COLOR_B") / 255.0f,
                                         Tuning("ATTACK_MARK_INIT_COLOR_A") / 255.0f};
    m_CurrentColour = m_InitialColour;
    GameStatistics_Record(10, 0, 0, 0);
    m_SortKey = m_TimeLimit - m_StateTimer - m_StartOffset;
    if (m_SharedMarker != 0) {
        SoundMgr_PlaySE(SND_SE_SYSTEM_ZEZ2_BOS_WINPOINT, 1.0f);
        ui::CreateStopSlot(kAttackMarkSharedSlot, 7);
    } else {
        SoundMgr_PlaySE(SND_SE_SYSTEM_MARK_LOCKED, 0.8f);
    }
    m_Transparency = Tuning("ATTACK_MARK_TRANSPARENT");
    if (m_SharedMarker != 0 || !takesSlotGroup) return;
    for (int32_t group = 0; group < kAttackMarkGroupCount; ++group) {
        const int32_t first = kAttackMarkFirstGroup + group * kAttackMarkGroupSize;
        if (ui::Slots().IsSlotUsed(first)) continue;
        m_Slots[MARK_RING0] = first;
        m_Slots[MARK_TIME_BAR] = first + 3;
        m_Slots[MARK_BURST] = first + 4;
        break;
    }
}

UIAttackMarkBase::~UIAttackMarkBase() {
    m_OnDestroyed.Emit();
    for (int32_t slot : m_Slots) {
        if (slot != 0) ui::Slots().ReleaseSlot(slot);
    }
    if (m_SharedMarker != 0) ui::Slots().ReleaseSlot(kAttackMarkSharedSlot);
    if (m_Owner != nullptr) Disconnect();
}

void UIAttackMarkBase::Connect() {
    if (m_Owner == nullptr) return;
    m_Owner->GetDestroyedSignal().Connect(Delegate0<void>(this, &UIAttackMarkBase::DetachOwner));
    m_Owner->GetSizeChangedSignal().Connect(Delegate0<void>(this, &UIAttackMarkBase::SyncOwnerValue));
    m_Owner->GetPositionUpdatedSignal().Connect(Delegate0<void>(this, &UIAttackMarkBase::SyncOwnerPosition));
    m_Owner->GetDamageSignal().insert(MarkDamage(this, &UIAttackMarkBase::OnDamage));
    m_Owner->GetDefeatedSignal().Connect(Delegate0<void>(this, &UIAttackMarkBase::OnDefeated));
    m_Owner->GetRestartSignal().Connect(Delegate0<void>(this, &UIAttackMarkBase::Restart));
    m_Owner->GetExpireSignal().Connect(Delegate0<void>(this, &UIAttackMarkBase::Expire));
}

void UIAttackMarkBase::Disconnect() {
    m_Owner->GetDestroyedSignal().Disconnect(Delegate0<void>(this, &UIAttackMarkBase::DetachOwner));
    m_Owner->GetSizeChangedSignal().Disconnect(Delegate0<void>(this, &UIAttackMarkBase::SyncOwnerValue));
    m_Owner->GetPositionUpdatedSignal().Disconnect(Delegate0<void>(this, &UIAttackMarkBase::SyncOwnerPosition));
    m_Owner->GetDamageSignal().erase(MarkDamage(this, &UIAttackMarkBase::OnDamage));
    m_Owner->GetDefeatedSignal().Disconnect(Delegate0<void>(this, &UIAttackMarkBase::OnDefeated));
    m_Owner->GetRestartSignal().Disconnect(Delegate0<void>(this, &UIAttackMarkBase::Restart));
    m_Owner->GetExpireSignal().Disconnect(Delegate0<void>(this, &UIAttackMarkBase::Expire));
}

void UIAttackMarkBase::Update() {
    if (m_State < ATTACK_MARK_UI_DEFEATED) {
        CamCtrlMgr_AddTarget(m_WorldPosition[0], m_WorldPosition[1], m_WorldPosition[2], m_WorldPosition[3], 0);
    } else if (m_PostDefeatTargetFrames < kPostDefeatTargetFrames) {
        ++m_PostDefeatTargetFrames;
        CamCtrlMgr_AddTarget(m_WorldPosition[0], m_WorldPosition[1], m_WorldPosition[2], m_WorldPosition[3], 0);
    }
    if (m_Owner != nullptr && m_Owner->m_Running == 0 && m_State == ATTACK_MARK_UI_RUNNING) m_Owner->m_Running = 1;
    m_TotalElapsed += FrameTimer_GetDeltaNOGS();
}

void UIAttackMarkBase::Draw() {
    if (m_SharedMarker != 0) {
        A2dSlotLayer& slots = ui::Slots();
        const float frame = slots.GetFrame(kAttackMarkSharedSlot);
        if (m_Defeated == 0 && frame >= 49.0f && frame < 110.0f && m_SharedLooping == 0) {
            slots.PlayFrames(kAttackMarkSharedSlot, 50.0f, 109.0f);
            slots.SetLoop(kAttackMarkSharedSlot, true);
            m_SharedLooping = 1;
        }
        slots.SetPosition(kAttackMarkSharedSlot, m_ScreenPosition[0], m_ScreenPosition[1], 0.0f);
    }
    const int32_t burst = m_Slots[MARK_BURST];
    if (burst != 0 && ui::Slots().IsSlotUsed(burst)) {
        ui::Slots().SetPosition(burst, m_Frozen[3][0], m_Frozen[3][1], 0.0f);
    }
}

void UIAttackMarkBase::SyncOwnerValue() {
    if (m_Owner != nullptr) m_MarkSize = m_Owner->GetMarkSize();
}

void UIAttackMarkBase::SyncOwnerPosition() {
    if (m_Owner != nullptr) {
        std::copy_n(m_Owner->GetScreenPosition(), 4, m_ScreenPosition);
        std::copy_n(m_Owner->GetWorldPosition(), 4, m_WorldPosition);
    }
    if (KaCamera* camera = CameraTable_GetCamera(kAttackMarkGameCamera)) {
        KaVector eye{};
        camera->GetPosition(&eye);
        m_CameraDistance = Distance(m_WorldPosition, eye);
    }
}

void UIAttackMarkBase::OnDamage(float /*damage*/, float /*hpRatio*/, int32_t kind) {
    m_PulseScale = 0.8f;
    SpawnHitSpark(m_SharedMarker != 0 ? kAttackMarkRed : m_CurrentColour);
    if (kind != 1) return;
    // One ring per hit, the outermost intact one first.
    const struct {
        int32_t ring;
        float end;
    } rings[] = {{MARK_RING2, 184.0f}, {MARK_RING1, 183.0f}};
    for (const auto& ring : rings) {
        const int32_t slot = m_Slots[ring.ring];
        if (slot == 0) continue;
        const float frame = SlotFrame(slot);
        if (frame < 153.0f) {
            SpawnBreakEffect(nullptr, 0);
            PlayBreak(ring.ring, 153.0f, ring.end);
            return;
        }
        if (frame <= ring.end) return;  // still breaking
    }
    const int32_t burst = m_Slots[MARK_BURST];
    if (burst == 0) return;
    const float frame = ui::Slots().IsSlotUsed(burst) ? SlotFrame(burst) : 0.0f;
    if (frame >= 153.0f && frame < 177.0f) return;
    SpawnBreakEffect(nullptr, 0);
    ui::CreateStopSlot(burst, 7);
    ui::Slots().PlayFrames(burst, 153.0f, 177.0f);
    ui::Slots().SetSpeed(burst, 1.0f);
    SetSlotColour(burst, m_CurrentColour, 1.0f);
    CopyScreenPosition(m_Frozen[3]);
}

void UIAttackMarkBase::OnDefeated() {
    if (m_SharedMarker == 0) return;
    m_DefeatHold = 65.0f;
    ui::Slots().SetLoop(kAttackMarkSharedSlot, false);
    ui::Slots().PlayFrames(kAttackMarkSharedSlot, 110.0f, 175.0f);
}

void UIAttackMarkBase::SpawnBreakEffect(const UIAttackMarkColour* colour, int32_t defeat) {
    const float distance = GmMgr_GetStageNo() == 3 && GmMgr_GetSceneNo() == 0
                               ? m_CameraDistance * 2.0f
                               : std::max(12.0f, m_CameraDistance * 0.25f);
    UIAttackMarkEffectRequest request;
    const int32_t entry = defeat == 1 ? kAttackMarkDefeatEffect : kAttackMarkBreakEffect;
    if (!UIAttackMarkEffect_Place(entry, m_ScreenPosition[0], m_ScreenPosition[1], distance, &request)) return;
    if (colour != nullptr) {
        request.tinted = true;
        request.argb = UIAttackMarkEffect_Tint(colour->r, colour->g, colour->b);
    }
    UIAttackMarkEffect_Spawn(request);
}

void UIAttackMarkBase::SpawnHitSpark(const UIAttackMarkColour& colour) {
    UIAttackMarkEffectRequest request;
    const float distance = std::max(12.0f, m_CameraDistance * 0.25f);
    if (!UIAttackMarkEffect_Place(kAttackMarkSparkEffect, m_ScreenPosition[0], m_ScreenPosition[1], distance,
                                  &request)) {
        return;
    }
    request.tinted = true;
    request.argb = UIAttackMarkEffect_Tint(colour.r, colour.g, colour.b);
    UIAttackMarkEffect_Spawn(request);
}

namespace {

// Screen height / (2 tan(fovy / 2) x distance) x (size / reference); NaN or infinite for a zero
// distance or field of view. False without camera or screen.
bool RawScale(int32_t cameraSlot, float distance, float size, float reference, float* out) {
    KaCamera* camera = CameraTable_GetCamera(cameraSlot);
    KaScreen* screen = CameraTable_GetScreen(cameraSlot);
    if (camera == nullptr || screen == nullptr) return false;
    const float tanHalf = std::tan(static_cast<float>(camera->GetFovy()) * kAngleUnitsToRadians * 0.5f);
    *out = screen->GetHeight() / (tanHalf * 2.0f * distance) * (size / reference);
    return true;
}

}  // namespace

float UIAttackMarkBase::ComputeScaleAt(const float* worldPoint, float size, float reference, int32_t cameraSlot) {
    KaCamera* camera = CameraTable_GetCamera(cameraSlot);
    if (camera == nullptr || worldPoint == nullptr) return 0.0f;
    KaVector eye{};
    camera->GetPosition(&eye);
    float scale = 0.0f;
    return RawScale(cameraSlot, Distance(worldPoint, eye), size, reference, &scale) ? scale : 0.0f;
}

float UIAttackMarkBase::ComputeScale(float size, float reference, int32_t cameraSlot) {
    float scale = 0.0f;
    if (!RawScale(cameraSlot, m_CameraDistance, size, reference, &scale)) return 0.0f;
    const float a = GetTuningNumber("ATTACK_MARK_SCALE_MIN");
    const float b = GetTuningNumber("ATTACK_MARK_SCALE_MAX");
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    if (!std::isfinite(scale)) return high;
    return std::clamp(scale, low, high);
}

void UIAttackMarkBase::ReportTimeUp() {
    if (m_TimeUpReported != 0 || m_Owner == nullptr) return;
    m_TimeUpReported = 1;
    m_Owner->TimeUp();
}

void UIAttackMarkBase::UpdatePulse() {
    m_PulseScale = std::min(1.0f, m_PulseScale + FrameTimer_GetDeltaNOGS() * 0.04f);
}

void UIAttackMarkBase::Restart() {
    m_State = ATTACK_MARK_UI_APPEARING;
    m_StartOffset = m_StateTimer - m_FadeInDuration;
    m_TotalElapsed = 0.0f;
    m_StateTimer = 0.0f;
    PlayAppear(m_Slots[MARK_RING0], 0.0f, 14.0f);
    PlayAppear(m_Slots[MARK_RING1], 0.0f, 22.0f);
    PlayAppear(m_Slots[MARK_RING2], 0.0f, 30.0f);
}

void UIAttackMarkBase::Expire() {
    if (m_State < ATTACK_MARK_UI_TIMED_OUT) m_StateTimer = m_RunningTime + m_FadeInDuration;
}

void UIAttackMarkBase::Finish(int32_t state) {
    m_State = state;
    m_Finished = 1;
}

void UIAttackMarkBase::StepHolds() {
    if (m_State == ATTACK_MARK_UI_TIMED_OUT) {
        if (m_EndHold <= m_StateTimer - m_FadeInDuration - m_RunningTime) {
            ReportTimeUp();
            Finish();
        }
    } else if (m_State == ATTACK_MARK_UI_DEFEATED && m_StateTimer > m_DefeatHold) {
        Finish();
    }
}

void UIAttackMarkBase::PlayTimeOutRings() {
    const float ends[3] = {147.0f, 148.0f, 149.0f};
    for (int32_t ring = MARK_RING0; ring <= MARK_RING2; ++ring) {
        const int32_t slot = m_Slots[ring];
        if (slot == 0) continue;
        if (ring == MARK_RING0 || SlotFrame(slot) <= 140.0f) ui::Slots().PlayFrames(slot, 140.0f, ends[ring]);
    }
}

void UIAttackMarkBase::BreakIntactRings(const float (&ends)[3], bool (*intact)(float frame)) {
    for (int32_t ring = MARK_RING2; ring >= MARK_RING0; --ring) {
        const int32_t slot = m_Slots[ring];
        if (slot == 0 || (ring != MARK_RING0 && !intact(SlotFrame(slot)))) continue;
        SetSlotColour(slot, m_CurrentColour, 1.0f);
        PlayBreak(ring, 153.0f, ends[ring]);
    }
}

void UIAttackMarkBase::EndUpdate() {
    m_StateTimer += FrameTimer_GetDeltaNOGS();
    UIAttackMarkBase::Update();
}

void UIAttackMarkBase::DetachOwnerAndFinish() {
    m_Owner = nullptr;
    if (!IsDefeatedOrFinished()) Finish();
}

void UIAttackMarkBase::CheckExpiry() {
    if (m_TotalElapsed + m_StartOffset >= m_TimeLimit && m_State != ATTACK_MARK_UI_DEFEATED) {
        ReportTimeUp();
        Finish();
    }
}

void UIAttackMarkBase::PlayAppear(int32_t slot, float start, float end) {
    if (slot == 0) return;
    A2dSlotLayer& slots = ui::Slots();
    slots.PlayFrames(slot, start, end);
    if (m_FadeInFrames > 0.0f) {
        slots.SetSpeed(slot, 14.0f / m_FadeInFrames);
    } else {
        slots.SetSpeed(slot, 1.0f);
        slots.SetFrame(slot, end);
    }
}

void UIAttackMarkBase::PlayBreak(int32_t ring, float start, float end) {
    const int32_t slot = m_Slots[ring];
    if (slot == 0) return;
    ui::Slots().PlayFrames(slot, start, end);
    ui::Slots().SetSpeed(slot, 1.0f);
    CopyScreenPosition(m_Frozen[ring]);
}

void UIAttackMarkBase::SetSlotColour(int32_t slot, const UIAttackMarkColour& colour, float alpha) {
    if (slot != 0) ui::Slots().SetColor(slot, colour.r, colour.g, colour.b, alpha);
}

void UIAttackMarkBase::ShowSlot(int32_t slot, bool on) {
    if (slot != 0) ui::Slots().SetHidden(slot, !on);
}

void UIAttackMarkBase::PlaceSlot(int32_t slot, float x, float y, float scale) {
    if (slot == 0) return;
    ui::Slots().SetPosition(slot, x, y, 0.0f);
    ui::Slots().SetScale(slot, scale, scale, 1.0f);
}

float UIAttackMarkBase::SlotFrame(int32_t slot) { return slot != 0 ? ui::Slots().GetFrame(slot) : 0.0f; }

void UIAttackMarkBase::BeatCheck(float value, float period, int32_t* counter, int32_t* mute) {
    const int32_t divisor = UIAttackMark_ToInt(period);
    if (divisor == 0) return;
    const int32_t beat = UIAttackMark_ToInt(value) / divisor;
    if (beat == *counter) return;
    if (m_FrontWeight != 0.0f) {
        if (*mute != 0) *mute = 0;
        else SoundMgr_PlaySE(SND_SE_SYSTEM_MARK_TWINKLE, 0.7f);
    }
    *counter = beat;
}

void UIAttackMarkBase::CopyScreenPosition(float* out) const { std::copy_n(m_ScreenPosition, 4, out); }
