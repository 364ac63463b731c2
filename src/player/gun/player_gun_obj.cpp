/*
 * Draws the players' guns in front of the UI camera and runs them frame by frame. CreateOne hangs
 * a gun on a node under that camera and notes it in g_GunObjs, which holds no reference; the
 * functions at the end reach the guns through that table. Main works out the aim first, because
 * the bullet and m_GunMatrix use its turn; the shots then set the kick flag that UpdateKick reads,
 * and the finished matrix places the gun and the volume light. Showing and hiding go through
 * EnterDisplay, which UpdateDisplay calls for at most one change of state a frame.
 */
#include "player/gun/player_gun_obj.h"

#include <algorithm>
#include <cmath>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_setting.h"
#include "game/script_globals.h"
#include "player/gun/player_gun_effects.h"
#include "player/player.h"
#include "player/player_gun_obj_services.h"
#include "player/player_mgr.h"
#include "player/player_situation.h"
#include "render/background/dp_tex.h"
#include "render/compositor/volume_light_technique.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

constexpr int32_t kUICameraSlot = 62;
constexpr float kAimDistance = 200.0f;
// Angles are whole numbers of 1/65536 turn: a quarter turn, 1.5708 radians, becomes about 16384.
constexpr float kTurnUnits = 65536.0f / 6.2831855f;
constexpr float kAngleToRadians = 6.2831855f / 65536.0f;
// A slide runs its motion at (last frame / this) frames per frame.
constexpr float kSlideSpeedDivisor = 2.5f;
constexpr int32_t kLightEffects[2] = {390, 391};
constexpr int32_t kWeaponLightEffect = 25;

PlayerGunObj* g_GunObjs[2] = {};
bool g_WeaponLight = false;
int32_t g_GunObjCount = 0;

bool IsGunPlayer(int32_t player) { return player == 0 || player == 1; }

float GunKey(const char* key) { return GetScriptGlobalNumber(key); }

KaMatrix Translation(float x, float y, float z) { return PlayerGun_Translation(KaVector{x, y, z, 1.0f}); }

KaMatrix Rotation(const int32_t turn[3]) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    KaMatrixRotateXYZAngSelf(&m, turn[0], turn[1], turn[2]);
    return m;
}

KaMatrix Multiply(const KaMatrix& a, const KaMatrix& b) {
    KaMatrix out;
    KaMatrixMultiplyAffine(&out, &a, &b);
    return out;
}

KaVector Transform(const KaMatrix& m, const KaVector& v) {
    KaVector out;
    KaVecTransformCoord(&out, &m, &v);
    out.w = 1.0f;
    return out;
}

const KaMotion* BankMotion(int32_t index) { return DataMgr_GetNodeMotion(kPlayerGunModelBank, index); }

// The camera-space direction of a screen pixel for the UI camera (its screen's centre and size,
// or the display's without a screen).
bool UICameraDirection(float px, float py, KaVector* out) {
    KaCamera* camera = CameraTable_GetCamera(kUICameraSlot);
    if (camera == nullptr) return false;
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    float cx = static_cast<float>(width) * 0.5f;
    float cy = static_cast<float>(height) * 0.5f;
    float h = static_cast<float>(height);
    if (const KaScreen* screen = CameraTable_GetScreen(kUICameraSlot)) {
        screen->GetOffset(&cx, &cy);
        h = screen->GetHeight();
        // The aim is in display pixels; a layout screen projects into a rectangle of its own size
        // that is stretched over its viewport, so the pixel is taken into that rectangle first.
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        screen->GetRect(&left, &top, &right, &bottom);
        const float* viewport = screen->GetViewportRect();
        const float vw = viewport[2] - viewport[0];
        const float vh = viewport[3] - viewport[1];
        if (vw > 0.0f && vh > 0.0f) {
            // Rescales from the viewport to the rectangle: with a viewport from 0 to 1920 and a
            // rectangle from 0 to 1280, pixel 960 becomes 640.
            px = left + (px - viewport[0]) * (right - left) / vw;
            py = top + (py - viewport[1]) * (bottom - top) / vh;
        }
    }
    const float tanHalf = std::tan(static_cast<float>(camera->GetFovy()) * kAngleToRadians * 0.5f);
    // Pixels count down the screen while camera y points up, hence cy - py, and the view runs
    // along -z. At a field of view of 16384 (90 degrees) tanHalf is 1, so a height of 720 gives a
    // depth of -360.
    const KaVector v{px - cx, cy - py, -h / (2.0f * tanHalf), 0.0f};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negation so that a NaN length fails too. On failure out is left alone and
    // UpdateAim keeps the gun's last aim.
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    *out = KaVector{v.x / length, v.y / length, v.z / length, 0.0f};
    return true;
}

// Yaw, pitch and roll (1/65536 turns) that turn the forward axis (0, 0, 1) onto d.
void TurnTowards(const KaVector& d, int32_t out[3]) {
    // Pitch is negative for a target above. The UI camera looks along -z, so a target straight
    // ahead gives a yaw of about half a turn, 32768; a zero vector gives no turn at all.
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    out[0] = static_cast<int32_t>(std::atan2(-d.y, flat) * kTurnUnits);
    out[1] = static_cast<int32_t>(std::atan2(d.x, d.z) * kTurnUnits);
    out[2] = 0;
}

float ShotFramesOf(int32_t powerUp) {
    switch (powerUp) {
    case player::kPowerUpMachineGun: return GunKey("MACHINEGUN_SHOTFRAME");
    case player::kPowerUpLaserSight: return GunKey("LASERSIGHT_SHOTFRAME");
    default: return GunKey("PLAYER_SHOTFRAME");
    }
}

}  // namespace

PlayerGunObj::PlayerGunObj(int32_t player, int32_t kind, KaObject3D* model, const KaVector& base)
    : EntityObj(model, 1, ""), m_Player(player), m_Kind(kind), m_Base(base), m_KidsMode(GameSetting_IsKidsModeOn()) {
    ++g_GunObjCount;
    SetRenderChannel(kPlayerGunLayer);
    SetScale(5.0f, 5.0f, 5.0f);
    // The mode is read from the setting once, above, for this gun. In kids mode the model stays
    // hidden, since EnterDisplay shows it only outside that mode.
    if (m_KidsMode != 0) SetVisible(0);
    m_GunMatrix = Translation(base.x, base.y, base.z);
}

PlayerGunObj::~PlayerGunObj() {
    PlayerGun_DropEffect(m_Light);
    // This effect hangs on the UI camera's node, not under the gun, so it would not go away with
    // the gun's own node.
    PlayerGun_DropEffect(m_WeaponLight);
    DropFlash();
    // RemoveOne empties the entry first, and a new gun may have taken it before this one is
    // destroyed; the comparison keeps that gun's entry.
    if (IsGunPlayer(m_Player) && g_GunObjs[m_Player] == this) g_GunObjs[m_Player] = nullptr;
    --g_GunObjCount;
    // The script's weapon light belongs to the guns: it goes out with the last of them.
    if (!IsGunPlayer(m_Player) || g_GunObjs[1 - m_Player] == nullptr) g_WeaponLight = false;
}

void PlayerGunObj::SetNode(SceneNode* node) {
    EntityObj::SetNode(node);
    // Lights and flash are made only once, on the first real node. m_Player must be 0 or 1, as it
    // indexes kLightEffects.
    if (node == nullptr || m_Light != nullptr) return;
    const float lightZ = m_KidsMode != 0 ? 0.0f : 2.6f;
    m_Light = PlayerGun_NewEffect(node, kLightEffects[m_Player], KaVector{0.0f, 0.75f, lightZ, 1.0f},
                                  KaVector{0.15f, 0.15f, 1.0f, 1.0f});
    m_WeaponLight = PlayerGun_NewEffect(SceneMgr_GetUICameraNode(), kWeaponLightEffect, KaVector{0, 0, 0, 1},
                                        KaVector{0.15f, 0.15f, -1.0f, 1.0f});
    if (m_WeaponLight != nullptr) m_WeaponLight->m_Visible = 0;
    MakeFlash(player::kPowerUpNone);
}

// The barrel's end in gun space, carried through m: with m a plain move to (-2.3, -2.6, -4.5) it
// is (-2.3, -2.15, -1.5). In kids mode, where the model is hidden, it is not moved forward.
KaVector PlayerGunObj::Muzzle(const KaMatrix& m) const {
    return Transform(m, KaVector{0.0f, 0.45f, m_KidsMode != 0 ? 0.0f : 3.0f, 1.0f});
}

void PlayerGunObj::UpdateAim() {
    float x = 0.0f;
    float y = 0.0f;
    GunMgr_GetShotPosition(&x, &y, static_cast<uint8_t>(m_Player), 0);
    // Aim 0 carries the fire offset and is what the gun and its bullet follow; aim 1 is the bare
    // shot position.
    const float offset[2][2] = {{PlayerMgr_GetFireOffsetX(m_Player), PlayerMgr_GetFireOffsetY(m_Player)}, {0, 0}};
    for (int32_t i = 0; i < 2; ++i) {
        KaVector dir{};
        if (!UICameraDirection(x + offset[i][0], y + offset[i][1], &dir)) continue;
        m_AimPoints[i] = KaVector{dir.x * kAimDistance, dir.y * kAimDistance, dir.z * kAimDistance, 1.0f};
        // The turn is taken from the gun, not the camera, so that a gun set to one side still
        // points at the target. From (-2.3, -2.6, -4.5) to (0, 0, -200) the difference is (2.3,
        // 2.6, -195.5): a yaw of about 32645 and a pitch of about -138.
        TurnTowards(m_AimPoints[i].Sub(m_Base), m_Turn[i]);
    }
}

void PlayerGunObj::UpdateWeaponLight() {
    if (m_WeaponLight == nullptr) return;
    const bool on = g_WeaponLight && PlayerMgr_IsPlaying(m_Player, 0) != 0 &&
                    (m_Display == PLAYER_GUN_SLIDING_IN || m_Display == PLAYER_GUN_SHOWN);
    m_WeaponLight->m_Visible = on ? 1 : 0;
    if (on && m_WeaponLight->GetNode() != nullptr) m_WeaponLight->GetNode()->SetLocalMatrix(m_GunMatrix);
}

bool PlayerGunObj::MotionEnded() const {
    // Kids mode has no slides; a slide whose motion data is missing ends at once too.
    if (m_KidsMode != 0 || m_LastMotion == nullptr) return true;
    return IsMotionFinished();
}

void PlayerGunObj::EnterDisplay(int32_t state) {
    m_Display = state;
    if (state == PLAYER_GUN_SLIDING_IN || state == PLAYER_GUN_SLIDING_OUT) {
        if (m_KidsMode == 0) {
            if (state == PLAYER_GUN_SLIDING_IN) SetVisible(1);
            const KaMotion* motion =
                BankMotion(state == PLAYER_GUN_SLIDING_IN ? kPlayerGunSlideInMotion : kPlayerGunSlideOutMotion);
            // Kept even when null: MotionEnded takes a null motion as finished, so the state does
            // not wait for a slide that cannot run.
            m_LastMotion = motion;
            PlayMotion(const_cast<KaMotion*>(motion));
            SetMotionSpeeder(SpeederNOGS::GetInstance());
            // A slide takes about 2.5 frames whatever its length: a last frame of 25 gives a speed
            // of 10. The motion has to be set first, as its last frame is read back here.
            if (motion != nullptr) SetMotionSpeed(GetMotionLastFrame() / kSlideSpeedDivisor);
        }
    } else if (state == PLAYER_GUN_HIDDEN) {
        SetVisible(0);
    }
    if (m_Light == nullptr) return;
    const bool lit = state == PLAYER_GUN_SHOWN || (m_KidsMode != 0 && state == PLAYER_GUN_SLIDING_IN);
    if (lit) {
        m_Light->Start();
    } else {
        m_Light->Stop();
    }
}

void PlayerGunObj::UpdateDisplay() {
    const bool visible = PlayerGun_IsShowing(m_Player);
    switch (m_Display) {
    case PLAYER_GUN_NEW: EnterDisplay(visible ? PLAYER_GUN_SLIDING_IN : PLAYER_GUN_HIDDEN); break;
    case PLAYER_GUN_HIDDEN:
        if (visible) EnterDisplay(PLAYER_GUN_SLIDING_IN);
        break;
    // Visibility is not looked at during a slide, so a gun that must go while sliding in first
    // reaches PLAYER_GUN_SHOWN and slides out from there.
    case PLAYER_GUN_SLIDING_IN:
        if (MotionEnded()) EnterDisplay(PLAYER_GUN_SHOWN);
        break;
    case PLAYER_GUN_SHOWN:
        if (!visible) EnterDisplay(PLAYER_GUN_SLIDING_OUT);
        break;
    case PLAYER_GUN_SLIDING_OUT:
        if (!MotionEnded()) break;
        EnterDisplay(PLAYER_GUN_HIDDEN);
        if (m_HideRequest != 0) m_Removed = 1;
        break;
    default: break;
    }
}

void PlayerGunObj::SendBullet() {
    SceneNode* parent = SceneMgr_GetUICameraNode();
    if (parent == nullptr) return;
    const int32_t powerUp = PlayerMgr_GetPowerUpWeapon(m_Player);
    int32_t entry = 174;
    KaVector scale{0.5f, 0.5f, 0.35f, 1.0f};
    if (powerUp == player::kPowerUpLaserSight) {
        entry = 176;
        scale = KaVector{0.9f, 0.9f, 1.8f, 1.0f};
    } else if (powerUp == player::kPowerUpMachineGun) {
        entry = 171;
        scale = KaVector{2.0f, 2.0f, 2.0f, 1.0f};
    }
    // The bullet's node shares the gun's parent, so the gun's local matrix is in the right space.
    // Main places the node after UpdateShots, so this is the muzzle of the previous frame, kick
    // included.
    KaVector start = Muzzle(GetNode() != nullptr ? GetNode()->GetLocalMatrix() : m_GunMatrix);
    if (powerUp == player::kPowerUpMachineGun) {
        // A stage without a range has no spread to follow (and 0 / 0 would be no point at all).
        const float range = Player_StageTableNumber("MACHINEGUN_OFFSET_OF_FIRE");
        if (range > 0.0f) {
            // The offset over the range is a share of the full spread: an offset of 10 in a range
            // of 20 moves the start by -0.2.
            start.x += -0.4f * PlayerMgr_GetFireOffsetX(m_Player) / range;
            start.y += -0.4f * PlayerMgr_GetFireOffsetY(m_Player) / range;
        }
        start.y += 0.45f;
    }
    auto* bullet = new PlayerGunBullet(m_Player, DataMgr_GetCameraMotion(kPlayerGunEffectBank, entry + m_Player),
                                       start, m_AimPoints[0], m_Turn[0]);
    bullet->SetScale(scale);
    bullet->m_TimeScaler = SpeederNOGS::GetInstance();
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(parent, identity);
    node->Attach(bullet);
    bullet->Start();
    bullet->Release();
    node->Release();
}

void PlayerGunObj::UpdateShots() {
    const auto gun = static_cast<uint8_t>(m_Player);
    if (GunMgr_IsShotOn(gun, 0, 1) == 0) m_SmokePacing = 0.0f;
    m_ShotTimer = std::max(m_ShotTimer - FrameTimer_GetDeltaNOGS(), 0.0f);
    const int32_t powerUp = PlayerMgr_GetPowerUpWeapon(m_Player);
    const bool fired = PlayerMgr_IsFiring(m_Player) && PlayerMgr_GetState(m_Player) == PLAYER_STATE_PLAY;
    bool due = fired && m_ShotTimer <= 0.0f;
    // Only the machine gun shows a bullet on consecutive frames.
    if (due && powerUp != player::kPowerUpMachineGun && m_FiredLastFrame != 0) due = false;
    // Follows the firing, not the bullet shown, and is kept up on every frame: a plain gun that
    // goes on firing without a break shows its first bullet and no more.
    m_FiredLastFrame = fired ? 1 : 0;
    m_ShotFlag = due ? 1 : 0;
    if (!due) {
        m_KickFlag = 0;
        return;
    }
    SendBullet();
    m_ShotTimer = ShotFramesOf(powerUp);
    if (powerUp == player::kPowerUpNone && Player_IsSeaScene()) {
        if (m_SmokePacing <= 0.0f && GetNode() != nullptr) {
            // The trail hangs on the root node, so it needs the muzzle in world space, from a
            // matrix brought up to date here; the bullet stays in the UI camera's space.
            GetNode()->UpdateWorldMatrix();
            float direction[4] = {};
            PlayerMgr_GetDirection(m_Player, direction);
            auto* trail = new PlayerGunBulletWaterEmitter(GunKey("PLAYER_GUN_SMOKE_EMITTER_LIFE_TIME"),
                                                          Muzzle(GetNode()->GetWorldMatrix()),
                                                          KaVector{direction[0], direction[1], direction[2], 0.0f});
            KaMatrix identity;
            KaMatrixIdentity(&identity);
            if (SceneNode* root = SceneMgr_GetRootNode()) {
                auto* node = new SceneNode(root, identity);
                node->Attach(trail);
                node->Release();
            }
            trail->Release();
        }
        // Grows per bullet, not per frame. With a delta of 1 and a limit of 3, bullets 1, 4 and 7
        // leave a trail as long as the pacing is not cleared in between.
        m_SmokePacing += FrameTimer_GetDeltaGS();
        if (m_SmokePacing >= GunKey("PLAYER_GUN_SMOKE_EMITTER_DELTA")) m_SmokePacing = 0.0f;
    }
    m_KickFlag = 1;
    if (m_KidsMode == 0 && m_Flash != nullptr) m_Flash->Start();
}

// The flag is up only on a frame that sends a bullet. The plain gun jumps to its cap of 1.05 and
// falls through 0.8, 0.55, 0.3 and 0.05 to 0; the laser sight climbs by 0.15 and loses 0.03 a
// frame, so quick shots can add up to 0.3.
void PlayerGunObj::UpdateKick() {
    const bool laser = PlayerMgr_GetPowerUpWeapon(m_Player) == player::kPowerUpLaserSight;
    if (m_KickFlag != 0) {
        m_Kick = laser ? std::min(m_Kick + 0.15f, 0.3f) : std::min(m_Kick + 1.25f, 1.05f);
    } else {
        m_Kick = std::max(m_Kick - (laser ? 0.03f : 0.25f), 0.0f);
    }
}

// MakeFlash keeps the creation reference in m_Flash, so the object is still alive between the
// removal and the release.
void PlayerGunObj::DropFlash() {
    if (m_Flash == nullptr) return;
    m_Flash->RemoveFromScene();
    m_Flash->Release();
    m_Flash = nullptr;
}

void PlayerGunObj::MakeFlash(int32_t kind) {
    DropFlash();
    // Noted before the returns below; otherwise UpdateFlash would come back here each frame for a
    // weapon that has no flash.
    m_FlashKind = kind;
    SceneNode* parent = GetNode();
    if (parent == nullptr) return;
    const int32_t p = m_Player;
    if (kind == player::kPowerUpNone || kind == player::kPowerUpMachineGun) {
        const int32_t entries[2] = {p == 0 ? 384 : 387, p == 0 ? 386 : 389};
        const float time = GunKey(kind == player::kPowerUpNone ? "PLAYER_GUN_EFFECT_FLAME_BLINK_TIMER"
                                                             : "PLAYER_GUN_MACHINE_EFFECT_FLAME_BLINK_TIMER");
        m_Flash = new PlayerGunEffectFlameBlink(p, time, KaVector{0.0f, 0.3f, 3.3f, 1.0f}, entries, 1.04f);
    } else if (kind == player::kPowerUpLaserSight) {
        m_Flash = new PlayerGunEffectFlame(p, GunKey("PLAYER_GUN_LASER_SIGHT_EFFECT_FLAME_BLINK_TIMER"),
                                           KaVector{0.0f, 0.7f, 2.3f, 1.0f}, p == 0 ? 382 : 383, 1.44f);
    } else {
        return;
    }
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(parent, identity);
    node->Attach(m_Flash);
    node->Release();
}

void PlayerGunObj::UpdateFlash() {
    const int32_t kind = PlayerMgr_GetPowerUpWeapon(m_Player);
    if (kind != m_FlashKind) MakeFlash(kind);
}

void PlayerGunObj::UpdateVolumeLight() {
    const int32_t side = PlayerMgr_GetPlayingSide(0, 0);
    if (side != m_Player && side != 2) return;
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    node->UpdateWorldMatrix();
    const KaVector muzzle = Muzzle(Multiply(m_GunMatrix, node->GetParent() != nullptr
                                                              ? node->GetParent()->GetWorldMatrix()
                                                              : node->GetWorldMatrix()));
    KaVector screen{};
    if (CameraTable_WorldToScreenRatio(&screen, &muzzle, kUICameraSlot) == 0) return;
    float u = 0.0f;
    float v = 0.0f;
    GunMgr_GetShotPositionNormalized(&u, &v, static_cast<uint8_t>(m_Player), 0);
    // Both points are shares of the screen: a muzzle at (0.3, 0.9) and an aim at (0.6, 0.5) give a
    // length of 0.5 and the direction (0.6, -0.8). If they coincide, no direction is set, which
    // avoids a division by zero.
    const float dx = u - screen.x;
    const float dy = v - screen.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    VolumeLight_SetPlayerPoint(m_Player, screen.x, screen.y);
    VolumeLight_SetPlayerLength(m_Player, length);
    if (length > 0.0f) VolumeLight_SetPlayerDirection(m_Player, dx / length, dy / length);
}

void PlayerGunObj::Main() {
    UpdateAim();
    UpdateWeaponLight();
    UpdateDisplay();
    UpdateShots();
    m_GunMatrix = Multiply(Rotation(m_Turn[0]), Translation(m_Base.x, m_Base.y, m_Base.z));
    UpdateKick();
    // The kick comes before the turn, so it pulls the gun back along its own barrel, whose front
    // is +z, wherever it points.
    if (SceneNode* node = GetNode()) node->SetLocalMatrix(Multiply(Translation(0.0f, 0.0f, -m_Kick), m_GunMatrix));
    UpdateFlash();
    UpdateVolumeLight();
    EntityObj::Main();
    if (m_Light != nullptr) {
        m_Light->m_Visible = (PlayerMgr_GetPowerUpWeapon(m_Player) == player::kPowerUpNone || m_KidsMode != 0) ? 1 : 0;
    }
}

void PlayerGunObj::ResetShots() {
    m_Kick = 0.0f;
    m_KickFlag = 0;
    m_ShotFlag = 0;
    m_FiredLastFrame = 0;
    m_ShotTimer = 0.0f;
    m_SmokePacing = 0.0f;
}

// Works from any state, and a hidden gun stays hidden, because only the slide in makes the model
// visible.
void PlayerGunObj::PutAway() {
    EnterDisplay(PLAYER_GUN_SLIDING_OUT);
    m_HideRequest = 1;
}

namespace {

void CreateOne(int32_t player, int32_t kind) {
    // A gun already there stays, even if its kind differs; it has to be removed before another can
    // take its place.
    if (g_GunObjs[player] != nullptr) return;
    SceneNode* parent = SceneMgr_GetUICameraNode();
    if (parent == nullptr) return;
    const bool kids = GameSetting_IsKidsModeOn();
    const KaVector base{player == 0 ? -2.3f : 2.3f, -2.6f, (kind == 4 && !kids) ? -5.5f : -4.5f, 1.0f};
    KaObject3D* model = nullptr;
    if (kind == -1) model = DataMgr_CreateObject3D(kPlayerGunModelBank, 1);
    if (kind == 4) model = DataMgr_CreateObject3D(140, 8);
    if (kind == 5) model = DataMgr_CreateObject3D(kPlayerGunModelBank, 4);
    auto* gun = new PlayerGunObj(player, kind, model, base);
    // The gun's textures follow the stage's scene (variant group 0).
    DPTex_Apply(gun, 0);
    auto* node = new SceneNode(parent, Translation(base.x, base.y, base.z));
    g_GunObjs[player] = gun;
    node->Attach(gun);
    gun->Release();
    node->Release();
}

void RemoveOne(int32_t player) {
    PlayerGunObj* gun = g_GunObjs[player];
    if (gun == nullptr) return;
    // Emptied before the removal, which may destroy the gun, so that CreateOne can fill the entry
    // again at once.
    g_GunObjs[player] = nullptr;
    gun->RemoveFromScene();
}

// Player 2 means both; any other value outside 0 and 1 reaches no gun, so fn can index the table
// unchecked.
template <class Fn>
void ForPlayers(int32_t player, Fn fn) {
    for (int32_t p = 0; p < 2; ++p) {
        if (player == 2 || player == p) fn(p);
    }
}

}  // namespace

void PlayerGunObjCalls::Create(int32_t player, int32_t kind) {
    ForPlayers(player, [kind](int32_t p) { CreateOne(p, kind); });
}

void PlayerGunObjCalls::Remove(int32_t player) {
    ForPlayers(player, [](int32_t p) { RemoveOne(p); });
}

void PlayerGunObj_PutAway(int32_t player) {
    ForPlayers(player, [](int32_t p) {
        if (g_GunObjs[p] != nullptr) g_GunObjs[p]->PutAway();
    });
}

void PlayerGunObj_HideNow(int32_t player) {
    ForPlayers(player, [](int32_t p) {
        if (g_GunObjs[p] != nullptr) g_GunObjs[p]->HideNow();
    });
}

void PlayerGunObj_ResetShots(int32_t player) {
    ForPlayers(player, [](int32_t one) {
        if (g_GunObjs[one] != nullptr) g_GunObjs[one]->ResetShots();
    });
}

bool PlayerGunObj_Exists(int32_t player) { return IsGunPlayer(player) && g_GunObjs[player] != nullptr; }

int32_t PlayerGunObj_IsPutAway(int32_t player) {
    return IsGunPlayer(player) && g_GunObjs[player] != nullptr && g_GunObjs[player]->IsPutAway() ? 1 : 0;
}

PlayerGunObj* PlayerGunObj_Get(int32_t player) { return IsGunPlayer(player) ? g_GunObjs[player] : nullptr; }

int32_t PlayerGunObj_GetCount() { return g_GunObjCount; }

void Weapon_DefaultActiveLight() { g_WeaponLight = true; }

void Weapon_DefaultDeactiveLight() { g_WeaponLight = false; }

bool Weapon_IsDefaultLightOn() { return g_WeaponLight; }

// Forgets the guns without removing them: a gun still alive would take the count below zero when
// destroyed, so they have to be gone first.
void PlayerGunObj_ResetForTest() {
    g_GunObjs[0] = g_GunObjs[1] = nullptr;
    g_WeaponLight = false;
    g_GunObjCount = 0;
}
