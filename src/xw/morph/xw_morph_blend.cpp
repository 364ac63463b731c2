/*
 * Rebuilds the morphed vertex arrays of a working copy on the CPU and uploads them.
 * xwBlendMorphTargets pairs work and base arrays by index, copies the base vertices over the work
 * data, lets BlendTarget add each weighted target, renormalises directions on request and then
 * fills the vertex buffer. BlendTarget turns the work format and the target flags into byte
 * offsets and calls one blend per component, which steps through the three arrays by their own
 * strides. The base copy has to come first: the blends add to what the work array holds, while
 * differences are taken against the untouched base.
 */
#include "xw/morph/xw_morph_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9_object.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"

namespace {

struct MorphVec3 {
    float v[3];
};

// Goes through memcpy because p is a byte address inside a vertex, with no alignment promised for
// a float.
MorphVec3 LoadVec3(const uint8_t* p) {
    MorphVec3 r;
    std::memcpy(r.v, p, sizeof r.v);
    return r;
}

void StoreVec3(uint8_t* p, const MorphVec3& r) {
    std::memcpy(p, r.v, sizeof r.v);
}

uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void StoreWord(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, sizeof w);
}

// Truncation toward zero that stays defined for values a damaged target can produce.
int32_t MorphTruncate(float v) {
    // The negated test also catches NaN, which fails both comparisons, so NaN and the infinities
    // give 0 instead of an undefined cast.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<int32_t>(v);
}

// Puts x into bits 0-9, y into 10-19 and z into 20-29, each as the low ten bits of a
// two's-complement value. (1, 0, -0.5) scales to 511, 0 and -255 (truncated from -255.5), stored
// as 0x1FF, 0 and 0x301, so the word is 0x301001FF. Bits 30 and 31 come out zero whatever the
// unpacked word held there.
uint32_t PackVector(const MorphVec3& r) {
    const uint32_t x = uint32_t(MorphTruncate(r.v[0] * 511.0f)) & 0x3FF;
    const uint32_t y = uint32_t(MorphTruncate(r.v[1] * 511.0f)) & 0x3FF;
    const uint32_t z = uint32_t(MorphTruncate(r.v[2] * 511.0f)) & 0x3FF;
    return x | (y << 10) | (z << 20);
}

MorphVec3 UnpackVector(uint32_t word) {
    MorphVec3 r;
    xwUnpackVector(r.v, word);
    return r;
}

float ClampUnit(float c) {
    // Negating the comparison sends NaN to 0 as well.
    return !(c > 0.0f) ? 0.0f : (c > 1.0f ? 1.0f : c);
}

// The vertices a target walks in a work array: never past the working array's own count.
int32_t MorphVertexCount(const XwVertexArray* work, const XwMorphTargetArray* target) {
    // A negative count gives no iterations. With 100 working vertices and 80 in the target, 80 are
    // blended and the last 20 keep their values.
    return std::max(0, std::min(work->m_Count, target->m_Count));
}

// A direction component (normal, tangent or binormal): float or packed 10:10:10 in the work
// array, always three floats in the target; the absolute bit adds (T - B) * w, the delta bit T * w.
void BlendDirection(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                    uint8_t* w, const uint8_t* b, const uint8_t* t, float weight, uint32_t floatBit,
                    uint32_t packedBit, uint32_t absoluteBit) {
    const uint32_t format = work->m_Format;
    const bool absolute = (target->m_Flags & absoluteBit) != 0;
    const int32_t n = MorphVertexCount(work, target);
    for (int32_t i = 0; i < n; ++i, w += work->m_Stride, b += base->m_Stride, t += target->m_Stride) {
        const MorphVec3 tv = LoadVec3(t);
        MorphVec3 wv;
        MorphVec3 bv;
        // The float bit wins if a format has both. Base is decoded by the work format, which
        // relies on BlendableArray having found the two formats equal.
        if (format & floatBit) {
            wv = LoadVec3(w);
            bv = LoadVec3(b);
        } else if (format & packedBit) {
            wv = UnpackVector(LoadWord(w));
            bv = UnpackVector(LoadWord(b));
        } else {
            // Without this component in the format, the offset the caller computed has no vector
            // behind it, so nothing may be written.
            return;
        }
        // The difference is taken against the base, not the running result, so targets add up
        // independently: from base 0.2, absolute targets 0.6 and 0.4 at weight 0.5 add 0.2 and
        // 0.1, giving 0.5.
        for (int k = 0; k < 3; ++k) wv.v[k] += (absolute ? tv.v[k] - bv.v[k] : tv.v[k]) * weight;
        if (format & floatBit) {
            StoreVec3(w, wv);
        } else {
            // Packed vectors are truncated again after each target, so the next target starts from
            // the ten-bit value, not from the exact sum.
            StoreWord(w, PackVector(wv));
        }
    }
}

// Colours have no delta form: each channel adds target minus base, weighted. The clamp before
// scaling makes a sum of 1.3 store 255 instead of wrapping in the byte mask, and 0.5 becomes
// 127.5, stored as 127. Since the clamp applies per target, excess from one target is gone before
// the next is added, so the result can depend on target order.
void BlendColor(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target, uint8_t* w,
                const uint8_t* b, const uint8_t* t, float weight) {
    const int32_t n = MorphVertexCount(work, target);
    for (int32_t i = 0; i < n; ++i, w += work->m_Stride, b += base->m_Stride, t += target->m_Stride) {
        float wc[4], bc[4], tc[4];
        xwUnpackColor(wc, LoadWord(w));
        xwUnpackColor(bc, LoadWord(b));
        xwUnpackColor(tc, LoadWord(t));
        uint32_t channel[4];
        for (int k = 0; k < 4; ++k)
            channel[k] = uint32_t(MorphTruncate(ClampUnit(wc[k] + (tc[k] - bc[k]) * weight) * 255.0f)) & 0xFF;
        // (r, g, b, a) back into A8R8G8B8.
        StoreWord(w, (channel[3] << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2]);
    }
}

// Rescales each vector to length 1 in place, in whichever encoding the format names: (0, 3, 4) has
// length 5 and becomes (0, 0.6, 0.8). Unlike the blends it walks the work array's full count,
// including vertices no target reached.
void RenormalizeDirection(XwVertexArray* work, uint32_t offset, uint32_t floatBit, uint32_t packedBit) {
    const uint32_t format = work->m_Format;
    if (!(format & (floatBit | packedBit))) return;
    uint8_t* p = work->m_Data.get();
    if (p == nullptr) return;
    p += offset;
    for (int32_t i = 0; i < work->m_Count; ++i, p += work->m_Stride) {
        MorphVec3 v = (format & floatBit) ? LoadVec3(p) : UnpackVector(LoadWord(p));
        const float length = std::sqrt(v.v[0] * v.v[0] + v.v[1] * v.v[1] + v.v[2] * v.v[2]);
        // Skips the division for a zero vector, and for a NaN length, which also fails this test.
        if (length > 0.0f)
            for (float& c : v.v) c /= length;
        if (format & floatBit) {
            StoreVec3(p, v);
        } else {
            StoreWord(p, PackVector(v));
        }
    }
}

// Number of texture-coordinate sets in the format; a field value outside 1..4 counts as none, so
// the loop in BlendTarget does not run.
int32_t MorphTexCoordSets(uint32_t format) {
    const uint32_t sets = (format & XW_FORMAT_UV_SET_MASK) >> 16;
    return sets >= 1 && sets <= 4 ? int32_t(sets) : 0;
}

// Applies one target to one array. A component is blended when both the parts mask and the
// target's flags name it; whether the work format has it is tested inside the component blends,
// except for texture coordinates, which are decided here.
void BlendTarget(XwVertexArray* W, const XwVertexArray* B, const XwMorphTargetArray* T, float weight,
                 uint32_t parts) {
    uint8_t* w = W->m_Data.get();
    const uint8_t* b = B->m_Data.get();
    const uint8_t* t = T->m_Data.get();
    if (t == nullptr || T->m_Count <= 0) return;
    const uint32_t f = W->m_Format;
    const uint32_t tf = T->m_Flags;
    if ((parts & XW_BLEND_POSITIONS) && (tf & XW_MORPH_POSITION))
        xwBlendMorphPositions(W, B, T, w, b, t + xwGetMorphPositionOffset(tf), weight);
    if ((parts & XW_BLEND_NORMALS) && (tf & XW_MORPH_NORMAL)) {
        // One offset serves work and base because their formats match; the target's layout follows
        // from its own flags and needs a separate offset.
        const uint32_t o = xwGetNormalOffset(f);
        xwBlendMorphNormals(W, B, T, w + o, b + o, t + xwGetMorphNormalOffset(tf), weight);
    }
    if ((parts & XW_BLEND_TANGENTS) && (tf & XW_MORPH_TANGENT)) {
        const uint32_t o = xwGetTangentOffset(f);
        xwBlendMorphTangents(W, B, T, w + o, b + o, t + xwGetMorphTangentOffset(tf), weight);
    }
    if ((parts & XW_BLEND_BINORMALS) && (tf & XW_MORPH_BINORMAL)) {
        const uint32_t o = xwGetBinormalOffset(f);
        xwBlendMorphBinormals(W, B, T, w + o, b + o, t + xwGetMorphBinormalOffset(tf), weight);
    }
    if ((parts & XW_BLEND_COLOR0) && (tf & XW_MORPH_COLOR0)) {
        const uint32_t o = xwGetColor0Offset(f);
        xwBlendMorphColor0(W, B, T, w + o, b + o, t + xwGetMorphColor0Offset(tf), weight);
    }
    if ((parts & XW_BLEND_COLOR1) && (tf & XW_MORPH_COLOR1)) {
        const uint32_t o = xwGetColor1Offset(f);
        xwBlendMorphColor1(W, B, T, w + o, b + o, t + xwGetMorphColor1Offset(tf), weight);
    }
    // Float sets only: half-float coordinates keep the base values.
    if ((f & XW_FORMAT_UV_ENCODING_MASK) != 0) return;
    const uint32_t first = xwGetTexCoordOffset(f);
    // Each float set takes 8 bytes, so set k lies at first + 8k. With two sets, k runs 1 then 0,
    // testing part bits 0x80 and 0x40. The sets do not overlap, so their order does not matter.
    for (int32_t k = MorphTexCoordSets(f) - 1; k >= 0; --k) {
        if (!(parts & (XW_BLEND_TEXCOORD0 << k)) || !(tf & (XW_MORPH_TEXCOORD0 << k))) continue;
        const uint32_t o = first + uint32_t(k) * 8;
        xwBlendMorphTexCoords(W, B, T, w + o, b + o, t + xwGetMorphTexCoordOffset(tf, k), weight);
    }
}

void UploadWorkArray(const XwVertexArray* W) {
    auto* buffer = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(W->m_VertexBuffer));
    // A handle that does not resolve to a vertex buffer leaves the result in the array's own data
    // only.
    if (buffer == nullptr) return;
    void* bytes = nullptr;
    // Offset and size 0 lock the whole buffer. Discard drops the previous contents, so the full
    // array has to be written each time, not just the changed vertices; Direct3D 9 expects a
    // dynamic buffer for this flag.
    if (buffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD) != D3D_OK || bytes == nullptr) return;
    std::memcpy(bytes, W->m_Data.get(), size_t(W->m_Count) * size_t(W->m_Stride));
    buffer->Unlock();
}

// A work array the blend may rewrite: a plain copy of the base array with its own data, and a
// stride that holds every component its format names.
bool BlendableArray(const XwVertexArray* W, const XwVertexArray* B) {
    if (W == nullptr || B == nullptr || W->m_Data.get() == nullptr || B->m_Data.get() == nullptr)
        return false;
    // Equal format, stride and count let one offset and one vertex index address both arrays, and
    // keep the whole-array copy from the base within both.
    if (W->m_Format != B->m_Format || W->m_Stride != B->m_Stride || W->m_Count != B->m_Count) return false;
    return W->m_Count > 0 && W->m_Stride > 0 && xwGetVertexSize(W->m_Format) <= uint32_t(W->m_Stride);
}

}  // namespace

void xwBlendMorphPositions(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                           uint8_t* w, const uint8_t* b, const uint8_t* t, float weight) {
    if (!(work->m_Format & XW_FORMAT_POSITION)) return;
    // Bit 0x1 marks absolute positions. With base 2 and weight 0.5, an absolute 5 and a delta of 3
    // both add 1.5.
    const bool absolute = (target->m_Flags & 0x1) != 0;
    const int32_t n = MorphVertexCount(work, target);
    for (int32_t i = 0; i < n; ++i, w += work->m_Stride, b += base->m_Stride, t += target->m_Stride) {
        MorphVec3 wv = LoadVec3(w);
        const MorphVec3 bv = LoadVec3(b);
        const MorphVec3 tv = LoadVec3(t);
        for (int k = 0; k < 3; ++k) wv.v[k] += (absolute ? tv.v[k] - bv.v[k] : tv.v[k]) * weight;
        StoreVec3(w, wv);
    }
}

void xwBlendMorphNormals(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                         uint8_t* w, const uint8_t* b, const uint8_t* t, float weight) {
    // 0x4 is the absolute bit for normals; when it is clear the target's vectors are added as
    // deltas. Tangents and binormals pass their own bits the same way.
    BlendDirection(work, base, target, w, b, t, weight, XW_FORMAT_NORMAL, XW_FORMAT_NORMAL_PACKED, 0x4);
}

void xwBlendMorphTangents(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                          uint8_t* w, const uint8_t* b, const uint8_t* t, float weight) {
    BlendDirection(work, base, target, w, b, t, weight, XW_FORMAT_TANGENT, XW_FORMAT_TANGENT_PACKED,
                   0x100000);
}

void xwBlendMorphBinormals(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                           uint8_t* w, const uint8_t* b, const uint8_t* t, float weight) {
    BlendDirection(work, base, target, w, b, t, weight, XW_FORMAT_BINORMAL, XW_FORMAT_BINORMAL_PACKED,
                   0x400000);
}

void xwBlendMorphColor0(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                        uint8_t* w, const uint8_t* b, const uint8_t* t, float weight) {
    if (work->m_Format & XW_FORMAT_COLOR0) BlendColor(work, base, target, w, b, t, weight);
}

void xwBlendMorphColor1(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                        uint8_t* w, const uint8_t* b, const uint8_t* t, float weight) {
    if (work->m_Format & XW_FORMAT_COLOR1) BlendColor(work, base, target, w, b, t, weight);
}

void xwBlendMorphTexCoords(XwVertexArray* work, const XwVertexArray* base, const XwMorphTargetArray* target,
                           uint8_t* w, const uint8_t* b, const uint8_t* t, float weight) {
    // Does not look at the work format: the caller must point w and b at an existing pair of
    // floats, as BlendTarget does by leaving out half-float and missing sets.
    const int32_t n = MorphVertexCount(work, target);
    for (int32_t i = 0; i < n; ++i, w += work->m_Stride, b += base->m_Stride, t += target->m_Stride) {
        float wv[2], bv[2], tv[2];
        std::memcpy(wv, w, sizeof wv);
        std::memcpy(bv, b, sizeof bv);
        std::memcpy(tv, t, sizeof tv);
        // Always treated as absolute: base 0.25, target 0.75 and weight 0.5 add 0.25.
        for (int k = 0; k < 2; ++k) wv[k] += (tv[k] - bv[k]) * weight;
        std::memcpy(w, wv, sizeof wv);
    }
}

void xwRenormalizeMorphNormals(XwVertexArray* work) {
    RenormalizeDirection(work, xwGetNormalOffset(work->m_Format), XW_FORMAT_NORMAL, XW_FORMAT_NORMAL_PACKED);
}

void xwRenormalizeMorphTangents(XwVertexArray* work) {
    RenormalizeDirection(work, xwGetTangentOffset(work->m_Format), XW_FORMAT_TANGENT,
                         XW_FORMAT_TANGENT_PACKED);
}

void xwRenormalizeMorphBinormals(XwVertexArray* work) {
    RenormalizeDirection(work, xwGetBinormalOffset(work->m_Format), XW_FORMAT_BINORMAL,
                         XW_FORMAT_BINORMAL_PACKED);
}

// Expects one weight per target. Arrays that cannot be blended are skipped silently, and the
// returned count still includes them.
int32_t xwBlendMorphTargets(XwObject* work, const XwObject* base, const XwMorphTargetSet* targets,
                            const float* weights, uint32_t parts) {
    if (work == nullptr || base == nullptr) return 0;
    const int32_t arrays = std::min(base->m_VertexArrayCount, work->m_VertexArrayCount);
    const XwListEntry* workList = work->m_VertexArrays.get();
    const XwListEntry* baseList = base->m_VertexArrays.get();
    // Without targets or weights the loop below still resets the arrays to the base, renormalises
    // if asked and uploads them.
    const int32_t targetCount = targets != nullptr && weights != nullptr ? targets->m_TargetCount : 0;
    for (int32_t i = 0; i < arrays; ++i) {
        // A shared entry is the base object's own array: no target touches it.
        if (workList[i].m_Item == baseList[i].m_Item) continue;
        if (!(workList[i].m_Kind & XW_VERTEX_ARRAY_PLAIN) || !(baseList[i].m_Kind & XW_VERTEX_ARRAY_PLAIN))
            continue;
        XwVertexArray* W = workList[i].As<XwVertexArray>();
        const XwVertexArray* B = baseList[i].As<const XwVertexArray>();
        if (!BlendableArray(W, B)) continue;
        // Starting again from the base on every call keeps the weighted sums of earlier calls from
        // piling up.
        std::memcpy(W->m_Data.get(), B->m_Data.get(), size_t(W->m_Count) * size_t(W->m_Stride));
        for (int32_t j = 0; j < targetCount; ++j) {
            if (weights[j] == 0.0f) continue;
            // The array index i must mean the same array in the object and in each target's entry
            // list.
            const XwMorphTargetArray* T = xwMorphTargetArray(targets, j, i, base->m_VertexArrayCount);
            if (T != nullptr) BlendTarget(W, B, T, weights[j], parts);
        }
        // Runs after the last target because each contribution changes the vector's length.
        if (parts & XW_BLEND_RENORMALIZE_NORMALS) xwRenormalizeMorphNormals(W);
        if (parts & XW_BLEND_RENORMALIZE_TANGENTS) xwRenormalizeMorphTangents(W);
        if (parts & XW_BLEND_RENORMALIZE_BINORMALS) xwRenormalizeMorphBinormals(W);
        UploadWorkArray(W);
    }
    return base->m_VertexArrayCount;
}
