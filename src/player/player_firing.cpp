// The shooting side of CPlayer: the aim ray, the firing check and its shots, the casts of a
// request, the lock probe, the recoil messages and the looping gun sound.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "enemy/enemy.h"
#include "enemy/enemy_body_lookup.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "physics/chara/attack_request.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "player/player.h"
#include "player/player_mgr.h"
#include "player/player_situation.h"
#include "player/shot_hit_info.h"
#include "player/weapon_mgr_services.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/screen/ka_screen.h"
#include "sound/sound_mgr.h"
#include "ui/ui_mgr_entries.h"

namespace {

constexpr int32_t kMsgShotFired = 13;
constexpr int32_t kMsgTriggerRecoil = 15;
// A full turn is 65536 angle units, so a field of view of 16384 units becomes about 1.571 radians,
// or 90 degrees.
constexpr float kAngleUnitsToRadians = 6.2831855f / 65536.0f;
constexpr float kMuzzleDistance = 50.0f;
constexpr float kLockCooldownFrames = 30.0f;
constexpr float kFixedShotFrames = 2.0f;
// Enemies, articles, debris and the remaining shootable groups; then marks and static obstacles.
constexpr uint32_t kFirstCastGroups = 0x13808000u;
constexpr uint32_t kSecondCastGroups = 0x28000000u;
// This bit is contained in kFirstCastGroups. The lock probe depends on that, as it casts with the
// first mask alone and then tests the body for this bit.
constexpr uint32_t kEnemyGroup = 0x01000000u;
constexpr int32_t kRecoilPlain = 1;
constexpr int32_t kRecoilLaserPulse = 5;
constexpr int32_t kRecoilMachineGun = 6;
constexpr int32_t kRequestShot = 0;
constexpr int32_t kRequestLockProbe = 4;
constexpr int32_t kGameStateLoading = 3;

// Firing tuning keys with their ranges; a number outside one reads 0, the value of a missing key,
// after one warning naming the key.
constexpr float kFiringFramesLimit = 16777216.0f;
constexpr float kFiringPixelsLimit = 10000.0f;
constexpr float kFiringWorldLimit = 1.0e7f;

// A key that reads 0 has a direct effect on firing: 0 shot frames allow a shot on each update with
// the trigger held, and a range of 0 leaves the cast vector without length.
float FiringKey(const char* key, float min, float max) { return GetScriptGlobalNumberChecked(key, min, max, 0.0f); }

struct Vec3 {
    float x, y, z;
};

bool Normalised(Vec3 v, Vec3* out) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length fails too. On failure *out keeps its
    // old value, so callers must test the result.
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    *out = Vec3{v.x / length, v.y / length, v.z / length};
    return true;
}

// A camera-space direction turned into world space by the inverse of the view matrix.
void ToWorld(const D3DXMATRIX& inverseView, Vec3 v, float out[4]) {
    const D3DXVECTOR3 in(v.x, v.y, v.z);
    D3DXVECTOR3 world;
    // TransformNormal leaves out the matrix's translation, as a direction needs. The result is not
    // normalised again, so unit length survives only while the view matrix has no scale.
    D3DXVec3TransformNormal(&world, &in, &inverseView);
    out[0] = world.x;
    out[1] = world.y;
    out[2] = world.z;
    out[3] = 0.0f;
}

void Store(float out[4], Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0.0f;
}

}  // namespace

// Builds a script assignment, runs it and reads the global back. Stage number 0 reads entry [1].
// The table name is pasted into the statement as script text, and the whole statement must fit in
// 96 bytes or snprintf cuts it.
float Player_StageTableNumber(const char* table) {
    char statement[96];
    std::snprintf(statement, sizeof(statement), "RETURN_VALUE = %s[%d]", table, GmMgr_GetStageNo() + 1);
    // Cleared first so that a statement that fails to run cannot hand back the number left by an
    // earlier call.
    SetScriptGlobalNil("RETURN_VALUE");
    RunScriptString(statement);
    return GetScriptGlobalNumber("RETURN_VALUE");
}

// Turns the gun's normalised position into a pixel, the pixel into a camera-space direction and
// that into world space. Field of view and aspect come from the slot camera, while the eye and the
// view matrix come from the camera manager. Every check that returns 0 stands before the first
// write, so a failed call leaves both the caller's arrays and the stored directions as they were.
int32_t CPlayer::ComputeAimRay(int32_t channel, int32_t camera, float cameraPosition[4], float world[4],
                               float mirrored[4], float doubled[4], float view[4], float raw[4]) {
    KaVector eye{};
    if (cameraPosition != nullptr && CamCtrlMgr_GetCameraPos(&eye) == 0) return 0;
    KaCamera* slotCamera = CameraTable_GetCamera(camera);
    if (slotCamera == nullptr) return 0;

    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
    App_GetDisplayModeSize(&displayWidth, &displayHeight);
    // Half the display is the fallback centre, for example 960 and 540 at 1920x1080. The camera's
    // screen can replace it, and the channel's render target can replace the display size below.
    float cx = static_cast<float>(displayWidth) * 0.5f;
    float cy = static_cast<float>(displayHeight) * 0.5f;
    if (const KaScreen* screen = CameraTable_GetScreen(camera)) screen->GetOffset(&cx, &cy);
    float w = static_cast<float>(displayWidth);
    float h = static_cast<float>(displayHeight);
    const KaEnv* env = RenderChannel_GetEnv(channel);
    if (const KaScreen* target = env != nullptr ? env->GetScreen() : nullptr) target->GetSize(&w, &h);

    float u = 0.0f;
    float v = 0.0f;
    GunMgr_GetShotPositionNormalized(&u, &v, static_cast<uint8_t>(m_Index), 0);
    const float rawX = u * w;
    const float rawY = v * h;
    // The scatter is added in pixels after scaling. The raw pair stays free of it, which gives the
    // second direction that shows where the gun really points.
    const float px = rawX + m_FireOffset[0];
    const float py = rawY + m_FireOffset[1];

    const float aspect = slotCamera->GetAspect();
    // Corrects x when the target's shape differs from the camera's. A 1920x1080 target with a
    // camera aspect of 4:3 gives s = 1.333, so a point 400 pixels right of the centre counts as
    // 300.
    const float s = (w / h) / aspect;
    const float tanHalf = std::tan(static_cast<float>(slotCamera->GetFovy()) * kAngleUnitsToRadians * 0.5f);
    // The distance in pixels at which the target's height exactly fills the field of view. With h
    // = 1080 and 90 degrees, tanHalf is 1 and d is 540.
    const float d = h / (2.0f * tanHalf);
    // A degenerate screen or camera gives no direction; the last ray stays.
    if (!std::isfinite(s) || s == 0.0f || !std::isfinite(d)) return 0;
    Vec3 viewDir{};
    Vec3 rawDir{};
    // Screen y grows downwards, hence cy - py, and the camera looks along negative z, hence -d.
    // With s = 1 and d = 540, a point 540 pixels right of the centre gives about (0.707, 0,
    // -0.707).
    if (!Normalised(Vec3{(px - cx) / s, cy - py, -d}, &viewDir)) return 0;
    if (!Normalised(Vec3{(rawX - cx) / s, cy - rawY, -d}, &rawDir)) return 0;

    KaMatrix viewMatrix{};
    if (CamCtrlMgr_GetViewMatrix(&viewMatrix) == 0) return 0;
    D3DXMATRIX inverse;
    // The inverse comes back null when the matrix is singular; this is the last check before the
    // outputs are filled.
    if (D3DXMatrixInverse(&inverse, nullptr, reinterpret_cast<const D3DXMATRIX*>(&viewMatrix)) == nullptr) return 0;

    if (cameraPosition != nullptr) {
        cameraPosition[0] = eye.x;
        cameraPosition[1] = eye.y;
        cameraPosition[2] = eye.z;
        cameraPosition[3] = 1.0f;
    }
    if (world != nullptr) ToWorld(inverse, viewDir, world);
    Vec3 bent{};
    // Negating x and y swings the ray to the opposite side of the camera's axis: (0.6, 0, -0.8)
    // becomes (-0.6, 0, -0.8).
    if (mirrored != nullptr && Normalised(Vec3{-viewDir.x, -viewDir.y, viewDir.z}, &bent)) ToWorld(inverse, bent, mirrored);
    // Doubles the sideways part and normalises again, which doubles the tangent of the angle from
    // the axis, not the angle: (0.6, 0, -0.8) becomes about (0.832, 0, -0.555).
    if (doubled != nullptr && Normalised(Vec3{2.0f * viewDir.x, 2.0f * viewDir.y, viewDir.z}, &bent)) {
        ToWorld(inverse, bent, doubled);
    }
    if (view != nullptr) Store(view, viewDir);
    if (raw != nullptr) ToWorld(inverse, rawDir, raw);
    // Both stored directions are in camera space, unlike the raw output above, which is in world
    // space. They are replaced on each successful call, whatever channel and camera were asked
    // for.
    Store(m_ViewDirectionWithOffset, viewDir);
    Store(m_ViewDirection, rawDir);
    return 1;
}

void CPlayer::UpdateAim() {
    if (m_AimComputed != 0) return;
    // Set before the computation, so a failed attempt is not repeated while the flag stands and
    // the previous ray stays in use.
    m_AimComputed = 1;
    ComputeAimRay(kPlayerAimChannel, kPlayerAimCamera, m_RayStart, m_AimDirection, m_MirroredDirection,
                  m_DoubledDirection, nullptr, m_RawDirection);
}

// Copies what is stored and computes nothing, so UpdateAim has to run first for the values to
// belong to this frame.
void CPlayer::GetAimRayVectors(float world[4], float mirrored[4], float doubled[4], float view[4]) const {
    if (world != nullptr) std::copy_n(m_AimDirection, 4, world);
    if (mirrored != nullptr) std::copy_n(m_MirroredDirection, 4, mirrored);
    if (doubled != nullptr) std::copy_n(m_DoubledDirection, 4, doubled);
    if (view != nullptr) std::copy_n(m_ViewDirectionWithOffset, 4, view);
}

// The full width of the scatter in pixels, not its radius. The machine gun's value comes from a
// per-stage table and does not pass through the range check of FiringKey.
float CPlayer::FireOffsetRange() const {
    switch (m_PowerUpWeapon) {
    case player::kPowerUpLaserSight: return FiringKey("LASERSIGHT_OFFSET_OF_FIRE", 0.0f, kFiringPixelsLimit);
    case player::kPowerUpMachineGun: return Player_StageTableNumber("MACHINEGUN_OFFSET_OF_FIRE");
    default: return FiringKey("PLAYER_OFFSET_OF_FIRE", 0.0f, kFiringPixelsLimit);
    }
}

void CPlayer::DrawFireOffset() {
    const float range = FireOffsetRange();
    // Both numbers are drawn before the range is tested, so each call uses two draws even without
    // scatter. With a range of 40, a draw of 30 gives an offset of +10.
    const float r1 = KaMathRandFloat(range);
    const float r2 = KaMathRandFloat(range);
    m_FireOffset[0] = range > 0.0f ? r1 - range * 0.5f : 0.0f;
    m_FireOffset[1] = range > 0.0f ? r2 - range * 0.5f : 0.0f;
}

float CPlayer::ShotFrames() const {
    switch (m_PowerUpWeapon) {
    case player::kPowerUpLaserSight: return FiringKey("LASERSIGHT_SHOTFRAME", 0.0f, kFiringFramesLimit);
    case player::kPowerUpMachineGun: return FiringKey("MACHINEGUN_SHOTFRAME", 0.0f, kFiringFramesLimit);
    default: return FiringKey("PLAYER_SHOTFRAME", 0.0f, kFiringFramesLimit);
    }
}

void CPlayer::UpdateFiring() {
    m_Fired = 0;
    // The timer runs down before the trigger is looked at, so releasing and pulling again cannot
    // beat the firing rate. Set to 6 with a delta of 1, it allows the next shot on the sixth
    // update.
    m_ShotFrameTimer = std::max(m_ShotFrameTimer - FrameTimer_GetDeltaNOGS(), 0.0f);
    m_ReloadEnable = 1;
    if (PlayerMgr_IsEventModeA() != 0) return;
    const auto gun = static_cast<uint8_t>(m_Index);
    if (GunMgr_IsShotOn(gun, 0, 1) == 0) {
        // Reached on each update with the trigger up; the off latch in RecoilOff keeps this from
        // sending a message every time.
        RecoilOff();
        m_ShotSound = 0;
        return;
    }
    if (GunMgr_IsReloadOn(gun, 0) != 0) return;
    if (m_ShotFrameTimer > 0.0f) return;
    // The fixed-shot setting overrides the weapon's own interval. The timer is restarted before
    // the state is tested, so it also paces the shot flag in states where no shot is cast.
    m_ShotFrameTimer = SysData_GetFixedShotSetting() == 1 ? kFixedShotFrames : ShotFrames();
    if (m_State == PLAYER_STATE_PLAY) {
        Fire();
        m_ShotSound = 1;
    }
    m_ShotFlag = 1;
}

// Fires along the ray stored by UpdateAim without refreshing it, so the aim must be current before
// the call.
void CPlayer::Fire() {
    m_Fired = 1;
    m_Firing = 1;
    std::copy_n(m_RayStart, 4, m_RequestCopy);
    std::copy_n(m_AimDirection, 4, m_RequestCopy + 4);
    AttackRay ray{};
    ray.origin = D3DXVECTOR4(m_RequestCopy[0], m_RequestCopy[1], m_RequestCopy[2], 1.0f);
    ray.direction = D3DXVECTOR4(m_RequestCopy[4], m_RequestCopy[5], m_RequestCopy[6], 0.0f);
    AttackRequest request{};
    request.InitRayKind(m_Index, ray, kRequestShot);

    int32_t shotKind = 0;
    // With a weapon from the weapon manager no cast is made here; the shot only sends its message
    // and is counted. Weapon kinds 0 and 1 are reported as shot kinds 4 and 5, others as 0.
    if (WeaponMgr_HasWeapon(m_Index) != 0) {
        RecoilOff();
        const int32_t weapon = WeaponMgr_GetWeaponKind(m_Index);
        shotKind = weapon == 0 ? 4 : (weapon == 1 ? 5 : 0);
    } else {
        ReqAttack(request);
        switch (m_PowerUpWeapon) {
        case player::kPowerUpLaserSight:
            // Ends a held recoil left from another weapon. The pulse then goes straight through
            // SendRecoil, so the on and off latches do not record it.
            RecoilOff();
            // The laser sight kicks with a short pulse instead of a held recoil.
            if (!GmMgr_IsAutoPlay()) SendRecoil(1, kRecoilLaserPulse);
            shotKind = 2;
            break;
        case player::kPowerUpMachineGun:
            SetRecoil(1, kRecoilMachineGun);
            shotKind = 3;
            break;
        default:
            SetRecoil(1, kRecoilPlain);
            shotKind = 1;
            break;
        }
    }
    // The player number is sent counting from 1: player index 0 with the machine gun sends {1, 3}.
    const uint8_t payload[2] = {static_cast<uint8_t>(m_Index + 1), static_cast<uint8_t>(shotKind)};
    ShellMgr_Send(kMsgShotFired, payload, 2);
    m_Firing = 0;
    GameStatistics_Record(0, m_Index, 0, 0);
    // Entry does no range check, so Stage() must stay inside the block that begins at kStageShots.
    ++Entry(player::stat::kStageShots + Stage());
}

void CPlayer::ProbeLock() {
    if (m_ProbeDone != 0) return;
    m_ProbeDone = 1;
    UpdateAim();
    AttackRay ray{};
    ray.origin = D3DXVECTOR4(m_RayStart[0], m_RayStart[1], m_RayStart[2], 1.0f);
    ray.direction = D3DXVECTOR4(m_AimDirection[0], m_AimDirection[1], m_AimDirection[2], 0.0f);
    AttackRequest request{};
    request.InitRayKind(m_Index, ray, kRequestLockProbe);
    ReqAttack(request);
}

// Serves both request kinds. The muzzle point is updated for either, even when the probe then
// stops at its cooldown. A probe only moves the lock, while a shot hands its contacts to
// OnShotHit.
void CPlayer::ReqAttack(const AttackRequest& request) {
    const D3DXVECTOR3 start(request.origin[0], request.origin[1], request.origin[2]);
    D3DXVECTOR3 dir(request.direction[0], request.direction[1], request.direction[2]);
    D3DXVec3Normalize(&dir, &dir);
    m_MuzzlePoint[0] = start.x + dir.x * kMuzzleDistance;
    m_MuzzlePoint[1] = start.y + dir.y * kMuzzleDistance;
    m_MuzzlePoint[2] = start.z + dir.z * kMuzzleDistance;
    m_MuzzlePoint[3] = 1.0f;
    const float range = FiringKey("PLAYER_RANGE_OF_FIRE", 0.0f, kFiringWorldLimit);
    const D3DXVECTOR3 vector(dir.x * range, dir.y * range, dir.z * range);
    const float radius = FiringKey("PLAYER_ATTACK_SPHERE_CAST_RADIUS", 0.0f, kFiringWorldLimit);

    if (request.kind == kRequestLockProbe) {
        if (m_LockCooldown >= 1.0f) return;
        ContactFilterNotMe filter(kFirstCastGroups, nullptr);
        Contact contact{};
        const bool hit = PhysicsWorld_Cast(start, vector, radius, &filter, &contact);
        if (hit && contact.secondBody != nullptr && (contact.secondBody->GetGroup() & kEnemyGroup) != 0) {
            const Enemy* enemy = Enemy_FromBody(contact.secondBody);
            // The comparison with the current target makes the UI hear of a lock only when it
            // changes.
            if (enemy != nullptr && enemy->GetHitPoints() > 0.0f && Enemy_CountsForHits(enemy) &&
                enemy->GetId() != m_LockTarget) {
                m_LockTarget = enemy->GetId();
                UIMgr_SetShootPointLock(m_Index, 0);
            }
            // An enemy body ends the probe here even if it did not qualify, so aiming at a dead
            // enemy keeps the previous lock and starts no cooldown.
            return;
        }
        // Only losing a held lock clears the marker and starts the cooldown, which blocks new
        // probes until it drops below 1. A miss without a lock costs nothing.
        if (m_LockTarget >= 0) {
            UIMgr_SetShootPointLock(m_Index, -1);
            m_LockCooldown = kLockCooldownFrames;
        }
        m_LockTarget = -1;
        return;
    }

    const float direction[3] = {request.direction[0], request.direction[1], request.direction[2]};
    {
        // The two casts are independent, so one shot can report a contact from each set of groups,
        // and a hit in the first does not block the second.
        ContactFilterNotMe filter(kFirstCastGroups, nullptr);
        Contact contact{};
        if (PhysicsWorld_Cast(start, vector, radius, &filter, &contact)) OnShotHit(contact, direction);
    }
    ContactFilterNotMe filter(kSecondCastGroups, nullptr);
    Contact contact{};
    if (PhysicsWorld_Cast(start, vector, radius, &filter, &contact)) OnShotHit(contact, direction);
}

float CPlayer::ShotDamage() const {
    if (m_PowerUpWeapon == player::kPowerUpLaserSight) {
        // Selector 2 means both players, so key 1 applies while both are playing and key 0
        // otherwise.
        return FiringKey(PlayerMgr_IsPlaying(2, 0) != 0 ? "LASERSIGHT_BULLET_DAMAGE1" : "LASERSIGHT_BULLET_DAMAGE0",
                         -kFiringWorldLimit, kFiringWorldLimit);
    }
    if (m_PowerUpWeapon == player::kPowerUpMachineGun) return FiringKey("MACHINEGUN_BULLET_DAMAGE", -kFiringWorldLimit, kFiringWorldLimit);
    return FiringKey("PLAYER_BULLET_DAMAGE", -kFiringWorldLimit, kFiringWorldLimit);
}

// Deals no damage itself: it passes the damage figure to the hit object's delegates. Bodies whose
// owner is not a CollisionObj are dropped. The info lives on this stack frame, so a delegate must
// not keep its address.
void CPlayer::OnShotHit(const Contact& contact, const float direction[3]) {
    RigidBody* body = contact.secondBody;
    auto* owner = body != nullptr ? dynamic_cast<CollisionObj*>(body->GetOwner()) : nullptr;
    if (owner == nullptr) return;
    ShotHitInfo info;
    info.source = ShotSource::PlayerShot;
    std::copy_n(direction, 3, info.direction);
    info.player = m_Index;
    info.damage = ShotDamage();
    info.mode = kShotModeOrdinary;
    owner->CallHitDelegates(RAYCAST_TYPE_PLAYER, contact, &info);
}

void CPlayer::SendRecoil(int32_t on, int32_t kind) const {
    const uint8_t payload[3] = {m_Recoil.shellPlayer, static_cast<uint8_t>(on), static_cast<uint8_t>(kind)};
    ShellMgr_Send(kMsgTriggerRecoil, payload, 3);
}

// Under auto play even a request to switch on ends in RecoilOff, so the cabinet's gun does not
// kick.
void CPlayer::SetRecoil(int32_t on, int32_t kind) {
    if (!GmMgr_IsAutoPlay() && on != 0) {
        RecoilOn(kind);
    } else {
        RecoilOff();
    }
}

void CPlayer::RecoilOn(int32_t kind) {
    if (kind != m_Recoil.kind && m_Recoil.kind != 0) {
        SendRecoil(0, m_Recoil.kind);
        m_Recoil.on = 0;
        m_Recoil.off = 1;
        m_Recoil.kind = kind;
    }
    // The on latch lets a burst of shots send one start message instead of one per shot.
    if (m_Recoil.on == 0) {
        m_Recoil.on = 1;
        m_Recoil.off = 0;
        SendRecoil(1, kind);
    }
}

void CPlayer::RecoilOff() {
    if (m_Recoil.off != 0) return;
    m_Recoil.on = 0;
    m_Recoil.off = 1;
    SendRecoil(0, m_Recoil.kind);
}

void CPlayer::PlayGunSound() {
    m_GunSoundCooldown -= FrameTimer_GetDeltaGS();
    if (GmMgr_GetState() == kGameStateLoading || m_GunSoundCooldown > 0.0f) return;
    const float rate = FiringKey("PLAYER_BOTH_GUN_SHOT_SE_RATE", 0.0f, 100.0f);
    const bool both = PlayerMgr_IsPlaying(2, 0) != 0;
    int32_t cue = 0;
    float volume = 1.0f;
    if (m_PowerUpWeapon == player::kPowerUpMachineGun) {
        cue = 0x70013 + KaMathRandInt(6);
        volume = both ? 0.7f * rate : 0.7f;
    } else if (m_PowerUpWeapon == player::kPowerUpLaserSight) {
        cue = 0x7001C + KaMathRandInt(5);
    } else {
        const bool sea = Player_IsSeaScene();
        const float factor = sea ? 0.7f : 0.8f;
        // The sea and land cues interleave, so the draw moves in steps of 2: a draw of 3 gives
        // 0x70011 at sea and 0x70010 elsewhere.
        cue = (sea ? 0x7000B : 0x7000A) + 2 * KaMathRandInt(4);
        volume = both ? factor * rate : factor;
    }
    SoundMgr_PlaySEOnPort(m_ReservedSoundPort, cue, volume);
    m_GunSoundCooldown = FiringKey("PLAYER_GUN_SE_CD_TIME", 0.0f, kFiringFramesLimit);
}

// Compares the wish in m_ShotSound with the latch and acts only when they differ, so the sound
// starts once per burst and stops once on release. In EVENT_A the latch still follows, but no
// sound is started or stopped.
void CPlayer::UpdateGunSound() {
    if (m_ShotSound != 0 && m_ShotSoundLatch == 0) {
        if (m_State != PLAYER_STATE_EVENT_A) PlayGunSound();
        m_ShotSoundLatch = 1;
    } else if (m_ShotSound == 0 && m_ShotSoundLatch != 0) {
        // Port -1 is the shared ports: stopping it would cut the other sounds.
        if (m_State != PLAYER_STATE_EVENT_A && m_ReservedSoundPort != -1) SoundMgr_StopSEPort(m_ReservedSoundPort);
        m_ShotSoundLatch = 0;
    }
}
