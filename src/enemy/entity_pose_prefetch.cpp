/*
 * Warms the cache for a group of entities in two passes. The first follows each entity to its 3D
 * object and node and requests the node's world matrix; the second goes from the kept object
 * pointers to the pose and requests one node matrix. Nothing is changed, so leaving an entry out
 * costs speed and not correctness.
 */
#include "enemy/entity_pose_prefetch.h"

#include <algorithm>

#include "scene/entity/entity_obj.h"
#include "scene/node/prefetch_lines.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/model/ka_pose.h"

namespace {

// A matrix can straddle two lines.
void PrefetchMatrix(const void* matrix, size_t bytes) {
    PrefetchLines(matrix, 1);
    PrefetchLines(static_cast<const char*>(matrix) + bytes - 1, 1);
}

}  // namespace

void PrefetchEntityPoses(const EntityObj* const* entities, const int32_t* nodes, size_t count) {
    // Entries past the 32nd are ignored, which also keeps the array on the stack in bounds; a
    // longer walk has to call once per group.
    count = std::min(count, kEntityPosePrefetchGroup);
    const KaObject3D* objects[kEntityPosePrefetchGroup];
    for (size_t i = 0; i < count; ++i) {
        objects[i] = nullptr;
        const EntityObj* entity = entities[i];
        if (entity == nullptr) continue;
        objects[i] = entity->GetObject3D();
        if (const SceneNode* node = entity->GetNode()) PrefetchMatrix(&node->GetWorldMatrix(), sizeof(KaMatrix));
    }
    for (size_t i = 0; i < count; ++i) {
        if (objects[i] == nullptr || nodes[i] < 0) continue;
        const KaPoseResult* pose = objects[i]->GetPoseResult();
        // The index is checked before the address is formed, so a node the pose lacks is passed
        // by.
        if (pose == nullptr || nodes[i] >= pose->nodeCount) continue;
        PrefetchMatrix(pose->nodeMatrices.get() + nodes[i], sizeof(XwMatrix));
    }
}
