/*
 * Builds, measures and releases the working copies that the morph blend writes to. A selective
 * copy is one block holding the object header, its array list, then a header and vertex data for
 * each morphed array; a full copy duplicates the object with its buffers. xwGetMorphWorkSize and
 * xwCreateMorphWork apply the same xwIsMorphedArray test, so they need the same object, targets
 * and request. Ownership bits set during creation tell xwReleaseMorphWork which device buffers
 * belong to the copy and which to the source.
 */
#include "xw/morph/xw_morph_work.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/object/xw_device_buffers.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/object/xw_vertex_components.h"

namespace {

// Indexed by request bit number, so the order is fixed by the request bits; the last four entries
// are texture-coordinate sets 0..3.
constexpr uint32_t kMorphRequestTable[10] = {
    XW_MORPH_POSITION, XW_MORPH_NORMAL, XW_MORPH_TANGENT, XW_MORPH_BINORMAL, XW_MORPH_COLOR0,
    XW_MORPH_COLOR1,   0x10000,         0x20000,          0x40000,           0x80000,
};
constexpr uint32_t kMorphArrayOwnership = XW_OWNS_BUFFER | XW_MORPH_OWNS_ARRAY | 0x1;  // 0x91

// Non-positive counts or strides give 0, which also makes the unsigned casts valid.
uint64_t MorphArrayBytes(const XwVertexArray* a) {
    if (a->m_Count <= 0 || a->m_Stride <= 0) return 0;
    return uint64_t(uint32_t(a->m_Count)) * uint32_t(a->m_Stride);
}

const XwVertexArray* MorphPlainArray(const XwObject* object, int32_t i) {
    const XwListEntry& e = object->m_VertexArrays.get()[i];
    return (e.m_Kind & XW_VERTEX_ARRAY_PLAIN) ? e.As<const XwVertexArray>() : nullptr;
}

// Copies everything whatever the targets change, then marks each array and primitive set as the
// copy's own so that the release can recognise them.
int32_t CreateFullWork(void* work, const XwObject* object) {
    const int32_t size = xwCopyObjectWithBuffers(work, object, 0);
    if (size <= 0) return 0;
    auto* copy = static_cast<XwObject*>(work);
    copy->m_Flags |= XW_OBJECT_MORPH_WORK;
    for (int32_t i = 0; i < copy->m_VertexArrayCount; ++i)
        if (XwVertexArray* a = xwObjectVertexArray(copy, i)) a->m_Ownership |= XW_MORPH_OWNS_COPY;
    for (int32_t i = 0; i < copy->m_PrimitiveSetCount; ++i)
        if (XwPrimitiveSet* s = xwObjectPrimitiveSet(copy, i)) s->m_Runtime |= XW_MORPH_OWNS_SET;
    return size;
}

}  // namespace

// Request 0x41 gives XW_MORPH_POSITION | 0x10000. Bits from 0x400 up, such as the full-copy bit,
// select no component.
uint32_t xwMorphRequestFlags(uint32_t request) {
    uint32_t flags = 0;
    for (int bit = 0; bit < 10; ++bit)
        if (request & (1u << bit)) flags |= kMorphRequestTable[bit];
    return flags;
}

int32_t xwIsMorphedArray(const XwObject* object, const XwMorphTargetSet* targets, int32_t array,
                         uint32_t request) {
    if (object == nullptr || targets == nullptr) return 0;
    const uint32_t wanted = xwMorphRequestFlags(request);
    for (int32_t j = 0; j < targets->m_TargetCount; ++j) {
        const XwMorphTargetArray* t = xwMorphTargetArray(targets, j, array, object->m_VertexArrayCount);
        if (t != nullptr && (t->m_Flags & wanted) != 0) return 1;
    }
    return 0;
}

// One morphed array of 100 vertices at stride 32 adds 48 + 3200 = 3248 bytes to the header and
// list. Any change to the layout must be made in xwCreateMorphWork too.
int32_t xwGetMorphWorkSize(const XwObject* object, const XwMorphTargetSet* targets, uint32_t request) {
    if (object == nullptr) return -1;
    if (request & XW_MORPH_REQUEST_FULL_COPY) return xwGetObjectBufferCopySize(object, 0);
    const int32_t arrays = object->m_VertexArrayCount > 0 ? object->m_VertexArrayCount : 0;
    uint64_t size = sizeof(XwObject) + uint64_t(arrays) * sizeof(XwListEntry);
    for (int32_t i = 0; i < arrays; ++i) {
        const XwVertexArray* a = MorphPlainArray(object, i);
        if (a == nullptr || !xwIsMorphedArray(object, targets, i, request)) continue;
        size += sizeof(XwVertexArray) + MorphArrayBytes(a);
    }
    return size <= INT32_MAX ? int32_t(size) : -1;
}

int32_t xwCreateMorphWork(void* work, const XwObject* object, const XwMorphTargetSet* targets,
                          uint32_t request) {
    if (work == nullptr || object == nullptr) return 0;
    if (request & XW_MORPH_REQUEST_FULL_COPY) return CreateFullWork(work, object);
    auto* header = static_cast<XwObject*>(work);
    // Whatever the header points at, primitive sets included, stays shared with the source; only
    // the array list is replaced below.
    std::memcpy(header, object, sizeof(XwObject));
    header->m_Flags |= XW_OBJECT_MORPH_WORK;
    const int32_t arrays = object->m_VertexArrayCount > 0 ? object->m_VertexArrayCount : 0;
    auto* list = reinterpret_cast<XwListEntry*>(header + 1);
    if (!header->m_VertexArrays.trySet(list)) {
        VoPrintf("xwCreateMorphWork: the work buffer lies outside the arena\n");
        return 0;
    }
    const XwListEntry* source = object->m_VertexArrays.get();
    uint8_t* cursor = reinterpret_cast<uint8_t*>(list + arrays);
    for (int32_t i = 0; i < arrays; ++i) {
        // Each entry begins as the source's and is replaced only once its copy has a vertex
        // buffer.
        list[i] = source[i];
        const XwVertexArray* a = MorphPlainArray(object, i);
        if (a == nullptr || !xwIsMorphedArray(object, targets, i, request)) continue;
        auto* copy = reinterpret_cast<XwVertexArray*>(cursor);
        std::memcpy(copy, a, sizeof(XwVertexArray));
        uint8_t* data = cursor + sizeof(XwVertexArray);
        const uint64_t bytes = MorphArrayBytes(a);
        if (bytes != 0 && a->m_Data.get() != nullptr) std::memcpy(data, a->m_Data.get(), size_t(bytes));
        // Advances before the buffer is attempted, so a failed array still uses its space and the
        // total matches xwGetMorphWorkSize.
        cursor = data + bytes;
        copy->m_Data.set(data);
        const int32_t skinning = xwFormatIsSkinned(a->m_Format) ? 1 : 0;
        if (!xwAttachVertexBuffer(copy, uint32_t(bytes), data, skinning,
                                  a->m_Ownership | kMorphArrayOwnership, true)) {
            VoPrintf("xwCreateMorphWork: no vertex buffer for vertex array %d; it stays unmorphed\n", i);
            continue;
        }
        // From here the item differs from the base's, which is how xwBlendMorphTargets knows the
        // array may be rewritten.
        list[i].m_Item.set(reinterpret_cast<XwListItem*>(copy));
    }
    return int32_t(cursor - static_cast<uint8_t*>(work));
}

// Frees device buffers only; the memory block stays with the caller.
void xwReleaseMorphWork(XwObject* work) {
    if (work == nullptr || !(work->m_Flags & XW_OBJECT_MORPH_WORK)) return;
    for (int32_t i = 0; i < work->m_VertexArrayCount; ++i) {
        XwVertexArray* a = xwObjectVertexArray(work, i);
        if (a == nullptr || !(a->m_Ownership & XW_OWNS_BUFFER)) continue;
        const uint32_t kind = a->m_Ownership & (XW_MORPH_OWNS_ARRAY | XW_MORPH_OWNS_COPY);
        // A source array reached through a shared entry may own a buffer but lacks the morph bits,
        // so its buffer is left alone.
        if (kind == 0) continue;
        xwReleaseVertexArrayBuffer(a);
        // Clearing the bits makes a second release pass over this array.
        a->m_Ownership &= ~kind;
    }
    for (int32_t i = 0; i < work->m_PrimitiveSetCount; ++i) {
        XwPrimitiveSet* s = xwObjectPrimitiveSet(work, i);
        // Both bits are required: a selective copy still points at the source's sets, whose index
        // buffers must survive.
        if (s == nullptr || !(s->m_Runtime & XW_OWNS_BUFFER) || !(s->m_Runtime & XW_MORPH_OWNS_SET)) continue;
        xwReleaseIndexBuffer(s);
        s->m_Runtime &= ~XW_MORPH_OWNS_SET;
    }
}
