// The B2C tank's per-frame movement effects: wheels and track marks, the barbette aim, the line of
// bullet impacts, the body rocking and the injured shake on the body node.
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/rotation_helpers.h"
#include "enemy/troop/b2c_form.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/marks/track_mgr.h"

namespace b2c_motion_effects {

// Matrix helpers take whole-number angles with 65536 units to a full turn: 65536 / (2 * pi) =
// 10430.378 per radian and 65536 / 360 = 182.04445 per degree.
constexpr float kRadiansToUnits = 10430.378f;
constexpr float kDegreesToUnits = 182.04445f;
constexpr int32_t kSpinWrap = 65535;
constexpr int32_t kBodyNode = 2;
constexpr int32_t kLeftTrackNode = 20;
constexpr int32_t kRightTrackNode = 29;
constexpr float kTrackWidth = 1.4f;
constexpr int32_t kImpactEffect = 202;
constexpr int32_t kEffectLayer = 11;
constexpr float kGroundProbe = 10.0f;
constexpr float kGroundProbeRadius = 0.05f;
constexpr uint32_t kGroundMask = 0x808000u;
constexpr uint32_t kGroundGroup = 0x800000u;

KaMatrix Identity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// This frame's distance along the path.
float DistanceThisFrame(const Enemy* enemy) {
    // A null enemy counts as standing still. Otherwise a speed of 3 with a delta of 1 gives 3 / 60
    // = 0.05. The length has no sign, so backing up also gives a positive distance.
    if (enemy == nullptr) return 0.0f;
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    enemy->GetMoveVelocity(&v);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) / 60.0f * FrameTimer_GetDeltaGS();
}

}  // namespace b2c_motion_effects

namespace b2cfx = b2c_motion_effects;

// distance / wheelRadius is the turn in radians, and step is its negative, so subtracting it
// raises the spin. Distance 0.1 on radius 0.5 gives step -2086, and a spin of 65000 becomes 67086
// % 65535 = 1551. The added wrap and second modulo keep a negative remainder in range.
int32_t EnemyForm_B2C::NextTrackSpin(int32_t spin, float distance, float wheelRadius) {
    // A wheel without a radius does not spin.
    if (!(wheelRadius > 0.0f)) return spin;
    const int32_t step = static_cast<int32_t>(distance / wheelRadius * -b2cfx::kRadiansToUnits);
    return ((spin - step) % b2cfx::kSpinWrap + b2cfx::kSpinWrap) % b2cfx::kSpinWrap;
}

void EnemyForm_B2C::UpdateTracks() {
    Enemy* enemy = GetEnemy();
    const float m = b2cfx::DistanceThisFrame(enemy);
    m_TrackSpin = NextTrackSpin(m_TrackSpin, m, m_WheelRadius);
    const KaMatrix identity = b2cfx::Identity();
    KaMatrix spin;
    KaMatrixRotateXAng(&spin, &identity, m_TrackSpin);
    for (int32_t node = 13; node <= 29; ++node)
        if (node != 21) SetNodeMatrix(node, &spin, 0);
    if (m_TracksOn == 0 || m == 0.0f || enemy == nullptr) return;
    const float o = GetTuningNumber("TRACK_OFFSET_Z");
    KaMatrix world;
    enemy->GetWorldMatrix(&world);
    const float y0 = GetTrackYOffset();
    struct Side {
        int32_t node;
        float outer, inner;
        int32_t on;
    };
    // The sides mirror each other, and both spans, such as 0.91 - (-0.49) = 1.4, equal
    // kTrackWidth.
    const Side sides[2] = {{b2cfx::kLeftTrackNode, 0.91f, -0.49f, m_LeftTrackOn},
                           {b2cfx::kRightTrackNode, 0.49f, -0.91f, m_RightTrackOn}};
    for (const Side& side : sides) {
        KaMatrix n;
        GetNodeMatrix(&n, side.node, 1);
        // Only the node's translation is used. Nodes 20 and 29 are spun above, so applying the
        // whole matrix would swing the mark edges around with the wheel.
        const KaVector a{n.m[12] + side.outer, n.m[13] - 0.117f, n.m[14] + o, 1.0f};
        const KaVector b{n.m[12] + side.inner, n.m[13] - 0.117f, n.m[14] + o, 1.0f};
        KaVector wa, wb;
        KaVecTransformCoord(&wa, &world, &a);
        KaVecTransformCoord(&wb, &world, &b);
        const float left[3] = {wa.x, wa.y + y0, wa.z};
        const float right[3] = {wb.x, wb.y + y0, wb.z};
        if (side.on != 0)
            TrackMgr_AddTrackPoint(enemy->GetId(), side.node, 0, left, right, b2cfx::kTrackWidth);
    }
}

// While the rotate time runs, p goes from 0 to 1, the yaw swings from m_CannonStartAngle to the
// camera and the pitch grows from 0. With a rotate time of 0 the aim is immediate.
void EnemyForm_B2C::UpdateCannonAim() {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    float p = 1.0f;
    if (m_CannonRotateTime > 0.0f) {
        m_CannonRotateElapsed += FrameTimer_GetDeltaGS();
        p = m_CannonRotateElapsed / m_CannonRotateTime;
        if (m_CannonRotateElapsed >= m_CannonRotateTime) {
            p = 1.0f;
            m_CannonRotateElapsed = m_CannonRotateTime;
        }
    }
    KaMatrix barbette, world, b;
    GetNodeMatrix(&barbette, GetBodyPartNode(BODY_PART_THUDD_TANK_CANNON_BARBETTE_DOWN), 1);
    enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&b, &barbette, &world);
    KaVector camera{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&camera);
    D3DXVECTOR3 v(camera.x - b.m[12], camera.y - b.m[13], camera.z - b.m[14]);
    D3DXVec3Normalize(&v, &v);
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, reinterpret_cast<const D3DXMATRIX*>(&world));
    D3DXVECTOR3 l;
    // TransformNormal ignores translation, so the direction is only turned into the enemy's space,
    // where -Z stands for zero yaw and pitch.
    D3DXVec3TransformNormal(&l, &v, &inverse);
    D3DXVec3Normalize(&l, &l);
    const float from[3] = {0.0f, 0.0f, -1.0f};
    const float to[3] = {l.x, l.y, l.z};
    RotationMatrix r;
    RotationMatrixFromVectors(&r, from, to);
    float euler[3];
    RotationMatrixToEuler(r, euler);
    int32_t yaw = static_cast<int32_t>(euler[1] * b2cfx::kRadiansToUnits);
    // Blends in whole degrees: start 30 and target yaw 16384 (90 degrees) at p = 0.5 give 60
    // degrees, or 10922 units. At p = 1 this is skipped, so the final aim keeps full precision.
    if (p < 1.0f) {
        const int32_t c = m_CannonStartAngle % 360;
        const int32_t t = ((yaw * 360) >> 16) % 360;
        yaw = static_cast<int32_t>((static_cast<float>(c) * (1.0f - p) + static_cast<float>(t) * p) *
                                   65536.0f) /
              360;
    }
    SetBarbetteYaw(yaw);
    const KaMatrix identity = b2cfx::Identity();
    KaMatrix pitch;
    KaMatrixRotateXAng(&pitch, &identity, static_cast<int32_t>(euler[0] * p * b2cfx::kRadiansToUnits));
    for (int32_t part : {BODY_PART_THUDD_TANK_CANNON_BARREL, BODY_PART_THUDD_TANK_BARBETTE_A,
                         BODY_PART_THUDD_TANK_BARBETTE_B})
        SetNodeMatrix(GetBodyPartNode(part), &pitch, 0);
}

// Emits at most one pair of impacts per call. m_LineCount is the number of pairs left, so total
// minus count is the current index: start 10 and step 2 aim the pairs at z 10, 12, 14. The timer
// restarts at the full interval, dropping any overshoot.
void EnemyForm_B2C::UpdateBulletLine() {
    if (m_LineCount <= 0) return;
    m_LineTimer -= FrameTimer_GetDeltaGS();
    if (m_LineTimer > 0.0f) return;
    const float x = m_LineParams[3] + m_LineParams[0];
    const float z = static_cast<float>(m_LineTotal - m_LineCount) * m_LineParams[5] + m_LineParams[2];
    EmitBulletEffect(x, 0.0f, z);
    EmitBulletEffect(-x, 0.0f, z);
    m_LineCount -= 1;
    m_LineTimer = m_LineInterval;
}

// The position is relative to the camera node. x and z are each shifted by a draw scaled to 0.3,
// with a second draw for the sign.
void EnemyForm_B2C::EmitBulletEffect(float x, float y, float z) {
    const float dx = KaMathRandFloat(0.3f);
    x += KaMathRandFloat(1.0f) > 0.5f ? dx : -dx;
    const float dz = KaMathRandFloat(0.3f);
    z += KaMathRandFloat(1.0f) > 0.5f ? dz : -dz;
    SceneNode* camera = SceneMgr_GetCameraNode();
    SceneNode* root = SceneMgr_GetRootNode();
    if (camera == nullptr || root == nullptr) return;
    // A temporary child of the camera converts the point to world space. Its matrix must be
    // updated before it is read, and placed refers into the node, so it must not be used after
    // Release.
    auto* probe = new SceneNode(camera, KaVector{x, y, z, 1.0f}, SceneNodeRotation{});
    probe->UpdateWorldMatrix();
    const KaMatrix& placed = probe->GetWorldMatrix();
    const D3DXVECTOR3 g = FindGroundBelow(D3DXVECTOR3(placed.m[12], placed.m[13], placed.m[14]));
    probe->SetDead();
    probe->Release();
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, b2cfx::kImpactEffect);
    if (data == nullptr) return;
    KaMatrix at = b2cfx::Identity();
    const KaVector point{g.x, g.y, g.z, 1.0f};
    KaMatrixSetTranslation(&at, &point);
    auto* node = new SceneNode(root, at);
    PlixEffect_Create(nullptr, 0, data, node, b2cfx::kEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    node->Release();
}

// Sweeps down first, and up only if nothing was hit, which covers a point below the ground. The
// first hit decides: outside kGroundGroup it ends the search with the zero vector, the same result
// as two misses.
D3DXVECTOR3 EnemyForm_B2C::FindGroundBelow(const D3DXVECTOR3& q) {
    ContactFilterNotMe filter(b2cfx::kGroundMask, nullptr);
    for (const float along : {-b2cfx::kGroundProbe, b2cfx::kGroundProbe}) {
        Contact hit{};
        if (!PhysicsWorld_SphereSweep(q, D3DXVECTOR3(0.0f, along, 0.0f), b2cfx::kGroundProbeRadius, &filter,
                                      &hit))
            continue;
        if ((hit.secondAttribute & b2cfx::kGroundGroup) != 0) return hit.point;
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// Alternates cool-down and rocking. The cool-down advances only while the tank moves; the rocking
// also runs at a standstill. m_BodyShakeFactor has two roles: drawn from about 0.7 to 1.0 it
// scales the rocking angle, from about 0.8 to 1.3 the cool-down length.
void EnemyForm_B2C::UpdateBodyShake() {
    const float m = b2cfx::DistanceThisFrame(GetEnemy());
    const float delta = FrameTimer_GetDeltaGS();
    if (m_BodyShakeCoolDownElapsed < m_BodyShakeCoolDownTime * m_BodyShakeFactor) {
        if (m == 0.0f) return;
        m_BodyShakeCoolDownElapsed += delta;
        if (m_BodyShakeCoolDownElapsed >= m_BodyShakeCoolDownTime * m_BodyShakeFactor) {
            m_BodyShakeElapsed = 0.0f;
            m_BodyShakeFactor = 0.7f + KaMathRandFloat(0.3f);
        }
    } else if (m_BodyShakeElapsed <= m_BodyShakeTime) {
        ApplyBodyShake(m_BodyShakeFactor);
        m_BodyShakeElapsed += delta;
        if (m_BodyShakeElapsed > m_BodyShakeTime) {
            m_BodyShakeCoolDownElapsed = 0.0f;
            m_BodyShakeFactor = 0.8f + KaMathRandFloat(0.5f);
        }
    }
}

void EnemyForm_B2C::ApplyBodyShake(float factor) {
    // One spell is one full sine wave. With an angle of 2 and a factor of 0.9 the peak at p = 0.25
    // is 1.8 degrees, or 327 units. Each call starts from identity, so tilts do not add up.
    const float p = m_BodyShakeTime > 0.0f ? m_BodyShakeElapsed / m_BodyShakeTime : 0.0f;
    const float s = KaMathSinAng(static_cast<int32_t>(p * 360.0f * b2cfx::kDegreesToUnits));
    const int32_t a = static_cast<int32_t>(s * m_BodyShakeAngle * factor * b2cfx::kDegreesToUnits);
    const KaMatrix identity = b2cfx::Identity();
    KaMatrix x, xz;
    KaMatrixRotateXAng(&x, &identity, a);
    KaMatrixRotateZAng(&xz, &x, a);
    SetNodeMatrix(b2cfx::kBodyNode, &xz, 0);
}

// ApplyBodyShake writes the same node, so the order of the two calls in a frame matters. Once the
// shake has run out, Update leaves an identity matrix, and writing that puts the body level again.
void EnemyForm_B2C::UpdateInjuredShake() {
    if (m_InjuredShakeWindow < 0.0f) return;
    m_InjuredShakeWindow -= FrameTimer_GetDeltaGS();
    CShakeModule::Update();
    SetNodeMatrix(b2cfx::kBodyNode, &GetShakeMatrix(), 0);
}
