// Culling of posed nodes and whole objects into per-node flags words (0x1 hidden, 0x400 culled,
// plus the result code of the frustum test).
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwNode;
struct XwObject;
struct XwMotion;

// The node test of the walks: always-hidden and hidden-subtree flags, then (mode != 0) the sphere
// or box test with matrix, radius scaled by scale (or by the matrix itself with mode 0x10).
void xwCullNode(uint32_t* flags, const XwNode* nodes, int32_t index, const XwMatrix* matrix, float scale,
                int32_t mode);
// The object's bounding sphere with the root node's local transform: 1 outside, 2 inside,
// 0 intersecting.
int32_t xwCullObject(const XwObject* object, const XwMatrix* matrix);
// The same with the root posed by a node motion; -1 for a motion of another kind.
int32_t xwCullObjectMotion(const XwObject* object, const XwMotion* motion, float frame,
                           const XwMatrix* matrix);
// Node tests of every node of an unanimated object in its bind pose.
void xwCullObjectBindPose(uint32_t* flags, const XwObject* object, const XwMatrix* matrix, int32_t mode);
