// Drawing the bounding volumes of a posed model object as wire shapes in the current view:
// the object's sphere, each node's culling sphere or box coloured by its culling result, and
// the spheres of the sub-meshes attached to each node. matrix is the object-to-view matrix the
// object would be posed with (null: identity); the culling state must be set for the view.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwObject;
struct XwMotion;
struct XwNodePose;

// Bits of the flags argument.
inline constexpr uint32_t kXwDebugBoundsObject = 0x100;     // the object's bounding sphere
inline constexpr uint32_t kXwDebugBoundsNodes = 0x200;      // each node's culling volume
inline constexpr uint32_t kXwDebugBoundsSubMeshes = 0x400;  // the sub-mesh spheres of each node
inline constexpr uint32_t kXwDebugBoundsSpheres = 0x8000;   // spheres even for box nodes
inline constexpr uint32_t kXwDebugBoundsOutside = 0x10000;  // also volumes outside the view

// Posed without motion.
void xwDebugDrawObjectBounds(const XwObject* object, const XwMatrix* matrix, uint32_t flags);
// Posed by a node motion at a frame (wrapped as the motion says); nothing for another kind.
void xwDebugDrawMotionBounds(const XwObject* object, const XwMotion* motion, float frame,
                             const XwMatrix* matrix, uint32_t flags);
// Posed from one 48-byte pose per node.
void xwDebugDrawPoseBounds(const XwObject* object, const XwNodePose* poses, const XwMatrix* matrix,
                           uint32_t flags);

// The colour index of a node's flags word after its culling test: 0 -> 0, 1 -> 1, 17 -> 2,
// 2 or 34 -> 3, 32 -> 4, 4 -> 5, any other -> 6.
int32_t xwDebugBoundsColourIndex(uint32_t result);
// Green, magenta, yellow, white, cyan, red, black at alpha 0.3 (index 0..6; black outside).
const float* xwDebugBoundsColour(int32_t index);
const float* xwDebugSubMeshBoundsColour(int32_t index);
