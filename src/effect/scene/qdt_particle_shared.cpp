/*
 * Keeps particles in one array threaded by two linked lists: ChainFree puts the array on the free
 * list, TakeFree moves an item to the live list, and SweepDead returns the items whose dead flag
 * is set. Setting that flag is left to the caller, since TestDeath only reports that a limit was
 * met. A recycled item still holds its old values, so ResetParticle and DrawLife have to refill
 * it. The remaining helpers turn motion into angles, multiply colours and write rotated quads into
 * a vertex batch.
 */
#include "effect/scene/qdt_particle_shared.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace qmxparticle {

int32_t Truncate(float value) {
    // Written as a negation because NaN fails both comparisons and so lands here too. The upper
    // bound is exclusive: 2147483648 is the first float past the largest int32_t.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

_qdtParticleItem* AllocPool(int64_t count) {
    if (count < 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(_qdtParticleItem);
    if (bytes > 0xFFFFFFFFu) return nullptr;
    return static_cast<_qdtParticleItem*>(qmx::BufferAllocZero(bytes));
}

_qdtParticleItem* ChainFree(_qdtParticleItem* pool, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        pool[i].previous = nullptr;
        pool[i].next = i + 1 < count ? &pool[i + 1] : nullptr;
    }
    return count > 0 ? pool : nullptr;
}

_qdtParticleItem* TakeFree(_qdtParticleItem** freeHead, _qdtParticleItem** liveHead) {
    _qdtParticleItem* p = *freeHead;
    if (p == nullptr) return nullptr;
    *freeHead = p->next;
    // The item becomes the live head, so it has no previous. The old head must point back to it,
    // or SweepDead could not unlink that one correctly later.
    p->previous = nullptr;
    p->next = *liveHead;
    if (*liveHead != nullptr) (*liveHead)->previous = p;
    *liveHead = p;
    return p;
}

int32_t SweepDead(_qdtParticleItem** liveHead, _qdtParticleItem** freeHead) {
    int32_t swept = 0;
    _qdtParticleItem* p = *liveHead;
    while (p != nullptr) {
        // Saved first, because moving p to the free list overwrites p->next.
        _qdtParticleItem* next = p->next;
        if ((p->flags & QMX_PARTICLE_DEAD) != 0) {
            if (p->previous != nullptr) p->previous->next = next;
            else *liveHead = next;
            if (next != nullptr) next->previous = p->previous;
            // Dead items are pushed at the head, so the last one swept is the first that TakeFree
            // hands out again.
            p->previous = nullptr;
            p->next = *freeHead;
            *freeHead = p;
            ++swept;
        }
        p = next;
    }
    return swept;
}

void ApplyAssists(QmxQuimbel* node, _qdtParticleItem* particle, float* sizeFactors, float* rectangle) {
    QmxMomEntry* list = node->GetMainList();
    const int32_t count = node->GetMainCount();
    for (int32_t i = 0; i < count && list != nullptr; ++i) {
        QmxMomentum* m = list[i].instance;
        if (m != nullptr && m->GetType() == QMX_MOMENTUM_PARTICLE_ASSIST)
            m->ApplyToParticle(particle, sizeFactors, rectangle);
    }
}

bool TestDeath(const _qdtParticleItem& p, int32_t mode, bool hasZ) {
    const float limit = p.limit;
    // Alpha is the top byte, 0 to 255. The limit is truncated before the comparison, so 127.9 acts
    // as 127, and a limit outside the integer range becomes INT32_MIN, which mode 2 always meets
    // and mode 3 never does.
    const int32_t alpha = static_cast<int32_t>(p.colour >> 24);
    const float speed = std::sqrt(qmx::LengthSq(p.velocity));
    // The 2D record has no z tests: its speed tests sit where the 3D z tests are.
    if (!hasZ && mode >= 8) mode += 2;
    switch (mode) {
    case 1: return p.age >= limit;
    case 2: return alpha >= Truncate(limit);
    case 3: return alpha <= Truncate(limit);
    case 4: return p.position.x >= limit;
    case 5: return p.position.x <= limit;
    case 6: return p.position.y >= limit;
    case 7: return p.position.y <= limit;
    case 8: return p.position.z >= limit;
    case 9: return p.position.z <= limit;
    case 10: return speed > limit;
    case 11: return speed < limit;
    default: return false;
    }
}

void RowScales(const QmxMatrix* world, float* sx, float* sy) {
    *sx = 1.0f;
    *sy = 1.0f;
    if (world == nullptr) return;
    const QmxVector r0{world->m[0][0], world->m[0][1], world->m[0][2], 0.0f};
    const QmxVector r1{world->m[1][0], world->m[1][1], world->m[1][2], 0.0f};
    *sx = std::sqrt(qmx::LengthSq(r0));
    *sy = std::sqrt(qmx::LengthSq(r1));
}

// Row-vector convention: p multiplies from the left and the translation sits in row 3. Directions
// such as velocities must leave the translation out.
QmxVector Transform(const QmxVector& p, const QmxMatrix& m, bool withTranslation) {
    QmxVector out;
    out.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0];
    out.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1];
    out.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2];
    out.w = 0.0f;
    if (withTranslation) {
        out.x += m.m[3][0];
        out.y += m.m[3][1];
        out.z += m.m[3][2];
    }
    return out;
}

uint32_t ModulateColour(uint32_t material, uint32_t particle) {
    if (material == 0xFFFFFFFFu) return particle;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (material >> shift) & 0xFF;
        const uint32_t b = (particle >> shift) & 0xFF;
        // The quotient is at most 255, so it stays inside its own channel: 0x80 with 0x80 gives
        // 16384 / 255 = 64.
        out |= (a * b / 255) << shift;
    }
    return out;
}

}  // namespace qmxparticle

namespace qmxdm {

// Gives the rotated half-diagonals of a quad: (e, f) leads to one pair of opposite corners and (g,
// h) to the other, with signs applied by the caller. With hw = 2, hh = 1 and a quarter turn (s =
// 1, c = 0), the results are e = 1, f = -2, g = -1, h = 2.
void QuadCorners(int32_t angle, float hw, float hh, float* e, float* f, float* g, float* h) {
    *e = hw, *f = hh, *g = hw, *h = hh;
    if (angle == 0) return;
    float s = 0.0f, c = 1.0f;
    QmxSinCosAngle(angle, &s, &c);
    *e = c * hw + s * hh;
    *f = c * hh - s * hw;
    *g = c * hw - s * hh;
    *h = s * hw + c * hh;
}

}  // namespace qmxdm

namespace qmxparticle {

void DrawLife(const LifeRanges& r, _qdtParticleItem* p) {
    p->width = r.widthStart < 0.0f ? r.width : QmxRandFloatRange(r.widthStart, r.width);
    p->height = p->width;
    if (r.height >= 0.0f) p->height = r.heightStart < 0.0f ? r.height : QmxRandFloatRange(r.heightStart, r.height);
    // Zero cannot mark a fixed limit here, as it does for the sizes, because a position limit may
    // itself be negative.
    p->limit = r.limitStart < -100000.0f ? r.limit : QmxRandFloatRange(r.limitStart, r.limit);
    p->angle = QmxRandIntRange(r.angleStart, r.angleEnd);
    p->spin = QmxRandIntRange(r.spinStart, r.spinEnd);
}

void ResetParticle(_qdtParticleItem* p) {
    p->age = 0.0f;
    p->secondAge = 0.0f;
    p->cell = -1;
    p->colour = 0xFFFFFFFFu;
    // Also clears the dead flag left from the previous life; otherwise the next sweep would take
    // the new particle away again. The list links are left alone.
    p->flags = 0;
}

int32_t RecordBurst(int32_t count, int32_t start) {
    return start < 0 ? count : QmxRandIntRange(start, count);
}

float NextInterval(float interval, float start) {
    return start < 0.0f ? interval : QmxRandFloatRange(start, interval);
}

int32_t BurstSize(float burst, float dt, float* accumulator) {
    if (dt >= 1.0f) return Truncate(burst * dt);
    // With burst 10 and dt 0.5, two calls return 0 while the accumulator climbs to 1.0; the third
    // returns 10 and empties it.
    if (*accumulator >= 1.0f) {
        const int32_t n = Truncate(burst * *accumulator);
        *accumulator = 0.0f;
        return n;
    }
    *accumulator += dt;
    return 0;
}

}  // namespace qmxparticle

namespace qmxparticle {

int32_t ScreenVelocityAngle(QmxVector position, QmxVector velocity, const QmxMatrix* world) {
    if (g_QmxEnv == nullptr) return 0;
    if (world != nullptr) {
        position = Transform(position, *world, true);
        velocity = Transform(velocity, *world, false);
    }
    // The point one velocity step back; the difference of the two projected points is the
    // direction of motion on screen.
    const QmxVector behind = qmx::Sub(position, velocity);
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    if (g_QmxEnv->WorldToScreen(&position, 0.0f, &ax, &ay) == 0) return 0;
    if (g_QmxEnv->WorldToScreen(&behind, 0.0f, &bx, &by) == 0) return 0;
    const QmxVector d = qmx::NormalizedUnlessZeroOrUnit(QmxVector{ax - bx, ay - by, 0.0f, 0.0f});
    // An arccosine covers only half a turn, so the sign of x picks the half; 32768 is half of the
    // 65536-unit circle.
    return d.x > 0.0f ? QmxAcosAngle(d.y) + 32768 : QmxAcosAngle(-d.y);
}

int32_t FlatVelocityAngle(float x, float y) {
    const QmxVector v = qmx::NormalizedUnlessZeroOrUnit(QmxVector{x, y, 0.0f, 0.0f});
    return v.x > 0.0f ? QmxAcosAngle(-v.y) : QmxAcosAngle(v.y) + 32768;
}

void AddPixelQuad(QmxDynamicPrimitive* batch, const QmxParticleQuad& q, float x, float y, float z) {
    float e, f, g, h;
    qmxdm::QuadCorners(static_cast<int32_t>(q.angle), q.width * 0.5f, q.height * 0.5f, &e, &f, &g, &h);
    // Two triangles share the edge from bottom-left to top-right. Pixel y grows downwards, so the
    // top corners subtract their y offset.
    batch->AddPixelVertexColorUV(x - e, y - f, z, q.colour, q.uLeft, q.vTop);
    batch->AddPixelVertexColorUV(x - g, y + h, z, q.colour, q.uLeft, q.vBottom);
    batch->AddPixelVertexColorUV(x + g, y - h, z, q.colour, q.uRight, q.vTop);
    batch->AddPixelVertexColorUV(x - g, y + h, z, q.colour, q.uLeft, q.vBottom);
    batch->AddPixelVertexColorUV(x + e, y + f, z, q.colour, q.uRight, q.vBottom);
    batch->AddPixelVertexColorUV(x + g, y - h, z, q.colour, q.uRight, q.vTop);
}

}  // namespace qmxparticle
