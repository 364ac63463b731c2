// What the 3D and 2D particle emitters share: the pool and its two lists, the particle-assist
// hook and the small vector steps.
#pragma once

#include <cstdint>

#include "effect/core/qmx_vector.h"
#include "effect/scene/qmx_particle_records.h"

class QmxDynamicPrimitive;
class QmxQuimbel;
struct QmxParticleQuad;

namespace qmxparticle {

// Float to integer by truncation; values outside the integer range (and NaN) give INT32_MIN, the
// processor's own answer, without the undefined conversion.
int32_t Truncate(float value);
// Angles keep only their low 16 bits, so turning wraps instead of overflowing.
inline int32_t TurnAngle(int32_t angle, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(angle) + static_cast<uint32_t>(delta));
}

// Work-heap pool of count cleared particles; null for a negative count, too many bytes or no memory.
_qdtParticleItem* AllocPool(int64_t count);
// Chains the pool into a free list in array order; returns its head.
_qdtParticleItem* ChainFree(_qdtParticleItem* pool, int32_t count);
// Takes the free head and links it at the head of the live list; null when none is free.
_qdtParticleItem* TakeFree(_qdtParticleItem** freeHead, _qdtParticleItem** liveHead);
// Unlinks every dead particle onto the free list; returns how many.
int32_t SweepDead(_qdtParticleItem** liveHead, _qdtParticleItem** freeHead);
// Every type-800 behaviour of the node's main list applied to the particle.
void ApplyAssists(QmxQuimbel* node, _qdtParticleItem* particle, float* sizeFactors, float* rectangle);
// The death tests both emitters share: modes 1 to 3 (age, alpha) and the position and speed
// modes from firstPositionMode on (the 2D emitter has no z tests).
bool TestDeath(const _qdtParticleItem& p, int32_t mode, bool hasZ);
// Lengths of the world matrix's first two rows.
void RowScales(const QmxMatrix* world, float* sx, float* sy);
// p x the 3x3 part (and the translation when withTranslation).
QmxVector Transform(const QmxVector& p, const QmxMatrix& m, bool withTranslation);
// ARGB channels multiplied (material x particle / 255, truncated); the particle colour itself
// when the material is opaque white.
uint32_t ModulateColour(uint32_t material, uint32_t particle);

// The ranged values every new particle draws, in this order: width, height (the width when the
// height is negative), limit (fixed below -100000), angle, spin.
struct LifeRanges {
    float width, widthStart, height, heightStart, limit, limitStart;
    int32_t angleEnd, angleStart, spinEnd, spinStart;
};
void DrawLife(const LifeRanges& ranges, _qdtParticleItem* particle);
// Ages, flags and the cell cleared, colour opaque white.
void ResetParticle(_qdtParticleItem* particle);
// Particles of a burst of the given size at time step dt: below one frame per step the burst
// waits until the accumulator has reached 1, then comes scaled by it.
int32_t BurstSize(float burst, float dt, float* accumulator);
// The screen angle (16-bit units) of motion at a point: both ends through the world matrix when
// one is given, then to the screen; 0 without an environment or off screen.
int32_t ScreenVelocityAngle(QmxVector position, QmxVector velocity, const QmxMatrix* world);
// The angle of a screen-plane motion (y downwards), normalised unless its squared length is 0 or 1.
int32_t FlatVelocityAngle(float x, float y);

// The record's burst count, or a random one from its start when the start is not negative.
int32_t RecordBurst(int32_t count, int32_t start);
// The record's interval, or a random one from its start when the start is not negative.
float NextInterval(float interval, float start);

template <class Info>
LifeRanges LifeRangesOf(const Info& i) {
    return {i.width, i.widthStart, i.height, i.heightStart, i.limit, i.limitStart,
            i.angleEnd, i.angleStart, i.spinEnd, i.spinStart};
}

// The six pixel vertices of a rotated quad around the centre (x, y, z).
void AddPixelQuad(QmxDynamicPrimitive* batch, const QmxParticleQuad& q, float x, float y, float z);

}  // namespace qmxparticle
