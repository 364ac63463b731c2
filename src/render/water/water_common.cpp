/*
 * Shared helpers for the water code: the grid and quad geometry, the matching vertex declaration,
 * and small bridges from render channels and cameras to D3DX effects. BuildOceanGrid is the source
 * of geometry, and OceanCreateQuadMesh turns its smallest grid into a full-screen quad.
 * WaterParameter resolves the uniform names that callers then fill, while WaterSetFogParameters
 * takes handles already resolved.
 */
#include "render/water/water_common.h"

#include <cstring>

#include "platform/d3d9/d3dx_effect.h"
#include "platform/d3d9/d3dx_mesh.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/texture/xw_texture.h"

namespace {

constexpr int32_t kWaterSurfaceChannel = 11;

// Three floats of position and two of texture coordinates from byte 12, which must match the
// layout of OceanVertex, since its size is used as the stream stride.
const D3DVERTEXELEMENT9 kOceanElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

}  // namespace

OceanGrid BuildOceanGrid(uint32_t rows, uint32_t columns, float stepX, float stepZ) {
    OceanGrid grid;
    // Fewer than two rows or columns make no cell, so the grid comes back empty. The 64-bit
    // product cannot wrap, and the vertex limit matters because indices are narrowed to 16 bits
    // below.
    if (rows < 2 || columns < 2 || uint64_t(rows) * columns > kOceanMaxVertices) return grid;
    grid.vertices.reserve(size_t(rows) * columns);
    // Centres the grid on the origin: three columns with step 2 give x = -2, 0, 2, and the rows
    // run from positive to negative z.
    const float halfX = float(columns - 1) * stepX / 2.0f, halfZ = float(rows - 1) * stepZ / 2.0f;
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j)
            grid.vertices.push_back({float(j) * stepX - halfX, 0.0f, halfZ - float(i) * stepZ, 0.0f, 0.0f});
    grid.indices.reserve(size_t(rows - 1) * (columns - 1) * 6);
    for (uint32_t i = 0; i + 1 < rows; ++i) {
        for (uint32_t j = 0; j + 1 < columns; ++j) {
            const uint32_t k = i * columns + j;
            // Two triangles that share the edge from k + 1 to k + columns; a 2 x 2 grid gives 0,
            // 1, 2 and 2, 1, 3.
            const uint32_t cell[6] = {k, k + 1, k + columns, k + columns, k + 1, k + columns + 1};
            for (uint32_t index : cell) grid.indices.push_back(uint16_t(index));
        }
    }
    return grid;
}

const D3DVERTEXELEMENT9* OceanVertexElements() { return kOceanElements; }

// Creates the declaration only while the pointer is null, so callers can share one and call this
// repeatedly.
void OceanCreateDeclaration(IDirect3DDevice9* device, IDirect3DVertexDeclaration9** declaration) {
    if (device != nullptr && *declaration == nullptr) device->CreateVertexDeclaration(kOceanElements, declaration);
}

// The caller owns the mesh and must release it; null means no device or a failed creation.
ID3DXMesh* OceanCreateQuadMesh(IDirect3DDevice9* device) {
    if (device == nullptr) return nullptr;
    ID3DXMesh* mesh = nullptr;
    if (D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, kOceanElements, device, &mesh) != D3D_OK) return nullptr;
    const OceanGrid grid = BuildOceanGrid(2, 2, 2.0f, 2.0f);
    void* data = nullptr;
    if (mesh->LockVertexBuffer(0, &data) == D3D_OK) {
        auto* out = static_cast<OceanVertex*>(data);
        for (size_t n = 0; n < grid.vertices.size(); ++n) {
            const OceanVertex& v = grid.vertices[n];
            // The grid's z becomes y, so the corners lie at -1 and 1. Vertex 0 is (-1, 1) with
            // texture coordinates (0, 0), vertex 3 is (1, -1) with (1, 1).
            out[n] = {v.x, v.z, 1.0f, float(n % 2), float(n / 2)};
        }
        mesh->UnlockVertexBuffer();
    }
    if (mesh->LockIndexBuffer(0, &data) == D3D_OK) {
        // The mesh is created without the 32-bit flag, so its index buffer takes 16-bit values
        // like the grid's.
        std::memcpy(data, grid.indices.data(), grid.indices.size() * sizeof(uint16_t));
        mesh->UnlockIndexBuffer();
    }
    DWORD* attributes = nullptr;
    if (mesh->LockAttributeBuffer(0, &attributes) == D3D_OK) {
        // Puts both triangles in subset 0, the one drawn by DrawSubset(0).
        attributes[0] = attributes[1] = 0;
        mesh->UnlockAttributeBuffer();
    }
    // Three neighbours for each of the two triangles; OptimizeInplace needs this table as input.
    DWORD adjacency[6] = {};
    mesh->GenerateAdjacency(0.001f, adjacency);
    mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacency, nullptr, nullptr, nullptr);
    return mesh;
}

void WaterSetFogParameters(ID3DXEffect* effect, D3DXHANDLE fogFar, D3DXHANDLE fogScale, D3DXHANDLE fogColor) {
    KaEnv* env = RenderChannel_GetEnv(kWaterSurfaceChannel);
    if (effect == nullptr || env == nullptr || env->GetAttr() == nullptr) return;
    const KaAttr* attr = env->GetAttr();
    effect->SetFloat(fogFar, attr->fogEnd);
    // An empty fog range gives no scale rather than an infinite one.
    const float range = attr->fogEnd - attr->fogStart;
    // A fog from 100 to 600 gives 1 / 500 = 0.002.
    effect->SetFloat(fogScale, range != 0.0f ? 1.0f / range : 0.0f);
    // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x00FF8000 gives
    // about (1, 0.5, 0).
    const float colour[3] = {float((attr->fogColour >> 16) & 0xff) / 255.0f,
                             float((attr->fogColour >> 8) & 0xff) / 255.0f, float(attr->fogColour & 0xff) / 255.0f};
    effect->SetFloatArray(fogColor, colour, 3);
}

IDirect3DTexture9* WaterChannelTexture(int32_t channel) {
    KaTextureSurface* surface = RenderChannel_GetTexture(channel, 0);
    return surface != nullptr ? xwGetRecordTexture(surface->GetRecord()) : nullptr;
}

// Returns the matrix by value, so it does not depend on the local view. The camera must not be
// null.
D3DXMATRIX WaterViewOf(KaCamera* camera) {
    KaMatrix view;
    camera->GetViewMatrix(&view);
    return *reinterpret_cast<const D3DXMATRIX*>(&view);
}

D3DXHANDLE WaterParameter(ID3DXEffect* effect, const char* name) {
    return effect != nullptr ? effect->GetParameterByName(nullptr, name) : nullptr;
}
