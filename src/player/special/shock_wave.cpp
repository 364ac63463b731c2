/*
 * Runs one expanding blast that stays at the camera for about 60 units of timer delta. The
 * constructor changes state outside the object: game speed, blur, player immunity, LED pattern and
 * the global pointer. Main then moves the node and the ring, brings the speed back up and counts
 * m_Life down, and Post calls End once the life is spent. End undoes the speed, the motion flag
 * and the blur exactly once; immunity and the pointer last until the destructor. Callers go
 * through free functions that tolerate a missing wave.
 */
#include "player/special/shock_wave.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/delegate.h"
#include "app/frame_timer.h"
#include "cabinet/led/panel_mgr_services.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "game/subtitle_mgr.h"
#include "player/player_mgr.h"
#include "player/weapon/weapon_camera.h"
#include "player/weapon/weapon_effect_player.h"
#include "player/weapon_mgr_services.h"
#include "render/compositor/compositor_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/objects/fragment_mgr.h"
#include "vfx/timer_obj.h"

namespace {

ShockWave* g_ShockWave = nullptr;
bool g_AffectTimeSpeed = true;

constexpr int32_t kShockBlurTechnique = 7;
constexpr float kShockFrames = 60.0f;
constexpr float kShockRingScale = 0.65f;
constexpr int32_t kShockRingEffect = 149;
constexpr int32_t kShockRingEffectDark = 150;
constexpr int32_t kShockStartSound = 0x70029;
constexpr int32_t kShockLedPattern = 30;
constexpr int32_t kShockLedPatternAfter = 8;
constexpr float kShockLedFrames = 360.0f;
constexpr int32_t kShockHitVoice = 0xE001C;
constexpr int32_t kShockHitVoiceSea = 0xE001D;
constexpr int32_t kShockMarkSubtitle = 84;
constexpr int32_t kShockMarkVoice = 0xE0043;
constexpr int32_t kShockMissSubtitle = 112;
constexpr int32_t kShockMissVoice = 0xE00C7;
constexpr int32_t kShockMissVoiceSea = 0xE00C8;

bool ShockInSeaScene() { return GmMgr_GetStageNo() == 2 && GmMgr_GetSceneNo() == 4; }

// Stage 3 scenes 0 and 1 and stage 2 scene 4 take the second effect. The constructor asks once, so
// a wave keeps its ring effect for life.
int32_t ShockRingEffectOfScene() {
    const int32_t stage = GmMgr_GetStageNo();
    const int32_t scene = GmMgr_GetSceneNo();
    if ((stage == 3 && (scene == 0 || scene == 1)) || ShockInSeaScene()) return kShockRingEffectDark;
    return kShockRingEffect;
}

// Scenes whose own pacing the shock wave must leave alone.
bool ShockSceneKeepsGameSpeed(int32_t stage, int32_t scene) {
    // By stage, the excluded scenes are 3 and 5 in stage 0, 3 and 6 in stages 1 and 2, and 2 and 4
    // in stage 3.
    return (scene == 3 && (stage == 0 || stage == 1 || stage == 2)) || (stage == 3 && scene == 2) ||
           (stage == 0 && scene == 5) || (scene == 6 && (stage == 1 || stage == 2)) || (stage == 3 && scene == 4);
}

// The constant travels as a raw 32-bit word, so the float's bits are copied rather than its value
// converted: 0.5 goes out as 0x3F000000, where a plain cast would send 0.
void ShockSetBlurConstant(const char* name, float value) {
    CompositorMgr_SetConstant(kShockBlurTechnique, name, std::bit_cast<uint32_t>(value));
}

void ShockPlayLedAfter() { PanelMgr_PlayLedPattern(kShockLedPatternAfter); }

void ShockSetPlayersImmune(int32_t flag) {
    PlayerMgr_SetDamageImmune(0, flag);
    PlayerMgr_SetDamageImmune(1, flag);
}

KaVector ShockLoweredEye() {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    eye.y -= GetTuningNumber("SHOCKWAVE_Y_OFFSET");
    eye.w = 1.0f;
    return eye;
}

}  // namespace

ShockWave* ShockWave_Get() { return g_ShockWave; }
bool ShockWave_Exists() { return g_ShockWave != nullptr; }

void ShockWave_NotifyHit() {
    if (g_ShockWave != nullptr) g_ShockWave->NotifyHit();
}

void ShockWave_SetAvailable(int32_t value) {
    if (g_ShockWave != nullptr) g_ShockWave->SetAvailable(value);
}

bool ShockWave_IsRunning() { return g_ShockWave != nullptr && g_ShockWave->IsRunning(); }

// Only the low byte counts: 1 switches it on, while 0x100 switches it off.
void ShockWave_SetAffectTimeSpeed(int32_t flag) { g_AffectTimeSpeed = (flag & 0xFF) != 0; }
bool ShockWave_GetAffectTimeSpeed() { return g_AffectTimeSpeed; }

bool ShockWave_MayChangeGameSpeed() {
    return g_AffectTimeSpeed && !ShockSceneKeepsGameSpeed(GmMgr_GetStageNo(), GmMgr_GetSceneNo());
}

void ShockWave_ResetForTest() {
    g_ShockWave = nullptr;
    g_AffectTimeSpeed = true;
}

// m_DisplayGrowth is computed from m_DisplayMax, which works because the class declares
// m_DisplayMax first; keep that order in the header. The growth argument reaches the base but is
// replaced below by maxRadius / 60, so a radius of 90 grows by 1.5 per unit of delta.
ShockWave::ShockWave(int32_t source, int32_t kind, float damage, float maxRadius, float growth)
    : ExplosionWave(source, kind, damage, maxRadius, growth),
      m_DisplayMax(GetTuningNumber("SHOCKWAVE_DISPLAY_EFFECT_RADIUS")),
      m_DisplayGrowth(m_DisplayMax / kShockFrames),
      m_GameSpeed(GetTuningNumber("SHOCKWAVE_GAMESPEED")),
      m_BlurX(GetTuningNumber("SHOCKWAVE_RADIALBLUR_X")),
      m_BlurY(GetTuningNumber("SHOCKWAVE_RADIALBLUR_Y")),
      m_BlurDistance(GetTuningNumber("SHOCKWAVE_RADIALBLUR_DISTANCE")),
      m_BlurStrength(GetTuningNumber("SHOCKWAVE_RADIALBLUR_STRENGTH")) {
    // Both the wave and its ring reach their maximum in one second of real time.
    SetGrowth(maxRadius / kShockFrames);

    // Without a root node no ring is made, and m_Ring stays null, which Main and the destructor
    // both check. The local node reference is dropped after attaching, but the one on m_Ring is
    // kept until the destructor. The identity matrix is only a start value, as Main places the
    // ring.
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        m_Ring = new PlixEffect(0, WeaponEffectData(ShockRingEffectOfScene()));
        m_Ring->SetScale(KaVector{kShockRingScale, kShockRingScale, kShockRingScale, 1.0f});
        m_Ring->Start();
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* node = new SceneNode(root, identity);
        node->Attach(m_Ring);
        node->Release();
    }

    GmMgr_SetSpeedAffectsHurtDeadMotion(true);
    if (ShockWave_MayChangeGameSpeed()) GameSpeed = m_GameSpeed;
    CompositorMgr_EnableTechnique(kShockBlurTechnique);
    ShockSetBlurConstant("CenterX", m_BlurX);
    ShockSetBlurConstant("CenterY", m_BlurY);
    ShockSetBlurConstant("SampleDist", m_BlurDistance);
    ShockSetBlurConstant("SampleStrength", m_BlurStrength);

    SoundMgr_PlaySE(kShockStartSound, 1.0f);
    ShockSetPlayersImmune(1);
    g_ShockWave = this;
    PanelMgr_PlayLedPattern(kShockLedPattern);
    // The timer runs for 360 frames, far longer than the wave's life of 60, so its callback is a
    // free function that holds no pointer to this object.
    TimerObj* timer = nullptr;
    CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(ShockPlayLedAfter), kShockLedFrames, 1.0f,
                   SpeederNOGS::GetInstance());
    if (timer != nullptr) timer->Release();
}

// End comes first and does nothing if Post already ran it. The pointer is cleared only if it still
// names this wave, so a newer one stays registered. The miss subtitle needs a wave with no hit and
// no broken mark, announcements on and no other subtitle showing.
ShockWave::~ShockWave() {
    // A wave taken down with the scene has not restored the speed and the blur yet.
    End();
    if (m_Ring != nullptr) {
        m_Ring->RemoveFromScene();
        m_Ring->Release();
        m_Ring = nullptr;
    }
    if (g_ShockWave == this) g_ShockWave = nullptr;
    ShockSetPlayersImmune(0);
    FragmentMgr_ReleaseAll();
    if (m_MarkBroken == 0 && m_HitCount == 0 && WeaponMgr_IsShockWaveSEEnabled() != 0 && !SubTitleMgr_IsActive()) {
        SubTitleMgr_EntryText(0, 0, kShockMissSubtitle, 60.0f, ShockInSeaScene() ? kShockMissVoiceSea : kShockMissVoice,
                              0.0f);
    }
}

void ShockWave::Main() {
    // One lowered eye position serves both the wave's node and the ring's matrix further down, so
    // the two share a centre.
    const KaVector lowered = ShockLoweredEye();
    if (SceneNode* node = GetNode()) node->SetPosition(lowered);

    const float delta = FrameTimer_GetDeltaNOGS();
    m_DisplayRadius += delta * m_DisplayGrowth;
    // Growth is a sixtieth of the maximum, so this ratio is simply elapsed delta over 60: a tuned
    // position of 0.5 is reached after 30 units. From then on each call adds one step, capped at
    // the base speed. m_GameSpeed advances even while the intro or the scene blocks the write, so
    // GameSpeed takes the current ramp value once writing is allowed.
    if (m_DisplayRadius / m_DisplayMax >= GetTuningNumber("SHOCKWAVE_GAMESPEED_ACCEL_POS")) {
        m_GameSpeed = std::min(m_GameSpeed + GetTuningNumber("SHOCKWAVE_GAMESPEED_ACCELERATION"),
                               GmMgr_GetBaseGameSpeed());
        if (!UIMgr_IsIntroShown(-1) && ShockWave_MayChangeGameSpeed()) GameSpeed = m_GameSpeed;
    }
    if (m_Life >= 1.0f) m_Life -= delta;

    ExplosionWave::Main();

    if (m_Ring == nullptr) return;
    // This ratio uses the wave's own radius, read after the base update, and not m_DisplayRadius.
    // Past the tuned position the ring's time scale falls from 1 by one step per call, down to the
    // tuned minimum.
    if (GetRadius() / m_DisplayMax >= GetTuningNumber("SHOCKWAVE_GAMESPEED_DECEL_POS")) {
        m_RingSpeed = std::max(m_RingSpeed - GetTuningNumber("SHOCKWAVE_GAMESPEED_DECELERATION"),
                               GetTuningNumber("SHOCKWAVE_GAMESPEED_MIN"));
    }
    m_Ring->m_TimeScale = m_RingSpeed;

    KaCamera* camera = WeaponCamera_Get();
    SceneNode* ringNode = m_Ring->GetNode();
    if (camera == nullptr || ringNode == nullptr) return;
    KaVector eye{}, target{};
    camera->GetPosition(&eye);
    camera->GetTarget(&target);
    // Only the horizontal part of the line from target to eye is used, so camera pitch never tilts
    // the ring. With the eye directly above or below the target the length is 0, and the +z
    // fallback avoids a division by zero.
    float bx = eye.x - target.x, bz = eye.z - target.z;
    const float length = std::sqrt(bx * bx + bz * bz);
    if (length > 0.0f) {
        bx /= length;
        bz /= length;
    } else {
        bx = 0.0f;
        bz = 1.0f;
    }
    // Upright, facing the camera, at the lowered eye.
    const KaMatrix ring{{bz, 0.0f, -bx, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, bx, 0.0f, bz, 0.0f, lowered.x, lowered.y,
                         lowered.z, 1.0f}};
    // The rows hold the right, up and facing axes, then the position. An offset of (3, 4) in x and
    // z gives bx 0.6 and bz 0.8, so right is (0.8, 0, -0.6) and facing is (0.6, 0, 0.8), at right
    // angles.
    ringNode->SetLocalMatrix(ring);
}

void ShockWave::Post() {
    // With a delta of 1 the life falls from 60 to 1 after 59 updates, and the wave ends in that
    // frame's Post. The m_Ended test keeps it from being removed twice.
    if (m_Life > 1.0f || m_Ended) return;
    RemoveFromScene();
    End();
}

void ShockWave::End() {
    if (m_Ended) return;
    m_Ended = true;
    GmMgr_SetSpeedAffectsHurtDeadMotion(false);
    if (ShockWave_MayChangeGameSpeed()) GameSpeed = 1.0f;
    CompositorMgr_DisableTechnique(kShockBlurTechnique);
}

void ShockWave::NotifyHit() {
    // The old count is compared, so the voice plays on exactly the third hit and not on later
    // ones. The count rises even with announcements off, because the destructor uses it to tell a
    // miss.
    const int32_t before = m_HitCount++;
    if (before == 2 && WeaponMgr_IsShockWaveSEEnabled() != 0)
        SoundMgr_PlaySE(ShockInSeaScene() ? kShockHitVoiceSea : kShockHitVoice, 1.0f);
}

void ShockWave::SetAvailable(int32_t value) {
    if (m_MarkBroken == 0 && WeaponMgr_IsShockWaveSEEnabled() != 0 && !SubTitleMgr_IsActive())
        SubTitleMgr_EntryText(0, 0, kShockMarkSubtitle, 70.0f, kShockMarkVoice, 0.0f);
    // A nonzero value silences both this subtitle on later calls and the miss subtitle in the
    // destructor; passing 0 leaves both possible.
    m_MarkBroken = value;
}
