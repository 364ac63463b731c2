// EntityNodeBinder: a scene node hung on one model node (bone) of an entity. Its parent transform
// is the bone's current pose matrix, then the parent node's world matrix, so weapons, effects and
// parts follow the bone.
#pragma once

#include <cstdint>

#include "scene/node/scene_node.h"

class EntityObj;

class EntityNodeBinder : public SceneNode {
public:
    // Under the entity's node.
    EntityNodeBinder(EntityObj* entity, int32_t nodeIndex, const KaMatrix& local);
    EntityNodeBinder(EntityObj* entity, int32_t nodeIndex, const KaVector& position,
                     const SceneNodeRotation& rotation);

    void GetParentWorldMatrix(KaMatrix* out) const override;
    // Takes the bone's matrix; the subtree is dirtied only when one of its 16 words changed.
    // Without a parent or an entity the previous parent matrix stays. The product is formed again
    // only when it may differ: the parent's world was recomputed (which dirties this node), or
    // the model's node matrices were written since (their generation moved on).
    void UpdateWorldMatrix() override;

    // Effective from the next update.
    void SetEntity(EntityObj* entity) {
        m_Entity = entity;
        m_KeptGeneration = 0;
        NoteLateWork();
    }
    void SetNodeIndex(int32_t nodeIndex) {
        m_NodeIndex = nodeIndex;
        m_KeptGeneration = 0;
        NoteLateWork();
    }
    EntityObj* GetEntity() const { return m_Entity; }
    int32_t GetNodeIndex() const { return m_NodeIndex; }

protected:
    // The entity tells the children of its node when it changes its model's node matrices; a
    // binder hung elsewhere, or on an entity showing a model it shares, looks every time.
    bool UpdatesWhenClean() const override;

private:
    EntityObj* m_Entity;
    int32_t m_NodeIndex;
    // The node matrix generation m_ParentMatrix was formed from (0: form it again).
    uint64_t m_KeptGeneration = 0;
    // The bone's matrix times the parent's world as last formed; a new product is compared with
    // it to tell whether the subtree moved.
    KaMatrix m_ParentMatrix;
};
