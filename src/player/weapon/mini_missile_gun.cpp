/*
 * Runs the mini-missile launcher from its entry animation to the end of its time. Main is the
 * driver: it places the model, refreshes the launch points, plays the entry and, once that is over
 * and the player is in the playing state, calls UpdateEquipped, which charges, draws the reticle
 * and may call Fire. Fire takes the points from CollectLockTargets and hangs one missile per
 * charge under the scene root. The charge step, the drawing in ShowCharge and the reset in Fire
 * share m_Charged, m_Interval and m_ChargeTimer, so a change to one of these must fit all three.
 */
#include "player/weapon/mini_missile_gun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/recoil_type.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "game/data_mgr.h"
#include "game/game_camera_matrix.h"
#include "game/game_setting.h"
#include "objects/object_helpers.h"
#include "player/player.h"
#include "player/player_mgr.h"
#include "player/player_mgr_services.h"
#include "player/weapon/mini_missile.h"
#include "player/weapon/mini_missile_tuning.h"
#include "player/weapon/weapon_effect_player.h"
#include "player/weapon/weapon_matrix.h"
#include "player/weapon_mgr_services.h"
#include "player/weapon_test_log.h"
#include "render/background/dp_tex.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kMiniMissilePlayingState = 3;
constexpr int32_t kMiniMissileOwnGunKind = 4;
constexpr float kMiniMissileEdgeFrames = 15.0f;
constexpr float kMiniMissileSparkLife = 2.0f;
constexpr uint16_t kMiniMissileSparkDrawState = 65535;
constexpr int32_t kMiniMissileSparkEffect = 126;
constexpr int32_t kMiniMissileIconCount = 4;

// The row is the volley size less one and the column the missile's index: a volley of 3 reads 60,
// 0 and -60. The zeros that pad a row are never read.
constexpr float kSpreadAngles[4][4] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {30.0f, -30.0f, 0.0f, 0.0f},
    {60.0f, 0.0f, -60.0f, 0.0f},
    {30.0f, -30.0f, 75.0f, -75.0f},
};

constexpr int32_t kTypeE01 = 1;
constexpr int32_t kTypeE08 = 7;
constexpr int32_t kTypeB2C = 56;
// Offsets in the enemy's model space. They go through the entity's world matrix before use, so the
// aim points turn and move with the enemy.
const D3DXVECTOR3 kB2COffsets[4] = {{0.0f, 0.5f, -2.5f}, {0.0f, 0.5f, -1.0f}, {0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 2.5f}};
const D3DXVECTOR3 kE08Offsets[3] = {{0.0f, 0.5f, -0.5f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.5f}};

D3DXMATRIX KaToD3DX(const KaMatrix& m) {
    return WeaponToD3DX(m);
}

D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& point, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &m);
    return out;
}

// One of the offsets: all of them for the nearest candidate, else one at random.
void AppendOffsets(std::vector<D3DXVECTOR3>* out, const D3DXVECTOR3* offsets, int32_t count, bool nearest,
                   const D3DXMATRIX& world) {
    if (nearest) {
        for (int32_t i = 0; i < count; ++i) out->push_back(TransformPoint(offsets[i], world));
        return;
    }
    // The clamp keeps the index in range even if the draw returns count itself: with count 4, 2.7
    // picks entry 2 and 4.0 is pulled back to 3.
    const int32_t pick = std::clamp(static_cast<int32_t>(KaMathRandFloat(float(count))), 0, count - 1);
    out->push_back(TransformPoint(offsets[pick], world));
}

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

float MiniMissileGun_SpreadAngle(int32_t count, int32_t index) {
    // Guards the table read; a size or index outside the volley gets no spread.
    if (count < 1 || count > 4 || index < 0 || index >= count) return 0.0f;
    return kSpreadAngles[count - 1][index];
}

// The launcher starts with a full charge, so it can fire as soon as the entry is over. The model
// may be null, and every use of it in this class is guarded.
MiniMissileGun::MiniMissileGun(int32_t player)
    : KV2Weapon(player, kKind, DataMgr_CreateObject3D(kModelBank, kModelEntry)),
      m_KidsMode(GameSetting_IsKidsModeOn() ? 1 : 0) {
    m_ViewOffset = D3DXVECTOR4(player != 0 ? 0.18f : -0.18f, -0.208f, -0.51f, 1.0f);
    if (m_Model != nullptr) {
        m_Model->SetLayerOverride(1, kRenderLayer);
        if (m_KidsMode != 0) m_Model->SetVisible(0);
    }
    m_Charged = MiniMissileVolleySize();
    m_RecoilKind = cabinet::RECOIL_TYPE_MINI_MISSILE;
    m_EntryLength = MiniMissileTuning("MM_GUN_ENTER_ANIM_FRAME");
    m_Interval = MiniMissileStageTuning("MM_SHOOT_TIME");
    m_Port = SoundMgr_AllocSEPort();
    if (m_Model != nullptr) DPTex_Apply(m_Model, 0);
}

MiniMissileGun::~MiniMissileGun() {
    // The port is stopped before it is given back, so a warning sound still playing on it ends
    // with the gun. A negative number means there is no port to release.
    if (m_Port >= 0) {
        SoundMgr_StopSEPort(m_Port);
        SoundMgr_ReleaseSEPort(m_Port);
    }
    // UpdateEquipped leaves the reticle scale at 0 or 1, so the default has to be put back here.
    UIMgr_SetShootPointScale(m_Player, kReticleDefaultScale);
    if (m_Model != nullptr) DPTex_Unregister(m_Model);
}

D3DXVECTOR3 MiniMissileGun::ComputeLaunchPoint(int32_t index) const {
    D3DXMATRIX modelNode;
    D3DXMatrixIdentity(&modelNode);
    if (m_Model != nullptr && m_Model->GetNode() != nullptr) modelNode = KaToD3DX(m_Model->GetNode()->GetWorldMatrix());
    // With row vectors the launch node's pose is applied first and the model's world matrix
    // second; the translation of the product is the point in world space. Indices 0 and 2 use the
    // same node, as do 1 and 3.
    return WeaponTranslationOf(GetNodeMatrix(kLaunchNodes[index]) * modelNode);
}

void MiniMissileGun::UpdateLaunchPoints() {
    for (int32_t k = 0; k < 4; ++k) m_LaunchPoints[k] = ComputeLaunchPoint(k);
}

D3DXVECTOR3 MiniMissileGun::GetLaunchPoint(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_LaunchPoints.size())) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return m_LaunchPoints[index];
}

D3DXVECTOR3* MiniMissileGun::GetMuzzlePosition(D3DXVECTOR3* out, int32_t index) const {
    *out = GetLaunchPoint(index);
    return out;
}

void MiniMissileGun::Main() {
    // Placing comes first because the launch points are computed from the model's world matrix.
    PlaceInViewSpace();
    UpdateLaunchPoints();
    // The entry advances even outside the playing state. When it ends in this call, UpdateEquipped
    // can already run in the same frame.
    if (!m_EntryFinished) RunEntry();
    const bool playing = PlayerMgr_GetState(m_Player) == kMiniMissilePlayingState;
    if (playing) {
        if (m_EntryFinished) UpdateEquipped();
        const float before = m_RemainingTime;
        m_RemainingTime -= FrameTimer_GetDeltaNOGS();
        // Testing both sides of the limit plays the sound only in the frame that crosses it, for
        // example from 180.5 to 179.5.
        if (before >= kWarningFrames && m_RemainingTime < kWarningFrames)
            SoundMgr_PlaySEOnPort(m_Port, kWarningSound, 0.75f);
        if (m_RemainingTime > 0.0f) {
            PlayerMgr_SetWeaponTimeVisible(m_Player, 1);
            PlayerMgr_SetWeaponTime(m_Player, static_cast<int32_t>(m_RemainingTime));
        } else {
            WeaponMgr_Activate(m_Player, kMiniMissileOwnGunKind);
            PlayerMgr_SetWeaponTimeVisible(m_Player, 0);
        }
    }
    // Visibility is written every frame, so a change made to it elsewhere would not last.
    if (m_Model != nullptr) m_Model->SetVisible(playing && m_KidsMode == 0 ? 1 : 0);
    if (m_ReloadPending) {
        // Uses the GS delta, whereas the charge and the weapon time use the NOGS one, so the two
        // need not run in step. The sound repeats each time the timer runs out, until
        // UpdateEquipped clears m_ReloadPending.
        m_ReloadTimer -= FrameTimer_GetDeltaGS();
        if (m_ReloadTimer < 0.0f) {
            SoundMgr_PlaySE(kReloadSound, 1.0f);
            m_ReloadTimer = MiniMissileTuning("MM_RELOAD_SE_TIMER");
        }
    }
}

void MiniMissileGun::RunEntry() {
    m_EntryTime += FrameTimer_GetDeltaNOGS();
    // An entry of no length is over at once.
    const bool endless = !(m_EntryLength > 0.0f);
    // Maps the entry time onto reticle frames 0 to 49. With a length of 60, time 30 gives 24.5 and
    // time 31 gives 25.3, the point from which the gauge and icons are shown.
    const float frame = endless ? 49.0f : m_EntryTime / m_EntryLength * 49.0f;
    UIMgr_SetShootPointFrame(m_Player, frame);
    if (frame > 25.0f) {
        float reticle[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        UIMgr_GetShootPointPos(reticle, m_Player);
        UIMgr_SetSubCursorFrame(kGaugePart, m_Player, 0.0f);
        UIMgr_SetSubCursorScale(kGaugePart, m_Player, 1.0f);
        UIMgr_SetSubCursorPos(kGaugePart, m_Player, reticle[0], reticle[1]);
        // Icons start 3 frames apart and each takes length - 12 frames. With a length of 60 the
        // span is 48: icon 0 runs from 0 to 48 and icon 3 from 9 to 57, so all are done before the
        // entry ends.
        const float span = m_EntryLength - 12.0f;
        for (int32_t i = 0; i < kMiniMissileIconCount; ++i) {
            UIMgr_SetLockOnPos(i, m_Player, reticle[0], reticle[1]);
            UIMgr_SetLockOnScale(i, m_Player, 1.0f);
            const float p = span > 0.0f ? Clamp01((m_EntryTime - 3.0f * float(i)) / span) : 1.0f;
            UIMgr_SetLockOnFrame(i, m_Player, p * 39.0f);
        }
    }
    if (endless || m_EntryTime >= m_EntryLength) m_EntryFinished = true;
}

void MiniMissileGun::UpdateEquipped() {
    const int32_t full = MiniMissileVolleySize();
    const float delta = FrameTimer_GetDeltaNOGS();
    if (m_ChargeTimer > 0.0f) m_ChargeTimer -= delta;
    // At most one missile is gained per call, and the timer is set anew rather than added to, so
    // time past the end of a step is dropped.
    if (m_ChargeTimer <= 0.0f && m_Charged < full) {
        ++m_Charged;
        // Halving comes before the timer is set, so the next step already uses the shorter
        // interval. With MM_NUM 4 and a shoot time of 40, the steps after a volley last 55, 20, 10
        // and 20 frames; the first and last include the extra 15.
        m_Interval *= 0.5f;
        if (m_Charged == full - 1) {
            m_ReloadPending = false;
            m_ChargeTimer = m_Interval + kMiniMissileEdgeFrames;
        } else {
            m_ChargeTimer = m_Interval;
        }
        SendRecoil(0);
    }

    float reticle[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    UIMgr_GetShootPointPos(reticle, m_Player);
    if (m_Charged == 0) {
        UIMgr_SetShootPointScale(m_Player, 0.0f);
    } else {
        UIMgr_SetShootPointScale(m_Player, 1.0f);
        // While missiles are held the reticle loops over frames 50 to 119, as the phase restarts
        // once it passes 69.
        UIMgr_SetShootPointFrame(m_Player, m_ReticlePhase + 50.0f);
        m_ReticlePhase += 2.0f * delta;
        if (m_ReticlePhase > 69.0f) m_ReticlePhase = 0.0f;
    }
    ShowCharge(reticle);
    // Firing comes after ShowCharge so that the icon frames set by Fire are not overwritten in the
    // same call. The test is >= because MM_NUM is read live and may drop below the charge already
    // held.
    if (PlayerMgr_IsFiring(m_Player) && m_Charged >= full) Fire();
}

void MiniMissileGun::ShowCharge(const float reticle[4]) {
    const int32_t full = MiniMissileVolleySize();
    float gauge = 0.0f;
    if (m_Charged < full) {
        // The first step's 15 extra frames count from the start, the last step's only once that
        // step is reached. In the last step, when the timer hits 0, done equals span and the gauge
        // reads 214; right after a volley done is 0 and it reads 5. A full launcher shows 0.
        const float edge = m_Charged < full - 1 ? kMiniMissileEdgeFrames : 2.0f * kMiniMissileEdgeFrames;
        const float span = float(full) * m_Interval + 2.0f * kMiniMissileEdgeFrames;
        const float done = float(m_Charged + 1) * m_Interval + edge - m_ChargeTimer;
        gauge = (span > 0.0f ? done / span : 1.0f) * 209.0f + 5.0f;
    }
    UIMgr_SetSubCursorFrame(kGaugePart, m_Player, gauge);
    UIMgr_SetSubCursorPos(kGaugePart, m_Player, reticle[0], reticle[1]);
    UIMgr_SetSubCursorScale(kGaugePart, m_Player, 1.0f);

    if (m_Charged < full) {
        // A step of no length is done.
        float p = 1.0f;
        if (m_Interval > 0.0f) {
            // The first step's timer starts 15 above the interval, so its icon waits at 0 for
            // those frames.
            if (m_Charged == 0) {
                p = std::max(m_Interval - m_ChargeTimer, 0.0f) / m_Interval;
                if (p > 0.9f) p = 1.0f;
            } else if (m_Charged == full - 1) {
                // Here the extra 15 frames lie at the end: the icon is complete when the timer
                // falls to 15 and then holds.
                p = std::min(m_Interval, m_Interval + kMiniMissileEdgeFrames - m_ChargeTimer) / m_Interval;
                if (p > 0.8f) p = 1.0f;
            } else {
                p = (m_Interval - m_ChargeTimer) / m_Interval;
                if (p > 0.7f) p = 1.0f;
            }
        }
        // The icon being charged runs over frames 10 to 39. Progress above the step's limit jumps
        // to 1, so 0.75 in a middle step already shows frame 39, the same frame as a charged icon.
        UIMgr_SetLockOnFrame(m_Charged, m_Player, Clamp01(p) * 29.0f + 10.0f);
    }
    for (int32_t i = 0; i < kMiniMissileIconCount; ++i) {
        UIMgr_SetLockOnPos(i, m_Player, reticle[0], reticle[1]);
        UIMgr_SetLockOnScale(i, m_Player, 1.0f);
        if (i < m_Charged) UIMgr_SetLockOnFrame(i, m_Player, 39.0f);
    }
}

void MiniMissileGun::Fire() {
    SpawnMuzzleSpark();
    const float shootDelta = MiniMissileTuning("MM_SHOOT_DELTA");
    // The list can be shorter or longer than the volley. Missiles without a point fly near the aim
    // direction, and surplus points are ignored.
    const std::vector<D3DXVECTOR3> points = CollectLockTargets();
    // The volley size limit of 4 also bounds this count, which indexes kLaunchNodes and the spread
    // table.
    const int32_t count = m_Charged;
    const float noTargetOffset = MiniMissileTuning("MM_NO_TARGET_OFFSET_RAY_FACTOR");
    const float maxDistance = MiniMissileTuning("MM_DIST");
    SceneNode* root = SceneMgr_GetRootNode();
    for (int32_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 launch = ComputeLaunchPoint(i);
        D3DXVECTOR3 direction;
        float distance;
        if (i < static_cast<int32_t>(points.size())) {
            direction = points[i] - launch;
            distance = WeaponLength3(direction);
        } else {
            D3DXVECTOR3 offset;
            // Each axis gets a random size from one draw and its sign from a second, so the offset
            // can go either way on every axis.
            for (float* c : {&offset.x, &offset.y, &offset.z}) {
                *c = KaMathRandFloat(noTargetOffset);
                if (KaMathRandFloat(1.0f) < 0.5f) *c = -*c;
            }
            direction = GetAimDirection() + offset;
            distance = maxDistance;
        }
        // Normalized only now, because the distance to a locked point is the length of the raw
        // vector.
        direction = WeaponNormalize3(direction);
        // Delays grow by shootDelta per missile, so missiles 0 and 2, which share a launch node,
        // leave two deltas apart.
        auto* missile = new MiniMissile(launch, direction, distance, float(i) * shootDelta,
                                        MiniMissileGun_SpreadAngle(count, i));
        missile->SetOwnerPlayer(m_Player);
        missile->SetLaunchSlot(kLaunchNodes[i]);
        if (root != nullptr) {
            SceneNode* node = NewSceneNode(root);
            node->Attach(missile);
            // The gun keeps no pointer to the node or the missile; it releases its own references
            // once they are attached.
            node->Release();
        }
        missile->Release();
    }
    char volley[64];
    std::snprintf(volley, sizeof volley, "(%d missiles, %zu aimed)", count, std::min(points.size(), size_t(count)));
    WeaponTestLog_Fired(m_Player, GetKind(), volley);
    m_Charged = 0;
    // The charge steps have halved the interval, so the full value must be read again before the
    // timer is built from it.
    m_Interval = MiniMissileStageTuning("MM_SHOOT_TIME");
    m_ChargeTimer = m_Interval + kMiniMissileEdgeFrames;
    SendRecoil(1);
    SoundMgr_PlaySE(kVolleySound, 2.0f);
    for (int32_t i = 0; i < kMiniMissileIconCount; ++i) UIMgr_SetLockOnFrame(i, m_Player, 40.0f);
    m_ReloadPending = true;
    m_ReloadTimer = MiniMissileTuning("MM_RELOAD_SE_TIMER");
}

D3DXVECTOR3 MiniMissileGun::ProjectToScreen(const D3DXVECTOR3& world) {
    KaCamera* camera = CameraTable_GetCamera(kPlayerAimCamera);
    if (camera == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMATRIX projection;
    GetCameraViewMatrix(&view, camera);
    MakeCameraProjectionMatrix(&projection, camera);
    // The world point gets w = 1 and goes through view, then projection. After the divide by w, a
    // point at the centre of a 1920 by 1080 display maps to 960, 540; y is flipped because screen
    // rows count downwards.
    const D3DXVECTOR4 clip = WeaponTransform4(D3DXVECTOR4(world.x, world.y, world.z, 1.0f), view * projection);
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    return D3DXVECTOR3(float(width) * (clip.x / clip.w + 1.0f) * 0.5f,
                       (1.0f - (clip.y / clip.w + 1.0f) * 0.5f) * float(height), clip.z / clip.w);
}

bool MiniMissileGun::IsOnScreen(const D3DXVECTOR3& screen) {
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    // The bounds are strict, so the zero vector ProjectToScreen returns without a camera counts as
    // off screen.
    return screen.x > 0.0f && screen.x < float(width) && screen.y > 0.0f && screen.y < float(height) &&
           screen.z > 0.0f && screen.z < 1.0f;
}

// Takes each living, killable enemy at most once, by the first node in index order that is on
// screen and inside the lock radius, then keeps those nearest the aim point.
std::vector<MiniMissileGun::LockCandidate> MiniMissileGun::CollectLockCandidates() const {
    float u = 0.5f;
    float v = 0.5f;
    GunMgr_GetShotPositionNormalized(&u, &v, static_cast<uint8_t>(m_Player), 0);
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    const float aimX = u * float(width);
    const float aimY = v * float(height);
    const float radius = MiniMissileTuning("MM_LOCK_AREA_RADIUS");

    std::vector<LockCandidate> candidates;
    for (Enemy* enemy : EnemyMgr_CollectEnemies()) {
        EntityObj* entity = enemy->GetEntity(-1);
        if (entity == nullptr || entity->GetNode() == nullptr) continue;
        if (!(enemy->GetHitPoints() > 0.0f) || !enemy->IsKillable()) continue;
        KaMatrix enemyWorld;
        enemy->GetWorldMatrix(&enemyWorld);
        const D3DXMATRIX world = KaToD3DX(enemyWorld);
        const int32_t nodes = entity->GetNodeCount();
        for (int32_t j = 0; j < nodes; ++j) {
            KaMatrix pose;
            entity->GetNodeMatrix(&pose, j, 1);
            // Node poses are relative to the enemy, so its world matrix is applied second.
            const D3DXVECTOR3 position = WeaponTranslationOf(KaToD3DX(pose) * world);
            const D3DXVECTOR3 screen = ProjectToScreen(position);
            if (!IsOnScreen(screen)) continue;
            // The depth is part of the length, but at 0 to 1 against pixels it matters little
            // beyond favouring the closer of two enemies at the same spot.
            const D3DXVECTOR3 offset(screen.x - aimX, screen.y - aimY, screen.z);
            if (WeaponLength3(offset) > radius) continue;
            candidates.push_back(LockCandidate{offset, position, enemy});
            break;
        }
    }
    // Squared lengths give the same order without a root, and the stable sort leaves ties in the
    // order the enemies were collected.
    std::stable_sort(candidates.begin(), candidates.end(), [](const LockCandidate& a, const LockCandidate& b) {
        return D3DXVec3Dot(&a.screenOffset, &a.screenOffset) < D3DXVec3Dot(&b.screenOffset, &b.screenOffset);
    });
    const size_t keep = static_cast<size_t>(MiniMissileVolleySize());
    if (candidates.size() > keep) candidates.resize(keep);
    return candidates;
}

// One candidate can yield several points, so point k need not belong to candidate k. A kTypeE08
// enemy in front gives three points and a kTypeE01 behind it the fourth.
std::vector<D3DXVECTOR3> MiniMissileGun::CollectLockTargets() const {
    std::vector<D3DXVECTOR3> points;
    const std::vector<LockCandidate> candidates = CollectLockCandidates();
    for (size_t k = 0; k < candidates.size(); ++k) {
        const LockCandidate& candidate = candidates[k];
        const int32_t type = candidate.enemy->GetTypeId();
        if (type == kTypeE01) {
            points.push_back(candidate.nodePosition);
            continue;
        }
        if (type != kTypeB2C && type != kTypeE08) continue;
        EntityObj* entity = candidate.enemy->GetEntity(-1);
        // The node needs no null check here: CollectLockCandidates has already dropped enemies
        // without an entity or node.
        const D3DXMATRIX world = KaToD3DX(entity->GetNode()->GetWorldMatrix());
        if (type == kTypeB2C)
            AppendOffsets(&points, kB2COffsets, 4, k == 0, world);
        else
            AppendOffsets(&points, kE08Offsets, 3, k == 0, world);
    }
    return points;
}

void MiniMissileGun::SpawnMuzzleSpark() {
    if (m_KidsMode != 0 || m_Model == nullptr || m_Model->GetNode() == nullptr) return;
    D3DXMATRIX place;
    D3DXMatrixTranslation(&place, MiniMissileTuning("MM_GUN_SPARK_OFFSET_X"), MiniMissileTuning("MM_GUN_SPARK_OFFSET_Y"),
                          MiniMissileTuning("MM_GUN_SPARK_OFFSET_Z"));
    // The offset is local to the model's node, and as a child of it the spark follows the
    // launcher.
    SceneNode* node = NewSceneNodeWithMatrix(m_Model->GetNode(), WeaponToKa(place));
    PlixEffect* spark = PlixEffect_Create(nullptr, 0, WeaponEffectData(kMiniMissileSparkEffect), node,
                                          kPlixDefaultLayer, KaVector{0.4f, 0.4f, 1.0f, 1.0f}, 0.0f);
    if (spark != nullptr) {
        spark->SetLifeTime(kMiniMissileSparkLife);
        spark->SetDrawStateOverride(kMiniMissileSparkDrawState);
    }
    node->Release();
}
