#include "enemy/weapon/owner_node_rotation_cleaner.h"

#include "platform/d3d9/d3dx_math.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

void OwnerNodeRotationCleaner::Main() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    node->UpdateWorldMatrix();
    const KaMatrix local = node->GetLocalMatrix();
    const KaMatrix world = node->GetWorldMatrix();
    // With W = L x P, (T(p) x W^-1 x L) x P = T(p): the node stays where it is, unturned and unscaled.
    D3DXMATRIX translation, inverse, cleaned;
    D3DXMatrixTranslation(&translation, world.m[12], world.m[13], world.m[14]);
    if (D3DXMatrixInverse(&inverse, nullptr, reinterpret_cast<const D3DXMATRIX*>(&world)) == nullptr) return;
    D3DXMatrixMultiply(&cleaned, &translation, &inverse);
    D3DXMatrixMultiply(&cleaned, &cleaned, reinterpret_cast<const D3DXMATRIX*>(&local));
    node->SetLocalMatrix(*reinterpret_cast<const KaMatrix*>(&cleaned));
}
