/*
 * Finds the payloads of a wanted kind in a tagged container, after turning the offsets stored in
 * its data part into arena offsets. QmxXzFind does this in place and marks the container, so later
 * calls skip the step; QmxXzFindCopy leaves the container alone and works on a copy of the data
 * part in the caller's buffer. Both then pick a rule for the kind, walk the chunk list with it,
 * check and reset a found object, and publish the results. The outputs are cleared first and
 * filled only on success, and a result of 1 can still come with null outputs when no chunk
 * matched.
 */
#include "effect/core/model/qmx_xz_container.h"

#include <cstring>
#include <initializer_list>

#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "scenegfx/container/ka_xw_container.h"
#include "xw/object/xw_object.h"

namespace {

constexpr uint32_t kXzTagXzme = VoMakeTag("XZME");
constexpr uint32_t kXzTagXzmm = VoMakeTag("XZMM");
constexpr uint32_t kXzTagXzmt = VoMakeTag("XZMT");
constexpr uint32_t kXzTagXzxw = VoMakeTag("XZXW");
constexpr uint32_t kXzTagXznt = VoMakeTag("XZNT");
// The info chunk's word 16 is not used by the format; an in-place reader stores its relocated
// mark there, tied to the image's address so a moved copy of the bytes does not count as marked.
constexpr uint32_t kXzMarkOffset = 16;
constexpr uint32_t kXzMarkTag = VoMakeTag("XZRL");

// Copying the bytes lets a word be read at any alignment; chunk offsets are not checked for being
// multiples of 4.
uint32_t XzWord(const void* base, uint64_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, 4);
    return value;
}

void XzStore(void* base, uint64_t offset, uint32_t value) {
    std::memcpy(static_cast<uint8_t*>(base) + offset, &value, 4);
}

uint32_t XzMarkOf(const void* container) {
    return kXzMarkTag ^ arena::OffsetOf(container);
}

// One output of a reader: the tags it takes, whether a later match replaces an earlier one, and
// whether its first match ends the walk.
struct XzSought {
    uint32_t tag = 0;
    uint32_t otherTag = 0;
    bool last = false;
    bool endsWalk = false;
    // A zero tag marks an unused output that matches nothing, and an otherTag of 0 does not make a
    // chunk tagged 0 match.
    bool Matches(uint32_t t) const { return tag != 0 && (t == tag || (otherTag != 0 && t == otherTag)); }
};

struct XzRule {
    XzSought out[2];
};

constexpr XzSought XzFirst(uint32_t tag, uint32_t other = 0) {
    return {tag, other, false, true};
}
constexpr XzSought XzLast(uint32_t tag, uint32_t other = 0) {
    return {tag, other, true, false};
}

// The copying reader often stops at the first match where the in-place reader goes on to the last,
// so the two can return different payloads for a container that repeats a tag.
XzRule XzRuleOf(QmxXzKind kind, bool copy) {
    switch (kind) {
        case QmxXzKind::CameraMotion:
            // The first XZMC ends the walk, so the camera is the last XZCA before it: the chunks
            // XZCA a, XZCA b, XZMC m, XZCA c give b and m.
            return {{XzLast(KA_XW_TAG_XZCA), XzFirst(KA_XW_TAG_XZMC)}};
        case QmxXzKind::Camera:
            return {{XzFirst(KA_XW_TAG_XZCA), {}}};
        case QmxXzKind::LightMotion:
            return {{XzLast(KA_XW_TAG_XZLI), copy ? XzFirst(KA_XW_TAG_XZML) : XzLast(KA_XW_TAG_XZML)}};
        case QmxXzKind::Light:
            return {{XzFirst(KA_XW_TAG_XZLI), {}}};
        case QmxXzKind::MaterialMotion:
            return {{copy ? XzFirst(KA_XW_TAG_XZMA) : XzLast(KA_XW_TAG_XZMA), {}}};
        case QmxXzKind::Xzme:
            return {{XzFirst(kXzTagXzme), {}}};
        case QmxXzKind::MorphMotion:
            return {{copy ? XzFirst(kXzTagXzmm) : XzLast(kXzTagXzmm), {}}};
        case QmxXzKind::Xzmt:
            return {{copy ? XzFirst(kXzTagXzmt) : XzLast(kXzTagXzmt), {}}};
        case QmxXzKind::Motion:
            return {{copy ? XzFirst(KA_XW_TAG_XZMC, KA_XW_TAG_XZMO) : XzLast(KA_XW_TAG_XZMC, KA_XW_TAG_XZMO), {}}};
        case QmxXzKind::Xzxw:
            return {{XzFirst(kXzTagXzxw), {}}};
        case QmxXzKind::Xznt:
            return {{XzFirst(kXzTagXznt), {}}};
        case QmxXzKind::ObjectTextures:
            // When copying, the first object ends the walk, so a texture list is found only if it
            // comes before that object. In place, the list may stand on either side.
            return {{copy ? XzFirst(KA_XW_TAG_XZOB) : XzLast(KA_XW_TAG_XZOB), XzLast(KA_XW_TAG_XZTL)}};
    }
    return {};
}

int32_t XzRefuse(const char* why) {
    VoPrintError("QmxXzFind: %s", why);
    return 0;
}

// Walks the chunk list at data (dataSize bytes, at most count chunks, up to "XEND"); every chunk
// header and payload offset is checked against the data part. Found payloads go to found[0..1].
int32_t XzWalk(const XzRule& rule, uint8_t* data, uint64_t dataSize, int64_t count, void* found[2]) {
    // Offsets are summed in 64 bits, so a huge chunk length cannot wrap round to an earlier chunk;
    // it fails the bounds test of the next step.
    uint64_t chunk = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (chunk + 8 > dataSize) return XzRefuse("a chunk runs past the data");
        const uint32_t tag = XzWord(data, chunk);
        if (tag == KA_XW_TAG_XEND) break;
        const uint64_t length = XzWord(data, chunk + 4);
        bool ends = false;
        for (int k = 0; k < 2; ++k) {
            const XzSought& s = rule.out[k];
            // An output that wants the first match is left alone once filled; one that wants the
            // last is overwritten.
            if (!s.Matches(tag) || (!s.last && found[k] != nullptr)) continue;
            if (chunk + 12 > dataSize) return XzRefuse("a chunk runs past the data");
            // The payload word counts from the start of the data part and is not treated as an
            // arena offset, even after relocation. At least 4 payload bytes must lie inside the
            // part.
            const uint64_t payload = XzWord(data, chunk + 8);
            if (payload + 4 > dataSize) return XzRefuse("a chunk's data lies outside the data part");
            found[k] = data + payload;
            ends = ends || s.endsWalk;
        }
        // Tested after both outputs have seen the chunk, so one that ends the walk can still serve
        // the other output.
        if (ends) break;
        // The length leaves out the 8 bytes of tag and length: a chunk at 0 with length 4 is
        // followed by one at 12.
        chunk += length + 8;
    }
    return 1;
}

// The object/texture-list reader also checks what it found against the data it lives in and
// clears the object's device words.
int32_t XzFinishObject(QmxXzKind kind, void* found[2], const void* image, size_t size) {
    if (kind != QmxXzKind::ObjectTextures) return 1;
    auto* object = static_cast<XwObject*>(found[0]);
    auto* list = static_cast<XwTextureListChunk*>(found[1]);
    // Both payloads are checked before the object is changed, because the reset follows the
    // object's own array pointer and count.
    if (object != nullptr && !xwValidateObject(object, image, size)) return XzRefuse("the object is damaged");
    if (list != nullptr && !xwValidateTextureListChunk(list, image, size))
        return XzRefuse("the texture list is damaged");
    if (object != nullptr) QmxXzClearObjectTextures(object);
    return 1;
}

void XzClear(void** first, void** second) {
    if (first != nullptr) *first = nullptr;
    if (second != nullptr) *second = nullptr;
}

void XzPublish(void* found[2], void** first, void** second) {
    if (first != nullptr) *first = found[0];
    if (second != nullptr) *second = found[1];
}

bool XzIsContainer(const void* container, size_t size) {
    return container != nullptr && size >= 4 && XzWord(container, 0) == KA_XW_TAG_XZIF;
}

// Applies the table, taking each field's value as an offset from `from` (0: an unrelocated data
// part; else the arena offset of the data part the values were relocated for).
int32_t XzRelocateFrom(void* data, const void* table, uint32_t dataSize, uint32_t from) {
    const uint32_t entries = XzWord(table, 8);
    // The first pass only checks, so a refusal leaves the data as it was. A value equal to
    // dataSize, pointing just past the end, is accepted; one below `from` wraps in unsigned
    // arithmetic and is compared as a large number.
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t field = XzWord(table, 16 + uint64_t{i} * 4) & ~3u;
        if (field + 4 > dataSize) return 0;
        if (uint32_t{XzWord(data, field) - from} > dataSize) return 0;
    }
    const uint32_t base = arena::OffsetOf(data);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t field = XzWord(table, 16 + uint64_t{i} * 4) & ~3u;
        // With from 0x1000 and the data now at 0x5000, a stored 0x1040 becomes 0x5040; with from
        // 0, a stored 0x40 becomes the same.
        XzStore(data, field, XzWord(data, field) - from + base);
    }
    return 1;
}

// The fix-up table inside the image, with all its entries.
const uint8_t* XzTableOf(const void* container, size_t size) {
    const uint64_t table = XzWord(container, 20);
    if (table % 4 != 0 || table + 16 > size) return nullptr;
    // The table has a 16-byte head with the entry count at byte 8, then 4 bytes per entry. A table
    // at 400 with 10 entries needs an image of at least 456 bytes.
    if (table + 16 + uint64_t{XzWord(container, table + 8)} * 4 > size) return nullptr;
    return static_cast<const uint8_t*>(container) + table;
}

}  // namespace

// Takes no size, so the caller must know that the first 24 bytes can be read. The data part runs
// from the offset in word 12 to the table offset in word 20.
int32_t QmxXzDataSize(const void* container) {
    if (container == nullptr || XzWord(container, 0) != KA_XW_TAG_XZIF) return 0;
    return static_cast<int32_t>(XzWord(container, 20) - XzWord(container, 12));
}

// Returns 0 unless the data part starts after the 24-byte head and the table follows it within the
// image. A start of 32 and a table at 432 give 400.
uint32_t QmxXzDataSizeChecked(const void* container, size_t size) {
    if (!XzIsContainer(container, size) || size < 24) return 0;
    const uint64_t base = XzWord(container, 12);
    const uint64_t table = XzWord(container, 20);
    if (base < 24 || table < base || table > size) return 0;
    return static_cast<uint32_t>(table - base);
}

// Expects values that are still plain offsets from the data part. QmxXzFind uses the mark to keep
// from running this twice on the same container.
int32_t QmxXzRelocate(void* data, const void* table, uint32_t dataSize) {
    return XzRelocateFrom(data, table, dataSize, 0);
}

bool QmxXzIsRelocated(const void* container, size_t size) {
    // The range test comes first because the mark is computed from the container's arena offset.
    return container != nullptr && size >= 24 && arena::ContainsRange(container, 24) &&
           XzWord(container, kXzMarkOffset) == XzMarkOf(container);
}

// The results point into the container itself, so they last only as long as it does and stays
// where it is.
int32_t QmxXzFind(QmxXzKind kind, void** first, void** second, void* container, size_t size) {
    XzClear(first, second);
    if (!XzIsContainer(container, size)) return 0;
    if (!QmxXzIsRelocated(container, size)) {
        if (!KaXwValidate(container, size)) return 0;
        // Validated: the fix-up table and its fields lie inside the data part.
        const uint32_t dataSize = QmxXzDataSizeChecked(container, size);
        uint8_t* data = static_cast<uint8_t*>(container) + XzWord(container, 12);
        const uint8_t* table = XzTableOf(container, size);
        if (dataSize == 0 || table == nullptr) return XzRefuse("the fix-up table does not follow the data part");
        if (!QmxXzRelocate(data, table, dataSize)) return XzRefuse("a fix-up entry lies outside the data part");
        // Stored only once relocation has succeeded, so a refused container is validated again on
        // the next call.
        XzStore(container, kXzMarkOffset, XzMarkOf(container));
    }
    const uint64_t base = XzWord(container, 12);
    if (base < 24 || base > size) return XzRefuse("the data part lies outside the image");
    const uint32_t checkedSize = QmxXzDataSizeChecked(container, size);
    // If the table offset gives no usable size, the walk is bounded by the rest of the image
    // instead.
    const uint64_t dataSize = checkedSize != 0 ? checkedSize : size - base;
    void* found[2] = {nullptr, nullptr};
    const XzRule rule = XzRuleOf(kind, false);
    // Read as signed, so a negative count makes the walk end at once with nothing found.
    const int64_t count = static_cast<int32_t>(XzWord(container, 8));
    if (!XzWalk(rule, static_cast<uint8_t*>(container) + base, dataSize, count, found)) return 0;
    if (!XzFinishObject(kind, found, container, size)) return 0;
    XzPublish(found, first, second);
    return 1;
}

int32_t QmxXzFindCopy(QmxXzKind kind, void** first, void** second, const void* container, size_t size,
                      void* buffer, size_t capacity) {
    XzClear(first, second);
    if (!XzIsContainer(container, size)) return 0;
    const bool relocated = QmxXzIsRelocated(container, size);
    if (!relocated && !KaXwValidate(container, size)) return 0;
    const uint32_t dataSize = QmxXzDataSizeChecked(container, size);
    const uint8_t* table = XzTableOf(container, size);
    if (dataSize == 0 || table == nullptr) return XzRefuse("the fix-up table does not follow the data part");
    // The buffer has to lie in the arena, since the relocated values are arena offsets into it.
    if (buffer == nullptr || capacity < dataSize || !arena::ContainsRange(buffer, dataSize))
        return XzRefuse("the copy buffer cannot hold the data part");
    const uint8_t* data = static_cast<const uint8_t*>(container) + XzWord(container, 12);
    std::memcpy(buffer, data, dataSize);
    // A container already relocated in place holds arena offsets into its own data part, so that
    // part's offset is taken off before the buffer's is added.
    const uint32_t from = relocated ? arena::OffsetOf(data) : 0;
    if (!XzRelocateFrom(buffer, table, dataSize, from)) return XzRefuse("a fix-up entry lies outside the data part");
    void* found[2] = {nullptr, nullptr};
    const XzRule rule = XzRuleOf(kind, true);
    const int64_t count = static_cast<int32_t>(XzWord(container, 8));
    if (!XzWalk(rule, static_cast<uint8_t*>(buffer), dataSize, count, found)) return 0;
    // Checked against the buffer, not the container, because the copied references now point
    // there.
    if (!XzFinishObject(kind, found, buffer, dataSize)) return 0;
    XzPublish(found, first, second);
    return 1;
}

// Runs on each ObjectTextures find that yields an object, so a repeated find on the same container
// zeroes these words again, even if they were set in between. The result is the number of arrays,
// including those skipped: 3 arrays with one skipped still return 3.
int32_t QmxXzClearObjectTextures(void* object) {
    auto* o = static_cast<XwObject*>(object);
    if (o == nullptr || o->m_VertexArrayCount <= 0) return 0;
    XwListEntry* entries = o->m_VertexArrays.get();
    for (int32_t i = 0; i < o->m_VertexArrayCount; ++i) {
        if ((entries[i].m_Kind & 1) == 0) continue;
        auto* record = reinterpret_cast<uint8_t*>(entries[i].m_Item.get());
        if (record == nullptr) continue;
        for (uint32_t offset : {28u, 32u, 36u}) XzStore(record, offset, 0);
    }
    return o->m_VertexArrayCount;
}
