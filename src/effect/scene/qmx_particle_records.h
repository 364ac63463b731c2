// The records particle emitters and the primitive node hand to the draw manager, and the particle
// of the emitters' pools. The two draw records are layout-exact (the sprite item array of the
// primitive node is a quad buffer), the particle is runtime state.
//
// QmxParticleQuad (44 bytes)          QmxParticlePoint (20 bytes)
//   0 x, y, z      f32 x 3              0 x, y, z   f32 x 3
//  12 colour       u32 ARGB            12 colour    u32 ARGB
//  16 width        f32 (full)          16 size      f32
//  20 height       f32 (full)
//  24 uLeft, vTop  f32 x 2
//  32 uRight, vBottom f32 x 2
//  40 angle        u32 (16-bit units, counter-clockwise)
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_vector.h"

struct QmxParticleQuad {
    float x, y, z;    // 0
    uint32_t colour;  // 12
    float width;      // 16
    float height;     // 20
    float uLeft;      // 24
    float vTop;       // 28
    float uRight;     // 32
    float vBottom;    // 36
    uint32_t angle;   // 40
};
static_assert(sizeof(QmxParticleQuad) == 44);
static_assert(offsetof(QmxParticleQuad, angle) == 40);

struct QmxParticlePoint {
    float x, y, z;    // 0
    uint32_t colour;  // 12
    float size;       // 16
};
static_assert(sizeof(QmxParticlePoint) == 20);

inline constexpr uint32_t QMX_PARTICLE_DEAD = 0x1;
inline constexpr uint32_t QMX_PARTICLE_STOPPED = 0x8;

// One particle of an emitter's pool. The 2D emitter leaves the companion pointer null.
struct _qdtParticleItem {
    QmxVector position;
    QmxVector velocity;
    QmxVector acceleration;
    QmxVector* companions;
    _qdtParticleItem* previous;
    _qdtParticleItem* next;
    float limit;
    float age;
    float secondAge;  // the cell timer of the particle-assist behaviours
    int32_t cell;     // -1 for a new particle
    float width;
    float height;
    int32_t angle;
    int32_t spin;
    uint32_t colour;
    uint32_t flags;
};
using _qdt2DParticleItem = _qdtParticleItem;

namespace qmxdm {

// The half extents of a quad turned by angle (16-bit units): e, f and g, h are the two corner
// offsets the quad builders place; angle 0 leaves (hw, hh) without calling the sine routine.
void QuadCorners(int32_t angle, float hw, float hh, float* e, float* f, float* g, float* h);

}  // namespace qmxdm
