/*
 * Places a node under an entity's bone by replacing the parent transform that SceneNode multiplies
 * its local matrix with. The update forms bone times parent world, keeps the product, and dirties
 * the node only if it changed. The base update then reads the product back through
 * GetParentWorldMatrix.
 */
#include "scene/node/entity_node_binder.h"

#include <cstring>

#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "xw/math/xw_matrix.h"

namespace {

SceneNode* BinderEntityNode(EntityObj* entity) {
    return entity != nullptr ? entity->GetNode() : nullptr;
}

KaMatrix BinderIdentity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

}  // namespace

EntityNodeBinder::EntityNodeBinder(EntityObj* entity, int32_t nodeIndex, const KaMatrix& local)
    : SceneNode(BinderEntityNode(entity), local),
      m_Entity(entity),
      m_NodeIndex(nodeIndex),
      m_ParentMatrix(BinderIdentity()) {
    // The base constructor ran the base update; this one takes the bone.
    UpdateWorldMatrix();
}

// No bone is read here: until the next update the world matrix comes from the entity node's world
// alone.
EntityNodeBinder::EntityNodeBinder(EntityObj* entity, int32_t nodeIndex, const KaVector& position,
                                   const SceneNodeRotation& rotation)
    : SceneNode(BinderEntityNode(entity), position, rotation),
      m_Entity(entity),
      m_NodeIndex(nodeIndex),
      m_ParentMatrix(BinderIdentity()) {}

void EntityNodeBinder::GetParentWorldMatrix(KaMatrix* out) const {
    *out = m_ParentMatrix;
}

void EntityNodeBinder::UpdateWorldMatrix() {
    SceneNode* parent = GetParent();
    if (parent != nullptr && m_Entity != nullptr) {
        const KaObject3D* object = m_Entity->GetObject3D();
        const uint64_t generation = object != nullptr ? object->GetNodeMatrixGeneration() : 0;
        // With generation 7 kept and the model still at 7, a clean live node skips the product; at
        // 8 it is formed again. Generation 0 never matches.
        if (generation != 0 && generation == m_KeptGeneration && !IsWorldDirty() && !IsDead()) {
            SceneNode::UpdateWorldMatrix();
            return;
        }
        m_KeptGeneration = generation;
        KaMatrix bone;
        m_Entity->GetNodeMatrix(&bone, m_NodeIndex, 1);
        KaMatrix candidate;
        // The bone first, then the parent's world.
        xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&candidate),
                         reinterpret_cast<const XwMatrix*>(&parent->GetWorldMatrix()),
                         reinterpret_cast<const XwMatrix*>(&bone));
        // Word by word, so an unchanged bone leaves the subtree alone.
        if (std::memcmp(&candidate, &m_ParentMatrix, sizeof(candidate)) != 0) {
            // Stored before the base update below, which reads it.
            m_ParentMatrix = candidate;
            SetWorldDirty();
        }
    }
    SceneNode::UpdateWorldMatrix();
}

// SetEntity does not move the node to the new entity's node, so such a binder is entered on every
// LateMain walk that reaches its parent.
bool EntityNodeBinder::UpdatesWhenClean() const {
    return m_Entity != nullptr && (GetParent() != m_Entity->GetNode() || !m_Entity->OwnsObject());
}
