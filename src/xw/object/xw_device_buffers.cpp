#include "xw/object/xw_device_buffers.h"

#include <cstring>

#include "platform/d3d9/d3d9_object.h"
#include "xw/device/xw_device.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"

uint32_t xwCreateVertexBufferId(uint32_t size, const void* data, uint32_t fill, bool dynamic) {
    IDirect3DDevice9* device = xwGetDevice();
    if (!device || size == 0) return 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
    const DWORD usage = D3DUSAGE_WRITEONLY | (dynamic ? D3DUSAGE_DYNAMIC : 0);
    if (device->CreateVertexBuffer(size, usage, 0, D3DPOOL_DEFAULT, &buffer, nullptr) != D3D_OK || !buffer) return 0;
    if (data && fill) {
        void* bytes = nullptr;
        if (buffer->Lock(0, 0, &bytes, 0) == D3D_OK && bytes) {
            std::memcpy(bytes, data, fill < size ? fill : size);
            buffer->Unlock();
        }
    }
    return buffer->Handle();
}

uint32_t xwCreateIndexBufferId(const uint16_t* indices, int32_t count) {
    IDirect3DDevice9* device = xwGetDevice();
    if (!device || count <= 0) return 0;
    const UINT size = static_cast<UINT>(count) * 2u;
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer, nullptr) != D3D_OK ||
        !buffer)
        return 0;
    void* bytes = nullptr;
    if (indices && buffer->Lock(0, 0, &bytes, 0) == D3D_OK && bytes) {
        std::memcpy(bytes, indices, size);
        buffer->Unlock();
    }
    return buffer->Handle();
}

int32_t xwAttachVertexBuffer(XwVertexArray* array, uint32_t size, const void* data, int32_t skinning,
                             uint32_t ownership, bool dynamic) {
    array->m_VertexBuffer = xwCreateVertexBufferId(size, data, data ? size : 0, dynamic);
    array->m_Declaration = 0;
    if (array->m_VertexBuffer == 0) return 0;
    if (IDirect3DVertexDeclaration9* d = xwGetVertexDeclaration(array->m_Format, skinning))
        array->m_Declaration = d->Handle();
    array->m_Ownership = ownership;
    return 1;
}

int32_t xwAttachIndexBuffer(XwPrimitiveSet* set) {
    set->m_IndexBuffer = xwCreateIndexBufferId(set->m_Indices.get(), set->m_IndexCount);
    if (set->m_IndexBuffer == 0) return 0;
    set->m_Runtime |= XW_OWNS_BUFFER;
    return 1;
}

void xwReleaseVertexArrayBuffer(XwVertexArray* array) {
    if (!(array->m_Ownership & XW_OWNS_BUFFER)) return;
    if (d3d9::Object* buffer = d3d9::ObjectFromHandle(array->m_VertexBuffer)) buffer->Release();
    xwReleaseVertexDeclaration(xwVertexDeclarationFromId(array->m_Declaration));
    array->m_VertexBuffer = 0;
    array->m_Declaration = 0;
    array->m_Ownership &= ~XW_OWNS_BUFFER;
}

void xwReleaseIndexBuffer(XwPrimitiveSet* set) {
    if (!(set->m_Runtime & XW_OWNS_BUFFER)) return;
    if (d3d9::Object* buffer = d3d9::ObjectFromHandle(set->m_IndexBuffer)) buffer->Release();
    set->m_IndexBuffer = 0;
    set->m_Runtime &= ~XW_OWNS_BUFFER;
}
