/*
 * Moves gatling bullets and tests the path covered in each frame for contacts. The base Main
 * advances the bullet first, then a sphere is swept from the previous to the current position, so
 * fast bullets do not skip over thin targets. Camera-space bullets convert both ends to world
 * space before sweeping. The first contact sets m_Hit, which ends further tests, and all but the
 * camera-space tracer pass the contact to DeliverHit. Tracers also carry an effect, and the
 * world-space one leaves smoke.
 */
#include "player/weapon/gatling_bullets.h"

#include "app/frame_timer.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "player/weapon/gatling_tuning.h"
#include "player/weapon/kv2_weapon.h"
#include "player/weapon/weapon_camera.h"
#include "player/weapon/weapon_effect_player.h"
#include "player/weapon/weapon_matrix.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/smoke/smoke_weapon.h"

namespace {

constexpr int32_t kGatlingTracerEffect = 165;
constexpr int32_t kGatlingViewSpaceTracerEffect = 127;

// A sphere sweep from `from` to `to`; a bullet that has not moved tests nothing.
bool GatlingSweep(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float radius, uint32_t mask, Contact* out) {
    const D3DXVECTOR3 path = to - from;
    // Written as a negated comparison so that a NaN length is rejected along with zero. The sweep
    // takes a displacement, not an end point.
    if (!(WeaponLength3(path) > 0.0f)) return false;
    ContactFilterNotMe filter(mask, nullptr);
    return PhysicsWorld_SphereSweep(from, path, radius, &filter, out);
}

// The shootable groups, then the attack marks when nothing else was in the way.
bool GatlingSweepTracer(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float radius, Contact* out) {
    // The two masks share no bit, so attack marks need their own sweep. It runs only if the first
    // finds nothing, so a mark never wins over a shootable object, even one further along the
    // path.
    return GatlingSweep(from, to, radius, kGatlingShootableGroups, out) ||
           GatlingSweep(from, to, radius, kGatlingAttackMarkGroups, out);
}

// The enemies only, or with the tuned chance every shootable group (the bullet then sparks on
// walls and props too).
uint32_t GatlingInvisibleMask(bool viewSpace) {
    // The shootable mask contains the enemy bit, so enemies can be hit either way. The draw is
    // repeated for every sweep, so a bullet may ignore a wall in one frame and strike one in the
    // next.
    return KaMathRandInt(100) < GatlingTuning_SparkPercent(viewSpace) ? kGatlingShootableGroups
                                                                      : kGatlingEnemyGroups;
}

}  // namespace

void GatlingBulletInvisible::Main() {
    KV2Bullet::Main();
    // The base still moves the bullet after a hit; this flag only stops further sweeps, so one
    // bullet delivers at most one hit.
    if (m_Hit != 0) return;
    Contact contact{};
    if (!GatlingSweep(m_PreviousPosition, m_Position, GatlingTuning_BulletRadius(),
                      GatlingInvisibleMask(false), &contact))
        return;
    m_Hit = 1;
    DeliverHit(contact, WeaponNormalize3(m_Position - m_PreviousPosition), ShotSource::Gatling);
}

// The trail width is drawn once per bullet, so all smoke points of one trail share it.
GatlingBulletVisible::GatlingBulletVisible()
    : m_Effect(std::make_unique<WeaponEffectPlayer>(WeaponEffectData(kGatlingTracerEffect))),
      m_TrailWidth(0.05f + KaMathRandFloat(0.02f)) {
    m_Effect->Start();
}

// Defaulted here rather than in the header, where WeaponEffectPlayer is only forward-declared:
// unique_ptr needs the complete type to delete it.
GatlingBulletVisible::~GatlingBulletVisible() = default;

void GatlingBulletVisible::Pre() {
    KV2Bullet::Pre();
    m_Effect->EraseFinished();
}

void GatlingBulletVisible::Main() {
    KV2Bullet::Main();
    if (m_Hit != 0) return;
    Contact contact{};
    if (!GatlingSweepTracer(m_PreviousPosition, m_Position, GatlingTuning_BulletRadius(), &contact)) return;
    m_Hit = 1;
    DeliverHit(contact, WeaponNormalize3(m_Position - m_PreviousPosition), ShotSource::Gatling);
}

void GatlingBulletVisible::LateMain() {
    if (m_Effect->Exists() && GetNode() != nullptr) {
        // The tracer is stretched along the flight.
        D3DXMATRIX m = WeaponToD3DX(GetNode()->GetWorldMatrix());
        const float stretch[3] = {0.5f, 0.5f, 3.0f};
        MatrixScaleRows(&m, stretch);
        m_Effect->Place(FrameTimer_GetDeltaGS(), WeaponToKa(m));
    }
    // Outside the effect check, so smoke is still laid when the effect has gone or there is no
    // node.
    EmitSmokeTrail();
}

void GatlingBulletVisible::EmitSmokeTrail() const {
    const D3DXVECTOR3 segment = m_Position - m_PreviousPosition;
    const float length = WeaponLength3(segment);
    // A bullet that has not moved leaves here, before the divisions by length.
    if (!(length > 0.0f)) return;
    const D3DXVECTOR3 along = segment / length;
    const float step = FrameTimer_GetDeltaGS();
    // Spreads the frame's time over the points, so t is largest at the old position and shrinks
    // towards the new one. With a step of 1 and a length of 0.6125 there are 10 points, and t runs
    // 1.0, 0.9 and so on down to 0.1.
    const float stepPerPoint = step / (length / kTrailStep);
    float t = step;
    // Only the first kTrailLength units of the path smoke, so the loop ends within them.
    for (float s = 0.0f; s < length; s += kTrailStep) {
        const D3DXVECTOR3 q = m_PreviousPosition + along * s;
        if (WeaponLength3(m_Start - q) > kTrailLength) break;
        const D3DXVECTOR3 at(q.x + RandomSigned(0.01f), q.y + RandomSigned(0.01f), q.z + RandomSigned(0.01f));
        // The noise is added before normalizing, so a short segment scatters its drift more than a
        // long one.
        const D3DXVECTOR3 drift =
            WeaponNormalize3(D3DXVECTOR3(segment.x + RandomSigned(0.04f), segment.y + RandomSigned(0.04f),
                                         segment.z + RandomSigned(0.04f)));
        SmokeMgr_AddWeaponSmoke(at.x, at.y, at.z, drift.x, drift.y, drift.z, 15.0f + RandomSigned(5.0f), t,
                                0.03f, 0.01f, 0.01f, m_TrailWidth, 1.0f, 0);
        t -= stepPerPoint;
    }
}

void GatlingBulletVisible::Draw() {
    m_Effect->Draw(kGatlingEffectChannel);
}

void GatlingBulletVisible::Post() {
    m_Effect->EndFrame(kGatlingEffectChannel);
}

GatlingViewSpaceBullet::GatlingViewSpaceBullet() {
    m_MaxDistance = kGatlingViewSpaceMaxDistance;
}

// Both ends of the path go through the same current inverse view. The world segment therefore
// holds only the bullet's own motion: if the camera moved 5 units and the bullet 1, the sweep is 1
// unit long, not 6. The direction is transformed as a normal, so the camera's position does not
// enter it. Call this after the base Main, which sets the camera-space positions.
void GatlingViewSpaceBullet::UpdateWorldCopies() {
    D3DXMATRIX view;
    D3DXMATRIX inverse;
    WeaponCamera_GetView(&view, &inverse);
    D3DXVec3TransformCoord(&m_WorldPosition, &m_Position, &inverse);
    D3DXVec3TransformCoord(&m_WorldPrevious, &m_PreviousPosition, &inverse);
    m_WorldDirection = WeaponTransformNormal(m_Direction, inverse);
    if (SceneNode* node = GetNode()) {
        node->SetPosition(KaVector{m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f});
        node->UpdateWorldMatrix();
    }
}

void GatlingBulletInvisibleViewSpace::Main() {
    KV2Bullet::Main();
    // Done before the hit check, so the node keeps following the bullet after its hit.
    UpdateWorldCopies();
    if (m_Hit != 0) return;
    Contact contact{};
    if (!GatlingSweep(m_WorldPrevious, m_WorldPosition, kGatlingViewSpaceHitRadius,
                      GatlingInvisibleMask(true), &contact))
        return;
    m_Hit = 1;
    DeliverHit(contact, WeaponNormalize3(m_WorldPosition - m_WorldPrevious), ShotSource::Gatling);
}

GatlingBulletVisibleViewSpace::GatlingBulletVisibleViewSpace() {
    const PlixEffectData* data = WeaponEffectData(kGatlingViewSpaceTracerEffect);
    // Without effect data m_Effect stays null; Main and the destructor check for that, and the
    // bullet still flies and sweeps.
    if (data == nullptr) return;
    SceneNode* node = NewSceneNode(SceneMgr_GetRootNode());
    m_Effect = new PlixEffect(0, data);
    node->Attach(m_Effect);
    // Only the local node reference is given up; the effect's own reference stays in m_Effect for
    // the destructor to release.
    node->Release();
    m_Effect->Start();
}

GatlingBulletVisibleViewSpace::~GatlingBulletVisibleViewSpace() {
    if (m_Effect == nullptr) return;
    // The node is reached through the effect, so it must be marked dead before the effect is
    // released.
    if (SceneNode* node = m_Effect->GetNode()) node->SetDead();
    m_Effect->Release();
    m_Effect = nullptr;
}

void GatlingBulletVisibleViewSpace::Main() {
    KV2Bullet::Main();
    UpdateWorldCopies();
    if (m_Effect != nullptr && m_Effect->GetNode() != nullptr) {
        D3DXMATRIX scale;
        D3DXMatrixScaling(&scale, 0.25f, 0.25f, 0.25f);
        D3DXMATRIX turn;
        MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 0.0f, 1.0f), m_WorldDirection);
        D3DXMATRIX place;
        D3DXMatrixTranslation(&place, m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z);
        // Row-vector order: scale, then turn +z onto the flight direction, then move. With the
        // move first, the scale would also shrink the position, taking x = 40 to 10.
        m_Effect->GetNode()->SetLocalMatrix(WeaponToKa(scale * turn * place));
    }
    if (m_Hit != 0) return;
    Contact contact{};
    if (!GatlingSweepTracer(m_WorldPrevious, m_WorldPosition, kGatlingViewSpaceHitRadius, &contact)) return;
    // The camera-space tracer only shows the burst's path: it stops at what it hits.
    m_Hit = 1;
    // Nothing is delivered here. A contact with an owner finishes the bullet; without one, only
    // the sweeps stop.
    if (KV2Bullet_HitOwner(contact) != nullptr) m_Finished = 1;
}
