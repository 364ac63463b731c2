// A small D3DX mesh: a vertex buffer described by a declaration, a 16-bit (or, with
// D3DXMESH_32BIT, 32-bit) triangle-list index buffer and one attribute id per face. DrawSubset
// draws the runs of faces carrying an attribute. Adjacency and in-place optimisation keep the
// face order: adjacency is found by shared vertex indices (epsilon ignored) and optimising only
// validates its flags, which is all the full-screen quads drawn through it need.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9_device.h"

inline constexpr DWORD D3DXMESH_32BIT = 0x001;
inline constexpr DWORD D3DXMESH_MANAGED = 0x220;
inline constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000;
inline constexpr DWORD D3DXMESHOPT_ATTRSORT = 0x02000000;
inline constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x00000004;

class ID3DXMesh {
public:
    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

    DWORD GetNumFaces() const { return m_Faces; }
    DWORD GetNumVertices() const { return m_Vertices; }
    DWORD GetNumBytesPerVertex() const { return m_Stride; }
    DWORD GetOptions() const { return m_Options; }
    HRESULT LockVertexBuffer(DWORD flags, void** data);
    HRESULT UnlockVertexBuffer();
    HRESULT LockIndexBuffer(DWORD flags, void** data);
    HRESULT UnlockIndexBuffer();
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data);
    HRESULT UnlockAttributeBuffer();
    // Three entries per face: the face sharing each edge, or 0xffffffff.
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) const;
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            void** vertexRemap);
    HRESULT DrawSubset(DWORD attribute);

    static HRESULT Create(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                          IDirect3DDevice9* device, ID3DXMesh** mesh);

private:
    ID3DXMesh() = default;
    ~ID3DXMesh();
    DWORD Index(DWORD face, DWORD corner) const;

    IDirect3DDevice9* m_Device = nullptr;
    IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
    std::vector<DWORD> m_Attributes;
    DWORD m_Faces = 0;
    DWORD m_Vertices = 0;
    DWORD m_Stride = 0;
    DWORD m_Options = 0;
    ULONG m_RefCount = 1;
};

// Bytes of one vertex of stream 0 of a declaration (to D3DDECL_END); 0 for a declaration with an
// unknown element type.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream);
HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);
