// What the water surfaces share: the grid of the 20-byte water vertex, the clip-space quad mesh
// of the wave and distortion passes, the program-23 batch that calls a surface's draw, the fog
// values of channel 11 and the colour texture of a render channel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"
#include "platform/d3d9/d3dx_shader.h"

class ID3DXEffect;
class ID3DXMesh;
class IDirect3DDevice9;
class IDirect3DTexture9;
class IDirect3DVertexDeclaration9;
struct D3DVERTEXELEMENT9;

struct OceanVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(OceanVertex) == 20);

struct OceanGrid {
    std::vector<OceanVertex> vertices;  // row-major, texture coordinates left at 0
    std::vector<uint16_t> indices;      // two triangles per cell
};

inline constexpr uint32_t kOceanMaxVertices = 65536;

// The render channels the water reflection draws the mirrored and the refracted scene into.
inline constexpr int32_t kWaterReflectionChannel = 0;
inline constexpr int32_t kWaterRefractionChannel = 1;

// rows x columns vertices centred on the origin: x grows with the column, z falls with the row.
// Empty for fewer than 2 rows or columns or more vertices than 16-bit indices reach.
OceanGrid BuildOceanGrid(uint32_t rows, uint32_t columns, float stepX, float stepZ);

// The water vertex declaration: position at 0, texture coordinate at 12.
const D3DVERTEXELEMENT9* OceanVertexElements();
// Creates the declaration into *declaration when it is still null.
void OceanCreateDeclaration(IDirect3DDevice9* device, IDirect3DVertexDeclaration9** declaration);

// The full-screen quad: a managed 2-face, 4-vertex mesh over BuildOceanGrid(2, 2, 2, 2) with the
// vertices (x, z, 1, u, v), adjacency generated and optimised in place. Null without a device.
ID3DXMesh* OceanCreateQuadMesh(IDirect3DDevice9* device);

// "gFogFar", "gFogScale" and "gFogColor" from channel 11's attribute block.
void WaterSetFogParameters(ID3DXEffect* effect, D3DXHANDLE fogFar, D3DXHANDLE fogScale, D3DXHANDLE fogColor);

// The colour texture of a render channel's target, or null.
IDirect3DTexture9* WaterChannelTexture(int32_t channel);

class KaCamera;
// The camera's view matrix.
D3DXMATRIX WaterViewOf(KaCamera* camera);
inline constexpr float kWaterAngleUnitsToRadians = 6.28318530718f / 65536.0f;

// Releases and clears.
template <typename T>
void WaterRelease(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// A parameter handle of the effect; null without an effect.
D3DXHANDLE WaterParameter(ID3DXEffect* effect, const char* name);
