/*
 * Creates scene nodes and moves them between parents.
 */
#include "enemy/vehicle/vehicle_node_helpers.h"

SceneNode* NewSceneNodeWithPosRot(SceneNode* parent, const KaVector& position, const SceneNodeRotation& rotation) {
    return new SceneNode(parent, position, rotation);
}

void MoveSceneNodeUnder(SceneNode* node, SceneNode* newParent) {
    if (node == nullptr || newParent == nullptr) return;
    SceneNode* parent = node->GetParent();
    if (parent == newParent) return;
    // The extra reference keeps the node alive between parents, since RemoveChild may drop the
    // last other one.
    node->Grab();
    if (parent != nullptr) parent->RemoveChild(node);
    newParent->AddChild(node);
    node->Release();
}
