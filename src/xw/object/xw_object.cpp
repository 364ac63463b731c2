#include "xw/object/xw_object.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/base/vo_debug.h"
#include "xw/texture/xw_texture.h"

namespace {

// The shader key's field ranges for values taken from materials.
constexpr int32_t kMinMatrixMode = -3;
constexpr int32_t kMaxMatrixMode = 4;
constexpr uint32_t kMaxUserProfile = 63;

template <class T>
T* ItemOf(const XwObject* object, const Ptr32<XwListEntry>& list, int32_t count, int32_t index,
          uint32_t kind) {
    if (object == nullptr || index < 0 || index >= count) return nullptr;
    const XwListEntry& entry = list.get()[index];
    return (entry.m_Kind & kind) != 0 ? entry.As<T>() : nullptr;
}

// Whether loading writes into a record: a written record may share no byte with another, a
// read-only one may be named twice (materials share colour and blend blocks) but not overlap
// another record in part.
enum class Access { kReadOnly, kWritten };

// One record the validation accepted: [start, end) as arena offsets.
struct Extent {
    uint64_t start, end;
    const char* what;
    Access access;
};

// Range checks of relocated pointer slots against one image, keeping every accepted record so
// that overlaps can be refused once all are known. Sizes are 64-bit products, so a count or stride
// from the file cannot wrap the bound.
class ImageBounds {
public:
    ImageBounds(const void* image, size_t size)
        : m_Start(arena::Contains(image) ? arena::OffsetOf(image) : 0), m_Size(size) {}

    // The slot's target holds count x stride bytes inside the image, aligned to `align`. A null
    // slot passes only when nothing is addressed through it.
    bool Holds(uint32_t offset, int64_t count, int64_t stride, uint32_t align, const char* what,
               Access access = Access::kReadOnly) {
        if (count < 0 || stride < 0) return Fail(what, "has a negative count or stride");
        const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(stride);
        if (offset == 0) return bytes == 0 ? true : Fail(what, "is null but counted");
        if (m_Start == 0) return Fail(what, "has no image to lie in");
        if (offset < m_Start || offset - m_Start > m_Size || bytes > m_Size - (offset - m_Start))
            return Fail(what, "lies outside the image");
        if (offset % align != 0) return Fail(what, "is misaligned");
        if (bytes > 0) m_Extents.push_back({offset, offset + bytes, what, access});
        return true;
    }
    template <class T>
    bool HoldsArray(const Ptr32<T>& slot, int64_t count, const char* what, Access access = Access::kReadOnly) {
        return Holds(slot.offset, count, sizeof(T), alignof(T), what, access);
    }

    // Refuses any two accepted records that share a byte, except one read-only record named
    // more than once.
    bool NoOverlaps() {
        std::sort(m_Extents.begin(), m_Extents.end(), [](const Extent& a, const Extent& b) {
            return a.start != b.start ? a.start < b.start : a.end < b.end;
        });
        const Extent* reach = nullptr;  // the record reaching furthest so far
        for (const Extent& e : m_Extents) {
            if (reach != nullptr && e.start < reach->end) {
                const bool sameRecord = e.start == reach->start && e.end == reach->end && std::strcmp(e.what, reach->what) == 0 &&
                                        e.access == Access::kReadOnly;
                if (!sameRecord) {
                    VoPrintError("xw object: %s overlaps %s", e.what, reach->what);
                    return false;
                }
            }
            if (reach == nullptr || e.end > reach->end) reach = &e;
        }
        return true;
    }

    static bool Fail(const char* what, const char* why) {
        VoPrintError("xw object: %s %s", what, why);
        return false;
    }

private:
    uint32_t m_Start;
    size_t m_Size;
    std::vector<Extent> m_Extents;
};

bool IndexIn(int64_t value, int64_t count, bool allowNone) {
    return (allowNone && value == -1) || (value >= 0 && value < count);
}

bool CheckMaterial(ImageBounds& b, const XwListEntry& entry) {
    if ((entry.m_Kind & (XW_MATERIAL_STANDARD | XW_MATERIAL_USER_PROFILE)) == 0) return true;
    const uint32_t size = (entry.m_Kind & XW_MATERIAL_USER_PROFILE) ? 32 : XW_MATERIAL_BASE_SIZE;
    if (!b.Holds(entry.m_Item.offset, 1, size, 4, "material")) return false;
    const auto* m = entry.As<const XwMaterial>();
    if (m == nullptr) return ImageBounds::Fail("material", "is null");
    if (!b.HoldsArray(m->m_Colors, m->m_Colors ? 1 : 0, "colour block") ||
        !b.HoldsArray(m->m_Blend, m->m_Blend ? 1 : 0, "blend block") ||
        !b.HoldsArray(m->m_Stages, m->m_StageCount, "texture stages"))
        return false;
    if ((entry.m_Kind & XW_MATERIAL_USER_PROFILE) && m->m_UserProfile > kMaxUserProfile)
        return ImageBounds::Fail("material", "has a user profile above 63");
    for (int32_t i = 0; i < m->m_StageCount; ++i) {
        const XwTextureStage& s = m->m_Stages.get()[i];
        // The matrix mode becomes a 3-bit coordinate-source field of the shader key.
        if (s.m_MatrixMode < kMinMatrixMode || s.m_MatrixMode > kMaxMatrixMode)
            return ImageBounds::Fail("texture stage", "has a matrix mode outside -3..4");
        if (!b.HoldsArray(s.m_Filter, s.m_Filter ? 1 : 0, "filter block") ||
            !b.HoldsArray(s.m_Lod, s.m_Lod ? 1 : 0, "level-of-detail block") ||
            !b.Holds(s.m_Texture.offset, s.m_Texture ? 1 : 0, 96, 4, "stage texture record"))
            return false;
    }
    return true;
}

bool CheckVertexArray(ImageBounds& b, const XwListEntry& entry, int32_t paletteSize) {
    if (entry.m_Kind & XW_VERTEX_ARRAY_PLAIN) {
        if (!b.Holds(entry.m_Item.offset, 1, sizeof(XwVertexArray), 4, "vertex array", Access::kWritten))
            return false;
        const auto* a = entry.As<const XwVertexArray>();
        if (a == nullptr) return ImageBounds::Fail("vertex array", "is null");
        if (a->m_Stride < 0 || a->m_Count < 0)
            return ImageBounds::Fail("vertex array", "has a negative size");
        if (!b.Holds(a->m_Data.offset, a->m_Count, a->m_Stride, 4, "vertex data")) return false;
        if (a->m_PaletteLength > XW_PALETTE_TABLE_MAX)
            return ImageBounds::Fail("palette table", "has more than 16 entries");
        if (!b.HoldsArray(a->m_Palette, a->m_PaletteLength, "palette table")) return false;
        for (int32_t i = 0; i < a->m_PaletteLength; ++i)
            if (a->m_Palette.get()[i] >= static_cast<uint32_t>(paletteSize))
                return ImageBounds::Fail("palette table", "names an entry beyond the palette");
        return true;
    }
    if (entry.m_Kind & XW_VERTEX_ARRAY_MULTI_STREAM) {
        if (!b.Holds(entry.m_Item.offset, 1, sizeof(XwMultiStreamArray), 4, "multi-stream array"))
            return false;
        const auto* a = entry.As<const XwMultiStreamArray>();
        if (a == nullptr) return ImageBounds::Fail("multi-stream array", "is null");
        for (const XwStreamSlot& s : a->m_Streams)
            if (!b.Holds(s.m_Data.offset, s.m_Count, s.m_ElementSize, 1, "stream data")) return false;
    }
    return true;
}

// The index-run record of kinds 0x30000 (read only by the object copies): flags, vertex count,
// run count, run lengths and count x the lengths' sum indices.
bool CheckIndexRuns(ImageBounds& b, const XwListEntry& entry) {
    if (!b.Holds(entry.m_Item.offset, 1, 20, 4, "index runs")) return false;
    const auto* words = entry.As<const uint32_t>();
    if (words == nullptr) return ImageBounds::Fail("index runs", "are null");
    const int32_t count = static_cast<int32_t>(words[1]);
    const int32_t runs = static_cast<int32_t>(words[2]);
    Ptr32<uint16_t> lengths;
    lengths.offset = words[3];
    Ptr32<uint16_t> data;
    data.offset = words[4];
    const int32_t runCount = lengths && runs > 0 ? runs : 0;
    if (!b.HoldsArray(lengths, runCount, "index run lengths")) return false;
    uint64_t sum = 0;
    for (int32_t k = 0; k < runCount; ++k) sum += lengths.get()[k];
    const uint64_t indices = data ? sum * uint64_t(count > 0 ? count : 0) : 0;
    if (indices > 0x7FFFFFFF) return ImageBounds::Fail("index runs", "hold too many indices");
    return b.HoldsArray(data, int64_t(indices), "index run data");
}

bool CheckPrimitiveSet(ImageBounds& b, const XwListEntry& entry) {
    if ((entry.m_Kind & XW_PRIMITIVE_STRIPS) == 0)
        return (entry.m_Kind & 0x30000u) == 0 || CheckIndexRuns(b, entry);
    if (!b.Holds(entry.m_Item.offset, 1, sizeof(XwPrimitiveSet), 4, "primitive set", Access::kWritten))
        return false;
    const auto* p = entry.As<const XwPrimitiveSet>();
    if (p == nullptr) return ImageBounds::Fail("primitive set", "is null");
    if (!b.HoldsArray(p->m_StripLengths, p->m_StripCount, "strip lengths") ||
        !b.HoldsArray(p->m_Indices, p->m_IndexCount, "strip indices"))
        return false;
    int64_t total = 0;
    for (int32_t i = 0; i < p->m_StripCount; ++i) {
        const uint16_t length = p->m_StripLengths.get()[i];
        if (length < 3) return ImageBounds::Fail("strip", "is shorter than three indices");
        total += length;
    }
    if (total > p->m_IndexCount) return ImageBounds::Fail("strips", "need more indices than the set holds");
    return true;
}

bool CheckNodes(ImageBounds& b, const XwObject& o) {
    if (o.m_NodeCount < 0 || o.m_NodeCount > 0x8000)
        return ImageBounds::Fail("node count", "is out of range");
    if (!b.HoldsArray(o.m_Nodes, o.m_NodeCount, "node array")) return false;
    if (o.m_PaletteSize < 0) return ImageBounds::Fail("palette size", "is negative");
    const XwNode* nodes = o.m_Nodes.get();
    for (int32_t i = 0; i < o.m_NodeCount; ++i) {
        const XwNode& n = nodes[i];
        // Pre-order: a parent comes before its children, a child and a sibling after the node,
        // so every walk over these links moves forward and ends.
        const bool parentOk = i == 0 ? n.m_Parent == -1 : (n.m_Parent >= 0 && n.m_Parent < i);
        const bool childOk = n.m_Child == -1 || (n.m_Child > i && n.m_Child < o.m_NodeCount);
        const bool siblingOk = n.m_Sibling == -1 || (i > 0 && n.m_Sibling > i && n.m_Sibling < o.m_NodeCount);
        if (!parentOk || !childOk || !siblingOk) {
            VoPrintError("xw object: node %d has links out of range or order", i);
            return false;
        }
        if (n.m_Child != -1 && nodes[n.m_Child].m_Parent != i) {
            VoPrintError("xw object: node %d's first child has another parent", i);
            return false;
        }
        if (n.m_Sibling != -1 && nodes[n.m_Sibling].m_Parent != n.m_Parent) {
            VoPrintError("xw object: node %d's sibling has another parent", i);
            return false;
        }
        if (!IndexIn(n.m_PaletteIndex, o.m_PaletteSize, true)) {
            VoPrintError("xw object: node %d writes palette entry %d of %d", i, n.m_PaletteIndex,
                         o.m_PaletteSize);
            return false;
        }
    }
    return true;
}

bool CheckSubMesh(const XwObject& o, const XwSubMesh& s) {
    if (!IndexIn(s.m_Node, o.m_NodeCount, false) || !IndexIn(s.m_Matrix, o.m_PaletteSize, true) ||
        !IndexIn(s.m_Material, o.m_MaterialCount, false) ||
        !IndexIn(s.m_VertexArray, o.m_VertexArrayCount, false) ||
        !IndexIn(s.m_PrimitiveSet, o.m_PrimitiveSetCount, false))
        return ImageBounds::Fail("sub-mesh", "names a node, matrix, material, array or set out of range");
    const XwVertexArray* array = xwObjectVertexArray(&o, s.m_VertexArray);
    const XwPrimitiveSet* set = xwObjectPrimitiveSet(&o, s.m_PrimitiveSet);
    if (array == nullptr || set == nullptr) return true;
    const uint16_t* indices = set->m_Indices.get();
    for (int32_t i = 0; i < set->m_IndexCount; ++i)
        if (indices[i] >= array->m_Count)
            return ImageBounds::Fail("strip index", "is beyond its vertex array");
    return true;
}

}  // namespace

XwMaterial* xwObjectMaterial(const XwObject* object, int32_t index) {
    return object ? ItemOf<XwMaterial>(object, object->m_Materials, object->m_MaterialCount, index,
                                       XW_MATERIAL_STANDARD | XW_MATERIAL_USER_PROFILE)
                  : nullptr;
}

XwVertexArray* xwObjectVertexArray(const XwObject* object, int32_t index) {
    return object ? ItemOf<XwVertexArray>(object, object->m_VertexArrays, object->m_VertexArrayCount, index,
                                          XW_VERTEX_ARRAY_PLAIN)
                  : nullptr;
}

XwPrimitiveSet* xwObjectPrimitiveSet(const XwObject* object, int32_t index) {
    return object ? ItemOf<XwPrimitiveSet>(object, object->m_PrimitiveSets, object->m_PrimitiveSetCount,
                                           index, XW_PRIMITIVE_STRIPS)
                  : nullptr;
}

void xwResolveTextureListChunk(XwTextureList* list, const XwTextureListChunk* chunk) {
    if (list == nullptr || chunk == nullptr) return;
    const int32_t count = chunk->m_Count < list->m_Count ? chunk->m_Count : list->m_Count;
    for (int32_t i = 0; i < count; ++i) {
        const XwTextureListEntry& e = chunk->m_Entries.get()[i];
        XwTexture& record = list->m_Entries.get()[i];
        const bool noModes = (e.m_Flags & XW_TEXTURE_ENTRY_NO_FILTERS) != 0;
        const uint32_t minMode = noModes ? 0 : static_cast<uint16_t>(e.m_MinMode);
        const uint32_t magMode = noModes ? 0 : static_cast<uint16_t>(e.m_MagMode);
        record.m_User1 = (e.m_Flags & XW_TEXTURE_ENTRY_HAS_U1) ? e.m_User1 : 0;
        record.m_User2 = (e.m_Flags & XW_TEXTURE_ENTRY_HAS_U2) ? e.m_User2 : 0;
        xwSetTextureFilterModes(&record, minMode, magMode);
    }
}

int32_t xwValidateObject(const XwObject* object, const void* image, size_t imageSize) {
    ImageBounds b(image, imageSize);
    if (object == nullptr) {
        ImageBounds::Fail("object", "is missing");
        return 0;
    }
    if (!b.Holds(arena::Contains(object) ? arena::OffsetOf(object) : 0, 1, sizeof(XwObject), 4,
                 "object header"))
        return 0;
    const XwObject& o = *object;
    if (!b.HoldsArray(o.m_Materials, o.m_MaterialCount, "material list") ||
        !b.HoldsArray(o.m_VertexArrays, o.m_VertexArrayCount, "vertex-array list") ||
        !b.HoldsArray(o.m_PrimitiveSets, o.m_PrimitiveSetCount, "primitive-set list") ||
        !b.HoldsArray(o.m_MeshGroups, o.m_MeshGroupCount, "mesh-group array") || !CheckNodes(b, o))
        return 0;
    for (int32_t i = 0; i < o.m_MaterialCount; ++i)
        if (!CheckMaterial(b, o.m_Materials.get()[i])) return 0;
    for (int32_t i = 0; i < o.m_VertexArrayCount; ++i)
        if (!CheckVertexArray(b, o.m_VertexArrays.get()[i], o.m_PaletteSize)) return 0;
    for (int32_t i = 0; i < o.m_PrimitiveSetCount; ++i)
        if (!CheckPrimitiveSet(b, o.m_PrimitiveSets.get()[i])) return 0;
    for (int32_t g = 0; g < o.m_MeshGroupCount; ++g) {
        const XwMeshGroup& group = o.m_MeshGroups.get()[g];
        if (!b.HoldsArray(group.m_SubMeshes, group.m_SubMeshCount, "sub-mesh array") ||
            !b.HoldsArray(group.m_Words, group.m_WordCount, "mesh-group word table"))
            return 0;
        for (int32_t s = 0; s < group.m_SubMeshCount; ++s)
            if (!CheckSubMesh(o, group.m_SubMeshes.get()[s])) return 0;
    }
    return b.NoOverlaps() ? 1 : 0;
}

int32_t xwValidateTextureListChunk(const XwTextureListChunk* chunk, const void* image, size_t imageSize) {
    ImageBounds b(image, imageSize);
    if (chunk == nullptr) return 1;
    if (!b.Holds(arena::Contains(chunk) ? arena::OffsetOf(chunk) : 0, 1, sizeof(XwTextureListChunk), 4,
                 "texture-list chunk"))
        return 0;
    return b.HoldsArray(chunk->m_Entries, chunk->m_Count, "texture-list entries") ? 1 : 0;
}
