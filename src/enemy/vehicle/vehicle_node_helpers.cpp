#include "enemy/vehicle/vehicle_node_helpers.h"

SceneNode* NewSceneNodeWithPosRot(SceneNode* parent, const KaVector& position, const SceneNodeRotation& rotation) {
    return new SceneNode(parent, position, rotation);
}
