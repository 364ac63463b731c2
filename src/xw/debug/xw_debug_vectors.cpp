// The vector mode of the mesh debug draws: a line per vertex along its normal, tangent or binormal.
#include <cstring>
#include <vector>

#include "xw/debug/xw_debug_colours.h"
#include "xw/debug/xw_debug_draw.h"
#include "xw/debug/xw_debug_shaders.h"
#include "xw/debug/xw_debug_vertices.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/prim/xw_prim_split.h"

namespace {

// Where a vector kind lives in a format: float offset and packed flag, or the fixed direction of
// object-space normals.
struct DebugVectorSource {
    // When set, direction is the answer for every vertex, and offset and packed are not read.
    bool fixed;
    float direction[3];
    // Counted in bytes from the start of the vertex, since it is added to a byte pointer.
    uint32_t offset;
    bool packed;
};

// Expects a vector that DebugWantedVectors has accepted. It does not check that the component
// exists, so for other vectors the offset has no meaning.
DebugVectorSource DebugSourceOf(int32_t vector, uint32_t format) {
    if (format & XW_FORMAT_OBJECT_SPACE_NORMALS) {
        // In tangent space the three vectors are simply the axes; the reversed flag turns the
        // tangent from (1, 0, 0) into (-1, 0, 0).
        const float s = (format & XW_FORMAT_REVERSED_TANGENT) ? -1.0f : 1.0f;
        switch (vector) {
            case kXwDebugNormal:
                return {true, {0, 0, 1}, 0, false};
            case kXwDebugTangent:
                return {true, {s, 0, 0}, 0, false};
            default:
                return {true, {0, 1, 0}, 0, false};
        }
    }
    switch (vector) {
        case kXwDebugNormal:
            return {false, {}, xwGetNormalOffset(format), (format & XW_FORMAT_NORMAL_PACKED) != 0};
        case kXwDebugTangent:
            // Packed is concluded from the missing float flag. That holds because a tangent is
            // only wanted when the format has one of the two forms; the binormal below works the
            // same way.
            return {false, {}, xwGetTangentOffset(format), (format & XW_FORMAT_TANGENT) == 0};
        default:
            return {false, {}, xwGetBinormalOffset(format), (format & XW_FORMAT_BINORMAL) == 0};
    }
}

void DebugDirection(const DebugVectorSource& source, const uint8_t* vertex, float out[3]) {
    if (source.fixed) {
        std::memcpy(out, source.direction, 12);
    } else if (source.packed) {
        uint32_t packed;
        std::memcpy(&packed, vertex + source.offset, 4);
        xwUnpackVector(out, packed);
    } else {
        std::memcpy(out, vertex + source.offset, 12);
    }
}

// Which vectors the draw mode asks for that the format can show.
void DebugWantedVectors(uint32_t drawMode, uint32_t format, bool wanted[3]) {
    const bool objectSpace = (format & XW_FORMAT_OBJECT_SPACE_NORMALS) != 0;
    const bool normals = objectSpace || (format & (XW_FORMAT_NORMAL | XW_FORMAT_NORMAL_PACKED));
    // Tangent and binormal count only as a pair. With mode 0x300, a format that has a normal and a
    // tangent but no binormal shows the normals alone.
    const bool frame = objectSpace || ((format & (XW_FORMAT_TANGENT | XW_FORMAT_TANGENT_PACKED)) &&
                                       (format & (XW_FORMAT_BINORMAL | XW_FORMAT_BINORMAL_PACKED)));
    wanted[kXwDebugNormal] = normals && (drawMode & 0x100u);
    wanted[kXwDebugTangent] = wanted[kXwDebugBinormal] = normals && frame && (drawMode & 0x200u);
}

}  // namespace

// Gathers the vertices that the strips refer to, then draws one batch of lines per wanted vector.
// The checks on format and stride come first, so that no device buffer is locked when there is
// nothing to draw.
void xwDebugDrawVectors(const XwSubMesh*, const XwListEntry* primitiveSet, XwDrawState* draw) {
    const XwVertexArray* array = xwDebugDrawArray(draw);
    if (!array) return;
    const uint32_t format = array->m_Format;
    bool wanted[3];
    DebugWantedVectors(draw->m_DrawMode, format, wanted);
    if (!wanted[0] && !wanted[1] && !wanted[2]) return;
    // Must pass before any vertex is read: the component offsets come from the format, and with a
    // shorter stride they could reach beyond the vertex.
    if (!xwDebugArrayFits(array)) return;
    XwDebugStripSource strips(primitiveSet);
    XwDebugVertexSource vertices(array);
    // Points into the memory held by vertices, so that object must outlive the drawing below. A
    // vertex used by several strip indices is entered once per index and gets as many lines.
    std::vector<const uint8_t*> points;
    for (const XwDebugStrip& strip : strips.Strips()) {
        for (int32_t i = 0; i < strip.length; ++i)
            if (const uint8_t* v = vertices.Vertex(strip.indices[i])) points.push_back(v);
    }
    if (points.empty()) return;
    // The lines are whole copies of mesh vertices, so they are drawn with the mesh's own
    // declaration. Skinning data is copied along, and both ends of a line carry the same weights.
    xwSetDrawVertexDeclaration(draw->m_VertexArrayEntry);
    const XwShaderProgram* program =
        xwBindDebugShader(kXwDebugMaterialColour, xwDebugSkinningKind(xwDebugDrawGroupFlags(draw), format));
    if (!program) return;
    const uint32_t stride = vertices.Stride();
    for (int32_t vector = 0; vector < 3; ++vector) {
        if (!wanted[vector]) continue;
        xwDebugUploadColour(program, xwDebugGetVectorColour(vector));
        const DebugVectorSource source = DebugSourceOf(vector, format);
        const float length = xwDebugGetVectorLength(vector);
        // Line vertex 2i is vertex i itself, 2i + 1 its copy moved along the vector.
        xwprim::DrawLines(false, int32_t(points.size() * 2), stride,
                          [&](void* out, int32_t first, int32_t count) {
                              auto* o = static_cast<uint8_t*>(out);
                              for (int32_t j = 0; j < count; ++j) {
                                  // The callback may be handed a range that does not begin at 0,
                                  // so the parity is taken from the overall index. Line vertex 5
                                  // belongs to point 2 and is its moved end.
                                  const int32_t line = first + j;
                                  const uint8_t* vertex = points[size_t(line / 2)];
                                  uint8_t* copy = o + size_t(j) * stride;
                                  std::memcpy(copy, vertex, stride);
                                  if (!(line & 1)) continue;
                                  float position[3], direction[3];
                                  // The position is taken to be the first three floats of the
                                  // vertex.
                                  std::memcpy(position, vertex, 12);
                                  DebugDirection(source, vertex, direction);
                                  for (int32_t c = 0; c < 3; ++c) position[c] += direction[c] * length;
                                  std::memcpy(copy, position, 12);
                              }
                          });
    }
}
