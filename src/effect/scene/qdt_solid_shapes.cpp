// The solid node's shape generators. Counts come from data: they are sized in 64 bits, and a
// segment, band or side count below 1 (which would divide by zero) or a mesh past
// kSolidMaxVertices refuses the record.
#include <cmath>
#include <initializer_list>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_solid.h"
#include "effect/scene/qdt_solid_accessor.h"

namespace {

// 1,048,576 vertices. The value is exact as a float, which SolidTruncatedCount relies on, and mesh
// sizes below it fit the later casts to uint32_t.
constexpr int64_t kSolidMaxVertices = int64_t(1) << 20;
// 65536 / 360, the 16-bit angle units in one degree: 90 degrees become 16384.
constexpr float kSolidDegreesToAngle = 182.04445f;
constexpr float kSolidRingEpsilon = 1e-7f;
constexpr uint32_t kSolidTopologyList = 0;
constexpr uint32_t kSolidTopologyStrip = 1;

// A count from a float word, truncated; -1 when it is not a usable number.
int64_t SolidTruncatedCount(float value) {
    // Tested before the cast because converting NaN or an out-of-range float to an integer is
    // undefined. 12.7 gives 12; 0.9 gives 0, which SolidCountFits then refuses just like -1.
    if (!std::isfinite(value) || value < 0.0f || value > float(kSolidMaxVertices)) return -1;
    return int64_t(value);
}

bool SolidCountFits(int64_t segments, int64_t verticesPerSegment) {
    // The segment limit is checked before the product, which therefore cannot overflow 64 bits. At
    // 12 vertices per segment the largest accepted count is 87381.
    return segments >= 1 && segments <= kSolidMaxVertices && segments * verticesPerSegment <= kSolidMaxVertices;
}

int32_t SolidDegrees(float degrees) {
    // Truncation makes steps fall short of a full turn. For 7 segments 360 / 7 degrees becomes
    // 9362, and 7 * 9362 is 65534, not 65536; the cylinder and ring builders close their last
    // segment explicitly for this reason.
    return int32_t(degrees * kSolidDegreesToAngle);
}

struct SolidPoint {
    float x, y, z;
};

SolidPoint SolidNormalised(SolidPoint p) {
    const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // A zero vector is returned unchanged instead of being divided by zero, so a triangle without
    // area gets a zero normal.
    if (l <= 0.0f) return p;
    return {p.x / l, p.y / l, p.z / l};
}

// Cross product of b - a and c - a, so the vertex order sets the direction: a at the origin, b on
// +X and c on +Y give +Z.
SolidPoint SolidFaceNormal(const SolidPoint& a, const SolidPoint& b, const SolidPoint& c) {
    const SolidPoint e{b.x - a.x, b.y - a.y, b.z - a.z};
    const SolidPoint f{c.x - a.x, c.y - a.y, c.z - a.z};
    return SolidNormalised({e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x});
}

// Unit direction in the XZ plane at a 16-bit angle (angle 0 is +Z).
SolidPoint SolidRim(int32_t angle) {
    // A quarter turn, 16384, gives +X.
    return {QmxSinAngle(angle), 0.0f, QmxCosAngle(angle)};
}

// Box faces in draw order (top, front, bottom, left, back, right): corners P, Q, R, S as signs
// of the half extents, and the outward normal.
struct SolidBoxFace {
    int8_t corner[4][3];
    int8_t normal[3];
};
constexpr SolidBoxFace kSolidBoxFaces[6] = {
    {{{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}, {1, 1, 1}}, {0, 1, 0}},
    {{{-1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {1, -1, 1}}, {0, 0, 1}},
    {{{-1, -1, 1}, {-1, -1, -1}, {1, -1, 1}, {1, -1, -1}}, {0, -1, 0}},
    {{{-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}}, {-1, 0, 0}},
    {{{1, 1, -1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, -1}}, {0, 0, -1}},
    {{{1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {1, -1, -1}}, {1, 0, 0}},
};
// The six vertices of a face: P, Q, R, R, Q, S, and their unit texture corners.
constexpr int kSolidBoxCorner[6] = {0, 1, 2, 2, 1, 3};
// Indexed by vertex 0 to 5, not by corner, so the repeated R and Q appear twice. P is (0, 0), Q
// (0, 1), R (1, 0) and S (1, 1).
constexpr float kSolidBoxU[6] = {0, 0, 1, 1, 0, 1};
constexpr float kSolidBoxV[6] = {0, 1, 0, 0, 1, 1};

}  // namespace

// Makes one strip of gores, slices running from pole to pole. A gore has a vertex at each pole and
// two on each of the bands - 1 latitudes between, which is 2 * bands. With 4 bands and 6 gores
// that is 8 per gore and 48 in all.
bool QdtSolid::BuildSphere() {
    const int64_t bands = m_Info->size2.i;
    const int64_t gores = m_Info->size3.i;
    // Both counts are tested on their own because two negative ones would multiply to a positive
    // product.
    if (bands < 1 || gores < 1 || !SolidCountFits(bands * gores, 2)) return false;
    m_VerticesPerUnit = uint32_t(2 * bands);
    if (!MakeMesh(uint32_t(2 * bands * gores), kSolidTopologyStrip)) return false;
    const float r = m_Info->size1;
    const int32_t latStep = SolidDegrees(180.0f / float(bands));
    const int32_t lonStep = SolidDegrees(360.0f / float(gores));
    const uint32_t perGore = m_VerticesPerUnit;
    for (int64_t i = 0; i < gores; ++i) {
        // Even gores run north to south, odd ones back, so the strip stays joined at the poles.
        const bool down = (i % 2) == 0;
        const uint32_t base = uint32_t(i) * perGore;
        auto put = [&](uint32_t k, float x, float y, float z, float u, float v) {
            // The sphere is centred on the origin, so the normalised position serves as the
            // normal.
            const SolidPoint n = SolidNormalised({x, y, z});
            // With 8 vertices per gore, gore 0 ends at index 7 on the south pole. Gore 1 writes
            // its k = 7, also the south pole, to index 8, so the strip continues from the same
            // point.
            const uint32_t index = base + (down ? k : perGore - 1 - k);
            m_Accessor->SetPositionNormalUV(index, x, y, z, n.x, n.y, n.z, u, v);
        };
        // A gore has a single vertex at each pole, so that vertex takes the u halfway between the
        // gore's two edges.
        const float uMid = (float(i) + 0.5f) / float(gores);
        put(0, 0.0f, r, 0.0f, uMid, 0.0f);
        uint32_t k = 1;
        // The poles are written outside this loop, which is empty for a single band.
        for (int64_t j = 1; j < bands; ++j) {
            const int32_t t = int32_t(j) * latStep;
            const float st = QmxSinAngle(t), ct = QmxCosAngle(t);
            for (int64_t side = 0; side < 2; ++side) {
                const int32_t p = int32_t(i + side) * lonStep;
                // The two sides use longitudes i and i + 1, so neighbouring gores meet on the same
                // edge. Since 32768 is half a turn, v runs from 0 to 1 between the poles; with 4
                // bands, j = 2 gives t = 16384 and v = 0.5.
                put(k++, r * st * QmxSinAngle(p), r * ct, r * st * QmxCosAngle(p), float(i + side) / float(gores),
                    float(t) / 32768.0f);
            }
        }
        put(k, 0.0f, -r, 0.0f, uMid, 1.0f);
    }
    m_Accessor->SetPrimitiveColor(m_Colour);
    return true;
}

// Gives the whole rectangle to each face and needs the 36-vertex mesh from BuildBox. The tables
// act as switches between the two bounds, so u0 greater than u1 mirrors the picture.
void QdtSolid::WriteBoxUvs(float u0, float v0, float u1, float v1) {
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t k = 0; k < 6; ++k)
            m_Accessor->SetTexCoord(f * 6 + k, kSolidBoxU[k] != 0 ? u1 : u0, kSolidBoxV[k] != 0 ? v1 : v0);
}

bool QdtSolid::BuildBox() {
    m_VerticesPerUnit = 6;
    if (!MakeMesh(36, kSolidTopologyList)) return false;
    // The second and third size words are floats here, whereas BuildSphere reads the same words as
    // integers.
    const float h[3] = {m_Info->size1 * 0.5f, m_Info->size2.f * 0.5f, m_Info->size3.f * 0.5f};
    for (uint32_t f = 0; f < 6; ++f) {
        const SolidBoxFace& face = kSolidBoxFaces[f];
        for (uint32_t k = 0; k < 6; ++k) {
            const int8_t* c = face.corner[kSolidBoxCorner[k]];
            m_Accessor->SetPositionNormal(f * 6 + k, c[0] * h[0], c[1] * h[1], c[2] * h[2], face.normal[0],
                                          face.normal[1], face.normal[2]);
        }
    }
    // Each face gets its own square cell, filled row by row: mode 1 has three cells of 1/3 to a
    // row, mode 2 four of 1/4. Face 4, the back, starts at (1/3, 1/3) in mode 1 and at (0, 0.25)
    // in mode 2.
    if (m_Info->uvMode == 1 || m_Info->uvMode == 2) {
        const uint32_t cells = m_Info->uvMode == 1 ? 3u : 4u;
        const float cell = 1.0f / float(cells);
        for (uint32_t f = 0; f < 6; ++f) {
            const float cu = float(f % cells) * cell, cv = float(f / cells) * cell;
            for (uint32_t k = 0; k < 6; ++k)
                m_Accessor->SetTexCoord(f * 6 + k, cu + kSolidBoxU[k] * cell, cv + kSolidBoxV[k] * cell);
        }
    } else {
        WriteBoxUvs(0.0f, 0.0f, 1.0f, 1.0f);
    }
    m_Accessor->SetPrimitiveColor(0xFFFFFFFFu);
    m_Colour = 0xFFFFFFFFu;
    // A triangle list in a single colour suits AppendToBatch, which copies vertices one by one and
    // applies m_Colour.
    m_Batchable = true;
    return true;
}

// n rim points around the XZ plane at random radii, joined to an apex at (0, size 1, 0): n side
// triangles (rim k, apex, rim k + 1), then the base as a fan of n - 2 triangles from rim 0.
// Random draws per side: the angle offset, then the radius.
bool QdtSolid::BuildShard() {
    // A record value of 0 means a triangular base, since 3 is added; a negative one asks for a
    // random count. The sum is made in 64 bits, so a large value cannot overflow.
    const int64_t sides = m_Info->sides < 0 ? QmxRandIntRange(3, 5) : int64_t(m_Info->sides) + 3;
    if (!SolidCountFits(sides, 6)) return false;
    m_VerticesPerUnit = 6;
    // Three vertices for each of n side triangles and n - 2 base triangles: 3n + 3(n - 2) = 6n -
    // 6, or 24 for 5 sides. The check above uses 6 per side, slightly more than is needed.
    if (!MakeMesh(uint32_t(6 * sides - 6), kSolidTopologyList)) return false;
    const float step = float(SolidDegrees(360.0f / float(sides)));
    SolidPoint* rim = static_cast<SolidPoint*>(qmx::BufferAlloc(size_t(sides) * sizeof(SolidPoint)));
    if (rim == nullptr) return false;
    float reach = 0.0f;
    for (int64_t k = 0; k < sides; ++k) {
        const int32_t a = int32_t(float(k) * step + QmxRandFloat(step * 0.6f));
        const float r = QmxRandFloatRange(m_Info->size2.f, m_Info->size3.f);
        const SolidPoint d = SolidRim(a);
        rim[k] = {d.x * r, 0.0f, d.z * r};
        // Uses the magnitude because the record's radius range may include negative values.
        reach = std::fmax(reach, std::fabs(r));
    }
    // Maps the rim from above into the unit square around (0.5, 0.5). A reach of 2 gives a scale
    // of 0.25, so x = -2 lands on u = 0 and x = 2 on u = 1. If the reach is zero, the scale of 0
    // puts all coordinates at the centre.
    const float uvScale = reach > 0.0f ? 0.5f / reach : 0.0f;
    const SolidPoint apex{0.0f, m_Info->size1, 0.0f};
    uint32_t index = 0;
    // The three vertices share the triangle's face normal. The index keeps counting across both
    // loops below, so the base follows straight after the sides.
    auto triangle = [&](const SolidPoint& a, const SolidPoint& b, const SolidPoint& c) {
        const SolidPoint n = SolidFaceNormal(a, b, c);
        for (const SolidPoint* p : {&a, &b, &c})
            m_Accessor->SetPositionNormalUV(index++, p->x, p->y, p->z, n.x, n.y, n.z, 0.5f + p->x * uvScale,
                                            0.5f + p->z * uvScale);
    };
    // The modulo joins the last side back to rim point 0.
    for (int64_t k = 0; k < sides; ++k) triangle(rim[k], apex, rim[(k + 1) % sides]);
    for (int64_t k = 0; k + 2 < sides; ++k) triangle(rim[0], rim[k + 2], rim[k + 1]);
    qmx::BufferFree(rim);
    m_Accessor->SetPrimitiveColor(m_Colour);
    m_Batchable = true;
    return true;
}

// Segment k at vertices 12k (6k without caps): the side quad top k, bottom k, top k + 1,
// top k + 1, bottom k, bottom k + 1; then the top cap (centre, top k, top k + 1) and the bottom
// cap (centre, bottom k + 1, bottom k).
bool QdtSolid::BuildCylinder() {
    const int64_t segments = SolidTruncatedCount(m_Info->size3.f);
    const bool caps = (m_Info->options & 1) != 0;
    const int64_t unit = caps ? 12 : 6;
    if (!SolidCountFits(segments, unit)) return false;
    m_VerticesPerUnit = uint32_t(unit);
    if (!MakeMesh(uint32_t(segments * unit), kSolidTopologyList)) return false;
    // Allocated after MakeMesh because the sizes come from m_VertexCount. If either is null, the
    // constructor discards the mesh and the destructor frees the array that did succeed.
    m_UnitUv = static_cast<float*>(qmx::BufferAllocZero(size_t(m_VertexCount) * 2 * sizeof(float)));
    m_Alpha = static_cast<uint8_t*>(qmx::BufferAllocZero(m_VertexCount));
    if (m_UnitUv == nullptr || m_Alpha == nullptr) return false;
    const float radius = m_Info->size1;
    const float half = m_Info->size2.f * 0.5f;
    // Clamped before narrowing to 8 bits, where 256 would otherwise wrap to 0.
    const uint8_t topAlpha = uint8_t(QmxClampInt(0, 255, m_Info->topAlpha));
    const uint8_t bottomAlpha = uint8_t(QmxClampInt(0, 255, m_Info->bottomAlpha));
    const int32_t segment = SolidDegrees(360.0f / float(segments));
    const bool flat = (m_Info->normalOptions & 2) != 0;
    // Lays the texture out as cap radius, height, cap radius from top to bottom. Radius 1 and
    // height 2 give a span of 4, so the side runs from v = 0.25 to 0.75 with the caps above and
    // below. A zero span falls back to 0 and 1.
    const float span = 2.0f * radius + 2.0f * half;
    const float vTop = span != 0.0f ? radius / span : 0.0f;
    const float vBottom = span != 0.0f ? (radius + 2.0f * half) / span : 1.0f;
    const bool perSegmentUv = m_Info->uvMode == 2;
    for (int64_t k = 0; k < segments; ++k) {
        const SolidPoint d0 = SolidRim(int32_t(k) * segment);
        // Ends the last segment exactly on +Z, where the first one starts, because the truncated
        // steps would leave a gap.
        const SolidPoint d1 = k + 1 == segments ? SolidPoint{0.0f, 0.0f, 1.0f} : SolidRim(int32_t(k + 1) * segment);
        const SolidPoint smooth = SolidNormalised({d0.x + d1.x, 0.0f, d0.z + d1.z});
        const float u0 = perSegmentUv ? 0.0f : float(k) / float(segments);
        const float u1 = perSegmentUv ? 1.0f : float(k + 1) / float(segments);
        const float sv0 = perSegmentUv ? 0.0f : vTop, sv1 = perSegmentUv ? 1.0f : vBottom;
        uint32_t index = uint32_t(k * unit);
        auto put = [&](const SolidPoint& d, float y, bool top, float u, float v) {
            // With bit 1 of normalOptions set, a vertex takes its own rim direction; otherwise the
            // six side vertices share the direction midway between the segment's two edges.
            const SolidPoint n = flat ? d : smooth;
            const uint8_t alpha = top ? topAlpha : bottomAlpha;
            // Kept for RefreshColour, which rebuilds the vertex colours from the material and
            // would otherwise lose the difference between top and bottom.
            m_Alpha[index] = alpha;
            m_Accessor->SetPositionNormalColor(index, d.x * radius, y, d.z * radius, n.x, n.y, n.z,
                                               0x00FFFFFFu | (uint32_t(alpha) << 24));
            m_Accessor->SetIndex(int32_t(index), int32_t(index));
            // The increment has to stay in the last use of index, since the statements above refer
            // to the same vertex.
            SetUnitUv(index++, u, v);
        };
        put(d0, half, true, u0, sv0);
        put(d0, -half, false, u0, sv1);
        put(d1, half, true, u1, sv0);
        put(d1, half, true, u1, sv0);
        put(d0, -half, false, u0, sv1);
        put(d1, -half, false, u1, sv1);
        if (!caps) continue;
        const float um = (u0 + u1) * 0.5f;
        auto cap = [&](const SolidPoint& p, float ny, bool top, float u, float v) {
            const uint8_t alpha = top ? topAlpha : bottomAlpha;
            m_Alpha[index] = alpha;
            m_Accessor->SetPositionNormalColor(index, p.x, p.y, p.z, 0.0f, ny, 0.0f,
                                               0x00FFFFFFu | (uint32_t(alpha) << 24));
            m_Accessor->SetIndex(int32_t(index), int32_t(index));
            SetUnitUv(index++, u, v);
        };
        cap({0.0f, half, 0.0f}, 1.0f, true, um, perSegmentUv ? 0.0f : 0.0f);
        cap({d0.x * radius, half, d0.z * radius}, 1.0f, true, u0, sv0);
        cap({d1.x * radius, half, d1.z * radius}, 1.0f, true, u1, sv0);
        cap({0.0f, -half, 0.0f}, -1.0f, false, um, 1.0f);
        // The rim vertices come in the opposite order to the top cap, which turns the triangle to
        // face down like its normal.
        cap({d1.x * radius, -half, d1.z * radius}, -1.0f, false, u1, sv1);
        cap({d0.x * radius, -half, d0.z * radius}, -1.0f, false, u0, sv1);
    }
    return true;
}

// Segment k: inner k, outer k, inner k + 1, outer k + 1 (u around the ring, v 0 inside and 1
// outside). UV mode 1 brackets each segment with a repeated first and last vertex so its u can
// restart: inner k twice, outer k, inner k + 1, outer k + 1 twice.
bool QdtSolid::BuildRing() {
    const float inner = m_Info->size1;
    const float outer = m_Info->size2.f;
    // Written as negated comparisons so that a NaN radius is refused too.
    if (!(outer >= kSolidRingEpsilon) || !(inner < outer)) return false;
    const int64_t segments = m_Info->size3.i;
    const bool repeat = m_Info->uvMode == 1;
    const int64_t unit = repeat ? 6 : 4;
    if (!SolidCountFits(segments, unit)) return false;
    m_VerticesPerUnit = uint32_t(unit);
    if (!MakeMesh(uint32_t(segments * unit), kSolidTopologyStrip)) return false;
    // No alpha array is made for a ring, so RefreshColour gives its vertices the material colour
    // unscaled.
    m_UnitUv = static_cast<float*>(qmx::BufferAllocZero(size_t(m_VertexCount) * 2 * sizeof(float)));
    if (m_UnitUv == nullptr) return false;
    const int32_t segment = SolidDegrees(360.0f / float(segments));
    // The share of the requested repeats that falls on one segment: 4 repeats over 8 segments make
    // u run from 0 to 0.5 in each.
    const float uSpan = float(m_Info->ringUvRepeat) / float(segments);
    for (int64_t k = 0; k < segments; ++k) {
        const SolidPoint d0 = SolidRim(int32_t(k) * segment);
        const SolidPoint d1 = k + 1 == segments ? SolidPoint{0.0f, 0.0f, 1.0f} : SolidRim(int32_t(k + 1) * segment);
        const float u0 = repeat ? 0.0f : float(k) / float(segments);
        const float u1 = repeat ? uSpan : float(k + 1) / float(segments);
        uint32_t index = uint32_t(k * unit);
        auto put = [&](const SolidPoint& d, float r, float u, float v) {
            m_Accessor->SetPositionNormalColor(index, d.x * r, 0.0f, d.z * r, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu);
            SetUnitUv(index++, u, v);
        };
        // The doubled first and last vertices turn the strip triangles between segments into ones
        // without area, so the jump of u back to 0 is not drawn. Six vertices, an even number,
        // also keep the winding the same from one segment to the next.
        if (repeat) put(d0, inner, u0, 0.0f);
        put(d0, inner, u0, 0.0f);
        put(d0, outer, u0, 1.0f);
        put(d1, inner, u1, 0.0f);
        put(d1, outer, u1, 1.0f);
        if (repeat) put(d1, outer, u1, 1.0f);
    }
    return true;
}

// Builds a strip of rim and apex pairs with no base. One pair more than the segment count is
// needed because the last repeats the first to close the turn: 8 segments make 18 vertices.
bool QdtSolid::BuildCone() {
    const int64_t segments = SolidTruncatedCount(m_Info->size3.f);
    // A count of 0 passes the first test as 0 + 1, so it needs the second one; otherwise the angle
    // step below would divide by zero.
    if (!SolidCountFits(segments + 1, 2) || segments < 1) return false;
    m_VerticesPerUnit = 2;
    if (!MakeMesh(uint32_t(2 * (segments + 1)), kSolidTopologyStrip)) return false;
    const float h = m_Info->size1;
    const float r = m_Info->size2.f;
    for (int64_t i = 0; i <= segments; ++i) {
        // Computed afresh from i instead of by adding a truncated step, so the rounding does not
        // build up around the rim.
        const float radians = float(i) * (2.0f * QMX_PI / float(segments));
        const int32_t a = int32_t(radians * QMX_RADIANS_TO_ANGLE);
        const float sa = QmxSinAngle(a), ca = QmxCosAngle(a);
        // Fills the mesh from the back: with 8 segments, i = 0 goes to index 16 and i = 8 to index
        // 0, which reverses the direction of the strip.
        const uint32_t index = uint32_t(2 * (segments - i));
        // Projects the rim onto a circle that touches the texture's edges, with the apex at its
        // centre; the rim point on +Z gets (0.5, 1). Normals are horizontal, and the apex is
        // repeated for each pair so that it can carry that pair's direction.
        m_Accessor->SetPositionNormalUV(index, sa * r, 0.0f, ca * r, sa, 0.0f, ca, (sa + 1.0f) * 0.5f,
                                        (ca + 1.0f) * 0.5f);
        m_Accessor->SetPositionNormalUV(index + 1, 0.0f, h, 0.0f, sa, 0.0f, ca, 0.5f, 0.5f);
    }
    // Takes the material colour at once, where the sphere and shard start from m_Colour's initial
    // white. The dirty flag is left alone, so Update may apply the colour again.
    m_Colour = m_Material->GetColor();
    m_Accessor->SetPrimitiveColor(m_Colour);
    return true;
}
