// The transporter's break into five thrown pieces, its blast, and the pieces' darkening, fading
// and release.
#include <cmath>
#include <cstdint>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/named/blast_with_light.h"
#include "enemy/troop/transporter_form.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

// Impulses are divided by this mass: an impulse of length 250 starts a piece at speed 25.
constexpr float kPieceMass = 10.0f;
constexpr float kPieceGravityScale = 0.5f;
constexpr uint32_t kPieceMask = 0x808000u;
// Contains the whole piece mask plus one more bit.
constexpr uint32_t kSleepingBodyMask = 0x1000000u | 0x808000u;
constexpr int kSleepingState = 2;
constexpr int kSleepingBodyFlag = 0x20;
constexpr float kThrownDirection[3] = {50.0f, 30.0f, 100.0f};
constexpr float kThrownFactor = 250.0f;
constexpr int32_t kFadeDrawParameter = 126;

// The offset is in the form's space. Offsets and shapes repeat those of the form's body part
// table, so the pieces appear exactly where the whole vehicle had its parts; change both together.
struct PieceSpec {
    int32_t model;
    float offset[3];
    int32_t shape;  // 0 box, 1 small wheel, 2 large wheel
    bool visible;
};

// Left rear wheel, right front wheel, body, left front wheel, right rear wheel.
constexpr PieceSpec kPieces[kTransporterPieceCount] = {
    {7, {1.1f, 0.5f, -0.55f}, 2, true},
    {8, {-1.0f, 0.4f, 1.95f}, 1, false},
    {2, {0.0f, 0.75f, 0.0f}, 0, true},
    {6, {1.0f, 0.4f, 1.95f}, 1, true},
    {9, {-1.1f, 0.5f, -0.55f}, 2, false},
};

// The caller owns the returned shape and has to release it. Kinds other than 0 and 1 give the
// large wheel.
CollisionShape* NewPieceShape(int32_t kind) {
    if (kind == 0) return new BoxShape(0.9f, 0.75f, 3.25f);
    if (kind == 1) return NewCylinderShape(0, 0.4f, 0.07f);
    return NewCylinderShape(0, 0.5f, 0.2f);
}

// The normalised direction times the factor; false for a direction of no length or no number.
bool ScaledDirection(const float direction[3], float factor, btVector3* out) {
    // Summed in double so that large script values do not overflow the squares. For (50, 30, 100)
    // the length is about 115.76, and a factor of 250 gives roughly (108, 64.8, 216).
    const double length = std::sqrt(static_cast<double>(direction[0]) * direction[0] +
                                    static_cast<double>(direction[1]) * direction[1] +
                                    static_cast<double>(direction[2]) * direction[2]);
    // Written as a negated comparison so that a NaN length is refused too. On false the output is
    // left untouched.
    if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(factor)) return false;
    *out = btVector3(static_cast<btScalar>(direction[0] / length * factor),
                     static_cast<btScalar>(direction[1] / length * factor),
                     static_cast<btScalar>(direction[2] / length * factor));
    return true;
}

}  // namespace

// Swaps the whole model for separate entities standing in the same place, then throws them. The
// position in kPieces is the piece's identity throughout: the same index selects its entity, its
// body, its launch direction and its factor.
void EnemyForm_TRANSPORTER::BreakIntoPieces() {
    SetVisible(0);
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    const int32_t id = enemy != nullptr ? enemy->GetId() : 0;
    const TransporterLaunchKeys keys = ReadTransporterLaunchKeys(id);
    KaMatrix formWorld;
    KaMatrixIdentity(&formWorld);
    if (const SceneNode* node = GetFormNode()) formWorld = node->GetWorldMatrix();

    for (int32_t i = 0; i < kTransporterPieceCount; ++i) {
        // A slot still holding a piece is kept, so a repeated call does not leak or double it.
        if (m_PieceEntities[i] != nullptr) continue;
        const PieceSpec& piece = kPieces[i];
        // Index 2 is the body, the one piece whose model depends on the colour variant: variant 2
        // takes model 3 in place of model 2.
        const int32_t model = (i == 2 && m_ColourVariant == 2) ? 3 : piece.model;
        EntityObj* entity = CreateEntityObj(DataMgr_CreateObject3D(kTransporterBank, model), 1);
        if (entity == nullptr) continue;
        KaMatrix placed;
        const KaVector offset{piece.offset[0], piece.offset[1], piece.offset[2], 1.0f};
        KaMatrixTranslate(&placed, &formWorld, &offset);
        // The two visible wheels get a scripted turn about their own Z axis. It follows the
        // translation, so the wheel turns in place and does not swing round the vehicle's origin.
        if (i == 0) KaMatrixRotateZAngSelf(&placed, TransporterDegreesToAngle16(keys.rearWheelAngle));
        if (i == 3) KaMatrixRotateZAngSelf(&placed, TransporterDegreesToAngle16(keys.frontWheelAngle));
        if (root != nullptr) {
            auto* node = new SceneNode(root, placed);
            // The node holds the entity and the scene holds the node, so the local node reference
            // can go. The entity's creation reference stays with m_PieceEntities until
            // ReleasePieces.
            node->Attach(entity);
            node->Release();
        }
        // Hidden pieces still get a body and are thrown; they are just not drawn.
        if (!piece.visible) entity->SetVisible(0);
        m_PieceEntities[i] = entity;
    }
    LaunchPieces();
    // Opens the gate in UpdateBehaviour, which starts the countdown and the syncing of the pieces.
    m_Exploded = 1;
}

void EnemyForm_TRANSPORTER::LaunchPieces() {
    const auto found = m_Bodies.find(BODY_PART_TRANSPORTER_BODY);
    if (found != m_Bodies.end() && found->second != nullptr) {
        RigidBody* body = found->second;
        // The unbroken vehicle's body stays in m_Bodies, where Explode still reads its position;
        // here it gets a narrower role and is put to sleep.
        body->SetCollisionCategories(body->GetGroup(), kSleepingBodyMask);
        if (btRigidBody* library = body->GetLibraryBody()) {
            library->setActivationState(kSleepingState);
            library->setCollisionFlags(library->getCollisionFlags() | kSleepingBodyFlag);
        }
    }
    const Enemy* enemy = GetEnemy();
    const TransporterLaunchKeys keys = ReadTransporterLaunchKeys(enemy != nullptr ? enemy->GetId() : 0);
    // Ordered as kPieces. The two right wheels, at 1 and 4, have no script keys and use the fixed
    // throw. The pointers refer into the local keys, which must outlive the loop below.
    const float* directions[kTransporterPieceCount] = {keys.rearWheelDirection, kThrownDirection, keys.bodyDirection,
                                                       keys.frontWheelDirection, kThrownDirection};
    const float factors[kTransporterPieceCount] = {keys.rearWheelFactor, kThrownFactor, keys.bodyFactor,
                                                   keys.frontWheelFactor, kThrownFactor};
    for (int32_t i = 0; i < kTransporterPieceCount; ++i) {
        EntityObj* entity = m_PieceEntities[i];
        if (entity == nullptr || m_PieceBodies[i] != nullptr) continue;
        KaMatrix start;
        KaMatrixIdentity(&start);
        // The body starts from the entity's placed matrix, so physics takes over without a jump.
        // The cast relies on both matrix types having the same memory layout.
        if (const SceneNode* node = entity->GetNode()) start = node->GetWorldMatrix();
        CollisionShape* shape = NewPieceShape(kPieces[i].shape);
        auto* body = new FragmentRigidBody(kPieceMass, shape, *reinterpret_cast<const D3DXMATRIX*>(&start),
                                           kPieceGravityScale);
        // Drops the creation reference, now that the body has been given the shape.
        shape->Release();
        m_PieceBodies[i] = body;
        body->SetCollisionCategories(body->GetGroup(), kPieceMask);
        btRigidBody* library = body->GetLibraryBody();
        btVector3 impulse;
        // An unusable direction or factor leaves the piece to fall under gravity alone.
        if (library != nullptr && ScaledDirection(directions[i], factors[i], &impulse)) {
            library->applyCentralImpulse(impulse);
            btVector3 torque;
            // Only the body tumbles, about the same direction it is thrown along. A refused
            // impulse skips the torque as well.
            if (i == 2 && ScaledDirection(directions[i], keys.bodyTorqueFactor, &torque))
                library->applyTorqueImpulse(torque);
        }
    }
    // Bodies join the world after the impulses. An impulse writes straight into a body's velocity,
    // so it is kept until the first step and all the pieces set off together.
    for (FragmentRigidBody* body : m_PieceBodies) PhysicsWorld_AddBody(body);
}

// Makes just the blast; breaking up is BreakIntoPieces' work. Without a body there is no position
// for it, so nothing happens.
void EnemyForm_TRANSPORTER::Explode(int32_t /*kind*/) {
    const auto found = m_Bodies.find(BODY_PART_TRANSPORTER_BODY);
    if (found == m_Bodies.end() || found->second == nullptr) return;
    SpawnBlastWithLight(found->second->GetPosition(), true);
}

// m_RemainingTime counts down from black time plus disappear time. With 60 and 30 it starts at 90,
// the pieces darken until 30, fade until 0 and are then released.
void EnemyForm_TRANSPORTER::UpdateBehaviour() {
    if (m_Exploded == 0) return;
    const float t = m_RemainingTime;
    const float d = m_DisappearTime;
    // Passing both tests means d is above 0, so the division below cannot be by zero. At 15 of 30
    // frames left the alpha is 0.5.
    if (t > 0.0f && t < d) {
        for (EntityObj* entity : m_PieceEntities) {
            if (entity == nullptr) continue;
            entity->SetAlpha(t / d);
            entity->SetLayerOverride(1, kFadeDrawParameter);
        }
    } else if (t <= 0.0f) {
        // Runs again on later updates, where it finds empty slots and does nothing.
        ReleasePieces();
    } else {
        // The colour offset goes from 0 down to -4 in each channel as the darkness rises from 0 to
        // 1.
        const float e = TransporterDarkness(t, m_BlackTime, d);
        for (EntityObj* entity : m_PieceEntities)
            if (entity != nullptr) entity->SetColor(-4.0f * e, -4.0f * e, -4.0f * e);
    }
    // Lowered after use, so the first update still sees the full time.
    m_RemainingTime -= FrameTimer_GetDeltaGS();
    SyncPieces();
}

void EnemyForm_TRANSPORTER::SyncPieces() {
    for (int32_t i = 0; i < kTransporterPieceCount; ++i) {
        EntityObj* entity = m_PieceEntities[i];
        if (entity == nullptr || m_PieceBodies[i] == nullptr) continue;
        SceneNode* node = entity->GetNode();
        if (node == nullptr) continue;
        const D3DXMATRIX world = m_PieceBodies[i]->GetWorldMatrix();
        // A world matrix is written as a local one. That holds because each piece's node hangs
        // directly under the scene root; under a parent with its own transform the piece would be
        // displaced.
        node->SetLocalMatrix(*reinterpret_cast<const KaMatrix*>(&world));
    }
}

// Called at the end of the fade and from the destructor, so a form destroyed midway gives its
// pieces back too. Clearing each slot makes a second call harmless.
void EnemyForm_TRANSPORTER::ReleasePieces() {
    for (int32_t i = 0; i < kTransporterPieceCount; ++i) {
        if (EntityObj* entity = m_PieceEntities[i]) {
            entity->RemoveFromScene();
            entity->Release();
        }
        m_PieceEntities[i] = nullptr;
        if (FragmentRigidBody* body = m_PieceBodies[i]) {
            // Must come before the release, or the world could be left stepping a freed body.
            PhysicsWorld_RemoveBody(body);
            body->Release();
        }
        m_PieceBodies[i] = nullptr;
    }
}
