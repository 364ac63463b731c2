// The ten joints of the soldier ragdolls as rows for BuildRagdollJoints: hips-chest, chest-head,
// the legs and the arms, with the shoulder frames, limits and breaking thresholds of each ragdoll.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemy/troop/ragdoll_joints.h"

enum class E01RagdollKind : int32_t;

inline constexpr size_t kE01RagdollJointCount = 10;

// Rows for slots 0..9 (joints 1..10). `factor` scales the marked entries (death and impact
// ragdolls); `threshold` breaks the cone-twists (death, pinned) or every joint (impact).
void E01RagdollJointRows(E01RagdollKind kind, float factor, float threshold,
                         RagdollJointRow (&rows)[kE01RagdollJointCount]);
