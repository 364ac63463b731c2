// OwnerNodeRotationCleaner: attached to a node, it rewrites the node's local matrix every frame so
// that the node's world transform keeps its position and loses all rotation and scale (a collision
// body that must not turn with the object it follows).
#pragma once

#include "scene/node/scene_obj.h"

class OwnerNodeRotationCleaner : public SceneObj {
public:
    explicit OwnerNodeRotationCleaner(const char* name) : SceneObj(name) {}
    void Main() override;
};
