// Buffers, textures, surfaces, vertex declarations and shader objects of the device. Every
// lockable resource keeps a CPU shadow of its contents; the back end mirrors it on unlock.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9_object.h"
#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

// Vertex and index buffers share their storage and lock rules.
class Buffer : public Object {
public:
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();

    UINT Size() const { return static_cast<UINT>(m_Shadow.size()); }
    DWORD Usage() const { return m_Usage; }
    D3DPOOL Pool() const { return m_Pool; }
    bool IsLocked() const { return m_Locked; }
    const uint8_t* Data() const { return m_Shadow.data(); }
    // Flags and range of the most recent lock (for tests and the recording device).
    DWORD LastLockFlags() const { return m_LastLockFlags; }
    UINT LastLockOffset() const { return m_LockOffset; }
    UINT LastLockSize() const { return m_LockSize; }

protected:
    Buffer(IDirect3DDevice9* owner, UINT size, DWORD usage, D3DPOOL pool);

private:
    std::vector<uint8_t> m_Shadow;
    DWORD m_Usage;
    D3DPOOL m_Pool;
    bool m_Locked = false;
    UINT m_LockOffset = 0;
    UINT m_LockSize = 0;
    DWORD m_LastLockFlags = 0;
};

}  // namespace d3d9

class IDirect3DVertexBuffer9 final : public d3d9::Buffer {
public:
    IDirect3DVertexBuffer9(IDirect3DDevice9* owner, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
        : Buffer(owner, size, usage, pool), m_Fvf(fvf) {}
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) const;

private:
    DWORD m_Fvf;
};

class IDirect3DIndexBuffer9 final : public d3d9::Buffer {
public:
    IDirect3DIndexBuffer9(IDirect3DDevice9* owner, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : Buffer(owner, size, usage, pool), m_Format(format) {}
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) const;
    D3DFORMAT Format() const { return m_Format; }

private:
    D3DFORMAT m_Format;
};

class IDirect3DTexture9;

// A surface is either a level of a texture or a standalone image (back buffer, render target,
// depth-stencil or off-screen plain surface).
class IDirect3DSurface9 final : public d3d9::Object {
public:
    IDirect3DSurface9(IDirect3DDevice9* owner, const D3DSURFACE_DESC& desc, bool lockable);
    IDirect3DSurface9(IDirect3DTexture9* container, UINT level);
    ~IDirect3DSurface9() override;

    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    const D3DSURFACE_DESC& Desc() const { return m_Desc; }
    // The texture this surface is a level of (null for a standalone surface), not referenced.
    IDirect3DTexture9* Container() const { return m_Container; }
    UINT Level() const { return m_Level; }
    // CPU contents of a standalone surface (allocated on first use).
    std::vector<uint8_t>& Shadow();
    size_t ShadowBytes() const { return m_Shadow.size(); }

private:
    D3DSURFACE_DESC m_Desc;
    IDirect3DTexture9* m_Container = nullptr;
    UINT m_Level = 0;
    bool m_Lockable = false;
    bool m_Locked = false;
    std::vector<uint8_t> m_Shadow;
};

class IDirect3DBaseTexture9 : public d3d9::Object {
public:
    virtual D3DRESOURCETYPE GetType() const = 0;
    DWORD GetLevelCount() const { return m_Levels; }
    DWORD Usage() const { return m_Usage; }
    D3DFORMAT Format() const { return m_Format; }
    D3DPOOL Pool() const { return m_Pool; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter);
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() const { return m_AutoGenFilter; }
    void GenerateMipSubLevels();

protected:
    IDirect3DBaseTexture9(IDirect3DDevice9* owner, DWORD levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : Object(owner), m_Levels(levels), m_Usage(usage), m_Format(format), m_Pool(pool) {}

    DWORD m_Levels;
    DWORD m_Usage;
    D3DFORMAT m_Format;
    D3DPOOL m_Pool;
    D3DTEXTUREFILTERTYPE m_AutoGenFilter = D3DTEXF_LINEAR;
};

class IDirect3DTexture9 final : public IDirect3DBaseTexture9 {
public:
    IDirect3DTexture9(IDirect3DDevice9* owner, UINT width, UINT height, UINT levels, DWORD usage,
                      D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DTexture9() override;

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    // The returned surface holds a reference; it keeps the texture alive.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);

    UINT Width(UINT level = 0) const;
    UINT Height(UINT level = 0) const;
    // CPU copy of a level (allocated on first use).
    std::vector<uint8_t>& LevelShadow(UINT level);
    bool HasLevelShadow(UINT level) const { return level < m_Shadows.size() && !m_Shadows[level].empty(); }
    size_t ShadowBytes() const;
    // Called by a level surface when its last reference goes.
    void DetachSurface(UINT level);

private:
    UINT m_Width;
    UINT m_Height;
    std::vector<std::vector<uint8_t>> m_Shadows;
    std::vector<IDirect3DSurface9*> m_Surfaces;  // created on demand, each holding the texture
    std::vector<uint8_t> m_LevelLocked;
    std::vector<RECT> m_LockRects;
};

enum D3DCUBEMAP_FACES : DWORD {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5
};

// Six square faces of one mip chain each; the shadows are written by the loader and uploaded
// face by face.
class IDirect3DCubeTexture9 final : public IDirect3DBaseTexture9 {
public:
    IDirect3DCubeTexture9(IDirect3DDevice9* owner, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool);

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    UINT Edge(UINT level = 0) const;
    // CPU copy of a face's level (allocated on first use).
    std::vector<uint8_t>& FaceShadow(D3DCUBEMAP_FACES face, UINT level);
    size_t ShadowBytes() const;

private:
    UINT m_Edge;
    std::vector<std::vector<uint8_t>> m_Shadows;  // face x levels + level
};

class IDirect3DVertexDeclaration9 final : public d3d9::Object {
public:
    IDirect3DVertexDeclaration9(IDirect3DDevice9* owner, std::vector<D3DVERTEXELEMENT9> elements)
        : Object(owner), m_Elements(std::move(elements)) {}
    // Copies the elements and the end marker; with null elements only the count is written.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) const;
    // The elements without the end marker.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_Elements; }
    bool HasPositionT() const;

private:
    std::vector<D3DVERTEXELEMENT9> m_Elements;
};

namespace d3d9 {

// A uniform of a compiled shader, placed in the D3D constant registers (four floats each).
struct ShaderConstant {
    std::string name;
    UINT registerIndex = 0;
    UINT registerCount = 0;
    UINT elements = 1;      // array length (1 for a non-array)
    UINT rows = 1;          // registers per element
    UINT columns = 4;       // floats used per register
    bool isSampler = false; // samplers take their register index as the sampler index
    bool isMatrix = false;
    bool isInt = false;     // an int held as a float register, converted on upload
    bool isBool = false;    // a bool held as a float register (HLSL code only)
    bool isRowMajor = false; // a matrix whose registers hold its rows (HLSL row_major)
};

// What CreateVertexShader and CreatePixelShader take: the compiled form of our shader sources.
struct ShaderCode {
    bool pixel = false;
    std::string glsl;                      // complete GLSL 4.50 source of one stage
    std::vector<ShaderConstant> constants; // register layout
};

class Shader : public Object {
public:
    const ShaderCode& Code() const { return m_Code; }
    // The code blob as given to the create call.
    HRESULT GetFunction(void* data, UINT* size) const;

protected:
    Shader(IDirect3DDevice9* owner, ShaderCode code, std::vector<uint8_t> blob)
        : Object(owner), m_Code(std::move(code)), m_Blob(std::move(blob)) {}

private:
    ShaderCode m_Code;
    std::vector<uint8_t> m_Blob;
};

// Serialises shader code into the bytes a D3DX buffer carries, and parses it back.
std::vector<uint8_t> PackShaderCode(const ShaderCode& code);
bool UnpackShaderCode(const void* data, ShaderCode* code);

}  // namespace d3d9

class IDirect3DVertexShader9 final : public d3d9::Shader {
public:
    IDirect3DVertexShader9(IDirect3DDevice9* owner, d3d9::ShaderCode code, std::vector<uint8_t> blob)
        : Shader(owner, std::move(code), std::move(blob)) {}
};

class IDirect3DPixelShader9 final : public d3d9::Shader {
public:
    IDirect3DPixelShader9(IDirect3DDevice9* owner, d3d9::ShaderCode code, std::vector<uint8_t> blob)
        : Shader(owner, std::move(code), std::move(blob)) {}
};
