// Reading a "DDM " texture pack into a texture list (the layout is described with the list).
#include <cstring>

#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_resources.h"

namespace {

constexpr uint32_t kPackNamesOffset = 32;

// Built byte by byte, so the address needs no alignment.
uint32_t PackLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// Walks the sub-chunks and fills one slot per "DSCK" until the header's count is reached; only
// then is the list ready. After a failure part way, the slots already filled stay owned by the
// list and go with Reset.
int32_t QmTextureList::LoadPack(const uint8_t* d, uint32_t size) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (size < kPackNamesOffset) return Fail("DDM pack shorter than its header");
    const uint32_t count = QmxDdmTextureCount(d, size);
    // 64-bit, so a huge header length cannot wrap past the range check; a length of 56 puts the
    // first sub-chunk at 64.
    const uint64_t firstChunk = 8 + uint64_t(PackLe32(d + 4));
    if (count == 0) return Fail("DDM pack holds no texture");
    if (firstChunk > size || firstChunk < kPackNamesOffset) return Fail("DDM header length outside the pack");
    if (!Allocate(count)) return 0;
    // Names lie between offset 32 and the first sub-chunk, each ended by a zero byte.
    uint64_t nameAt = kPackNamesOffset;
    uint32_t taken = 0;
    uint64_t at = firstChunk;
    while (taken < count) {
        if (at + 8 > size) return Fail("DDM pack ends before all its textures");
        const uint64_t length = PackLe32(d + at + 4);
        const uint64_t next = at + 8 + length;
        if (next > size) return Fail("DDM sub-chunk runs past the pack");
        if (std::memcmp(d + at, "DSCK", 4) == 0) {
            if (length < 16 - 8) return Fail("DSCK sub-chunk too short for its image size");
            const uint64_t imageSize = PackLe32(d + at + 8);
            // Both sides count from the sub-chunk's start: a length of 108 leaves room for an
            // image of 100 bytes.
            if (16 + imageSize > 8 + length) return Fail("DSCK image larger than its sub-chunk");
            // The search stops at the first sub-chunk. Finding the zero byte here also keeps the
            // later name copy inside the pack.
            const void* name =
                nameAt < firstChunk ? std::memchr(d + nameAt, 0, static_cast<size_t>(firstChunk - nameAt)) : nullptr;
            if (name == nullptr) return Fail("DDM texture names run out");
            IDirect3DTexture9* texture = nullptr;
            if (!device->CreateTextureFromMemory(&texture, d + at + 16, static_cast<uint32_t>(imageSize)))
                return Fail("a DSCK image cannot be made a texture");
            if (!SetItemOwned(taken, texture, reinterpret_cast<const char*>(d + nameAt), 1)) {
                texture->Release();
                return Fail("no memory for a texture name");
            }
            // Only a "DSCK" uses up a name; stepped-over tags do not.
            nameAt = static_cast<const uint8_t*>(name) - d + 1;
            ++taken;
        }
        // next is at least 8 further on, so even an empty sub-chunk moves the walk forward.
        at = next;
    }
    m_Multi = 1;
    AddFlags(QMX_FLAG_READY);
    return 1;
}
