/*
 * Flies a shell effect from a start to a target point while probing the game world along a
 * separate ray through the aim point. The constructor fixes the speed curve and that ray. Main
 * then moves the effect and turns the distance covered into m_Progress, from which GetProbe
 * derives how far and how wide ReqAttack casts. A hit or the end of the flight time leads to End,
 * which spawns the impact and stops the effect.
 */
#include "player/cannon/zkn_cannon_bullet.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_body_lookup.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "player/cannon/cobot_weapon.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr uint32_t kEnemyGroup = 0x1000000u;
constexpr uint32_t kBodyCastGroups = 0x13000000u;
constexpr uint32_t kMarkCastGroups = 0x8000000u;
constexpr uint32_t kOtherCastGroups = 0x808000u;
// A full turn is 65536 units, so 16384 units are a quarter turn, about 1.5708 radians.
constexpr float kShellAngleToRadians = 6.2831855f / 65536.0f;

// Enemies, articles and debris; an enemy without hit points is shot through.
class CannonShellFilter final : public ContactFilterNotMe {
public:
    CannonShellFilter() : ContactFilterNotMe(kBodyCastGroups, nullptr) {}
    bool AcceptBody(RigidBody* body, uint32_t attribute) override {
        if (body != nullptr && (body->GetGroup() & kEnemyGroup) != 0) {
            // A body of the enemy group for which no Enemy is found goes on to the ordinary
            // filter.
            const Enemy* enemy = Enemy_FromBody(body);
            if (enemy != nullptr && enemy->GetHitPoints() <= 0.0f) return false;
        }
        return ContactFilterNotMe::AcceptBody(body, attribute);
    }
};

// The inverse of the game camera's view matrix; false without one.
bool InverseView(D3DXMATRIX* out) {
    KaMatrix view{};
    if (CamCtrlMgr_GetViewMatrix(&view) == 0) return false;
    // D3DXMatrixInverse returns null for a matrix that cannot be inverted, so that case is false
    // too. The cast relies on KaMatrix having the same layout of sixteen floats as D3DXMATRIX.
    return D3DXMatrixInverse(out, nullptr, reinterpret_cast<const D3DXMATRIX*>(&view)) != nullptr;
}

}  // namespace

ZKNCannonBullet::ZKNCannonBullet(const PlixEffectData* data, const KaVector& start, const KaVector& target,
                                 const KaVector& aimPoint, float aimDistance, float damage, float flightTime)
    : PlixEffect(0, data),
      m_Start(start),
      m_Target(target),
      m_AimPoint(aimPoint),
      m_AimDistance(aimDistance),
      m_Position(start),
      m_FlightTime(flightTime),
      m_Damage(damage) {
    const KaVector span = m_Target.Sub(m_Start);
    m_Distance = std::sqrt(span.LengthSq());
    // When start and target coincide, the direction keeps its default instead of being divided by
    // zero.
    if (m_Distance > 0.0f) m_Direction = span.MulScalar(1.0f / m_Distance);
    SetDrawLayer(kCobotLayer);
    SoundMgr_PlaySE(static_cast<int32_t>(kCannonShellLaunchSE), 1.0f);
    // A negative flight time asks for the tuning value. This comes before the check below so that
    // an unusable tuning value is caught as well.
    if (m_FlightTime < 0.0f) m_FlightTime = GetTuningNumber("TRIPLESHOT_BULLET_FRAME");
    // No flight time (or a bad one) would divide by zero: such a shell takes one frame.
    if (!(m_FlightTime > 0.0f) || !std::isfinite(m_FlightTime)) m_FlightTime = 1.0f;
    // The shell starts at a fifth of its average speed and accelerates evenly, so that it covers
    // m_Distance in exactly m_FlightTime. For distance 100 and time 20 the start speed is 1 and
    // the acceleration 0.4, which gives 30 at time 10 and 100 at time 20.
    m_InitialSpeed = (m_Distance / m_FlightTime) * 0.2f;
    m_Acceleration = (m_Distance - m_InitialSpeed * m_FlightTime) * 2.0f / KaMathPow(m_FlightTime, 2.0f);

    // The aim direction is kept twice: in view space for placing the impact and in world space for
    // the probe.
    const KaVector view = CobotWeapon::ScreenToViewDir(kCobotGameCameraSlot, m_AimPoint.x, m_AimPoint.y);
    m_ViewAimDir = KaVector{view.x, view.y, view.z, 0.0f};
    D3DXMATRIX inverse;
    if (InverseView(&inverse)) {
        D3DXVECTOR3 world;
        const D3DXVECTOR3 local(view.x, view.y, view.z);
        // TransformNormal leaves out the translation of the matrix, which a direction must not
        // pick up.
        D3DXVec3TransformNormal(&world, &local, &inverse);
        m_WorldAimDir = KaVector{world.x, world.y, world.z, 0.0f};
    }
    // Origin and world direction are taken once at launch, so later camera moves do not bend the
    // probe ray.
    CamCtrlMgr_GetCameraPos(&m_RayOrigin);
}

// Both the timeout and a hit lead here; the flag lets only the first call spawn an impact.
void ZKNCannonBullet::End() {
    if (m_Ended != 0) return;
    m_Ended = 1;
    SpawnImpact();
    Stop();
}

void ZKNCannonBullet::Main() {
    // Tests the time reached by the previous update, one unit early: a flight time of 30 ends on
    // the first update that finds 29 or more. End places the impact by the m_Progress of that
    // previous update, so it must run before m_Progress is recomputed below.
    if (m_Elapsed >= m_FlightTime - 1.0f) {
        m_Elapsed = 0.0f;
        End();
    }
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    const float s = m_Acceleration * m_Elapsed * m_Elapsed * 0.5f + m_InitialSpeed * m_Elapsed;
    m_Position = m_Start.Add(m_Direction.MulScalar(s));
    m_Position.w = 1.0f;
    if (SceneNode* node = GetNode()) node->SetPosition(m_Position);
    // A shell whose target is its start has nowhere to fly: it is at the end at once.
    m_Progress = m_Distance > 0.0f ? std::sqrt(m_Position.Sub(m_Start).LengthSq()) / m_Distance : 1.0f;
    // An ended shell no longer probes, so it cannot leave a second impact while it dies out.
    if (m_Ended == 0) {
        AttackRequest request{};
        request.kind = ATTACK_REQUEST_RAY;
        request.owner = kShotPlayerPartnerCannon;
        request.origin[0] = m_RayOrigin.x;
        request.origin[1] = m_RayOrigin.y;
        request.origin[2] = m_RayOrigin.z;
        request.direction[0] = m_WorldAimDir.x;
        request.direction[1] = m_WorldAimDir.y;
        request.direction[2] = m_WorldAimDir.z;
        ReqAttack(request);
        if (m_Hit != 0) End();
    }
    PlixEffect::Main();
}

// The reach grows with m_Progress and the radius with the reach, so the probe keeps a constant
// size on the screen. With a 90 degree vertical field of view, full progress and the ordinary
// stage values, the range is 200, the view there is 400 high, and the radius is 400 * 50 / 720,
// about 27.8.
bool ZKNCannonBullet::GetProbe(float* range, float* radius) const {
    const KaCamera* camera = CameraTable_GetCamera(kCobotGameCameraSlot);
    if (camera == nullptr || CameraTable_GetScreen(kCobotGameCameraSlot) == nullptr) return false;
    const bool thirdStage = GmMgr_GetStageNo() == 2;
    *range = (thirdStage ? 10.0f : 1.0f) * 200.0f * m_Progress;
    const float pixels = thirdStage ? 80.0f : 50.0f;
    const float fovy = static_cast<float>(camera->GetFovy()) * kShellAngleToRadians;
    *radius = std::tan(fovy / 2.0f) * 2.0f * *range * (pixels / 720.0f);
    return true;
}

void ZKNCannonBullet::ReqAttack(const AttackRequest& request) {
    float range = 0.0f;
    float radius = 0.0f;
    // Without the game camera or its screen there is no probe size, and nothing is cast.
    if (!GetProbe(&range, &radius)) return;
    if (request.kind == ATTACK_REQUEST_AIM) return;
    D3DXVECTOR3 d(request.direction[0], request.direction[1], request.direction[2]);
    D3DXVec3Normalize(&d, &d);
    const D3DXVECTOR3 start(request.origin[0], request.origin[1], request.origin[2]);
    const D3DXVECTOR3 v = d * range;

    // Runs after each of the three casts, so one request can report up to three hits. m_Hit is set
    // before the owner is looked up: a body without a CollisionObj owner takes no damage but still
    // ends the shell.
    auto deliver = [&](bool hit, const Contact& contact) {
        if (!hit) return;
        m_Hit = 1;
        RigidBody* body = contact.secondBody;
        auto* owner = body != nullptr ? dynamic_cast<CollisionObj*>(body->GetOwner()) : nullptr;
        if (owner == nullptr) return;
        ShotHitInfo info;
        info.source = ShotSource::PartnerCannon;
        info.direction[0] = d.x;
        info.direction[1] = d.y;
        info.direction[2] = d.z;
        info.player = kShotPlayerPartnerCannon;
        info.damage = m_Damage;
        info.mode = kShotModeOrdinary;
        owner->CallHitDelegates(RAYCAST_TYPE_ALLY_CANNON, contact, &info);
    };
    {
        CannonShellFilter filter;
        Contact contact{};
        deliver(PhysicsWorld_ConeSweep(start, v, radius, &filter, &contact), contact);
    }
    {
        ContactFilterNotMe filter(kMarkCastGroups, nullptr);
        Contact contact{};
        deliver(PhysicsWorld_ConeSweep(start, v, radius, &filter, &contact), contact);
    }
    ContactFilterNotMe filter(kOtherCastGroups, nullptr);
    Contact contact{};
    // This last cast uses a fixed tuning radius instead of the one that widens with the range.
    const float castRadius = GetTuningNumber("PLAYER_ATTACK_SPHERE_CAST_RADIUS");
    deliver(PhysicsWorld_Cast(start, v, castRadius, &filter, &contact), contact);
}

void ZKNCannonBullet::SpawnImpact() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    // The impact lies as far along the aim as the shell has flown: progress 0.5 and aim distance
    // 300 put it 150 in front of the camera.
    const float along = m_Progress * m_AimDistance;
    D3DXVECTOR3 point(m_ViewAimDir.x * along, m_ViewAimDir.y * along, m_ViewAimDir.z * along);
    D3DXMATRIX inverse;
    // TransformCoord applies the translation as well, turning the view space point into a world
    // position. It uses the camera as it is now, not as it was at launch.
    if (InverseView(&inverse)) D3DXVec3TransformCoord(&point, &point, &inverse);
    const bool large = along >= kCannonShellImpactScaleDistance;
    ++m_ImpactCount;
    m_ImpactPoint = KaVector{point.x, point.y, point.z, 1.0f};
    m_ImpactScale = large ? 2.0f : 1.0f;
    KaMatrix local;
    KaMatrixIdentity(&local);
    // Elements 12 to 14 hold the translation in the row vector layout that D3DX uses.
    local.m[12] = point.x;
    local.m[13] = point.y;
    local.m[14] = point.z;
    auto* node = new SceneNode(root, local);
    PlixEffect* impact = PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCobotEffectBank, kCannonShellImpactEffect), node,
                                           kCannonShellImpactLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    if (impact != nullptr) {
        if (large) impact->SetScale(KaVector{2.0f, 2.0f, 2.0f, 1.0f});
        impact->m_TimeScaler = SpeederNOGS::GetInstance();
        impact->m_AutoRemove = 1;
    }
    node->Release();
}
