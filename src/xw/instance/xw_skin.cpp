#include "xw/instance/xw_skin.h"

#include <cstring>
#include <vector>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_object.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/transform/xw_transform.h"

namespace {

constexpr float kSkinMinWeight = 0.0001f;

struct SkinVec {
    float x, y, z;
};

SkinVec SkinRead3(const uint8_t* at, bool packed) {
    SkinVec v{};
    if (packed) {
        uint32_t word;
        std::memcpy(&word, at, 4);
        float f[3];
        xwUnpackVector(f, word);
        v = {f[0], f[1], f[2]};
    } else {
        std::memcpy(&v, at, 12);
    }
    return v;
}

uint32_t SkinPackField(float f) {
    const int32_t i = static_cast<int32_t>(f * 511.0f);
    return static_cast<uint32_t>(i) & 0x3FFu;
}

void SkinWrite3(uint8_t* at, const SkinVec& v, bool packed) {
    if (packed) {
        const uint32_t word = SkinPackField(v.x) | SkinPackField(v.y) << 10 | SkinPackField(v.z) << 20;
        std::memcpy(at, &word, 4);
    } else {
        std::memcpy(at, &v, 12);
    }
}

SkinVec SkinApply3x3(const XwMatrix& m, const SkinVec& v) {
    return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
            v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

void SkinAccumulate(XwMatrix* sum, const XwMatrix& m, float w) {
    for (int k = 0; k < 16; ++k) sum->m[k] += w * m.m[k];
}

bool SkinHasFrame(uint32_t format) {
    return (format & (XW_FORMAT_NORMAL | XW_FORMAT_NORMAL_PACKED | XW_FORMAT_OBJECT_SPACE_NORMALS)) != 0;
}

bool SkinHasTangents(uint32_t format) {
    return (format & (XW_FORMAT_TANGENT | XW_FORMAT_TANGENT_PACKED)) &&
           (format & (XW_FORMAT_BINORMAL | XW_FORMAT_BINORMAL_PACKED));
}

// The four weights of a vertex; w3 = 1 - (w0 + w1 + w2).
void SkinReadWeights(float w[4], const uint8_t* at, bool packed) {
    const SkinVec v = SkinRead3(at, packed);
    w[0] = v.x;
    w[1] = v.y;
    w[2] = v.z;
    w[3] = 1.0f - (w[0] + w[1] + w[2]);
}

}  // namespace

int32_t xwCheckSkinnedArray(const XwVertexArray* array, int32_t paletteSize, int32_t arrayIndex) {
    return xwCheckSkinnedTable(array, paletteSize, arrayIndex) == 1 && xwCheckSkinnedVertices(array, arrayIndex) == 1
               ? 1
               : 0;
}

int32_t xwCheckSkinnedTable(const XwVertexArray* array, int32_t paletteSize, int32_t arrayIndex) {
    if (array == nullptr || !xwFormatIsSkinned(array->m_Format)) return 1;
    const bool indexed = (array->m_Format & XW_FORMAT_BLEND_INDICES) != 0;
    const int32_t length = array->m_PaletteLength;
    const int32_t limit = indexed ? XW_SKIN_SLOTS : XW_SKIN_PLAIN_SLOTS;
    if (length < 0 || length > limit) {
        VoPrintf("skinned vertex array %d: palette table of %d entries (at most %d %s blend indices)\n", arrayIndex,
                 length, limit, indexed ? "with" : "without");
        return 0;
    }
    const uint32_t* table = array->m_Palette.get();
    if (length > 0 && table == nullptr) {
        VoPrintf("skinned vertex array %d: palette table is missing\n", arrayIndex);
        return 0;
    }
    for (int32_t k = 0; k < length; ++k) {
        if (table[k] >= static_cast<uint32_t>(paletteSize > 0 ? paletteSize : 0)) {
            VoPrintf("skinned vertex array %d: table entry %d names palette matrix %u of %d\n", arrayIndex, k,
                     table[k], paletteSize);
            return 0;
        }
    }
    return 1;
}

int32_t xwCheckSkinnedVertices(const XwVertexArray* array, int32_t arrayIndex) {
    if (array == nullptr || !xwFormatIsSkinned(array->m_Format)) return 1;
    const bool indexed = (array->m_Format & XW_FORMAT_BLEND_INDICES) != 0;
    const int32_t length = array->m_PaletteLength;
    const int64_t needed = int64_t(xwGetVertexSize(array->m_Format));
    if (array->m_Count > 0 && (array->m_Data.get() == nullptr || int64_t(array->m_Stride) < needed)) {
        VoPrintf("skinned vertex array %d: vertex data missing or stride %d below %lld\n", arrayIndex,
                 array->m_Stride, static_cast<long long>(needed));
        return 0;
    }
    if (indexed) {
        const uint8_t* data = array->m_Data.get();
        const uint32_t offset = xwGetBlendIndicesOffset(array->m_Format);
        for (int32_t v = 0; v < array->m_Count; ++v) {
            const uint8_t* b = data + int64_t(v) * array->m_Stride + offset;
            for (int k = 0; k < 4; ++k) {
                if (b[k] >= length) {
                    VoPrintf("skinned vertex array %d: vertex %d blend index %u beyond its table of %d\n",
                             arrayIndex, v, b[k], length);
                    return 0;
                }
            }
        }
    }
    return 1;
}

int32_t xwCheckSkinnedArrays(const XwObject* object) {
    if (object == nullptr || !(object->m_Flags & XW_OBJECT_DEFORMED)) return 1;
    for (int32_t i = 0; i < object->m_VertexArrayCount; ++i) {
        const XwVertexArray* a = xwObjectVertexArray(object, i);
        if (xwCheckSkinnedArray(a, object->m_PaletteSize, i) != 1) return 0;
    }
    return 1;
}

int32_t xwSkinVertexArray(XwVertexArray* copy, const XwVertexArray* source, const XwMatrix* palette) {
    if (copy == nullptr || source == nullptr || palette == nullptr) return 0;
    const uint32_t sf = source->m_Format;
    const uint32_t df = copy->m_Format;
    const int32_t n = source->m_PaletteLength;
    const uint32_t* table = source->m_Palette.get();
    const bool objectSpace = (sf & XW_FORMAT_OBJECT_SPACE_NORMALS) != 0;
    const bool frame = SkinHasFrame(sf);
    const bool tangents = objectSpace || SkinHasTangents(sf);
    const bool indexed = (sf & XW_FORMAT_BLEND_INDICES) != 0;
    // Blend-index bytes beyond the table are skipped per vertex below.
    if (n < 0 || n > (indexed ? XW_SKIN_SLOTS : XW_SKIN_PLAIN_SLOTS) || (n > 0 && table == nullptr) ||
        (source->m_Count > 0 && source->m_Data.get() == nullptr))
        return 0;

    XwMatrix blend[XW_SKIN_SLOTS];
    XwMatrix normal[XW_SKIN_SLOTS];
    for (int32_t k = 0; k < n; ++k) {
        blend[k] = palette[table[k]];
        if (frame) {
            normal[k] = blend[k];
            xwNormalMatrix(&normal[k], &blend[k]);
        }
    }

    auto* buffer = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(copy->m_VertexBuffer));
    void* bytes = nullptr;
    if (buffer == nullptr || buffer->Lock(0, 0, &bytes, 0) != D3D_OK || bytes == nullptr) return 0;

    const uint8_t* from = source->m_Data.get();
    auto* to = static_cast<uint8_t*>(bytes);
    const uint32_t weightsAt = xwGetWeightsOffset(sf);
    const uint32_t indicesAt = xwGetBlendIndicesOffset(sf);
    const bool packedWeights = (sf & XW_FORMAT_WEIGHTS_PACKED) != 0;
    const bool packedNormal = (sf & XW_FORMAT_NORMAL_PACKED) != 0;
    const bool packedTangent = (sf & XW_FORMAT_TANGENT_PACKED) != 0;
    const bool packedBinormal = (sf & XW_FORMAT_BINORMAL_PACKED) != 0;
    const bool outPackedNormal = (df & XW_FORMAT_NORMAL_PACKED) != 0;
    const bool outPackedTangent = (df & XW_FORMAT_TANGENT_PACKED) != 0;
    const bool outPackedBinormal = (df & XW_FORMAT_BINORMAL_PACKED) != 0;
    const SkinVec fixedNormal{0, 0, 1};
    const SkinVec fixedTangent{(sf & XW_FORMAT_REVERSED_TANGENT) ? -1.0f : 1.0f, 0, 0};
    const SkinVec fixedBinormal{0, 1, 0};

    for (int32_t v = 0; v < source->m_Count; ++v) {
        const uint8_t* s = from + int64_t(v) * source->m_Stride;
        uint8_t* d = to + int64_t(v) * copy->m_Stride;
        float w[4];
        SkinReadWeights(w, s + weightsAt, packedWeights);
        XwMatrix m{};
        XwMatrix nm{};
        for (int k = 0; k < 4; ++k) {
            if (!(w[k] > kSkinMinWeight)) continue;
            const int32_t slot = indexed ? s[indicesAt + k] : k;
            if (slot >= n) continue;
            SkinAccumulate(&m, blend[slot], w[k]);
            if (frame) SkinAccumulate(&nm, normal[slot], w[k]);
        }
        SkinVec p;
        std::memcpy(&p, s, 12);
        SkinVec q = SkinApply3x3(m, p);
        q.x += m.m[12];
        q.y += m.m[13];
        q.z += m.m[14];
        std::memcpy(d, &q, 12);
        if (!frame) continue;
        const SkinVec nIn = objectSpace ? fixedNormal : SkinRead3(s + xwGetNormalOffset(sf), packedNormal);
        SkinWrite3(d + xwGetNormalOffset(df), SkinApply3x3(nm, nIn), outPackedNormal);
        if (!tangents) continue;
        const SkinVec tIn = objectSpace ? fixedTangent : SkinRead3(s + xwGetTangentOffset(sf), packedTangent);
        const SkinVec bIn = objectSpace ? fixedBinormal : SkinRead3(s + xwGetBinormalOffset(sf), packedBinormal);
        SkinWrite3(d + xwGetTangentOffset(df), SkinApply3x3(nm, tIn), outPackedTangent);
        SkinWrite3(d + xwGetBinormalOffset(df), SkinApply3x3(nm, bIn), outPackedBinormal);
    }
    buffer->Unlock();
    return 1;
}

int32_t xwSkinInstance(XwObjectInstance* instance, const XwMatrix* palette, int32_t skip) {
    return xwSkinInstanceVisible(instance, palette, nullptr, skip);
}

int32_t xwSkinInstanceVisible(XwObjectInstance* instance, const XwMatrix* palette, const uint32_t* nodeFlags,
                              int32_t skip) {
    const XwObject* object = instance != nullptr ? instance->m_Object.get() : nullptr;
    if (object == nullptr || !(object->m_Flags & XW_OBJECT_DEFORMED)) return 0;
    if (skip != 0) return 1;
    XwListEntry* list = instance->m_VertexArrays.get();
    if (list == nullptr) return 1;
    const int32_t count = object->m_VertexArrayCount;
    int32_t* table = xwGetObjectInstanceNodeTable(instance);
    if (nodeFlags != nullptr && object->m_Revision < 3) {
        // Older data keeps no array-to-node table: the area is rebuilt as visibility marks.
        for (int32_t i = 0; i < count; ++i) table[i] = 0;
        const XwMeshGroup* groups = object->m_MeshGroups.get();
        for (int32_t g = 0; groups && g < object->m_MeshGroupCount; ++g) {
            const XwSubMesh* subs = groups[g].m_SubMeshes.get();
            for (int32_t s = 0; subs && s < groups[g].m_SubMeshCount; ++s) {
                const XwSubMesh& sm = subs[s];
                if (sm.m_VertexArray < 0 || sm.m_VertexArray >= count) continue;
                if (sm.m_Node >= 0 && sm.m_Node < object->m_NodeCount && !(nodeFlags[sm.m_Node] & 0x1))
                    table[sm.m_VertexArray] = 1;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (nodeFlags != nullptr) {
            if (object->m_Revision >= 3) {
                const int32_t node = table[i];
                if (node < 0 || node >= object->m_NodeCount || (nodeFlags[node] & 0x1)) continue;
            } else if (table[i] == 0) {
                continue;
            }
        }
        if (!(list[i].m_Kind & XW_VERTEX_ARRAY_PLAIN)) continue;
        XwVertexArray* copy = list[i].As<XwVertexArray>();
        const XwVertexArray* source = xwObjectVertexArray(object, i);
        if (copy == nullptr || source == nullptr || !(copy->m_Ownership & 0x20) || !xwFormatIsSkinned(source->m_Format))
            continue;
        if (xwCheckSkinnedTable(source, object->m_PaletteSize, i) != 1) continue;
        xwSkinVertexArray(copy, source, palette);
    }
    return 1;
}

void xwSkinInstances(XwObjectInstance* const* instances, const XwMatrix* const* palettes, int32_t skip, int32_t n) {
    for (int32_t i = 0; instances != nullptr && palettes != nullptr && i < n; ++i)
        xwSkinInstance(instances[i], palettes[i], skip);
}
