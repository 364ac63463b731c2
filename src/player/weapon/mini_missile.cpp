/*
 * Flies a missile along a cubic curve from its launcher to a target point and blows it up there or
 * at the first body it touches. After the launch delay, Main advances the time, moves the start
 * along with the gun, takes the new curve point, turns the model, lays smoke and sweeps for
 * contacts. That order matters: the smoke and the sweep both use the step from m_PreviousPosition
 * to m_Position that MovePath has just set. m_Exploded is shared by Pre, Main and CollisionCheck
 * so that one missile makes one explosion.
 */
#include "player/weapon/mini_missile.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/game_math.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "player/special/explosion_wave.h"
#include "player/weapon/mini_missile_gun.h"
#include "player/weapon/mini_missile_tuning.h"
#include "player/weapon/weapon_effect_player.h"
#include "player/weapon/weapon_matrix.h"
#include "player/weapon_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/smoke/smoke_weapon.h"

namespace {

constexpr int32_t kMissileModelBank = 5;
constexpr int32_t kMissileModelEntry = 8;
constexpr int32_t kExhaustEffect = 116;
constexpr float kDegreesToRadians = 0.017453292f;
// A frame's trail is at most this many puffs, however short MM_SMOKE_DELTA_LEN is.
constexpr int32_t kMaxSmokePerFrame = 256;

}  // namespace

MiniMissile::MiniMissile(const D3DXVECTOR3& launch, const D3DXVECTOR3& direction, float distance, float delay,
                         float spreadDegrees)
    : m_ShotDistance(distance), m_Delay(delay), m_Spread(spreadDegrees) {
    SetStart(launch);
    m_PreviousPosition = launch;
    m_Direction = direction;
    D3DXMATRIX turn;
    // The spread turns the lift axis around the flight direction, so missiles of one salvo can bow
    // out to different sides: 0 degrees bends the path upwards, 90 degrees bends a level shot
    // sideways.
    D3DXMatrixRotationAxis(&turn, &m_Direction, spreadDegrees * kDegreesToRadians);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformNormal(&m_Lift, &up, &turn);
    m_Phase = KaMathRandFloat(360.0f);
    m_Ratio0 = MiniMissileTuning("MM_CTRL_POINT_0_RATIO");
    m_Ratio1 = MiniMissileTuning("MM_CTRL_POINT_1_RATIO");
    m_LiftOffset0 = MiniMissileTuning("MM_CTRL_POINT_0_Y_OFFSET");
    m_LiftOffset1 = MiniMissileTuning("MM_CTRL_POINT_1_Y_OFFSET");
    m_Life = MiniMissileStageTuning("MM_LIFE_DEFAULT");
    // An MM_DIST of 0 or less gives every shot the full time.
    const float maxDistance = MiniMissileTuning("MM_DIST");
    // Shorter shots get proportionally less time: a distance of 20 with an MM_DIST of 80 leaves a
    // quarter of the life. Longer shots keep the full life.
    if (maxDistance > 0.0f && maxDistance >= distance) m_Life *= distance / maxDistance;
    m_Damage = MiniMissileTuning("MM_DAMAGE");

    SceneNode* root = SceneMgr_GetRootNode();
    KaObject3D* model = root != nullptr ? DataMgr_CreateObject3D(kMissileModelBank, kMissileModelEntry) : nullptr;
    // Without a model the missile still flies, smokes and explodes; Orient skips its work.
    if (model == nullptr) return;
    SceneNode* node = NewSceneNode(root);
    m_ModelEntity = new EntityObj(model, 1, "");
    node->Attach(m_ModelEntity);
    PlixEffect_Create(nullptr, 0, WeaponEffectData(kExhaustEffect), node, kPlixDefaultLayer,
                      KaVector{2.0f, 2.0f, 2.0f, 1.0f}, 0.0f);
    node->Release();
}

MiniMissile::~MiniMissile() {
    if (m_ModelEntity == nullptr) return;
    // The model hangs on its own node under the root, not on the missile's, so it would stay in
    // the scene if it were not marked dead here.
    if (SceneNode* node = m_ModelEntity->GetNode()) node->SetDead();
    m_ModelEntity->Release();
    m_ModelEntity = nullptr;
}

float MiniMissile::Progress(float elapsed) const {
    // A life of zero or less counts as already arrived, which also avoids the division.
    if (!(m_Life > 0.0f)) return 1.0f;
    return std::clamp(elapsed / m_Life, 0.0f, 1.0f);
}

D3DXVECTOR3 MiniMissile::CurvePoint(float t) const {
    const D3DXVECTOR3 target = GetTarget();
    const float maxDistance = MiniMissileTuning("MM_DIST");
    // Full lift without a positive MM_DIST.
    const float s = maxDistance > 0.0f ? std::clamp(m_ShotDistance / maxDistance, 0.0f, 1.0f) : 1.0f;
    // Both control points lie on the straight line to the target, pushed off it along m_Lift. A
    // shot of 20 with an MM_DIST of 80 gets a quarter of the push, so short shots fly flatter. The
    // curve still begins at m_Start for t = 0 and ends at the target for t = 1.
    const D3DXVECTOR3 c0 = m_Start + m_Direction * (m_ShotDistance * m_Ratio0) + m_Lift * (m_LiftOffset0 * s);
    const D3DXVECTOR3 c1 = m_Start + m_Direction * (m_ShotDistance * m_Ratio1) + m_Lift * (m_LiftOffset1 * s);
    return D3DXVECTOR3(EvalCubicBezier(m_Start.x, c0.x, c1.x, target.x, t),
                       EvalCubicBezier(m_Start.y, c0.y, c1.y, target.y, t),
                       EvalCubicBezier(m_Start.z, c0.z, c1.z, target.z, t));
}

void MiniMissile::Pre() {
    // Catches a missile that became finished after its last Main; the explosion must come before
    // the base class marks the node dead.
    if (!m_Exploded && IsFinished()) {
        m_Exploded = true;
        Explode(GetTarget());
    }
    KV2Bullet::Pre();
}

void MiniMissile::Main() {
    const float delta = FrameTimer_GetDeltaGS();
    // The flight starts once the delay is below zero, not at zero: with a delay of 2 and a delta
    // of 1 it starts in the third frame.
    if (m_Delay >= 0.0f) m_Delay -= delta;
    if (m_Delay < 0.0f) {
        m_Elapsed += delta;
        Retarget();
        MovePath();
        Orient();
        EmitSmoke();
        CollisionCheck();
    }
    if (!m_Exploded && IsFinished()) {
        // Once: the node goes at the next Pre.
        m_Exploded = true;
        Explode(GetTarget());
    }
}

void MiniMissile::Retarget() {
    // Taken before the start, direction and distance are rewritten, so the missile keeps its old
    // end point.
    const D3DXVECTOR3 target = GetTarget();
    if (WeaponMgr_GetWeaponKind(m_OwnerPlayer) != MiniMissileGun::kKind || WeaponMgr_HasWeapon(m_OwnerPlayer) == 0)
        return;
    // GetWeaponKind reports the player's last weapon but GetWeapon returns the first, so another
    // weapon can come back here. The missile then keeps the start it has.
    const auto* gun = dynamic_cast<const MiniMissileGun*>(WeaponMgr_GetWeapon(m_OwnerPlayer));
    if (gun == nullptr) return;
    // The end stays where it is: the shot's length is measured from the new start, as the smoke
    // puffs measure it.
    m_Start = gun->GetLaunchPoint(m_LaunchSlot);
    const D3DXVECTOR3 toTarget = target - m_Start;
    m_ShotDistance = WeaponLength3(toTarget);
    m_Direction = WeaponNormalize3(toTarget);
}

void MiniMissile::MovePath() {
    m_PreviousPosition = m_Position;
    m_Position = CurvePoint(Progress(m_Elapsed));
}

void MiniMissile::Orient() {
    if (m_ModelEntity == nullptr || m_ModelEntity->GetNode() == nullptr) return;
    // Taken from the current curve and not from m_PreviousPosition, because Retarget may have
    // shifted the curve since that point was stored. The model's -z axis is turned to this point
    // behind it.
    const D3DXVECTOR3 behind = CurvePoint(Progress(m_Elapsed - FrameTimer_GetDeltaNOGS()));
    D3DXMATRIX place;
    D3DXMatrixIdentity(&place);
    MatrixSetRotationFromTo(&place, D3DXVECTOR3(0.0f, 0.0f, -1.0f), WeaponNormalize3(behind - m_Position));
    place._41 = m_Position.x;
    place._42 = m_Position.y;
    place._43 = m_Position.z;
    SceneNode* node = m_ModelEntity->GetNode();
    node->SetLocalMatrix(WeaponToKa(place));
    node->UpdateWorldMatrix();
}

void MiniMissile::EmitSmoke() {
    const float spacing = MiniMissileTuning("MM_SMOKE_DELTA_LEN");
    // No spacing would never end the trail.
    if (!(spacing > 0.0f)) return;
    const D3DXVECTOR3 step = m_Position - m_PreviousPosition;
    const float length = WeaponLength3(step);
    if (!(length > 0.0f)) return;
    const double wanted = std::ceil(double(length) / double(spacing));
    // Capped while still a double, so a tiny spacing cannot overflow the integer. Past the cap the
    // spacing stays the same and the puffs cover just the first part of the step.
    const int32_t count = static_cast<int32_t>(std::min(wanted, double(kMaxSmokePerFrame)));
    const float n = length / spacing;
    const D3DXVECTOR3 forward = step / length;
    const float delta = FrameTimer_GetDeltaGS();
    const float life = m_Life > 0.0f ? m_Life : 1.0f;
    const float from = (m_Elapsed - delta) / life;
    const float parameterStep = (m_Elapsed / life - from) / n;
    // A step of 5 with a spacing of 2 gives n = 2.5 and three puffs, aged 1, 0.6 and 0.2 of the
    // frame's delta, so the trail is older towards its back.
    const float ageStep = delta / n;
    const float rayFactor = MiniMissileTuning("MM_SMOKE_OFFSET_RAY_FACTOR");
    const float baseLife = MiniMissileTuning("MM_SMOKE_BASE_LIFE");
    const float lifeOffset = MiniMissileTuning("MM_SMOKE_OFFSET_LIFE");
    const float baseWidth = MiniMissileTuning("MM_SMOKE_BASE_WIDTH");
    const float widthOffset = MiniMissileTuning("MM_SMOKE_OFFSET_WIDTH");
    const float widthSpeed = MiniMissileTuning("MM_SMOKE_WIDTH_SPEED");
    const float widthMax = MiniMissileTuning("MM_SMOKE_WIDTH_MAX");
    const float alpha = MiniMissileTuning("MM_SMOKE_BASE_ALPHA");
    const float cycle = MiniMissileTuning("MM_SMOKE_NORMAL_OFFSET_CYCLE");
    const float range = MiniMissileTuning("MM_SMOKE_NORMAL_OFFSET_RANGE");
    const float minimum = MiniMissileTuning("MM_SMOKE_NORMAL_OFFSET_MIN");
    const D3DXVECTOR3 target = GetTarget();
    float t = from;
    float age = delta;
    for (int32_t i = 0; i < count; ++i) {
        D3DXVECTOR3 ray = forward;
        ray.x += RandomSigned(rayFactor);
        ray.y += RandomSigned(rayFactor);
        ray.z += RandomSigned(rayFactor);
        ray = WeaponNormalize3(ray);
        t += parameterStep;
        const float smokeLife = baseLife + RandomSigned(lifeOffset);
        const float width = baseWidth + RandomSigned(widthOffset);
        // t runs from 0 to 1 over the flight, so MM_SMOKE_NORMAL_OFFSET_CYCLE is the number of
        // full waves along the whole path.
        const float angle = cycle * 360.0f * t * kDegreesToRadians + m_Phase;
        const float side = (KaMathRandFloat(range) + minimum) * std::sin(angle);
        SmokeMgr_AddMiniMissileSmoke(target.x, target.y, target.z, t, m_OwnerPlayer, m_LaunchSlot, smokeLife, age,
                                     width, width, widthSpeed, widthMax, 0.01f, alpha, ray.x, ray.y, ray.z,
                                     m_Lift.x, m_Lift.y, m_Lift.z, side);
        age -= ageStep;
    }
}

void MiniMissile::CollisionCheck() {
    const D3DXVECTOR3 path = m_Position - m_PreviousPosition;
    if (!(WeaponLength3(path) > 0.0f)) return;
    ContactFilterNotMe filter(kSweepMask, nullptr);
    Contact contact{};
    // Sweeping the whole step keeps a fast missile from passing through a thin body between two
    // frames.
    if (!PhysicsWorld_SphereSweep(m_PreviousPosition, path, MiniMissileStageTuning("MM_ATTACK_SPHERE_CAST_RADIUS"),
                                  &filter, &contact))
        return;
    // Bodies of these groups do not set the missile off while the contact is closer to the camera
    // than MM_EXPLODE_MIN_DIST; it flies on and sweeps again next frame. Without a camera position
    // the contact counts.
    if (contact.secondBody != nullptr && (contact.secondBody->GetGroup() & kNearIgnoredMask) != 0) {
        KaVector eye{};
        if (CamCtrlMgr_GetCameraPos(&eye) != 0) {
            const D3DXVECTOR3 fromEye = contact.point - D3DXVECTOR3(eye.x, eye.y, eye.z);
            if (WeaponLength3(fromEye) < MiniMissileTuning("MM_EXPLODE_MIN_DIST")) return;
        }
    }
    m_Exploded = true;
    SetFinished(1);
    Explode(contact.point);
}

// The damage travels with the wave. The wave gets a node of its own under the root because the
// missile's node is about to go.
void MiniMissile::Explode(const D3DXVECTOR3& at) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    D3DXMATRIX place;
    D3DXMatrixTranslation(&place, at.x, at.y, at.z);
    SceneNode* node = NewSceneNodeWithMatrix(root, WeaponToKa(place));
    auto* wave = new ExplosionWave(m_OwnerPlayer, kExplosionKind, m_Damage, MiniMissileTuning("MM_EXPLODE_RADIUS"), 1.0f);
    node->Attach(wave);
    wave->AttachEffect(WeaponEffectData(kExplosionEffect));
    wave->Release();
    node->Release();
}
