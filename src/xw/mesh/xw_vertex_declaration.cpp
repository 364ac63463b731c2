#include "xw/mesh/xw_vertex_declaration.h"

#include <vector>

#include "platform/d3d9/d3d9_object.h"
#include "xw/device/xw_device.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/prim/xw_prim_resources.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms_internal.h"

namespace {

IDirect3DVertexDeclaration9* g_Current = nullptr;
bool g_Known = false;

// One entry per key; grows as formats appear. The table holds no reference of its own: it
// counts the references it handed out and forgets the entry when the last comes back, whoever
// else (the device) may still hold the declaration.
struct CachedDeclaration {
    uint32_t key;
    IDirect3DVertexDeclaration9* declaration;
    int32_t references;
};
std::vector<CachedDeclaration> g_Cache;

void Add(D3DVERTEXELEMENT9* e, int32_t* n, WORD* offset, BYTE type, WORD size, BYTE usage, BYTE index) {
    e[(*n)++] = {0, *offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
    *offset = static_cast<WORD>(*offset + size);
}

// Whether the device holds the declaration now: other drawing code (2D and effect primitives,
// the water and marks renderers) sets its own declarations on the device directly.
bool DeviceHolds(const IDirect3DDevice9* device, const IDirect3DVertexDeclaration9* declaration) {
    return device->State().declaration == declaration;
}

}  // namespace

uint32_t xwVertexDeclarationKey(uint32_t format, int32_t skinning) {
    return skinning ? format : format & ~(XW_FORMAT_BLEND_INDICES | XW_FORMAT_WEIGHTS_PACKED | XW_FORMAT_SKIN_MASK);
}

int32_t xwBuildVertexElements(D3DVERTEXELEMENT9* e, uint32_t format, int32_t skinning) {
    int32_t n = 0;
    WORD offset = 0;
    Add(e, &n, &offset, D3DDECLTYPE_FLOAT3, 12, D3DDECLUSAGE_POSITION, 0);
    if (skinning && xwFormatIsSkinned(format)) {
        if (format & XW_FORMAT_WEIGHTS_PACKED) Add(e, &n, &offset, D3DDECLTYPE_DEC3N, 4, D3DDECLUSAGE_BLENDWEIGHT, 0);
        else Add(e, &n, &offset, D3DDECLTYPE_FLOAT3, 12, D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (format & XW_FORMAT_BLEND_INDICES) Add(e, &n, &offset, D3DDECLTYPE_UBYTE4, 4, D3DDECLUSAGE_BLENDINDICES, 0);
    }
    if (format & XW_FORMAT_NORMAL) Add(e, &n, &offset, D3DDECLTYPE_FLOAT3, 12, D3DDECLUSAGE_NORMAL, 0);
    else if (format & XW_FORMAT_NORMAL_PACKED) Add(e, &n, &offset, D3DDECLTYPE_DEC3N, 4, D3DDECLUSAGE_NORMAL, 0);
    if (format & XW_FORMAT_COLOR0) Add(e, &n, &offset, D3DDECLTYPE_D3DCOLOR, 4, D3DDECLUSAGE_COLOR, 0);
    if (format & XW_FORMAT_COLOR1) Add(e, &n, &offset, D3DDECLTYPE_D3DCOLOR, 4, D3DDECLUSAGE_COLOR, 1);
    const uint32_t sets = (format & XW_FORMAT_UV_SET_MASK) >> 16;
    const uint32_t encoding = format & XW_FORMAT_UV_ENCODING_MASK;
    if (sets >= 1 && sets <= 4 && (encoding == 0 || encoding == XW_FORMAT_UV_HALF)) {
        for (uint32_t s = 0; s < sets; ++s) {
            if (encoding == 0) Add(e, &n, &offset, D3DDECLTYPE_FLOAT2, 8, D3DDECLUSAGE_TEXCOORD, BYTE(s));
            else Add(e, &n, &offset, D3DDECLTYPE_FLOAT16_2, 4, D3DDECLUSAGE_TEXCOORD, BYTE(s));
        }
    }
    if (format & XW_FORMAT_TANGENT) Add(e, &n, &offset, D3DDECLTYPE_FLOAT3, 12, D3DDECLUSAGE_TANGENT, 0);
    else if (format & XW_FORMAT_TANGENT_PACKED) Add(e, &n, &offset, D3DDECLTYPE_DEC3N, 4, D3DDECLUSAGE_TANGENT, 0);
    if (format & XW_FORMAT_BINORMAL) Add(e, &n, &offset, D3DDECLTYPE_FLOAT3, 12, D3DDECLUSAGE_BINORMAL, 0);
    else if (format & XW_FORMAT_BINORMAL_PACKED) Add(e, &n, &offset, D3DDECLTYPE_DEC3N, 4, D3DDECLUSAGE_BINORMAL, 0);
    e[n] = D3DDECL_END();
    return n;
}

int32_t xwBuildVertexArrayElements(D3DVERTEXELEMENT9* elements, const XwListEntry* vertexArray, int32_t skinning) {
    if (!vertexArray || !(vertexArray->m_Kind & XW_VERTEX_ARRAY_PLAIN) || !vertexArray->m_Item.get()) {
        elements[0] = D3DDECL_END();
        return 0;
    }
    return xwBuildVertexElements(elements, vertexArray->As<const XwVertexArray>()->m_Format, skinning);
}

IDirect3DVertexDeclaration9* xwGetVertexDeclaration(uint32_t format, int32_t skinning) {
    const uint32_t key = xwVertexDeclarationKey(format, skinning);
    for (CachedDeclaration& c : g_Cache) {
        if (c.key != key) continue;
        c.declaration->AddRef();
        ++c.references;
        return c.declaration;
    }
    IDirect3DDevice9* device = xwGetDevice();
    if (!device) return nullptr;
    D3DVERTEXELEMENT9 elements[kXwMaxVertexElements];
    xwBuildVertexElements(elements, format, skinning);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (device->CreateVertexDeclaration(elements, &declaration) != D3D_OK || !declaration) return nullptr;
    g_Cache.push_back({key, declaration, 1});
    return declaration;
}

IDirect3DVertexDeclaration9* xwGetVertexArrayDeclaration(const XwListEntry* vertexArray, int32_t skinning) {
    if (!vertexArray || !(vertexArray->m_Kind & XW_VERTEX_ARRAY_PLAIN) || !vertexArray->m_Item.get()) return nullptr;
    return xwGetVertexDeclaration(vertexArray->As<const XwVertexArray>()->m_Format, skinning);
}

int32_t xwReleaseVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (!declaration) return 0;
    for (size_t i = 0; i < g_Cache.size(); ++i) {
        if (g_Cache[i].declaration != declaration) continue;
        const int32_t left = --g_Cache[i].references;
        if (left == 0) {
            g_Cache[i] = g_Cache.back();
            g_Cache.pop_back();
            // A later declaration at the same address must not be taken for the current one.
            if (g_Current == declaration) xwForgetVertexDeclaration();
        }
        declaration->Release();
        return left;
    }
    return static_cast<int32_t>(declaration->Release());
}

int32_t xwGetVertexDeclarationCacheSize() { return static_cast<int32_t>(g_Cache.size()); }

IDirect3DVertexDeclaration9* xwVertexDeclarationFromId(uint32_t id) {
    return id ? d3d9::ObjectAs<IDirect3DVertexDeclaration9>(id) : nullptr;
}

void xwSetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    if (g_Known && declaration == g_Current && DeviceHolds(device, declaration)) return;
    device->SetVertexDeclaration(declaration);
    g_Current = declaration;
    g_Known = true;
}

void xwForgetVertexDeclaration() {
    g_Current = nullptr;
    g_Known = false;
}

int32_t xwChooseMultiStreamDeclaration(const XwMultiStreamArray& array) {
    const XwMultiStreamArray* a = &array;
    uint32_t code = 0;
    int32_t set = 0;
    const uint32_t f0 = a->m_Streams[0].m_Format;
    if (f0 == 1 || f0 == 1025 || f0 == 4097) code = 2;
    else if (f0 == 3 || f0 == 1027 || f0 == 4099) code = 18;
    const uint32_t f1 = a->m_Streams[1].m_Format;
    if (f1 == 2) code |= 0x10;
    if (f1 == 8) code |= 0x40;
    if (f1 == 32) set = 1;
    if (f1 == 96) set = 2;
    const uint32_t f2 = a->m_Streams[2].m_Format;
    if (f2 == 8) code |= 0x40;
    if (f2 == 32) set = 1;
    if (f2 == 64 || f2 == 96) set = 2;
    const uint32_t f3 = a->m_Streams[3].m_Format;
    if (f3 == 32 || f3 == 64) set = 1;
    if (f3 == 96) set = 2;
    static constexpr int32_t kNormal[3] = {5, 6, 10}, kColour[3] = {3, 4, 9}, kPlain[3] = {2, 7, 8};
    if (code & 0x10) return kNormal[set];
    if (code & 0x40) return kColour[set];
    return kPlain[set];
}

void xwSetDrawVertexDeclaration(const XwListEntry* vertexArray) {
    IDirect3DDevice9* device = xwGetDevice();
    if (!vertexArray || !vertexArray->m_Item.get() || !device) return;
    if (vertexArray->m_Kind & XW_VERTEX_ARRAY_PLAIN) {
        if (IDirect3DVertexDeclaration9* d = xwVertexDeclarationFromId(vertexArray->As<const XwVertexArray>()->m_Declaration))
            xwSetVertexDeclaration(d);
    } else if (vertexArray->m_Kind & 0x10000u) {
        xwSetVertexDeclaration(xwPrimGetDeclaration(xwChooseMultiStreamDeclaration(*vertexArray->As<const XwMultiStreamArray>())));
    }
    xwshader::UnbindShadersBeforeBind();
    // The shaders are gone from the device, so the next shader bind must not skip as unchanged.
    xwResetBoundShaderKey();
}
