// The colours of the mesh debug visualisation: per colour mode, from seeds through the C
// runtime's generator (reseeded for every draw, so a sub-mesh keeps its colour frame after
// frame), and the settable fixed and vector colours.
#pragma once

#include <cstdint>

struct XwDebugColour {
    float r, g, b, a;
};

// What a colour mode looks at of the sub-mesh being drawn.
struct XwDebugSubject {
    int32_t group;              // mesh-group index
    int32_t subMesh;            // index in its group
    int32_t material;           // material index
    int32_t stageCount;         // texture stages of a standard material; -1 for other materials
    uint32_t vertexFormat;      // the vertex array's format word
    const uint32_t* shaderKey;  // the normal shader variant's key words, null when not available
};

// Three successive results of the generator seeded with seed x 986956175, each / 32767.
XwDebugColour xwDebugSeedColour(uint32_t seed);
// The colour of a 128-bit shader key (words least significant first).
XwDebugColour xwDebugKeyColour(const uint32_t key[4]);
// Black, blue, cyan, green, yellow, red, magenta, white by min(n, 7).
XwDebugColour xwDebugStageCountColour(int32_t n);
// Colour mode 0x1000 to 0x7000 (and above) of a sub-mesh; the strip mode (0x3000) answers its
// first strip's even colour.
XwDebugColour xwDebugSubMeshColour(uint32_t mode, const XwDebugSubject& subject);
// The even and odd vertex colours of strip k of the strip mode.
void xwDebugStripColours(int32_t strip, int32_t group, int32_t subMesh, XwDebugColour out[2]);

// 0 normals, 1 tangents, 2 binormals.
enum XwDebugVector : int32_t { kXwDebugNormal = 0, kXwDebugTangent = 1, kXwDebugBinormal = 2 };
void xwDebugSetFixedColour(const XwDebugColour& colour);
XwDebugColour xwDebugGetFixedColour();
void xwDebugSetVectorColour(int32_t vector, const XwDebugColour& colour);
XwDebugColour xwDebugGetVectorColour(int32_t vector);
void xwDebugSetVectorLength(int32_t vector, float length);
float xwDebugGetVectorLength(int32_t vector);
// Restores the initial colours and lengths.
void xwDebugResetSettings();
