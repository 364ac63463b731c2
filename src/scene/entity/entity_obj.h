// EntityObj: the scene object that shows a model (a KaObject3D) on its node. So far it holds the
// object and answers the pose matrices of the model's nodes.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class KaObject3D;

class EntityObj : public SceneObj {
public:
    // With ownsObject set the entity releases the object when it dies.
    EntityObj(KaObject3D* object, int32_t ownsObject, const char* name);
    ~EntityObj() override;

    KaObject3D* GetObject3D() const { return m_Object; }
    // From the pose (fromPose set): the object's current matrix of the node, identity for an index
    // outside the model or without object. Otherwise the node's override matrix: identity while
    // the entity keeps no overrides.
    void GetNodeMatrix(KaMatrix* out, int32_t node, int32_t fromPose) const;

private:
    KaObject3D* m_Object;
    int32_t m_OwnsObject;
};
