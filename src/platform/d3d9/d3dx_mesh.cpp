/*
 * Creates indexed triangle meshes on a Direct3D 9 device and draws them by attribute. Create
 * validates the sizes and makes the declaration and both buffers; callers then fill these through
 * the lock methods and give faces their attribute numbers. GenerateAdjacency reads the index
 * buffer, so the indices must be in place first. DrawSubset turns the attribute list into runs of
 * neighbouring faces. The mesh holds references to the device and its resources until its last
 * Release.
 */
#include "platform/d3d9/d3dx_mesh.h"

#include <cstdint>

#include "platform/d3d9/d3d9_resources.h"

namespace {

// Size in bytes of one vertex element; 0 marks a type that is not listed.
UINT DeclTypeSize(BYTE type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_D3DCOLOR:
        case D3DDECLTYPE_UBYTE4:
        case D3DDECLTYPE_UBYTE4N:
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_UDEC3:
        case D3DDECLTYPE_DEC3N:
        case D3DDECLTYPE_FLOAT16_2: return 4;
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_SHORT4:
        case D3DDECLTYPE_SHORT4N:
        case D3DDECLTYPE_USHORT4N:
        case D3DDECLTYPE_FLOAT16_4: return 8;
        case D3DDECLTYPE_FLOAT3: return 12;
        case D3DDECLTYPE_FLOAT4: return 16;
        default: return 0;
    }
}

// Marks an edge without a neighbour in the adjacency array.
constexpr DWORD kNoFace = 0xffffffffu;

}  // namespace

// Takes the furthest end of an element in the stream and does not sum sizes, so gaps and any
// element order work: 12 bytes at offset 0 and 8 bytes at offset 16 give 24.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream) {
    if (declaration == nullptr) return 0;
    UINT size = 0;
    for (UINT i = 0; i < MAXD3DDECLLENGTH && declaration[i].Stream != 0xFF; ++i) {
        if (declaration[i].Stream != stream) continue;
        const UINT bytes = DeclTypeSize(declaration[i].Type);
        // One unknown type voids the whole size, and Create then refuses the declaration because
        // its stride is 0.
        if (bytes == 0) return 0;
        if (declaration[i].Offset + bytes > size) size = declaration[i].Offset + bytes;
    }
    return size;
}

HRESULT ID3DXMesh::Create(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (mesh == nullptr) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    const UINT stride = D3DXGetDeclVertexSize(declaration, 0);
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    // 16-bit indices address at most 65,536 vertices; sizes are computed in 64 bits first.
    const uint64_t vertexBytes = uint64_t(vertices) * stride;
    // Three indices per face: 100 faces take 600 bytes, or 1200 with 32-bit indices.
    const uint64_t indexBytes = uint64_t(faces) * 3 * (wide ? 4 : 2);
    // A zero stride also covers a null declaration. The byte limits ensure that the later casts to
    // UINT lose nothing.
    if (device == nullptr || faces == 0 || vertices == 0 || stride == 0 || (!wide && vertices > 65536) ||
        vertexBytes > 0x7fffffffu || indexBytes > 0x7fffffffu)
        return D3DERR_INVALIDCALL;
    // D3DXMESH_MANAGED combines a vertex and an index buffer bit, so the full comparison demands
    // both before choosing the managed pool.
    const D3DPOOL pool = (options & D3DXMESH_MANAGED) == D3DXMESH_MANAGED ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    auto* created = new ID3DXMesh();
    created->m_Device = device;
    device->AddRef();
    created->m_Faces = faces;
    created->m_Vertices = vertices;
    created->m_Stride = stride;
    created->m_Options = options;
    // All faces start in subset 0, so DrawSubset(0) draws the whole mesh until attributes are
    // changed.
    created->m_Attributes.assign(faces, 0);
    HRESULT hr = device->CreateVertexDeclaration(declaration, &created->m_Declaration);
    if (hr == D3D_OK)
        hr = device->CreateVertexBuffer(UINT(vertexBytes), 0, 0, pool, &created->m_VertexBuffer, nullptr);
    if (hr == D3D_OK)
        hr = device->CreateIndexBuffer(UINT(indexBytes), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pool,
                                       &created->m_IndexBuffer, nullptr);
    if (hr != D3D_OK) {
        // Drops the sole reference, and the destructor frees whatever was made before the failure.
        // The caller's pointer stays null.
        created->Release();
        return hr;
    }
    *mesh = created;
    return D3D_OK;
}

// The null checks matter for a mesh whose creation stopped halfway.
ID3DXMesh::~ID3DXMesh() {
    if (m_VertexBuffer) m_VertexBuffer->Release();
    if (m_IndexBuffer) m_IndexBuffer->Release();
    if (m_Declaration) m_Declaration->Release();
    if (m_Device) m_Device->Release();
}

ULONG ID3DXMesh::Release() {
    const ULONG left = --m_RefCount;
    if (left == 0) delete this;
    return left;
}

// Offset 0 and size 0 lock the entire buffer.
HRESULT ID3DXMesh::LockVertexBuffer(DWORD flags, void** data) { return m_VertexBuffer->Lock(0, 0, data, flags); }
HRESULT ID3DXMesh::UnlockVertexBuffer() { return m_VertexBuffer->Unlock(); }
HRESULT ID3DXMesh::LockIndexBuffer(DWORD flags, void** data) { return m_IndexBuffer->Lock(0, 0, data, flags); }
HRESULT ID3DXMesh::UnlockIndexBuffer() { return m_IndexBuffer->Unlock(); }

// Hands out the mesh's own array, so writes take effect at once and the unlock has nothing to copy
// back.
HRESULT ID3DXMesh::LockAttributeBuffer(DWORD, DWORD** data) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = m_Attributes.data();
    return D3D_OK;
}

HRESULT ID3DXMesh::UnlockAttributeBuffer() { return D3D_OK; }

DWORD ID3DXMesh::Index(DWORD face, DWORD corner) const {
    const uint8_t* data = m_IndexBuffer->Data();
    // Corners are stored face after face: face 2, corner 1 is entry 7. Neither argument is
    // range-checked.
    const size_t at = size_t(face) * 3 + corner;
    if (m_Options & D3DXMESH_32BIT) return reinterpret_cast<const uint32_t*>(data)[at];
    return reinterpret_cast<const uint16_t*>(data)[at];
}

// Writes three entries per face, so adjacency needs room for m_Faces * 3. Neighbours are found by
// shared vertex indices and not by position. Comparing all faces with each other makes the cost
// grow with the square of the face count.
HRESULT ID3DXMesh::GenerateAdjacency(float, DWORD* adjacency) const {
    if (adjacency == nullptr) return D3DERR_INVALIDCALL;
    for (DWORD face = 0; face < m_Faces; ++face) {
        for (DWORD edge = 0; edge < 3; ++edge) {
            const DWORD a = Index(face, edge), b = Index(face, (edge + 1) % 3);
            DWORD found = kNoFace;
            for (DWORD other = 0; other < m_Faces && found == kNoFace; ++other) {
                if (other == face) continue;
                for (DWORD e = 0; e < 3; ++e) {
                    const DWORD c = Index(other, e), d = Index(other, (e + 1) % 3);
                    // Faces (0,1,2) and (2,1,3) share an edge as 1-2 and 2-1. The same direction
                    // is accepted too, so neighbours with opposite winding also match.
                    if ((c == b && d == a) || (c == a && d == b)) {
                        // The lowest-numbered match wins when more than two faces share an edge.
                        found = other;
                        break;
                    }
                }
            }
            adjacency[face * 3 + edge] = found;
        }
    }
    return D3D_OK;
}

// Leaves the mesh order unchanged and reports it that way: faceRemap is the identity, and
// adjacency is copied when both arrays are given.
HRESULT ID3DXMesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                   void** vertexRemap) {
    if ((flags & D3DXMESHOPT_VERTEXCACHE) && adjacencyIn == nullptr) return D3DERR_INVALIDCALL;
    for (DWORD face = 0; face < m_Faces; ++face) {
        if (faceRemap) faceRemap[face] = face;
        if (adjacencyOut && adjacencyIn)
            for (DWORD edge = 0; edge < 3; ++edge) adjacencyOut[face * 3 + edge] = adjacencyIn[face * 3 + edge];
    }
    if (vertexRemap) *vertexRemap = nullptr;
    return D3D_OK;
}

HRESULT ID3DXMesh::DrawSubset(DWORD attribute) {
    m_Device->SetVertexDeclaration(m_Declaration);
    m_Device->SetStreamSource(0, m_VertexBuffer, 0, m_Stride);
    m_Device->SetIndices(m_IndexBuffer);
    DWORD face = 0;
    while (face < m_Faces) {
        if (m_Attributes[face] != attribute) {
            ++face;
            continue;
        }
        const DWORD first = face;
        while (face < m_Faces && m_Attributes[face] == attribute) ++face;
        // Attributes 0, 0, 1, 0 with subset 0 give two calls: two faces from index 0, then one
        // face from index 9. Grouping faces by attribute therefore saves draw calls.
        m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_Vertices, first * 3, face - first);
    }
    return D3D_OK;
}

HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
    return ID3DXMesh::Create(faces, vertices, options, declaration, device, mesh);
}
