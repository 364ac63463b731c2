/*
 * Reads and writes chunk headers by byte offset and searches chains through WalkChain. Tags are
 * stored in memory order but compared as byte-swapped keys.
 */
#include "framework/chunk/vo_chunk.h"

#include "framework/chunk/vo_chunk_bytes.h"

using namespace vochunk;

uint32_t VoChunkGetTagKey(const VoChunk* chunk) {
    // "VOCA" loads as 0x41434F56 and becomes 0x564F4341, matching VoChunkTagKey.
    return __builtin_bswap32(Load32(chunk));
}

VoChunk* VoChunkNext(const VoChunk* chunk) {
    if (chunk == nullptr) return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(chunk);
    // Header size 16 and data size 32 lead 48 bytes on. The end chunk is not recognised here, so
    // callers must stop at it themselves.
    return reinterpret_cast<VoChunk*>(const_cast<uint8_t*>(p) + Load32(p, 8) + Load32(p, 4));
}

uint16_t VoChunkGetFlags(const void* chunk) {
    return chunk != nullptr ? Load16(chunk, 12) : 0;
}

void VoChunkSetFlags(void* chunk, uint16_t flags) {
    if (chunk != nullptr) Store16(chunk, 12, flags);
}

void VoChunkSetReserved(void* chunk, uint16_t value) {
    if (chunk != nullptr) Store16(chunk, 14, value);
}

void VoChunkSetTag(void* chunk, uint32_t tagKey) {
    if (chunk != nullptr) Store32(chunk, 0, __builtin_bswap32(tagKey));
}

int32_t VoChunkWriteEnd(void* p) {
    if (p == nullptr) return 0;
    Store32(p, 0, VO_CHUNK_TAG_EOFC);
    Store32(p, 4, 0);
    Store32(p, 8, 16);
    // Clears the flags and the reserved half-word together.
    Store32(p, 12, 0);
    return 1;
}

VoChunk* VoChunkFindNth(const void* chain, uint32_t tagKey, uint32_t byteLimit, uint32_t n,
                        size_t bufferSize) {
    VoChunk* found = nullptr;
    WalkChain(chain, bufferSize, [&](uint8_t* chunk, uint64_t walked) {
        // The tag is tested first, so only matches count down n: with n = 2 the third match is
        // returned.
        if (__builtin_bswap32(Load32(chunk)) == tagKey && n-- == 0) {
            found = reinterpret_cast<VoChunk*>(chunk);
            return true;
        }
        // The first chunk is always examined; the limit ends the walk after it.
        return byteLimit != 0 && walked >= byteLimit;
    });
    return found;
}

VoChunk* VoChunkFind(const void* chain, uint32_t tagKey, uint32_t byteLimit, size_t bufferSize) {
    return VoChunkFindNth(chain, tagKey, byteLimit, 0, bufferSize);
}
