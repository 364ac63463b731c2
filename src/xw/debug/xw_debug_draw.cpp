#include "xw/debug/xw_debug_draw.h"

#include <cstring>

#include "xw/debug/xw_debug_colours.h"
#include "xw/debug/xw_debug_resources.h"
#include "xw/debug/xw_debug_shaders.h"
#include "xw/debug/xw_debug_vertices.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/prim/xw_prim_split.h"
#include "xw/shader/xw_shader_program.h"
#include "xw/shader/xw_shader_table.h"

namespace {

const XwMaterial* DebugStandardMaterial(const XwDrawState* draw) {
    const XwListEntry* entry = draw->m_MaterialEntry;
    return entry && (entry->m_Kind & XW_MATERIAL_STANDARD) ? entry->As<const XwMaterial>() : nullptr;
}

// The key words of the variant the sub-mesh draws with normally; false when it is not available.
bool DebugNormalVariantKey(const XwDrawState* draw, uint32_t format, uint32_t words[4]) {
    XwShaderFeatures features;
    if (xwBuildShaderFeatures(&features, draw->m_MaterialEntry, draw->m_DrawMode & ~0x7000u,
                              draw->m_DrawOptions, xwDebugDrawGroupFlags(draw), format) < 0)
        return false;
    XwShaderKey key;
    xwPackShaderKey(&key, &features);
    const XwShaderProgram* program = xwFindShader(&key);
    if (!program || !program->m_Compiled) return false;
    for (int32_t i = 0; i < 4; ++i) words[i] = key.Word(i);
    return true;
}

XwDebugColour DebugColourOf(uint32_t mode, const XwDrawState* draw, const XwDebugSubject& base) {
    XwDebugSubject subject = base;
    uint32_t words[4];
    if ((mode & 0x7000u) == 0x7000u)
        subject.shaderKey = DebugNormalVariantKey(draw, subject.vertexFormat, words) ? words : nullptr;
    return xwDebugSubMeshColour(mode, subject);
}

// The strip mode's vertex: position, the weights and indices its skinning kind carries, colour.
void DebugWriteStripVertex(uint8_t* out, const uint8_t* in, uint32_t format, int32_t kind, uint32_t colour) {
    std::memcpy(out, in + xwGetPositionOffset(format), 12);
    uint32_t at = 12;
    if (kind >= 1) {
        float weights[3];
        const uint8_t* w = in + xwGetWeightsOffset(format);
        if (format & XW_FORMAT_WEIGHTS_PACKED) {
            uint32_t packed;
            std::memcpy(&packed, w, 4);
            xwUnpackVector(weights, packed);
        } else {
            std::memcpy(weights, w, 12);
        }
        std::memcpy(out + at, weights, 12);
        at += 12;
    }
    if (kind == 2) {
        std::memcpy(out + at, in + xwGetBlendIndicesOffset(format), 4);
        at += 4;
    }
    std::memcpy(out + at, &colour, 4);
}

// Each strip in two alternating colours, through the ring.
void DebugDrawStripMode(const XwListEntry* primitiveSet, const XwDrawState* draw) {
    const XwVertexArray* array = xwDebugDrawArray(draw);
    XwDebugStripSource strips(primitiveSet);
    if (!array || !strips.Set() || !(strips.Set()->m_Flags & 0x10u)) return;
    const uint32_t format = array->m_Format;
    const int32_t kind = xwDebugSkinningKind(xwDebugDrawGroupFlags(draw), format);
    const uint32_t size = xwDebugVertexSize(kind);
    if (!xwDebugArrayFits(array)) return;
    IDirect3DVertexDeclaration9* declaration = xwDebugGetDeclaration(kind);
    if (!declaration) return;
    xwSetVertexDeclaration(declaration);
    if (!xwBindDebugShader(kXwDebugVertexColour, kind)) return;
    XwDebugVertexSource vertices(array);
    for (size_t k = 0; k < strips.Strips().size(); ++k) {
        const XwDebugStrip& strip = strips.Strips()[k];
        XwDebugColour pair[2];
        xwDebugStripColours(int32_t(k), draw->m_Group, draw->m_SubMesh, pair);
        const uint32_t colours[2] = {xwDebugPackColour(pair[0].r, pair[0].g, pair[0].b, pair[0].a),
                                     xwDebugPackColour(pair[1].r, pair[1].g, pair[1].b, pair[1].a)};
        bool complete = true;
        for (int32_t i = 0; i < strip.length; ++i) complete = complete && vertices.Vertex(strip.indices[i]);
        if (!complete) continue;
        xwprim::DrawTriangles(true, strip.length, size, [&](void* out, int32_t first, int32_t count) {
            auto* o = static_cast<uint8_t*>(out);
            for (int32_t i = 0; i < count; ++i)
                DebugWriteStripVertex(o + size_t(i) * size, vertices.Vertex(strip.indices[first + i]), format,
                                      kind, colours[(first + i) & 1]);
        });
    }
}

}  // namespace

void xwDebugDrawColoured(uint32_t mode, const XwSubMesh*, const XwListEntry* primitiveSet,
                         XwDrawState* draw) {
    if ((mode & 0x7000u) == 0x3000u) {
        DebugDrawStripMode(primitiveSet, draw);
        return;
    }
    const XwVertexArray* array = xwDebugDrawArray(draw);
    if (!array) return;
    const XwMaterial* material = DebugStandardMaterial(draw);
    const XwDebugSubject subject{draw->m_Group,    draw->m_SubMesh,
                                 draw->m_Material, material ? material->m_StageCount : -1,
                                 array->m_Format,  nullptr};
    const XwDebugColour colour = DebugColourOf(mode, draw, subject);
    const int32_t kind = material ? xwDebugSkinningKind(xwDebugDrawGroupFlags(draw), array->m_Format) : 0;
    xwSetDrawVertexDeclaration(draw->m_VertexArrayEntry);
    const XwShaderProgram* program = xwBindDebugShader(kXwDebugMaterialColour, kind);
    if (!program) return;
    if (material) xwDebugUploadColour(program, colour);
    xwDrawStrips(draw->m_VertexArrayEntry, primitiveSet);
}
