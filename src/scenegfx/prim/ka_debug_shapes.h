// Debug shapes: wire and solid ellipses, boxes, ellipsoids, capsules and discs built in frame
// memory and queued through the immediate primitives, so they draw with the environment's
// current matrix. Wire shapes take their colour from the attribute block's current colour,
// set for the call and put back afterwards; solid shapes carry it in every vertex.
// Angles are 16-bit angle units. Each returns 1 (or its one call's result) when everything was
// queued, 0 when a count or radius fails its check or frame memory runs out.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

struct KaShapeEllipse {
    float rx, ry;
    uint32_t color;
    int32_t unread[3];
    int32_t segments;
};
struct KaShapeBox {
    float a[4];  // the fourth word is not read
    float b[4];
    uint32_t color;
};
struct KaShapeSphere {
    float rx, ry, rz;
    int32_t unread;
    uint32_t color;
    int32_t rings;
    int32_t segments;
};
struct KaShapeCapsule {
    float a[4];
    float b[4];
    KaShapeSphere sphere;
};
struct KaShapeDisc {
    float r1x, r1y;
    uint32_t color1;
    float r2x, r2y;
    uint32_t color2;
    int32_t segments;
};

int32_t KaDrawWireEllipse(const KaShapeEllipse* shape, int32_t blend);
int32_t KaDrawWideEllipse(const KaShapeEllipse* shape, int32_t blend);
int32_t KaDrawWireBox(const KaShapeBox* shape, int32_t blend);
int32_t KaDrawWideBox(const KaShapeBox* shape, int32_t blend);
int32_t KaDrawSolidBox(const KaShapeBox* shape, int32_t blend);
int32_t KaDrawWireSphere(const KaShapeSphere* shape, int32_t blend);
int32_t KaDrawWideSphere(const KaShapeSphere* shape, int32_t blend);
// Latitudes first to end - 1 of the ellipsoid shifted by zOffset along Z; sets the attribute
// colour and leaves restoring it to the caller.
int32_t KaDrawSphereRings(const KaShapeSphere* shape, int32_t blend, int32_t first, int32_t end, float zOffset,
                          int32_t wide);
int32_t KaDrawSolidSphere(const KaShapeSphere* shape, int32_t blend);
// Bands between latitudes first and end - 1.
int32_t KaDrawSolidSphereBands(const KaShapeSphere* shape, int32_t blend, int32_t first, int32_t end, float zOffset);
// Queues an ellipsoid of slices x stacks segments (kind 1 solid, otherwise wire) in the
// attribute colour word colour, which is put back after the call; 0 for zero radii or counts.
int32_t KaPrimAddEllipsoid(float rx, float ry, float rz, uint32_t colour, int32_t slices, int32_t stacks,
                           int32_t kind);
int32_t KaDrawWireCapsule(const KaShapeCapsule* shape, int32_t blend);
int32_t KaDrawSolidCapsule(const KaShapeCapsule* shape, int32_t blend);
int32_t KaDrawDisc(const KaShapeDisc* shape, int32_t blend);

// The same shapes from separate values, drawn in the attribute block's current colour (the disc
// takes its two colours as arguments, as values or in two radius records: outer, then inner).
struct KaShapeDiscRadius {
    float x, y;
    int32_t unread;
    uint32_t color;
};
int32_t KaDrawWireEllipse(float rx, float ry, int32_t segments, int32_t blend);
int32_t KaDrawWideEllipse(float rx, float ry, int32_t segments, int32_t blend);
int32_t KaDrawWireBox(const KaVector* a, const KaVector* b, int32_t blend);
int32_t KaDrawWideBox(const KaVector* a, const KaVector* b, int32_t blend);
int32_t KaDrawSolidBox(const KaVector* a, const KaVector* b, int32_t blend);
int32_t KaDrawWireSphere(float rx, float ry, float rz, int32_t rings, int32_t segments, int32_t blend);
int32_t KaDrawSolidSphere(float rx, float ry, float rz, int32_t rings, int32_t segments, int32_t blend);
int32_t KaDrawWireCapsule(const KaVector* a, const KaVector* b, float rx, float ry, float rz, int32_t rings,
                          int32_t segments, int32_t blend);
int32_t KaDrawSolidCapsule(const KaVector* a, const KaVector* b, float rx, float ry, float rz, int32_t rings,
                           int32_t segments, int32_t blend);
int32_t KaDrawDisc(float r1x, float r1y, uint32_t colour1, float r2x, float r2y, uint32_t colour2, int32_t segments,
                   int32_t blend);
int32_t KaDrawDisc(const KaShapeDiscRadius* outer, const KaShapeDiscRadius* inner, int32_t segments, int32_t blend);

// Record setters: x, y, z of a vector; x, y, z and a fourth word; word `index` of a record.
void KaShapeSetVector(float* out, float x, float y, float z);
void KaShapeSetVector4(float* out, float x, float y, float z, uint32_t word);
void KaShapeSetWord(void* record, int32_t index, uint32_t word);
