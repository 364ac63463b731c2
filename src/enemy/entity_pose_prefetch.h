// Prefetch for walks that read one pose matrix and the node's world matrix of many entities: one
// pointer level a pass over a group of them, so that the misses of a level overlap across the
// group instead of each entity's chain being followed one miss after another.
#pragma once

#include <cstddef>
#include <cstdint>

class EntityObj;

inline constexpr size_t kEntityPosePrefetchGroup = 32;

// What EntityObj::GetNodeMatrix(node, from the pose) and the entity's node's world matrix read,
// for up to kEntityPosePrefetchGroup entities; null entities and negative nodes are passed by.
void PrefetchEntityPoses(const EntityObj* const* entities, const int32_t* nodes, size_t count);
