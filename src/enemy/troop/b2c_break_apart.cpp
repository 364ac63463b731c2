// The B2C tank bursting into its eleven physics fragments.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/rotation_helpers.h"
#include "enemy/stage_dp_texture.h"
#include "enemy/troop/b2c_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

namespace b2c_break_apart {

constexpr float kMass = 50.0f;
constexpr float kSpawnGravity = 0.5f;
constexpr uint32_t kPieceMask = 0x808000u;
constexpr float kLife = 60.0f;
constexpr float kDarken = 30.0f;
constexpr float kFade = 30.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kStageTextureSurface = 2;
constexpr int32_t kStageTextureDecal = 4;
// Part 2 is not in the tank's table: it names model node 0.
constexpr int32_t kStartPart = 2;

// Each row is a model number, the piece's centre as an offset from the tank's start matrix, and
// the half extents of its box. No row has a zero z offset, so LaunchDirection gets a non-zero axis
// from each.
constexpr B2CFragment kFragments[kB2CFragmentCount] = {
    {5, {1.5f, 2.5f, 0.6f}, {1.1f, 0.4f, 1.9f}},    {9, {0.0f, 2.3f, 5.0f}, {0.1f, 0.1f, 2.5f}},
    {10, {0.0f, 3.2f, -1.8f}, {1.7f, 0.7f, 1.8f}},  {11, {0.9f, 3.2f, 1.0f}, {0.1f, 0.1f, 1.8f}},
    {15, {2.0f, 1.2f, 6.0f}, {0.8f, 0.2f, 0.8f}},   {17, {-2.3f, 1.3f, 4.1f}, {0.6f, 0.4f, 1.0f}},
    {19, {-2.3f, 1.3f, 0.7f}, {0.7f, 0.6f, 1.0f}},  {20, {2.3f, 1.3f, 0.7f}, {0.7f, 0.6f, 1.0f}},
    {22, {-2.3f, 1.3f, -1.4f}, {0.6f, 0.6f, 1.0f}}, {23, {-2.4f, 1.3f, -3.6f}, {0.6f, 0.6f, 1.2f}},
    {27, {2.3f, 1.3f, 2.4f}, {0.7f, 0.6f, 0.6f}},
};

// d turned about the horizontal axis across it by (r - 30) degrees, r in [0, 30).
D3DXVECTOR3 LaunchDirection(const float offset[3]) {
    D3DXVECTOR3 d(offset[0], offset[1], offset[2]);
    D3DXVec3Normalize(&d, &d);
    // (z, 0, -x) is level and at right angles to d, since x*z - z*x = 0. It would vanish for an
    // offset straight up or down.
    const float axis[3] = {d.z, 0.0f, -d.x};
    // A random 12 gives -18 degrees, about -0.314 radians.
    const float angle = (KaMathRandFloat(30.0f) - 30.0f) * kDegreesToRadians;
    RotationMatrix r;
    RotationMatrixFromAxisAngle(&r, axis, angle);
    // Row vector times the matrix.
    return D3DXVECTOR3(d.x * r.m[0][0] + d.y * r.m[1][0] + d.z * r.m[2][0],
                       d.x * r.m[0][1] + d.y * r.m[1][1] + d.z * r.m[2][1],
                       d.x * r.m[0][2] + d.y * r.m[1][2] + d.z * r.m[2][2]);
}

}  // namespace b2c_break_apart

const B2CFragment* B2CFragments() {
    return b2c_break_apart::kFragments;
}

// Switches the tank's own bodies off and hides it, then builds for each fragment a body, a model,
// a collision object and their nodes, and throws the body once these are in place. The first part
// has already run when a missing root node ends the call, so the tank is then hidden without
// fragments.
void EnemyForm_B2C::BreakApart() {
    using namespace b2c_break_apart;
    for (const auto& [part, body] : GetPartBodies()) {
        if (body == nullptr) continue;
        body->SetCollisionCategories(body->GetGroup(), 0);
        if (btRigidBody* library = body->GetLibraryBody()) {
            library->forceActivationState(DISABLE_SIMULATION);
            library->setCollisionFlags(library->getCollisionFlags() |
                                       btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
        }
    }
    SetVisible(0);
    SceneNode* root = SceneMgr_GetRootNode();
    Enemy* enemy = GetEnemy();
    if (root == nullptr) return;
    KaMatrix node0, world, base;
    GetBodyPartWorldMatrix(kStartPart, &node0);
    // Stays identity when there is no enemy, so base then rests on node 0's matrix alone.
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&base, &node0, &world);
    const float high = GetTuningNumber("ENEMY_B2C_BREAKING_IMPSULE_MAX_POWER");
    const float low = GetTuningNumber("ENEMY_B2C_BREAKING_IMPSULE_MIN_POWER");
    for (const B2CFragment& piece : kFragments) {
        auto* shape = new BoxShape(piece.halfExtents[0], piece.halfExtents[1], piece.halfExtents[2]);
        D3DXMATRIX start = *reinterpret_cast<const D3DXMATRIX*>(&base);
        // Added to the translation row, so the offset runs along the world axes whichever way the
        // tank faces.
        start._41 += piece.offset[0];
        start._42 += piece.offset[1];
        start._43 += piece.offset[2];
        D3DXMATRIX turn;
        D3DXMatrixIdentity(&turn);
        const float ax = KaMathRandFloat(360.0f) * kDegreesToRadians;
        const float ay = KaMathRandFloat(360.0f) * kDegreesToRadians;
        const float az = KaMathRandFloat(360.0f) * kDegreesToRadians;
        MatrixSetRotationXYZ(&turn, ax, ay, az);
        D3DXMATRIX placed;
        // The turn comes first, so the piece spins about its own centre; the other order would
        // swing it about the world origin.
        D3DXMatrixMultiply(&placed, &turn, &start);

        auto* body = new FragmentRigidBody(kMass, shape, placed, kSpawnGravity);
        shape->Release();
        body->SetCollisionCategories(body->GetGroup(), kPieceMask);
        body->SetGravityScale(1.0f);
        btRigidBody* library = body->GetLibraryBody();
        if (library != nullptr) {
            // Some boxes have half extents of only 0.1, so without the swept test a fast one could
            // pass through a surface between two steps.
            library->setCcdSweptSphereRadius(0.1f);
            library->setCcdMotionThreshold(0.05f);
            library->setFriction(1.0f);
            library->setRestitution(0.0f);
        }

        EntityObj* entity = CreateEntityObj(DataMgr_CreateObject3D(kB2CFragmentBank, piece.model), 1);
        if (entity != nullptr) ApplyStageDpTexture(entity, kStageTextureSurface, kStageTextureDecal);
        auto* collision = new FragmentCollsion(body, entity);
        collision->m_Life = kLife;
        collision->m_DarkenTime = kDarken;
        collision->m_FadeTime = kFade;
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* carrier = new SceneNode(root, identity);
        carrier->Attach(collision);
        if (entity != nullptr) {
            // The node takes the offset back out: model 5's point (1.5, 2.5, 0.6) lands on the
            // carrier's origin, so turning the carrier turns the mesh about that point.
            auto* modelNode =
                new SceneNode(carrier, KaVector{-piece.offset[0], -piece.offset[1], -piece.offset[2], 1.0f},
                              SceneNodeRotation{});
            modelNode->Attach(entity);
            modelNode->Release();
            entity->Release();
        }

        if (library != nullptr) {
            const D3DXVECTOR3 d = LaunchDirection(piece.offset);
            const float speed = KaMathRandFloat(high - low) + low;
            // Bullet divides the impulse by the mass, so multiplying by it makes the tuning values
            // speeds: low 10, high 20 and a random 4 give speed 14, impulse 700 at mass 50 and a
            // velocity change of 14. A body with zero inverse mass gets no push.
            const float mass = library->getInvMass() > 0.0f ? 1.0f / library->getInvMass() : 0.0f;
            library->applyCentralImpulse(btVector3(d.x, d.y, d.z) * (speed * mass));
        }
        // Drops the references this function still holds. It comes last because library belongs to
        // body and is used up to the impulse.
        collision->Release();
        carrier->Release();
        body->Release();
    }
}
