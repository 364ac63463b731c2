/*
 * Builds debug shapes as vertex arrays in frame memory and queues them as polylines or triangle
 * strips. Ellipsoids and capsules share one point function and the two latitude-range routines, so
 * a capsule is two half ellipsoids moved apart plus a body between them. Wire shapes change the
 * environment's current colour and must put it back after queuing, while solid ones write the
 * colour into their vertices. Capsules also push a matrix, which has to be popped on every path
 * once the push has succeeded.
 */
#include "scenegfx/prim/ka_debug_shapes.h"

#include <cmath>
#include <cstring>

#include "scenegfx/draw/ka_prim_record.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/system/ka_system.h"

namespace {

// Sixteen bytes per vertex. Wire shapes leave w at 0, because their colour comes from the
// attribute block.
struct ShapeVertex {
    float x, y, z;
    uint32_t w;  // the colour of solid shapes
};

// The count is 64-bit so that the size test itself cannot wrap: 134217728 vertices of 16 bytes
// make 2^31, one over the limit, and give null. Callers treat null as a failed draw.
ShapeVertex* ShapeAlloc(int64_t count) {
    if (count <= 0 || count * static_cast<int64_t>(sizeof(ShapeVertex)) > INT32_MAX) return nullptr;
    return static_cast<ShapeVertex*>(KaEntryAlloc(static_cast<int32_t>(count * sizeof(ShapeVertex))));
}

// Sets the attribute block's current colour for the wire shapes; returns the previous one.
uint32_t ShapeSetColor(uint32_t color) {
    KaEnv* env = KaGetCurrentEnv();
    if (env == nullptr) return 0;
    // The old colour is read before the write replaces it. Without an environment the result is 0,
    // and ShapeRestoreColor then has nothing to write to either.
    uint32_t previous = env->GetAttr()->currentColour;
    env->CopyAttrOnWrite()->currentColour = color;
    return previous;
}

void ShapeRestoreColor(uint32_t color) {
    if (KaEnv* env = KaGetCurrentEnv()) env->CopyAttrOnWrite()->currentColour = color;
}

// Sets the colour, queues, puts the colour back.
template <typename Queue>
int32_t ShapeWithColor(uint32_t color, Queue queue) {
    uint32_t previous = ShapeSetColor(color);
    int32_t result = queue();
    ShapeRestoreColor(previous);
    return result;
}

// Queues a closed loop that starts at (0, ry). At least three segments are needed, and n + 1
// points are stored because the last repeats the first.
int32_t ShapeEllipse(const KaShapeEllipse* s, int32_t blend, bool wide) {
    if (s == nullptr || s->segments <= 2 || s->rx == 0.0f || s->ry == 0.0f) return 0;
    int32_t n = s->segments;
    ShapeVertex* points = ShapeAlloc(n + 1);
    if (points == nullptr) return 0;
    // The division drops the remainder: for 7 segments the step is 9362 and seven steps make
    // 65534, short of a full turn. Copying points[0] to the end closes the loop exactly.
    int32_t step = 65536 / n;
    for (int32_t i = 0; i < n; ++i) {
        points[i] = ShapeVertex{KaMathSinAng(i * step) * s->rx, KaMathCosAng(i * step) * s->ry, 0.0f, 0};
    }
    points[n] = points[0];
    return ShapeWithColor(s->color, [&] {
        return wide ? KaDrawWidePolyline3D(points, n + 1, blend) : KaDrawPolyline3D(points, n + 1, blend);
    });
}

int32_t ShapeWireBox(const KaShapeBox* s, int32_t blend, bool wide) {
    if (s == nullptr) return 0;
    ShapeVertex* p = ShapeAlloc(16);
    if (p == nullptr) return 0;
    const float* a = s->a;
    const float* b = s->b;
    // The first ten points are one strip: the loop at x = a[0], the edge across to b[0], then the
    // loop there, nine edges in all. The last six points are three pairs for the remaining edges
    // along X, which completes the twelve.
    const float corners[16][3] = {
        {a[0], a[1], a[2]}, {a[0], a[1], b[2]}, {a[0], b[1], b[2]}, {a[0], b[1], a[2]}, {a[0], a[1], a[2]},
        {b[0], a[1], a[2]}, {b[0], a[1], b[2]}, {b[0], b[1], b[2]}, {b[0], b[1], a[2]}, {b[0], a[1], a[2]},
        {a[0], a[1], b[2]}, {b[0], a[1], b[2]}, {a[0], b[1], a[2]}, {b[0], b[1], a[2]}, {a[0], b[1], b[2]},
        {b[0], b[1], b[2]},
    };
    for (int32_t i = 0; i < 16; ++i) p[i] = ShapeVertex{corners[i][0], corners[i][1], corners[i][2], 0};
    return ShapeWithColor(s->color, [&] {
        // Both calls run before either result is tested, so a failed strip does not stop the other
        // edges from being queued.
        int32_t strip = wide ? KaDrawWidePolyline3D(p, 10, blend) : KaDrawPolyline3D(p, 10, blend);
        int32_t edges = wide ? KaDrawWidePolylines3D(p + 10, 6, 2, blend) : KaDrawPolylines3D(p + 10, 6, 2, blend);
        return strip != 0 && edges != 0 ? 1 : 0;
    });
}

// Also guards the divisions by rings and by segments + 1 in ShapeSpherePoint. Radii are tested
// only against zero, so negative ones pass.
bool ShapeSphereOk(const KaShapeSphere* s) {
    return s != nullptr && s->rings > 0 && s->segments > 0 && s->rx != 0.0f && s->ry != 0.0f && s->rz != 0.0f;
}

// The point at latitude k, longitude j of the ellipsoid (poles at k = 0 and k = rings).
ShapeVertex ShapeSpherePoint(const KaShapeSphere* s, int32_t k, int32_t j, int32_t n, float zOffset, uint32_t w) {
    // The poles are set directly and not through the angle. With 7 rings the step is 4681 and
    // seven steps reach only 32767, so the last latitude would miss the half turn; at a pole all
    // longitudes must also give the same point.
    if (k <= 0) return ShapeVertex{0.0f, 0.0f, s->rz + zOffset, w};
    if (k >= s->rings) return ShapeVertex{0.0f, 0.0f, zOffset - s->rz, w};
    // Latitudes divide a half turn and longitudes a full one. With 8 rings the step is 4096, so k
    // = 4 is 16384, the equator.
    int32_t t = k * (32768 / s->rings);
    int32_t lon = j * (65536 / n);
    float st = KaMathSinAng(t);
    return ShapeVertex{KaMathSinAng(lon) * st * s->rx, KaMathCosAng(lon) * st * s->ry, KaMathCosAng(t) * s->rz + zOffset,
                       w};
}

// Body lines or strip of a capsule, and its frame (matrix pushed by the caller).
struct ShapeCapsuleFrame {
    // A copy, so that its ring count can be made even without touching the caller's shape.
    KaShapeSphere sphere;
    // Half the distance between the end points; the caps are shifted by plus and minus this along
    // local Z.
    float half;
    int32_t split;  // the latitude where the two halves meet
};

// Builds a frame centred between the end points with local Z along the axis. True means a matrix
// was pushed and the caller must call ShapeCapsuleEnd; on false nothing is left to pop.
bool ShapeCapsuleBegin(const KaShapeCapsule* c, ShapeCapsuleFrame* frame) {
    KaEnv* env = KaGetCurrentEnv();
    if (c == nullptr || env == nullptr || !ShapeSphereOk(&c->sphere)) return false;
    frame->sphere = c->sphere;
    // An even count puts a latitude in the middle, where both halves can be cut: 5 rings become 6
    // and split is 3.
    if (frame->sphere.rings % 2 != 0) ++frame->sphere.rings;
    float dx = c->b[0] - c->a[0], dy = c->b[1] - c->a[1], dz = c->b[2] - c->a[2];
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    frame->half = length * 0.5f;
    frame->split = (frame->sphere.rings + 1) / 2;
    KaVector centre{c->a[0], c->a[1], c->a[2], 1.0f};
    // Equal end points skip the division by length. The centre then stays at a and half is 0,
    // which leaves a plain ellipsoid.
    if (length > 0.0f) {
        centre.x += dx / length * frame->half;
        centre.y += dy / length * frame->half;
        centre.z += dz / length * frame->half;
    }
    int32_t yaw = KaMathAtan2Ang(dx, dz);
    int32_t pitch = -KaMathAtan2Ang(dy, std::sqrt(dx * dx + dz * dz));
    KaMatrix* top = env->PushMatrix();
    if (top == nullptr) return false;
    KaMatrixTranslate(top, top, &centre);
    KaMatrixRotateXYZAng(top, top, pitch, yaw, 0);
    return true;
}

// Call once for each ShapeCapsuleBegin that returned true.
void ShapeCapsuleEnd() {
    if (KaEnv* env = KaGetCurrentEnv()) env->PopMatrix();
}

}  // namespace

int32_t KaDrawWireEllipse(const KaShapeEllipse* shape, int32_t blend) {
    return ShapeEllipse(shape, blend, false);
}

int32_t KaDrawWideEllipse(const KaShapeEllipse* shape, int32_t blend) {
    return ShapeEllipse(shape, blend, true);
}

int32_t KaDrawWireBox(const KaShapeBox* shape, int32_t blend) {
    return ShapeWireBox(shape, blend, false);
}

int32_t KaDrawWideBox(const KaShapeBox* shape, int32_t blend) {
    return ShapeWireBox(shape, blend, true);
}

int32_t KaDrawSolidBox(const KaShapeBox* s, int32_t blend) {
    if (s == nullptr) return 0;
    ShapeVertex* p = ShapeAlloc(18);
    if (p == nullptr) return 0;
    const float* a = s->a;
    const float* b = s->b;
    // Points 0 to 9 are a strip around the four sides, its last pair repeating the first to close
    // it. Points 10 to 13 cover the face at y = a[1] and points 14 to 17 the one at y = b[1].
    const float corners[18][3] = {
        {a[0], a[1], a[2]}, {a[0], b[1], a[2]}, {b[0], a[1], a[2]}, {b[0], b[1], a[2]}, {b[0], a[1], b[2]},
        {b[0], b[1], b[2]}, {a[0], a[1], b[2]}, {a[0], b[1], b[2]}, {a[0], a[1], a[2]}, {a[0], b[1], a[2]},
        {a[0], a[1], a[2]}, {b[0], a[1], a[2]}, {a[0], a[1], b[2]}, {b[0], a[1], b[2]},
        {a[0], b[1], a[2]}, {b[0], b[1], a[2]}, {a[0], b[1], b[2]}, {b[0], b[1], b[2]},
    };
    for (int32_t i = 0; i < 18; ++i) p[i] = ShapeVertex{corners[i][0], corners[i][1], corners[i][2], s->color};
    // The results are joined with &= and not &&, so all three strips are attempted whatever the
    // earlier ones return.
    int32_t ok = KaDrawPolyStrip3D(p, 10, blend);
    ok &= KaDrawPolyStrip3D(p + 10, 4, blend);
    ok &= KaDrawPolyStrip3D(p + 14, 4, blend);
    return ok;
}

// Each point is computed once and stored twice, in a line along its meridian and in a ring around
// its latitude. With 8 rings and 11 segments a full sphere has n = 12, 12 meridians of 9 points
// and 7 rings of 13.
int32_t KaDrawSphereRings(const KaShapeSphere* s, int32_t blend, int32_t first, int32_t end, float zOffset,
                          int32_t wide) {
    if (!ShapeSphereOk(s) || end <= first) return 0;
    int32_t n = s->segments + 1;
    int32_t rows = end - first;
    int32_t inner = 0;
    // Pole latitudes are left out, since a ring there would shrink to one point.
    for (int32_t k = first; k < end; ++k) inner += k != 0 && k != s->rings;
    ShapeVertex* meridians = ShapeAlloc(static_cast<int64_t>(n) * rows);
    ShapeVertex* rings = inner > 0 ? ShapeAlloc(static_cast<int64_t>(n + 1) * inner) : nullptr;
    // A null `rings` is an error only when there are inner latitudes. Leaving here happens before
    // the colour is changed.
    if (meridians == nullptr || (inner > 0 && rings == nullptr)) return 0;
    int32_t ring = 0;
    for (int32_t k = first; k < end; ++k) {
        bool pole = k == 0 || k == s->rings;
        for (int32_t j = 0; j < n; ++j) {
            ShapeVertex p = ShapeSpherePoint(s, k, j, n, zOffset, 0);
            // Stored meridian by meridian, so the points of one line are adjacent: with rows = 5
            // and first = 4, the point k = 6, j = 2 goes to 2 * 5 + 2 = 12.
            meridians[static_cast<int64_t>(j) * rows + (k - first)] = p;
            if (!pole) rings[static_cast<int64_t>(ring) * (n + 1) + j] = p;
        }
        if (!pole) {
            rings[static_cast<int64_t>(ring) * (n + 1) + n] = rings[static_cast<int64_t>(ring) * (n + 1)];
            ++ring;
        }
    }
    ShapeSetColor(s->color);
    auto lines = [&](const ShapeVertex* v, int32_t count, int32_t per) {
        return wide ? KaDrawWidePolylines3D(v, count, per, blend) : KaDrawPolylines3D(v, count, per, blend);
    };
    int32_t ok = lines(meridians, n * rows, rows);
    if (inner > 0) ok &= lines(rings, (n + 1) * inner, n + 1);
    return ok;
}

int32_t KaDrawWireSphere(const KaShapeSphere* shape, int32_t blend) {
    if (!ShapeSphereOk(shape)) return 0;
    // KaDrawSphereRings sets the same colour but drops the old one, so it has to be fetched here
    // for the restore.
    uint32_t previous = ShapeSetColor(shape->color);
    int32_t result = KaDrawSphereRings(shape, blend, 0, shape->rings + 1, 0.0f, 0);
    ShapeRestoreColor(previous);
    return result;
}

int32_t KaDrawWideSphere(const KaShapeSphere* shape, int32_t blend) {
    if (!ShapeSphereOk(shape)) return 0;
    uint32_t previous = ShapeSetColor(shape->color);
    int32_t result = KaDrawSphereRings(shape, blend, 0, shape->rings + 1, 0.0f, 1);
    ShapeRestoreColor(previous);
    return result;
}

// A band needs two latitudes, so first = 0 and end = rings + 1 give `rings` bands, and fewer than
// two latitudes give 0.
int32_t KaDrawSolidSphereBands(const KaShapeSphere* s, int32_t blend, int32_t first, int32_t end, float zOffset) {
    if (!ShapeSphereOk(s)) return 0;
    int32_t n = s->segments + 1;
    int32_t bands = end - 1 - first;
    if (bands <= 0) return 0;
    // Two vertices for each longitude plus a repeated first pair that closes the band: n = 12
    // gives 26.
    int32_t per = 2 * n + 2;
    ShapeVertex* v = ShapeAlloc(static_cast<int64_t>(per) * bands);
    if (v == nullptr) return 0;
    for (int32_t b = 0; b < bands; ++b) {
        int32_t i = first + b;
        ShapeVertex* strip = v + static_cast<int64_t>(b) * per;
        for (int32_t j = 0; j < n; ++j) {
            // Vertices alternate between latitude i and i + 1. In a band that touches a pole, one
            // side of the strip falls on a single point.
            strip[2 * j] = ShapeSpherePoint(s, i, j, n, zOffset, s->color);
            strip[2 * j + 1] = ShapeSpherePoint(s, i + 1, j, n, zOffset, s->color);
        }
        strip[2 * n] = strip[0];
        strip[2 * n + 1] = strip[1];
    }
    return KaDrawPolyStrips3D(v, per * bands, per, blend);
}

int32_t KaDrawSolidSphere(const KaShapeSphere* shape, int32_t blend) {
    if (!ShapeSphereOk(shape)) return 0;
    return KaDrawSolidSphereBands(shape, blend, 0, shape->rings + 1, 0.0f);
}

int32_t KaPrimAddEllipsoid(float rx, float ry, float rz, uint32_t colour, int32_t slices, int32_t stacks,
                           int32_t kind) {
    // The record holds rings before segments, so stacks comes before slices here, the reverse of
    // the parameter order.
    const KaShapeSphere shape{rx, ry, rz, 0, colour, stacks, slices};
    if (!ShapeSphereOk(&shape)) return 0;
    return ShapeWithColor(colour, [&] { return kind == 1 ? KaDrawSolidSphere(&shape, 0) : KaDrawWireSphere(&shape, 0); });
}

int32_t KaDrawWireCapsule(const KaShapeCapsule* shape, int32_t blend) {
    ShapeCapsuleFrame f;
    if (!ShapeCapsuleBegin(shape, &f)) return 0;
    uint32_t previous = ShapeSetColor(f.sphere.color);
    // The end is exclusive, so split + 1 includes the middle latitude. With 8 rings this call
    // draws latitudes 0 to 4 and the next 4 to 8; the middle ring appears twice, once at each end
    // of the body.
    int32_t ok = KaDrawSphereRings(&f.sphere, blend, 0, f.split + 1, f.half, 0);
    ok &= KaDrawSphereRings(&f.sphere, blend, f.split, f.sphere.rings + 1, -f.half, 0);
    int32_t n = f.sphere.segments + 1;
    ShapeVertex* lines = ShapeAlloc(2 * static_cast<int64_t>(n));
    if (lines != nullptr) {
        for (int32_t k = 0; k < n; ++k) {
            // The same angle steps as in ShapeSpherePoint, so the body lines meet the meridians of
            // both caps.
            int32_t angle = k * (65536 / n);
            float x = KaMathSinAng(angle) * f.sphere.rx, y = KaMathCosAng(angle) * f.sphere.ry;
            lines[2 * k] = ShapeVertex{x, y, f.half, 0};
            lines[2 * k + 1] = ShapeVertex{x, y, -f.half, 0};
        }
        ok &= KaDrawPolylines3D(lines, 2 * n, 2, blend);
    } else {
        // A failed allocation only clears the result. Returning here would skip the matrix pop and
        // the colour restore below.
        ok = 0;
    }
    ShapeCapsuleEnd();
    ShapeRestoreColor(previous);
    return ok;
}

int32_t KaDrawSolidCapsule(const KaShapeCapsule* shape, int32_t blend) {
    ShapeCapsuleFrame f;
    if (!ShapeCapsuleBegin(shape, &f)) return 0;
    // No colour is set or restored, as the vertices of the caps and the body carry it.
    int32_t ok = KaDrawSolidSphereBands(&f.sphere, blend, 0, f.split + 1, f.half);
    ok &= KaDrawSolidSphereBands(&f.sphere, blend, f.split, f.sphere.rings + 1, -f.half);
    int32_t n = f.sphere.segments + 1;
    ShapeVertex* body = ShapeAlloc(2 * static_cast<int64_t>(n) + 2);
    if (body != nullptr) {
        for (int32_t k = 0; k < n; ++k) {
            int32_t angle = k * (65536 / n);
            float x = KaMathSinAng(angle) * f.sphere.rx, y = KaMathCosAng(angle) * f.sphere.ry;
            body[2 * k] = ShapeVertex{x, y, f.half, f.sphere.color};
            body[2 * k + 1] = ShapeVertex{x, y, -f.half, f.sphere.color};
        }
        // Repeating the first pair closes the tube.
        body[2 * n] = body[0];
        body[2 * n + 1] = body[1];
        ok &= KaDrawPolyStrip3D(body, 2 * n + 2, blend);
    } else {
        ok = 0;
    }
    ShapeCapsuleEnd();
    return ok;
}

// A strip between radius pair r2 (color2, even vertices) and r1 (color1, odd vertices), so the
// colours blend from one edge to the other. Only the segment count is checked.
int32_t KaDrawDisc(const KaShapeDisc* s, int32_t blend) {
    if (s == nullptr || s->segments <= 2) return 0;
    int32_t n = s->segments;
    ShapeVertex* v = ShapeAlloc(2 * static_cast<int64_t>(n) + 2);
    if (v == nullptr) return 0;
    // With both r2 radii zero the inner vertices all sit at the origin and the ring becomes a full
    // disc; one zero radius alone keeps the ring form.
    bool filled = s->r2x == 0.0f && s->r2y == 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        int32_t angle = i * (65536 / n);
        float sn = KaMathSinAng(angle), cs = KaMathCosAng(angle);
        v[2 * i] = filled ? ShapeVertex{0.0f, 0.0f, 0.0f, s->color2} : ShapeVertex{sn * s->r2x, cs * s->r2y, 0.0f, s->color2};
        v[2 * i + 1] = ShapeVertex{sn * s->r1x, cs * s->r1y, 0.0f, s->color1};
    }
    v[2 * n] = v[0];
    v[2 * n + 1] = v[1];
    return KaDrawPolyStrip3D(v, 2 * n + 2, blend);
}
