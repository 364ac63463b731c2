// The two-sprite hit-point gauge of the B2C tank: a front bar that jumps to the hit points and a
// back bar that trails after a delay, drawn over the tank once the camera has seen it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "game/script_globals.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr int32_t kGaugeFirstSlot = 340;
constexpr int32_t kGaugeLastSlot = 349;
constexpr int32_t kGaugeBackSlotDistance = 20;
constexpr uint32_t kGaugeSlotFlags = 0x20000;
constexpr int32_t kGaugeSlotPriority = 7;
constexpr int32_t kGaugeCameraSlot = 9;
// The B2C that the script shows at once, without waiting for the camera to see it.
constexpr int32_t kAlwaysShownGaugeEnemy = 411;
constexpr float kGaugeEmptyFrame = 99.0f;
constexpr float kGaugeBreakUpEndFrame = 119.0f;

void PlayFromCurrentTo(int32_t slot, float frame) {
    A2dMgr_PlayFrames(slot, A2dMgr_GetFrame(slot), frame);
}

}  // namespace

// Forgets the slot numbers without releasing the slots, so it belongs before CreateB2CHpGauge or
// after RemoveB2CHpGauge.
void Enemy::ReadGaugeTuning() {
    m_GaugeFront = m_GaugeBack = -1;
    m_GaugeDelayCounter = 0;
    m_GaugeShown = 0;
    m_GaugeDelay = GetTuningInt("ENEMY_B2C_HP_ANIM_DELAY");
    m_GaugeMaxScale = GetTuningNumber("ENEMY_B2C_HP_MAX_SCALE");
    m_GaugeMinScale = GetTuningNumber("ENEMY_B2C_HP_MIN_SCALE");
    m_GaugeMaxDistance = GetTuningNumber("ENEMY_B2C_HP_MAX_DISTANCE");
    m_GaugeHeightOffset = GetTuningNumber("ENEMY_B2C_HP_Y_OFFSET");
}

void Enemy::CreateB2CHpGauge() {
    // A second call keeps the existing gauge. When all ten front slots are taken, m_GaugeFront
    // stays -1 and a later call can try again.
    if (m_GaugeFront != -1) return;
    int32_t front = -1;
    for (int32_t slot = kGaugeFirstSlot; slot <= kGaugeLastSlot && front == -1; ++slot)
        if (!A2dMgr_IsSlotUsed(slot)) front = slot;
    if (front == -1) return;
    m_GaugeFront = front;
    // The back slot follows from the front one: front 340 gives back 320, front 349 gives 329.
    m_GaugeBack = front - kGaugeBackSlotDistance;
    for (int32_t slot : {m_GaugeFront, m_GaugeBack}) {
        A2dMgr_CreateSlot(slot, kGaugeSlotFlags, kGaugeSlotPriority, 0);
        // Both bars start hidden on frame 0, the full bar; DrawHpGauge alone reveals them.
        A2dMgr_SetHidden(slot, true);
        A2dMgr_PlayFrames(slot, 0.0f, 0.0f);
    }
    A2dMgr_SetSpeed(m_GaugeBack, GetTuningNumber("ENEMY_B2C_HP_ANIM_SPEED"));
}

void Enemy::RemoveB2CHpGauge() {
    if (m_GaugeFront != -1) A2dMgr_ReleaseSlot(m_GaugeFront);
    if (m_GaugeBack != -1) A2dMgr_ReleaseSlot(m_GaugeBack);
    // With both numbers back at -1 a repeated call releases nothing. m_GaugeShown is left as it
    // was.
    m_GaugeFront = m_GaugeBack = -1;
}

void Enemy::DrawHpGauge() {
    if (m_GaugeFront == -1) return;
    // Hiding both first means that each early return below, and an anchor off the screen, leaves
    // no bar from the previous draw.
    A2dMgr_SetHidden(m_GaugeFront, true);
    A2dMgr_SetHidden(m_GaugeBack, true);
    if (m_GaugeShown == 0) {
        // Once set, the flag stays set, so the ray test behind IsVisibleFromCamera stops running
        // and the gauge remains when the tank later goes behind cover.
        if (m_Id == kAlwaysShownGaugeEnemy || IsVisibleFromCamera()) m_GaugeShown = 1;
        if (m_GaugeShown == 0) return;
    }

    KaMatrix part, world, placed;
    KaMatrixIdentity(&part);
    if (m_Form != nullptr) m_Form->GetBodyPartWorldMatrix(0, &part);
    GetWorldMatrix(&world);
    // The part matrix is relative to the enemy, so the enemy's world matrix is applied after it.
    // Without a form the identity puts the anchor at the enemy's own origin.
    KaMatrixMultiplyAffine(&placed, &part, &world);
    const KaVector anchor{placed.m[12], placed.m[13] + m_GaugeHeightOffset, placed.m[14], 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    if (KaCamera* camera = CameraTable_GetCamera(kGaugeCameraSlot)) {
        camera->WorldToScreen(&anchor, &screen, CameraTable_GetScreen(kGaugeCameraSlot));
        camera->GetPosition(&eye);
    }
    const float dx = anchor.x - eye.x, dy = anchor.y - eye.y, dz = anchor.z - eye.z;
    // The clamp keeps nearness from going below 0, so a distant gauge stops shrinking at the
    // minimum scale. With scales 0.2 to 1 and a range of 100, distance 25 gives 0.75 * 0.8 + 0.2 =
    // 0.8.
    const float d = std::min(std::sqrt(dx * dx + dy * dy + dz * dz), m_GaugeMaxDistance);
    // Without a distance range the bar keeps its largest size.
    const float nearness = m_GaugeMaxDistance > 0.0f ? 1.0f - d / m_GaugeMaxDistance : 1.0f;
    const float scale = nearness * (m_GaugeMaxScale - m_GaugeMinScale) + m_GaugeMinScale;
    // Without a camera the screen position stays 0, 0, which fails this test and keeps both bars
    // hidden.
    const bool onScreen = screen.x > 1.0f && screen.y > 1.0f;
    for (int32_t slot : {m_GaugeFront, m_GaugeBack}) {
        A2dMgr_SetScale(slot, scale, scale, 1.0f);
        A2dMgr_SetPosition(slot, screen.x, screen.y, 0.0f);
        if (onScreen) A2dMgr_SetHidden(slot, false);
    }

    // Frames count the loss: 25 of 100 hit points give 99 - 25 * 99 / 100 = 74.25, and 0 gives 99.
    const float h = std::max(m_Hp, 0.0f);
    // Without a maximum the bar reads empty.
    const float frame = m_MaxHp > 0.0f ? kGaugeEmptyFrame - h * kGaugeEmptyFrame / m_MaxHp : kGaugeEmptyFrame;
    if (h > 0.0f) {
        A2dMgr_PlayFrames(m_GaugeFront, frame, frame);
        // The counter drops once a draw and holds the back bar while it is 0 or more: a value of 3
        // holds it for three draws, and the fourth lets it move.
        if (--m_GaugeDelayCounter >= 0) return;
        PlayFromCurrentTo(m_GaugeBack, frame);
        return;
    }
    // At 0 hit points the back bar first runs down to frame 99 while the front waits there. Only
    // then does the front play on to frame 119.
    if (frame > A2dMgr_GetFrame(m_GaugeBack)) {
        PlayFromCurrentTo(m_GaugeBack, frame);
        A2dMgr_PlayFrames(m_GaugeFront, frame, frame);
    } else {
        PlayFromCurrentTo(m_GaugeFront, kGaugeBreakUpEndFrame);
    }
}
