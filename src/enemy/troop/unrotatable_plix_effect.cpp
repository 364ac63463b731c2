/*
 * Rebuilds the effect's world matrix from a rotation-free copy of its node's matrix; without a
 * node the last world matrix stays.
 */
#include "enemy/troop/unrotatable_plix_effect.h"

#include "objects/common/object_math.h"
#include "scene/node/scene_node.h"

void UnrotatablePlixEffect::UpdateWorldMatrix() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    // A copy, so the node keeps its own turn.
    D3DXMATRIX upright = *reinterpret_cast<const D3DXMATRIX*>(&node->GetWorldMatrix());
    MatrixClearRotation(&upright);
    D3DXMATRIX world;
    MatrixMultiply(&world, *reinterpret_cast<const D3DXMATRIX*>(&GetLocalMatrix()), upright);
    SetWorldMatrix(*reinterpret_cast<const KaMatrix*>(&world));
}
