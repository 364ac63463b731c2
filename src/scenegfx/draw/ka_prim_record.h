// Queued immediate primitives: each call converts its vertices at once into the graphics
// library's layout in frame memory and queues a callback entry that draws them in its pass.
//
// Codes (even: strips of a given length; odd: one strip of all vertices), input -> converted:
//   0/1   3D strips, colour          x y z c (16) -> x y z c' (16)
//   2/3   3D textured strips         x y z u v c (24) -> x y z c' u v (24)
//   6/7   screen strips, colour      x y z c (16) -> x y c' (12)
//   8/9   screen textured strips     x y z u v c (24) -> x y c' u v (20)
//   10/11 3D lines, one colour       x y z - (16) -> x y z (12)
//   12/13 3D lines, colour           x y z c (16) -> x y z c' (16)
//   16/17 screen lines, one colour   x y z - (16) -> x y (8)
//   18/19 screen lines, colour       x y z c (16) -> x y c' (12)
//   22/23 3D lit strips              x y z nx ny nz - (28) -> first six words (24)
//   24/25 3D lit textured strips     x y z nx ny nz u v - (36) -> first eight words (32)
//   36/37 screen wide lines          x y z - (16) -> x y (8)
//   38/39 screen wide lines, colour  x y z c (16) -> x y c' (12)
// c' is the colour rotated left by 8 bits. 14/15, 20/21, 30-35 and 40/41 are not implemented:
// they report (3, 119) when queued and when drawn, and draw nothing.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class KaAttr;
class KaEnv;
class KaEnvLightSet;
class KaQmxEnvEntry;
class KaTextureUnit;

struct KaPrimRecord {
    void* vertices;  // null after drawing or when not converted
    uint32_t color;
    float depth;
    int32_t blendMode;
    KaAttr* attr;
    KaTextureUnit* texture;
    KaEnvLightSet* lightSet;
    float (*userParams)[4];
    int32_t type;
    int32_t perStrip;
    int32_t count;
    int32_t blend;  // 0 opaque pass, else translucent pass
};

// Converted bytes per vertex of a code, 0 when the code has no conversion.
int32_t KaPrimConvertedSize(int32_t type);
void* KaConvertPrimVertices(const void* vertices, int32_t count, int32_t type);
// Queues a primitive of `type`: 1, or 0 when rejected.
int32_t KaQueuePrim(int32_t type, const void* vertices, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawPrimRecord(KaQmxEnvEntry* entry, KaEnv* env, int32_t pass);
// Transforms (x, y) of count vertices `stride` bytes apart by the row-vector matrix at depth z;
// returns the first vertex's transformed depth.
float KaTransform2DVertices(const KaMatrix* matrix, int32_t count, int32_t stride, void* vertices, float z);

int32_t KaDrawPolyStrips3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawPolyStrip3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawTexPolyStrips3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawTexPolyStrip3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawPolyStrips2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawPolyStrip2D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawTexPolyStrips2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawTexPolyStrip2D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawPolylines3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawPolyline3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawColorPolylines3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawColorPolyline3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawTexPolylines3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawTexPolyline3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawPolylines2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawPolyline2D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawColorPolylines2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawColorPolyline2D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawTexPolylines2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawTexPolyline2D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawLitPolyStrips3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawLitPolyStrip3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawLitTexPolyStrips3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawLitTexPolyStrip3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawWidePolylines3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawWidePolyline3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawWideColorPolylines3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawWideColorPolyline3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawWideTexPolylines3D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawWideTexPolyline3D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawWidePolylines2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawWidePolyline2D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawWideColorPolylines2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawWideColorPolyline2D(const void* v, int32_t count, int32_t blend);
int32_t KaDrawWideTexPolylines2D(const void* v, int32_t count, int32_t perStrip, int32_t blend);
int32_t KaDrawWideTexPolyline2D(const void* v, int32_t count, int32_t blend);
