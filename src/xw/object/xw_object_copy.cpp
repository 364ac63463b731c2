#include "xw/object/xw_object_copy.h"

#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "xw/object/xw_device_buffers.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"

namespace {

// Lays the copy out; with no base it only measures. Offsets are taken from the block's start.
class Block {
public:
    explicit Block(uint8_t* base) : m_Base(base) {}

    template <class T = uint8_t>
    T* Take(uint64_t size, uint64_t align = 4) {
        m_Offset = (m_Offset + align - 1) / align * align;
        uint8_t* p = m_Base ? m_Base + m_Offset : nullptr;
        m_Offset += size;
        return reinterpret_cast<T*>(p);
    }
    template <class T>
    T* Copy(const T* source, uint64_t size, uint64_t align = 4) {
        T* p = Take<T>(size, align);
        if (p && source && size) std::memcpy(p, source, size);
        return p;
    }
    bool Measuring() const { return m_Base == nullptr; }
    uint64_t Size() const { return m_Offset; }

private:
    uint8_t* m_Base;
    uint64_t m_Offset = 0;
};

struct CopyRules {
    bool buffers;
    uint32_t options;
};

template <class T>
void Point(Ptr32<T>& slot, T* target) {
    slot.set(target);
}

void CopyMaterials(Block& b, const XwObject& src, XwObject* dst) {
    const int32_t n = src.m_MaterialCount;
    const XwListEntry* from = src.m_Materials.get();
    XwListEntry* list = b.Take<XwListEntry>(uint64_t(n > 0 ? n : 0) * sizeof(XwListEntry));
    if (dst) Point(dst->m_Materials, n > 0 ? list : nullptr);
    std::unordered_map<const void*, void*> shared;  // source colour/blend block -> its copy
    auto once = [&](const auto* source, uint64_t size) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(source)>>;
        if (!source) return static_cast<T*>(nullptr);
        if (auto it = shared.find(source); it != shared.end()) return static_cast<T*>(it->second);
        T* copy = b.Copy(source, size);
        if (copy) shared[source] = copy;
        else if (b.Measuring()) shared[source] = nullptr;
        return copy;
    };
    for (int32_t i = 0; i < n && from; ++i) {
        XwListEntry* entry = list ? &list[i] : nullptr;
        const uint32_t kind = from[i].m_Kind;
        const XwMaterial* m = from[i].As<const XwMaterial>();
        if (!(kind & XW_MATERIAL_STANDARD) || !m) {
            // Not copied: the slot is written as an empty entry instead of whatever the block held.
            if (entry) {
                entry->m_Kind = 0;
                entry->m_Item.set(nullptr);
            }
            continue;
        }
        const bool profile = kind & XW_MATERIAL_USER_PROFILE;
        XwMaterial* copy = b.Copy(m, profile ? sizeof(XwMaterial) : XW_MATERIAL_BASE_SIZE);
        if (entry) {
            entry->m_Kind = profile ? (XW_MATERIAL_STANDARD | XW_MATERIAL_USER_PROFILE) : XW_MATERIAL_STANDARD;
            entry->m_Item.set(reinterpret_cast<XwListItem*>(copy));
        }
        XwMaterialColors* colors = once(m->m_Colors.get(), sizeof(XwMaterialColors));
        XwBlendState* blend = once(m->m_Blend.get(), sizeof(XwBlendState));
        const int32_t stageCount = m->m_Stages.get() && m->m_StageCount > 0 ? m->m_StageCount : 0;
        XwTextureStage* stages = b.Copy(m->m_Stages.get(), uint64_t(stageCount) * sizeof(XwTextureStage));
        if (copy) {
            Point(copy->m_Colors, colors);
            Point(copy->m_Blend, blend);
            Point(copy->m_Stages, stageCount ? stages : nullptr);
        }
        for (int32_t s = 0; s < stageCount; ++s) {
            const XwTextureStage& st = m->m_Stages.get()[s];
            XwFilterBlock* filter = st.m_Filter.get() ? b.Copy(st.m_Filter.get(), sizeof(XwFilterBlock)) : nullptr;
            XwLodBlock* lod = st.m_Lod.get() ? b.Copy(st.m_Lod.get(), sizeof(XwLodBlock)) : nullptr;
            if (stages) {
                Point(stages[s].m_Filter, filter);
                Point(stages[s].m_Lod, lod);
            }
        }
    }
}

void ClearRuntime(XwVertexArray* a) {
    a->m_VertexBuffer = 0;
    a->m_Declaration = 0;
    a->m_Runtime36 = 0;
    a->m_Ownership = 0;
}

void CopyVertexArray(Block& b, const XwVertexArray& src, XwListEntry* entry, const CopyRules& rules) {
    XwVertexArray* a = b.Copy(&src, sizeof(XwVertexArray));
    if (entry) entry->m_Item.set(reinterpret_cast<XwListItem*>(a));
    const int32_t paletteLength = src.m_Palette.get() && src.m_PaletteLength > 0 ? src.m_PaletteLength : 0;
    uint32_t* palette = b.Copy(src.m_Palette.get(), uint64_t(paletteLength) * 4);
    const uint64_t bytes = uint64_t(src.m_Count > 0 ? src.m_Count : 0) * uint64_t(src.m_Stride > 0 ? src.m_Stride : 0);
    const bool skinned = xwFormatIsSkinned(src.m_Format);
    const bool keepData = src.m_Data.get() && (!rules.buffers || skinned || !(rules.options & XW_COPY_NO_PROCESSOR_DATA));
    uint8_t* data = keepData ? b.Copy(src.m_Data.get(), bytes) : nullptr;
    if (!a) return;
    ClearRuntime(a);
    Point(a->m_Palette, paletteLength ? palette : nullptr);
    Point(a->m_Data, data);
    if (!rules.buffers) return;
    const uint32_t size = static_cast<uint32_t>(bytes);
    if (skinned) {
        if (rules.options & XW_COPY_NO_SKINNED_BUFFERS) return;
        if (rules.options & XW_COPY_UNFILLED_SKINNED) {
            const uint64_t unfilled = uint64_t(src.m_Stride > 12 ? src.m_Stride - 12 : 0) * uint64_t(src.m_Count);
            xwAttachVertexBuffer(a, static_cast<uint32_t>(unfilled), nullptr, 0, 0x11, false);
        } else {
            xwAttachVertexBuffer(a, size, src.m_Data.get(), 1, 0x11, false);
        }
    } else {
        xwAttachVertexBuffer(a, size, src.m_Data.get(), 0, 0x11, false);
    }
}

void CopyMultiStream(Block& b, const XwMultiStreamArray& src, XwListEntry* entry) {
    XwMultiStreamArray* a = b.Copy(&src, sizeof(XwMultiStreamArray));
    if (entry) entry->m_Item.set(reinterpret_cast<XwListItem*>(a));
    for (int32_t s = 0; s < 4; ++s) {
        const XwStreamSlot& slot = src.m_Streams[s];
        if (!slot.m_Data.get()) continue;
        const uint64_t bytes = uint64_t(slot.m_Count > 0 ? slot.m_Count : 0) * uint64_t(slot.m_ElementSize > 0 ? slot.m_ElementSize : 0);
        uint8_t* data = b.Copy(slot.m_Data.get(), bytes);
        if (a) Point(a->m_Streams[s].m_Data, data);
    }
}

void CopyVertexArrays(Block& b, const XwObject& src, XwObject* dst, const CopyRules& rules) {
    const int32_t n = src.m_VertexArrayCount > 0 ? src.m_VertexArrayCount : 0;
    const XwListEntry* from = src.m_VertexArrays.get();
    XwListEntry* list = b.Copy(from, uint64_t(n) * sizeof(XwListEntry));
    if (dst) Point(dst->m_VertexArrays, n ? list : nullptr);
    for (int32_t i = 0; i < n && from; ++i) {
        XwListEntry* entry = list ? &list[i] : nullptr;
        if (!from[i].m_Item.get()) continue;
        if (from[i].m_Kind & XW_VERTEX_ARRAY_PLAIN) CopyVertexArray(b, *from[i].As<const XwVertexArray>(), entry, rules);
        else if (from[i].m_Kind & XW_VERTEX_ARRAY_MULTI_STREAM) CopyMultiStream(b, *from[i].As<const XwMultiStreamArray>(), entry);
        else if (entry) entry->m_Item.set(nullptr);
    }
}

// Descriptor of the index layouts 0x10000 and 0x20000.
struct XwIndexRuns {
    uint32_t m_Flags;
    int32_t m_Count;
    int32_t m_RunCount;
    Ptr32<uint16_t> m_Lengths;
    Ptr32<uint16_t> m_Data;
};
static_assert(sizeof(XwIndexRuns) == 20);

void CopyPrimitiveSets(Block& b, const XwObject& src, XwObject* dst, const CopyRules& rules) {
    const int32_t n = src.m_PrimitiveSetCount > 0 ? src.m_PrimitiveSetCount : 0;
    const XwListEntry* from = src.m_PrimitiveSets.get();
    XwListEntry* list = b.Copy(from, uint64_t(n) * sizeof(XwListEntry));
    if (dst) Point(dst->m_PrimitiveSets, n ? list : nullptr);
    for (int32_t i = 0; i < n && from; ++i) {
        XwListEntry* entry = list ? &list[i] : nullptr;
        const uint32_t kind = from[i].m_Kind;
        if (!from[i].m_Item.get()) continue;
        if (kind & XW_PRIMITIVE_STRIPS) {
            const XwPrimitiveSet& s = *from[i].As<const XwPrimitiveSet>();
            XwPrimitiveSet* set = b.Copy(&s, sizeof(XwPrimitiveSet));
            const uint64_t strips = s.m_StripLengths.get() && s.m_StripCount > 0 ? uint64_t(s.m_StripCount) : 0;
            const uint64_t indices = s.m_Indices.get() && s.m_IndexCount > 0 ? uint64_t(s.m_IndexCount) : 0;
            uint16_t* lengths = b.Copy(s.m_StripLengths.get(), strips * 2);
            b.Take(0);  // pad to 4
            uint16_t* idx = b.Copy(s.m_Indices.get(), indices * 2);
            b.Take(0);
            if (entry) entry->m_Item.set(reinterpret_cast<XwListItem*>(set));
            if (!set) continue;
            Point(set->m_StripLengths, strips ? lengths : nullptr);
            Point(set->m_Indices, indices ? idx : nullptr);
            set->m_IndexBuffer = 0;
            set->m_Runtime = 0;
            if (rules.buffers && xwAttachIndexBuffer(set)) set->m_Runtime = 0x11;
        } else if (kind & 0x30000u) {
            const XwIndexRuns& r = *from[i].As<const XwIndexRuns>();
            XwIndexRuns* runs = b.Copy(&r, sizeof(XwIndexRuns));
            const int32_t count = r.m_Lengths.get() && r.m_RunCount > 0 ? r.m_RunCount : 0;
            uint16_t* lengths = b.Copy(r.m_Lengths.get(), uint64_t(count) * 2);
            uint64_t sum = 0;
            for (int32_t k = 0; k < count; ++k) sum += r.m_Lengths.get()[k];
            const uint64_t bytes = r.m_Data.get() ? sum * uint64_t(r.m_Count > 0 ? r.m_Count : 0) * 2 : 0;
            uint16_t* data = b.Copy(r.m_Data.get(), bytes);
            b.Take(0);
            if (entry) entry->m_Item.set(reinterpret_cast<XwListItem*>(runs));
            if (runs) {
                Point(runs->m_Lengths, count ? lengths : nullptr);
                Point(runs->m_Data, bytes ? data : nullptr);
            }
        } else if (entry) {
            // Layouts whose fields this library does not know are carried as empty entries.
            entry->m_Item.set(nullptr);
        }
    }
}

void CopyGroups(Block& b, const XwObject& src, XwObject* dst) {
    const int32_t n = src.m_MeshGroups.get() && src.m_MeshGroupCount > 0 ? src.m_MeshGroupCount : 0;
    XwMeshGroup* groups = b.Copy(src.m_MeshGroups.get(), uint64_t(n) * sizeof(XwMeshGroup));
    if (dst) Point(dst->m_MeshGroups, n ? groups : nullptr);
    for (int32_t g = 0; g < n; ++g) {
        const XwMeshGroup& from = src.m_MeshGroups.get()[g];
        const int32_t subs = from.m_SubMeshes.get() && from.m_SubMeshCount > 0 ? from.m_SubMeshCount : 0;
        const int32_t words = from.m_Words.get() && from.m_WordCount > 0 ? from.m_WordCount : 0;
        XwSubMesh* sub = b.Copy(from.m_SubMeshes.get(), uint64_t(subs) * sizeof(XwSubMesh));
        uint32_t* word = b.Copy(from.m_Words.get(), uint64_t(words) * 4);
        if (groups) {
            Point(groups[g].m_SubMeshes, subs ? sub : nullptr);
            Point(groups[g].m_Words, words ? word : nullptr);
        }
    }
}

int32_t CopyInto(void* destination, const XwObject* object, const CopyRules& rules) {
    if (!object) return 0;
    // Measuring lays the same block out without writing or creating anything.
    if (destination) {
        const int32_t size = CopyInto(nullptr, object, rules);
        if (!arena::ContainsRange(destination, static_cast<size_t>(size))) {
            VoPrintf("xwCopyObject: the destination does not lie in the arena\n");
            return 0;
        }
    }
    Block b(static_cast<uint8_t*>(destination));
    XwObject* dst = b.Copy(object, sizeof(XwObject), 16);
    CopyMaterials(b, *object, dst);
    CopyVertexArrays(b, *object, dst, rules);
    CopyPrimitiveSets(b, *object, dst, rules);
    const int32_t nodes = object->m_Nodes.get() && object->m_NodeCount > 0 ? object->m_NodeCount : 0;
    XwNode* nodeArray = b.Copy(object->m_Nodes.get(), uint64_t(nodes) * sizeof(XwNode), 16);
    if (dst) Point(dst->m_Nodes, nodes ? nodeArray : nullptr);
    CopyGroups(b, *object, dst);
    return static_cast<int32_t>(b.Size());
}

}  // namespace

int32_t xwCopyObject(void* destination, const XwObject* object, int32_t) {
    return CopyInto(destination, object, {false, 0});
}

int32_t xwGetObjectCopySize(const XwObject* object) { return xwCopyObject(nullptr, object, 0); }

int32_t xwCopyObjectWithBuffers(void* destination, const XwObject* object, uint32_t options) {
    if (!object) return 0;
    if (destination == object) {
        XwObject* self = static_cast<XwObject*>(destination);
        xwCreateVertexBuffers(self->m_VertexArrays.get(), self->m_VertexArrayCount, options);
        xwCreateIndexBuffers(self->m_PrimitiveSets.get(), self->m_PrimitiveSetCount);
        return 0;
    }
    return CopyInto(destination, object, {true, options});
}

int32_t xwGetObjectBufferCopySize(const XwObject* object, uint32_t options) {
    return xwCopyObjectWithBuffers(nullptr, object, options);
}

int32_t xwCreateVertexBuffers(XwListEntry* list, int32_t count, uint32_t options) {
    for (int32_t i = 0; list && i < count; ++i) {
        if (!(list[i].m_Kind & XW_VERTEX_ARRAY_PLAIN) || !list[i].m_Item.get()) continue;
        XwVertexArray* a = list[i].As<XwVertexArray>();
        a->m_VertexBuffer = 0;
        a->m_Declaration = 0;
        a->m_Ownership = 0;
        const uint64_t bytes = uint64_t(a->m_Count > 0 ? a->m_Count : 0) * uint64_t(a->m_Stride > 0 ? a->m_Stride : 0);
        if (!xwFormatIsSkinned(a->m_Format)) {
            a->m_Runtime36 = 0;
            xwAttachVertexBuffer(a, static_cast<uint32_t>(bytes), a->m_Data.get(), 0, 0x11, false);
        } else if (!(options & XW_COPY_NO_SKINNED_BUFFERS)) {
            if (options & XW_COPY_UNFILLED_SKINNED) {
                const uint64_t unfilled = uint64_t(a->m_Stride > 12 ? a->m_Stride - 12 : 0) * uint64_t(a->m_Count);
                xwAttachVertexBuffer(a, static_cast<uint32_t>(unfilled), nullptr, 0, 0x11, false);
            } else {
                xwAttachVertexBuffer(a, static_cast<uint32_t>(bytes), a->m_Data.get(), 1, 0x11, false);
            }
        }
    }
    return 0;
}

int32_t xwCreateIndexBuffers(XwListEntry* list, int32_t count) {
    for (int32_t i = 0; list && i < count; ++i) {
        if (!(list[i].m_Kind & XW_PRIMITIVE_STRIPS) || !list[i].m_Item.get()) continue;
        XwPrimitiveSet* set = list[i].As<XwPrimitiveSet>();
        set->m_IndexBuffer = 0;
        xwAttachIndexBuffer(set);
    }
    return 0;
}

void xwReleaseObjectBuffers(XwObject* object) {
    if (!object) return;
    XwListEntry* arrays = object->m_VertexArrays.get();
    for (int32_t i = 0; arrays && i < object->m_VertexArrayCount; ++i)
        if ((arrays[i].m_Kind & XW_VERTEX_ARRAY_PLAIN) && arrays[i].m_Item.get())
            xwReleaseVertexArrayBuffer(arrays[i].As<XwVertexArray>());
    XwListEntry* sets = object->m_PrimitiveSets.get();
    for (int32_t i = 0; sets && i < object->m_PrimitiveSetCount; ++i)
        if ((sets[i].m_Kind & XW_PRIMITIVE_STRIPS) && sets[i].m_Item.get())
            xwReleaseIndexBuffer(sets[i].As<XwPrimitiveSet>());
}
