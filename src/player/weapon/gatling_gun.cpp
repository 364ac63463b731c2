/*
 * Drives the two guns through their equipped frames: time countdown, trigger, barrel, spread,
 * shots, recoil and muzzle effect, in that order. GatlingGun adds a draw and a put-away phase,
 * during which it neither fires nor counts its time down. It also moves its view offset, by sway
 * while the trigger is released and by jitter while held. The view-space gun skips those phases
 * and plays its sounds without ports of its own.
 */
#include "player/weapon/gatling_gun.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "player/player_enums.h"
#include "player/player_mgr_services.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

namespace {

constexpr int32_t kGatlingMotionBank = 12;
constexpr int32_t kGatlingDrawMotion = 6;
constexpr int32_t kGatlingPutAwayMotion = 7;
constexpr int32_t kGatlingPlayingState = 3;
constexpr float kGatlingSpinVolume = 1.0f;
constexpr float kGatlingWarningVolume = 0.75f;
constexpr int32_t kGatlingSwayCycle = 31;

}  // namespace

GatlingIdleSway::GatlingIdleSway() {
    DrawDirection();
}

// Builds a unit vector, such as (0.6, 0.8); the max keeps rounding from giving sqrt a negative
// value. Only x changes sign, so y is never negative and downward sway comes from the reversed
// cycles.
void GatlingIdleSway::DrawDirection() {
    float cx = KaMathRandFloat(1.0f);
    const float cy = std::sqrt(std::max(0.0f, 1.0f - cx * cx));
    if (KaMathRandFloat(1.0f) > 0.5f) cx = -cx;
    m_Direction[0] = cx;
    m_Direction[1] = cy;
}

void GatlingIdleSway::Update(D3DXVECTOR4* offset) {
    // Thirty calls move the offset and the 31st resets. Updates 0 to 10 add eleven steps of speed,
    // 11 to 19 coast, and 20 to 29 take ten away, leaving one step that the reset clears. A cycle
    // moves the offset by 219 steps, about 0.0066.
    if (m_Update < kGatlingSwayCycle - 1) {
        offset->x += m_Velocity[0];
        offset->y += m_Velocity[1];
        float change = 0.0f;
        if (m_Update <= 10) change = kStep;
        if (m_Update >= 20) change = -kStep;
        m_Velocity[0] += change * m_Direction[0];
        m_Velocity[1] += change * m_Direction[1];
        ++m_Update;
        return;
    }
    m_Velocity[0] = m_Velocity[1] = 0.0f;
    // The first change draws a new direction, the second reverses it, and so on.
    if (m_Changes % 2 == 0) {
        DrawDirection();
    } else {
        m_Direction[0] = -m_Direction[0];
        m_Direction[1] = -m_Direction[1];
    }
    ++m_Changes;
    m_Update = 0;
}

void GatlingFireJitter::Update(D3DXVECTOR4* offset, const D3DXVECTOR4& rest) const {
    const auto step = [](float& value, float restValue) {
        // Each axis steps up or down on its own and is clamped only on the side it moves towards.
        // Around a rest of 0.1 the limits are 0.095 and 0.105. An offset the sway has carried past
        // a limit snaps to it when stepping outward, but returns step by step when moving inward.
        if (KaMathRandFloat(1.0f) > 0.5f) {
            value = std::min(value + KaMathRandFloat(kMaxStep), restValue + kRange);
        } else {
            value = std::max(value - KaMathRandFloat(kMaxStep), restValue - kRange);
        }
    };
    step(offset->x, rest.x);
    step(offset->y, rest.y);
}

GatlingGun::GatlingGun(int32_t player)
    : GatlingWeapon(player, player::WT_Gatling, GatlingTuning_ReadWorld()),
      m_SpinPort(SoundMgr_AllocSEPort()),
      m_WarningPort(SoundMgr_AllocSEPort()),
      m_Sway(std::make_unique<GatlingIdleSway>()) {
    PlayMotionOnModels(kGatlingDrawMotion, m_DrawDelay);
    // In this stage the rest offset is taken after the change for player 0, so the jitter centres
    // on the new place. Dropping m_Sway turns the idle sway off; OnTriggerReleased checks for
    // null.
    if (GmMgr_GetStageNo() == kStageModeStage) {
        m_StageMode = 1;
        if (player == 0) m_ViewOffset = D3DXVECTOR4(-0.06266697f, -0.06070794f, -0.12995198f, 1.0f);
        m_RestOffset = m_ViewOffset;
        m_FireThresholdWhenHeld = 0.0f;
        m_Sway.reset();
    }
}

GatlingGun::~GatlingGun() {
    for (int32_t port : {m_SpinPort, m_WarningPort}) {
        if (port >= 0) SoundMgr_ReleaseSEPort(port);
    }
}

void GatlingGun::PlayMotionOnModels(int32_t motion, float delay) {
    KaMotion* data = DataMgr_GetNodeMotion(kGatlingMotionBank, motion);
    for (EntityObj* entity : {m_Model, m_Barrel, m_BarrelHousing}) {
        if (entity == nullptr) continue;
        entity->PlayMotion(data);
        entity->SetMotionSpeeder(SpeederNOGS::GetInstance());
        // Speed times delay equals the last frame, so the motion fills the delay: 50 frames over
        // 2.5 gives 20. It is read after PlayMotion so that it belongs to the new motion.
        if (data != nullptr) entity->SetMotionSpeed(entity->GetMotionLastFrame() / delay);
    }
}

void GatlingGun::Main() {
    SetModelsVisible(PlayerMgr_GetState(m_Player) == kGatlingPlayingState && m_KidsMode == 0 ? 1 : 0);
    KV2Weapon::Main();
}

void GatlingGun::RequestFinish() {
    m_FinishRequested = 1;
    // m_Finished is held at 0 until UpdateEquipped has run the put-away delay out. A second
    // request restarts both the delay and the motion.
    m_Finished = 0;
    m_PutAwayDelay = kMotionDelay;
    PlayMotionOnModels(kGatlingPutAwayMotion, m_PutAwayDelay);
}

GatlingWeapon::ShotStyle GatlingGun::Style() const {
    if (m_StageMode != 0)
        return ShotStyle{true, -3.0f, false, GATLING_COUNTER_STAGE_CAMERA, GATLING_VARIANT_WORLD};
    return ShotStyle{false, 3.0f, false, GATLING_COUNTER_WORLD, GATLING_VARIANT_WORLD};
}

void GatlingGun::UpdateEquipped() {
    // The draw delay is served first, so a finish requested while drawing waits for it.
    if (m_DrawDelay > 0.0f) {
        m_DrawDelay -= FrameTimer_GetDeltaNOGS();
        return;
    }
    if (m_PutAwayDelay > 0.0f) {
        m_PutAwayDelay -= FrameTimer_GetDeltaNOGS();
        if (m_PutAwayDelay <= 0.0f) m_Finished = 1;
        return;
    }
    if (!CountDownTime()) return;
    UpdateTrigger(GunMgr_IsShotOn(static_cast<uint8_t>(m_Player), 0, 1) != 0);
    TurnBarrel();
    UpdateSpread();
    const ShotStyle style = Style();
    if (m_Firing != 0) FireVisibleShot(style);
    // Called before the return, so idle frames pass their 0 on as well.
    SendRecoil(m_Firing);
    if (m_Firing == 0) return;
    FireInvisibleBurst(style);
    PlaceMuzzleEffect();
}

void GatlingGun::PlaySpinSound(int32_t cue) {
    // Stopping the port first lets a new spin cue replace the old one; warnings have their own
    // port and do not cut it off.
    SoundMgr_StopSEPort(m_SpinPort);
    SoundMgr_PlaySEOnPort(m_SpinPort, cue, kGatlingSpinVolume);
}

void GatlingGun::PlayWarningSound() {
    SoundMgr_PlaySEOnPort(m_WarningPort, kWarningSound, kGatlingWarningVolume);
}

void GatlingGun::OnTriggerHeld() {
    m_Jitter.Update(&m_ViewOffset, m_RestOffset);
}

void GatlingGun::OnTriggerReleased() {
    if (m_Sway != nullptr) m_Sway->Update(&m_ViewOffset);
}

GatlingGunViewSpace::GatlingGunViewSpace(int32_t player)
    : GatlingWeapon(player, player::WT_GatlingViewSpace, GatlingTuning_ReadViewSpace()) {
    m_FireThresholdWhenHeld = 0.0f;
}

void GatlingGunViewSpace::UpdateEquipped() {
    if (!CountDownTime()) return;
    UpdateTrigger(GunMgr_IsShotOn(static_cast<uint8_t>(m_Player), 0, 1) != 0);
    TurnBarrel();
    UpdateSpread();
    const ShotStyle style{true, 0.0f, true, GATLING_COUNTER_VIEW_SPACE, GATLING_VARIANT_VIEW_SPACE};
    if (m_Firing != 0) {
        FireVisibleShot(style);
        // The first of two bursts per firing frame; the second follows the recoil call, with the
        // same style.
        FireInvisibleBurst(style);
    }
    SendRecoil(m_Firing);
    if (m_Firing == 0) return;
    FireInvisibleBurst(style);
    PlaceMuzzleEffect();
}

void GatlingGunViewSpace::PlaySpinSound(int32_t cue) {
    SoundMgr_PlaySE(cue, kGatlingSpinVolume);
}

void GatlingGunViewSpace::PlayWarningSound() {
    SoundMgr_PlaySE(kWarningSound, kGatlingWarningVolume);
}
