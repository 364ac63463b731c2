// Chunks and chunk arrays ("VOCA"): the container of the resource and sound banks. A file holds
// numbered lists of tagged chunks, stored with container-relative offsets that relocation turns
// into 32-bit arena pointers in place, so a bank is used straight from its load buffer. A chunk
// array is itself a chunk, so containers nest.
//
// Chunk (little-endian words):
//   0 tag (four characters)   4 data size   8 header size (>= 16)   12 reserved / flags
//   data at chunk + header size; the next chunk of a chain at chunk + header size + data size;
//   chains end with {"EOFC", 0, 16, 0}.
// Container:
//   0 "VOCA"   4 data size = total - header size - 16   8 header size = 16 + user-header size
//  12 flags (16 bits; 0x100 while relocated in memory)   14 reserved (16 bits)
//  16 user header
//  header size:  list count, 0, then per list {entry-table offset (0 when empty), entry count}
//  then the entry tables, one word per entry: chunk offset or 0 for an empty entry
//  then each entry's chunk at a multiple of the container's alignment, then the end chunk.
// Relocated, every nonzero table and entry word holds an arena offset (see Ptr32).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/vo_base.h"

class VoChunkUtility;

struct VoChunk {
    uint32_t tag;         // 0
    uint32_t dataSize;    // 4
    uint32_t headerSize;  // 8
    uint32_t flags;       // 12
};
static_assert(sizeof(VoChunk) == 16);

inline constexpr uint32_t VO_CHUNK_TAG_EOFC = VoMakeTag("EOFC");
inline constexpr uint32_t VO_CHUNK_TAG_VOCA = VoMakeTag("VOCA");
inline constexpr uint16_t VO_CHUNK_ARRAY_RELOCATED = 0x100;
// A chain walk with no buffer size given.
inline constexpr size_t VO_CHUNK_UNBOUNDED = ~size_t{0};

// The tag's four characters read left to right ("VOCA" -> 0x564F4341): the key of lookups.
constexpr uint32_t VoChunkTagKey(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}
uint32_t VoChunkGetTagKey(const VoChunk* chunk);

// Chunk header accessors.
VoChunk* VoChunkNext(const VoChunk* chunk);
uint16_t VoChunkGetFlags(const void* chunk);
void VoChunkSetFlags(void* chunk, uint16_t flags);
void VoChunkSetReserved(void* chunk, uint16_t value);
void VoChunkSetTag(void* chunk, uint32_t tagKey);
// Writes {"EOFC", 0, 16, 0}: 1, or 0 for null.
int32_t VoChunkWriteEnd(void* p);

// The first chunk of a chain whose tag key matches, or null when the end chunk comes first, when
// the chunks walked reach a nonzero byte limit (the first chunk is always examined), or when a
// chunk does not fit in the buffer (bufferSize bytes from the chain start) or is malformed.
VoChunk* VoChunkFind(const void* chain, uint32_t tagKey, uint32_t byteLimit,
                     size_t bufferSize = VO_CHUNK_UNBOUNDED);
// The match after n earlier matches.
VoChunk* VoChunkFindNth(const void* chain, uint32_t tagKey, uint32_t byteLimit, uint32_t n,
                        size_t bufferSize = VO_CHUNK_UNBOUNDED);

// Container functions. These trust the container: they are for images the program built itself.
// Data from outside goes through VoChunkArrayRelocateChecked.
int32_t VoChunkArrayRelocate(void* container, VoChunkUtility* utility);
int32_t VoChunkArrayUnrelocate(void* container, VoChunkUtility* utility);
int32_t VoChunkArrayRelease(void* container, VoChunkUtility* utility);
uint32_t VoChunkArrayGetListCount(const void* container);
uint32_t VoChunkArrayGetEntryCount(const void* container, uint32_t list);
uint32_t VoChunkArrayGetTotalEntryCount(const void* container);
// The entry's chunk (null for an empty entry or a list or index out of range); relocated form.
VoChunk* VoChunkArrayGetEntry(const void* container, uint32_t list, uint32_t index);
int32_t VoChunkArrayDump(const void* container);

// Checks that every offset, count and size of the container (and of containers nested in its
// entries) lies inside its `size`-byte image; prints what is wrong and returns 0 otherwise.
int32_t VoChunkArrayValidate(const void* container, size_t size);
// VoChunkArrayRelocate with the checks of VoChunkArrayValidate, made in the same pass: a refused
// image (0) is left byte for byte as it was and no utility handler has run.
int32_t VoChunkArrayRelocateChecked(void* container, size_t size, VoChunkUtility* utility);
