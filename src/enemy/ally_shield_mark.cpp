/*
 * Draws a warning mark at a body part of an enemy, as a pair of animation slots moved together on
 * the screen. Show claims the pair and restarts a countdown, Tick starts the closing frames when
 * the countdown runs out, and Update moves the animation from opening to loop, releases the pair
 * at the end and places it. The warning sound is controlled by state shared between all marks.
 */
#include "enemy/ally_shield_mark.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_energy_shield_effect.h"
#include "enemy/enemy_form.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr int32_t kShieldCameraSlot = 9;
constexpr float kWarningWindow = 120.0f;
constexpr float kShowFrames = 30.0f;
constexpr float kOffScreen = -1000.0f;

// Shared by every mark, so several marks shown close together give one sound.
double g_LastWarningTime = 0.0;
int32_t g_WarningArmed = 1;

// Stage and scene pairs in which no mark shows.
bool IsMarkSuppressed(int32_t stage, int32_t scene) {
    switch (stage) {
        case 0: return scene == 3 || scene == 5;
        case 1:
        case 2: return scene == 3 || scene == 6;
        case 3: return scene == 2 || scene == 4;
        default: return false;
    }
}

}  // namespace

AllyShieldMark::AllyShieldMark(EnemyForm* owner) : m_Owner(owner) {}

// The mark owns its effects and its slot pair. Slot 0 means that it holds no pair.
AllyShieldMark::~AllyShieldMark() {
    for (EnemyEnergyShieldEffect* effect : m_Effects) {
        effect->Destroy();
        delete effect;
    }
    m_Effects.clear();
    if (m_Slot != 0) {
        A2dMgr_ReleaseSlot(m_Slot);
        A2dMgr_ReleaseSlot(m_Slot + kAllyShieldPartnerOffset);
    }
}

void AllyShieldMark::ResetWarning() {
    g_LastWarningTime = 0.0;
    g_WarningArmed = 1;
}

bool AllyShieldMark::IsWarningArmed() {
    return g_WarningArmed != 0;
}

void AllyShieldMark::PlayBoth(float start, float end, bool loop) {
    for (const int32_t slot : {m_Slot, m_Slot + kAllyShieldPartnerOffset}) {
        A2dMgr_PlayFrames(slot, start, end);
        A2dMgr_SetLoop(slot, loop);
    }
}

void AllyShieldMark::Show() {
    if (IsMarkSuppressed(GmMgr_GetStageNo(), GmMgr_GetSceneNo())) return;
    const double now = GmMgr_GetGameTimeNOGS();
    // The window runs from the last time the sound was armed here. If that was at 200, a call at
    // 300 stays silent and one at 321 sounds again.
    if (now - g_LastWarningTime > kWarningWindow) {
        g_WarningArmed = 1;
        g_LastWarningTime = now;
    }
    if (g_WarningArmed != 0) {
        SoundMgr_PlaySE(kAllyShieldWarningSound, 1.5f);
        g_WarningArmed = 0;
    }
    // Each call starts the countdown afresh, so a mark shown repeatedly stays up.
    m_ShowTime = kShowFrames;
    if (m_Slot == 0) {
        for (int32_t slot = kAllyShieldFirstSlot; slot < kAllyShieldFirstSlot + kAllyShieldSlotCount; ++slot) {
            if (A2dMgr_IsSlotUsed(slot)) continue;
            m_Slot = slot;
            A2dMgr_CreateSlot(slot, 0x20000, 7, 0);
            A2dMgr_CreateSlot(slot + kAllyShieldPartnerOffset, 0x20000, 7, 0);
            PlayBoth(0.0f, 70.0f, false);
            break;
        }
        // Every pair in use: this mark shows nothing and touches no other slot.
        if (m_Slot == 0) return;
    }
    // A mark already in its closing frames goes back to the loop instead of vanishing.
    if (!A2dMgr_IsLoop(m_Slot) && A2dMgr_IsSlotUsed(m_Slot) && A2dMgr_GetFrame(m_Slot) > 119.0f)
        PlayBoth(70.0f, 119.0f, true);
}

void AllyShieldMark::Tick() {
    // Once the countdown is used up this returns at once, so the closing frames are started a
    // single time.
    if (!(m_ShowTime > 0.0f)) return;
    m_ShowTime -= FrameTimer_GetDeltaNOGS();
    if (m_ShowTime <= 0.0f && m_Slot != 0) PlayBoth(120.0f, 149.0f, false);
}

void AllyShieldMark::Update() {
    if (m_Slot == 0 || !A2dMgr_IsSlotUsed(m_Slot)) return;
    const float frame = A2dMgr_GetFrame(m_Slot);
    // The opening has played out. The upper bound keeps the closing frames, which start at 120,
    // from being turned back into the loop.
    if (!A2dMgr_IsLoop(m_Slot) && frame >= 70.0f && frame < 120.0f) PlayBoth(70.0f, 119.0f, true);
    if (frame >= 149.0f) {
        A2dMgr_ReleaseSlot(m_Slot);
        A2dMgr_ReleaseSlot(m_Slot + kAllyShieldPartnerOffset);
        // Lets the next Show look for a free pair again.
        m_Slot = 0;
        return;
    }
    KaMatrix part, world, placed;
    KaMatrixIdentity(&part);
    KaMatrixIdentity(&world);
    if (m_Owner != nullptr) {
        m_Owner->GetBodyPartWorldMatrix(2, &part);
        if (const Enemy* enemy = m_Owner->GetEnemy()) enemy->GetWorldMatrix(&world);
    }
    // The body part's matrix is relative to the enemy, so the enemy's world matrix is applied
    // after it.
    KaMatrixMultiplyAffine(&placed, &part, &world);
    const KaVector point{placed.m[12], placed.m[13], placed.m[14], 1.0f};
    float x = kOffScreen, y = kOffScreen, scale = 1.0f;
    if (KaCamera* camera = CameraTable_GetCamera(kShieldCameraSlot)) {
        float sx = 0.0f, sy = 0.0f;
        // If the projection fails, the position stays at -1000 and the mark is off the screen.
        if (camera->WorldToScreenXY(&point, &sx, &sy, CameraTable_GetScreen(kShieldCameraSlot)) != 0) x = sx, y = sy;
        KaVector eye;
        camera->GetPosition(&eye);
        const float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Shrinks with distance and is then held between 0.2 and 1. With a ratio of 0.01, a
        // distance of 50 gives 0.5, and 100 gives 0, raised to 0.2.
        scale = 1.0f - GetTuningNumber("ENEMY_SHIELD_SCALE_RATIO") * distance;
        scale = scale < 0.2f ? 0.2f : scale > 1.0f ? 1.0f : scale;
    }
    for (const int32_t slot : {m_Slot, m_Slot + kAllyShieldPartnerOffset}) {
        A2dMgr_SetScale(slot, scale, scale, 1.0f);
        A2dMgr_SetPosition(slot, x, y, 0.0f);
    }
}
