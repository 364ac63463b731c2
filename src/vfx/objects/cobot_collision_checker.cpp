/*
 * Makes an invisible box follow a robot and turns the box's contacts into knocks on other enemies.
 * The create function attaches the checker to a node before Init builds the body, since Init needs
 * that node. Each Main then moves the node and keeps the last two positions, whose difference
 * gives OnContact the direction of the knock. The armed flag joins the two: a hit clears it and
 * Main sets it again after the rest time. The robot's destroy signal clears the enemy pointer,
 * which Main takes as a reason to leave the scene.
 */
#include "vfx/objects/cobot_collision_checker.h"

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/vehicle/vehicle_node_helpers.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr uint32_t kCheckerGroup = 0x10000000u;
constexpr uint32_t kCheckerMask = 0x01000000u;

KaMatrix Translation(const D3DXVECTOR3& v) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, v.x, v.y, v.z);
    return KaMatrixOf(m);
}

}  // namespace

CobotCollisionChecker::CobotCollisionChecker(Enemy* enemy, const D3DXVECTOR3& halfExtents, const D3DXVECTOR3& offset)
    : EntityObj(DataMgr_CreateObject3D(0, 0), 1, ""), m_HalfExtents(halfExtents), m_Offset(offset), m_Enemy(enemy) {
    SetVisible(0);
    if (m_Enemy != nullptr) m_Enemy->GetOnDestroySignal().Connect(EnemyDestroyedListener());
}

CobotCollisionChecker::~CobotCollisionChecker() {
    // The robot may outlive the checker, and its signal would then call into a deleted object. If
    // the robot went first, the pointer is already null and there is nothing to disconnect.
    if (m_Enemy != nullptr) m_Enemy->GetOnDestroySignal().Disconnect(EnemyDestroyedListener());
    m_Enemy = nullptr;
    if (m_Body != nullptr) {
        // The body is reference counted and may outlive this object, so the callback bound to the
        // checker is emptied before the reference is dropped.
        m_Body->SetContactCallback(ContactCallback());
        m_Body->Release();
    }
}

// Connect and Disconnect both build their delegate here, so that the two match.
K::UTILITY::Delegate0<void> CobotCollisionChecker::EnemyDestroyedListener() {
    return K::UTILITY::Delegate0<void>(this, &CobotCollisionChecker::OnEnemyDestroyed);
}

void CobotCollisionChecker::Init() {
    SceneNode* node = GetNode();
    // A second call does nothing because the body already exists.
    if (node == nullptr || m_Body != nullptr) return;
    auto* shape = new BoxShape(m_HalfExtents.x, m_HalfExtents.y, m_HalfExtents.z);
    // With mass 0 the simulation does not push the box around; it goes where its node is put.
    m_Body = new RigidBody(0.0f, shape, D3DXVECTOR3(-1000.0f, -1000.0f, -1000.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    shape->Release();
    m_Body->SetCollisionCategories(kCheckerGroup, kCheckerMask);
    m_Body->SetContactCallback(ContactCallback(this, &CobotCollisionChecker::OnContact));

    auto* collision = new CollisionObj(m_Body, 1);
    // Contacts report the checker itself as the box's owner.
    m_Body->SetOwner(this);
    auto* binder = new EntityNodeBinder(this, 0, KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{});
    binder->Attach(collision);
    collision->Release();
    binder->Release();

    node->SetLocalMatrix(Translation(m_Offset));
}

void CobotCollisionChecker::Main() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    // The null test has to come first, as the signal may have cleared the pointer since the last
    // frame.
    if (m_Enemy == nullptr || m_Enemy->GetHitPoints() <= 0.0f || m_Enemy->IsFinished()) {
        RemoveFromScene();
        // Members are not touched after the removal, which may drop the last reference to this
        // object.
        return;
    }
    KaMatrix part;
    KaMatrix enemy;
    m_Enemy->GetBodyPartWorldMatrix(0, &part);
    m_Enemy->GetWorldMatrix(&enemy);
    const D3DXMATRIX offset = D3DXMatrixOf(Translation(m_Offset));
    const D3DXMATRIX partD3D = D3DXMatrixOf(part);
    const D3DXMATRIX enemyD3D = D3DXMatrixOf(enemy);
    D3DXMATRIX placed;
    D3DXMatrixMultiply(&placed, &partD3D, &enemyD3D);
    // Row-vector order applies the offset first, in the body part's space, then the part, then the
    // robot. Without rotation, offset (0, 0, 2), part (0, 5, 0) and robot (100, 0, 0) put the box
    // at (100, 5, 2).
    D3DXMatrixMultiply(&placed, &offset, &placed);
    // A world-space matrix serves as the local one because the node was created directly under the
    // scene root.
    node->SetLocalMatrix(KaMatrixOf(placed));
    // This frame's position, not the one the node had before the move.
    node->UpdateWorldMatrix();
    const KaMatrix& world = node->GetWorldMatrix();
    m_PreviousPosition = m_CurrentPosition;
    m_CurrentPosition = D3DXVECTOR3(world.m[12], world.m[13], world.m[14]);

    if (m_Armed == 0) {
        m_RestTime += FrameTimer_GetDeltaGS();
        // The comparison is strict: with a delta of 1 per frame the sum is 20 after 20 frames, and
        // the next frame arms the box.
        if (m_RestTime > kCobotRestFrames) {
            m_Armed = 1;
            m_RestTime = 0.0f;
        }
    }
}

void CobotCollisionChecker::OnContact(const Contact* contact) {
    if (contact == nullptr || m_Armed == 0) return;
    // The touched body is the one that is not the box.
    RigidBody* touched = contact->firstBody == m_Body ? contact->secondBody : contact->firstBody;
    // Owners of another kind fail the cast and give null, so touching them neither knocks nor
    // disarms.
    auto* collision = touched != nullptr ? dynamic_cast<EnemyCollision*>(touched->GetOwner()) : nullptr;
    Enemy* struck = collision != nullptr ? collision->GetEnemy() : nullptr;
    if (struck == nullptr || struck->GetTypeId() != kCobotStruckEnemyType) return;

    D3DXVECTOR3 dir;
    VectorNormalized(m_CurrentPosition - m_PreviousPosition, &dir);
    D3DXVECTOR3 push;
    // Normalising again after the lift makes the offset change the angle but not the strength.
    // Direction (1, 0, 0) with offset 1 becomes about (0.71, 0.71, 0), and power 10 makes it (7.1,
    // 7.1, 0).
    VectorNormalized(D3DXVECTOR3(dir.x, dir.y + GetTuningNumber("COBOT_IMPACT_Y_OFFSET"), dir.z), &push);
    push *= GetTuningNumber("COBOT_IMPACT_POWER");
    struck->Impact(push.x, push.y, push.z, GetTuningNumber("COBOT_IMPACT_TIME"));

    if (SceneNode* root = SceneMgr_GetRootNode()) {
        // Moved on from the contact point along the direction before the lift, twice as far
        // vertically as horizontally.
        const KaVector at{contact->point.x + dir.x * 5.0f, contact->point.y + dir.y * 10.0f,
                          contact->point.z + dir.z * 5.0f, 1.0f};
        SceneNode* effectNode = NewSceneNodeWithPosRot(root, at, SceneNodeRotation{});
        auto* effect = new PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kCobotHitEffect));
        effect->Start();
        // Its node goes once the effect has played out instead of staying under the root.
        effect->m_AutoRemove = 1;
        effectNode->Attach(effect);
        effect->Release();
        effectNode->Release();
    }
    // Prevents a lasting contact from striking again at each report.
    m_Armed = 0;
}

CobotCollisionChecker* CobotCollisionChecker_Create(Enemy* enemy, const D3DXVECTOR3& halfExtents,
                                                    const D3DXVECTOR3& offset) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr || enemy == nullptr) return nullptr;
    auto* checker = new CobotCollisionChecker(enemy, halfExtents, offset);
    SceneNode* node = NewSceneNodeWithPosRot(root, KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{});
    node->Attach(checker);
    checker->Init();
    // The node holds the checker from here on, so the returned pointer carries no reference for
    // the caller.
    checker->Release();
    node->Release();
    return checker;
}
