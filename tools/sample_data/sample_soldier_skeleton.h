// The sample soldiers' skeleton: where the soldier model's nodes stand and how far its falls turn
// it over. The tests build soldiers of the same figure.
#pragma once

#include <cstdint>
#include <vector>

#include "datakit/xw_container_writer.h"

namespace sampledata {

// A soldier's model: a figure whose nodes stand where the soldier's body parts hang their hit
// volumes from, as a humanoid standing on its origin (hips, chest and head over two legs, the arms
// beside them; the bones of the -x side turned half a turn about x, as the parts' offsets there
// point up), so that its ragdoll starts with every body above the ground, each joint's two ends
// meeting and every joint inside its limits.
inline constexpr int32_t kSoldierModelNodes = 30;
inline const std::vector<testsupport::FigureNode> kSoldierSkeleton = {
    {1, {0.0f, 2.85f, 0.0f}},          // chest (its body part hangs 0.84 above)
    {2, {0.0f, 2.85f, 0.0f}, false, true},
    {14, {0.0f, 2.85f, 0.0f}},         // hips
    {9, {0.0f, 4.56f, 0.0f}},          // head
    {15, {0.53f, 2.73f, 0.0f}},        // +x thigh and shin (their parts hang below)
    {16, {0.53f, 1.8f, 0.0f}},
    {19, {-0.53f, 2.73f, 0.0f}, true}, // -x thigh and shin
    {20, {-0.53f, 1.8f, 0.0f}, true},
    {5, {0.95f, 4.04f, 0.0f}},         // +x upper arm and forearm
    {6, {0.95f, 3.14f, 0.0f}},
    {11, {-0.95f, 4.04f, 0.0f}, true}, // -x upper arm and forearm
    {12, {-0.95f, 3.14f, 0.0f}, true},
};
// How far a fall has turned the soldier over (about its x axis, through its feet) when its ragdoll
// takes over: nearly flat, the hips' body clear of the ground.
inline constexpr float kSoldierFallTiltDegrees = 75.0f;

}  // namespace sampledata
