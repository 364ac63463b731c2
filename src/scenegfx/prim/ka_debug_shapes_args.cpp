// The debug shapes' entry points that take their values as separate arguments and draw in the
// attribute block's current colour, and the small setters that fill shape records.
#include <cstring>

#include "scenegfx/env/ka_env.h"
#include "scenegfx/prim/ka_debug_shapes.h"

namespace {

// The record versions draw in the colour stored in the record, so storing the current one here
// makes them draw in it. Without an environment the colour is 0.
uint32_t CurrentColour() {
    const KaEnv* env = KaGetCurrentEnv();
    return env != nullptr ? env->GetAttr()->currentColour : 0;
}

// A null vector becomes four zeros. The public functions below reject null first, since a shape
// would otherwise be drawn to the origin.
void Copy4(float out[4], const KaVector* v) {
    if (v == nullptr) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    out[0] = v->x;
    out[1] = v->y;
    out[2] = v->z;
    out[3] = v->w;
}

// The empty braces zero the three unread words, which lie between the colour and the segment
// count.
KaShapeEllipse Ellipse(float rx, float ry, int32_t segments) {
    return KaShapeEllipse{rx, ry, CurrentColour(), {}, segments};
}

// The fourth word of each corner is copied along, though drawing uses only x, y and z.
KaShapeBox Box(const KaVector* a, const KaVector* b) {
    KaShapeBox box{};
    Copy4(box.a, a);
    Copy4(box.b, b);
    box.color = CurrentColour();
    return box;
}

KaShapeSphere Sphere(float rx, float ry, float rz, int32_t rings, int32_t segments) {
    return KaShapeSphere{rx, ry, rz, 0, CurrentColour(), rings, segments};
}

// Value-initialised first, then filled; Sphere also supplies the colour, as a capsule has none of
// its own.
KaShapeCapsule Capsule(const KaVector* a, const KaVector* b, float rx, float ry, float rz, int32_t rings,
                       int32_t segments) {
    KaShapeCapsule capsule{};
    Copy4(capsule.a, a);
    Copy4(capsule.b, b);
    capsule.sphere = Sphere(rx, ry, rz, rings, segments);
    return capsule;
}

}  // namespace

// Passing a record's address selects the pointer overload, so this does not call itself. The count
// and radius checks are left to that overload, as in the other wrappers here.
int32_t KaDrawWireEllipse(float rx, float ry, int32_t segments, int32_t blend) {
    const KaShapeEllipse shape = Ellipse(rx, ry, segments);
    return KaDrawWireEllipse(&shape, blend);
}

int32_t KaDrawWideEllipse(float rx, float ry, int32_t segments, int32_t blend) {
    const KaShapeEllipse shape = Ellipse(rx, ry, segments);
    return KaDrawWideEllipse(&shape, blend);
}

int32_t KaDrawWireBox(const KaVector* a, const KaVector* b, int32_t blend) {
    // The test has to come before Box, whose copy would hide a null corner by turning it into
    // zeros.
    if (a == nullptr || b == nullptr) return 0;
    const KaShapeBox shape = Box(a, b);
    return KaDrawWireBox(&shape, blend);
}

int32_t KaDrawWideBox(const KaVector* a, const KaVector* b, int32_t blend) {
    if (a == nullptr || b == nullptr) return 0;
    const KaShapeBox shape = Box(a, b);
    return KaDrawWideBox(&shape, blend);
}

int32_t KaDrawSolidBox(const KaVector* a, const KaVector* b, int32_t blend) {
    if (a == nullptr || b == nullptr) return 0;
    const KaShapeBox shape = Box(a, b);
    return KaDrawSolidBox(&shape, blend);
}

int32_t KaDrawWireSphere(float rx, float ry, float rz, int32_t rings, int32_t segments, int32_t blend) {
    const KaShapeSphere shape = Sphere(rx, ry, rz, rings, segments);
    return KaDrawWireSphere(&shape, blend);
}

int32_t KaDrawSolidSphere(float rx, float ry, float rz, int32_t rings, int32_t segments, int32_t blend) {
    const KaShapeSphere shape = Sphere(rx, ry, rz, rings, segments);
    return KaDrawSolidSphere(&shape, blend);
}

int32_t KaDrawWireCapsule(const KaVector* a, const KaVector* b, float rx, float ry, float rz, int32_t rings,
                          int32_t segments, int32_t blend) {
    // Both ends are required; equal ends are accepted and draw an ellipsoid around that point.
    if (a == nullptr || b == nullptr) return 0;
    const KaShapeCapsule shape = Capsule(a, b, rx, ry, rz, rings, segments);
    return KaDrawWireCapsule(&shape, blend);
}

int32_t KaDrawSolidCapsule(const KaVector* a, const KaVector* b, float rx, float ry, float rz, int32_t rings,
                           int32_t segments, int32_t blend) {
    if (a == nullptr || b == nullptr) return 0;
    const KaShapeCapsule shape = Capsule(a, b, rx, ry, rz, rings, segments);
    return KaDrawSolidCapsule(&shape, blend);
}

// Both colours come from the arguments, so the attribute block's current colour is not read.
int32_t KaDrawDisc(float r1x, float r1y, uint32_t colour1, float r2x, float r2y, uint32_t colour2,
                   int32_t segments, int32_t blend) {
    const KaShapeDisc shape{r1x, r1y, colour1, r2x, r2y, colour2, segments};
    return KaDrawDisc(&shape, blend);
}

// The outer record fills r1 and color1, the inner one r2 and color2. An inner radius of 0, 0
// therefore gives a filled disc.
int32_t KaDrawDisc(const KaShapeDiscRadius* outer, const KaShapeDiscRadius* inner, int32_t segments,
                   int32_t blend) {
    if (outer == nullptr || inner == nullptr) return 0;
    return KaDrawDisc(outer->x, outer->y, outer->color, inner->x, inner->y, inner->color, segments, blend);
}

void KaShapeSetVector(float* out, float x, float y, float z) {
    if (out == nullptr) return;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void KaShapeSetVector4(float* out, float x, float y, float z, uint32_t word) {
    if (out == nullptr) return;
    KaShapeSetVector(out, x, y, z);
    // Copies the bits without converting the number: the word 1 is stored as 0x00000001, not as
    // 1.0f, which would be 0x3F800000. A colour word survives this way.
    std::memcpy(out + 3, &word, sizeof word);
}

// The index counts 4-byte words, so index 4 is byte 16, the colour of a KaShapeSphere. Null
// records and negative indexes are ignored, but there is no upper limit: the caller must stay
// inside the record.
void KaShapeSetWord(void* record, int32_t index, uint32_t word) {
    if (record == nullptr || index < 0) return;
    std::memcpy(static_cast<uint8_t*>(record) + static_cast<size_t>(index) * 4, &word, sizeof word);
}
