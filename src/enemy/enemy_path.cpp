// The enemy's place: the path node of the placeholder's motion, or the placeholder's node.
#include <algorithm>
#include <cmath>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/screen_layout.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"

// Decides where the enemy's place is kept: with a motion it is m_PathLocal on the path node,
// without one it is the placeholder's scene node. The getters and setters for position and angles
// branch on this.
bool Enemy::HasPathMotion() const {
    return m_Placeholder != nullptr && m_Placeholder->GetMotion() != nullptr;
}

void Enemy::GetWorldMatrix(KaMatrix* out) const {
    // Set first so that an enemy without a placeholder reports the identity, which is the origin
    // without a turn.
    KaMatrixIdentity(out);
    if (m_Placeholder == nullptr) return;
    KaMatrix pose;
    m_Placeholder->GetNodeMatrix(&pose, m_PathNode, 1);
    const SceneNode* node = m_Placeholder->GetNode();
    if (node == nullptr) {
        *out = pose;
        return;
    }
    const KaMatrix nodeWorld = node->GetWorldMatrix();
    // The path node's pose is local to the scene node, so it is applied first: a pose at x 1 under
    // an unturned, unscaled node at x 10 gives x 11.
    KaMatrixMultiplyAffine(out, &pose, &nodeWorld);
}

void Enemy::PrefetchWorldMatrices(Enemy* const* enemies, size_t count) {
    // The local arrays hold one batch. Enemies beyond it are not prefetched, so callers with more
    // must go through them in groups.
    count = std::min(count, kPrefetchBatch);
    const EntityObj* placeholders[kPrefetchBatch];
    int32_t nodes[kPrefetchBatch];
    for (size_t i = 0; i < count; ++i) {
        // A null enemy keeps its slot, with a null entity and node -1, so both arrays stay in
        // step.
        placeholders[i] = enemies[i] != nullptr ? enemies[i]->m_Placeholder : nullptr;
        nodes[i] = enemies[i] != nullptr ? enemies[i]->m_PathNode : -1;
    }
    PrefetchEntityPoses(placeholders, nodes, count);
}

void Enemy::PrefetchHookState(uint16_t hooks) const {
    if ((hooks & kSceneObjHookMain) != 0 && m_Form != nullptr) m_Form->PrefetchState();
}

void Enemy::PrefetchHotLines(Enemy* const* enemies, size_t count) {
    count = std::min(count, kPrefetchBatch);
    for (size_t i = 0; i < count; ++i) {
        if (enemies[i] != nullptr) enemies[i]->PrefetchOwnLines();
    }
    // A second loop, because reading m_Form touches the enemy's own memory. By now the first loop
    // has requested those lines for the whole batch, so the waits overlap.
    for (size_t i = 0; i < count; ++i) {
        if (enemies[i] != nullptr && enemies[i]->m_Form != nullptr) enemies[i]->m_Form->PrefetchState();
    }
}

void Enemy::GetWorldPosition(KaVector* out) const {
    KaMatrix world;
    GetWorldMatrix(&world);
    *out = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

// Unlike GetWorldPosition, this gives the place relative to the parent frame: the path node's
// local translation under a motion, else the scene node's own position.
void Enemy::GetPathPosition(KaVector* out) const {
    *out = KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_Placeholder == nullptr) return;
    if (HasPathMotion()) {
        *out = KaVector{m_PathLocal.m[12], m_PathLocal.m[13], m_PathLocal.m[14], 1.0f};
    } else if (SceneNode* node = m_Placeholder->GetNode()) {
        *out = node->GetPosition();
    }
}

void Enemy::GetPathAngles(SceneNodeRotation* out) const {
    *out = SceneNodeRotation{};
    if (m_Placeholder == nullptr) return;
    if (HasPathMotion()) {
        D3DXVECTOR3 angles;
        // The matrix yields radians, while node rotations hold Angle16 units, hence the second
        // conversion.
        MatrixGetYawPitchRoll(&angles, reinterpret_cast<const D3DXMATRIX*>(&m_PathLocal));
        Angle16 units;
        RadiansToAngle16(&units, angles.x, angles.y, angles.z);
        *out = SceneNodeRotation{units.x, units.y, units.z};
    } else if (SceneNode* node = m_Placeholder->GetNode()) {
        *out = node->GetRotation();
    }
}

void Enemy::SetPosition(const KaVector& position) {
    if (m_Placeholder == nullptr) return;
    if (HasPathMotion()) {
        // Only the translation is replaced, so the turn already in m_PathLocal is kept.
        m_PathLocal.m[12] = position.x;
        m_PathLocal.m[13] = position.y;
        m_PathLocal.m[14] = position.z;
        m_Placeholder->SetNodeMatrix(m_PathNode, &m_PathLocal, 0);
        m_Placeholder->UpdateNodeMatrices();
    } else if (SceneNode* node = m_Placeholder->GetNode()) {
        node->SetPosition(position);
    }
}

void Enemy::SetRotation(const SceneNodeRotation& angles) {
    if (m_Placeholder == nullptr) return;
    if (HasPathMotion()) {
        KaMatrix identity, rotation;
        KaMatrixIdentity(&identity);
        KaMatrixRotateZXYAng(&rotation, &identity, angles.x, angles.y, angles.z);
        // Copies just the rotation, so the position last stored in m_PathLocal survives.
        KaMatrixCopyRotation(&m_PathLocal, &rotation);
        m_Placeholder->SetNodeMatrix(m_PathNode, &m_PathLocal, 0);
    } else if (SceneNode* node = m_Placeholder->GetNode()) {
        node->SetRotation(angles);
    }
}

// Moves nothing by itself: the velocity is only stored, and GetMoveVelocity reports it while on is
// nonzero.
void Enemy::SetFixSpeed(int32_t on, const KaVector& velocity) {
    m_FixSpeed = on;
    m_FixVelocity = velocity;
}

void Enemy::GetMoveVelocity(KaVector* out) const {
    // A follower reports the velocity of the enemy it follows, ahead of its own fixed speed. The
    // call recurses along the chain, which must end at an enemy that follows no one.
    if (m_Following != 0 && m_Followed != nullptr) {
        m_Followed->GetMoveVelocity(out);
        return;
    }
    if (m_FixSpeed != 0) {
        *out = m_FixVelocity;
        return;
    }
    *out = KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_Placeholder == nullptr) return;
    KaVector v;
    m_Placeholder->GetMotionNodeVelocity(&v, m_PathNode);
    // A path that stands still does not mean a still enemy: the movement may be in the main
    // entity's own motion, so that is tried next.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && m_Form != nullptr) {
        EntityObj* main = m_Form->GetEntity(-1);
        if (main != nullptr && main->GetMotion() != nullptr)
            main->CalcMotionNodeVelocity(&v, main->GetMotion(), m_Form->GetMotionFrame(), m_PathNode);
    }
    v.w = 1.0f;
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const SceneNode* node = m_Placeholder->GetNode()) world = node->GetWorldMatrix();
    // Transformed as a direction, so the node's turn applies but its position adds nothing to the
    // velocity.
    KaVecTransformNormal(out, &world, &v);
}

int32_t Enemy::GetPose() const {
    if (m_ScriptPose != -1) return m_ScriptPose;
    KaVector v;
    GetMoveVelocity(&v);
    // A speed below 0.0001 counts as standing and gives 1, or 0 when m_NewStandPose is set. A
    // velocity of (3, 0, 4) has length 5 and gives -1, for moving.
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.0001f) return m_NewStandPose == 0 ? 1 : 0;
    return -1;
}

void Enemy::SetPathMotion(KaMotion* motion) {
    if (m_Placeholder == nullptr) return;
    // In these two form states the current motion stays, and m_PathSet is not emitted.
    if (m_Form != nullptr && (m_Form->GetState() == 6 || m_Form->GetState() == 7)) return;
    m_Placeholder->PlayMotion(motion);
    m_PathSet.Emit();
}

// Without a model the placeholder stays, and only the path node and motion change.
void Enemy::SetPath(KaObject3D* model, KaMotion* motion, int32_t pathNode) {
    if (model != nullptr && m_Placeholder != nullptr) {
        SceneNode* node = m_Placeholder->GetNode();
        // The binders hung on the placeholder's bones (the form's among them) take the new
        // placeholder's: the old one may be freed by its release.
        std::vector<EntityNodeBinder*> binders;
        if (node != nullptr) {
            node->ForEachLinkedChild([this, &binders](SceneNode* child) {
                auto* binder = dynamic_cast<EntityNodeBinder*>(child);
                if (binder != nullptr && binder->GetEntity() == m_Placeholder) binders.push_back(binder);
            });
            // The old placeholder leaves its node before it is released; the node itself is kept
            // and takes the new one below.
            node->Detach();
        }
        m_Placeholder->Release();
        m_Placeholder = new EntityObj(model, 1, "");
        m_Placeholder->SetVisible(0);
        if (node != nullptr) node->Attach(m_Placeholder);
        for (EntityNodeBinder* binder : binders) binder->SetEntity(m_Placeholder);
    }
    // Set before the motion starts, so whatever m_PathSet notifies already sees the new node. It
    // also changes when SetPathMotion refuses the motion.
    m_PathNode = pathNode;
    SetPathMotion(motion);
}

void Enemy::SetPathFrame(float frame) {
    if (m_Placeholder != nullptr) m_Placeholder->SetMotionFrame(frame);
}

void Enemy::SetPathSpeed(float speed) {
    if (m_Placeholder != nullptr) m_Placeholder->SetMotionSpeed(speed);
}

float Enemy::GetPathFrame() const {
    return m_Placeholder != nullptr ? m_Placeholder->GetMotionFrame() : 0.0f;
}

bool Enemy::IsAttachedToCamera() const {
    const SceneNode* node = GetNode();
    // Only the direct parent counts: a node deeper below the camera node gives false.
    return node != nullptr && node->GetParent() != nullptr && node->GetParent() == SceneMgr_GetCameraNode();
}
