#include "scenegfx/texture/ka_texture_image.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "scenegfx/store_error_hooks.h"

namespace {
constexpr int32_t kBadTextureData = 8;
constexpr uint32_t kDdsHeaderBytes = 128;
// Level shifts of 32 or more are undefined; no texture has more levels than this.
constexpr uint32_t kMaxMipLevels = 16;
// No device takes a wider side; with sides up to this, every level's byte count fits in 64 bits.
constexpr uint32_t kMaxSide = 1u << 16;

uint32_t Word(const void* p, uint64_t offset) {
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(p) + offset, 4);
    return w;
}
uint64_t RoundUp4(uint64_t v) {
    return (v + 3) & ~uint64_t{3};
}
}  // namespace

KaDdsInfo KaReadDdsInfo(const void* dds) {
    return {Word(dds, 16), Word(dds, 12), Word(dds, 28)};
}

uint32_t KaXwGetDDSSize(const void* dds, uint32_t available) {
    if (dds == nullptr || available < kDdsHeaderBytes) {
        VoPrintError("KaXwGetDDSSize: the DDS header does not fit in %u bytes", available);
        return 0;
    }
    const uint32_t flags = Word(dds, 8), height = Word(dds, 12), width = Word(dds, 16);
    const uint32_t mipCount = Word(dds, 28), formatFlags = Word(dds, 80), code = Word(dds, 84);
    const uint32_t bits = Word(dds, 88);
    if (width > kMaxSide || height > kMaxSide) {
        VoPrintError("KaXwGetDDSSize: a %u x %u texture has a side above %u pixels", width, height, kMaxSide);
        return 0;
    }
    uint32_t levels = (flags & KA_DDS_MIPMAP_COUNT_FLAG) && mipCount >= 2 ? mipCount : 1;
    if (levels > kMaxMipLevels) levels = kMaxMipLevels;
    uint64_t size = kDdsHeaderBytes;
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t w = width >> i, h = height >> i;
        if (formatFlags == 4) {
            uint64_t blockBytes = 0;
            if (code == VoMakeTag("DXT1")) blockBytes = 4;
            if (code == VoMakeTag("DXT3") || code == VoMakeTag("DXT5")) blockBytes = 8;
            if (blockBytes == 0) return 0;
            const uint64_t blocks = (w < 4 ? 1 : w / 4) * (h < 4 ? 1 : h / 4);
            size += RoundUp4(2 * blocks * blockBytes);
        } else {
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
            size += RoundUp4(uint64_t{bits / 8} * (w > 0 ? w : 1) * (h > 0 ? h : 1));
        }
    }
    if (size > available) {
        VoPrintError("KaXwGetDDSSize: the DDS file needs %llu bytes, %u given",
                     static_cast<unsigned long long>(size), available);
        return 0;
    }
    return static_cast<uint32_t>(size);
}

const void* KaXwFindImage(const void* data, uint32_t size, uint32_t* ddsAvailable) {
    uint32_t skip = 0;
    if (data != nullptr && size >= 4) {
        const uint32_t tag = Word(data, 0);
        if (tag == KA_IMAGE_TAG_DDS)
            skip = 0;
        else if (tag == KA_IMAGE_TAG_DSCK)
            skip = 16;
        else if (tag == KA_IMAGE_TAG_PVRT)
            skip = 8;
        else
            skip = ~0u;
    } else {
        skip = ~0u;
    }
    if (skip == ~0u || skip > size) {
        KaStoreError(3, kBadTextureData);
        return nullptr;
    }
    if (ddsAvailable != nullptr) *ddsAvailable = size - skip;
    return static_cast<const uint8_t*>(data) + skip;
}

uint32_t KaImageNextChunk(const void* chunk, uint32_t size) {
    if (size < 8) return 0;
    const uint64_t next = 8 + uint64_t{Word(chunk, 4) & ~3u};
    return next <= size ? static_cast<uint32_t>(next) : 0;
}

int64_t KaImageChunkWalk(const void* chunk, uint32_t size) {
    uint64_t at = 0;
    const auto* base = static_cast<const uint8_t*>(chunk);
    while (at + 8 <= size) {
        const uint32_t tag = Word(base, at);
        if (tag == KA_IMAGE_TAG_DSCK || tag == KA_IMAGE_TAG_PVRT) return static_cast<int64_t>(at);
        if (tag != KA_IMAGE_TAG_DDM && tag != KA_IMAGE_TAG_DSFN && tag != KA_IMAGE_TAG_GBIX &&
            tag != KA_IMAGE_TAG_PVMH)
            return -1;
        const uint32_t next = KaImageNextChunk(base + at, static_cast<uint32_t>(size - at));
        if (next == 0) return -1;
        at += next;
    }
    return -1;
}
