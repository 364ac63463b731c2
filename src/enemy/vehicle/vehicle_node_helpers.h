// Scene-node helpers of the vehicle and flying forms.
#pragma once

#include "scene/node/scene_node.h"

// A new child of the parent at the position (x, y, z, w) and rotation (16-bit angles); the caller
// holds the construction reference.
SceneNode* NewSceneNodeWithPosRot(SceneNode* parent, const KaVector& position, const SceneNodeRotation& rotation);
// Moves the node (with its subtree) under the new parent, unless it already is its child; the node
// keeps its local matrix.
void MoveSceneNodeUnder(SceneNode* node, SceneNode* newParent);
