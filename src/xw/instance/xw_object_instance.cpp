#include "xw/instance/xw_object_instance.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_object.h"
#include "xw/instance/xw_skin.h"
#include "xw/object/xw_device_buffers.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/shader/xw_shader_table.h"

namespace {

constexpr uint32_t kFrameBits = XW_FORMAT_NORMAL | XW_FORMAT_NORMAL_PACKED | XW_FORMAT_TANGENT |
                                XW_FORMAT_TANGENT_PACKED | XW_FORMAT_BINORMAL | XW_FORMAT_BINORMAL_PACKED;

int32_t PlainArrays(const XwObject* object) {
    int32_t n = 0;
    const XwListEntry* list = object->m_VertexArrays.get();
    for (int32_t i = 0; list && i < object->m_VertexArrayCount; ++i) n += (list[i].m_Kind & XW_VERTEX_ARRAY_PLAIN) != 0;
    return n;
}

bool Deformed(const XwObject* object) { return (object->m_Flags & XW_OBJECT_DEFORMED) && object->m_VertexArrayCount > 0; }

// Turns the copy of a skinned array into the deformable layout the processor skinning writes,
// creates its dynamic buffer and fills the parts skinning leaves alone.
void MakeDeformable(XwVertexArray* copy, const XwVertexArray& src) {
    const uint32_t skinBytes = xwGetWeightsSize(src.m_Format) + xwGetBlendIndicesSize(src.m_Format);
    uint32_t format = src.m_Format;
    int32_t stride = src.m_Stride;
    if (format & XW_FORMAT_OBJECT_SPACE_NORMALS) {
        const int32_t frame =
            int32_t(xwGetNormalSize(format) + xwGetTangentSize(format) + xwGetBinormalSize(format));
        format = (format & ~kFrameBits) | XW_FORMAT_NORMAL | XW_FORMAT_TANGENT | XW_FORMAT_BINORMAL;
        format &= ~(XW_FORMAT_OBJECT_SPACE_NORMALS | XW_FORMAT_REVERSED_TANGENT);
        stride += 36 - frame;
    }
    format &= ~(XW_FORMAT_BLEND_INDICES | XW_FORMAT_WEIGHTS_PACKED | XW_FORMAT_SKIN_MASK);
    stride -= int32_t(skinBytes);
    copy->m_Format = format;
    copy->m_Stride = stride;
    copy->m_Data.set(nullptr);
    copy->m_PaletteLength = 0;
    copy->m_Palette.set(nullptr);
    copy->m_Usage = (copy->m_Usage | 0x2u) & ~0xCu;
    const int64_t size = int64_t(stride) * int64_t(src.m_Count > 0 ? src.m_Count : 0);
    if (size <= 0 || size > INT32_MAX) return;
    if (!xwAttachVertexBuffer(copy, uint32_t(size), nullptr, 0, 0x31, true)) return;

    const uint8_t* from = src.m_Data.get();
    auto* buffer = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(copy->m_VertexBuffer));
    void* bytes = nullptr;
    if (!from || !buffer || buffer->Lock(0, 0, &bytes, 0) != D3D_OK || !bytes) return;
    const uint32_t srcStart = xwGetColor0Offset(src.m_Format);
    const uint32_t srcEnd = xwGetTexCoordOffset(src.m_Format) + xwGetTexCoordSize(src.m_Format);
    const uint32_t dstStart = xwGetColor0Offset(format);
    if (srcEnd > srcStart && srcEnd <= uint32_t(src.m_Stride) && dstStart + (srcEnd - srcStart) <= uint32_t(stride)) {
        auto* to = static_cast<uint8_t*>(bytes);
        for (int32_t v = 0; v < src.m_Count; ++v)
            std::memcpy(to + size_t(v) * size_t(stride) + dstStart, from + size_t(v) * size_t(src.m_Stride) + srcStart,
                        srcEnd - srcStart);
    }
    buffer->Unlock();
}

}  // namespace

int32_t xwGetObjectInstanceSize(const XwObject* object, int32_t skip) { return xwInitObjectInstance(nullptr, object, skip); }

int32_t xwInitObjectInstance(XwObjectInstance* instance, const XwObject* object, int32_t skip) {
    if (skip != 0 || !object) return 0;
    const bool deformed = Deformed(object);
    const int32_t n = deformed ? object->m_VertexArrayCount : 0;
    const int64_t size = int64_t(sizeof(XwObjectInstance)) + int64_t(n) * (8 + 4) +
                         int64_t(deformed ? PlainArrays(object) : 0) * int64_t(sizeof(XwVertexArray));
    if (!instance) return int32_t(size);

    instance->m_Zero = 0;
    instance->m_Object.set(const_cast<XwObject*>(object));
    instance->m_Size = int32_t(size);
    if (!deformed) {
        instance->m_VertexArrays.set(nullptr);
        return int32_t(size);
    }
    auto* list = reinterpret_cast<XwListEntry*>(instance + 1);
    auto* table = reinterpret_cast<int32_t*>(list + n);
    auto* copies = reinterpret_cast<XwVertexArray*>(table + n);
    instance->m_VertexArrays.set(list);

    for (int32_t i = 0; i < n; ++i) table[i] = -1;
    if (object->m_Revision >= 3) {
        const XwMeshGroup* groups = object->m_MeshGroups.get();
        for (int32_t g = 0; groups && g < object->m_MeshGroupCount; ++g) {
            const XwSubMesh* subs = groups[g].m_SubMeshes.get();
            for (int32_t s = 0; subs && s < groups[g].m_SubMeshCount; ++s)
                if (subs[s].m_VertexArray >= 0 && subs[s].m_VertexArray < n) table[subs[s].m_VertexArray] = subs[s].m_Node;
        }
    }
    const XwListEntry* from = object->m_VertexArrays.get();
    for (int32_t i = 0; i < n; ++i) {
        list[i].m_Kind = from[i].m_Kind;
        list[i].m_Item.set(nullptr);
        if (!(from[i].m_Kind & XW_VERTEX_ARRAY_PLAIN)) continue;
        XwVertexArray* copy = copies++;
        list[i].m_Item.set(reinterpret_cast<XwListItem*>(copy));
        const XwVertexArray* src = from[i].As<const XwVertexArray>();
        if (!src) {
            *copy = XwVertexArray{};
            continue;
        }
        *copy = *src;
        copy->m_VertexBuffer = 0;
        copy->m_Declaration = 0;
        copy->m_Runtime36 = 0;
        copy->m_Ownership = 0;
        if (!xwFormatIsSkinned(src->m_Format)) continue;
        // A table that would overrun the skinning work buffers leaves the copy without data.
        if (xwCheckSkinnedArray(src, object->m_PaletteSize, i) != 1) {
            *copy = XwVertexArray{};
            continue;
        }
        MakeDeformable(copy, *src);
    }
    return int32_t(size);
}

const XwObject* xwReleaseObjectInstance(XwObjectInstance* instance) {
    if (!instance) return nullptr;
    const XwObject* object = instance->m_Object.get();
    XwListEntry* list = instance->m_VertexArrays.get();
    if (object && list && (object->m_Flags & XW_OBJECT_DEFORMED)) {
        for (int32_t i = 0; i < object->m_VertexArrayCount; ++i)
            if ((list[i].m_Kind & XW_VERTEX_ARRAY_PLAIN) && list[i].m_Item.get())
                xwReleaseVertexArrayBuffer(list[i].As<XwVertexArray>());
    }
    return object;
}

int32_t xwGetObjectInstanceArraySize(const XwObject* object, int32_t skip, int32_t n) {
    return n > 0 ? n * xwGetObjectInstanceSize(object, skip) : 0;
}

int32_t xwInitObjectInstances(XwObjectInstance** out, const XwObject* object, int32_t skip, void* buffer, int32_t n) {
    auto* at = static_cast<uint8_t*>(buffer);
    int32_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* instance = reinterpret_cast<XwObjectInstance*>(at + used);
        out[i] = instance;
        used += xwInitObjectInstance(instance, object, skip);
    }
    return used;
}

void xwReleaseObjectInstances(XwObjectInstance* const* instances, int32_t n) {
    for (int32_t i = 0; instances && i < n; ++i) xwReleaseObjectInstance(instances[i]);
}

int32_t* xwGetObjectInstanceNodeTable(const XwObjectInstance* instance) {
    XwListEntry* list = instance ? instance->m_VertexArrays.get() : nullptr;
    const XwObject* object = instance ? instance->m_Object.get() : nullptr;
    return list && object ? reinterpret_cast<int32_t*>(list + object->m_VertexArrayCount) : nullptr;
}

int32_t xwRequestInstanceShaders(const XwObjectInstance* instance, uint32_t drawMode, uint32_t drawOptions) {
    const XwListEntry* list = instance ? instance->m_VertexArrays.get() : nullptr;
    if (!list) return 0;
    return xwRequestObjectShaders(instance->m_Object.get(), list, drawMode, drawOptions);
}
