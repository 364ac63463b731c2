/*
 * Looks up and checks morph target sets that are used in place. xwValidateMorphTargets walks set,
 * targets, entries and arrays from the outside in, testing each block's span before reading its
 * fields. xwMorphTargetArray then does the lookup for the blend and the working copy; it checks
 * indices but follows the stored pointers as they are, so the set has to be sound beforehand.
 */
#include "xw/morph/xw_morph_data.h"

#include "framework/base/vo_debug.h"
#include "xw/object/xw_vertex_components.h"

namespace {

// [p, p + bytes) inside the image and 4-byte aligned; bytes computed in 64 bits by the caller.
bool MorphSpanInside(const void* p, uint64_t bytes, const void* image, size_t size) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(image);
    if (p == nullptr || at % 4 != 0 || at < begin) return false;
    const uint64_t offset = at - begin;
    // Subtracting after the first test avoids an overflowing sum. In a 100-byte image at offset
    // 96, 4 bytes fit and 8 do not.
    return offset <= size && bytes <= size - offset;
}

// Returns 0 so a check can print and fail in one statement; -1 stands for a level not yet reached.
int32_t MorphReject(const char* what, int32_t target, int32_t array) {
    VoPrintf("xwValidateMorphTargets: %s (target %d, array %d)\n", what, target, array);
    return 0;
}

}  // namespace

const XwMorphTargetArray* xwMorphTargetArray(const XwMorphTargetSet* set, int32_t target, int32_t array,
                                             int32_t objectArrays) {
    if (set == nullptr || target < 0 || target >= set->m_TargetCount || array < 0 || array >= objectArrays)
        return nullptr;
    const XwMorphTarget& t = set->m_Targets.get()[target];
    // A target may list fewer arrays than the object has; the rest count as unchanged.
    if (array >= t.m_ArrayCount) return nullptr;
    const XwMorphArrayEntry& e = t.m_Arrays.get()[array];
    if (!(e.m_Kind & XW_MORPH_ENTRY_HAS_DATA)) return nullptr;
    return e.m_Array.get();
}

int32_t xwValidateMorphTargets(const XwMorphTargetSet* set, const void* image, size_t size) {
    if (!MorphSpanInside(set, sizeof(XwMorphTargetSet), image, size))
        return MorphReject("the set lies outside", -1, -1);
    if (set->m_TargetCount < 0) return MorphReject("negative target count", -1, -1);
    const XwMorphTarget* targets = set->m_Targets.get();
    if (set->m_TargetCount > 0 &&
        !MorphSpanInside(targets, uint64_t(set->m_TargetCount) * sizeof(XwMorphTarget), image, size))
        return MorphReject("the target list lies outside", -1, -1);
    for (int32_t t = 0; t < set->m_TargetCount; ++t) {
        const XwMorphTarget& target = targets[t];
        if (target.m_ArrayCount < 0) return MorphReject("negative array count", t, -1);
        // An empty target may have a null list, which the span check would refuse.
        if (target.m_ArrayCount == 0) continue;
        const XwMorphArrayEntry* entries = target.m_Arrays.get();
        if (!MorphSpanInside(entries, uint64_t(target.m_ArrayCount) * sizeof(XwMorphArrayEntry), image, size))
            return MorphReject("the array entries lie outside", t, -1);
        for (int32_t a = 0; a < target.m_ArrayCount; ++a) {
            // Entries without this bit are never followed by xwMorphTargetArray, so their pointer
            // is not checked.
            if (!(entries[a].m_Kind & XW_MORPH_ENTRY_HAS_DATA)) continue;
            const XwMorphTargetArray* array = entries[a].m_Array.get();
            if (!MorphSpanInside(array, sizeof(XwMorphTargetArray), image, size))
                return MorphReject("the target array lies outside", t, a);
            if (array->m_Count < 0 || array->m_Stride < 0)
                return MorphReject("negative count or stride", t, a);
            // The cast is sound only because negative strides were refused just above.
            if (uint32_t(array->m_Stride) < xwGetMorphVertexSize(array->m_Flags))
                return MorphReject("the stride is smaller than the components", t, a);
            // Two non-negative 32-bit values cannot overflow 64 bits: 100 vertices at stride 24
            // give 2400. A product of zero needs no data pointer.
            const uint64_t bytes = uint64_t(uint32_t(array->m_Count)) * uint32_t(array->m_Stride);
            if (bytes != 0 && !MorphSpanInside(array->m_Data.get(), bytes, image, size))
                return MorphReject("the target data lies outside", t, a);
        }
    }
    return 1;
}
