// Drawing a queued immediate primitive inside its entry's callback. Screen-space codes are
// transformed on the CPU, in place, with one depth per record.
#include <cmath>
#include <cstring>

#include "scenegfx/draw/ka_prim_record.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/prim/ka_prim_texture.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_lines.h"
#include "xw/prim/xw_prim.h"
#include "xw/shader/xw_shader_uniforms.h"

namespace {

// Views the converted vertices as equal runs. The strip count comes from an integer division, so
// leftover vertices are dropped: 10 vertices at 4 per strip give 2 strips, and the last 2 are not
// drawn.
struct PrimRecordStrips {
    const uint8_t* base;
    int32_t stride;
    int32_t perStrip;
    int32_t strips;
    const void* Strip(int32_t k) const { return base + static_cast<int64_t>(k) * perStrip * stride; }
};

// Splits 0xAARRGGBB into red, green, blue, alpha from 0 to 1: 0x80FF0000 gives (1, 0, 0, 0.502).
void PrimRecordColorFloats(uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// The drawing depth: the transformed depth limited to -near of the drawing environment's camera.
float PrimRecordScreenDepth(const KaPrimRecord& record, const KaMatrix* view, int32_t stride) {
    // This overwrites the vertices with their transformed positions, so it must run exactly once
    // per record and before any strip is read. Only the first vertex's depth counts. With a limit
    // of -0.1, a depth of -5 stays and a depth of 0 becomes -0.1.
    float depth = KaTransform2DVertices(view, record.count, stride, record.vertices, record.depth);
    float limit = KaDrawingEnvDepthLimit();
    return depth < limit ? depth : limit;
}

// The line readers take plain positions: the converted vertices are packed down in place to
// their first `keepWords` words (the record is drawn once).
void PrimRecordPackPositions(KaPrimRecord& record, int32_t stride, int32_t keepWords) {
    auto* bytes = static_cast<uint8_t*>(record.vertices);
    for (int32_t i = 0; i < record.count; ++i) {
        // Source and destination can overlap, hence memmove: from 16 bytes down to 12, vertex 1
        // moves from byte 16 to byte 12. Going upwards is required, since each write then lands at
        // or below its own source and leaves later vertices intact.
        std::memmove(bytes + static_cast<int64_t>(i) * keepWords * 4, bytes + static_cast<int64_t>(i) * stride,
                     static_cast<size_t>(keepWords) * 4);
    }
}

struct PrimRecordQuadVertex {
    float x, y;
    uint32_t color;  // 0xRRGGBBAA
};

// Turns each segment into its own four-vertex strip, pushed out sideways by half the width;
// neighbouring segments get no joint. For (0,0) to (10,0) at width 4, half is 2, a is 0 and b is
// 2, giving (0,2), (0,-2), (10,2), (10,-2).
void PrimRecordWideLines(const KaPrimRecord& record, const PrimRecordStrips& strips, float depth, bool perVertex) {
    float half = (record.attr != nullptr ? record.attr->lineWidth : 0.5f) * 0.5f;
    // The record colour is rotated to match the converted vertex colours: 0x80FF0000 becomes
    // 0xFF000080.
    uint32_t single = record.color << 8 | record.color >> 24;
    for (int32_t k = 0; k < strips.strips; ++k) {
        const auto* strip = static_cast<const uint8_t*>(strips.Strip(k));
        for (int32_t i = 1; i < strips.perStrip; ++i) {
            float p0[2], p1[2];
            uint32_t c0 = single, c1 = single;
            std::memcpy(p0, strip + static_cast<int64_t>(i - 1) * strips.stride, 8);
            std::memcpy(p1, strip + static_cast<int64_t>(i) * strips.stride, 8);
            if (perVertex) {
                // Only the 12-byte layout has a colour at byte 8. In the 8-byte layout that offset
                // is already the next vertex's x, so perVertex must be false there.
                std::memcpy(&c0, strip + static_cast<int64_t>(i - 1) * strips.stride + 8, 4);
                std::memcpy(&c1, strip + static_cast<int64_t>(i) * strips.stride + 8, 4);
            }
            float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
            float length = std::sqrt(dx * dx + dy * dy);
            // Skips coinciding points, which would divide by zero; the negated test also catches
            // NaN.
            if (!(length > 0.0f)) continue;
            float k2 = half / length, a = k2 * dy, b = k2 * dx;
            PrimRecordQuadVertex quad[4] = {{p0[0] - a, p0[1] + b, c0},
                                            {p0[0] + a, p0[1] - b, c0},
                                            {p1[0] - a, p1[1] + b, c1},
                                            {p1[0] + a, p1[1] - b, c1}};
            xwPrimDraw(1, quad, 4, depth);
        }
    }
}

bool PrimRecordIsTextured(int32_t type) {
    switch (type) {
        case 2: case 3: case 4: case 5: case 8: case 9: case 20: case 21: case 24: case 25: return true;
        default: return false;
    }
}

}  // namespace

// Rewrites only the first 8 bytes of each vertex, so colour and texture words survive. There is no
// division by w. With null vertices or a zero count nothing is written, and the result is m[10] *
// z + m[14].
float KaTransform2DVertices(const KaMatrix* matrix, int32_t count, int32_t stride, void* vertices, float z) {
    const float* m = matrix->m;
    auto* bytes = static_cast<uint8_t*>(vertices);
    float first[2] = {0.0f, 0.0f};
    // The first position is saved here because the loop overwrites it, while the returned depth
    // needs the untransformed values.
    if (bytes != nullptr && count > 0) std::memcpy(first, bytes, 8);
    for (int32_t i = 0; bytes != nullptr && i < count; ++i) {
        float xy[2];
        uint8_t* at = bytes + static_cast<int64_t>(i) * stride;
        std::memcpy(xy, at, 8);
        float out[2] = {m[0] * xy[0] + m[4] * xy[1] + m[8] * z + m[12], m[1] * xy[0] + m[5] * xy[1] + m[9] * z + m[13]};
        std::memcpy(at, out, 8);
    }
    return m[2] * first[0] + m[6] * first[1] + m[10] * z + m[14];
}

// Returns 0 when there is no record or the pass is not the record's own; the vertices then stay in
// place for the right pass. Otherwise it returns 1, even if the code is unknown and nothing was
// drawn.
int32_t KaDrawPrimRecord(KaQmxEnvEntry* entry, KaEnv*, int32_t pass) {
    auto* record = entry != nullptr ? static_cast<KaPrimRecord*>(entry->GetData()) : nullptr;
    if (record == nullptr) return 0;
    KaFlushRenderState();
    if ((record->blend == 0 && pass != 1) || (record->blend != 0 && pass != 2)) return 0;
    if (record->texture != nullptr) record->texture->Prepare();
    if (record->blendMode == 4) {
        xwPrimSetAlphaBlend(0);
    } else {
        // Modes other than 3 and 4 are reported but still drawn with the same blend setting as 3.
        if (record->blendMode != 3) KaReportError(3, 119);
        xwPrimSetAlphaBlend(1);
    }
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float ambient[3] = {0.2f, 0.2f, 0.2f};
    xwSetPrimMaterial(diffuse, ambient, 0.0f);
    const KaMatrix* view = entry->GetViewMatrix();
    xwPrimSetMatrix(reinterpret_cast<const XwMatrix*>(view));
    if (PrimRecordIsTextured(record->type) && record->texture != nullptr) KaPrimSelectUnitTexture(record->texture);

    int32_t type = record->type;
    // Clearing the lowest bit folds each pair into one case, such as 25 into 24. The two need no
    // separate path because perStrip already holds the strip length.
    int32_t pair = type & ~1;
    int32_t size = KaPrimConvertedSize(type);
    bool known = size != 0;
    if (!known) {
        KaReportError(3, 119);
    } else if (record->vertices != nullptr && record->perStrip > 0) {
        PrimRecordStrips strips{static_cast<const uint8_t*>(record->vertices), size, record->perStrip,
                                record->count / record->perStrip};
        int32_t blend = record->blend;
        float rgba[4];
        switch (pair) {
            case 0:
            case 2:
            case 22:
            case 24: {
                int32_t format = pair == 0 ? 2 : pair == 2 ? 4 : pair == 22 ? 1 : 3;
                xwPrimBeginVertexType(format, blend, pair >= 22 ? 1 : 0, 0);
                for (int32_t k = 0; k < strips.strips; ++k) xwPrimDrawVertexType(1, strips.Strip(k), strips.perStrip);
                xwRestoreRenderStates();
                break;
            }
            case 6:
            case 8: {
                xwPrimBegin(pair == 6 ? kXwPrimModeColor : kXwPrimModeTextured, blend);
                // The primitive texture mode has no read-back; textured screen strips leave it at (0, 0, 0, 0).
                if (pair == 8) xwPrimSetTextureMode(0, 0, 0, 0);
                // The transform has to precede the loop, which hands the same memory to the draw
                // calls.
                float depth = PrimRecordScreenDepth(*record, view, size);
                for (int32_t k = 0; k < strips.strips; ++k) xwPrimDraw(1, strips.Strip(k), strips.perStrip, depth);
                xwPrimEnd();
                break;
            }
            case 10:
                PrimRecordColorFloats(record->color, rgba);
                xwBeginLines3D(rgba, blend);
                for (int32_t k = 0; k < strips.strips; ++k) {
                    xwDrawLines3D(1, static_cast<const float*>(strips.Strip(k)), strips.perStrip);
                }
                xwEndLines3D();
                break;
            case 12: {
                // Lines take one colour: the first vertex's (stored rotated).
                uint32_t first;
                // The colour must be read before packing: at 12 bytes per vertex, byte 12 becomes
                // the x of vertex 1.
                std::memcpy(&first, strips.base + 12, 4);
                // Undoes the rotation, so 0xFF000080 is read as 0x80FF0000 again.
                PrimRecordColorFloats(first >> 8 | first << 24, rgba);
                PrimRecordPackPositions(*record, size, 3);
                xwBeginLines3D(rgba, blend);
                PrimRecordStrips packed{strips.base, 12, strips.perStrip, strips.strips};
                for (int32_t k = 0; k < packed.strips; ++k) {
                    xwDrawLines3D(1, static_cast<const float*>(packed.Strip(k)), packed.perStrip);
                }
                xwEndLines3D();
                break;
            }
            case 16:
            case 18: {
                // 18/19 carry per-vertex colours the line reader cannot take: the record colour
                // (the first vertex's) draws the whole record.
                float depth = PrimRecordScreenDepth(*record, view, size);
                // Packing comes after the transform, which still steps by the converted size.
                // Codes 16/17 are already 8 bytes per vertex and need none.
                if (pair == 18) PrimRecordPackPositions(*record, size, 2);
                PrimRecordColorFloats(record->color, rgba);
                xwBeginLines2D(rgba, blend);
                PrimRecordStrips packed{strips.base, 8, strips.perStrip, strips.strips};
                for (int32_t k = 0; k < packed.strips; ++k) {
                    xwDrawLines2D(1, static_cast<const float*>(packed.Strip(k)), packed.perStrip, depth);
                }
                xwEndLines2D();
                break;
            }
            case 36:
            case 38: {
                xwPrimBegin(kXwPrimModeColor, blend);
                float depth = PrimRecordScreenDepth(*record, view, size);
                PrimRecordWideLines(*record, strips, depth, pair == 38);
                xwPrimEnd();
                break;
            }
            default: KaReportError(3, 119); break;
        }
    }
    // Marks the record as used up. A second draw would transform positions that are already
    // transformed, or read packed data with the old stride.
    record->vertices = nullptr;
    return 1;
}
