/*
 * Implements the shared machinery of the gatling guns: spin, spread, shots, muzzle effect and
 * remaining time. UpdateTrigger decides from the barrel's spin whether the gun fires and keeps the
 * time held, which UpdateSpread turns into the radii that FireInvisibleBurst reads, so calls in
 * that order give a burst the current frame's spread. Both shot methods take a start point from
 * the gun model's nodes, build a frame around the aim and hand a new bullet to
 * LaunchGatlingBullet. The node counters are file-wide, so they run on across guns and players.
 */
#include "player/weapon/gatling_weapon.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "cabinet/recoil_type.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/game_setting.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "player/player_mgr.h"
#include "player/player_mgr_services.h"
#include "player/weapon/gatling_bullets.h"
#include "player/weapon/weapon_camera.h"
#include "player/weapon/weapon_effect_player.h"
#include "player/weapon/weapon_matrix.h"
#include "player/weapon_mgr_services.h"
#include "player/weapon_test_log.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

namespace {

constexpr int32_t kGatlingModelBank = 0;
constexpr int32_t kGatlingModelEntry = 0;
constexpr int32_t kGatlingBarrelBank = 140;
constexpr int32_t kGatlingBarrelEntry = 2;
constexpr int32_t kGatlingHousingEntry = 0;
constexpr int32_t kGatlingMuzzleEffect = 166;
constexpr int32_t kGatlingOwnGunKind = 4;
constexpr float kGatlingWarningFrames = 180.0f;
constexpr float kGatlingScale = 0.15f;
constexpr float kGatlingDegreesToRadians = 0.017453292f;
constexpr int32_t kGatlingMuzzleNodes[6] = {9, 11, 13, 15, 17, 19};
constexpr int32_t kGatlingShotSounds[3] = {0x70006, 0x70007, 0x70008};
constexpr float kGatlingShotVolume = 0.6f;
constexpr int32_t kGatlingFirstInvisibleNode = 2;
constexpr int32_t kGatlingLastInvisibleNode = 8;

// One counter for each GatlingNodeCounter value. They hold node numbers, not indices, and outlive
// the guns, so a new gun goes on from the node where the last one stopped.
int32_t g_GatlingInvisibleCounters[3] = {kGatlingFirstInvisibleNode, kGatlingFirstInvisibleNode,
                                         kGatlingFirstInvisibleNode};
int32_t g_GatlingVisibleCounters[2] = {0, 0};

// An entity of the barrel bank on its own node under the gun model's node; none without either.
EntityObj* GatlingPart(EntityObj* gun, int32_t entry) {
    if (gun == nullptr || gun->GetNode() == nullptr) return nullptr;
    KaObject3D* model = DataMgr_CreateObject3D(kGatlingBarrelBank, entry);
    if (model == nullptr) return nullptr;
    SceneNode* node = NewSceneNode(gun->GetNode());
    auto* part = new EntityObj(model, 1, "");
    part->SetScale(kGatlingScale, kGatlingScale, kGatlingScale);
    node->Attach(part);
    // The local reference to the node goes once the part hangs on it; the reference to the part
    // stays with the caller, and DropGatlingPart gives it back.
    node->Release();
    return part;
}

void DropGatlingPart(EntityObj*& part) {
    if (part == nullptr) return;
    // The node is reached through the part, so it is marked dead before the part is released.
    // Nulling the caller's pointer afterwards makes a second call do nothing.
    if (SceneNode* node = part->GetNode()) node->SetDead();
    part->Release();
    part = nullptr;
}

// The spread of one burst bullet: a point of the ellipse of half-axes (long, short) at `distance`.
D3DXVECTOR3 GatlingSpread(float longRadius, float shortRadius, float distance) {
    // At x the ellipse has the half-height sqrt(long * long - x * x) * short / long: for half-axes
    // 4 and 2 and x = 2.4 that is 3.2 * 2 / 4 = 1.6. The max keeps rounding at the rim from giving
    // the root a negative argument.
    const float x = RandomSigned(longRadius);
    // A long half-axis of 0 has no vertical spread either (the quotient would divide by zero).
    const float h =
        longRadius != 0.0f
            ? std::fabs(std::sqrt(std::max(0.0f, longRadius * longRadius - x * x)) * shortRadius / longRadius)
            : 0.0f;
    const float y = RandomSigned(h);
    return WeaponNormalize3(D3DXVECTOR3(x, y, distance));
}

// The tracer's spread is fixed: half-axes 0.2 and 0.15 at distance 4.
D3DXVECTOR3 GatlingTracerSpread() {
    const float x = KaMathRandFloat(0.4f) - 0.2f;
    const float h = std::fabs(std::sqrt(std::max(0.0f, 0.04f - x * x)) * 0.15f / 0.2f);
    const float y = RandomSigned(h);
    return WeaponNormalize3(D3DXVECTOR3(x, y, 4.0f));
}

D3DXVECTOR3 NodeTranslation(const KV2Weapon& weapon, int32_t node) {
    return WeaponTranslationOf(weapon.GetNodeMatrix(node));
}

float GatlingBulletSpeed(const GatlingBulletMotion& motion) {
    // Adding the offset and then taking away a draw bounded by twice the offset centres the
    // variation on the velocity: for velocity 10 and offset 2, a draw of 0 gives 12 and a draw of
    // 4 gives 8.
    return motion.velocity + motion.velocityOffset - KaMathRandFloat(2.0f * motion.velocityOffset);
}

}  // namespace

int32_t GatlingGun_GetInvisibleCounter(int32_t counter) {
    return counter >= 0 && counter < 3 ? g_GatlingInvisibleCounters[counter] : 0;
}

int32_t GatlingGun_GetVisibleCounter(int32_t variant) {
    return variant >= 0 && variant < 2 ? g_GatlingVisibleCounters[variant] : 0;
}

void GatlingGun_ResetCountersForTest() {
    std::fill(std::begin(g_GatlingInvisibleCounters), std::end(g_GatlingInvisibleCounters),
              kGatlingFirstInvisibleNode);
    std::fill(std::begin(g_GatlingVisibleCounters), std::end(g_GatlingVisibleCounters), 0);
}

GatlingWeapon::GatlingWeapon(int32_t player, int32_t kind, const GatlingTuning& tuning)
    : KV2Weapon(player, kind, DataMgr_CreateObject3D(kGatlingModelBank, kGatlingModelEntry)),
      m_Muzzle(std::make_unique<WeaponEffectPlayer>(WeaponEffectData(kGatlingMuzzleEffect))),
      m_Tuning(tuning),
      m_KidsMode(GameSetting_IsKidsModeOn() ? 1 : 0) {
    m_ViewOffset = D3DXVECTOR4(player != 0 ? 0.07056421f : -0.07056421f, -0.06870123f, -0.14995199f, 1.0f);
    // UpdateTrigger copies this back into m_ViewOffset on release, so it must be taken after the
    // offset above is set.
    m_RestOffset = m_ViewOffset;
    m_LocalOffset = D3DXVECTOR3(0.0f, 0.0f, -0.014f);
    m_Scale = D3DXVECTOR3(kGatlingScale, kGatlingScale, kGatlingScale);
    m_Barrel = GatlingPart(m_Model, kGatlingBarrelEntry);
    m_BarrelHousing = GatlingPart(m_Model, kGatlingHousingEntry);
    // Kids mode is sampled once, at construction: it hides both parts here and later makes
    // PlaceMuzzleEffect return without placing the effect.
    if (m_KidsMode != 0) {
        if (m_Barrel != nullptr) m_Barrel->SetVisible(0);
        if (m_BarrelHousing != nullptr) m_BarrelHousing->SetVisible(0);
    }
    m_Muzzle->Start();
    m_RecoilKind = cabinet::RECOIL_TYPE_GATLING;
    m_StopRecoilWhenIdle = 1;
    m_RecoilDuration = 0.0f;
}

GatlingWeapon::~GatlingWeapon() {
    DropGatlingPart(m_Barrel);
    DropGatlingPart(m_BarrelHousing);
}

void GatlingWeapon::Pre() {
    m_Muzzle->EraseFinished();
}

void GatlingWeapon::Draw() {
    if (m_Firing != 0) m_Muzzle->Draw(kGatlingEffectChannel);
}

void GatlingWeapon::Post() {
    if (m_Firing != 0) m_Muzzle->EndFrame(kGatlingEffectChannel);
}

void GatlingWeapon::SetModelsVisible(int32_t visible) {
    for (EntityObj* entity : {m_Model, m_Barrel, m_BarrelHousing}) {
        if (entity != nullptr) entity->SetVisible(visible);
    }
}

bool GatlingWeapon::CountDownTime() {
    const float before = m_RemainingTime;
    m_RemainingTime -= FrameTimer_GetDeltaGS();
    // Only the crossing sounds the warning: a step from 180.5 to 179.5 plays it once, and a time
    // that starts below 180 does not play it.
    if (before >= kGatlingWarningFrames && m_RemainingTime < kGatlingWarningFrames) PlayWarningSound();
    if (m_RemainingTime <= 0.0f) {
        WeaponMgr_Activate(m_Player, kGatlingOwnGunKind);
        PlayerMgr_SetWeaponTimeVisible(m_Player, 0);
        return false;
    }
    PlayerMgr_SetWeaponTimeVisible(m_Player, 1);
    // Times from scripts may exceed what the display's integer holds.
    PlayerMgr_SetWeaponTime(m_Player, static_cast<int32_t>(std::min(m_RemainingTime, 2.0e9f)));
    return true;
}

// Held and released frames use different firing marks. While held, the gun fires from
// m_FireThresholdWhenHeld on: with the default 20 and a spin-up rate of 1, after 20 frames of
// delta 1 from rest. After a release the mark equals kMaxSpin, so a barrel that has slowed at all
// no longer fires.
void GatlingWeapon::UpdateTrigger(bool held) {
    const float delta = FrameTimer_GetDeltaGS();
    m_VisibleShootTimer -= FrameTimer_GetDeltaNOGS();
    m_InvisibleShootTimer -= FrameTimer_GetDeltaNOGS();
    if (held) {
        m_HeldLastFrame = 1;
        m_TriggerTime += delta;
        m_SpinSpeed = std::min(m_SpinSpeed + delta * m_SpinUpRate, kMaxSpin);
        m_Firing = m_SpinSpeed >= m_FireThresholdWhenHeld ? 1 : 0;
        // Firing starts only while the trigger is held (a released barrel slows below the mark).
        if (m_Firing != 0 && !m_FiringLogged) {
            m_FiringLogged = true;
            WeaponTestLog_Fired(m_Player, GetKind());
        }
        // The two pending flags hand over to each other, so a cue plays in the first frame after
        // the trigger changes and not again while it stays the same. m_SpinUpPending starts at 1
        // and its partner at 0, so a gun whose trigger was never held makes no spin-down sound.
        if (m_SpinUpPending != 0) {
            PlaySpinSound(kSpinUpSound);
            m_SpinUpPending = 0;
            m_SpinDownPending = 1;
        }
        OnTriggerHeld();
        return;
    }
    bool reset = false;
    if (m_HeldLastFrame != 0) {
        m_ViewOffset = m_RestOffset;
        m_HeldLastFrame = 0;
        reset = true;
    }
    // The time held is lost at once while the spin runs down gradually, so the next pull starts
    // again from the minimum spread even if the barrel is still turning.
    m_TriggerTime = 0.0f;
    m_SpinSpeed = std::max(m_SpinSpeed - delta * m_SpinDownRate, 0.0f);
    m_Firing = m_SpinSpeed >= kFireThresholdWhenReleased ? 1 : 0;
    if (m_SpinDownPending != 0) {
        PlaySpinSound(kSpinDownSound);
        m_SpinDownPending = 0;
        m_SpinUpPending = 1;
    }
    if (!reset) OnTriggerReleased();
}

void GatlingWeapon::TurnBarrel() {
    // The angle is in degrees and advances before the node check, so it keeps count even without a
    // barrel entity. At full spin a delta of 1 adds 60 degrees.
    m_BarrelAngle += FrameTimer_GetDeltaGS() * m_SpinSpeed;
    if (m_Barrel == nullptr || m_Barrel->GetNode() == nullptr) return;
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, m_BarrelAngle * kGatlingDegreesToRadians);
    m_Barrel->GetNode()->SetLocalMatrix(WeaponToKa(turn));
}

void GatlingWeapon::UpdateSpread() {
    // A change time of 0 or less spreads fully at once (the quotient would divide by zero).
    const float k = m_Tuning.radiusChangeFrames > 0.0f
                        ? std::clamp(m_TriggerTime / m_Tuning.radiusChangeFrames, 0.0f, 1.0f)
                        : 1.0f;
    // Linear blend from min to max: 15 frames held with a change time of 60 give k = 0.25, and
    // radii of 1 and 3 then blend to 1.5.
    m_LongRadius = m_Tuning.longRadiusMin * (1.0f - k) + m_Tuning.longRadiusMax * k;
    m_ShortRadius = m_Tuning.shortRadiusMin * (1.0f - k) + m_Tuning.shortRadiusMax * k;
}

namespace {

// The shot's frame: the aim's basis turned by the spread direction.
D3DXMATRIX GatlingShotFrame(const D3DXVECTOR3& aim, const D3DXVECTOR3& spread) {
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX basis;
    MatrixBasisFromDirection(&basis, &aim, &up);
    D3DXMATRIX turn;
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 0.0f, 1.0f), spread);
    // With row vectors the left factor acts first: the spread tilts the z axis, then the basis
    // carries it to the aim. The third row of the product is therefore the shot's direction, which
    // LaunchGatlingBullet reads.
    return turn * basis;
}

void LaunchGatlingBullet(KV2Bullet* bullet, bool cameraSpace, const D3DXMATRIX& frame,
                         const D3DXVECTOR3& start, const GatlingBulletMotion& motion,
                         const GatlingTuning& tuning, int32_t player) {
    BulletLaunch launch{};
    launch.orientation = frame;
    launch.start = start;
    launch.direction = D3DXVECTOR3(frame._31, frame._32, frame._33);
    launch.life = tuning.lifeFrames;
    launch.speed = GatlingBulletSpeed(motion);
    launch.acceleration = motion.acceleration;
    launch.damage = PlayerMgr_GetPlayingSide(0, 0) == 2 ? tuning.damage1 : tuning.damage0;
    launch.owner = player;
    // The start is a point and takes the view's translation; the direction is transformed as a
    // normal, because the camera's position must not bend it.
    if (cameraSpace) {
        D3DXMATRIX view;
        D3DXMATRIX inverse;
        WeaponCamera_GetView(&view, &inverse);
        D3DXVec3TransformCoord(&launch.start, &start, &view);
        launch.direction = WeaponTransformNormal(launch.direction, view);
    }
    KV2Bullet_Launch(bullet, launch);
}

}  // namespace

void GatlingWeapon::FireVisibleShot(const ShotStyle& style) {
    m_VisibleShootTimer =
        static_cast<float>(GatlingTuning_ShootTime(style.variant == GATLING_VARIANT_VIEW_SPACE, true));
    int32_t& counter = g_GatlingVisibleCounters[style.variant];
    D3DXVECTOR3 p = NodeTranslation(*this, kGatlingMuzzleNodes[counter]);
    // The counter moves on before the ring angle is taken from it, so the shot from node 9 (index
    // 0) starts at 60 degrees and the one from node 19 (index 5) at 0.
    counter = (counter + 1) % 6;
    if (style.ring) {
        const float radius = GatlingTuning_ShootPointOffset();
        const float a = static_cast<float>(counter) * 60.0f * kGatlingDegreesToRadians;
        p.x += radius * std::cos(a);
        p.y += radius * std::sin(a);
    }
    const D3DXMATRIX frame = GatlingShotFrame(GetAimDirection(), GatlingTracerSpread());
    const D3DXVECTOR3 offset = WeaponTransformNormal(
        D3DXVECTOR3(p.x * m_Scale.x, p.y * m_Scale.y, (p.z + style.visibleZ) * m_Scale.z), frame);
    KV2Bullet* bullet = style.cameraSpace ? static_cast<KV2Bullet*>(new GatlingBulletVisibleViewSpace)
                                          : static_cast<KV2Bullet*>(new GatlingBulletVisible);
    LaunchGatlingBullet(bullet, style.cameraSpace, frame, GetModelPosition() + offset, m_Tuning.visible,
                        m_Tuning, m_Player);

    // An interval of 0 or less sounds every shot.
    const int32_t interval = m_Tuning.bulletSoundInterval;
    // The shot count wraps at the interval: with 3, shots 1, 4 and 7 sound. Testing for 0 or less
    // first also keeps the modulo from dividing by zero.
    if (interval <= 0 || m_VisibleShots % interval == 0) {
        SoundMgr_PlaySE(kGatlingShotSounds[KaMathRandInt(3)], kGatlingShotVolume);
    }
    ++m_VisibleShots;
    if (m_VisibleShots >= interval) m_VisibleShots = 0;
}

void GatlingWeapon::FireInvisibleBurst(const ShotStyle& style) {
    m_InvisibleShootTimer =
        static_cast<float>(GatlingTuning_ShootTime(style.variant == GATLING_VARIANT_VIEW_SPACE, false));
    int32_t& counter = g_GatlingInvisibleCounters[style.invisibleCounter];
    // Each bullet takes the next node and its own spread, and the counter keeps its place between
    // bursts: a burst of 3 starting at 2 uses nodes 2, 4 and 6, and the next begins at 8. A count
    // of 0 launches nothing.
    for (int32_t i = 0; i < m_Tuning.invisibleShootCount; ++i) {
        const D3DXVECTOR3 p = NodeTranslation(*this, counter);
        counter = counter >= kGatlingLastInvisibleNode ? kGatlingFirstInvisibleNode : counter + 2;
        const D3DXMATRIX frame = GatlingShotFrame(
            GetAimDirection(), GatlingSpread(m_LongRadius, m_ShortRadius, m_Tuning.shotDistance));
        const D3DXVECTOR3 offset = WeaponTransformNormal(
            D3DXVECTOR3(p.x * m_Scale.x, p.y * m_Scale.y, p.z * 3.0f * m_Scale.z), frame);
        KV2Bullet* bullet = style.cameraSpace ? static_cast<KV2Bullet*>(new GatlingBulletInvisibleViewSpace)
                                              : static_cast<KV2Bullet*>(new GatlingBulletInvisible);
        LaunchGatlingBullet(bullet, style.cameraSpace, frame, GetModelPosition() + offset, m_Tuning.invisible,
                            m_Tuning, m_Player);
    }
}

void GatlingWeapon::PlaceMuzzleEffect() {
    if (m_KidsMode != 0 || !m_Muzzle->Exists()) return;
    D3DXVECTOR3 m(0.0f, 0.0f, 0.0f);
    // The effect sits at the mean of the six muzzle nodes, pushed on along z: a mean z of 1 gives
    // (1 + 0.33) * 0.15 = 0.1995 before the model's world matrix applies.
    for (int32_t node : kGatlingMuzzleNodes) m += NodeTranslation(*this, node);
    m /= 6.0f;
    D3DXMATRIX w;
    D3DXMatrixIdentity(&w);
    if (m_Model != nullptr && m_Model->GetNode() != nullptr)
        w = WeaponToD3DX(m_Model->GetNode()->GetWorldMatrix());
    const D3DXVECTOR3 muzzle =
        WeaponTransformNormal(D3DXVECTOR3(m.x * m_Scale.x, m.y * m_Scale.y, (m.z + 0.33f) * m_Scale.z), w) +
        WeaponTranslationOf(w);
    // The whole of w was needed to carry the muzzle point into the world, so its translation is
    // replaced only now. Without a model node w is the identity.
    w._41 = muzzle.x;
    w._42 = muzzle.y;
    w._43 = muzzle.z;
    const float shrink[3] = {0.06f, 0.06f, 0.06f};
    MatrixScaleRows(&w, shrink);
    m_Muzzle->Place(FrameTimer_GetDeltaGS(), WeaponToKa(w));
}
