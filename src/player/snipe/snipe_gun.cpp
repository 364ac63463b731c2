/*
 * Runs the rifle's cycle of shot and reload and ties each gun to the shared core. The constructor
 * takes a reference to the core and the destructor gives it back. Main first lets the core move
 * the camera, then counts down the immunity and calls the base class. UpdateEquipped advances the
 * reload and calls Fire once m_Ready is set and the player is firing; Fire clears m_Ready, which
 * starts the next reload.
 */
#include "player/snipe/snipe_gun.h"

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "objects/object_helpers.h"
#include "player/player.h"
#include "player/player_mgr.h"
#include "player/player_mgr_services.h"
#include "player/snipe/snipe_bullet.h"
#include "player/snipe/snipe_camera_ctrl.h"
#include "player/snipe/snipe_gun_core.h"
#include "player/snipe/snipe_tuning.h"
#include "player/weapon_test_log.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "vfx/objects/shoot_line_effect.h"

namespace {

constexpr int32_t kSnipePlayingState = 3;
constexpr uint8_t kRecoilSnipe = 2;
constexpr float kSnipeRecoilFrames = 70.0f;

// Falls back to the origin when there is no aim camera, so a shot then starts there.
D3DXVECTOR3 GameCameraEye() {
    KaCamera* camera = CameraTable_GetCamera(kPlayerAimCamera);
    if (camera == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    KaVector eye{};
    camera->GetPosition(&eye);
    return D3DXVECTOR3(eye.x, eye.y, eye.z);
}

}  // namespace

SnipeGun::SnipeGun(int32_t player) : KV2Weapon(player, kKind, DataMgr_CreateObject3D(0, 0)) {
    if (m_Model != nullptr) m_Model->SetVisible(0);
    m_RecoilKind = kRecoilSnipe;
    m_StopRecoilWhenIdle = 0;
    m_RecoilDuration = kSnipeRecoilFrames;
    // The first gun creates the core and a later one finds it; either way the gun must take its
    // own reference, because a new core starts with a count of 0.
    SnipeGunCore_Create()->AddRef();
    UIMgr_SetShootPointFrame(m_Player, 0.0f);
    m_ReloadLength = SnipeTuning("SNIPE_SHOOT_DELTA");
    m_AimingLine = ShootLineEffect_Create(m_Player);
}

SnipeGun::~SnipeGun() {
    if (SnipeGunCore* core = SnipeGunCore_Get()) core->ReleaseRef();
    UIMgr_SetSubCursorScale(kReticleLinePart, m_Player, 0.0f);
    // The immunity is switched off here because the timer that would end it goes away with the
    // gun.
    PlayerMgr_SetDamageImmune(m_Player, 0);
    if (m_AimingLine != nullptr) {
        if (SceneNode* node = m_AimingLine->GetNode()) node->SetDead();
        m_AimingLine->Release();
        m_AimingLine = nullptr;
    }
}

void SnipeGun::Main() {
    if (SnipeGunCore* core = SnipeGunCore_Get()) core->UpdateCameraOncePerFrame();
    if (m_ImmunityTimer > 0.0f) {
        m_ImmunityTimer -= FrameTimer_GetDeltaNOGS();
        if (m_ImmunityTimer <= 0.0f) PlayerMgr_SetDamageImmune(m_Player, 0);
    }
    if (m_AimingLine != nullptr) m_AimingLine->m_Visible = PlayerMgr_GetState(m_Player) == kSnipePlayingState ? 1 : 0;
    KV2Weapon::Main();
}

void SnipeGun::UpdateEquipped() {
    // The reticle frame is the elapsed share of the reload times 61: 60 of 120 gives 30.5. It is
    // set before the timer advances, so the first update of a reload shows frame 0.
    if (!m_Ready) {
        // A reload of no length is over at once.
        const float shown = m_ReloadLength > 0.0f ? m_ReloadTimer / m_ReloadLength * kReloadFrames : kReloadFrames;
        UIMgr_SetShootPointFrame(m_Player, shown);
        m_ReloadTimer += FrameTimer_GetDeltaNOGS();
        m_RecoilTimer = m_ReloadTimer;
        if (m_ReloadTimer >= m_ReloadLength) {
            m_Ready = true;
            m_ReloadTimer = 0.0f;
            m_RecoilTimer = 0.0f;
            UIMgr_SetShootPointFrame(m_Player, 0.0f);
            SendRecoil(0);
        }
    }
    // Checked after the reload step, so a player who is firing shoots in the same update that ends
    // the reload.
    if (PlayerMgr_IsFiring(m_Player) && m_Ready) Fire();
}

void SnipeGun::Fire() {
    m_Ready = false;
    const D3DXVECTOR3 start = GameCameraEye();
    auto* bullet = new SnipeBullet(this, start, GetAimDirection());
    bullet->SetOwnerPlayer(m_Player);
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        KaMatrix place;
        KaMatrixIdentity(&place);
        place.m[12] = start.x;
        place.m[13] = start.y;
        place.m[14] = start.z;
        SceneNode* node = NewSceneNodeWithMatrix(root, place);
        node->Attach(bullet);
        node->Release();
    }
    bullet->Release();
    if (SnipeGunCore* core = SnipeGunCore_Get()) core->MarkShot(m_Player);
    // Drawing the same sound as last time moves on to the next one and wraps at the end: 3 after 3
    // becomes 0. The initial -1 matches no draw.
    int32_t sound = KaMathRandInt(kShotSoundCount);
    if (sound == m_LastShotSound) sound = (sound + 1) % kShotSoundCount;
    m_LastShotSound = sound;
    SoundMgr_PlaySE(kShotSound + sound, 1.0f);
    SendRecoil(1);
    WeaponTestLog_Fired(m_Player, GetKind());
}

void SnipeGun::GrantShotImmunity() {
    // Another grant restarts the countdown at its full length instead of adding to it.
    PlayerMgr_SetDamageImmune(m_Player, 1);
    m_ImmunityTimer = SnipeTuning("SNIPE_GUN_SHOOT_INVINCIBLE_TIMER");
}

void SnipeGun::ResetReload() {
    m_Ready = true;
    m_ReloadTimer = 0.0f;
    m_RecoilTimer = 0.0f;
    UIMgr_SetShootPointFrame(m_Player, 0.0f);
}

bool SnipeGun::IsSnipeTarget(int32_t enemyId) const {
    const SnipeGunCore* core = SnipeGunCore_Get();
    return core != nullptr && core->GetCameraCtrl() != nullptr && core->GetCameraCtrl()->IsTargetListed(enemyId);
}

void SnipeGun::StartHitShake() {
    if (SnipeGunCore* core = SnipeGunCore_Get()) {
        if (SnipeGunCameraCtrl* camera = core->GetCameraCtrl()) camera->StartHitShake();
    }
}
