#include "xw/mesh/xw_mesh_stats.h"

#include <cstring>

#include "xw/mesh/xw_mesh_draw.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"

namespace {

const XwPrimitiveSet* StripSet(const XwObject* object, int32_t index) {
    if (index < 0 || index >= object->m_PrimitiveSetCount) return nullptr;
    const XwListEntry& e = object->m_PrimitiveSets.get()[index];
    return (e.m_Kind & XW_PRIMITIVE_STRIPS) ? e.As<const XwPrimitiveSet>() : nullptr;
}

}  // namespace

void xwClearStats(XwDrawStats* stats) { std::memset(stats, 0, sizeof *stats); }

int32_t xwCountStrips(const XwObject* object, int32_t primitiveSet) {
    const XwPrimitiveSet* set = StripSet(object, primitiveSet);
    return set ? set->m_StripCount : 0;
}

int32_t xwCountStripIndices(const XwObject* object, int32_t primitiveSet, int32_t lengthsMinusOne) {
    const XwPrimitiveSet* set = StripSet(object, primitiveSet);
    if (!set) return 0;
    if (!lengthsMinusOne) return 2 * set->m_IndexCount;
    int32_t sum = 0;
    const uint16_t* lengths = set->m_StripLengths.get();
    for (int32_t i = 0; lengths && i < set->m_StripCount; ++i) sum += lengths[i] - 1;
    return 2 * sum;
}

void xwGatherObjectStats(XwDrawStats* totals, XwDrawStats* drawn, const XwObject* object, uint32_t mask,
                         const uint32_t* nodeFlags) {
    if (!object) return;
    const XwMeshGroup* groups = object->m_MeshGroups.get();
    if (totals) {
        int32_t* t = totals->m_Counters;
        t[XW_STAT_OBJECTS] += 1;
        t[XW_STAT_GROUPS] += object->m_MeshGroupCount;
        t[XW_STAT_NODES] += object->m_NodeCount;
        t[XW_STAT_MATRICES] += object->m_PaletteSize;
        t[XW_STAT_MATERIALS] += object->m_MaterialCount;
        t[XW_STAT_TEXTURE_STAGES] += object->m_StatCount;
        int32_t indices = 0, strips = 0;
        for (int32_t i = 0; i < object->m_PrimitiveSetCount; ++i) {
            if (const XwPrimitiveSet* set = StripSet(object, i)) {
                indices += set->m_IndexCount;
                strips += set->m_StripCount;
            }
        }
        t[XW_STAT_INDICES] = indices;
        t[XW_STAT_STRIPS] = strips;
        for (int32_t g = 0; groups && g < object->m_MeshGroupCount; ++g) t[XW_STAT_SUBMESHES] += groups[g].m_SubMeshCount;
    }
    if (!drawn) return;
    int32_t* d = drawn->m_Counters;
    bool any = false;
    int32_t previousMatrix = -2, previousMaterial = -2;
    for (int32_t g = 0; groups && g < object->m_MeshGroupCount; ++g) {
        if (mask != XW_GROUP_MASK_ALL && !xwGroupSelected(groups[g].m_Flags, mask)) continue;
        d[XW_STAT_GROUPS] += 1;
        const XwSubMesh* subs = groups[g].m_SubMeshes.get();
        for (int32_t i = 0; subs && i < groups[g].m_SubMeshCount; ++i) {
            const XwSubMesh& sub = subs[i];
            if (nodeFlags && sub.m_Node >= 0 && sub.m_Node < object->m_NodeCount && (nodeFlags[sub.m_Node] & 1)) continue;
            const XwVertexArray* va = xwObjectVertexArray(object, sub.m_VertexArray);
            if (va && xwFormatIsSkinned(va->m_Format)) d[XW_STAT_MATRICES] += va->m_PaletteLength;
            else if (sub.m_Matrix != previousMatrix) d[XW_STAT_MATRICES] += 1;
            previousMatrix = sub.m_Matrix;
            if (sub.m_Material != previousMaterial) {
                d[XW_STAT_MATERIALS] += 1;
                const XwListEntry* m = sub.m_Material >= 0 && sub.m_Material < object->m_MaterialCount
                                           ? &object->m_Materials.get()[sub.m_Material]
                                           : nullptr;
                if (m && (m->m_Kind & XW_MATERIAL_STANDARD) && m->m_Item.get())
                    d[XW_STAT_TEXTURE_STAGES] += m->As<const XwMaterial>()->m_StageCount;
                previousMaterial = sub.m_Material;
            }
            if (const XwPrimitiveSet* set = StripSet(object, sub.m_PrimitiveSet)) {
                d[XW_STAT_STRIPS] += set->m_StripCount;
                d[XW_STAT_INDICES] += set->m_IndexCount;
            }
            d[XW_STAT_SUBMESHES] += 1;
            any = true;
        }
    }
    if (any) d[XW_STAT_OBJECTS] += 1;
    int32_t hidden = 0;
    for (int32_t n = 0; nodeFlags && n < object->m_NodeCount; ++n) hidden += nodeFlags[n] & 1;
    d[XW_STAT_NODES] += object->m_NodeCount - hidden;
}
